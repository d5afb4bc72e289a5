/*
 * Writes a trace so that a reader can trust its prefix at whatever point writing ends. Open puts
 * down the file header and start record, Append adds records while taking_ holds, and both go
 * through Write, which frames, checksums and flushes. The size limit or a failed write clears
 * taking_ for good, so no later record follows a partial one.
 */
#include "tools/trace/trace_writer.h"

#include <zlib.h>

#include <cstring>

namespace kstrace {
namespace {

// Room kept below the limit for the record that says why the trace stops.
constexpr uint64_t kStoppedReserve = 256;

// Covers the kind byte as well as the payload, in the order the reader recomputes it, so a damaged
// kind is caught too.
uint32_t RecordChecksum(RecordKind kind, const std::vector<uint8_t>& payload) {
  const auto kind_byte = static_cast<uint8_t>(kind);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, &kind_byte, 1);
  if (!payload.empty()) crc = crc32(crc, payload.data(), static_cast<uInt>(payload.size()));
  return static_cast<uint32_t>(crc);
}

}  // namespace

TraceWriter::~TraceWriter() {
  Close();
}

bool TraceWriter::Open(const std::string& path, const StartRecord& start, std::string* error) {
  std::lock_guard lock(mutex_);
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    *error = "cannot create the trace file " + path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t header[kFileHeaderSize] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  std::memcpy(header + 8, &kFormatVersion, sizeof kFormatVersion);
  limit_ = start.limit_bytes;
  taking_ = std::fwrite(header, 1, sizeof header, file_) == sizeof header &&
            Write(RecordKind::kStart, EncodeStart(start));
  // The start record was counted inside Write; this adds the header. The limit is not checked for
  // either.
  written_ += kFileHeaderSize;
  if (!taking_) *error = "cannot write the trace file " + path;
  return taking_;
}

bool TraceWriter::Append(RecordKind kind, const std::vector<uint8_t>& payload) {
  std::lock_guard lock(mutex_);
  if (!taking_) return false;
  const uint64_t size = kRecordOverhead + payload.size();
  // With a limit of 1000 and a 91-byte payload, size is 100, so the record fits while written_ is
  // at most 644.
  if (payload.size() > kMaxRecordPayload ||
      (limit_ != 0 && written_ + size + kStoppedReserve > limit_)) {
    const std::string reason = payload.size() > kMaxRecordPayload
                                   ? "a record larger than the format allows"
                                   : "the size limit of " + std::to_string(limit_) + " bytes";
    // Goes straight to Write, past the limit check, to use the reserved room.
    Write(RecordKind::kStopped, EncodeStopped({reason, calls_}));
    taking_ = false;
    return false;
  }
  if (!Write(kind, payload)) {
    taking_ = false;
    return false;
  }
  if (kind == RecordKind::kCall) ++calls_;
  return true;
}

// Callers hold mutex_, which is not recursive, so locking here again would deadlock.
bool TraceWriter::Write(RecordKind kind, const std::vector<uint8_t>& payload) {
  const auto length = static_cast<uint32_t>(payload.size());
  const auto kind_byte = static_cast<uint8_t>(kind);
  const uint32_t crc = RecordChecksum(kind, payload);
  const bool ok = std::fwrite(&length, sizeof length, 1, file_) == 1 &&
                  std::fwrite(&kind_byte, 1, 1, file_) == 1 &&
                  (payload.empty() || std::fwrite(payload.data(), payload.size(), 1, file_) == 1) &&
                  std::fwrite(&crc, sizeof crc, 1, file_) == 1 && std::fflush(file_) == 0;
  if (ok) written_ += kRecordOverhead + payload.size();
  return ok;
}

void TraceWriter::Close() {
  std::lock_guard lock(mutex_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  taking_ = false;
}

}  // namespace kstrace
