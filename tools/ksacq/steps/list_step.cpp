// list: the cameras as the camera-list query reports them, the count text and one device name
// per line.
#include "host/info_queries.h"
#include "tools/ksacq/report/failure_hints.h"
#include "tools/ksacq/steps/steps.h"

namespace ksacq {

bool RunList(const ListStep&, Session& session) {
  kshost::Interface* iface = session.Interface();
  if (iface == nullptr) return false;
  kshost::InfoAnswer answer;
  const kshost::Result result = kshost::Info(*iface, kQueryInfoBoards, &answer);
  const Reporter& reporter = session.reporter();
  if (!result.ok()) {
    reporter.Failure("list", "listing the cameras", result,
                     FixFor(Operation::kInfo, result.status, "device"));
    return false;
  }
  nlohmann::ordered_json devices = nlohmann::ordered_json::array();
  reporter.Text(answer.text);
  for (const kshost::Value& value : answer.values) {
    const std::string device = kshost::ValueText(value);
    reporter.Text(device);
    devices.push_back(device);
  }
  reporter.Json(
      {{"step", "list"}, {"status", H_MSG_OK}, {"text", answer.text}, {"devices", devices}});
  return true;
}

}  // namespace ksacq
