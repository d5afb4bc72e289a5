// The call log: every call of a camera library function with its arguments as text, its status
// and the time it was made. Bounded: the oldest calls give way.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "camlib/camera_types.h"
#include "sim/camera/sim_control.h"

namespace kssim {

class CallLog {
 public:
  static constexpr size_t kCapacity = 100000;

  void Enable(bool enabled) { enabled_ = enabled; }
  void Clear();
  void Record(const char* function, const std::string& arguments, int32_t status, double time_ms);
  int Count() const;
  bool Get(int index, KsSimCall& call) const;

 private:
  std::atomic<bool> enabled_{true};
  mutable std::mutex mutex_;
  std::deque<KsSimCall> calls_;
};

// Milliseconds on the monotonic clock since the library was loaded.
double NowMs();

// Argument texts: ints in decimal, doubles with %g, pointers "null"/"ptr", texts quoted,
// records by their key members.
struct Pointer {
  const void* p;
};
struct Text {
  const char* text;
};
struct DeviceArg {
  const CameraDeviceInfo* record;
};
struct ResolutionArg {
  const CameraResolution* record;
};

std::string ArgText(int32_t value);
std::string ArgText(uint32_t value);
std::string ArgText(double value);
std::string ArgText(Pointer value);
std::string ArgText(Text value);
std::string ArgText(DeviceArg value);
std::string ArgText(ResolutionArg value);

template <typename... Args>
std::string FormatArgs(const Args&... args) {
  std::string text;
  ((text += (text.empty() ? "" : ", ") + ArgText(args)), ...);
  return text;
}

}  // namespace kssim
