// Each form of the module against its own edition of the host: the runtime this program links
// (halcon, or halconxl in integration_xl) loads the module file named for its edition and hands
// FGInit the interface's plain name; the other edition's runtime and module never come into the
// process.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/host/runtime/interface_loader.h"
#include "tests/support/loaded_library.h"
#include "tests/support/module_fixture.h"

namespace {

std::string FileName(const std::string& path) {
  return path.substr(path.find_last_of("/\\") + 1);
}

TEST(HostEdition, EachFormRunsWithItsOwnRuntimeOnly) {
  kstest::PrepareModuleEnvironment();
  std::unique_ptr<kshost::Interface> iface;
  const kshost::Result loaded = kstest::LoadModule(&iface);
  ASSERT_TRUE(loaded.ok()) << loaded.message;

  const std::string plain_module = KS_MODULE_PATH;
  const std::string extension = plain_module.substr(plain_module.find_last_of('.'));
  const std::string xl_module = std::string(KS_MODULE_DIR) + "/hAcqKestrolanexl" + extension;
  const bool xl = std::string(kshost::InterfaceEditionSuffix()) == "xl";
  const std::string own_module = xl ? xl_module : plain_module;
  const std::string other_module = xl ? plain_module : xl_module;
  const std::string own_runtime = xl ? KS_HOST_XL_RUNTIME_PATH : KS_HOST_RUNTIME_PATH;
  const std::string other_runtime = xl ? KS_HOST_RUNTIME_PATH : KS_HOST_XL_RUNTIME_PATH;

  EXPECT_EQ(FileName(iface->path()), FileName(own_module));
  EXPECT_STREQ(iface->record().name, "Kestrolane") << "the edition's suffix is no part of the name";
  EXPECT_TRUE(kstest::IsLoaded(own_module));
  EXPECT_TRUE(kstest::IsLoaded(own_runtime));
  EXPECT_FALSE(kstest::IsLoaded(other_module));
  EXPECT_FALSE(kstest::IsLoaded(other_runtime)) << other_runtime << " came into the process";
}

}  // namespace
