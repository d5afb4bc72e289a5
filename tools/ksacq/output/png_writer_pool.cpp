/*
 * Copies each submitted frame into pooled buffers and has worker threads encode it to a PNG file.
 * A frame passes from Submit through queue_ to Work and ends in done_, where TakeDone collects it
 * in submission order. One mutex guards the shared state, while allocation of new buffers, pixel
 * copying and encoding run outside it. first_failed_ holds the lowest failed frame number and only
 * ever falls; it stops new submissions and keeps later files from taking their names.
 */
#include "tools/ksacq/output/png_writer_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/system_info.h"

namespace ksacq {
namespace {

constexpr uint64_t kBudgetCeiling = uint64_t{1} << 30;

// A negative width or height counts as zero, so the cast to size_t cannot turn it into a huge
// size.
size_t PlaneBytes(const host::Image& image) {
  const size_t sample = image.kind == UINT2_IMAGE ? 2 : 1;
  return static_cast<size_t>(std::max(image.width, 0)) *
         static_cast<size_t>(std::max(image.height, 0)) * sample;
}

size_t FrameBytes(const std::vector<host::Image>& images) {
  size_t bytes = 0;
  for (const host::Image& image : images) bytes += PlaneBytes(image);
  return bytes;
}

std::string MiB(size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace

PngWriterPool::PngWriterPool(size_t workers, size_t capacity, const PngFileCalls& calls,
                             size_t byte_budget)
    : calls_(calls), capacity_(std::max<size_t>(capacity, 1)), byte_budget_(byte_budget) {
  for (size_t i = 0; i < std::max<size_t>(workers, 1); ++i) {
    workers_.emplace_back([this] { Work(); });
  }
}

// Finish comes first so that the queue is drained; closing_ then lets the idle workers return, and
// join needs that.
PngWriterPool::~PngWriterPool() {
  Finish();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

size_t PngWriterPool::DefaultWorkers() {
  // The processors this process may run on (taskset), not all the machine has.
  const int processors = platform::UsableProcessors();
  return static_cast<size_t>(std::max(processors, 1));
}

// With 2 GiB of physical memory the budget is 512 MiB; from 4 GiB up the ceiling applies, as it
// does when the size is reported as 0.
size_t PngWriterPool::DefaultByteBudget() {
  const uint64_t physical = platform::PhysicalMemoryBytes();
  const uint64_t budget = physical > 0 ? std::min(kBudgetCeiling, physical / 4) : kBudgetCeiling;
  return static_cast<size_t>(budget);
}

void PngWriterPool::TakeBuffers(Job* job) {
  std::vector<PlaneBuffer> released;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bool allocating = false;
    for (const host::Image& image : job->images) {
      const size_t size = PlaneBytes(image);
      const auto spare = std::find_if(spare_.begin(), spare_.end(), [size](const auto& buffer) {
        return buffer.capacity() >= size;
      });
      if (spare == spare_.end()) {
        job->planes.emplace_back();
        allocating = true;
        continue;
      }
      // Spare bytes are counted by capacity, not size, here and in Work, so the sum stays exact
      // when a larger buffer serves a smaller plane.
      spare_bytes_ -= spare->capacity();
      job->planes.push_back(std::move(*spare));
      spare_.erase(spare);
      job->planes.back().resize(size);  // planes of one stream keep their size: nothing is filled
    }
    // Buffers of another size go before new ones would take the copies beyond the budget.
    if (allocating && bytes_in_hand_ + spare_bytes_ > byte_budget_) {
      released = std::move(spare_);
      spare_.clear();
      spare_bytes_ = 0;
    }
  }
  // The old buffers are freed before the new ones are allocated, and outside the lock, so workers
  // are not held up by either.
  released.clear();
  for (size_t i = 0; i < job->planes.size(); ++i) {
    // An empty plane marks one that found no spare buffer above.
    if (job->planes[i].empty()) job->planes[i].resize(PlaneBytes(job->images[i]));
  }
}

// Taking the minimum matters because workers finish out of order: if frame 7 fails and then frame
// 5, the value must end at 5 so that frame 6 is withheld too.
void PngWriterPool::RecordFailure(int64_t frame, Written written) {
  first_failed_ = std::min(first_failed_, frame);
  done_.emplace(frame, std::move(written));
  settled_.notify_all();
}

bool PngWriterPool::Submit(int64_t frame, const std::string& path,
                           const std::vector<host::Image>& images) {
  Job job{frame, path, FrameBytes(images), {}, images};
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_ready_.wait(lock, [this, &job] {
      // A failure ends the wait at once, and an empty pool admits a frame of any size, since one
      // above the budget would otherwise wait forever.
      return first_failed_ != kNoFrame || in_hand_ == 0 ||
             (in_hand_ < capacity_ && bytes_in_hand_ + job.bytes <= byte_budget_);
    });
    if (first_failed_ != kNoFrame) return false;
    ++in_hand_;
    bytes_in_hand_ += job.bytes;
    // The frame enters order_ before its buffers are allocated, so a failed allocation is still
    // reported by TakeDone in its place.
    order_.push_back(frame);
  }
  try {
    TakeBuffers(&job);
  } catch (const std::bad_alloc&) {
    // The planes already obtained are released before the counters drop, so a failed frame holds
    // no memory that is no longer counted.
    job.planes.clear();
    job.planes.shrink_to_fit();
    std::lock_guard<std::mutex> lock(mutex_);
    --in_hand_;
    bytes_in_hand_ -= job.bytes;
    const size_t held = bytes_in_hand_ + spare_bytes_;
    RecordFailure(frame, Written{frame,
                                 path,
                                 false,
                                 "not enough memory to hold frame " + std::to_string(frame) +
                                     " for writing: its copy needs " + std::to_string(job.bytes) +
                                     " bytes (" + MiB(job.bytes) + "), with " + MiB(held) +
                                     " of other frames held",
                                 {},
                                 true});
    room_ready_.notify_all();
    return false;
  }
  // The runtime's pixels last only until the next grab: the copy is made before Submit returns.
  for (size_t i = 0; i < images.size(); ++i) {
    if (images[i].pixels != nullptr) {
      std::memcpy(job.planes[i].data(), images[i].pixels, job.planes[i].size());
    }
    // The pointer stays valid when the job is moved into the queue and out again: moving the
    // vectors hands over their heap storage without relocating it.
    job.images[i].pixels = images[i].pixels != nullptr ? job.planes[i].data() : nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    unsettled_.insert(frame);
    queue_.push_back(std::move(job));
  }
  work_ready_.notify_one();
  return true;
}

bool PngWriterPool::MayReplace(int64_t frame) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The set cannot be empty here, as the caller's own frame stays in it until Work erases it.
  // Workers take frames from the front of the queue, so with increasing numbers the lowest
  // unsettled frame is already with a worker and the wait can end.
  settled_.wait(lock, [this, frame] { return *unsettled_.begin() == frame; });
  return frame < first_failed_;
}

void PngWriterPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return !queue_.empty() || closing_; });
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    Written result{job.frame, job.path, false, "not written: an earlier frame could not be", {}};
    if (job.frame < first_failed_) {
      // The lock must be released during the write, because MayReplace locks the same mutex from
      // inside WritePngFile.
      lock.unlock();
      const int64_t frame = job.frame;
      PngWriteResult written =
          WritePngFile(job.path, job.images, calls_, [this, frame] { return MayReplace(frame); });
      lock.lock();
      result.ok = written.ok;
      result.note = std::move(written.note);
      result.out_of_memory = written.out_of_memory;
      // A withheld file keeps the preset error text and leaves first_failed_ alone, since an
      // earlier frame caused it.
      if (!written.ok && !written.withheld) {
        result.error = std::move(written.error);
        first_failed_ = std::min(first_failed_, job.frame);
      }
    }
    unsettled_.erase(job.frame);
    settled_.notify_all();
    --in_hand_;
    bytes_in_hand_ -= job.bytes;
    // The copies are kept for the next frames while they stay within the budget (or are one
    // frame that alone is larger).
    const size_t keep_limit = std::max(byte_budget_, job.bytes);
    for (PlaneBuffer& plane : job.planes) {
      // The count limit allows three planes, one colour frame, for each frame of capacity.
      if (spare_.size() < capacity_ * 3 &&
          bytes_in_hand_ + spare_bytes_ + plane.capacity() <= keep_limit) {
        spare_bytes_ += plane.capacity();
        spare_.push_back(std::move(plane));
      }
    }
    done_.emplace(job.frame, std::move(result));
    // Both Submit and Finish wait on this condition, so waking a single thread could reach the
    // wrong one.
    room_ready_.notify_all();
  }
}

std::vector<PngWriterPool::Written> PngWriterPool::TakeDone() {
  std::vector<Written> taken;
  std::lock_guard<std::mutex> lock(mutex_);
  size_t next = 0;
  // If frames 4, 5 and 6 were submitted and 4 and 6 are done, only 4 is returned; 6 stays until 5
  // is done.
  for (; next < order_.size(); ++next) {
    const auto done = done_.find(order_[next]);
    if (done == done_.end()) break;
    taken.push_back(std::move(done->second));
    done_.erase(done);
  }
  order_.erase(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(next));
  return taken;
}

void PngWriterPool::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  room_ready_.wait(lock, [this] { return in_hand_ == 0; });
}

}  // namespace ksacq
