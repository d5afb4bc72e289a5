/*
 * Compares and copies C strings, both accepting null; the length search stops at its bound, so a
 * field without a terminator is not read past its end.
 */
#include "acq/text.h"

#include <cstring>

bool EqualsIgnoringCase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  for (;; ++a, ++b) {
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
    if (*a == '\0') return true;
  }
}

size_t BoundedLength(const char* text, size_t max) {
  const void* end = std::memchr(text, '\0', max);
  return end == nullptr ? max : static_cast<size_t>(static_cast<const char*>(end) - text);
}

void CopyBounded(char* dst, size_t size, const char* src) {
  if (size == 0) return;
  // One byte stays reserved for the terminator: size 4 takes "abc" from "abcdef".
  const size_t length = src == nullptr ? 0 : BoundedLength(src, size - 1);
  if (length > 0) std::memcpy(dst, src, length);
  dst[length] = '\0';
}
