/*
 * Answers null on every call, so callers get no text here.
 */
#include "platform/load_failure_text.h"

namespace platform {

const char* LoadFailureText() {
  return nullptr;
}

}  // namespace platform
