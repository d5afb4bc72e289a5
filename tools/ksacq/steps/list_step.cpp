// list: the cameras as the camera-list query reports them, the count text and one line per
// camera with what the interface tells about it. The interface's answers are all there is to go
// on (a real camera library must serve as well as the simulated one): the name and its port come
// from the camera-list query, the serial number and the sensor size from an open of the camera
// (its "serial_number" parameter and the instance record). The device record's model stays
// inside the interface: no query or parameter hands it out.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "host/info_queries.h"
#include "tools/ksacq/report/failure_hints.h"
#include "tools/ksacq/steps/steps.h"

namespace ksacq {
namespace {

struct CameraDetails {
  std::string name;
  std::string port;  // after the name's '@': the network port; empty for other cameras
  std::optional<std::string> serial;
  int32_t sensor_width = 0;  // 0: the open failed
  int32_t sensor_height = 0;
  kshost::Result opened;
};

bool SameName(const std::string& a, const char* b) {
  const size_t length = strnlen(b, MAX_STRING);
  return a.size() == length && std::equal(a.begin(), a.end(), b, [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

void ReadDetails(kshost::Instance& camera, CameraDetails* details) {
  details->sensor_width = camera.record().width_max;
  details->sensor_height = camera.record().height_max;
  std::vector<kshost::Value> values;
  if (camera.GetParam("serial_number", &values).ok() && values.size() == 1) {
    if (const auto* text = std::get_if<std::string>(&values[0])) details->serial = *text;
  }
}

// Opens the camera with the interface's defaults for everything but the device, so that no open
// argument of the command line (a colour space, bits) refuses one camera of the list. The camera
// the session holds open is read where it is: a second open would find it busy.
CameraDetails Describe(Session& session, const std::string& name) {
  CameraDetails details;
  details.name = name;
  if (const size_t at = name.rfind('@'); at != std::string::npos)
    details.port = name.substr(at + 1);
  if (kshost::Instance* held = session.HeldCamera();
      held != nullptr && SameName(name, held->record().device)) {
    ReadDetails(*held, &details);
    return details;
  }
  kshost::OpenArguments arguments;
  arguments.device = name;
  std::unique_ptr<kshost::Instance> camera;
  details.opened = kshost::Open(*session.Interface(), arguments, &camera);
  if (details.opened.ok()) ReadDetails(*camera, &details);
  return details;
}

std::string Sensor(const CameraDetails& details) {
  if (!details.opened.ok()) {
    return "(open: status " + std::to_string(details.opened.status) + ", " +
           kshost::StatusText(details.opened.status) + ")";
  }
  return std::to_string(details.sensor_width) + " x " + std::to_string(details.sensor_height);
}

void ReportTable(const Reporter& reporter, const std::vector<CameraDetails>& cameras) {
  const std::string header[] = {"name", "port", "serial", "sensor"};
  std::vector<std::array<std::string, 4>> rows;
  for (const CameraDetails& each : cameras) {
    const std::string serial = each.serial.value_or("");
    rows.push_back({each.name, each.port.empty() ? "-" : each.port, serial.empty() ? "-" : serial,
                    Sensor(each)});
  }
  size_t widths[3] = {};
  for (size_t column = 0; column < 3; ++column) {
    widths[column] = header[column].size();
    for (const auto& row : rows) widths[column] = std::max(widths[column], row[column].size());
  }
  auto line = [&](const std::string* cells) {
    std::string text;
    for (size_t column = 0; column < 3; ++column) {
      text += cells[column] + std::string(widths[column] + 2 - cells[column].size(), ' ');
    }
    return text + cells[3];
  };
  reporter.Text(line(header));
  for (const auto& row : rows) reporter.Text(line(row.data()));
}

nlohmann::ordered_json CameraJson(const CameraDetails& details) {
  nlohmann::ordered_json camera = {{"name", details.name}};
  camera["port"] =
      details.port.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(details.port);
  camera["serial"] = details.serial ? nlohmann::ordered_json(*details.serial) : nullptr;
  if (details.opened.ok()) {
    camera["sensor_width"] = details.sensor_width;
    camera["sensor_height"] = details.sensor_height;
  } else {
    camera["open_status"] = details.opened.status;
  }
  return camera;
}

}  // namespace

bool RunList(const ListStep& step, Session& session) {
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
  std::vector<std::string> names;
  for (const kshost::Value& value : answer.values) names.push_back(kshost::ValueText(value));
  reporter.Text(answer.text);
  nlohmann::ordered_json json = {
      {"step", "list"}, {"status", H_MSG_OK}, {"text", answer.text}, {"devices", names}};
  if (step.names_only) {
    for (const std::string& name : names) reporter.Text(name);
  } else {
    std::vector<CameraDetails> cameras;
    for (const std::string& name : names) cameras.push_back(Describe(session, name));
    if (!cameras.empty()) ReportTable(reporter, cameras);
    json["cameras"] = nlohmann::ordered_json::array();
    for (const CameraDetails& each : cameras) json["cameras"].push_back(CameraJson(each));
  }
  reporter.Json(json);
  return true;
}

}  // namespace ksacq
