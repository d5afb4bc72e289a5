/*
 * Keeps a bounded, time-stamped history of calls and turns their arguments into the text stored
 * with them. Record builds a fixed-size entry from texts made elsewhere and appends it; Count and
 * Get read entries back by position, oldest first. One mutex guards the queue, so threads may
 * record and read together. A position is valid only until the next Clear or, once the log is
 * full, the next Record.
 */
#include "sim/camera/src/call_log.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "sim/camera/src/device_record.h"

namespace kssim {
namespace {

const auto kLoadTime = std::chrono::steady_clock::now();

}  // namespace

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kLoadTime)
      .count();
}

void CallLog::Record(const char* function, const std::string& arguments, int32_t status,
                     double time_ms) {
  if (!enabled_) return;
  KsSimCall call{};
  // Bounded copies: both fields stay terminated; longer texts are cut.
  std::strncpy(call.function, function, sizeof(call.function) - 1);
  std::strncpy(call.arguments, arguments.c_str(), sizeof(call.arguments) - 1);
  call.status = status;
  call.time_ms = time_ms;
  // Taken only after the entry is complete, so copying the texts does not hold up other threads.
  std::lock_guard<std::mutex> lock(mutex_);
  // At the limit the oldest entry goes before the new one is added, which moves every remaining
  // entry down by one position.
  if (calls_.size() >= kCapacity) calls_.pop_front();
  calls_.push_back(call);
}

void CallLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

int CallLog::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(calls_.size());
}

bool CallLog::Get(int index, KsSimCall& call) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The negative test must come first: cast to size_t, -1 would be a huge number.
  if (index < 0 || static_cast<size_t>(index) >= calls_.size()) return false;
  call = calls_[static_cast<size_t>(index)];
  return true;
}

std::string ArgText(int32_t value) {
  return std::to_string(value);
}
std::string ArgText(uint32_t value) {
  return std::to_string(value);
}

std::string ArgText(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

std::string ArgText(Pointer value) {
  return value.p == nullptr ? "null" : "ptr";
}

std::string ArgText(Text value) {
  if (value.text == nullptr) return "null";
  // Appended in order: a text put in front of a temporary is an insert, which GCC 12 at -O3
  // takes for an overlapping copy (-Wrestrict).
  std::string quoted = "\"";
  // Reads at most 128 characters, so a longer caption is cut. Quotes inside the text are copied as
  // they are.
  quoted.append(value.text, strnlen(value.text, 128));
  quoted += '"';
  return quoted;
}

std::string ArgText(DeviceArg value) {
  if (value.record == nullptr) return "null";
  return DeviceText(value.record->friendly_name);
}

std::string ArgText(ResolutionArg value) {
  if (value.record == nullptr) return "null";
  const CameraResolution& r = *value.record;
  char text[160];
  std::snprintf(text, sizeof(text), "{idx=%d sum=%u avg=%u off=%d,%d fov=%dx%d out=%dx%d}",
                r.preset_index, r.bin_sum_mode, r.bin_average_mode, r.offset_x, r.offset_y,
                r.fov_width, r.fov_height, r.output_width, r.output_height);
  return text;
}

}  // namespace kssim
