// The system's part in writing an output file whole or not at all: what is at the name, the
// flags that open a temporary file beside it or a device in place, what a replaced file keeps,
// and the rename over the name. The writer's own rules (names, attempts, messages) are its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Flags of open(): a device or a pipe written where it is, and the temporary file created
// exclusively, never through a link. Neither descriptor is inherited by child processes; on
// Windows both are binary (or the C runtime turns every 10 into 13 10), and the in-place open
// truncates.
extern const int kOpenInPlaceFlags;
extern const int kOpenTemporaryFlags;
// The longest name of one file (not its folder) the system's file systems take.
extern const size_t kFileNameLimit;

struct ExistingFile {
  enum Kind {
    kNothing,      // nothing there, or a link that is not followed (see LookAtOutputName)
    kRegularFile,  // to be replaced
    kInPlace,      // a device or a pipe, or a link to one
    kFolder,       // or a link to one
    kLinkToFile,   // a link that is neither followed nor replaced
    kLinkToNothing,
  };
  Kind kind = kNothing;
  // Of a regular file, what the file that replaces it keeps (POSIX).
  uint32_t permissions = 0;
  uint32_t owner = 0;
  uint32_t group = 0;
};

// What is at `name`. Links are never resolved here, only asked of the system. Someone else's link
// in a shared sticky folder (one the system's protected links would not follow) counts as
// nothing: it is replaced, as a file planted there would be. Any other link is followed to a
// device, a pipe or a folder; a link to a file is not followed, as it may lead into another
// folder (/dev/stdout into a file) or be the user's own.
ExistingFile LookAtOutputName(const std::string& name);

// Whether what was opened in place is a regular file after all: one that took the name after it
// was looked at, whose content must not be overwritten. Windows answers false: its in-place
// open has truncated whatever it opened.
bool BecameRegularFile(int fd);

// Gives the new file at `fd` the replaced file's permissions, and its owner and group where this
// process may (a privileged one always may, others may keep a group they belong to). Answers
// what it could not keep, for a note after the file's name ("belonged to user 1000 and group
// 1000; the new file ..."), or nothing. Windows keeps nothing and answers nothing.
std::string KeepOwnerAndPermissions(int fd, const ExistingFile& replaced);

// Renames `from` over `to`, replacing a file there in one step: 0, or -1 with errno set.
int RenameOver(const char* from, const char* to);

// Standard output's descriptor, made a byte stream for the frames written to it (on Windows
// binary mode, or the C runtime turns every 10 into 13 10).
int BinaryStandardOutput();

}  // namespace platform
