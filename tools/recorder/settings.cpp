// The trace library's settings: each from its environment variable, else from its value in the
// registry key that holds SdkPath.
#include <cstdlib>
#include <cstring>
#include <optional>

#include "camlib/registry_names.h"
#include "platform/platform.h"
#include "tools/recorder/trace_library.h"

namespace kstrace {
namespace {

constexpr uint32_t kValueSize = 1024;

// Nothing is returned when the key cannot be opened or the value cannot be read; the key is closed
// in both outcomes of the read.
std::optional<std::string> RegistryString(const std::string& key_name, const char* value) {
  platform::RegistryKey key = nullptr;
  if (platform::RegOpenKey(platform::RegistryRoot::kLocalMachine, key_name.c_str(), &key) !=
      platform::kSuccess) {
    return std::nullopt;
  }
  char buffer[kValueSize] = {};
  // One byte less than the zeroed buffer, so the text stays terminated even if the stored value is
  // not. At most 1023 bytes fit.
  uint32_t size = sizeof buffer - 1;
  const bool read = platform::RegQueryString(key, value, buffer, &size) == platform::kSuccess;
  platform::RegCloseKey(key);
  if (!read) return std::nullopt;
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

// Finds the settings key once, through the company name under the maker key. If there is none,
// key_ stays empty and only the environment can give a value.
class Source {
 public:
  Source() {
    if (const auto company = RegistryString(kMakerKey, kCompanyValue)) {
      key_ = std::string("Software\\") + *company + "\\" + kPlatformSettingsLeaf;
    }
  }
  std::string Text(const char* variable, const char* value) const {
    // A variable that is set but empty counts as not set, so the registry value is used.
    if (const char* set = std::getenv(variable); set != nullptr && *set != '\0') return set;
    if (key_.empty()) return "";
    return RegistryString(key_, value).value_or("");
  }

 private:
  std::string key_;
};

// A whole number from 0 to max, or nothing.
std::optional<uint64_t> Number(const std::string& text, uint64_t max) {
  // Nineteen digits at most, leading zeros included: 9999999999999999999 still fits in 64 bits, so
  // the loop cannot overflow before the comparison with max.
  if (text.empty() || text.size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

}  // namespace

RecordSettings ReadSettings() {
  const Source source;
  RecordSettings s;
  s.library = source.Text("KESTROLANE_RECORD_LIBRARY", "RecordLibrary");
  s.trace = source.Text("KESTROLANE_RECORD_TRACE", "RecordTrace");
  s.overwrite = source.Text("KESTROLANE_RECORD_OVERWRITE", "RecordOverwrite") == "1";
  s.replay = source.Text("KESTROLANE_REPLAY_TRACE", "ReplayTrace");
  s.go_on = source.Text("KESTROLANE_REPLAY_GO_ON", "ReplayGoOn") == "1";
  const std::string frames = source.Text("KESTROLANE_RECORD_FRAMES", "RecordFrames");
  if (frames.empty() || frames == "all") {
    s.every = 1;
  } else if (frames == "none") {
    s.every = 0;
  } else if (const auto every = Number(frames, UINT32_MAX); every && *every > 0) {
    s.every = static_cast<uint32_t>(*every);
  } else {
    s.problem = "KESTROLANE_RECORD_FRAMES is \"" + frames +
                "\": give all, none, or N to keep every N-th frame";
  }
  const std::string limit = source.Text("KESTROLANE_RECORD_LIMIT_KB", "RecordLimitKB");
  if (!limit.empty()) {
    if (const auto kib = Number(limit, uint64_t{1} << 34)) {
      s.limit_bytes = *kib << 10;
    } else {
      s.problem = "KESTROLANE_RECORD_LIMIT_KB is \"" + limit +
                  "\": give the trace's largest size in KiB (0: no limit)";
    }
  }
  return s;
}

}  // namespace kstrace
