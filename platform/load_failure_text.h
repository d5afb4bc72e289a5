// What the system says about a library that failed to load, beyond GetLastError's number.
#pragma once

namespace platform {

// The system's text about the last failed LoadLibrary of this thread (dlerror), or null when it
// has none: POSIX gives each text once, Windows says only the number.
const char* LoadFailureText();

}  // namespace platform
