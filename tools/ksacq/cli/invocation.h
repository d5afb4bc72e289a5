// What one ksacq command line asks for: the global options, the open arguments and the steps,
// in the order they run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tools/ksacq/host/host_search.h"
#include "tools/ksacq/host/operators.h"
#include "tools/ksacq/host/value.h"
#include "tools/ksacq/trace/trace_step_types.h"
#include "tools/ksacq/view/view_step_types.h"

namespace ksacq {

// The module the host finds for this name: hAcqKestrolane (hAcqKestrolanexl for the XL edition).
inline constexpr const char* kDefaultInterface = "Kestrolane";

struct GlobalOptions {
  std::string interface_name = kDefaultInterface;
  std::string host_folder;  // --host: the host's folder; empty to search for it
  bool xl = false;          // the host's XL edition
  bool json = false;
  bool trace = false;
  bool version = false;  // report the versions instead of running steps
};

// How a value given on the command line is sent.
enum class ValueType { kAsWritten, kInteger, kFloat, kText };

struct ListStep {
  bool names_only = false;  // the names alone, without opening the cameras
};
struct InfoStep {
  std::string query;  // a number or one of the host's query names
};
struct ParamsStep {};
struct InterfaceStep {};
struct StartStep {
  double max_delay = -1.0;
};
struct SetStep {
  std::string name;
  host::Value value;
  bool forced = false;  // --int, --float or --string: the type stands, whatever the catalogue says
  bool check = true;    // checked against the catalogue's range or values before it is sent
};
struct GetStep {
  std::string name;
};
struct GrabStep {
  int64_t count = 1;
  std::string pattern;     // empty when the frames are not written to files
  bool discard = false;    // stream without writing
  bool to_stdout = false;  // -o -: each frame to standard output, the text to standard error
  bool raw = false;        // with -o -: the samples alone, not a PNG
  bool async = false;
  double max_delay = -1.0;
  bool check_sequence = false;         // read each frame's number strip and count the frames missed
  int64_t max_timeouts = 0;            // timed-out grabs counted and retried before the step fails
  std::optional<int64_t> max_dropped;  // more frames dropped fail the step (needs check_sequence)
};
// Fires the hardware trigger (simulated library) or sends the interface's software trigger:
// once, or at a rate from a background thread until `trigger --stop` or the camera's close.
struct TriggerStep {
  bool software = false;
  double rate = 0.0;  // triggers per second; 0 fires once
  bool stop = false;  // stops the triggers started at a rate
};

// Shapes the simulated cameras' failures (simulated camera library only): unplug, replug,
// faults (stalls, jitter, first frame number, a planned unplug), ignore (a setter that answers
// success and does nothing), inject (a function that answers a status).
struct SimStep {
  std::string action;
  std::vector<std::string> words;  // ignore: the setter; inject: the function and the status
  int64_t camera = 0;              // position in the simulated library's list from 1; 0: all
  int64_t for_ms = -1;             // unplug: how long; -1 until a replug
  std::optional<int64_t> first_frame, unplug_after, unplug_at, unplug_for, stall_every, stall_ms,
      jitter_ms;
  std::optional<std::string> handle;  // "survives" or "dies"
};
// A conformance run of the interface and whatever camera library the registry names.
struct CheckStep {
  bool quick = false;
  std::string device;  // empty: the open arguments' device
  int64_t cycles = 0;  // 0: the run's default
};

// The camera's readable-and-writable parameters saved to a JSON file, or set from one.
struct SettingsStep {
  bool save = false;  // else load
  std::string file;
};

using Step = std::variant<ListStep, InfoStep, ParamsStep, InterfaceStep, StartStep, SetStep,
                          GetStep, GrabStep, TriggerStep, SimStep, CheckStep, TraceStep, ReplayStep,
                          ViewStep, SettingsStep>;

// Whether a step writes frames to standard output (its text then goes to standard error).
bool WritesFramesToStdout(const std::vector<Step>& steps);

// Whether the step works on an open camera (the first such step opens it).
bool NeedsCamera(const Step& step);
// Whether the step needs the control functions of the simulated camera library.
bool NeedsSimulator(const Step& step);
// The step's name as the command line spells it.
const char* StepName(const Step& step);

inline host::HostSearch HostSearchOf(const GlobalOptions& global) {
  return {global.host_folder, global.xl ? host::Edition::kXl : host::Edition::kStandard};
}

struct Invocation {
  std::vector<std::string> words;  // the arguments as given, after the program's name
  GlobalOptions global;
  host::OpenArguments open;
  std::vector<Step> steps;
};

}  // namespace ksacq
