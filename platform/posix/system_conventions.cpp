#include "platform/system_conventions.h"

namespace platform {

const System kSystem = System::kPosix;
const char* const kLibrarySuffix = ".so";
const char kPathListSeparator = ':';

const bool kUnloadMayWaitForThreads = true;

}  // namespace platform
