// Appends whole records to a trace file, one at a time under a lock, each handed to the system
// before the call that made it returns: a host that is killed leaves every finished record.
// The file is created new (platform/new_file.h): never through a link, into a pipe or onto a
// device, and an existing file only replaced when asked.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tools/trace/call_record.h"

namespace kstrace {

class TraceWriter {
 public:
  // Told once, when the trace stops taking records (the size limit, a failed write): the
  // reason, the calls recorded, and whether the stopped record made it into the file.
  using StopNotice = std::function<void(const std::string& what)>;
  struct Options {
    bool replace = false;      // an existing regular file at the name is replaced
    std::string replace_hint;  // how a user asks for that, said when a file stands there
    StopNotice on_stop;
  };

  TraceWriter() = default;
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Creates the file and writes its header and the start record; the start record's limit
  // (0: none) holds for the whole file, header and start record included. False with the
  // reason in *error (nothing is created when the limit leaves no room for the start).
  bool Open(const std::string& path, const StartRecord& start, const Options& options,
            std::string* error);
  // Appends one record. When it would take the file past the limit, or a write fails, a
  // stopped record is written instead (where the last whole record ended, when it fits) and
  // nothing more after it. False once the trace no longer takes records.
  bool Append(RecordKind kind, const std::vector<uint8_t>& payload);
  // Whether records are still taken (open, below the limit, no write failed).
  bool taking() const { return taking_.load(std::memory_order_relaxed); }
  uint64_t bytes_written() const { return written_; }
  void Close();

 private:
  bool Write(RecordKind kind, const std::vector<uint8_t>& payload);
  void Stop(const std::string& reason);

  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string path_;
  uint64_t limit_ = 0;
  uint64_t written_ = 0;
  uint64_t calls_ = 0;
  StopNotice on_stop_;
  std::vector<uint8_t> record_;  // the record being written, whole
  std::atomic<bool> taking_{false};
};

}  // namespace kstrace
