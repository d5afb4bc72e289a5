// Loading interface modules: where a name is looked for, and each way a load can fail, reported
// as a status and a text that says what was tried.
#include "sim/host/runtime/interface_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/runtime/fake_interface.h"
#include "tests/runtime/host_services_fixture.h"
#include "tests/support/env_var_scope.h"
#include "tests/support/registry_file.h"

namespace {

using kshost::Interface;
using kshost::Result;

// Follows an interface module from its name to a registered interface. InterfaceCandidates turns a
// name into the paths to try, LoadInterface opens a module from them and looks up FGInit, and
// AttachInterface calls FGInit on a fresh record; the AttachTest cases enter at that last step
// with a function of the test program. Each step has its own status on failure, and the message
// names the path or the answer concerned. The search depends on environment variables, so tests
// that rely on them set them for a limited scope.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

using LoaderTest = HostServicesTest;

// The file names and lists as the runtime forms them on this system.
#if defined(_WIN32)
constexpr const char* kSeparator = "\\";
// Stands between the directories of the search path, as in the system's own path lists.
constexpr const char* kListSeparator = ";";
constexpr const char* kModuleSuffix = ".dll";
constexpr const char* kRuntimeFile = "halcon.dll";
constexpr const char* kHostModuleFolder = "bin";
constexpr const char* kHostArch = "x64-win64";
#else
constexpr const char* kSeparator = "/";
constexpr const char* kListSeparator = ":";
constexpr const char* kModuleSuffix = ".so";
constexpr const char* kRuntimeFile = "libhalcon.so";
// Together with the architecture this forms the interface folder below the host's root, for
// example /host/lib/x64-linux.
constexpr const char* kHostModuleFolder = "lib";
// The architecture folder expected when HALCONARCH is unset.
constexpr const char* kHostArch = "x64-linux";
#endif

// The module file of an interface name, "hAcq" + name + the system's suffix.
std::string ModuleFile(const std::string& name) {
  // "Cam" becomes hAcqCam.so, or hAcqCam.dll on Windows.
  return "hAcq" + name + kModuleSuffix;
}

// Puts in a separator without looking for one at the end of the directory, so the expected path
// for "/dir/" is written out by hand below.
std::string In(const std::string& directory, const std::string& file) {
  return directory + kSeparator + file;
}

TEST_F(LoaderTest, CandidatesFollowTheSearchOrder) {
  const std::string beside = kshost::RuntimeLibraryDirectory();
  ASSERT_FALSE(beside.empty());
  // On Linux this is "/a::/b". The empty entry in the middle must be skipped, not searched as a
  // directory, so two candidates are expected.
  const std::string search_path = std::string("/a") + kListSeparator + kListSeparator + "/b";
  struct Case {
    const char* label;
    std::string name;
    std::string directory;
    // Points into search_path or a literal, so that string has to outlive the table.
    const char* search_path;  // null: unset
    std::vector<std::string> expected;
    // The last two members have defaults, so the rows that do not concern the host's folder can
    // leave them out.
    const char* host_root = nullptr;  // HALCONROOT; null: unset
    const char* host_arch = nullptr;  // HALCONARCH; null: unset
  };
  // The rows fix the precedence. A name that is already a path is taken alone; then comes the
  // given directory, then the search path, and each of these replaces what follows instead of
  // adding to it. Without them, the host's folder is tried first if a root is set, and the
  // runtime's directory last.
  const Case cases[] = {
      {"a path is taken as it stands",
       "/opt/x/libany.so",
       "/ignored",
       "/also/ignored",
       {"/opt/x/libany.so"}},
      {"a relative path too", "./here.so", "", nullptr, {"./here.so"}},
      {"a name in the given directory",
       "Kestrolane",
       "/dir",
       "/env",
       {In("/dir", ModuleFile("Kestrolane"))}},
      {"the directory may end in a slash",
       "Kestrolane",
       "/dir/",
       nullptr,
       {"/dir/" + ModuleFile("Kestrolane")}},
      {"each directory of the search path",
       "Cam",
       "",
       search_path.c_str(),
       {In("/a", ModuleFile("Cam")), In("/b", ModuleFile("Cam"))}},
      {"beside the runtime without a search path",
       "Cam",
       "",
       nullptr,
       {In(beside, ModuleFile("Cam"))}},
      {"an empty search path counts as none", "Cam", "", "", {In(beside, ModuleFile("Cam"))}},
      {"the host's interface folder first, then beside the runtime",
       "Cam",
       "",
       nullptr,
       {In(In(In("/host", kHostModuleFolder), kHostArch), ModuleFile("Cam")),
        In(beside, ModuleFile("Cam"))},
       "/host"},
      {"the host's folder may end in a separator and name its architecture",
       "Cam",
       "",
       nullptr,
       {In(In(In("/host", kHostModuleFolder), "x64-other"), ModuleFile("Cam")),
        In(beside, ModuleFile("Cam"))},
       "/host/",
       "x64-other"},
      {"an empty HALCONROOT counts as none",
       "Cam",
       "",
       nullptr,
       {In(beside, ModuleFile("Cam"))},
       ""},
      {"the search path stands before the host's folder",
       "Cam",
       "",
       "/a",
       {In("/a", ModuleFile("Cam"))},
       "/host"},
      {"so does the given directory",
       "Cam",
       "/dir",
       nullptr,
       {In("/dir", ModuleFile("Cam"))},
       "/host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // All three variables are set or unset for every row, so that values in the environment of
    // whoever runs the tests cannot change the candidates.
    kstest::EnvVarScope search(kshost::kInterfacePathVariable, c.search_path);
    kstest::EnvVarScope root(kshost::kHostRootVariable, c.host_root);
    kstest::EnvVarScope arch(kshost::kHostArchVariable, c.host_arch);
    EXPECT_EQ(kshost::InterfaceCandidates(c.name, c.directory), c.expected);
  }
}

TEST_F(LoaderTest, TheRuntimeDirectoryHoldsTheRuntimeLibrary) {
  EXPECT_TRUE(Exists(In(kshost::RuntimeLibraryDirectory(), kRuntimeFile)))
      << kshost::RuntimeLibraryDirectory();
}

TEST_F(LoaderTest, AMissingFileIsNotFoundAndNamesEveryPathTried) {
  kstest::ScratchDir dir;
  std::unique_ptr<Interface> loaded;
  // A full path is its own single candidate, so the message has that one path to name.
  Result result = kshost::LoadInterface(dir.File(ModuleFile("Nothing")), &loaded);
  EXPECT_EQ(result.status, kshost::kHostInterfaceNotFound);
  EXPECT_NE(result.message.find(dir.File(ModuleFile("Nothing"))), std::string::npos)
      << result.message;
  EXPECT_EQ(loaded, nullptr);

  // Neither directory exists. Both must appear in the message, so that a user can see where the
  // module was looked for.
  kstest::EnvVarScope search(kshost::kInterfacePathVariable,
                             (dir.File("one") + kListSeparator + dir.File("two")).c_str());
  result = kshost::LoadInterface("Nothing", &loaded);
  EXPECT_EQ(result.status, kshost::kHostInterfaceNotFound);
  EXPECT_NE(result.message.find(In(dir.File("one"), ModuleFile("Nothing"))), std::string::npos)
      << result.message;
  EXPECT_NE(result.message.find(In(dir.File("two"), ModuleFile("Nothing"))), std::string::npos)
      << result.message;
}

TEST_F(LoaderTest, AFileThatIsNoLibraryIsNotLoadableWithTheSystemsReason) {
  kstest::ScratchDir dir;
  // The file exists, so the search succeeds and the failure comes from the system's loader. That
  // is why the status differs from that of a missing file.
  kstest::WriteFile(dir.File(ModuleFile("Text")), "not a shared library\n");
  std::unique_ptr<Interface> loaded;
  const Result result = kshost::LoadInterface("Text", &loaded, dir.path());
  EXPECT_EQ(result.status, kshost::kHostInterfaceNotLoadable);
  // The part of the message the runtime forms itself. What follows is the system's wording and
  // varies, so the test asks merely that there is some.
  const std::string prefix = "cannot load " + In(dir.path(), ModuleFile("Text")) + ": ";
  ASSERT_EQ(result.message.compare(0, prefix.size(), prefix), 0) << result.message;
  EXPECT_GT(result.message.size(), prefix.size()) << "the system's reason follows the path";
  EXPECT_EQ(loaded, nullptr);
}

TEST_F(LoaderTest, ALibraryWithoutFGInitIsRefused) {
  // The runtime's own library serves as a module the system can load but that has no FGInit, which
  // singles out the lookup of the entry.
  const std::string library = In(kshost::RuntimeLibraryDirectory(), kRuntimeFile);
  std::unique_ptr<Interface> loaded;
  const Result result = kshost::LoadInterface(library, &loaded);
  EXPECT_EQ(result.status, kshost::kHostNoInitEntry);
  EXPECT_EQ(result.message, library + " exports no FGInit");
  EXPECT_EQ(loaded, nullptr);
}

// Attaches fake::Init directly, without a module file. Its setup also resets the fake, since the
// tests read what FGInit recorded and one of them changes the status it answers.
class AttachTest : public HostServicesTest {
 protected:
  void SetUp() override {
    HostServicesTest::SetUp();
    fake::Reset();
  }
};

TEST_F(AttachTest, FGInitFillsAFreshRecordAndReceivesTheInterfacesHandle) {
  std::unique_ptr<Interface> attached;
  const Result result = kshost::AttachInterface(fake::Init, &attached);
  ASSERT_TRUE(result.ok()) << result.message;
  ASSERT_NE(attached, nullptr);
  // The handle FGInit was given must be the one the interface answers to later, as this is how the
  // two sides refer to the same interface.
  EXPECT_EQ(fake::seen().proc_id, attached->proc_id());
  EXPECT_NE(attached->proc_id(), nullptr);
  EXPECT_EQ(attached->record().instances_max, fake::kSlots);
  EXPECT_STREQ(attached->record().device, "fake_device");
  // FGInit fills in the description of the interface; the instance cells stay null until something
  // is opened.
  EXPECT_EQ(attached->record().instance[0], nullptr);
  // There is no file behind an interface attached from a function, so its path is empty.
  EXPECT_TRUE(attached->path().empty());
}

TEST_F(AttachTest, AnFGInitThatRefusesReportsItsStatusAndText) {
  fake::behaviour().init_status = H_MSG_FAIL;
  std::unique_ptr<Interface> attached;
  const Result result = kshost::AttachInterface(fake::Init, &attached);
  EXPECT_EQ(result.status, H_MSG_FAIL);
  // H_MSG_FAIL has the value 5. The message carries both the number and its text, and no interface
  // is handed out.
  EXPECT_NE(result.message.find("answered 5"), std::string::npos) << result.message;
  EXPECT_NE(result.message.find(kshost::StatusText(H_MSG_FAIL)), std::string::npos)
      << result.message;
  EXPECT_EQ(attached, nullptr);
}

TEST_F(AttachTest, TwoInterfacesHaveTwoHandlesAndTwoRecords) {
  std::unique_ptr<Interface> first;
  std::unique_ptr<Interface> second;
  ASSERT_TRUE(kshost::AttachInterface(fake::Init, &first).ok());
  ASSERT_TRUE(kshost::AttachInterface(fake::Init, &second).ok());
  // Both interfaces come from the same FGInit and are alive at the same time, so a handle or
  // record shared between them would show here.
  EXPECT_NE(first->proc_id(), second->proc_id());
  EXPECT_NE(&first->record(), &second->record());
}

#if defined(KS_FAKE_INTERFACE_PATH)

TEST_F(LoaderTest, AModuleFileRegistersByPathAndByName) {
  const std::string path = KS_FAKE_INTERFACE_PATH;
  // Unset for this test, because a status inherited from the environment would make the module's
  // FGInit refuse.
  kstest::EnvVarScope status(std::string("KS_FAKE_INIT_STATUS"), nullptr);
  std::unique_ptr<Interface> by_path;
  Result result = kshost::LoadInterface(path, &by_path);
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(by_path->path(), path);
  EXPECT_EQ(by_path->record().instances_max, fake::kSlots);
  EXPECT_STREQ(by_path->record().color_space, "FakeGray");

  // Cuts the file name off at the last slash. The module must be named as ModuleFile("Fake") gives
  // it, or the load by name would not find it.
  const std::string directory = path.substr(0, path.find_last_of('/'));
  // by_path is still held, so the same module file is registered a second time beside the first.
  std::unique_ptr<Interface> by_name;
  result = kshost::LoadInterface("Fake", &by_name, directory);
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(by_name->path(), In(directory, ModuleFile("Fake")));
}

TEST_F(LoaderTest, AModuleWhoseFGInitRefusesIsNotKept) {
  // The module takes the status for its FGInit from this variable; "5" is H_MSG_FAIL, the status
  // expected below.
  kstest::EnvVarScope status(std::string("KS_FAKE_INIT_STATUS"), "5");
  std::unique_ptr<Interface> loaded;
  const Result result = kshost::LoadInterface(KS_FAKE_INTERFACE_PATH, &loaded);
  EXPECT_EQ(result.status, H_MSG_FAIL);
  // Unlike an attached function, a loaded module has a file, and the message must say which one
  // refused.
  EXPECT_NE(result.message.find(KS_FAKE_INTERFACE_PATH), std::string::npos) << result.message;
  EXPECT_EQ(loaded, nullptr);
}

#else

// Without the module the test of the same name is reported as skipped, so its absence stays
// visible in the results.
TEST_F(LoaderTest, AModuleFileRegistersByPathAndByName) {
  GTEST_SKIP() << "the fake interface module is not part of this build "
                  "(tests/runtime/fake_interface is not added)";
}

#endif

}  // namespace
