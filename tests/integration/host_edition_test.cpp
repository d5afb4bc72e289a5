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

  // The module's folder is the build's, or an installed one; the runtimes are the build's.
  const std::string path = iface->path();
  const std::string folder = path.substr(0, path.find_last_of("/\\") + 1);
  const std::string extension = path.substr(path.find_last_of('.'));
  const bool xl = std::string(kshost::InterfaceEditionSuffix()) == "xl";
  const std::string own_file = std::string(xl ? "hAcqKestrolanexl" : "hAcqKestrolane") + extension;
  const std::string other_file =
      std::string(xl ? "hAcqKestrolane" : "hAcqKestrolanexl") + extension;
  const std::string own_runtime = xl ? KS_HOST_XL_RUNTIME_PATH : KS_HOST_RUNTIME_PATH;
  const std::string other_runtime = xl ? KS_HOST_RUNTIME_PATH : KS_HOST_XL_RUNTIME_PATH;

  EXPECT_EQ(FileName(path), own_file);
  EXPECT_STREQ(iface->record().name, "Kestrolane") << "the edition's suffix is no part of the name";
  EXPECT_TRUE(kstest::IsLoaded(path));
  EXPECT_TRUE(kstest::IsLoaded(own_runtime));
  EXPECT_FALSE(kstest::IsLoaded(folder + other_file));
  EXPECT_FALSE(kstest::IsLoaded(other_runtime)) << other_runtime << " came into the process";
}

}  // namespace
