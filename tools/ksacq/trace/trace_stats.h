// What `trace stats` prints: calls and time per function, frames, the longest gaps.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/trace/call_text.h"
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

struct FailedCall {
  uint64_t number = 0;  // the call's number in the trace
  std::string function;
  int32_t status = 0;
};

struct TraceStats {
  uint64_t calls = 0;
  uint32_t threads = 0;
  uint64_t span_ns = 0;  // first call's start to last call's end
  std::map<std::string, FunctionStats> functions;
  uint64_t frames = 0;  // frames handed out
  uint64_t frames_kept = 0;
  uint64_t frame_bytes = 0;        // of the frames kept, decoded
  uint64_t stored_bytes = 0;       // of the frames and images kept, as stored
  uint64_t images_kept = 0;        // processed images kept
  uint64_t frames_dropped = 0;     // frames and images whose pixels the writer had no room for
  std::vector<Gap> gaps;           // the longest, longest first
  std::vector<FailedCall> failed;  // the first calls that answered a failure, in trace order
  uint64_t failed_calls = 0;       // all of them, listed or not
};

inline constexpr size_t kGapsShown = 5;

// Adds up a trace's calls as they are read: holds no call after it was counted.
class StatsCollector : public kstrace::TraceVisitor {
 public:
  // No more than max_failed of the failed calls are listed; the rest are counted.
  explicit StatsCollector(size_t max_failed = kstrace::kDefaultMaxElements)
      : max_failed_(max_failed) {}
  void OnStart(const kstrace::StartRecord& start) override { start_ = start; }
  void OnCall(const kstrace::CallRecord& call, const std::vector<uint8_t>& payload) override;
  void OnNote(const kstrace::NoteRecord& note) override;
  void OnStopped(const kstrace::StoppedRecord& stopped) override { stopped_ = stopped; }

  // The stats, once the trace is read.
  TraceStats Finish();
  const kstrace::StartRecord& start() const { return start_; }
  const std::vector<kstrace::NoteRecord>& notes() const { return notes_; }
  const std::optional<kstrace::StoppedRecord>& stopped() const { return stopped_; }

 private:
  struct LastCall {
    uint64_t number = 0;
    uint64_t end_ns = 0;
  };
  kstrace::StartRecord start_;
  std::vector<kstrace::NoteRecord> notes_;
  std::optional<kstrace::StoppedRecord> stopped_;
  TraceStats stats_;
  size_t max_failed_;
  std::map<uint32_t, LastCall> last_of_thread_;
  uint64_t first_ = UINT64_MAX;
  uint64_t last_ = 0;
};

}  // namespace ksacq
