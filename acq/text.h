// Text helpers for fixed-size fields and the interface's case-blind comparisons.
#pragma once

#include <cstddef>

// The lower-case form of an ASCII letter; every other byte as it is.
constexpr char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII letter case ignored, as for parameter names, value texts, device names, colour spaces.
bool EqualsIgnoringCase(const char* a, const char* b);

// Copies at most size - 1 bytes of src and always terminates dst (size > 0).
void CopyBounded(char* dst, size_t size, const char* src);

// Length of a text that may lack its terminator within max bytes.
size_t BoundedLength(const char* text, size_t max);

template <size_t N>
void CopyBounded(char (&dst)[N], const char* src) {
  CopyBounded(dst, N, src);
}
