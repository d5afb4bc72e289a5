// sim ACTION: shapes the simulated cameras' failures for the steps after it (simulated camera
// library only): unplug [--for MS], replug, faults [--first-frame N --stall-every K --stall-ms M
// --jitter-ms J --unplug-after N --unplug-at MS --unplug-for MS --handle survives|dies],
// ignore SETTER, inject FUNCTION STATUS.
#include <string>

#include "tools/ksacq/steps/steps.h"

namespace ksacq {
namespace {

// Lays only the options given over the faults passed in; the rest keep their values. Faults with a
// stall every 10 frames and a step giving just --stall-ms 20 come out with both set.
void Apply(const SimStep& step, KsSimFaults& faults) {
  auto set = [](const std::optional<int64_t>& given, int32_t& member) {
    if (given) member = static_cast<int32_t>(*given);
  };
  if (step.first_frame) faults.first_frame_number = static_cast<uint32_t>(*step.first_frame);
  set(step.unplug_after, faults.unplug_after_frames);
  set(step.unplug_at, faults.unplug_at_ms);
  set(step.unplug_for, faults.unplug_for_ms);
  set(step.stall_every, faults.stall_every_frames);
  set(step.stall_ms, faults.stall_ms);
  set(step.jitter_ms, faults.jitter_ms);
  if (step.handle) faults.handle_survives = *step.handle == "survives" ? 1 : 0;
}

// The faults in words: the library's sentinels (0 frames, -1 ms) read as what they mean.
std::string FaultsText(const KsSimFaults& f) {
  std::string text = "first frame " + std::to_string(f.first_frame_number) + ", ";
  std::string unplug;
  if (f.unplug_after_frames > 0) {
    unplug = "after " + std::to_string(f.unplug_after_frames) + " frames";
  }
  // Time 0 counts as an unplug while 0 frames do not, hence >= here and > above. Both may be set:
  // "after 100 frames or at 500 ms".
  if (f.unplug_at_ms >= 0) {
    unplug += (unplug.empty() ? "" : " or ") + std::string("at ") + std::to_string(f.unplug_at_ms) +
              " ms";
  }
  if (unplug.empty()) {
    text += "unplug never";
  } else {
    text += "unplug " + unplug +
            (f.unplug_for_ms < 0 ? " until a replug"
                                 : " for " + std::to_string(f.unplug_for_ms) + " ms") +
            ", handle " + (f.handle_survives != 0 ? "survives" : "dies");
  }
  // A stall needs both its interval and its length: 20 ms with an interval of 0 frames reads as no
  // stalls.
  text += f.stall_every_frames > 0 && f.stall_ms > 0
              ? ", stall " + std::to_string(f.stall_ms) + " ms every " +
                    std::to_string(f.stall_every_frames) + " frames"
              : ", no stalls";
  text += f.jitter_ms > 0 ? ", jitter " + std::to_string(f.jitter_ms) + " ms" : ", no jitter";
  return text;
}

}  // namespace

// The ignore and inject actions change a function's answer and return early; the others go camera
// by camera. The first camera that fails ends the step, and those before it stay changed and
// reported.
bool RunSim(const SimStep& step, Session& session) {
  const SimulatorLink* link = session.Simulator("sim");
  if (link == nullptr) return false;
  const Reporter& reporter = session.reporter();
  std::string error;
  // Reads error when it is called, so each path fills error first.
  auto failed = [&] {
    reporter.Problem("sim", "sim " + step.action, error,
                     "`ksacq sim --help` tells the actions; cameras count from 1");
    return false;
  };
  if (step.action == "ignore" || step.action == "inject") {
    // The words must have been checked before the step runs: at() throws on a missing one, and
    // stoll on one that is no number.
    const std::string& function = step.words.at(0);
    const int32_t status =
        step.action == "ignore" ? 0 : static_cast<int32_t>(std::stoll(step.words.at(1)));
    // An ignored setter answers success without doing its work.
    if (!link->InjectStatus(function, status, false, &error)) return failed();
    reporter.Text("sim: " + function +
                  (step.action == "ignore" ? " answers 0 and does nothing"
                                           : " answers " + std::to_string(status)));
    reporter.Json(
        {{"step", "sim"}, {"action", step.action}, {"function", function}, {"answer", status}});
    return true;
  }
  const int count = link->CameraCount();
  if (step.camera > count) {
    error = "camera " + std::to_string(step.camera) + " of " + std::to_string(count);
    return failed();
  }
  // Cameras count from 1 in the step and from 0 in the calls below, and a number not above 0 means
  // all of them: camera 2 gives 1 to 1, all of three give 0 to 2. With no camera the last is -1
  // and the loop does not run.
  const int first = step.camera > 0 ? static_cast<int>(step.camera - 1) : 0;
  const int last = step.camera > 0 ? first : count - 1;
  for (int camera = first; camera <= last; ++camera) {
    std::string done;
    if (step.action == "unplug") {
      if (!link->Unplug(camera, static_cast<int32_t>(step.for_ms), &error)) return failed();
      done = step.for_ms < 0 ? "unplugged until a replug"
                             : "unplugged for " + std::to_string(step.for_ms) + " ms";
    } else if (step.action == "replug") {
      if (!link->Replug(camera, &error)) return failed();
      done = "plugged back in";
    } else {
      // Whatever is neither unplug nor replug is treated as faults. The present faults are read,
      // changed and sent back whole, so options not given survive.
      KsSimFaults faults{};
      if (!link->GetFaults(camera, &faults, &error)) return failed();
      Apply(step, faults);
      if (!link->SetFaults(camera, faults, &error)) return failed();
      done = FaultsText(faults);
    }
    reporter.Text("sim: camera " + std::to_string(camera + 1) + " " + done);
    reporter.Json(
        {{"step", "sim"}, {"action", step.action}, {"camera", camera + 1}, {"state", done}});
  }
  return true;
}

}  // namespace ksacq
