// The frame copies the grab fills its images with: the vector kernels where the machine has
// them, the plain routines elsewhere.
#include "acq/frame_copy/frame_copy.h"

#include <cstddef>
#include <cstring>

#include "acq/frame_copy/frames.h"
#include "acq/frame_copy/kernels.h"
#include "acq/frame_copy/reference.h"
#include "acq/frame_copy/sizes.h"
#include "host/host_services.h"

namespace {

using frame_copy_sizes::FrameCount;
using frame_copy_sizes::RowBytes;

}  // namespace

void CopyFrameRows(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                   int32_t bits_per_pixel, bool reverse_rows) {
  const int32_t row_bytes = RowBytes(width, bits_per_pixel);
  if (!reverse_rows) {
    const int32_t bytes = FrameCount(row_bytes, height);
    if (bytes <= 0) return;
    const auto count = static_cast<size_t>(bytes);
    // A frame larger than the cache goes past it with streaming stores, as the other copies do;
    // the library's block copy streams only far larger blocks.
    const frame_copy_kernels::KernelSet* kernels = frame_copy_kernels::BestKernelSet();
    const auto store = frame_copy_frames::StoreFor(count);
    if (kernels != nullptr && store == frame_copy_kernels::Store::kStreaming) {
      frame_copy_frames::Copy(*kernels, store, dst, src, count);
    } else {
      std::memcpy(dst, src, count);
    }
    return;
  }
  if (row_bytes <= 0) return;
  for (int32_t r = 0; r < height; ++r) {
    std::memcpy(dst + static_cast<ptrdiff_t>(height - 1 - r) * row_bytes,
                src + static_cast<ptrdiff_t>(r) * row_bytes, static_cast<size_t>(row_bytes));
  }
}

void CopyGray8Frame(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  const int32_t pixels = FrameCount(width, height);
  const frame_copy_kernels::KernelSet* kernels = frame_copy_kernels::BestKernelSet();
  // A row length that wraps in 32 bits copies a different count than it clamps; only the plain
  // routine follows both counts.
  if (kernels == nullptr || pixels != FrameCount(RowBytes(width, 8), height)) {
    frame_copy_reference::CopyGray8Frame(dst, src, width, height);
    return;
  }
  // One byte is written per pixel, so the pixel count alone picks the stores: 2048 x 2048 is
  // exactly 4 MiB and still cached, one pixel more streams.
  frame_copy_frames::ClampCopy(*kernels, frame_copy_frames::StoreFor(static_cast<size_t>(pixels)),
                               dst, src, pixels);
}

Herror ExtractChannelsFromRGB24(FGInstance* fginst, const uint8_t* bgr, uint8_t* plane0,
                                uint8_t* plane1, uint8_t* plane2) {
  const int32_t width = fginst->image_width;
  const int32_t height = fginst->image_height;
  // The host's cache answer picks only the order of the work, not the result: 32 KiB gives one
  // pass, 8 KiB or less gives three.
  const bool one_pass = frame_copy_frames::PassesFor(HGVGet_CPUCache(HCPU_CACHE_LEVEL1_DATA)) ==
                        frame_copy_frames::Passes::kOne;
  const int32_t pixels = FrameCount(width, height);
  if (pixels == 0) return H_MSG_OK;

  const frame_copy_kernels::KernelSet* kernels = frame_copy_kernels::BestKernelSet();
  // Without vector kernels the plain routines still follow the pass choice, and neither takes a
  // store kind.
  if (kernels == nullptr) {
    if (one_pass) {
      frame_copy_reference::ExtractChannelsOnePass(bgr, width, height, plane0, plane1, plane2);
    } else {
      frame_copy_reference::ExtractChannelsThreePasses(bgr, width, height, plane0, plane1, plane2);
    }
    return H_MSG_OK;
  }
  // Three planes are written, so the size is three bytes per pixel, widened first to avoid 32-bit
  // overflow. 1280 x 1024 writes 3,932,160 bytes and stays cached; 1920 x 1080 writes 6,220,800
  // and streams.
  const auto store = frame_copy_frames::StoreFor(size_t{3} * static_cast<size_t>(pixels));
  if (one_pass) {
    frame_copy_frames::ExtractOnePass(*kernels, store, bgr, width, height, plane0, plane1, plane2);
  } else {
    frame_copy_frames::ExtractThreePasses(*kernels, store, bgr, width, height, plane0, plane1,
                                          plane2);
  }
  return H_MSG_OK;
}
