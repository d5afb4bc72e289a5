#include "platform/own_module.h"

namespace platform {

ModuleHandle OwnModule() {
  return reinterpret_cast<ModuleHandle>(&OwnModule);  // dladdr finds the module from any address
}

bool KeepOwnModuleLoaded() {
  return true;
}

}  // namespace platform
