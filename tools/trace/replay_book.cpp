/*
 * Owns the memory a replay hands out and maps each live frame buffer back to the address it had in
 * the recording. Frames go when they are released, tables stay as long as the book.
 */
#include "tools/trace/replay_book.h"

namespace kstrace {

uint8_t* ReplayBook::HandOut(uint64_t token, std::vector<uint8_t> bytes) {
  // Never an empty buffer: the caller is handed a pointer that is not null.
  if (bytes.empty()) bytes.resize(1);
  // The vector sits on the heap, so its bytes stay put when ownership moves into the map.
  auto buffer = std::make_unique<std::vector<uint8_t>>(std::move(bytes));
  uint8_t* data = buffer->data();
  std::lock_guard lock(mutex_);
  frames_[data] = {token, std::move(buffer)};
  return data;
}

std::optional<uint64_t> ReplayBook::TokenOf(const void* buffer) {
  std::lock_guard lock(mutex_);
  const auto found = frames_.find(buffer);
  if (found == frames_.end()) return std::nullopt;
  return found->second.first;
}

void ReplayBook::Release(const void* buffer) {
  std::lock_guard lock(mutex_);
  frames_.erase(buffer);
}

void* ReplayBook::Keep(std::vector<uint8_t> table) {
  std::lock_guard lock(mutex_);
  tables_.push_back(std::move(table));
  // Later additions to the deque do not move this table's bytes.
  return tables_.back().data();
}

}  // namespace kstrace
