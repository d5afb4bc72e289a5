// What must hold for any registry file, whatever its bytes: shared by the fuzz target and by
// the test that replays the fuzz corpus. Each check answers "" or the first rule it saw broken.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/registry_format.h"
#include "platform/posix/registry_memory.h"

namespace registry_checks {

inline std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return upper;
}

// The parser alone: lookups ignore letter case, and adding a key keeps every byte of the file
// and gives a file that reads back as the same keys plus the new one.
inline std::string CheckParsedFile(std::string_view bytes) {
  using platform::posix::RegistryDocument;
  std::optional<RegistryDocument> document = RegistryDocument::Parse(bytes);
  if (!document) return {};
  for (const auto& [path, values] : document->keys()) {
    if (document->FindKey(Upper(path)) != &values) return "key lookup by upper case: " + path;
    for (const auto& [name, value] : values) {
      if (platform::posix::FindValue(values, Upper(name)) != &value) {
        return "value lookup by upper case: " + name;
      }
    }
  }
  for (std::string_view sub_key : {"Software\\Fuzz\\Added", "", "Software\\A]b] c "}) {
    if (document->FindKey(sub_key) != nullptr) continue;
    std::optional<std::string> appended = platform::posix::AppendKeySection(bytes, sub_key);
    if (!appended) return "a key could not be added to a file that reads";
    const std::string& grown = *appended;
    if (grown.size() > platform::posix::kMaxRegistryFileBytes) continue;
    if (grown.compare(0, bytes.size(), bytes) != 0) return "adding a key changed existing bytes";
    std::optional<RegistryDocument> again = RegistryDocument::Parse(grown);
    if (!again) return "the file with an added key does not read";
    const platform::posix::RegistryValues* added = again->FindKey(sub_key);
    if (added == nullptr || !added->empty()) return "the added key is not there, empty";
    if (again->keys().size() != document->keys().size() + 1) return "adding a key changed keys";
    for (const auto& [path, values] : document->keys()) {
      const platform::posix::RegistryValues* kept = again->FindKey(path);
      if (kept == nullptr || *kept != values) return "adding a key changed key " + path;
    }
  }
  return {};
}

// The key calls agree with the parser: `open` opens a key of the file holding `bytes`, and every
// string value reads back whole, or as kMoreData with its size.
template <typename OpenKey>
std::string CheckKeyCalls(std::string_view bytes, OpenKey open) {
  std::optional<platform::posix::RegistryDocument> document =
      platform::posix::RegistryDocument::Parse(bytes);
  std::vector<std::string> sub_keys = {"Software\\Vazavezu Rivido", ""};
  if (document) {
    for (const auto& [sub_key, values] : document->keys()) sub_keys.push_back(Upper(sub_key));
  }
  for (const std::string& sub_key : sub_keys) {
    const platform::posix::RegistryValues* values = document ? document->FindKey(sub_key) : nullptr;
    platform::RegistryKey key = nullptr;
    platform::Status opened = open(sub_key.c_str(), &key);
    if (values == nullptr) {
      if (opened != platform::kFileNotFound) return "open of an absent key: " + sub_key;
      continue;
    }
    if (opened != platform::kSuccess) return "open of a present key: " + sub_key;
    for (const auto& [name, value] : *values) {
      std::string buffer(value.bytes.size() + 1, '\x5A');
      uint32_t size = static_cast<uint32_t>(value.bytes.size());
      platform::Status read =
          platform::RegQueryString(key, Upper(name).c_str(), buffer.data(), &size);
      if (value.kind == platform::posix::ValueKind::kOther) {
        if (read != platform::kUnsupportedType) return "a value of no text kind read as a text";
        continue;
      }
      // Without a reference to the environment an expandable string reads as it is stored.
      if (value.kind == platform::posix::ValueKind::kExpandableString &&
          value.bytes.find('%') != std::string::npos) {
        continue;
      }
      if (read != platform::kSuccess || size != value.bytes.size() ||
          buffer.compare(0, size, value.bytes) != 0 || buffer[size] != '\x5A') {
        return "string value " + name + " did not read exactly";
      }
      if (size == 0) continue;
      uint32_t short_size = size - 1;
      read = platform::RegQueryString(key, name.c_str(), buffer.data(), &short_size);
      if (read != platform::kMoreData || short_size != size) return "kMoreData for " + name;
    }
    platform::RegCloseKey(key);
  }
  return {};
}

// Through the public calls: `path` is the file that KESTROLANE_REGISTRY names.
inline std::string CheckRegistryCalls(std::string_view bytes, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return "cannot write " + path;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) return "cannot write " + path;
  return CheckKeyCalls(bytes, [](const char* sub_key, platform::RegistryKey* key) {
    return platform::RegOpenKey(platform::RegistryRoot::kLocalMachine, sub_key, key);
  });
}

// The same calls on the bytes in memory, without a file.
inline std::string CheckInMemoryCalls(std::string_view bytes) {
  return CheckKeyCalls(bytes, [bytes](const char* sub_key, platform::RegistryKey* key) {
    return platform::posix::RegOpenKeyInFileBytes(bytes, platform::RegistryRoot::kLocalMachine,
                                                  sub_key, key);
  });
}

}  // namespace registry_checks
