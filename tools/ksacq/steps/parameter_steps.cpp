// start, set NAME VALUE and get NAME on the open camera.
#include <algorithm>

#include "host/info_queries.h"
#include "tools/ksacq/cli/suggestion.h"
#include "tools/ksacq/cli/typed_value.h"
#include "tools/ksacq/cli/value_text.h"
#include "tools/ksacq/report/failure_hints.h"
#include "tools/ksacq/steps/parameter_catalogue.h"
#include "tools/ksacq/steps/set_check.h"
#include "tools/ksacq/steps/steps.h"

namespace ksacq {
namespace {

// For a value of the wrong type, the catalogue tells which type to give.
std::string WrongTypeFix(host::Instance& camera, const SetStep& step) {
  // The catalogue is asked again here, which costs two more gets but only after a failed set. The
  // step passed in holds the value as it was sent, so the suggested command repeats that value.
  const std::string type = CatalogueType(camera, step.name);
  const std::string word = host::ValueText(step.value);
  if (type == "text") {
    return step.name + " takes a text: `set " + step.name + " " + word + " --string`";
  }
  if (type == "integer") {
    return step.name + " takes an integer: give a whole number, e.g. `set " + step.name +
           " 100`, or add --int";
  }
  if (type == "float") {
    return step.name + " takes a float: `set " + step.name + " " + word + " --float`";
  }
  // Reached when the catalogue gives no type; only the general advice for this status is left.
  return FixFor(Operation::kSet, H_ERR_FGPART, step.name);
}

// For a value not accepted, the catalogue tells what is.
std::string NotAcceptedFix(host::Instance& camera, const SetStep& step) {
  // The value list is tried first because it names each accepted value, while a range only gives
  // the limits.
  std::vector<host::Value> accepted;
  if (camera.GetParam(step.name + "_values", &accepted).ok() && !accepted.empty()) {
    return step.name + " accepts " + DisplayValues(accepted);
  }
  // Two values are enough, since only minimum and maximum are shown; the size check guards both
  // index accesses. A range of 10, 200, 1, 100 reads as "10 .. 200".
  if (camera.GetParam(step.name + "_range", &accepted).ok() && accepted.size() >= 2) {
    return step.name + " accepts " + DisplayValue(accepted[0]) + " .. " +
           DisplayValue(accepted[1]) + " (`ksacq get " + step.name + "_range`)";
  }
  return FixFor(Operation::kSet, H_ERR_FGPARV, step.name);
}

// Whether the interface lists the parameter as write-only (information query 14).
bool IsWriteOnly(Session& session, const std::string& name) {
  // A failed query counts as "not write-only". RunSet then tries to read the parameter back, and a
  // refusal there is handled as well.
  host::Interface* iface = session.Interface();
  host::InfoAnswer answer;
  if (iface == nullptr || !host::Info(*iface, kQueryParametersWriteOnly, &answer).ok())
    return false;
  for (const host::Value& each : answer.values) {
    // get_if returns null for a value that is not a text, so such an entry is skipped where
    // std::get would throw.
    const auto* text = std::get_if<std::string>(&each);
    if (text != nullptr && SameSetting(*text, name)) return true;
  }
  return false;
}

// Compares exactly, including case, so a listed name typed in another case is not found here and
// goes on to the suggestion.
bool ListedIn(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// For a name the interface does not know: the parameter meant (a catalogue query keeps its
// ending: shuter_range is shutter_range), or why a listed one was refused.
std::string UnknownParameterFix(Session& session, Operation operation, const std::string& name) {
  // The general advice is prepared first because it is the answer when the lists cannot be read,
  // and the tail of the answer when a similar name is found.
  const std::string fix = FixFor(operation, H_ERR_FGPARAM, name);
  host::Interface* iface = session.Interface();
  ParameterLists lists;
  host::Result result;
  if (iface == nullptr || !ReadParameterLists(*iface, &lists, &result)) return fix;
  if (operation == Operation::kSet && ListedIn(lists.read_only, name)) {
    return name + " is read-only: `ksacq get " + name + "` reads it";
  }
  if (operation == Operation::kGet && ListedIn(lists.write_only, name)) {
    return name + " is write-only: it cannot be read";
  }
  // For a get, each parameter also stands with its three endings, so two parameters give eight
  // candidates. For a set, only the bare names are compared.
  std::vector<std::string> known = lists.all;
  if (operation == Operation::kGet) {
    for (const std::string& each : lists.all) {
      for (const char* ending : {"_range", "_values", "_description"})
        known.push_back(each + ending);
    }
  }
  const std::string meant = DidYouMean(name, known);
  return meant.empty() ? fix : meant + fix;
}

}  // namespace

// A null camera returns false with nothing reported here; a refused start is reported with the
// advice for its status.
bool RunStart(const StartStep& step, Session& session) {
  host::Instance* camera = session.Camera();
  if (camera == nullptr) return false;
  const Reporter& reporter = session.reporter();
  const host::Result result = camera->GrabStart(step.max_delay);
  if (!result.ok()) {
    reporter.Failure("start", "start", result, FixFor(Operation::kStart, result.status, ""));
    return false;
  }
  reporter.Text("start: acquisition started");
  reporter.Json({{"step", "start"}, {"status", H_MSG_OK}});
  return true;
}

// The order is catalogue, conversion, optional check, write, read back. A refusal by the check or
// by the camera ends the step with false; a value that the camera changed only gives a warning.
bool RunSet(const SetStep& step, Session& session) {
  host::Instance* camera = session.Camera();
  if (camera == nullptr) return false;
  const Reporter& reporter = session.reporter();
  // One answer serves both the conversion and the check, so the two judge the value by the same
  // range or list.
  const CatalogueAnswer catalogue = AskCatalogue(*camera, step.name);
  // The value may change type here to fit the catalogue. From this point on the messages and the
  // JSON use `sent`, so they show what went to the camera and not what was typed.
  const SetStep sent{step.name, InCatalogueType(step.value, catalogue, step.forced), step.forced,
                     step.check};
  const std::string what = "set " + step.name + " " + DisplayValue(sent.value);
  // Without step.check the catalogue is not consulted for acceptance and the camera decides. With
  // it, a refused value returns before SetParam, so the camera's setting is left as it was.
  if (SetRefusal refusal;
      step.check && !CatalogueAccepts(step.name, sent.value, catalogue, &refusal)) {
    reporter.Problem("set", what, refusal.cause, refusal.fix);
    return false;
  }
  const host::Result result = camera->SetParam(sent.name, sent.value);
  if (!result.ok()) {
    // Wrong type, value not accepted and unknown name each get advice built from further queries;
    // other statuses get the general text.
    const std::string fix = result.status == H_ERR_FGPART   ? WrongTypeFix(*camera, sent)
                            : result.status == H_ERR_FGPARV ? NotAcceptedFix(*camera, sent)
                            : result.status == H_ERR_FGPARAM
                                ? UnknownParameterFix(session, Operation::kSet, sent.name)
                                : FixFor(Operation::kSet, result.status, sent.name);
    reporter.Failure("set", what, result, fix);
    return false;
  }
  // What the camera kept: a readable parameter is read back after the write.
  std::vector<host::Value> kept;
  // After this, kept is filled only when there is a difference to tell. Setting 100 and reading
  // 100 clears it; reading 98 leaves 98 for the report. The tests run left to right, so a
  // write-only parameter is not read, and a failed read back is no error because the write itself
  // succeeded.
  if (IsWriteOnly(session, sent.name) || !camera->GetParam(sent.name, &kept).ok() ||
      (kept.size() == 1 && SameSetting(sent.value, kept.front()))) {
    kept.clear();
  }
  reporter.Text("set " + sent.name + " = " + DisplayValue(sent.value) + " (" +
                ValueTypeName(sent.value) + ")" +
                (kept.empty() ? "" : ", camera kept " + DisplayValues(kept)));
  // The warning leaves the return value alone: the step still counts as done, with status H_MSG_OK
  // in the JSON.
  if (!kept.empty()) {
    reporter.Warning(what, "camera kept " + DisplayValues(kept) + " (read back after the write)");
  }
  nlohmann::ordered_json line = {{"step", "set"},
                                 {"status", H_MSG_OK},
                                 {"name", sent.name},
                                 {"value", JsonValue(sent.value)},
                                 {"type", ValueTypeName(sent.value)}};
  if (!kept.empty()) line["kept"] = JsonValues(kept);
  reporter.Json(line);
  return true;
}

bool RunGet(const GetStep& step, Session& session) {
  host::Instance* camera = session.Camera();
  if (camera == nullptr) return false;
  const Reporter& reporter = session.reporter();
  std::vector<host::Value> values;
  // The name is passed on as given, so the catalogue endings work here too: shutter_range returns
  // the limits of shutter.
  const host::Result result = camera->GetParam(step.name, &values);
  if (!result.ok()) {
    // Only an unknown name is worth reading the parameter lists for; the other failures are
    // explained by their status alone.
    reporter.Failure("get", "get " + step.name, result,
                     result.status == H_ERR_FGPARAM
                         ? UnknownParameterFix(session, Operation::kGet, step.name)
                         : FixFor(Operation::kGet, result.status, step.name));
    return false;
  }
  reporter.Text(step.name + " = " + DisplayValues(values));
  reporter.Json(
      {{"step", "get"}, {"status", H_MSG_OK}, {"name", step.name}, {"values", JsonValues(values)}});
  return true;
}

}  // namespace ksacq
