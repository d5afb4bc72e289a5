// Bytes from the system's cryptographic random source, for secrets such as an access token
// (std::random_device is not promised to be one everywhere).
#pragma once

#include <cstddef>

namespace platform {

// Fills `size` bytes; false when the system's source failed (nothing usable was written).
bool SecureRandomBytes(void* bytes, size_t size);

}  // namespace platform
