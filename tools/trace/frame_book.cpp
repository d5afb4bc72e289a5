/*
 * Decides which frames a recording keeps and remembers them by buffer address until they are
 * released or replaced. One mutex guards the policy, the counter and both maps of state, so calls
 * may come from several threads.
 */
#include "tools/trace/frame_book.h"

namespace kstrace {

bool FrameBook::TakeFrame(uint64_t buffer) {
  std::lock_guard lock(mutex_);
  // With every_ at 3 the first, fourth and seventh frames are kept. The test for 0 comes first and
  // guards the modulo.
  const bool keep = every_ != 0 && frames_++ % every_ == 0;
  // A buffer may be handed out again, so a frame that is not kept must clear the mark of an
  // earlier one.
  if (keep)
    kept_.insert(buffer);
  else
    kept_.erase(buffer);
  return keep;
}

bool FrameBook::Kept(uint64_t buffer) {
  std::lock_guard lock(mutex_);
  return kept_.count(buffer) != 0;
}

void FrameBook::Released(uint64_t buffer) {
  std::lock_guard lock(mutex_);
  kept_.erase(buffer);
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

std::string FrameBook::PolicyText() {
  std::lock_guard lock(mutex_);
  if (every_ == 0) return "none";
  if (every_ == 1) return "all";
  return "every " + std::to_string(every_);
}

}  // namespace kstrace
