#include "tools/trace/trace_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "platform/new_file.h"
#include "tools/trace/block.h"

namespace kstrace {
namespace {

// Room kept below the limit for the record that says why the trace stops.
constexpr uint64_t kStoppedReserve = 256;
// A stopped record's reason is cut to this, so that the record fits the room kept for it.
constexpr size_t kReasonBytes = 200;
// A writer thread hands the file a batch once it holds this much, or when its oldest record
// has waited max_delay.
constexpr size_t kBatchBytes = 4u << 20;

// Covers the kind byte as well as the payload, in the order the reader recomputes it, so a damaged
// kind is caught too.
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

// The payload with each deferred block compressed and put in at its place.
std::vector<uint8_t> Spliced(const std::vector<uint8_t>& payload,
                             const std::vector<DeferredBlock>& blocks) {
  std::vector<uint8_t> whole;
  whole.reserve(payload.size() + 64);
  ByteWriter w(whole);
  size_t at = 0;
  for (const DeferredBlock& block : blocks) {
    w.PutBytes(payload.data() + at, block.offset - at);
    PutCompressedBlock(w, block.bytes.data(), static_cast<uint32_t>(block.bytes.size()));
    at = block.offset;
  }
  w.PutBytes(payload.data() + at, payload.size() - at);
  return whole;
}

}  // namespace

TraceWriter::~TraceWriter() {
  Close();
}

bool TraceWriter::Open(const std::string& path, const StartRecord& start, const Options& options,
                       std::string* error) {
  std::lock_guard lock(mutex_);
  if (file_ != nullptr || writer_.joinable()) {
    *error = "the trace " + path_ + " is still open";
    return false;
  }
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
  // Unbuffered: each record (or batch) goes to the system in one write, and a failed one leaves
  // nothing behind in a buffer that a later write would flush after the stopped record.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  path_ = path;
  on_stop_ = options.on_stop;
  said_ = false;
  uint8_t header[kFileHeaderSize] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  std::memcpy(header + 8, &kFormatVersion, sizeof kFormatVersion);
  limit_ = start.limit_bytes;
  written_ = 0;
  calls_ = 0;
  const bool ok = std::fwrite(header, 1, sizeof header, file_) == sizeof header;
  if (ok) written_ = kFileHeaderSize;
  taking_ = ok && Write(RecordKind::kStart, start_payload);
  if (!taking_) {
    *error = "cannot write the trace file " + path + ": " + std::strerror(errno);
    return false;
  }
  background_ = options.background;
  // What a trace before this one left (a stop at its limit lets go of records, not of these).
  taken_.clear();
  batch_.clear();
  encoded_ = 0;
  calls_in_batch_ = 0;
  stop_reason_.clear();
  queued_bytes_ = 0;
  {
    std::lock_guard queue_lock(queue_mutex_);
    queue_.clear();
    flush_to_ = flushed_ = appended_;
  }
  if (background_) {
    queue_limit_ = options.queue_bytes;
    max_delay_ = options.max_delay;
    stopping_ = false;
    writer_done_ = false;
    writer_ = std::thread([this] { WriterLoop(); });
  }
  return true;
}

bool TraceWriter::ReserveQueue(uint64_t size) {
  if (!background_ || !taking()) return false;
  uint64_t queued = queued_bytes_.load(std::memory_order_relaxed);
  do {
    if (queued + size > queue_limit_) return false;
  } while (!queued_bytes_.compare_exchange_weak(queued, queued + size, std::memory_order_relaxed));
  return true;
}

bool TraceWriter::Append(RecordKind kind, const std::vector<uint8_t>& payload,
                         std::vector<DeferredBlock> blocks) {
  if (background_) {
    uint64_t reserved = 0;
    for (const DeferredBlock& block : blocks) reserved += block.bytes.size();
    if (!taking()) {
      queued_bytes_ -= reserved;
      return false;
    }
    {
      std::lock_guard lock(queue_mutex_);
      queue_.push_back({kind, payload, std::move(blocks), std::chrono::steady_clock::now()});
      ++appended_;
    }
    // A frame is compressed at once; other records wait for the writer's next round.
    if (reserved != 0) queue_changed_.notify_one();
    return true;
  }
  std::lock_guard lock(mutex_);
  if (!taking_) return false;
  const std::vector<uint8_t> whole =
      blocks.empty() ? std::vector<uint8_t>() : Spliced(payload, blocks);
  const std::vector<uint8_t>& record = blocks.empty() ? payload : whole;
  const uint64_t size = kRecordOverhead + record.size();
  if (record.size() > kMaxRecordPayload) {
    Stop("a record larger than the format allows");
    return false;
  }
  if (limit_ != 0 && written_ + size + kStoppedReserve > limit_) {
    Stop("the size limit of " + std::to_string(limit_) + " bytes");
    return false;
  }
  if (!Write(kind, record)) {
    Stop(std::string("writing failed: ") + std::strerror(errno));
    return false;
  }
  if (kind == RecordKind::kCall) ++calls_;
  return true;
}

void TraceWriter::EncodeRecord(RecordKind kind, const std::vector<uint8_t>& payload,
                               std::vector<uint8_t>& out) {
  const auto length = static_cast<uint32_t>(payload.size());
  const uint32_t crc = RecordChecksum(kind, payload);
  const size_t at = out.size();
  out.resize(at + kRecordOverhead + payload.size());
  std::memcpy(out.data() + at, &length, sizeof length);
  out[at + 4] = static_cast<uint8_t>(kind);
  if (!payload.empty()) std::memcpy(out.data() + at + 5, payload.data(), payload.size());
  std::memcpy(out.data() + at + 5 + payload.size(), &crc, sizeof crc);
}

bool TraceWriter::Write(RecordKind kind, const std::vector<uint8_t>& payload) {
  record_.clear();
  EncodeRecord(kind, payload, record_);
  const bool ok = std::fwrite(record_.data(), 1, record_.size(), file_) == record_.size();
  if (ok) written_ += record_.size();
  return ok;
}

void TraceWriter::Say(const std::string& reason, bool kept) {
  if (said_ || !on_stop_) return;
  said_ = true;
  on_stop_("the trace " + path_ + " stopped after " + std::to_string(calls_) +
           (calls_ == 1 ? " call: " : " calls: ") + reason +
           (kept ? "" : " (the file could not take the record that says so)") +
           "; the calls go on unrecorded");
}

void TraceWriter::Stop(const std::string& reason) {
  taking_ = false;
  // Where the last whole record ended: a write that failed halfway left its bytes after it.
  std::clearerr(file_);
  const bool kept =
      platform::SeekFile(file_, written_) == 0 &&
      Write(RecordKind::kStopped, EncodeStopped({reason.substr(0, kReasonBytes), calls_}));
  Say(reason, kept);
}

void TraceWriter::WriterLoop() {
  for (;;) {
    bool stopping = false;
    bool flushing = false;
    uint64_t taken_to = 0;  // the records taken from the queue so far
    {
      std::unique_lock lock(queue_mutex_);
      if (queue_.empty() && !stopping_ && flush_to_ <= flushed_) {
        queue_changed_.wait_for(lock, max_delay_ / 4);
      }
      if (!queue_.empty()) {
        std::lock_guard file_lock(mutex_);
        if (taken_.empty()) {
          taken_.swap(queue_);  // a camera call waits no longer than that for the queue
        } else {
          for (Pending& pending : queue_) taken_.push_back(std::move(pending));
          queue_.clear();
        }
      }
      taken_to = appended_;
      stopping = stopping_;
      flushing = flush_to_ > flushed_;
    }
    EncodeTaken();
    if (encoded_ != 0 && (batch_.empty() || stopping || flushing ||
                          std::chrono::steady_clock::now() - oldest_ >= max_delay_ / 2)) {
      WriteEncoded();
    }
    const bool all_written = taken_.empty();
    std::lock_guard lock(queue_mutex_);
    if (all_written) {
      flushed_ = taken_to;
      writer_done_changed_.notify_all();
    }
    if (stopping && queue_.empty() && all_written) {
      writer_done_ = true;
      writer_done_changed_.notify_all();
      return;
    }
  }
}

void TraceWriter::EncodeTaken() {
  while (encoded_ < taken_.size()) {
    const Pending& next = taken_[encoded_++];
    if (!taking() || !stop_reason_.empty()) continue;  // after the trace stopped: let go
    const std::vector<uint8_t> spliced =
        next.blocks.empty() ? std::vector<uint8_t>() : Spliced(next.payload, next.blocks);
    const std::vector<uint8_t>& whole = next.blocks.empty() ? next.payload : spliced;
    if (whole.size() > kMaxRecordPayload) {
      stop_reason_ = "a record larger than the format allows";
    } else if (limit_ != 0 &&
               written_ + batch_.size() + kRecordOverhead + whole.size() + kStoppedReserve >
                   limit_) {
      stop_reason_ = "the size limit of " + std::to_string(limit_) + " bytes";
    }
    if (!stop_reason_.empty()) {
      EncodeRecord(RecordKind::kStopped, EncodeStopped({stop_reason_, calls_ + calls_in_batch_}),
                   batch_);
      continue;
    }
    if (batch_.empty()) oldest_ = next.appended;
    EncodeRecord(next.kind, whole, batch_);
    if (next.kind == RecordKind::kCall) ++calls_in_batch_;
    if (batch_.size() >= kBatchBytes) WriteEncoded();  // lets go of `next` too
  }
}

void TraceWriter::WriteEncoded() {
  std::lock_guard lock(mutex_);
  if (!stop_reason_.empty()) taking_ = false;
  if (WriteBatchLocked() && !stop_reason_.empty()) Say(stop_reason_, true);
  uint64_t reserved = 0;
  for (size_t i = 0; i < encoded_; ++i) {
    for (const DeferredBlock& block : taken_[i].blocks) reserved += block.bytes.size();
  }
  taken_.erase(taken_.begin(), taken_.begin() + static_cast<std::ptrdiff_t>(encoded_));
  encoded_ = 0;
  queued_bytes_ -= reserved;
}

bool TraceWriter::WriteBatchLocked() {
  if (batch_.empty()) return true;
  const bool ok = std::fwrite(batch_.data(), 1, batch_.size(), file_) == batch_.size();
  const int failure = errno;
  if (ok) {
    written_ += batch_.size();
    calls_ += calls_in_batch_;
  }
  batch_.clear();
  calls_in_batch_ = 0;
  if (ok) return true;
  // The batch's records are lost; the stopped record goes where the last whole batch ended.
  Stop(std::string("writing failed: ") + std::strerror(failure));
  return false;
}

bool TraceWriter::has_file() {
  std::lock_guard lock(mutex_);
  return file_ != nullptr;
}

void TraceWriter::Flush() {
  if (!writer_.joinable()) return;
  std::unique_lock lock(queue_mutex_);
  flush_to_ = appended_;
  queue_changed_.notify_one();
  writer_done_changed_.wait(lock, [this] { return flushed_ >= flush_to_ || writer_done_; });
}

void TraceWriter::CloseAfterWriterEnded() {
  if (!writer_.joinable()) {
    Close();
    return;
  }
  // The thread is gone; its object is let go without a join that would never return.
  writer_.detach();
  // A lock the ended thread held stays held: then what it was doing is lost with it, and the
  // file is left as it is (a batch is one write, so the file ends at a batch's end or within
  // the one being written, which a reader reads up to its last whole record).
  if (!queue_mutex_.try_lock()) return;
  if (!mutex_.try_lock()) {
    queue_mutex_.unlock();
    return;
  }
  for (Pending& pending : queue_) taken_.push_back(std::move(pending));
  queue_.clear();
  mutex_.unlock();
  queue_mutex_.unlock();
  // What the thread had encoded but not written is encoded again from the records it kept.
  batch_.clear();
  calls_in_batch_ = 0;
  encoded_ = 0;
  stop_reason_.clear();
  EncodeTaken();
  WriteEncoded();
  background_ = false;
  Close();
}

void TraceWriter::Close() {
  if (writer_.joinable()) {
    std::unique_lock lock(queue_mutex_);
    stopping_ = true;
    queue_changed_.notify_one();
    // A process that ends may have ended the writer already (Windows ends the other threads
    // before it unloads a library): then there is no one to wait for.
    const bool done = writer_done_changed_.wait_for(lock, std::chrono::seconds(5),
                                                    [this] { return writer_done_; });
    lock.unlock();
    if (done) {
      writer_.join();
    } else {
      writer_.detach();
    }
  }
  std::lock_guard lock(mutex_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  taking_ = false;
  background_ = false;
}

}  // namespace kstrace
