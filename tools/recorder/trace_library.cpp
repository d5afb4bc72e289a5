#include "tools/recorder/trace_library.h"

#include <cstdio>

#include "platform/own_module.h"
#include "platform/platform.h"
#include "platform/system_conventions.h"
#include "tools/trace/report_json.h"

namespace kstrace {
namespace {

void* LookUp(void* library, const char* name) {
  return platform::GetProcAddress(library, name);
}

// Every trace library, this one or a copy, exports the replay's start beside the camera names.
bool IsTraceLibrary(void* library) {
  return platform::GetProcAddress(library, "KsTraceReplayStart") != nullptr;
}

}  // namespace

// Built on first use, even if several threads arrive together, and destroyed at normal process
// exit, which is when the destructor can print its report.
TraceLibrary& TraceLibrary::Get() {
  static TraceLibrary library;
  return library;
}

TraceLibrary::~TraceLibrary() {
  // A replay that the environment started has no one else to tell how it went.
  if (report_at_exit_) std::fprintf(stderr, "%s", ReportText(replayer.Report()).c_str());
  // At a process's end on Windows the system has ended the writer thread before this runs
  // (the library is kept loaded while it runs, so this is the only unload there).
  if (platform::kUnloadMayWaitForThreads) {
    writer.Close();
  } else {
    writer.CloseAfterWriterEnded();
  }
  if (library_ != nullptr) platform::FreeLibrary(library_);
}

Mode TraceLibrary::Settle() {
  std::lock_guard lock(mutex_);
  Mode mode = mode_.load();
  if (mode != Mode::kUnsettled) return mode;
  const RecordSettings settings = ReadSettings();
  std::string error;
  if (!settings.problem.empty()) {
    error = settings.problem;
  } else if (!settings.replay.empty()) {
    if (replayer.Load(settings.replay, settings.go_on, &error)) {
      report_at_exit_ = true;
      mode = Mode::kReplay;
    }
  } else if (settings.library.empty()) {
    error =
        "nothing to do: set KESTROLANE_RECORD_LIBRARY (the camera library's file) and "
        "KESTROLANE_RECORD_TRACE (the trace to write), or KESTROLANE_REPLAY_TRACE";
  } else if ((library_ = platform::LoadLibrary(settings.library.c_str())) == nullptr) {
    error = "cannot load the camera library " + settings.library + " (error " +
            std::to_string(platform::GetLastError()) + ")";
  } else if (IsTraceLibrary(library_)) {
    // Forwarding to itself, or to another copy of itself, would call on until the stack ends.
    platform::FreeLibrary(library_);
    library_ = nullptr;
    error = "KESTROLANE_RECORD_LIBRARY (RecordLibrary) names " + settings.library +
            ", a trace library, not the camera library: name the maker's camera library file "
            "there";
  } else {
    BindCameraFunctions(real, &LookUp, library_);
    settings_ = settings;
    frames.SetEvery(settings.every);
    // Without a trace named the calls are forwarded unrecorded until one is started.
    if (!settings.trace.empty() && !OpenTrace(settings.trace, settings.overwrite, &error)) {
      std::fprintf(stderr, "KSCAMSDK_X64 (trace library): %s; calls are forwarded unrecorded\n",
                   error.c_str());
      error.clear();
    }
    mode = Mode::kRecord;
  }
  if (mode == Mode::kUnsettled) {
    std::fprintf(stderr, "KSCAMSDK_X64 (trace library): %s; every call answers %d\n", error.c_str(),
                 kCameraStatusNotExported);
    mode = Mode::kIdle;
  }
  mode_.store(mode, std::memory_order_release);
  return mode;
}

bool TraceLibrary::OpenTrace(const std::string& trace, bool replace, std::string* error) {
  StartRecord record;
  record.version = kFormatVersion;
  record.frames = frames.PolicyText();
  record.limit_bytes = settings_.limit_bytes;
  for (const char* name : kCallNames) record.functions.emplace_back(name);
  start = std::chrono::steady_clock::now();
  next_call = 1;
  ++trace_number;
  // A trace that cannot be written still leaves the library usable: calls are forwarded.
  TraceWriter::Options options;
  options.replace = replace;
  options.replace_hint = "KESTROLANE_RECORD_OVERWRITE=1 (or RecordOverwrite 1)";
  // Frames are compressed and records written off the camera's calls, on a writer thread
  // that the library's unload ends, or, where the unload cannot wait for it (Windows), that
  // lives as long as the process, with the library kept loaded for it; the un-initialise call
  // waits for what was queued. Where the library cannot be kept, records are written in
  // place, as each call returns.
  options.background = platform::KeepOwnModuleLoaded();
  options.on_stop = [](const std::string& what) {
    std::fprintf(stderr, "KSCAMSDK_X64 (trace library): %s\n", what.c_str());
  };
  if (writer.Open(trace, record, options, error)) return true;
  if (settings_.limit_bytes != 0 && error->find("no room") != std::string::npos) {
    *error += ": raise KESTROLANE_RECORD_LIMIT_KB (RecordLimitKB)";
  }
  return false;
}

bool TraceLibrary::StartRecording(const std::string& trace, std::string* error) {
  if (mode() != Mode::kRecord) {
    *error =
        "the trace library forwards to no camera library: set KESTROLANE_RECORD_LIBRARY (or "
        "RecordLibrary) to the camera library's file";
    return false;
  }
  std::unique_lock lock(recording);
  if (writer.taking()) {
    *error = "a trace is being recorded already: stop it first";
    return false;
  }
  // A trace that stopped at its limit is still open: it is finished now.
  writer.Close();
  return OpenTrace(trace, false, error);
}

bool TraceLibrary::StopRecording(std::string* error) {
  std::unique_lock lock(recording);
  if (current() != Mode::kRecord || !writer.has_file()) {
    *error = "no trace is being recorded";
    return false;
  }
  writer.Close();
  return true;
}

bool TraceLibrary::StartReplay(const std::string& trace, bool go_on, std::string* error) {
  std::lock_guard lock(mutex_);
  if (mode_.load() != Mode::kUnsettled) {
    *error = mode_.load() == Mode::kReplay ? "a replay runs already"
                                           : "the camera library was called before the replay";
    return false;
  }
  // A failed load leaves the mode unsettled, so the host may try another trace, or the first
  // camera call settles it from the settings.
  if (!replayer.Load(trace, go_on, error)) return false;
  mode_.store(Mode::kReplay, std::memory_order_release);
  return true;
}

bool TraceLibrary::Note(const std::string& key, const std::string& text) {
  if (mode() != Mode::kRecord) return false;
  std::shared_lock lock(recording);
  return writer.Append(RecordKind::kNote, EncodeNote({key, text}));
}

}  // namespace kstrace
