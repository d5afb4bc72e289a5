// What every check of `ksacq check` works with: the registered interface, the open arguments
// that name the camera, the run's options, and the helpers they share. Checks use the host's
// operations only, so that they run alike on the simulated camera library and on a real one.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/ksacq/host/operators.h"
#include "tools/ksacq/report/numbers.h"

namespace ksacq::check {

using Clock = std::chrono::steady_clock;

enum class Outcome { kPass, kFail, kSkip };

struct CheckResult {
  Outcome outcome = Outcome::kPass;
  std::string detail;  // what was observed; the reason of a skip
};

inline CheckResult Pass(std::string detail) {
  return {Outcome::kPass, std::move(detail)};
}
inline CheckResult Fail(std::string detail) {
  return {Outcome::kFail, std::move(detail)};
}
inline CheckResult Skip(std::string detail) {
  return {Outcome::kSkip, std::move(detail)};
}

struct CheckOptions {
  bool quick = false;
  int64_t cycles = 0;  // open/close, start/stop and pause/play cycles; 0: 3 quick, else 10
};

// The grab timeout every check's camera runs with, so that no grab waits longer.
inline constexpr int64_t kCheckGrabTimeoutMs = 1000;

class CheckContext {
 public:
  CheckContext(host::Interface& iface, host::OpenArguments base, CheckOptions options);

  host::Interface& iface() { return iface_; }
  const CheckOptions& options() const { return options_; }
  int64_t cycles() const;
  // The device text the checks open: the camera's device name once the camera list named it.
  const std::string& device() const { return device_; }
  void set_device(std::string device) { device_ = std::move(device); }

  // The open arguments of the run with the device and, unless given, gray 8 bits.
  host::OpenArguments Arguments() const;
  // Opens with `arguments` and sets the grab timeout; on failure *problem says what failed.
  std::unique_ptr<host::Instance> Open(const host::OpenArguments& arguments, std::string* problem);
  std::unique_ptr<host::Instance> Open(std::string* problem) { return Open(Arguments(), problem); }

  // Notes the sensor's size from the host's record of the camera, where the host has one.
  void NoteSensor(const host::Instance& camera);

  // What the full sensor is, from the first open or the first full grab (0 until then).
  int32_t full_width = 0;
  int32_t full_height = 0;

 private:
  host::Interface& iface_;
  host::OpenArguments base_;
  CheckOptions options_;
  std::string device_;
};

// ---- Shared helpers ----

double Milliseconds(Clock::duration duration);
// "status N (text)" of a failed result.
std::string StatusText(const host::Result& result);
// Host memory the interfaces hold, in bytes; nothing when the host does not tell (a real host).
std::optional<int64_t> HostBytesOutstanding(const host::Interface& iface);
// Why that is not known, for a check's skip.
std::string NoMemoryAccounting(const host::Interface& iface);

// One synchronous grab; the images in *images; *ms its duration.
host::Result TimedGrab(host::Instance& camera, std::vector<host::Image>* images, double* ms);
// The first plane of the last grab as 8-bit levels (16-bit samples scaled by their bits).
struct Plane {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> levels;
  double Mean() const;
};
std::optional<Plane> FirstPlane(const std::vector<host::Image>& images);
// Mean absolute difference of two planes of one size, in levels.
double MeanDifference(const Plane& a, const Plane& b);
Plane MirroredHorizontally(const Plane& plane);
Plane RotatedClockwise(const Plane& plane);
Plane RotatedCounterClockwise(const Plane& plane);

// A parameter read as one value; nothing when refused.
std::optional<host::Value> ReadParam(host::Instance& camera, const std::string& name);
// Sets and answers "" or the failure's text.
std::string WriteParam(host::Instance& camera, const std::string& name, const host::Value& value);

// Quantile and Fixed: the report's own (report/numbers.h).

}  // namespace ksacq::check
