// PNG files written on worker threads behind a bounded queue. The grab loop hands each frame
// over (its images are copied) and goes on grabbing; when `capacity` frames are in hand it waits
// for one to be done, so memory stays bounded and no frame is dropped. Results come back in
// frame order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/host/runtime/operators.h"
#include "tools/ksacq/output/png_file.h"

namespace ksacq {

class PngWriterPool {
 public:
  PngWriterPool(size_t workers, size_t capacity, const PngFileCalls& calls = SystemFileCalls());
  // Waits for the frames in hand.
  ~PngWriterPool();
  PngWriterPool(const PngWriterPool&) = delete;
  PngWriterPool& operator=(const PngWriterPool&) = delete;

  // The processors this process may run on, less one for the grab loop; at least 1.
  static size_t DefaultWorkers();

  // Queues frame `frame` (numbers handed over in increasing order) for the file `path`. Waits
  // while the pool is full. False, with nothing queued, once a write has failed.
  bool Submit(int64_t frame, const std::string& path, const std::vector<kshost::Image>& images);

  struct Written {
    int64_t frame;
    std::string path;
    bool ok;
    std::string error;  // why not, when !ok
  };
  // The frames done since the last call, in frame order, up to the first one still in work.
  std::vector<Written> TakeDone();
  // Waits until every frame handed over is done; frames still queued after a failed write are
  // not written.
  void Finish();

 private:
  struct Job {
    int64_t frame;
    std::string path;
    std::vector<std::vector<uint8_t>> planes;
    std::vector<kshost::Image> images;  // pointing into planes
  };

  void Work();
  std::vector<uint8_t> Buffer(size_t size);  // under mutex_

  const PngFileCalls& calls_;
  const size_t capacity_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable room_ready_;
  std::deque<Job> queue_;
  size_t in_hand_ = 0;  // queued or being written
  bool failed_ = false;
  bool closing_ = false;
  std::vector<std::vector<uint8_t>> spare_;  // plane buffers for reuse
  std::vector<int64_t> order_;               // frames handed over, not yet taken back
  std::map<int64_t, Written> done_;
  std::vector<std::thread> workers_;
};

}  // namespace ksacq
