// start, set NAME VALUE and get NAME on the open camera.
#include "sim/host/ksacq/failure_hints.h"
#include "sim/host/ksacq/parameter_catalogue.h"
#include "sim/host/ksacq/steps.h"
#include "sim/host/ksacq/typed_value.h"
#include "sim/host/ksacq/value_text.h"

namespace ksacq {
namespace {

// For a value of the wrong type, the catalogue tells which type to give.
std::string WrongTypeFix(kshost::Instance& camera, const SetStep& step) {
  // The hint repeats the user's own word where adding a switch may be enough: a refused 5 for a
  // float parameter suggests the same command with --float.
  const std::string type = CatalogueType(camera, step.name);
  const std::string word = kshost::ValueText(step.value);
  if (type == "text") {
    return step.name + " takes a text: `set " + step.name + " " + word + " --string`";
  }
  // The word is not repeated here, since one such as 2.5 is no whole number; a sample value is
  // shown instead.
  if (type == "integer") {
    return step.name + " takes an integer: give a whole number, e.g. `set " + step.name +
           " 100`, or add --int";
  }
  if (type == "float") {
    return step.name + " takes a float: `set " + step.name + " " + word + " --float`";
  }
  // Reached when the catalogue gives none of the three types; the general hint for this status is
  // used.
  return FixFor(Operation::kSet, H_ERR_FGPART, step.name);
}

// For a value not accepted, the catalogue tells what is.
std::string NotAcceptedFix(kshost::Instance& camera, const SetStep& step) {
  std::vector<kshost::Value> accepted;
  // Asks the camera itself through companion parameters: for a parameter named Gain, first
  // Gain_values, a list of choices, then Gain_range. A failed or empty answer moves on to the next
  // source, so the hint never depends on either one existing.
  if (camera.GetParam(step.name + "_values", &accepted).ok() && !accepted.empty()) {
    return step.name + " accepts " + DisplayValues(accepted);
  }
  // The first two entries are shown as the lower and upper end, so a shorter answer is not usable;
  // further entries are left out.
  if (camera.GetParam(step.name + "_range", &accepted).ok() && accepted.size() >= 2) {
    return step.name + " accepts " + DisplayValue(accepted[0]) + " .. " +
           DisplayValue(accepted[1]) + " (`ksacq get " + step.name + "_range`)";
  }
  return FixFor(Operation::kSet, H_ERR_FGPARV, step.name);
}

}  // namespace

bool RunStart(const StartStep& step, Session& session) {
  kshost::Instance* camera = session.Camera();
  if (camera == nullptr) return false;
  const Reporter& reporter = session.reporter();
  // The delay is passed on as given; without one on the command line it is the step's default,
  // -1.0.
  const kshost::Result result = camera->GrabStart(step.max_delay);
  if (!result.ok()) {
    reporter.Failure("start", "start", result, FixFor(Operation::kStart, result.status, ""));
    return false;
  }
  reporter.Text("start: acquisition started");
  reporter.Json({{"step", "start"}, {"status", H_MSG_OK}});
  return true;
}

bool RunSet(const SetStep& step, Session& session) {
  kshost::Instance* camera = session.Camera();
  if (camera == nullptr) return false;
  const Reporter& reporter = session.reporter();
  const kshost::Result result = camera->SetParam(step.name, step.value);
  if (!result.ok()) {
    // The hint is chosen by status: a wrong type and a refused value lead to further questions to
    // the camera, other failures to the general table. Those questions do not touch result, so the
    // report still carries the status of the failed set.
    const std::string fix = result.status == H_ERR_FGPART ? WrongTypeFix(*camera, step)
                            : result.status == H_ERR_FGPARV
                                ? NotAcceptedFix(*camera, step)
                                : FixFor(Operation::kSet, result.status, step.name);
    reporter.Failure("set", "set " + step.name + " " + DisplayValue(step.value), result, fix);
    return false;
  }
  // Shows the value and type that were sent; nothing is read back, so a value the camera adjusted
  // would not show here.
  reporter.Text("set " + step.name + " = " + DisplayValue(step.value) + " (" +
                ValueTypeName(step.value) + ")");
  reporter.Json({{"step", "set"},
                 {"status", H_MSG_OK},
                 {"name", step.name},
                 {"value", JsonValue(step.value)},
                 {"type", ValueTypeName(step.value)}});
  return true;
}

bool RunGet(const GetStep& step, Session& session) {
  kshost::Instance* camera = session.Camera();
  if (camera == nullptr) return false;
  const Reporter& reporter = session.reporter();
  // One name can yield several values, a range for instance, so text and JSON both take the whole
  // list.
  std::vector<kshost::Value> values;
  const kshost::Result result = camera->GetParam(step.name, &values);
  if (!result.ok()) {
    reporter.Failure("get", "get " + step.name, result,
                     FixFor(Operation::kGet, result.status, step.name));
    return false;
  }
  reporter.Text(step.name + " = " + DisplayValues(values));
  reporter.Json(
      {{"step", "get"}, {"status", H_MSG_OK}, {"name", step.name}, {"values", JsonValues(values)}});
  return true;
}

}  // namespace ksacq
