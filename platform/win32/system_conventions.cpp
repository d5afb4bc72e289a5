/*
 * Gives the platform layer's constants their Windows values.
 */
#include "platform/system_conventions.h"

namespace platform {

const System kSystem = System::kWindows;
const char* const kLibrarySuffix = ".dll";
const char kPathListSeparator = ';';

// Unloading holds the loader lock, which exiting threads need: waiting would deadlock.
const bool kUnloadMayWaitForThreads = false;

}  // namespace platform
