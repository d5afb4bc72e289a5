// What a replay hands out in the library's place and must keep alive: the frame buffers (by
// the buffer the recording saw) and the capability tables.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kstrace {

class ReplayBook {
 public:
  // A buffer holding `bytes`, standing for the recording's buffer `token`.
  uint8_t* HandOut(uint64_t token, std::vector<uint8_t> bytes);
  // The recording's buffer behind a buffer this replay handed out.
  std::optional<uint64_t> TokenOf(const void* buffer);
  void Release(const void* buffer);
  // Keeps a table alive for the rest of the replay; answers where it lies.
  void* Keep(std::vector<uint8_t> table);

 private:
  std::mutex mutex_;
  std::map<const void*, std::pair<uint64_t, std::unique_ptr<std::vector<uint8_t>>>> frames_;
  std::deque<std::vector<uint8_t>> tables_;
};

}  // namespace kstrace
