/*
 * Holds what the steps of one command line share and builds it on demand. Camera and Simulator
 * both go through Interface, which goes through Host; Interface, Camera and Simulator keep their
 * object once it is made, so later calls return the same one. A failure leaves the member empty
 * and is reported where it happens, so callers just stop on null. Teardown runs the other way:
 * ticker, camera, simulator link, interface.
 */
#include "tools/ksacq/session/session.h"

#include <cstring>
#include <string>

#include "host/info_queries.h"
#include "platform/system_conventions.h"
#include "tools/ksacq/cli/device_position.h"
#include "tools/ksacq/cli/suggestion.h"
#include "tools/ksacq/report/failure_hints.h"
#include "tools/ksacq/report/module_text.h"
#include "tools/ksacq/session/camera_registry.h"
#include "tools/ksacq/trace/command_words.h"

namespace ksacq {
namespace {

// A text that fills the whole field has no terminator, so the length is bounded by the field.
std::string RecordText(const char (&field)[MAX_STRING]) {
  return std::string(field, strnlen(field, MAX_STRING));
}

// The device name at `position` of the camera list; false after reporting why there is none.
bool DeviceAt(host::Interface& iface, int64_t position, const Reporter& reporter,
              std::string* device) {
  // The list is asked afresh on each call, and a query that fails is reported differently from a
  // list that is too short.
  host::InfoAnswer answer;
  const host::Result result = host::Info(iface, kQueryInfoBoards, &answer);
  const std::string asked = "--device #" + std::to_string(position);
  if (!result.ok()) {
    reporter.Failure("open", "listing the cameras for " + asked, result,
                     FixFor(Operation::kInfo, result.status, "device"));
    return false;
  }
  // Positions count from 1: with two names, #2 reads index 1 and #3 is refused here.
  if (position > static_cast<int64_t>(answer.values.size())) {
    const size_t count = answer.values.size();
    reporter.Problem("open", "open",
                     asked + ": the camera list has " + std::to_string(count) + " name" +
                         (count == 1 ? "" : "s"),
                     "`ksacq list` shows the cameras; #1 is the first");
    return false;
  }
  *device = host::ValueText(answer.values[static_cast<size_t>(position - 1)]);
  return true;
}

// For a device the interface cannot open: the camera meant, and the ones it knows.
std::string WrongDeviceFix(host::Interface& iface, const std::string& device) {
  // The general advice is the fallback: when the camera list cannot be read either, the second
  // failure is not reported and the open error keeps a usable fix.
  const std::string fix = FixFor(Operation::kOpen, H_ERR_FGWD, "");
  host::InfoAnswer answer;
  if (!host::Info(iface, kQueryInfoBoards, &answer).ok()) return fix;
  std::vector<std::string> names;
  for (const host::Value& value : answer.values) names.push_back(host::ValueText(value));
  if (names.empty()) return "the interface lists no camera: `ksacq list` tells why";
  std::string known;
  for (const std::string& name : names) known += (known.empty() ? "" : ", ") + name;
  // The suggestion, if DidYouMean finds one, comes before the full list of names.
  return DidYouMean(device, names) + "the cameras it knows (`ksacq list`): " + known;
}

}  // namespace

// Only references are kept, so the invocation and the reporter must outlive the session.
Session::Session(const Invocation& invocation, const Reporter& reporter)
    : invocation_(invocation), reporter_(reporter) {}

// The order is written out because the members' own order would differ: the simulator link,
// declared after the camera, would go before it. Nothing is reported here; a caller who wants the
// ticker's counts or a failed close told calls Close first.
Session::~Session() {
  ticker_.reset();  // triggers stop before the camera goes
  camera_.reset();  // an instance must go before its interface
  simulator_.reset();
  interface_.reset();
}

const host::CInterface* Session::Host() {
  host::HostProblem problem;
  const host::CInterface* loaded = host::LoadHost(HostSearchOf(invocation_.global), &problem);
  if (loaded == nullptr) reporter_.Problem("host", "finding the host", problem.cause, problem.fix);
  return loaded;
}

// Only success is remembered. After a failure interface_ stays empty, so the next call tries the
// load again and may report it again.
host::Interface* Session::Interface() {
  if (interface_) return interface_.get();
  const host::CInterface* loaded = Host();
  if (loaded == nullptr) return nullptr;
  const std::string& name = invocation_.global.interface_name;
  // Kept in a local until the query has answered, so that interface_ never holds an interface that
  // failed to load.
  auto iface = std::make_unique<host::Interface>(*loaded, name);
  // The host loads an interface at its first operator; what the interface is, asked first,
  // tells whether it registered.
  host::InfoAnswer answer;
  const host::Result result = host::Info(*iface, kQueryGeneral, &answer);
  if (!result.ok()) {
    const bool path = name.find_first_of("/\\") != std::string::npos;
    // A path that fails with another status than H_MSG_FAIL points to the path itself; H_MSG_FAIL
    // means that the module was reached, so it gets the advice for a failed load.
    std::string fix = path && result.status != H_MSG_FAIL
                          ? "check the path given to --interface"
                          : FixFor(Operation::kLoad, result.status, name);
    // A module that loads answers H_MSG_FAIL without its camera library; on Windows its own
    // load fails then. The registry and the library, read here, tell which part is wrong.
    if (result.status == H_MSG_FAIL || (platform::kSystem == platform::System::kWindows && !path)) {
      // An empty diagnosis leaves the general fix as it is; a found one replaces it, being more
      // exact.
      if (const std::string diagnosis = CameraLibraryDiagnosis(); !diagnosis.empty()) {
        fix = diagnosis + " (see docs/registry.md)";
        // The error number is looked for in the host's message, since the status alone does not
        // carry it. The explanation goes in front of the diagnosis, which then names the cause.
        if (result.message.find("system error 1114") != std::string::npos) {
          fix =
              "system error 1114 means that the module's start-up failed: it found no "
              "camera library to load; " +
              fix;
        }
      }
    }
    reporter_.Failure("interface", "loading the interface " + name, result, fix);
    return nullptr;
  }
  interface_ = std::move(iface);
  // The module's texts come in the code page of the registry's message language.
  SetModuleCodePage(MessageCodePage(ReadCameraRegistry().language));
  // A trace being recorded keeps the command line, for its replay.
  NoteCommandLine(invocation_.words);
  return interface_.get();
}

host::Instance* Session::Camera() {
  if (camera_) return camera_.get();
  host::Interface* iface = Interface();
  if (iface == nullptr) return nullptr;
  // A copy, because a "#N" device is replaced by the camera's name below while the invocation must
  // stay as the user gave it.
  host::OpenArguments arguments = invocation_.open;
  const auto* device = std::get_if<std::string>(&arguments.device);
  // The device argument can hold something other than a string; then this is null and the argument
  // goes to the open unchanged.
  if (device != nullptr && IsDevicePosition(*device)) {
    std::string name;
    const std::optional<int64_t> position = DevicePosition(*device);
    if (!position || !DeviceAt(*iface, *position, reporter_, &name)) return nullptr;
    arguments.device = name;
  }
  const host::Result result = host::Open(*iface, arguments, &camera_);
  if (!result.ok()) {
    // Open is handed camera_ itself, and the first line of this method takes a filled camera_ for
    // an open camera, so it is emptied after a failure.
    camera_.reset();
    const auto* asked = std::get_if<std::string>(&arguments.device);
    // Names are compared only when the host says the device is wrong and the device was given as
    // text; other failures get the general advice for their status.
    const std::string fix = result.status == H_ERR_FGWD && asked != nullptr
                                ? WrongDeviceFix(*iface, *asked)
                                : FixFor(Operation::kOpen, result.status, "");
    reporter_.Failure("open", "open", result, fix);
    return nullptr;
  }
  ReportOpened();
  return camera_.get();
}

const SimulatorLink* Session::Simulator(const std::string& step) {
  if (simulator_) return simulator_.get();
  // The interface comes first because its module brings the camera library into the process, and
  // the link is sought there.
  if (Interface() == nullptr) return nullptr;
  std::string error;
  simulator_ = SimulatorLink::Find(&error);
  if (!simulator_) {
    reporter_.Problem(step, step, error,
                      "this step works on the simulated camera library only: point the "
                      "registry's SdkPath at the folder of the simulated KSCAMSDK_X64.so");
  }
  return simulator_.get();
}

// Needs an open camera: camera_ is used without a check, and Camera calls this right after a
// successful open.
void Session::ReportOpened() {
  const std::optional<FGInstance> read = camera_->Record();
  if (!read) {
    // A real host hands out no instance record: the device asked is what is known.
    reporter_.Text("open: " + camera_->device());
    reporter_.Json({{"step", "open"}, {"status", H_MSG_OK}, {"device", camera_->device()}});
    return;
  }
  // The texts are copied out of the record's fixed-size fields before use, as these may lack a
  // terminator.
  const FGInstance& record = *read;
  const std::string device = RecordText(record.device);
  const std::string color_space = RecordText(record.color_space);
  reporter_.Text("open: " + device + ", " + std::to_string(record.image_width) + " x " +
                 std::to_string(record.image_height) + " of " + std::to_string(record.width_max) +
                 " x " + std::to_string(record.height_max) + ", " + color_space + ", " +
                 std::to_string(record.bits_per_channel) + " bits per channel");
  reporter_.Json({{"step", "open"},
                  {"status", H_MSG_OK},
                  {"device", device},
                  {"width", record.image_width},
                  {"height", record.image_height},
                  {"full_width", record.width_max},
                  {"full_height", record.height_max},
                  {"channels", record.num_channels},
                  {"color_space", color_space},
                  {"bits_per_channel", record.bits_per_channel}});
}

// A ticker still running is stopped first and its counts are reported, so replacing one loses no
// result.
void Session::StartTicker(std::unique_ptr<TriggerTicker> ticker) {
  StopTicker();
  ticker_ = std::move(ticker);
}

bool Session::StopTicker() {
  if (!ticker_) return false;
  // Stopped before the counts are read, so that they cover the whole run.
  ticker_->Stop();
  // Copied, because the ticker is destroyed before the report is written.
  const std::string what = ticker_->what();
  const int64_t fired = ticker_->fired();
  const int64_t failed = ticker_->failed();
  ticker_.reset();
  // Text names failures only when there are some: 12 fired and 0 failed ends at "fired". JSON
  // gives both counts in either case.
  reporter_.Text("trigger: " + std::to_string(fired) + " " + what + " fired" +
                 (failed > 0 ? ", " + std::to_string(failed) + " failed" : ""));
  reporter_.Json({{"step", "trigger"},
                  {"status", H_MSG_OK},
                  {"stopped", what},
                  {"fired", fired},
                  {"failed", failed}});
  return true;
}

bool Session::Close() {
  // The result is ignored on purpose: having no ticker to stop is no failure of the close.
  StopTicker();
  // With no camera open the goal is already met, so a second Close succeeds and reports nothing.
  if (!camera_) return true;
  const host::Result result = camera_->Close();
  if (!result.ok()) {
    // After a failed close camera_ is kept: HeldCamera still returns it, another Close tries
    // again, and the destructor lets go of it at the latest.
    reporter_.Failure("close", "close", result, FixFor(Operation::kClose, result.status, ""));
    return false;
  }
  // Emptied only after success; the next Camera call then opens the camera anew on the interface
  // that is still loaded.
  camera_.reset();
  return true;
}

}  // namespace ksacq
