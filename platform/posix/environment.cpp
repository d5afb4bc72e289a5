// SetEnvironmentVariable over setenv.
#include "platform/environment.h"

#include <cstdlib>

namespace platform {

bool SetEnvironmentVariable(const char* name, const char* value) {
  return setenv(name, value, 1) == 0;
}

}  // namespace platform
