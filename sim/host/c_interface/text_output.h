// Texts into the caller's buffers of the simple mode, which hold MAX_STRING bytes.
#pragma once

#include <cstring>
#include <string_view>

#include "sim/host/c_interface/acquisition_c_api.h"

namespace kscapi {

// Copies at most MAX_STRING - 1 bytes and the end mark; a null buffer is not wanted.
inline void CopyOut(std::string_view text, char* buffer) {
  if (buffer == nullptr) return;
  const size_t length = text.size() < MAX_STRING - 1 ? text.size() : MAX_STRING - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace kscapi
