#include "acq/frame_copy/page_touch.h"

#include <cstdint>

namespace {

// The smallest page of the systems the module runs on; larger pages are touched more than once.
constexpr size_t kSmallestPageBytes = 4096;

}  // namespace

void TouchPages(void* buffer, size_t bytes) {
  if (buffer == nullptr || bytes == 0) return;
  auto* at = static_cast<volatile uint8_t*>(buffer);
  for (size_t offset = 0; offset < bytes; offset += kSmallestPageBytes) at[offset] = 0;
  at[bytes - 1] = 0;
}
