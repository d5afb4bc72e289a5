// Reads a trace: its header, then record after record up to the last whole one, each handed to
// a visitor as it is read, so that a reader holds one record at a time. A record cut short or
// with a wrong checksum ends the reading (a host killed while writing); what came before it
// stands. Nothing follows a stopped record.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "tools/trace/call_record.h"

namespace kstrace {

class TraceVisitor {
 public:
  virtual ~TraceVisitor() = default;
  virtual void OnStart(const StartRecord&) {}
  // The call decoded, and its payload as stored.
  virtual void OnCall(const CallRecord&, const std::vector<uint8_t>&) {}
  virtual void OnNote(const NoteRecord&) {}
  virtual void OnStopped(const StoppedRecord&) {}
};

// How the reading ended.
struct TraceEnding {
  uint64_t file_bytes = 0;
  uint64_t whole_bytes = 0;  // header and whole records; the rest is a cut-off tail
  std::string tail;          // why reading stopped before the end, empty when it did not
  bool truncated() const { return !tail.empty(); }
};

// Reads the trace `name` from `in`. False with the reason in *error when it is no trace at all
// (unreadable, another format or version, no start record); a damaged tail is no error.
bool ReadTraceStream(std::istream& in, const std::string& name, TraceVisitor& visitor,
                     TraceEnding* ending, std::string* error);
bool ReadTraceFile(const std::string& path, TraceVisitor& visitor, TraceEnding* ending,
                   std::string* error);

// The function's name as the start record lists it, with its control characters escaped.
std::string FunctionName(const StartRecord& start, uint16_t function);

// A whole trace in memory (tests, small tools).
struct Trace {
  StartRecord start;
  std::vector<CallRecord> calls;
  std::vector<NoteRecord> notes;
  std::optional<StoppedRecord> stopped;
  uint64_t file_bytes = 0;
  uint64_t whole_bytes = 0;
  std::string tail;

  std::string FunctionName(uint16_t function) const {
    return kstrace::FunctionName(start, function);
  }
  bool truncated() const { return !tail.empty(); }
};

bool ReadTrace(const std::string& path, Trace* trace, std::string* error);

}  // namespace kstrace
