// Appends whole records to a trace file, one at a time under a lock, each flushed to the system
// before the call that made it returns: a host that is killed leaves every finished record.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "tools/trace/call_record.h"

namespace kstrace {

class TraceWriter {
 public:
  TraceWriter() = default;
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Creates (or replaces) the file and writes its header and the start record. limit_bytes 0
  // means no limit. False with the reason in *error.
  bool Open(const std::string& path, const StartRecord& start, std::string* error);
  // Appends one record. When it would take the file past the limit, a stopped record is written
  // instead and nothing more after it. False once the trace no longer takes records.
  bool Append(RecordKind kind, const std::vector<uint8_t>& payload);
  // Whether records are still taken (open, below the limit, no write failed).
  bool taking() const { return taking_.load(std::memory_order_relaxed); }
  uint64_t bytes_written() const { return written_; }
  void Close();

 private:
  bool Write(RecordKind kind, const std::vector<uint8_t>& payload);

  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  uint64_t limit_ = 0;
  uint64_t written_ = 0;
  uint64_t calls_ = 0;
  std::atomic<bool> taking_{false};
};

}  // namespace kstrace
