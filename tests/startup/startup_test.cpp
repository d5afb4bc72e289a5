// Start-up of the real module in a process of its own: the registry it reads, the library it
// loads, and what registration answers then.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/camera/sim_control.h"
#include "sim/host/runtime/host_status.h"
#include "sim/host/runtime/interface_loader.h"
#include "tests/support/child_process.h"
#include "tests/support/env_var_scope.h"
#include "tests/support/loaded_library.h"
#include "tests/support/registry_file.h"

namespace {

#if defined(_WIN32)
// A refused start-up fails the module's load itself: LoadLibrary of the module answers nothing,
// so the host never reaches FGInit.
constexpr Herror kRefusedStartup = kshost::kHostInterfaceNotLoadable;
#else
// The module stays loaded with the library-loaded flag clear, and registration refuses.
constexpr Herror kRefusedStartup = 5;
#endif

struct Startup {
  kshost::Result result;
  std::string boxes;
};

// Puts the settings in the registry, loads the module through the host runtime.
Startup StartModule(const kstest::ScratchDir& dir, const kstest::ModuleRegistry& registry,
                    std::unique_ptr<kshost::Interface>* loaded) {
  kstest::InstallModuleRegistry(registry, dir.File("registry.reg"));
  kstest::SetEnv("KESTROLANE_MESSAGE_LOG", dir.File("messages.log"));
  Startup startup;
  startup.result = kshost::LoadInterface(KS_MODULE_PATH, loaded);
  startup.boxes = kstest::ReadFile(dir.File("messages.log"));
  return startup;
}

std::string SdkInitArguments() {
  KsSimCall call;
  for (int i = 0; KsSimGetCall(i, &call) == 0; ++i) {
    if (std::string(call.function) == "CameraSdkInit") return call.arguments;
  }
  return "<not called>";
}

TEST(Startup, RegistersWithTheLibraryInitialisedInTheMessageLanguage) {
  struct Case {
    const char* language;
    const char* sdk_init;
  };
  for (const Case& c : {Case{nullptr, "0"}, Case{"Chinese", "1"}, Case{"TradChinese", "2"}}) {
    SCOPED_TRACE(c.language ? c.language : "none");
    kstest::RunInChild([&] {
      kstest::ScratchDir dir;
      kstest::ModuleRegistry registry;
      registry.sdk_path = KS_CAMLIB_DIR;
      if (c.language) registry.message_language = c.language;
      std::unique_ptr<kshost::Interface> module;
      const Startup startup = StartModule(dir, registry, &module);
      ASSERT_TRUE(startup.result.ok()) << startup.result.message;
      EXPECT_EQ(module->record().interface_version, 1300);
      EXPECT_EQ(SdkInitArguments(), c.sdk_init);
      EXPECT_EQ(startup.boxes, "");
    });
  }
}

TEST(Startup, ALibraryThatCannotBeLoadedShowsTheLoaderMessageAndTheStartIsRefused) {
  kstest::RunInChild([] {
    kstest::ScratchDir dir;
    kstest::ModuleRegistry registry;
    registry.sdk_path = dir.path();  // no library there
    registry.loader_language = "Chinese";
    registry.message_language = "TradChinese";
    std::unique_ptr<kshost::Interface> module;
    const Startup startup = StartModule(dir, registry, &module);
    EXPECT_EQ(startup.result.status, kRefusedStartup) << startup.result.message;
    EXPECT_EQ(module, nullptr);
#if defined(_WIN32)
    // The system's answer for an entry that refused the attach, and nothing of it left loaded.
    EXPECT_NE(startup.result.message.find("system error 1114"), std::string::npos)
        << startup.result.message;
    EXPECT_FALSE(kstest::IsLoaded(KS_MODULE_PATH));
#endif
    // GBK caption and text, with the path the loader tried.
    const std::string expected_start = "\xB4\xED\xCE\xF3\t\xCE\xC4\xBC\xFE[" +
                                       kstest::CameraLibraryIn(dir.path()) + "]\xBC\xD3\xD4\xD8";
    EXPECT_EQ(startup.boxes.compare(0, expected_start.size(), expected_start), 0) << startup.boxes;
    EXPECT_NE(startup.boxes.find("Err 126\n"), std::string::npos) << startup.boxes;
  });
}

TEST(Startup, WithoutCompanyTheStartIsRefusedSilently) {
  kstest::RunInChild([] {
    kstest::ScratchDir dir;
    kstest::ModuleRegistry registry;
    registry.company.reset();
    std::unique_ptr<kshost::Interface> module;
    const Startup startup = StartModule(dir, registry, &module);
    EXPECT_EQ(startup.result.status, kRefusedStartup) << startup.result.message;
    EXPECT_EQ(startup.boxes, "");
    EXPECT_EQ(SdkInitArguments(), "<not called>");
  });
}

}  // namespace
