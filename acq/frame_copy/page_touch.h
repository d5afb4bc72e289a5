// Mapping a buffer's pages ahead of their first use.
#pragma once

#include <cstddef>

// Writes a zero into every page of `bytes` bytes at `buffer`, so that the system maps the pages
// now and not while the first frame is written into them (a 20 MP colour frame buffer has some
// 15 000 pages, 20 ms of page faults). The bytes are no frame yet: their contents do not matter.
void TouchPages(void* buffer, size_t bytes);
