// Information queries: the interface answers a text and a value list; the runtime copies both
// and takes back the list, which the interface allocated for the host.
#include "sim/host/runtime/info_queries.h"
#include "sim/host/runtime/operators.h"
#include "sim/host/runtime/runtime_internal.h"

namespace kshost {
namespace {

// A count that does not fit the block the list was allocated as is the interface's fault; lists
// the runtime made itself (the defaults) are not blocks and are trusted.
bool CountFits(Hcpar* values, int32_t count) {
  if (count < 0) return false;
  if (count == 0) return true;
  if (values == nullptr) return false;
  const auto size = internal::LiveBlockSize(values);
  return !size || static_cast<size_t>(count) * sizeof(Hcpar) <= *size;
}

}  // namespace

Result Info(Interface& iface, int32_t query, InfoAnswer* answer) {
  const std::string operation = "info " + std::to_string(query);
  if (answer == nullptr) return Failure(kHostInvalidArgument, operation);
  FGClass& record = iface.record();
  if (record.Info == nullptr) return Failure(kHostMissingOperation, operation);
  char* text = nullptr;
  Hcpar* values = nullptr;
  int32_t count = 0;
  const Herror status = record.Info(iface.proc_id(), query, &text, &values, &count);

  Result result;
  InfoAnswer copy;
  copy.text = text != nullptr ? text : "";
  if (status != H_MSG_OK) {
    result = Failure(status, operation);
  } else if (!CountFits(values, count)) {
    result = Failure(kHostBadInterfaceAnswer, operation);
  } else {
    copy.values.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count && result.ok(); ++i) {
      if (!internal::ReadCell(values[i], &copy.values[i])) {
        result = Failure(kHostBadInterfaceAnswer, operation);
      }
    }
  }
  if (values != nullptr) internal::TakeBackBlock(values);
  if (result.ok()) {
    *answer = std::move(copy);
  } else {
    answer->text = std::move(copy.text);
    answer->values.clear();
  }
  return result;
}

Result Info(Interface& iface, const std::string& query_name, InfoAnswer* answer) {
  const auto query = InfoQueryNumber(query_name);
  if (!query) {
    return Result{kHostUnknownInfoQuery, "info: unknown information query \"" + query_name + "\""};
  }
  return Info(iface, *query, answer);
}

}  // namespace kshost
