/*
 * Tells which registry file is in use and, if it cannot be read or parsed, why.
 */
#include "platform/posix/registry_check.h"

#include "platform/posix/registry_file.h"
#include "platform/posix/registry_format.h"

namespace platform::posix {

RegistryFileCheck CheckRegistryFile() {
  RegistryFileCheck check;
  check.path = RegistryFilePath();
  check.is_default = !RegistryFileNamed();
  FileContents file = ReadWholeFile(check.path, kMaxRegistryFileBytes);
  if (file.state != FileState::kPresent) {
    check.problem = file.problem;
  } else {
    // The parsed document is dropped; only the problem text is wanted.
    RegistryDocument::Parse(file.bytes, &check.problem);
  }
  return check;
}

}  // namespace platform::posix

namespace platform {

std::optional<RegistryFileCheck> CheckRegistryFileIfAny() {
  // Never an empty optional: a missing file comes back with the problem "no such file".
  return posix::CheckRegistryFile();
}

}  // namespace platform
