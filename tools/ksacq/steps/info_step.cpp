// info QUERY: one information query, by number or by the host's name for it; the answer text,
// then each value on a line of its own.
#include <charconv>
#include <optional>

#include "tools/ksacq/cli/value_text.h"
#include "tools/ksacq/report/failure_hints.h"
#include "tools/ksacq/steps/steps.h"

namespace ksacq {
namespace {

std::optional<int32_t> QueryNumber(const std::string& query) {
  int32_t number = 0;
  const char* last = query.data() + query.size();
  const auto [end, error] = std::from_chars(query.data(), last, number);
  if (query.empty() || error != std::errc() || end != last) return std::nullopt;
  return number;
}

// A text value stands bare on its line; a number as written.
std::string Line(const host::Value& value) {
  return std::holds_alternative<std::string>(value) ? std::get<std::string>(value)
                                                    : DisplayValue(value);
}

}  // namespace

bool RunInfo(const InfoStep& step, Session& session) {
  host::Interface* iface = session.Interface();
  if (iface == nullptr) return false;
  const std::optional<int32_t> number = QueryNumber(step.query);
  const std::optional<int32_t> query = number ? number : host::InfoQueryNumber(step.query);
  const Reporter& reporter = session.reporter();
  host::InfoAnswer answer;
  const host::Result result =
      number ? host::Info(*iface, *number, &answer) : host::Info(*iface, step.query, &answer);
  if (!result.ok()) {
    reporter.Failure("info", "info " + step.query, result,
                     FixFor(Operation::kInfo, result.status, step.query));
    return false;
  }
  reporter.Text(answer.text);
  for (const host::Value& value : answer.values) reporter.Text(Line(value));
  reporter.Json({{"step", "info"},
                 {"status", H_MSG_OK},
                 {"query", query.value_or(-1)},
                 {"text", answer.text},
                 {"values", JsonValues(answer.values)}});
  return true;
}

}  // namespace ksacq
