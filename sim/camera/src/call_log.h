// The call log: every call of a camera library function with its arguments as text, its status
// and the time it was made. Bounded: the oldest calls give way.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>

#include "camlib/camera_types.h"
#include "sim/camera/sim_control.h"

namespace kssim {

class CallLog {
 public:
  static constexpr size_t kCapacity = 100000;

  void Enable(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }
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

// A call's arguments, made into text only when the call is recorded, and only inside the call's
// exception boundary: making the text allocates, and may fail.
class CallArguments {
 public:
  virtual std::string Text() const = 0;

 protected:
  ~CallArguments() = default;
};

template <typename... Args>
class ArgumentList final : public CallArguments {
  static_assert((std::is_nothrow_copy_constructible_v<Args> && ...),
                "arguments are kept before the call's exception boundary");

 public:
  explicit ArgumentList(const Args&... args) noexcept : args_(args...) {}
  std::string Text() const override {
    return std::apply(
        [](const Args&... args) {
          std::string text;
          ((text += (text.empty() ? "" : ", ") + ArgText(args)), ...);
          return text;
        },
        args_);
  }

 private:
  std::tuple<Args...> args_;  // numbers, pointers and the small records above: copying is safe
};

template <typename... Args>
ArgumentList<Args...> FormatArgs(const Args&... args) noexcept {
  return ArgumentList<Args...>(args...);
}

}  // namespace kssim
