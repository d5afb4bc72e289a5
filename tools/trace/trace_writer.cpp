#include "tools/trace/trace_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "platform/new_file.h"

namespace kstrace {
namespace {

// Room kept below the limit for the record that says why the trace stops.
constexpr uint64_t kStoppedReserve = 256;
// A stopped record's reason is cut to this, so that the record fits the room kept for it.
constexpr size_t kReasonBytes = 200;

uint32_t RecordChecksum(RecordKind kind, const std::vector<uint8_t>& payload) {
  const auto kind_byte = static_cast<uint8_t>(kind);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, &kind_byte, 1);
  if (!payload.empty()) crc = crc32(crc, payload.data(), static_cast<uInt>(payload.size()));
  return static_cast<uint32_t>(crc);
}

std::string CreateProblem(const platform::NewFile& created, const std::string& replace_hint) {
  switch (created.outcome) {
    case platform::NewFile::kExists:
      return "a file of that name exists; " +
             (replace_hint.empty() ? std::string("it is kept") : replace_hint + " replaces it");
    case platform::NewFile::kLink:
      return "a link stands at that name (a trace is never written through a link)";
    case platform::NewFile::kNotRegularFile:
      return "a folder, pipe or device stands at that name (a trace is a file of its own)";
    default:
      return std::strerror(created.error);
  }
}

}  // namespace

TraceWriter::~TraceWriter() {
  Close();
}

bool TraceWriter::Open(const std::string& path, const StartRecord& start, const Options& options,
                       std::string* error) {
  std::lock_guard lock(mutex_);
  const std::vector<uint8_t> start_payload = EncodeStart(start);
  const uint64_t beginning = kFileHeaderSize + kRecordOverhead + start_payload.size();
  if (start.limit_bytes != 0 && beginning + kStoppedReserve > start.limit_bytes) {
    *error = "the size limit of " + std::to_string(start.limit_bytes) +
             " bytes leaves no room for the trace's beginning (" +
             std::to_string(beginning + kStoppedReserve) + " bytes with its stopped record)";
    return false;
  }
  const platform::NewFile created = platform::CreateNewFile(path, options.replace);
  if (created.outcome != platform::NewFile::kCreated) {
    *error = "cannot create the trace file " + path + ": " +
             CreateProblem(created, options.replace_hint);
    return false;
  }
  file_ = created.file;
  // Unbuffered: each record goes to the system in one write, and a failed one leaves nothing
  // behind in a buffer that a later write would flush after the stopped record.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  path_ = path;
  on_stop_ = options.on_stop;
  uint8_t header[kFileHeaderSize] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  std::memcpy(header + 8, &kFormatVersion, sizeof kFormatVersion);
  limit_ = start.limit_bytes;
  written_ = 0;
  calls_ = 0;
  const bool ok = std::fwrite(header, 1, sizeof header, file_) == sizeof header;
  if (ok) written_ = kFileHeaderSize;
  taking_ = ok && Write(RecordKind::kStart, start_payload);
  if (!taking_) *error = "cannot write the trace file " + path + ": " + std::strerror(errno);
  return taking_;
}

bool TraceWriter::Append(RecordKind kind, const std::vector<uint8_t>& payload) {
  std::lock_guard lock(mutex_);
  if (!taking_) return false;
  const uint64_t size = kRecordOverhead + payload.size();
  if (payload.size() > kMaxRecordPayload) {
    Stop("a record larger than the format allows");
    return false;
  }
  if (limit_ != 0 && written_ + size + kStoppedReserve > limit_) {
    Stop("the size limit of " + std::to_string(limit_) + " bytes");
    return false;
  }
  if (!Write(kind, payload)) {
    Stop(std::string("writing failed: ") + std::strerror(errno));
    return false;
  }
  if (kind == RecordKind::kCall) ++calls_;
  return true;
}

bool TraceWriter::Write(RecordKind kind, const std::vector<uint8_t>& payload) {
  const auto length = static_cast<uint32_t>(payload.size());
  const auto kind_byte = static_cast<uint8_t>(kind);
  const uint32_t crc = RecordChecksum(kind, payload);
  record_.resize(kRecordOverhead + payload.size());
  std::memcpy(record_.data(), &length, sizeof length);
  record_[4] = kind_byte;
  if (!payload.empty()) std::memcpy(record_.data() + 5, payload.data(), payload.size());
  std::memcpy(record_.data() + 5 + payload.size(), &crc, sizeof crc);
  const bool ok = std::fwrite(record_.data(), 1, record_.size(), file_) == record_.size();
  if (ok) written_ += record_.size();
  return ok;
}

void TraceWriter::Stop(const std::string& reason) {
  taking_ = false;
  // Where the last whole record ended: a write that failed halfway left its bytes after it.
  std::clearerr(file_);
  bool kept = platform::SeekFile(file_, written_) == 0 &&
              Write(RecordKind::kStopped, EncodeStopped({reason.substr(0, kReasonBytes), calls_}));
  if (on_stop_) {
    on_stop_("the trace " + path_ + " stopped after " + std::to_string(calls_) +
             (calls_ == 1 ? " call: " : " calls: ") + reason +
             (kept ? "" : " (the file could not take the record that says so)") +
             "; the calls go on unrecorded");
  }
}

void TraceWriter::Close() {
  std::lock_guard lock(mutex_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  taking_ = false;
}

}  // namespace kstrace
