// HNewImage over a pool of pixel buffers: a buffer handed back is given to the next image that
// fits in it, so repeated grabs of one size reuse the same memory instead of touching new pages.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>

#include "host/host_services.h"
#include "sim/host/runtime/fault_point.h"
#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/runtime_internal.h"

namespace kshost {
namespace {

// Cache-line alignment, so that the interface's row copies start on a line.
constexpr std::align_val_t kPixelAlignment{64};
// Enough for every image a few instances keep between grabs; beyond it the smallest buffers go,
// so that a run through many sizes does not hoard memory.
constexpr size_t kMaxPooledBuffers = 16;

struct ImageState {
  std::mutex mutex;
  std::unordered_map<void*, size_t> outstanding;  // pixels -> capacity in bytes
  std::multimap<size_t, void*> free_by_capacity;
  internal::FaultPoint new_image_fault;

  void FreeAll() {
    for (const auto& [pixels, capacity] : outstanding) ::operator delete(pixels, kPixelAlignment);
    for (const auto& [capacity, pixels] : free_by_capacity) {
      ::operator delete(pixels, kPixelAlignment);
    }
    outstanding.clear();
    free_by_capacity.clear();
  }
};

// The creation time the host stamps on every new image (UTC).
void StampCreationTime(Himage& image) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto today = floor<days>(now);
  const year_month_day date{today};
  const hh_mm_ss time{floor<milliseconds>(now - today)};
  const auto new_year = sys_days{date.year() / January / 1};
  image.msec = static_cast<uint16_t>(time.subseconds().count());
  image.sec = static_cast<uint8_t>(time.seconds().count());
  image.min = static_cast<uint8_t>(time.minutes().count());
  image.hour = static_cast<uint8_t>(time.hours().count());
  image.day = static_cast<uint8_t>(static_cast<unsigned>(date.day()));
  image.yday = static_cast<uint16_t>((today - new_year).count());
  image.mon = static_cast<uint8_t>(static_cast<unsigned>(date.month()));
  image.year = static_cast<uint16_t>(static_cast<int>(date.year()));
}

ImageState& State() {
  // Never destroyed, so that the services answer until the process ends.
  static ImageState& state = *new ImageState;
  return state;
}

int32_t BytesPerPixel(int32_t kind) {
  switch (kind) {
    case BYTE_IMAGE:
      return 1;
    case UINT2_IMAGE:
      return 2;
    default:
      return 0;
  }
}

void PoolBufferLocked(ImageState& state, void* pixels, size_t capacity) {
  state.free_by_capacity.emplace(capacity, pixels);
  while (state.free_by_capacity.size() > kMaxPooledBuffers) {
    const auto smallest = state.free_by_capacity.begin();
    ::operator delete(smallest->second, kPixelAlignment);
    state.free_by_capacity.erase(smallest);
  }
}

// The smallest free buffer that holds `bytes`, or a new one.
void* TakeBufferLocked(ImageState& state, size_t bytes, size_t* capacity) {
  const auto fit = state.free_by_capacity.lower_bound(bytes);
  if (fit != state.free_by_capacity.end()) {
    void* pixels = fit->second;
    *capacity = fit->first;
    state.free_by_capacity.erase(fit);
    return pixels;
  }
  *capacity = bytes;
  return ::operator new(bytes, kPixelAlignment, std::nothrow);
}

}  // namespace

int64_t ImagesCreated() {
  ImageState& state = State();
  std::lock_guard lock(state.mutex);
  return static_cast<int64_t>(state.outstanding.size());
}

Herror ReleaseImage(void* pixels) {
  ImageState& state = State();
  std::lock_guard lock(state.mutex);
  const auto found = state.outstanding.find(pixels);
  if (found == state.outstanding.end()) return kHostUnknownBlock;
  PoolBufferLocked(state, found->first, found->second);
  state.outstanding.erase(found);
  return H_MSG_OK;
}

void ReleaseImages() {
  ImageState& state = State();
  std::lock_guard lock(state.mutex);
  for (const auto& [pixels, capacity] : state.outstanding) {
    PoolBufferLocked(state, pixels, capacity);
  }
  state.outstanding.clear();
}

int64_t PooledImageBuffers() {
  ImageState& state = State();
  std::lock_guard lock(state.mutex);
  return static_cast<int64_t>(state.free_by_capacity.size());
}

void FailNthNewImage(int n) {
  ImageState& state = State();
  std::lock_guard lock(state.mutex);
  state.new_image_fault.Arm(n);
}

namespace internal {

void ResetImages() {
  ImageState& state = State();
  std::lock_guard lock(state.mutex);
  state.FreeAll();
  state.new_image_fault.Arm(0);
}

}  // namespace internal
}  // namespace kshost

Herror HNewImage(Hproc_handle /*proc_id*/, Himage* image, HINT kind, HIMGDIM width,
                 HIMGDIM height) {
  kshost::ImageState& state = kshost::State();
  std::lock_guard lock(state.mutex);
  if (state.new_image_fault.Trip()) return kshost::kHostInjectedFault;
  const int32_t bytes_per_pixel = kshost::BytesPerPixel(kind);
  if (image == nullptr || bytes_per_pixel == 0 || width <= 0 || height <= 0) {
    return kshost::kHostInvalidArgument;
  }
  // Both factors are below 2^31, so the product fits a 64-bit size.
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) *
                       static_cast<size_t>(bytes_per_pixel);
  size_t capacity = 0;
  void* pixels = kshost::TakeBufferLocked(state, bytes, &capacity);
  if (pixels == nullptr) return kshost::kHostOutOfMemory;
  state.outstanding.emplace(pixels, capacity);
  *image = Himage{};
  image->kind = kind;
  image->pixel.b = static_cast<HBYTE*>(pixels);
  // The significant bits of a 2-byte image are the interface's to state: a pattern here shows
  // an interface that forgets them.
  if (kind == UINT2_IMAGE) image->pixel.u.num_bits = kshost::kUnwrittenBits;
  image->width = width;
  image->height = height;
  image->free_proc = nullptr;  // the runtime takes the pixels back itself
  image->free = 0;
  kshost::StampCreationTime(*image);
  return H_MSG_OK;
}
