// What `trace stats` prints: calls and time per function, frames, the longest gaps.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/trace/trace_reader.h"

namespace ksacq {

struct FunctionStats {
  uint64_t calls = 0;
  uint64_t failed = 0;  // answered a status other than 0
  uint64_t total_ns = 0;
  uint64_t max_ns = 0;
};

struct Gap {
  uint64_t ns = 0;
  uint64_t after = 0;   // the call before the gap
  uint64_t before = 0;  // the call after it
  uint32_t thread = 0;
};

struct TraceStats {
  uint64_t calls = 0;
  uint32_t threads = 0;
  uint64_t span_ns = 0;  // first call's start to last call's end
  std::map<std::string, FunctionStats> functions;
  uint64_t frames = 0;  // frames handed out
  uint64_t frames_kept = 0;
  uint64_t frame_bytes = 0;   // of the frames kept, decoded
  uint64_t stored_bytes = 0;  // of the frames and images kept, as stored
  uint64_t images_kept = 0;   // processed images kept
  std::vector<Gap> gaps;      // the longest, longest first
};

inline constexpr size_t kGapsShown = 5;

TraceStats ComputeStats(const kstrace::Trace& trace);

}  // namespace ksacq
