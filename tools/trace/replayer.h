// The replay: each call of the camera library is matched against the next recorded call of its
// thread (threads numbered in the order of their first call, in the recording and now alike).
// A match is answered with the recorded outputs and status. The first mismatch (another
// function, other inputs, a call the recording does not have) is reported with both calls and
// the call number; then the replay stops (every later call answers kReplayStoppedStatus) or,
// when it goes on, resynchronises on the next recorded call that matches.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/trace/call_list.h"
#include "tools/trace/replay_book.h"
#include "tools/trace/trace_reader.h"

namespace kstrace {

// What a call answers once the replay has stopped, or for a call the trace cannot answer.
inline constexpr int32_t kReplayStoppedStatus = -1;
// How far ahead a replay that goes on looks for the call it was given.
inline constexpr size_t kResyncWindow = 64;

struct Divergence {
  uint64_t call = 0;  // this run's call number, from 1
  uint32_t thread = 0;
  uint64_t expected = 0;  // the recorded call's number; 0 when the recording has none
  std::string expected_text;
  std::string actual_text;
  std::string what;  // e.g. "argument 2 differs", "another function"
};

struct ReplayReport {
  uint64_t calls = 0;  // calls made in this run
  uint64_t matched = 0;
  uint64_t recorded = 0;     // calls in the trace
  uint64_t unmade = 0;       // recorded calls this run never made (it ended early or skipped them)
  std::string first_unmade;  // the first of them
  bool stopped = false;      // the replay stopped at its first divergence
  bool truncated = false;    // the trace ends in a cut-off record
  std::string trace_tail;
  uint64_t divergence_count = 0;
  std::vector<Divergence> divergences;  // the first ones (at most kKeptDivergences)
};

inline constexpr size_t kKeptDivergences = 100;

class Replayer {
 public:
  bool Load(const std::string& path, bool go_on, std::string* error);
  // The trace `name` from a stream (a trace in memory).
  bool Load(std::istream& in, const std::string& name, bool go_on, std::string* error);
  bool loaded() const { return loaded_; }

  // Matches a call made now (its inputs as call_codec.h writes them before a call); true with
  // the recorded call to answer from in *answer, or false: then the call answers
  // kReplayStoppedStatus.
  bool Match(CallId function, const std::vector<uint8_t>& inputs, CallRecord* answer);

  ReplayReport Report();
  ReplayBook& book() { return book_; }
  // A note of the trace by its key (the first of that key), or nothing.
  std::optional<std::string> Note(const std::string& key);

 private:
  struct ThreadQueue {
    std::vector<size_t> calls;  // indices into calls_kept_
    size_t next = 0;
  };
  // A recorded call as the file holds it: decoded again when it is next in line. A trace's
  // calls are kept at their stored size (frames deflated), not as decoded records.
  struct KeptCall {
    std::vector<uint8_t> payload;
  };
  class Loader;
  CallRecord Recorded(size_t index) const;
  // What differs between a recorded call and one made now; empty when they match.
  std::string Difference(const CallRecord& recorded, const CallRecord& live);
  void Diverge(const CallRecord& live, uint32_t thread, const CallRecord* recorded,
               const std::string& what);

  std::mutex mutex_;
  StartRecord start_;
  std::vector<NoteRecord> notes_;
  std::vector<KeptCall> calls_kept_;
  TraceEnding ending_;
  std::map<uint32_t, ThreadQueue> threads_;
  bool loaded_ = false;
  bool go_on_ = false;
  bool stopped_ = false;
  uint64_t calls_ = 0;
  uint64_t matched_ = 0;
  uint64_t divergence_count_ = 0;
  std::vector<Divergence> divergences_;
  ReplayBook book_;
};

// This thread's number: 1 for the first thread that asks, 2 for the next, and so on.
uint32_t ThreadNumber();

}  // namespace kstrace
