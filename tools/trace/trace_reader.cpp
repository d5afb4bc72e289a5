#include "tools/trace/trace_reader.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "tools/trace/text_escape.h"

namespace kstrace {
namespace {

// One record: false with the reason when none whole is left.
bool NextRecord(std::istream& in, uint64_t left, RecordKind* kind, std::vector<uint8_t>* payload,
                std::string* why) {
  uint32_t length = 0;
  uint8_t kind_byte = 0;
  if (left < kRecordOverhead) {
    *why = left == 0 ? "" : std::to_string(left) + " bytes of a record cut short";
    return false;
  }
  if (!in.read(reinterpret_cast<char*>(&length), sizeof length) ||
      !in.read(reinterpret_cast<char*>(&kind_byte), 1)) {
    *why = "the file cannot be read on";
    return false;
  }
  if (length > kMaxRecordPayload || length > left - kRecordOverhead) {
    *why = "a record of " + std::to_string(length) + " bytes with " + std::to_string(left) +
           " bytes left (cut short)";
    return false;
  }
  payload->resize(length);
  uint32_t crc = 0;
  if ((length > 0 && !in.read(reinterpret_cast<char*>(payload->data()), length)) ||
      !in.read(reinterpret_cast<char*>(&crc), sizeof crc)) {
    *why = "the file cannot be read on";
    return false;
  }
  uLong expected = crc32(0L, Z_NULL, 0);
  expected = crc32(expected, &kind_byte, 1);
  if (length > 0) expected = crc32(expected, payload->data(), length);
  if (static_cast<uint32_t>(expected) != crc) {
    *why = "a record whose checksum does not match";
    return false;
  }
  *kind = static_cast<RecordKind>(kind_byte);
  return true;
}

class Collector : public TraceVisitor {
 public:
  explicit Collector(Trace& trace) : trace_(trace) {}
  void OnStart(const StartRecord& start) override { trace_.start = start; }
  void OnCall(const CallRecord& call, const std::vector<uint8_t>&) override {
    trace_.calls.push_back(call);
  }
  void OnNote(const NoteRecord& note) override { trace_.notes.push_back(note); }
  void OnStopped(const StoppedRecord& stopped) override { trace_.stopped = stopped; }

 private:
  Trace& trace_;
};

}  // namespace

std::string FunctionName(const StartRecord& start, uint16_t function) {
  if (function < start.functions.size()) return EscapedText(start.functions[function]);
  return "function#" + std::to_string(function);
}

bool ReadTraceStream(std::istream& in, const std::string& name, TraceVisitor& visitor,
                     TraceEnding* ending, std::string* error) {
  *ending = TraceEnding{};
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  in.seekg(0, std::ios::beg);
  if (!in || end < 0) {
    *error = "cannot read the trace " + name;
    return false;
  }
  ending->file_bytes = static_cast<uint64_t>(end);
  uint8_t header[kFileHeaderSize];
  uint32_t version = 0;
  if (ending->file_bytes < kFileHeaderSize ||
      !in.read(reinterpret_cast<char*>(header), sizeof header) ||
      std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    *error = name + " is no camera library trace (it does not start with KSTRACE)";
    return false;
  }
  std::memcpy(&version, header + 8, sizeof version);
  if (version < kOldestFormatVersion || version > kFormatVersion) {
    *error = name + " is a trace of format version " + std::to_string(version) +
             "; this reader knows versions " + std::to_string(kOldestFormatVersion) + " to " +
             std::to_string(kFormatVersion);
    return false;
  }
  uint64_t at = kFileHeaderSize;
  bool started = false;
  RecordKind kind{};
  std::vector<uint8_t> payload;
  std::string why;
  CallRecord call;
  while (NextRecord(in, ending->file_bytes - at, &kind, &payload, &why)) {
    bool decoded = true;
    bool last = false;
    if (!started) {
      StartRecord start;
      decoded = kind == RecordKind::kStart && DecodeStart(payload, &start);
      started = decoded;
      if (decoded) visitor.OnStart(start);
    } else if (kind == RecordKind::kCall) {
      call = CallRecord{};
      decoded = DecodeCall(payload, &call);
      if (decoded) visitor.OnCall(call, payload);
    } else if (kind == RecordKind::kNote) {
      NoteRecord note;
      decoded = DecodeNote(payload, &note);
      if (decoded) visitor.OnNote(note);
    } else if (kind == RecordKind::kStopped) {
      StoppedRecord stopped;
      decoded = DecodeStopped(payload, &stopped);
      if (decoded) visitor.OnStopped(stopped);
      // Nothing follows a stopped record: bytes after it are what a failed write left.
      last = true;
    }
    // A record of a kind this reader does not know is skipped: later versions may add some.
    if (!decoded) {
      why = "a record that does not decode";
      break;
    }
    at += kRecordOverhead + payload.size();
    if (last) break;
  }
  ending->whole_bytes = at;
  if (!started) {
    *error = name + " holds no start record";
    return false;
  }
  if (!why.empty()) {
    ending->tail =
        why + " at byte " + std::to_string(at) + " of " + std::to_string(ending->file_bytes);
  }
  return true;
}

bool ReadTraceFile(const std::string& path, TraceVisitor& visitor, TraceEnding* ending,
                   std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open the trace " + path + ": " + std::strerror(errno);
    return false;
  }
  return ReadTraceStream(in, path, visitor, ending, error);
}

bool ReadTrace(const std::string& path, Trace* trace, std::string* error) {
  *trace = Trace{};
  Collector collector(*trace);
  TraceEnding ending;
  const bool read = ReadTraceFile(path, collector, &ending, error);
  trace->file_bytes = ending.file_bytes;
  trace->whole_bytes = ending.whole_bytes;
  trace->tail = ending.tail;
  return read;
}

}  // namespace kstrace
