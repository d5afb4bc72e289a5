// HGVGet_CPUCache: the machine's cache sizes in KiB, or the answer a test has set.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "host/host_services.h"
#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/runtime_internal.h"

namespace kshost {
namespace {

// No real cache answers this, so it can mean "no answer set".
constexpr int64_t kNoAnswer = INT64_MIN;
constexpr int32_t kFallbackLevel1KiB = 32;  // the common first-level data cache
constexpr int kMaxCacheIndex = 16;

std::atomic<int64_t> g_answer{kNoAnswer};

std::optional<std::string> ReadFirstWord(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  if (!(in >> word)) return std::nullopt;
  return word;
}

// "48K", "1024K", "2M" as the kernel writes them.
int32_t ParseSizeKiB(const std::string& text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 9) return 0;
  const int32_t number = std::stoi(text.substr(0, digits));
  const std::string unit = text.substr(digits);
  if (unit == "K") return number;
  if (unit == "M") return number * 1024;
  if (unit.empty()) return number / 1024;
  return 0;
}

// The kernel's description of cpu0's caches: a level-1 data cache, or a data or unified cache
// of the higher levels.
int32_t FromSysfs(int32_t level) {
  for (int index = 0; index < kMaxCacheIndex; ++index) {
    const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index);
    const auto cache_level = ReadFirstWord(dir + "/level");
    if (!cache_level) break;
    if (*cache_level != std::to_string(level)) continue;
    const auto type = ReadFirstWord(dir + "/type");
    if (!type || (*type != "Data" && *type != "Unified")) continue;
    const auto size = ReadFirstWord(dir + "/size");
    if (size) return ParseSizeKiB(*size);
  }
  return 0;
}

// The C library's answer where it has one (glibc); others, such as Windows' C runtime, have none.
int32_t FromSysconf(int32_t level) {
#if defined(_SC_LEVEL1_DCACHE_SIZE)
  int name = 0;
  switch (level) {
    case 1:
      name = _SC_LEVEL1_DCACHE_SIZE;
      break;
    case 2:
      name = _SC_LEVEL2_CACHE_SIZE;
      break;
    case 3:
      name = _SC_LEVEL3_CACHE_SIZE;
      break;
    default:
      return 0;
  }
  const long bytes = sysconf(name);
  return bytes > 0 ? static_cast<int32_t>(bytes / 1024) : 0;
#else
  (void)level;
  return 0;
#endif
}

int32_t MachineCacheKiB(int32_t level) {
  if (level < 1 || level > 3) return 0;
  if (const int32_t kib = FromSysconf(level); kib > 0) return kib;
  if (const int32_t kib = FromSysfs(level); kib > 0) return kib;
  return level == 1 ? kFallbackLevel1KiB : 0;
}

}  // namespace

void SetCpuCacheAnswer(INT4_8 answer) {
  g_answer = answer;
}
void ClearCpuCacheAnswer() {
  g_answer = kNoAnswer;
}

namespace internal {

void ResetCpuCache() {
  ClearCpuCacheAnswer();
}

}  // namespace internal
}  // namespace kshost

INT4_8 HGVGet_CPUCache(HINT level) {
  const int64_t answer = kshost::g_answer;
  if (answer != kshost::kNoAnswer) return answer;
  // The machine does not change while the process runs.
  static const int32_t machine[3] = {kshost::MachineCacheKiB(1), kshost::MachineCacheKiB(2),
                                     kshost::MachineCacheKiB(3)};
  return level >= 1 && level <= 3 ? machine[level - 1] : 0;
}
