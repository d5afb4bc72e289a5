// The records of a trace as a reader sees them, and their decoding from a record's payload.
// Decoding checks every length against what is left and answers false for anything malformed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/trace/block.h"
#include "tools/trace/trace_format.h"

namespace kstrace {

struct Param {
  ValueType type = ValueType::kInt32;
  uint8_t flags = 0;
  uint64_t value = 0;         // a scalar's bits (zero-extended), or the pointer as passed
  std::optional<Block> in;    // kIn: the target before the call (absent for a null pointer)
  std::optional<Block> out;   // kOut: the target after the call (absent for a null pointer)
  std::vector<Block> extras;  // what the target points at: a frame's bytes, capability tables

  bool pointer() const { return (flags & kPointer) != 0; }
};

struct CallRecord {
  uint64_t number = 0;    // from 1, in the order the calls began
  uint32_t thread = 0;    // from 1, in the order the threads made their first call
  uint64_t start_ns = 0;  // since the recording began
  uint64_t duration_ns = 0;
  uint16_t function = 0;  // index into the start record's function names
  int32_t status = 0;
  std::vector<Param> params;
};

struct StartRecord {
  uint32_t version = 0;
  std::string frames;        // "all", "none" or "every N"
  uint64_t limit_bytes = 0;  // 0: no limit
  std::vector<std::string> functions;
};

struct NoteRecord {
  std::string key;
  std::string text;
};

struct StoppedRecord {
  std::string reason;
  uint64_t calls = 0;  // calls recorded before the stop
};

bool DecodeCall(const std::vector<uint8_t>& payload, CallRecord* call);
// The part of a call record written before the call: header and inputs (status and outputs
// left at their defaults).
bool DecodeCallInputs(const std::vector<uint8_t>& before, CallRecord* call);
bool DecodeStart(const std::vector<uint8_t>& payload, StartRecord* start);
bool DecodeNote(const std::vector<uint8_t>& payload, NoteRecord* note);
bool DecodeStopped(const std::vector<uint8_t>& payload, StoppedRecord* stopped);

// Payload encoders of the records that are not calls (calls are encoded by call_codec.h).
void PutText(ByteWriter& w, const std::string& text);
std::vector<uint8_t> EncodeStart(const StartRecord& start);
std::vector<uint8_t> EncodeNote(const NoteRecord& note);
std::vector<uint8_t> EncodeStopped(const StoppedRecord& stopped);

// Size of a scalar of this type in the trace (0 for types that only come as pointers).
size_t ScalarSize(ValueType type);

}  // namespace kstrace
