// PNG files written on worker threads behind a bounded queue. The grab loop hands each frame
// over (its images are copied) and goes on grabbing; when `capacity` frames, or `byte_budget`
// bytes of copies, are in hand it waits for one to be done, so memory stays bounded and no frame
// is dropped (one frame larger than the budget is taken alone). Results come back in frame
// order, and files take their names in frame order: once a frame fails, no later frame's file
// appears.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/ksacq/host/operators.h"
#include "tools/ksacq/output/png_file.h"

namespace ksacq {

class PngWriterPool {
 public:
  // A plane's copy: its bytes are written by the copy alone, so a new buffer is not filled
  // first (on the grab loop's thread, for each of the first frames in hand).
  template <class T>
  struct UnfilledAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
      using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <class U>
    UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* at) noexcept {
      ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  };
  using PlaneBuffer = std::vector<uint8_t, UnfilledAllocator<uint8_t>>;

  PngWriterPool(size_t workers, size_t capacity, const PngFileCalls& calls = SystemFileCalls(),
                size_t byte_budget = DefaultByteBudget());
  // Waits for the frames in hand.
  ~PngWriterPool();
  PngWriterPool(const PngWriterPool&) = delete;
  PngWriterPool& operator=(const PngWriterPool&) = delete;

  // One per processor this process may run on: the grab loop mostly waits for the camera, and
  // an encoder that finds no frame waits too.
  static size_t DefaultWorkers();
  // The memory the copies may take: 1 GiB or a quarter of the physical memory, whichever is less.
  static size_t DefaultByteBudget();

  // Queues frame `frame` (numbers handed over in increasing order) for the file `path`. Waits
  // while the pool is full. False, with nothing queued, once a write has failed, or when the
  // frame's copy cannot be allocated (then that frame comes back from TakeDone as failed).
  bool Submit(int64_t frame, const std::string& path, const std::vector<host::Image>& images);

  struct Written {
    int64_t frame;
    std::string path;
    bool ok;
    std::string error;           // why not, when !ok
    std::string note;            // worth saying about a file written (see PngWriteResult)
    bool out_of_memory = false;  // the frame could not be copied, or encoded, for want of memory
  };
  // The frames done since the last call, in frame order, up to the first one still in work.
  std::vector<Written> TakeDone();
  // Waits until every frame handed over is done; frames still queued after a failed write are
  // not written.
  void Finish();

 private:
  static constexpr int64_t kNoFrame = std::numeric_limits<int64_t>::max();

  struct Job {
    int64_t frame;
    std::string path;
    size_t bytes;  // of the copies
    std::vector<PlaneBuffer> planes;
    std::vector<host::Image> images;  // pointing into planes
  };

  void Work();
  // Whether `frame`'s complete file may take its name: waits until every earlier frame is
  // settled, and answers whether all of them were written.
  bool MayReplace(int64_t frame);
  // Plane buffers for `job`, reused or allocated; may throw std::bad_alloc. Takes the lock.
  void TakeBuffers(Job* job);
  void RecordFailure(int64_t frame, Written written);  // under mutex_

  const PngFileCalls& calls_;
  const size_t capacity_;
  const size_t byte_budget_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable room_ready_;
  std::condition_variable settled_;
  std::deque<Job> queue_;
  size_t in_hand_ = 0;        // queued or being written
  size_t bytes_in_hand_ = 0;  // their copies
  int64_t first_failed_ = kNoFrame;
  bool closing_ = false;
  std::vector<PlaneBuffer> spare_;  // plane buffers for reuse
  size_t spare_bytes_ = 0;
  std::set<int64_t> unsettled_;  // frames in hand whose file has not taken its name or failed
  std::vector<int64_t> order_;   // frames handed over, not yet taken back
  std::map<int64_t, Written> done_;
  std::vector<std::thread> workers_;
};

}  // namespace ksacq
