// Registry files of any bytes: the parser and the registry calls must neither crash nor break
// the rules of fuzz/registry_checks.h.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/registry_checks.h"

namespace {

std::string g_registry_path;

void Require(const std::string& broken) {
  if (broken.empty()) return;
  std::fprintf(stderr, "broken: %s\n", broken.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::string pattern = "/tmp/ks-registry-fuzz-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) std::abort();
  close(fd);
  g_registry_path = pattern;
  std::atexit([] { unlink(g_registry_path.c_str()); });
  setenv("KESTROLANE_REGISTRY", g_registry_path.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Require(registry_checks::CheckParsedFile(bytes));
  Require(registry_checks::CheckRegistryCalls(bytes, g_registry_path));
  return 0;
}
