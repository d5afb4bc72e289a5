// The trace library's state: what it does (records into a trace while it forwards to the real
// library, answers from a trace, or neither because nothing says what), settled at the first
// camera call or by a replay started before it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "camlib/camera_table.h"
#include "tools/trace/frame_book.h"
#include "tools/trace/replayer.h"
#include "tools/trace/trace_writer.h"

namespace kstrace {

enum class Mode { kUnsettled, kRecord, kReplay, kIdle };

// Where the settings come from: the environment first, then the trace library's values beside
// SdkPath in the registry (Settings_X64).
struct RecordSettings {
  std::string library;     // KESTROLANE_RECORD_LIBRARY / RecordLibrary: the real library's file
  std::string trace;       // KESTROLANE_RECORD_TRACE / RecordTrace
  bool overwrite = false;  // KESTROLANE_RECORD_OVERWRITE / RecordOverwrite: 1 replaces a file
  uint32_t every = 1;      // KESTROLANE_RECORD_FRAMES / RecordFrames: all, none or N
  uint64_t limit_bytes = 1ull << 30;  // KESTROLANE_RECORD_LIMIT_KB / RecordLimitKB; 0 none
  std::string replay;                 // KESTROLANE_REPLAY_TRACE / ReplayTrace
  bool go_on = false;   // KESTROLANE_REPLAY_GO_ON / ReplayGoOn: 1 goes on after a divergence
  std::string problem;  // a setting that could not be read
};
RecordSettings ReadSettings();

class TraceLibrary {
 public:
  static TraceLibrary& Get();

  Mode mode() {
    const Mode now = mode_.load(std::memory_order_acquire);
    return now != Mode::kUnsettled ? now : Settle();
  }
  // The mode as it stands, without settling it.
  Mode current() const { return mode_.load(std::memory_order_acquire); }
  // Replay from this trace; false (with the reason) when calls were made already.
  bool StartReplay(const std::string& trace, bool go_on, std::string* error);
  bool Note(const std::string& key, const std::string& text);
  // Records into a new file from now on (created as the load-time trace is, never replacing
  // one); false with the reason when the library forwards to no camera library or records.
  bool StartRecording(const std::string& trace, std::string* error);
  // Writes what is queued and closes the trace; false when none is recorded.
  bool StopRecording(std::string* error);
  // Held shared by a camera call while it reads or appends to the trace, and exclusively while
  // a trace is started or stopped, so that no record lands in a closed (or the next) file.
  std::shared_mutex recording;
  // Counts the traces begun: a call begun in one trace is left out of the next.
  uint64_t trace_number = 0;

  CameraFunctionTable real{};
  TraceWriter writer;
  FrameBook frames{1};
  Replayer replayer;
  std::atomic<uint64_t> next_call{1};
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

 private:
  TraceLibrary() = default;
  ~TraceLibrary();
  Mode Settle();
  // Opens `trace` with the start record of the settings read at the first call; with
  // `recording` held exclusively.
  bool OpenTrace(const std::string& trace, bool replace, std::string* error);

  std::mutex mutex_;
  std::atomic<Mode> mode_{Mode::kUnsettled};
  void* library_ = nullptr;
  bool report_at_exit_ = false;
  RecordSettings settings_;
};

}  // namespace kstrace
