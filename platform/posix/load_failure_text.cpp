/*
 * Passes on dlerror's text; asking again without a new failure gives null.
 */
#include "platform/load_failure_text.h"

#include <dlfcn.h>

namespace platform {

const char* LoadFailureText() {
  return ::dlerror();
}

}  // namespace platform
