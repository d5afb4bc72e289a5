// RegOpenKey, RegCreateKey, RegQueryString and RegCloseKey over the registry file.
//
// The file is read again by every open and create, so a handle holds the key's values as they
// stood when it was opened.
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/last_error.h"
#include "platform/posix/registry_file.h"
#include "platform/posix/registry_format.h"
#include "platform/posix/registry_memory.h"

namespace platform {
namespace {

struct OpenedKey {
  posix::RegistryValues values;
};

// Creates in this process are taken one at a time, so that two of them cannot both rewrite the
// file from the same old contents and lose a key.
std::mutex g_create_mutex;

Status Fail(Status status) {
  posix::SetLastError(static_cast<uint32_t>(status));
  return status;
}

Status HandOut(posix::RegistryValues values, RegistryKey* key) {
  *key = new OpenedKey{std::move(values)};
  return kSuccess;
}

Status OpenKeyIn(std::string_view file, const char* sub_key, RegistryKey* key) {
  std::optional<posix::RegistryDocument> document = posix::RegistryDocument::Parse(file);
  const posix::RegistryValues* values = document ? document->FindKey(sub_key) : nullptr;
  if (values == nullptr) return Fail(kFileNotFound);
  return HandOut(*values, key);
}

Status OpenKey(const char* sub_key, RegistryKey* key) {
  posix::FileContents file =
      posix::ReadWholeFile(posix::RegistryFilePath(), posix::kMaxRegistryFileBytes);
  if (file.state == posix::FileState::kUnreadable) return Fail(kAccessDenied);
  if (file.state != posix::FileState::kPresent) return Fail(kFileNotFound);
  return OpenKeyIn(file.bytes, sub_key, key);
}

Status CreateKey(const char* sub_key, RegistryKey* key) {
  std::lock_guard<std::mutex> lock(g_create_mutex);
  std::string path = posix::RegistryFilePath();
  posix::FileContents file = posix::ReadWholeFile(path, posix::kMaxRegistryFileBytes);
  std::string grown;
  if (file.state == posix::FileState::kMissing) {
    grown = posix::NewRegistryFile(sub_key);
  } else if (file.state == posix::FileState::kPresent) {
    // A file that does not read is never rewritten: what it holds cannot be kept.
    std::optional<posix::RegistryDocument> document = posix::RegistryDocument::Parse(file.bytes);
    if (!document) return Fail(kAccessDenied);
    if (const posix::RegistryValues* values = document->FindKey(sub_key)) {
      return HandOut(*values, key);
    }
    std::optional<std::string> appended = posix::AppendKeySection(file.bytes, sub_key);
    if (!appended || appended->size() > posix::kMaxRegistryFileBytes) return Fail(kAccessDenied);
    grown = std::move(*appended);
  } else {
    return Fail(kAccessDenied);
  }
  if (!posix::ReplaceFileAtomically(path, grown, file)) return Fail(kAccessDenied);
  return HandOut({}, key);
}

constexpr Status kNotEnoughMemory = static_cast<Status>(posix::kErrorNotEnoughMemory);

// %NAME% replaced by the environment's NAME, as ExpandEnvironmentStringsA replaces it: a name
// that is not set, an empty one and a lone '%' stay as they stand.
std::string ExpandEnvironment(std::string_view text) {
  std::string expanded;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find('%', pos);
    const size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    if (close == std::string_view::npos) break;
    expanded.append(text, pos, open - pos);
    const std::string name(text.substr(open + 1, close - open - 1));
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      expanded += value;
      pos = close + 1;
    } else {
      // The closing '%' may open the next reference.
      expanded.append(text, open, close - open);
      pos = close;
    }
  }
  expanded.append(text.substr(std::min(pos, text.size())));
  return expanded;
}

// Opening and creating check their arguments alike, and neither hands out a handle on failure.
template <typename Body>
Status CheckedOpen(RegistryRoot root, const char* sub_key, RegistryKey* key, Body body) {
  if (key == nullptr) return Fail(kInvalidParameter);
  *key = nullptr;
  if (root != RegistryRoot::kLocalMachine || sub_key == nullptr || !posix::IsValidSubKey(sub_key)) {
    return Fail(kInvalidParameter);
  }
  return posix::WithoutExceptions(kNotEnoughMemory, [&] { return body(sub_key, key); });
}

}  // namespace

Status RegOpenKey(RegistryRoot root, const char* sub_key, RegistryKey* key) {
  return CheckedOpen(root, sub_key, key, OpenKey);
}

Status RegCreateKey(RegistryRoot root, const char* sub_key, RegistryKey* key) {
  return CheckedOpen(root, sub_key, key, CreateKey);
}

Status posix::RegOpenKeyInFileBytes(std::string_view file, RegistryRoot root, const char* sub_key,
                                    RegistryKey* key) {
  if (file.size() > posix::kMaxRegistryFileBytes) {
    return CheckedOpen(root, sub_key, key,
                       [](const char*, RegistryKey*) { return Fail(kFileNotFound); });
  }
  return CheckedOpen(root, sub_key, key, [file](const char* name, RegistryKey* out) {
    return OpenKeyIn(file, name, out);
  });
}

Status RegQueryString(RegistryKey key, const char* name, char* buffer, uint32_t* size) {
  if (key == nullptr || name == nullptr || buffer == nullptr || size == nullptr) {
    return Fail(kInvalidParameter);
  }
  return posix::WithoutExceptions(kNotEnoughMemory, [&] {
    const posix::RegistryValue* value =
        posix::FindValue(static_cast<const OpenedKey*>(key)->values, name);
    if (value == nullptr) return Fail(kFileNotFound);
    // A number or a list read as a path would be no path at all: the caller must not take it for
    // a missing value either.
    if (value->kind == posix::ValueKind::kOther) return Fail(kUnsupportedType);
    std::string expanded;
    std::string_view bytes = value->bytes;
    if (value->kind == posix::ValueKind::kExpandableString) {
      // Stored with its terminator, which stays after the expansion.
      expanded = ExpandEnvironment(bytes.substr(0, bytes.size() - 1)) + '\0';
      bytes = expanded;
    }
    // The file is capped far below 4 GiB, and so is an environment, so every value's size fits.
    uint32_t needed = static_cast<uint32_t>(bytes.size());
    if (needed > *size) {
      *size = needed;
      return Fail(kMoreData);
    }
    bytes.copy(buffer, needed);
    *size = needed;
    return kSuccess;
  });
}

Status RegCloseKey(RegistryKey key) {
  if (key == nullptr) return Fail(kInvalidParameter);
  delete static_cast<OpenedKey*>(key);
  return kSuccess;
}

}  // namespace platform
