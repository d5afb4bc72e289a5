#include "tools/recorder/trace_control.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "tools/recorder/trace_library.h"
#include "tools/trace/report_json.h"

using kstrace::TraceLibrary;

int KsTraceNote(const char* key, const char* text) {
  try {
    if (key == nullptr || text == nullptr) return -1;
    return TraceLibrary::Get().Note(key, text) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

namespace {

int Answer(const std::string& error, char* message, int size) {
  if (message != nullptr && size > 0)
    std::snprintf(message, static_cast<size_t>(size), "%s", error.c_str());
  return error.empty() ? 0 : -1;
}

}  // namespace

int KsTraceRecordStart(const char* trace, char* message, int size) {
  std::string error;
  try {
    if (trace == nullptr || *trace == '\0') {
      error = "no trace named";
    } else if (TraceLibrary::Get().StartRecording(trace, &error)) {
      error.clear();
    }
  } catch (...) {
    error = "out of memory";
  }
  return Answer(error, message, size);
}

int KsTraceRecordStop(char* message, int size) {
  std::string error;
  try {
    if (TraceLibrary::Get().StopRecording(&error)) error.clear();
  } catch (...) {
    error = "out of memory";
  }
  return Answer(error, message, size);
}

int KsTraceReplayStart(const char* trace, int go_on, char* message, int size) {
  // Also serves as the result: the call succeeded exactly when this is empty at the end, hence the
  // clear() after a good start.
  std::string error;
  try {
    if (trace == nullptr) {
      error = "no trace named";
    } else if (TraceLibrary::Get().StartReplay(trace, go_on != 0, &error)) {
      error.clear();
    }
  } catch (...) {
    error = "out of memory";
  }
  if (message != nullptr && size > 0)
    std::snprintf(message, static_cast<size_t>(size), "%s", error.c_str());
  return error.empty() ? 0 : -1;
}

int KsTraceReplayNote(const char* key, char* text, int size) {
  try {
    TraceLibrary& lib = TraceLibrary::Get();
    if (key == nullptr || lib.current() != kstrace::Mode::kReplay) return -1;
    const std::optional<std::string> note = lib.replayer.Note(key);
    if (!note) return -1;
    if (text != nullptr && size > 0) {
      const size_t room = static_cast<size_t>(size) - 1;
      const size_t taken = std::min(room, note->size());
      std::memcpy(text, note->data(), taken);
      text[taken] = '\0';
    }
    return static_cast<int>(std::min<size_t>(note->size() + 1, INT32_MAX));
  } catch (...) {
    return -1;
  }
}

int KsTraceReplayReport(char* json, int size) {
  try {
    TraceLibrary& lib = TraceLibrary::Get();
    // current() and not mode(): a question asked too early must not settle the library.
    if (lib.current() != kstrace::Mode::kReplay) return -1;
    const std::string text = kstrace::ReportJson(lib.replayer.Report());
    if (json != nullptr && size > 0)
      std::snprintf(json, static_cast<size_t>(size), "%s", text.c_str());
    // The full length even if the text was cut, so a host can pass null first, then allocate and
    // call again.
    return static_cast<int>(text.size() + 1);
  } catch (...) {
    return -1;
  }
}
