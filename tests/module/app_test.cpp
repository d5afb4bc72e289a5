// The application object's start and stop.
#include <gtest/gtest.h>

#include <string>

#include "camlib/camera_library.h"
#include "camlib/camera_table.h"
#include "module/pellorin_app.h"
#include "sim/camera/sim_control.h"
#include "tests/support/loaded_library.h"
#include "tests/support/registry_file.h"

namespace {

// The library, its loaded flag and the message box sink are globals that outlive each test's
// CPellorinApp, so TearDown resets them; otherwise one test's loaded library would be seen by the
// next.
class AppTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetMessageBoxSink([](const char*, const char*, unsigned) {});
    KsSimReset();
  }
  void TearDown() override {
    FreeCameraLibrary();
    g_LibraryLoaded = 0;
    platform::SetMessageBoxSink(nullptr);
    kstest::RemoveModuleRegistry();
  }
  void WriteRegistry(const kstest::ModuleRegistry& registry) {
    kstest::InstallModuleRegistry(registry, scratch_.File("registry.reg"));
  }
  kstest::ScratchDir scratch_;
};

// Walks the simulator's call record from index 0 until KsSimGetCall returns nonzero. The "<not
// called>" marker keeps a missing call distinct from a call with empty arguments.
std::string FirstCall(const char* function) {
  KsSimCall call;
  for (int i = 0; KsSimGetCall(i, &call) == 0; ++i) {
    if (std::string(call.function) == function) return call.arguments;
  }
  return "<not called>";
}

TEST_F(AppTest, ConstructionClearsTheLoadedFlag) {
  // Starts at 1 so that the 0 checked below can only come from the constructor.
  g_LibraryLoaded = 1;
  CPellorinApp app;
  EXPECT_EQ(g_LibraryLoaded, 0);
}

TEST_F(AppTest, InitInstanceLoadsThenInitialisesTheLibraryInTheMessageLanguage) {
  kstest::ModuleRegistry registry;
  registry.sdk_path = KS_CAMLIB_DIR;
  // The two languages differ, so the checks below can tell which one reached g_MessageLanguage and
  // the init call.
  registry.loader_language = "Chinese";
  registry.message_language = "TradChinese";
  WriteRegistry(registry);
  CPellorinApp app;
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(g_LibraryLoaded, 1);
  EXPECT_EQ(g_MessageLanguage, kLanguageTradChinese);
  EXPECT_EQ(FirstCall("CameraSdkInit"), "2");
}

TEST_F(AppTest, InitInstanceFailsWhenTheLibraryCannotBeLoaded) {
  kstest::ModuleRegistry registry;
  registry.sdk_path = "/nonexistent";
  WriteRegistry(registry);
  CPellorinApp app;
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(g_LibraryLoaded, 0);
  EXPECT_EQ(FirstCall("CameraSdkInit"), "<not called>");
}

TEST_F(AppTest, ExitInstanceClearsTheFlagAndFreesTheLibrary) {
  kstest::ModuleRegistry registry;
  registry.sdk_path = KS_PARTIAL_CAMLIB_DIR;
  WriteRegistry(registry);
  const std::string partial = kstest::CameraLibraryIn(KS_PARTIAL_CAMLIB_DIR);
  CPellorinApp app;
  ASSERT_TRUE(app.InitInstance());
  // Proves that the library was loaded first; without this, the final IsLoaded check would also
  // pass for a library that had never been loaded.
  ASSERT_TRUE(kstest::IsLoaded(partial));

  app.ExitInstance();
  EXPECT_EQ(g_LibraryLoaded, 0);
  EXPECT_EQ(g_LibraryHandle, nullptr);
  EXPECT_FALSE(kstest::IsLoaded(partial));
}

TEST_F(AppTest, MessageMapChainsToTheBaseClass) {
  CPellorinApp app;
  CWinApp base;
  ASSERT_NE(app.GetMessageMap(), nullptr);
  // Compares addresses: the base link must be the very map a plain CWinApp returns.
  EXPECT_EQ(app.GetMessageMap()->base, base.GetMessageMap());
  EXPECT_EQ(app.m_pszAppName, nullptr);
}

}  // namespace
