// GetModuleFileName and GetCurrentDirectory: paths copied into the caller's buffer the way the
// Win32 calls copy them.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix/last_error.h"

namespace platform {
namespace {

std::string ExecutablePath() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
  if (length <= 0 || static_cast<size_t>(length) >= sizeof(path)) return {};
  return std::string(path, static_cast<size_t>(length));
}

// The file of the module that holds `address`: the path dladdr reports, made absolute when it
// can be. The main program's own entry carries no usable name, so its file comes from /proc.
std::string ModulePath(const void* address) {
  if (address == nullptr) return ExecutablePath();
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return {};
  bool is_main_program = map != nullptr && (map->l_name == nullptr || map->l_name[0] == '\0');
  if (is_main_program || info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
    return ExecutablePath();
  }
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(info.dli_fname, nullptr),
                                                       &std::free);
  return resolved != nullptr ? resolved.get() : info.dli_fname;
}

}  // namespace

uint32_t GetModuleFileName(ModuleHandle module, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) {
    posix::SetLastError(posix::kErrorInsufficientBuffer);
    return 0;
  }
  std::string path = posix::WithoutExceptions(std::string(), [&] { return ModulePath(module); });
  if (path.empty()) {
    posix::SetLastError(posix::kErrorModNotFound);
    return 0;
  }
  if (path.size() >= size) {
    // As the Win32 call does: the path cut to size - 1 bytes and terminated, answering size.
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    posix::SetLastError(posix::kErrorInsufficientBuffer);
    return size;
  }
  std::memcpy(buffer, path.data(), path.size() + 1);
  return static_cast<uint32_t>(path.size());
}

uint32_t GetCurrentDirectory(uint32_t size, char* buffer) {
  char* directory = getcwd(nullptr, 0);
  if (directory == nullptr) {
    posix::SetLastError(posix::Win32ErrorFromErrno(errno));
    return 0;
  }
  size_t length = std::strlen(directory);
  uint32_t answer = static_cast<uint32_t>(length);
  if (buffer == nullptr || length >= size) {
    answer = static_cast<uint32_t>(length + 1);  // Too small: the size needed, buffer untouched.
  } else {
    std::memcpy(buffer, directory, length + 1);
  }
  std::free(directory);
  return answer;
}

}  // namespace platform
