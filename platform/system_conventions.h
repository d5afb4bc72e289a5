// What differs between the systems as data alone: names, suffixes, separators. Code that picks a
// text or a folder layout by system asks kSystem rather than the preprocessor.
#pragma once

namespace platform {

enum class System { kPosix, kWindows };
extern const System kSystem;

extern const char* const kLibrarySuffix;  // a loadable library's file: ".so" / ".dll"
extern const char kPathListSeparator;     // between the folders of a search list: ':' / ';'
// Whether a library's static destructors may wait for a thread of the library's own to end.
// POSIX: yes. Windows runs them under the loader lock, and at a process's exit after it ended
// the other threads: a wait there never ends.
extern const bool kUnloadMayWaitForThreads;

}  // namespace platform
