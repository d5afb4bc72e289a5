#include "tools/ksacq/output/png_writer_pool.h"

#include <sched.h>

#include <algorithm>
#include <cstring>

namespace ksacq {
namespace {

size_t PlaneBytes(const kshost::Image& image) {
  const size_t sample = image.kind == UINT2_IMAGE ? 2 : 1;
  return static_cast<size_t>(std::max(image.width, 0)) *
         static_cast<size_t>(std::max(image.height, 0)) * sample;
}

}  // namespace

PngWriterPool::PngWriterPool(size_t workers, size_t capacity, const PngFileCalls& calls)
    : calls_(calls), capacity_(std::max<size_t>(capacity, 1)) {
  for (size_t i = 0; i < std::max<size_t>(workers, 1); ++i) {
    workers_.emplace_back([this] { Work(); });
  }
}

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
#if defined(_WIN32)
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
#else
  // The processors this process may run on (taskset), not all the machine has.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int processors =
      sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
#endif
  return processors > 1 ? static_cast<size_t>(processors - 1) : 1;
}

std::vector<uint8_t> PngWriterPool::Buffer(size_t size) {
  for (auto spare = spare_.begin(); spare != spare_.end(); ++spare) {
    if (spare->capacity() >= size) {
      std::vector<uint8_t> buffer = std::move(*spare);
      spare_.erase(spare);
      buffer.resize(size);  // planes of one stream keep their size: nothing is filled
      return buffer;
    }
  }
  return std::vector<uint8_t>(size);
}

bool PngWriterPool::Submit(int64_t frame, const std::string& path,
                           const std::vector<kshost::Image>& images) {
  Job job{frame, path, {}, images};
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_ready_.wait(lock, [this] { return in_hand_ < capacity_ || failed_; });
    if (failed_) return false;
    ++in_hand_;
    order_.push_back(frame);
    for (const kshost::Image& image : images) job.planes.push_back(Buffer(PlaneBytes(image)));
  }
  // The runtime's pixels last only until the next grab: the copy is made before Submit returns.
  for (size_t i = 0; i < images.size(); ++i) {
    if (images[i].pixels != nullptr) {
      std::memcpy(job.planes[i].data(), images[i].pixels, job.planes[i].size());
    }
    job.images[i].pixels = images[i].pixels != nullptr ? job.planes[i].data() : nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(job));
  }
  work_ready_.notify_one();
  return true;
}

void PngWriterPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return !queue_.empty() || closing_; });
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    Written result{job.frame, job.path, false, "not written: an earlier frame could not be"};
    if (!failed_) {
      lock.unlock();
      std::string error;
      result.ok = WritePng(job.path, job.images, &error, calls_);
      result.error = error;
      lock.lock();
      if (!result.ok) failed_ = true;
    }
    for (std::vector<uint8_t>& plane : job.planes) {
      if (spare_.size() < capacity_ * 3) spare_.push_back(std::move(plane));
    }
    done_.emplace(job.frame, std::move(result));
    --in_hand_;
    room_ready_.notify_all();
  }
}

std::vector<PngWriterPool::Written> PngWriterPool::TakeDone() {
  std::vector<Written> taken;
  std::lock_guard<std::mutex> lock(mutex_);
  size_t next = 0;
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
