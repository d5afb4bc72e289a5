#include "platform/own_module.h"

// The linker's symbol at the start of the image it links, which is that module's handle.
extern "C" char __ImageBase;

namespace platform {

ModuleHandle OwnModule() {
  return &__ImageBase;
}

}  // namespace platform
