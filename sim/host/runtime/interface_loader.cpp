/*
 * Finds an interface module, loads it and lets its FGInit fill a record. LoadInterface turns a
 * name into candidate files, takes the first that exists, loads it, prepares the record and
 * registers it; AttachInterface skips the search and registers a function already in the process.
 * Both build the Interface in a local unique_ptr and hand it over only after FGInit succeeds, so a
 * failure on the way destroys it and unloads its module. The Interface's own address is the handle
 * given to FGInit, so the object must stay where it was created.
 */
#include "sim/host/runtime/interface_loader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/load_failure_text.h"
#include "platform/own_module.h"
#include "platform/platform.h"
#include "platform/system_conventions.h"

namespace kshost {
namespace {

// ModuleFile adds this prefix and InterfaceName strips it; the two must stay in step.
constexpr std::string_view kModulePrefix = "hAcq";

// Where the host keeps its interfaces on each system: HALCONROOT, this folder, the architecture.
struct HostLayout {
  const char* module_folder;
  const char* default_arch;
};
constexpr HostLayout kPosixHostLayout = {"lib", "x64-linux"};
constexpr HostLayout kWindowsHostLayout = {"bin", "x64-win64"};

const HostLayout& ThisSystemsHostLayout() {
  return platform::kSystem == platform::System::kWindows ? kWindowsHostLayout : kPosixHostLayout;
}

// Either slash makes it a path on every system: "./hAcqFoo.so" is a path, "Foo" a name to search
// for.
bool IsPath(const std::string& name_or_path) {
  return name_or_path.find_first_of("/\\") != std::string::npos;
}

// With no edition suffix on Linux, "/opt/x" and "Foo" give "/opt/x/hAcqFoo.so". An empty directory
// adds no separator, which would otherwise point at the root.
std::string ModuleFile(const std::string& directory, const std::string& name) {
  std::string file = directory;
  if (!file.empty() && file.back() != '/' && file.back() != '\\') file += platform::kPathSeparator;
  file += kModulePrefix;
  file += name;
  file += InterfaceEditionSuffix();
  file += platform::kLibrarySuffix;
  return file;
}

// Empty entries are dropped: with ':' as separator, "a::b" gives "a" and "b".
std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> parts;
  while (!list.empty()) {
    const size_t end = list.find(platform::kPathListSeparator);
    const std::string_view part = list.substr(0, end);
    if (!part.empty()) parts.emplace_back(part);
    // Needed before the next line: npos + 1 wraps to 0, nothing would be removed and the loop
    // would not end.
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return parts;
}

// The folder the host loads its interfaces from, or empty when HALCONROOT is not set.
std::string HostInterfaceDirectory() {
  const char* root = std::getenv(kHostRootVariable);
  if (root == nullptr || *root == '\0') return {};
  const char* arch = std::getenv(kHostArchVariable);
  const HostLayout& layout = ThisSystemsHostLayout();
  std::string directory = root;
  // Trailing slashes go, so "/opt/x//" continues as "/opt/x/lib"; the size test keeps a root of
  // "/" from becoming empty.
  while (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\')) {
    directory.pop_back();
  }
  directory += platform::kPathSeparator;
  directory += layout.module_folder;
  directory += platform::kPathSeparator;
  directory += arch != nullptr && *arch != '\0' ? arch : layout.default_arch;
  return directory;
}

// Asks only whether the path exists; whether it can be loaded shows later.
bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string Joined(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) {
    if (!text.empty()) text += ", ";
    text += path;
  }
  return text;
}

// What the system said about the last failed load.
std::string LoadErrorText() {
  if (const char* text = platform::LoadFailureText()) return text;
  return "system error " + std::to_string(platform::GetLastError());
}

// The interface's name as the host knows it: the module file's name between "hAcq" and the
// edition's suffix.
std::string InterfaceName(const std::string& path) {
  // Without a slash, npos + 1 is 0 and the whole text is kept. With edition "xl",
  // "/x/hAcqFooxl.so" becomes "Foo".
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  if (name.starts_with(kModulePrefix)) name.erase(0, kModulePrefix.size());
  const std::string_view suffix = platform::kLibrarySuffix;
  if (name.ends_with(suffix)) name.erase(name.size() - suffix.size());
  const std::string_view edition = InterfaceEditionSuffix();
  // The strict comparison keeps a name that consists of the edition suffix alone from being
  // emptied.
  if (name.size() > edition.size() && name.ends_with(edition)) {
    name.erase(name.size() - edition.size());
  }
  return name;
}

// The record as the host hands it to FGInit: its own members filled, every other byte the
// unwritten pattern.
void PrepareRecord(FGClass& record, const std::string& name, void* library) {
  // Must come first, since it overwrites the whole record, including the members set below.
  std::memset(&record, kUnwrittenByte, sizeof record);
  std::memset(record.name, 0, sizeof record.name);
  // At most size - 1 bytes are copied, so a long name is cut and still ends in a zero.
  std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name - 1));
  record.lib_handle = library;
  for (FGInstance*& cell : record.instance) cell = nullptr;
}

// Calls FGInit with the interface's fresh record.
Result Register(FGInitFn init, Interface& registered, const std::string& origin) {
  const Herror status = init(registered.proc_id(), &registered.record());
  if (status != H_MSG_OK) {
    return Result{status, "FGInit of " + origin + " answered " + std::to_string(status) + ": " +
                              StatusText(status)};
  }
  return {};
}

}  // namespace

// The allocation leaves the record uninitialised, so it is filled here. An attached interface
// keeps this empty name and null library; LoadInterface prepares the record again.
Interface::Interface() : record_(std::make_unique_for_overwrite<FGClass>()) {
  PrepareRecord(*record_, "", nullptr);
}

// The record's operations point into the module, so none may be called after this. An attached
// interface has no library to free.
Interface::~Interface() {
  if (library_ != nullptr) platform::FreeLibrary(library_);
}

std::string RuntimeLibraryDirectory() {
  char path[4096] = {};
  const uint32_t length = platform::GetModuleFileName(platform::OwnModule(), path, sizeof(path));
  // A length that reaches the buffer size means the path may be cut, so it is treated as unknown.
  if (length == 0 || length >= sizeof(path)) return {};
  const std::string file(path, length);
  const size_t slash = file.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// An explicit directory wins over the environment variable, and either one replaces the default
// folders instead of adding to them. A variable holding nothing but separators yields no
// directories, so the defaults apply.
std::vector<std::string> InterfaceCandidates(const std::string& name_or_path,
                                             const std::string& directory) {
  if (IsPath(name_or_path)) return {name_or_path};
  std::vector<std::string> directories;
  if (!directory.empty()) {
    directories.push_back(directory);
  } else if (const char* list = std::getenv(kInterfacePathVariable); list && *list) {
    directories = SplitList(list);
  }
  if (directories.empty()) {
    // As the host looks: its own interface folder; the runtime's folder for the build tree.
    if (std::string host = HostInterfaceDirectory(); !host.empty()) directories.push_back(host);
    directories.push_back(RuntimeLibraryDirectory());
  }
  std::vector<std::string> candidates;
  for (const std::string& each : directories) candidates.push_back(ModuleFile(each, name_or_path));
  return candidates;
}

Result AttachInterface(FGInitFn init, std::unique_ptr<Interface>* attached) {
  if (init == nullptr || attached == nullptr) {
    return Failure(kHostInvalidArgument, "attach interface");
  }
  std::unique_ptr<Interface> candidate(new Interface());
  Result result = Register(init, *candidate, "an in-process interface");
  if (result.ok()) *attached = std::move(candidate);
  return result;
}

Result LoadInterface(const std::string& name_or_path, std::unique_ptr<Interface>* loaded,
                     const std::string& directory) {
  if (loaded == nullptr) return Failure(kHostInvalidArgument, "load interface");
  const std::vector<std::string> candidates = InterfaceCandidates(name_or_path, directory);
  std::string path;
  // The first existing file decides: if it then fails to load or register, later candidates are
  // not tried.
  for (const std::string& candidate : candidates) {
    if (FileExists(candidate)) {
      path = candidate;
      break;
    }
  }
  if (path.empty()) {
    return Result{kHostInterfaceNotFound,
                  "interface " + name_or_path + " not found: tried " + Joined(candidates)};
  }

  std::unique_ptr<Interface> candidate(new Interface());
  candidate->path_ = path;
  // From here the candidate owns the module, so each early return below unloads it.
  candidate->library_ = platform::LoadLibrary(path.c_str());
  if (candidate->library_ == nullptr) {
    return Result{kHostInterfaceNotLoadable, "cannot load " + path + ": " + LoadErrorText()};
  }
  // Has to follow the load, which supplies the handle, and precede FGInit, which receives the
  // record with name and handle in place.
  PrepareRecord(candidate->record(), InterfaceName(path), candidate->library_);
  const auto init =
      reinterpret_cast<FGInitFn>(platform::GetProcAddress(candidate->library_, "FGInit"));
  if (init == nullptr) {
    return Result{kHostNoInitEntry, path + " exports no FGInit"};
  }
  Result result = Register(init, *candidate, path);
  // An interface that *loaded already held is destroyed by this assignment, and its module
  // released.
  if (result.ok()) *loaded = std::move(candidate);
  return result;
}

}  // namespace kshost
