// BCryptGenRandom with the system's preferred generator.
#include "platform/secure_random.h"

#include <limits>

#include "platform/win32/windows_api.h"
// After windows.h, which it needs.
#include <bcrypt.h>

namespace platform {

bool SecureRandomBytes(void* bytes, size_t size) {
  auto* out = static_cast<unsigned char*>(bytes);
  while (size > 0) {
    const ULONG chunk = static_cast<ULONG>(
        size < std::numeric_limits<ULONG>::max() ? size : std::numeric_limits<ULONG>::max());
    if (BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) return false;
    out += chunk;
    size -= chunk;
  }
  return true;
}

}  // namespace platform
