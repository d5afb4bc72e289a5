// The Win32 platform layer over the system itself: the registry under HKEY_LOCAL_MACHINE,
// dynamic loading and its error numbers, as the module relies on them.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/win32/windows_api.h"
#include "tests/support/registry_file.h"

namespace kstest {
namespace {

// Lies under the real HKEY_LOCAL_MACHINE, so the tests need the right to write there, and
// everything below this key is deleted by them.
constexpr const char* kTestKey = "Software\\KestrolanePlatformTest";

// Gives each test an absent key to start from. Tests that run at the same time on one machine
// would disturb each other, since they share the one key.
class Win32RegistryTest : public testing::Test {
 protected:
  // Deletes before the test as well, in case a run that was cut short left the key behind. The
  // result is ignored because the key is usually absent.
  void SetUp() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestKey); }
  void TearDown() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestKey); }

  // Writes a value of any kind with the system's own call.
  static void SetValue(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    // Opens the key if it exists, so several calls in one test add values to the same key. A
    // failed ASSERT leaves only this helper, and the test goes on after it.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // EXPECT instead of ASSERT, so that the key is closed even when the write fails.
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(Win32RegistryTest, AMissingKeyIsNotFoundAndCreatingItMakesItEmpty) {
  // A non-null dummy, so that the null check below shows that the failed open cleared it.
  platform::RegistryKey key = reinterpret_cast<platform::RegistryKey>(1);
  EXPECT_EQ(platform::RegOpenKey(platform::RegistryRoot::kLocalMachine, kTestKey, &key),
            platform::kFileNotFound);
  EXPECT_EQ(key, nullptr) << "no handle on failure";

  ASSERT_EQ(platform::RegCreateKey(platform::RegistryRoot::kLocalMachine, kTestKey, &key),
            platform::kSuccess);
  char buffer[16];
  uint32_t size = sizeof buffer;
  // The key is open but has no values: "not found" here speaks of the value, while from RegOpenKey
  // it speaks of the key.
  EXPECT_EQ(platform::RegQueryString(key, "SdkPath", buffer, &size), platform::kFileNotFound);
  EXPECT_EQ(platform::RegCloseKey(key), platform::kSuccess);

  // It stays: an open now finds it.
  ASSERT_EQ(platform::RegOpenKey(platform::RegistryRoot::kLocalMachine, kTestKey, &key),
            platform::kSuccess);
  EXPECT_EQ(platform::RegCloseKey(key), platform::kSuccess);
}

TEST_F(Win32RegistryTest, StringsReadWithTheirTerminatorAndTooLongOnesAnswerMoreData) {
  const std::string path = "C:\\Program Files\\Kestrolane\\SDK";
  // The system stores the size it is told, so the terminator has to be counted in.
  SetValue("SdkPath", REG_SZ, path.c_str(), static_cast<DWORD>(path.size() + 1));
  platform::RegistryKey key = nullptr;
  ASSERT_EQ(platform::RegOpenKey(platform::RegistryRoot::kLocalMachine, kTestKey, &key),
            platform::kSuccess);

  char buffer[260] = {};
  uint32_t size = sizeof buffer;
  ASSERT_EQ(platform::RegQueryString(key, "sdkpath", buffer, &size), platform::kSuccess)
      << "value names ignore letter case";
  EXPECT_EQ(std::string(buffer), path);
  EXPECT_EQ(size, path.size() + 1);

  char small[8];
  size = sizeof small;
  // The path has 31 characters, so 32 bytes are needed where 8 are offered; the size comes back as
  // the 32.
  EXPECT_EQ(platform::RegQueryString(key, "SdkPath", small, &size), platform::kMoreData);
  EXPECT_EQ(size, path.size() + 1) << "the size needed";

  EXPECT_EQ(platform::RegCloseKey(key), platform::kSuccess);
}

// A value that is there but holds no text is not a missing one.
TEST_F(Win32RegistryTest, ValuesOfOtherKindsAnswerUnsupportedType) {
  // The type decides, not the bytes: "Blob" would look like a path but is stored as binary. "List"
  // is one string with its terminator and the NUL that ends the list, 5 bytes in all.
  SetValue("Count", REG_DWORD, "\x2a\0\0\0", 4);
  SetValue("Blob", REG_BINARY, "C:\\", 3);
  SetValue("List", REG_MULTI_SZ, "C:\\\0\0", 5);
  platform::RegistryKey key = nullptr;
  ASSERT_EQ(platform::RegOpenKey(platform::RegistryRoot::kLocalMachine, kTestKey, &key),
            platform::kSuccess);
  for (const char* name : {"Count", "Blob", "List"}) {
    char buffer[260] = {};
    // Set anew for each value because the call takes the buffer's size in this variable and may
    // write to it.
    uint32_t size = sizeof buffer;
    EXPECT_EQ(platform::RegQueryString(key, name, buffer, &size), platform::kUnsupportedType)
        << name;
    EXPECT_EQ(platform::GetLastError(), static_cast<uint32_t>(platform::kUnsupportedType)) << name;
  }
  EXPECT_EQ(platform::RegCloseKey(key), platform::kSuccess);
}

TEST_F(Win32RegistryTest, ExpandableStringsReadExpanded) {
  ASSERT_TRUE(SetEnvironmentVariableA("KS_TEST_FOLDER", "C:\\Program Files\\Kestrolane"));
  const std::string stored = "%KS_TEST_FOLDER%\\SDK";
  const std::string expanded = "C:\\Program Files\\Kestrolane\\SDK";
  SetValue("SdkPath", REG_EXPAND_SZ, stored.c_str(), static_cast<DWORD>(stored.size() + 1));
  // The 16 bytes are 15 characters and the terminator.
  SetValue("Unset", REG_EXPAND_SZ, "%KS_TEST_UNSET%", 16);
  platform::RegistryKey key = nullptr;
  ASSERT_EQ(platform::RegOpenKey(platform::RegistryRoot::kLocalMachine, kTestKey, &key),
            platform::kSuccess);

  char buffer[260] = {};
  uint32_t size = sizeof buffer;
  ASSERT_EQ(platform::RegQueryString(key, "SdkPath", buffer, &size), platform::kSuccess);
  EXPECT_EQ(std::string(buffer), expanded);
  EXPECT_EQ(size, expanded.size() + 1);

  // The size asked for is the expanded one, larger here than the value stored.
  char small[24];
  // Chosen to lie between the two lengths: the stored text takes 21 bytes and would fit into 24,
  // the expanded one takes 32 and does not. Comparing the buffer with the stored size would
  // wrongly succeed here.
  size = sizeof small;
  EXPECT_EQ(platform::RegQueryString(key, "SdkPath", small, &size), platform::kMoreData);
  EXPECT_EQ(size, expanded.size() + 1);

  // The variable holds the needed 32 from the call before, so the true buffer size has to be put
  // back.
  size = sizeof buffer;
  ASSERT_EQ(platform::RegQueryString(key, "Unset", buffer, &size), platform::kSuccess);
  EXPECT_EQ(std::string(buffer), "%KS_TEST_UNSET%") << "a name not set stays";
  EXPECT_EQ(platform::RegCloseKey(key), platform::kSuccess);
  // A null value removes the variable from the process, so later tests do not see it.
  SetEnvironmentVariableA("KS_TEST_FOLDER", nullptr);
}

TEST(Win32DynamicLibrary, LoadFailuresAnswerTheSystemsErrors) {
  ScratchDir dir;
  // A file that exists but is no program image, to tell a bad format apart from a missing file.
  WriteFile(dir.File("notes.dll"), "not a library\n");
  EXPECT_EQ(platform::LoadLibrary((dir.path() + "\\KSCAMSDK_X64.dll").c_str()), nullptr);
  EXPECT_EQ(platform::GetLastError(), 126u);  // ERROR_MOD_NOT_FOUND
  EXPECT_EQ(platform::LoadLibrary(dir.File("notes.dll").c_str()), nullptr);
  EXPECT_EQ(platform::GetLastError(), 193u);  // ERROR_BAD_EXE_FORMAT
}

TEST(Win32DynamicLibrary, LoadsLooksUpAndFrees) {
  // This library is present in every Windows process, so the test needs no file of its own, and
  // freeing it gives back only the reference taken here.
  platform::LibraryHandle library = platform::LoadLibrary("kernel32.dll");
  ASSERT_NE(library, nullptr);
  EXPECT_NE(platform::GetProcAddress(library, "GetTickCount"), nullptr);
  EXPECT_EQ(platform::GetProcAddress(library, "KsNoSuchFunction"), nullptr);
  EXPECT_EQ(platform::GetLastError(), 127u);  // ERROR_PROC_NOT_FOUND
  EXPECT_EQ(platform::GetProcAddress(nullptr, "GetTickCount"), nullptr);
  EXPECT_TRUE(platform::FreeLibrary(library));
}

TEST(Win32DynamicLibrary, FileNamesMatchThePlatform) {
  EXPECT_STREQ(platform::kCameraLibraryFile, "KSCAMSDK_X64.dll");
  EXPECT_STREQ(platform::kPathSeparator, "\\");
}

TEST(Win32ModulePath, TheProgramAndTheCurrentDirectory) {
  char program[MAX_PATH];
  const uint32_t length = platform::GetModuleFileName(nullptr, program, sizeof program);
  ASSERT_GT(length, 0u);
  // The name has 18 characters, so finding it at length - 18 means the path ends with it. Renaming
  // the test program breaks this line.
  EXPECT_EQ(std::string(program, length).rfind("platform_tests.exe"), length - 18);

  char directory[MAX_PATH];
  // The size comes before the buffer here, the other way round from GetModuleFileName above.
  const uint32_t directory_length = platform::GetCurrentDirectory(sizeof directory, directory);
  ASSERT_GT(directory_length, 0u);
  EXPECT_EQ(std::string(directory, directory_length).find('/'), std::string::npos)
      << "the system's spelling: " << directory;
}

}  // namespace
}  // namespace kstest
