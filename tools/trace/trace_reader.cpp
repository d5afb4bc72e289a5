#include "tools/trace/trace_reader.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kstrace {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// One record: false with the reason when none whole is left.
bool NextRecord(std::FILE* file, uint64_t left, RecordKind* kind, std::vector<uint8_t>* payload,
                std::string* why) {
  uint32_t length = 0;
  uint8_t kind_byte = 0;
  if (left < kRecordOverhead) {
    *why = left == 0 ? "" : std::to_string(left) + " bytes of a record cut short";
    return false;
  }
  if (std::fread(&length, sizeof length, 1, file) != 1 || std::fread(&kind_byte, 1, 1, file) != 1) {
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
  if ((length > 0 && std::fread(payload->data(), length, 1, file) != 1) ||
      std::fread(&crc, sizeof crc, 1, file) != 1) {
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

}  // namespace

std::string Trace::FunctionName(uint16_t function) const {
  if (function < start.functions.size()) return start.functions[function];
  return "function#" + std::to_string(function);
}

bool ReadTrace(const std::string& path, Trace* trace, std::string* error) {
  *trace = Trace{};
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    *error = "cannot open the trace " + path + ": " + std::strerror(errno);
    return false;
  }
  if (std::fseek(file.get(), 0, SEEK_END) != 0) {
    *error = "cannot read the trace " + path;
    return false;
  }
  const long end = std::ftell(file.get());
  std::rewind(file.get());
  if (end < 0) {
    *error = "cannot read the trace " + path;
    return false;
  }
  trace->file_bytes = static_cast<uint64_t>(end);
  uint8_t header[kFileHeaderSize];
  uint32_t version = 0;
  if (trace->file_bytes < kFileHeaderSize ||
      std::fread(header, sizeof header, 1, file.get()) != 1 ||
      std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    *error = path + " is no camera library trace (it does not start with KSTRACE)";
    return false;
  }
  std::memcpy(&version, header + 8, sizeof version);
  if (version != kFormatVersion) {
    *error = path + " is a trace of format version " + std::to_string(version) +
             "; this reader knows version " + std::to_string(kFormatVersion);
    return false;
  }
  uint64_t at = kFileHeaderSize;
  bool started = false;
  RecordKind kind{};
  std::vector<uint8_t> payload;
  std::string why;
  while (NextRecord(file.get(), trace->file_bytes - at, &kind, &payload, &why)) {
    bool decoded = true;
    if (!started) {
      decoded = kind == RecordKind::kStart && DecodeStart(payload, &trace->start);
      started = decoded;
    } else if (kind == RecordKind::kCall) {
      CallRecord call;
      decoded = DecodeCall(payload, &call);
      if (decoded) trace->calls.push_back(std::move(call));
    } else if (kind == RecordKind::kNote) {
      NoteRecord note;
      decoded = DecodeNote(payload, &note);
      if (decoded) trace->notes.push_back(std::move(note));
    } else if (kind == RecordKind::kStopped) {
      StoppedRecord stopped;
      decoded = DecodeStopped(payload, &stopped);
      if (decoded) trace->stopped = stopped;
      // Nothing follows a stopped record: bytes after it are what a failed write left.
      if (decoded) {
        at += kRecordOverhead + payload.size();
        break;
      }
    }
    // A record of a kind this reader does not know is skipped: later versions may add some.
    if (!decoded) {
      why = "a record that does not decode";
      break;
    }
    at += kRecordOverhead + payload.size();
  }
  trace->whole_bytes = at;
  if (!started) {
    *error = path + " holds no start record";
    return false;
  }
  if (!why.empty()) {
    trace->tail =
        why + " at byte " + std::to_string(at) + " of " + std::to_string(trace->file_bytes);
  }
  return true;
}

}  // namespace kstrace
