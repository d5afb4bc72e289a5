// Reads a trace file: its header, then record after record up to the last whole one. A record
// cut short or with a wrong checksum ends the reading (a host killed while writing); what came
// before it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/trace/call_record.h"

namespace kstrace {

struct Trace {
  StartRecord start;
  std::vector<CallRecord> calls;
  std::vector<NoteRecord> notes;
  std::optional<StoppedRecord> stopped;
  uint64_t file_bytes = 0;
  uint64_t whole_bytes = 0;  // header and whole records; the rest is a cut-off tail
  std::string tail;          // why reading stopped before the end, empty when it did not

  // The function's name as the trace's start record lists it.
  std::string FunctionName(uint16_t function) const;
  bool truncated() const { return !tail.empty(); }
};

// Reads the whole file. False with the reason in *error when it is no trace at all (missing,
// unreadable, another format or version, no start record); a damaged tail is no error.
bool ReadTrace(const std::string& path, Trace* trace, std::string* error);

}  // namespace kstrace
