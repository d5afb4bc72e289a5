// Every input the fuzzer kept, replayed through the parser and the registry calls, on a file and
// in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz/registry_checks.h"
#include "tests/support/env_var_scope.h"
#include "tests/support/registry_file.h"

namespace kstest {
namespace {

TEST(RegistryCorpus, EveryStoredInputKeepsTheRules) {
  ScratchDir dir;
  const std::string path = dir.File("registry.reg");
  EnvVarScope registry("KESTROLANE_REGISTRY", path.c_str());
  size_t replayed = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(KS_SOURCE_DIR "/fuzz/corpus/registry")) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = ReadFile(entry.path().string());
    EXPECT_EQ(registry_checks::CheckParsedFile(bytes), "");
    EXPECT_EQ(registry_checks::CheckRegistryCalls(bytes, path), "");
    EXPECT_EQ(registry_checks::CheckInMemoryCalls(bytes), "");
    ++replayed;
  }
  EXPECT_GT(replayed, 0u) << "the corpus folder is empty";
}

}  // namespace
}  // namespace kstest
