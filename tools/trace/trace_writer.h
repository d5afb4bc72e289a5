// Appends whole records to a trace file. The file is created new (platform/new_file.h): never
// through a link, into a pipe or onto a device, and an existing file only replaced when asked.
//
// Two ways: in place (each record handed to the system in one write before Append returns, so
// that a host killed leaves every finished record), or on a writer thread of its own (the
// recording at a camera's line rate): Append queues the record, large blocks (frames) are
// compressed on the writer thread, and records go to the system in batches at most
// `max_delay` after they were appended, so that a killed host loses at most that.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/trace/call_record.h"

namespace kstrace {

// A block of a record that the writer thread compresses and puts in at `offset`.
struct DeferredBlock {
  size_t offset = 0;
  std::vector<uint8_t> bytes;
};

// The frame bytes a writer thread's queue holds at most; a frame beyond is left out of the
// trace (with a note) rather than holding up the camera call.
inline constexpr uint64_t kDefaultQueueBytes = uint64_t{256} << 20;

class TraceWriter {
 public:
  // Told once, when the trace stops taking records (the size limit, a failed write): the
  // reason, the calls recorded, and whether the stopped record made it into the file.
  using StopNotice = std::function<void(const std::string& what)>;
  struct Options {
    bool replace = false;      // an existing regular file at the name is replaced
    std::string replace_hint;  // how a user asks for that, said when a file stands there
    StopNotice on_stop;
    bool background = false;  // a writer thread of its own
    uint64_t queue_bytes = kDefaultQueueBytes;
    std::chrono::milliseconds max_delay{100};
  };

  TraceWriter() = default;
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Creates the file and writes its header and the start record (once closed, a writer opens
  // anew, with nothing of the file before); the start record's limit
  // (0: none) holds for the whole file, header and start record included. False with the
  // reason in *error (nothing is created when the limit leaves no room for the start).
  bool Open(const std::string& path, const StartRecord& start, const Options& options,
            std::string* error);
  // Appends one record (with the blocks the writer thread is to compress into it). When it
  // would take the file past the limit, or a write fails, a stopped record is written instead
  // (where the last whole record ended, when it fits) and nothing more after it. False once
  // the trace no longer takes records.
  bool Append(RecordKind kind, const std::vector<uint8_t>& payload,
              std::vector<DeferredBlock> blocks = {});
  // Room in the writer thread's queue for a block of `size` bytes; false when it is full (or
  // the writer is not on a thread of its own). What a block took is given back when written.
  bool ReserveQueue(uint64_t size);
  // Whether a file is open (taking records or stopped at its limit), until Close.
  bool has_file();
  // Whether records go through a writer thread.
  bool background() const { return background_; }
  // Whether records are still taken (open, below the limit, no write failed).
  bool taking() const { return taking_.load(std::memory_order_relaxed); }
  // The bytes handed to the file (on a writer thread: those written so far).
  uint64_t bytes_written() const { return written_.load(std::memory_order_relaxed); }
  // Waits until every record appended before is handed to the file (on a writer thread; in
  // place they are already). For an explicit point before the process ends, such as the camera
  // library's un-initialise call, where waiting is safe.
  void Flush();
  // Writes what is queued and closes the file.
  void Close();
  // Close for a process that is ending where the system ended the writer thread already and
  // waiting for it never ends (Windows, at the unload): what the thread had not taken from the
  // queue is written from here, unless the thread was ended holding the file, and nothing waits.
  void CloseAfterWriterEnded();

 private:
  struct Pending {
    RecordKind kind;
    std::vector<uint8_t> payload;
    std::vector<DeferredBlock> blocks;
    std::chrono::steady_clock::time_point appended;
  };

  // The record as the file holds it, appended to `out`.
  static void EncodeRecord(RecordKind kind, const std::vector<uint8_t>& payload,
                           std::vector<uint8_t>& out);
  bool Write(RecordKind kind, const std::vector<uint8_t>& payload);
  void Stop(const std::string& reason);
  void Say(const std::string& reason, bool kept);
  // The writer thread's part. A record stays in the queue or in taken_ until its bytes are in
  // the file, and leaves them only under both locks (the queue) or mutex_ (taken_), so that
  // whenever both are free every record not yet written is in one of them: what
  // CloseAfterWriterEnded writes when the thread has been ended anywhere else.
  void WriterLoop();
  // Encodes the taken records from encoded_ on into batch_ (frames compressed), holding no lock;
  // a record that would pass the limit is encoded as the stopped record instead.
  void EncodeTaken();
  // Hands batch_ to the file and lets go of the records in it.
  void WriteEncoded();
  // With mutex_ held: false when the write failed (the trace has then stopped).
  bool WriteBatchLocked();

  std::mutex mutex_;  // the file and the counts, in place
  std::FILE* file_ = nullptr;
  std::string path_;
  uint64_t limit_ = 0;
  std::atomic<uint64_t> written_{0};
  uint64_t calls_ = 0;
  // The writer thread's own (CloseAfterWriterEnded's once it has ended).
  uint64_t calls_in_batch_ = 0;  // encoded into batch_, not yet written
  std::deque<Pending> taken_;    // taken from the queue, not yet written
  size_t encoded_ = 0;           // the first records of taken_ that batch_ holds
  std::vector<uint8_t> batch_;   // encoded records, not yet written
  std::string stop_reason_;      // why the trace stops at the end of batch_, if it does
  std::chrono::steady_clock::time_point oldest_{};  // when batch_'s first record was appended
  StopNotice on_stop_;
  bool said_ = false;
  std::vector<uint8_t> record_;  // the record being written, whole
  std::atomic<bool> taking_{false};

  // On a writer thread.
  bool background_ = false;
  uint64_t queue_limit_ = 0;
  std::chrono::milliseconds max_delay_{100};
  std::atomic<uint64_t> queued_bytes_{0};
  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<Pending> queue_;
  bool stopping_ = false;
  uint64_t appended_ = 0;  // records queued so far
  uint64_t flush_to_ = 0;  // the records a Flush waits for
  uint64_t flushed_ = 0;   // the records handed to the file (or dropped once the trace stopped)
  bool writer_done_ = false;
  std::condition_variable writer_done_changed_;
  std::thread writer_;
};

}  // namespace kstrace
