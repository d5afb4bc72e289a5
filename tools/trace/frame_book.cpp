#include "tools/trace/frame_book.h"

namespace kstrace {
namespace {

std::vector<std::string>& Mismatches() {
  thread_local std::vector<std::string> mismatches;
  return mismatches;
}

}  // namespace

bool FrameBook::TakeFrame(uint64_t buffer, uint64_t pixels) {
  std::lock_guard lock(mutex_);
  const bool keep = every_ != 0 && frames_++ % every_ == 0;
  out_[buffer] = {keep, pixels};
  return keep;
}

bool FrameBook::Kept(uint64_t buffer) {
  std::lock_guard lock(mutex_);
  const auto found = out_.find(buffer);
  return found != out_.end() && found->second.kept;
}

uint64_t FrameBook::Pixels(uint64_t buffer) {
  std::lock_guard lock(mutex_);
  const auto found = out_.find(buffer);
  return found == out_.end() ? 0 : found->second.pixels;
}

void FrameBook::Released(uint64_t buffer) {
  std::lock_guard lock(mutex_);
  out_.erase(buffer);
}

void FrameBook::SetOutputFormat(CameraHandle handle, uint32_t format) {
  std::lock_guard lock(mutex_);
  formats_[handle] = format;
}

uint32_t FrameBook::OutputFormat(CameraHandle handle) {
  std::lock_guard lock(mutex_);
  const auto found = formats_.find(handle);
  return found == formats_.end() ? 0 : found->second;
}

void FrameBook::SetSensorPixels(CameraHandle handle, uint64_t pixels) {
  std::lock_guard lock(mutex_);
  sensors_[handle] = pixels;
}

uint64_t FrameBook::SensorPixels(CameraHandle handle) {
  std::lock_guard lock(mutex_);
  const auto found = sensors_.find(handle);
  return found == sensors_.end() ? 0 : found->second;
}

std::string FrameBook::PolicyText() {
  std::lock_guard lock(mutex_);
  if (every_ == 0) return "none";
  if (every_ == 1) return "all";
  return "every " + std::to_string(every_);
}

void FrameBook::NoteMismatch(std::string text) {
  Mismatches().push_back(std::move(text));
}

std::vector<std::string> FrameBook::TakeMismatches() {
  std::vector<std::string> taken;
  taken.swap(Mismatches());
  return taken;
}

}  // namespace kstrace
