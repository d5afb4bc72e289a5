// Finding, loading and binding the camera library, and the languages read at start-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "camlib/camera_library.h"
#include "camlib/camera_table.h"
#include "platform/platform.h"
#include "sim/camera/sim_control.h"
#include "tests/support/env_var_scope.h"
#include "tests/support/loaded_library.h"
#include "tests/support/registry_file.h"
#if defined(_WIN32)
#include "platform/win32/windows_api.h"
#endif

namespace {

// One message box as the loader showed it. Both texts are copied into strings, so a test can
// examine them after the call that raised the box has returned.
struct Box {
  std::string text;
  std::string caption;
};
std::vector<Box> g_boxes;

// The sink is handed over as a plain function pointer and can carry no fixture with it, which is
// why the boxes gather in a global. The third argument is dropped; no test looks at it.
void RecordBox(const char* text, const char* caption, unsigned) {
  g_boxes.push_back({text, caption});
}

// Shared ground for the loader tests: each starts with no recorded boxes, its own registry path in
// a scratch directory and a reset simulator. A test describes a registry, installs it with
// WriteRegistry, then calls the loader and inspects the global handle, table, language and boxes.
class LoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    // The list outlives a fixture object, so boxes from an earlier test would otherwise spoil the
    // counts that tests make.
    g_boxes.clear();
    platform::SetMessageBoxSink(&RecordBox);
    registry_path_ = scratch_.File("registry.reg");
    KsSimReset();
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body at once but TearDown still runs, so the library is
    // released here whatever point the test reached. Tests that never loaded anything come through
    // here too, so freeing with nothing loaded must stay harmless.
    FreeCameraLibrary();
    platform::SetMessageBoxSink(nullptr);
    kstest::RemoveModuleRegistry();
  }
  void WriteRegistry(const kstest::ModuleRegistry& registry) {
    kstest::InstallModuleRegistry(registry, registry_path_);
  }
  kstest::ModuleRegistry WithSdkPath(const std::string& dir) {
    kstest::ModuleRegistry registry;
    registry.sdk_path = dir;
    return registry;
  }

  kstest::ScratchDir scratch_;
  std::string registry_path_;
};

TEST_F(LoaderTest, LoadsAndBindsTheLibraryNamedBySdkPath) {
  WriteRegistry(WithSdkPath(KS_CAMLIB_DIR));
  ASSERT_EQ(LoadCameraLibrary(), kLibraryLoaded);
  EXPECT_NE(g_LibraryHandle, nullptr);
  EXPECT_TRUE(g_boxes.empty());
  // The entries are the library's own functions, not stand-ins.
  int count = 256;
  // The count goes in as the room in this array, 256 entries, and comes back as the number of
  // devices found, so the two must be changed together.
  CameraDeviceInfo devices[256];
  EXPECT_EQ(g_Camera.CameraEnumerateDevice(devices, &count), kCameraStatusSuccess);
  EXPECT_GT(count, 0);
  EXPECT_EQ(reinterpret_cast<void*>(g_Camera.CameraGetCapability),
            platform::GetProcAddress(g_LibraryHandle, "CameraGetCapability"));
}

TEST_F(LoaderTest, LanguagesAreExactTexts) {
  struct Case {
    const char* text;
    int32_t language;
  };
  const Case cases[] = {
      {"Chinese", kLanguageChinese},      {"TradChinese", kLanguageTradChinese},
      {"chinese", kLanguageEnglish},      {"CHINESE", kLanguageEnglish},
      {"Chinese ", kLanguageEnglish},     {" Chinese", kLanguageEnglish},
      {"TradChinese2", kLanguageEnglish}, {"tradchinese", kLanguageEnglish},
      {"English", kLanguageEnglish},      {"", kLanguageEnglish},
  };
  // Each text is stored under both keys, so one pass checks both readers. Matching is by whole
  // text and case: "Chinese" is recognised, while "Chinese " with a trailing space falls back to
  // English.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    kstest::ModuleRegistry registry = WithSdkPath(KS_CAMLIB_DIR);
    registry.loader_language = c.text;
    registry.message_language = c.text;
    WriteRegistry(registry);
    ASSERT_EQ(LoadCameraLibrary(), kLibraryLoaded);
    EXPECT_EQ(g_LoaderLanguage, c.language);
    EXPECT_EQ(ReadMessageLanguage(), c.language);
    // Every round has to start unloaded, so that the next load reads the registry that was just
    // written.
    FreeCameraLibrary();
  }
}

TEST_F(LoaderTest, TheTwoLanguagesComeFromTheirOwnKeys) {
  // The two keys disagree on purpose: the message key says TradChinese and the loader key says
  // nothing. A reader that looked in the wrong key would swap the results. The caption alone would
  // not show it, since TradChinese also gives "Error"; the check of g_LoaderLanguage does.
  kstest::ModuleRegistry registry = WithSdkPath("/nonexistent");
  registry.message_language = "TradChinese";  // Settings: messages
  WriteRegistry(registry);                    // Settings_X64 has no Language
  EXPECT_EQ(ReadMessageLanguage(), kLanguageTradChinese);
  EXPECT_EQ(LoadCameraLibrary(), kLibraryLoadFailed);
  EXPECT_EQ(g_LoaderLanguage, kLanguageEnglish);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].caption, "Error");
}

TEST_F(LoaderTest, MissingLanguageValuesReadAsEnglish) {
  WriteRegistry(WithSdkPath(KS_CAMLIB_DIR));
  ASSERT_EQ(LoadCameraLibrary(), kLibraryLoaded);
  EXPECT_EQ(g_LoaderLanguage, kLanguageEnglish);
  EXPECT_EQ(ReadMessageLanguage(), kLanguageEnglish);
}

#if !defined(_WIN32)
// Registry files without a usable company (on Windows, the start-up tests take away the company).
TEST_F(LoaderTest, NoCompanyFailsSilently) {
  struct Case {
    const char* name;
    std::string registry;
  };
  const std::string header = "Windows Registry Editor Version 5.00\n\n";
  const std::string key = "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido]\n";
  // The last two cases sit on either side of the terminator rule. Sixty-four letters stored as
  // text need 65 bytes with their terminator; the byte form lists "6b" exactly 64 times, so it has
  // the right size but no zero byte to end it.
  const Case cases[] = {
      {"no file", ""},
      {"no maker key", header},
      {"no Company value", header + key + "\"Other\"=\"x\"\n"},
      {"Company longer than 64 bytes",
       header + key + "\"Company\"=\"" + std::string(64, 'k') + "\"\n"},
      {"Company filling 64 bytes without terminator", header + key + "\"Company\"=hex(1):" +
                                                          [] {
                                                            std::string bytes;
                                                            for (int i = 0; i < 64; ++i)
                                                              bytes += i ? ",6b" : "6b";
                                                            return bytes;
                                                          }() +
                                                          "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These files are written by hand because WriteRegistry goes through a ModuleRegistry
    // description. The variable must therefore be set here, to point the module at the path.
    kstest::SetEnv("KESTROLANE_REGISTRY", registry_path_);
    // An empty text means that the file is absent, not that it exists with nothing in it. The
    // result of the removal is ignored, as there may be nothing to remove.
    if (c.registry.empty()) {
      std::remove(registry_path_.c_str());
    } else {
      kstest::WriteFile(registry_path_, c.registry);
    }
    EXPECT_EQ(LoadCameraLibrary(), kLibraryNotRegistered);
    EXPECT_EQ(ReadMessageLanguage(), kLanguageEnglish);
    // Without a company the loader answers kLibraryNotRegistered and stays quiet, unlike a failed
    // load, which raises one box.
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(g_LibraryHandle, nullptr);
  }
}
#endif

TEST_F(LoaderTest, CompanyOfSixtyThreeCharactersIsAccepted) {
  kstest::ModuleRegistry registry = WithSdkPath(KS_CAMLIB_DIR);
  // Sixty-three characters and a terminator make 64 bytes, the longest company that is accepted;
  // one character more is refused.
  registry.company = std::string(63, 'k');
  WriteRegistry(registry);
  EXPECT_EQ(LoadCameraLibrary(), kLibraryLoaded);
}

TEST_F(LoaderTest, WithoutSdkPathTheLibraryIsLookedForInTheCurrentDirectory) {
  // The current directory belongs to the whole process, so it is saved here and put back before
  // the first ASSERT. An ASSERT that failed earlier would return and leave later tests running in
  // the wrong directory.
  const std::filesystem::path previous = std::filesystem::current_path();
  kstest::ModuleRegistry registry;  // no SdkPath
  WriteRegistry(registry);

  std::filesystem::current_path(KS_CAMLIB_DIR);
  EXPECT_EQ(LoadCameraLibrary(), kLibraryLoaded);
  // The first library is released so that the second attempt has to search again from the scratch
  // directory, where there is none.
  FreeCameraLibrary();

  std::filesystem::current_path(scratch_.path());
  // The directory as the system spells it (on Windows with its drive and backslashes).
  const std::string current = std::filesystem::current_path().string();
  EXPECT_EQ(LoadCameraLibrary(), kLibraryLoadFailed);
  std::filesystem::current_path(previous);
  // One box in total also proves that the successful load above raised none.
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].text.find("[" + kstest::CameraLibraryIn(current) + "]"), std::string::npos)
      << g_boxes[0].text;
}

TEST_F(LoaderTest, FailureMessageInTheLoaderLanguage) {
  struct Case {
    const char* language;  // Settings_X64 Language; nullptr: none
    std::string text;
    std::string caption;
  };
  // SdkPath ends in a separator.
  const std::string path =
      std::string("/nonexistent/dir/") + platform::kPathSeparator + platform::kCameraLibraryFile;
  // The loader adds its separator without looking at the end of SdkPath, so the expected path
  // holds two in a row, as in "/nonexistent/dir//" before the file name. TradChinese gets the same
  // text as no language at all; only Chinese has its own, compared byte for byte.
  const Case cases[] = {
      {nullptr,
       "Failed to load file[" + path +
           "] ,put the file on the directory or re-install the platform and try again!  Err 126",
       "Error"},
      {"TradChinese",
       "Failed to load file[" + path +
           "] ,put the file on the directory or re-install the platform and try again!  Err 126",
       "Error"},
      {"Chinese",
       "\xCE\xC4\xBC\xFE[" + path +
           "]\xBC\xD3\xD4\xD8\xCA\xA7\xB0\xDC ,\xC7\xEB\xC8\xB7\xC8\xCF\xB8\xC3\xC2\xB7\xBE\xB6\xB4"
           "\xE6\xD4\xDA\xB8\xC3\xCE\xC4\xBC\xFE\xBB\xF2\xD5\xDF\xD6\xD8\xD0\xC2\xBD\xF8\xD0\xD0"
           "\xB0"
           "\xB2\xD7\xB0! Err 126",
       "\xB4\xED\xCE\xF3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language ? c.language : "none");
    g_boxes.clear();
    kstest::ModuleRegistry registry = WithSdkPath("/nonexistent/dir/");
    // A null language leaves the field unset, which tests a missing value and not an empty one.
    if (c.language) registry.loader_language = c.language;
    WriteRegistry(registry);
    EXPECT_EQ(LoadCameraLibrary(), kLibraryLoadFailed);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, c.text);
    EXPECT_EQ(g_boxes[0].caption, c.caption);
    EXPECT_EQ(g_LibraryHandle, nullptr);
  }
}

TEST_F(LoaderTest, LongestDirectoryIsALoadFailureNotAnOverrun) {
  // With its terminator this path takes 260 bytes, the most that SdkPath may have; the next test
  // begins one byte further on. Adding the separator and file name makes the full path longer than
  // that, and it must still be reported.
  WriteRegistry(WithSdkPath("/" + std::string(258, 'd')));  // 259 bytes
  EXPECT_EQ(LoadCameraLibrary(), kLibraryLoadFailed);
  ASSERT_EQ(g_boxes.size(), 1u);
  // The search leaves out the leading slash and includes the closing bracket, so it passes only if
  // the message holds the path through to its end.
  EXPECT_NE(g_boxes[0].text.find(kstest::CameraLibraryIn(std::string(258, 'd')) + "]"),
            std::string::npos);
}

// A folder that is named but does not fit is no reason to look elsewhere: with a library
// planted in the current directory the load still fails, with the message naming the long path.
TEST_F(LoaderTest, SdkPathLongerThanItsBufferFailsTheLoad) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(KS_CAMLIB_DIR);
  // 260 is the first length that does not fit, because the terminator makes it 261 bytes. 300 is
  // clearly too long but still partly shown, and 2000 is too long for the message as well.
  for (const size_t length : {size_t{260}, size_t{300}, size_t{2000}}) {
    SCOPED_TRACE(length);
    g_boxes.clear();
    const std::string directory = "/" + std::string(length - 1, 'd');
    WriteRegistry(WithSdkPath(directory));
    EXPECT_EQ(LoadCameraLibrary(), kLibraryLoadFailed);
    EXPECT_EQ(g_LibraryHandle, nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].text.find("Err 234"), std::string::npos) << g_boxes[0].text;
    // The message has room for the start of a long path; one longer still is left out.
    const std::string shown =
        length < 1000 ? "[" + directory.substr(0, 200) : "[" + kstest::CameraLibraryIn("...") + "]";
    EXPECT_NE(g_boxes[0].text.find(shown), std::string::npos) << g_boxes[0].text;
  }
  std::filesystem::current_path(previous);
}

// The kinds of value SdkPath may be stored as, each written where the module reads it.
enum class SdkPathKind { kNumber, kBytes, kTextList, kExpandable };

#if defined(_WIN32)
// The ASSERT here ends only this helper, not the test that called it. The key is opened if it
// exists and created if not.
void WriteSdkPath(SdkPathKind kind, const std::string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kestrolane\\Settings_X64", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD number = 42;
  // A text list ends with an empty string, so the single entry needs its own terminator and then
  // one more.
  const std::string list = text + '\0' + '\0';
  struct Form {
    DWORD type;
    const void* data;
    size_t size;
  };
  // The size of each form counts exactly what is stored: the byte form has no terminator, while
  // the expandable text adds one for it.
  const Form forms[] = {{REG_DWORD, &number, sizeof number},
                        {REG_BINARY, text.data(), text.size()},
                        {REG_MULTI_SZ, list.data(), list.size()},
                        {REG_EXPAND_SZ, text.c_str(), text.size() + 1}};
  const Form& form = forms[static_cast<int>(kind)];
  EXPECT_EQ(RegSetValueExA(key, "SdkPath", 0, form.type, static_cast<const BYTE*>(form.data),
                           static_cast<DWORD>(form.size)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}
#else
// The export form's byte list of an ASCII text in UTF-16LE, terminated.
std::string Utf16LeBytes(const std::string& text) {
  std::string list;
  // The terminator is encoded along with the text, so "/" becomes "2f,00,00,00". An item such as
  // ",2f,00" takes six characters and fits the buffer of eight; that holds for ASCII only, since a
  // negative char would print more digits.
  for (const char c : text + '\0') {
    char item[8];
    std::snprintf(item, sizeof item, "%s%02x,00", list.empty() ? "" : ",", c);
    list += item;
  }
  return list;
}
#endif

class SdkPathKindTest : public LoaderTest {
 protected:
  // The registry with SdkPath stored as `kind` holding `text`.
  void WriteRegistryWithSdkPath(SdkPathKind kind, const std::string& text) {
    kstest::ModuleRegistry registry;
#if defined(_WIN32)
    // The registry is installed first without SdkPath, and the value is then added in the wanted
    // type, which ModuleRegistry is not used to express here.
    WriteRegistry(registry);
    WriteSdkPath(kind, text);
#else
    // The number 2a is 42, as in the Windows table. The list form passes a text that already ends
    // in a zero, and Utf16LeBytes adds the second one that closes the list.
    const std::string forms[] = {"dword:0000002a", "hex:2f,00",
                                 "hex(7):" + Utf16LeBytes(text + '\0'),
                                 "hex(2):" + Utf16LeBytes(text)};
    // The generated key is switched off because the extra text below writes the same key by hand,
    // with SdkPath in the chosen form.
    registry.settings_x64_key = false;
    registry.extra = "\n[HKEY_LOCAL_MACHINE\\Software\\Kestrolane\\Settings_X64]\n\"SdkPath\"=" +
                     forms[static_cast<int>(kind)] + "\n";
    WriteRegistry(registry);
#endif
  }
};

// A SdkPath that holds no text is not a missing one: the library in the current directory (here
// the simulated one, standing for a planted copy) must not be loaded instead.
TEST_F(SdkPathKindTest, ASdkPathThatIsNoTextFailsTheLoad) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(KS_CAMLIB_DIR);
  for (const SdkPathKind kind :
       {SdkPathKind::kNumber, SdkPathKind::kBytes, SdkPathKind::kTextList}) {
    SCOPED_TRACE(static_cast<int>(kind));
    g_boxes.clear();
    // The current directory holds a library that would load, so a loader that took the value for
    // missing and fell back would succeed and be caught here.
    WriteRegistryWithSdkPath(kind, KS_CAMLIB_DIR);
    EXPECT_EQ(LoadCameraLibrary(), kLibraryLoadFailed);
    EXPECT_EQ(g_LibraryHandle, nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].text.find("Err 1630"), std::string::npos) << g_boxes[0].text;
    // The checks on the result do not stop the loop, so a library loaded against expectation is
    // released before the next kind is tried.
    FreeCameraLibrary();
  }
  std::filesystem::current_path(previous);
}

// An expandable SdkPath, as the system's registry editor stores a path with %NAME% in it, names
// the folder the environment gives it; a name the environment lacks stays in the path.
TEST_F(SdkPathKindTest, AnExpandableSdkPathTakesTheEnvironmentsValues) {
  const std::filesystem::path previous = std::filesystem::current_path();
  kstest::EnvVarScope folder("KS_TEST_CAMLIB", KS_CAMLIB_DIR);
  kstest::EnvVarScope unset("KS_TEST_UNSET", nullptr);
  // The scratch directory has no library, so this load can succeed only through the expanded
  // variable.
  std::filesystem::current_path(scratch_.path());
  WriteRegistryWithSdkPath(SdkPathKind::kExpandable, "%KS_TEST_CAMLIB%");
  EXPECT_EQ(LoadCameraLibrary(), kLibraryLoaded);
  EXPECT_TRUE(g_boxes.empty());
  FreeCameraLibrary();

  // Now the current directory does have one, so the failure shows that an unexpanded name does not
  // lead the loader back to it.
  std::filesystem::current_path(KS_CAMLIB_DIR);
  WriteRegistryWithSdkPath(SdkPathKind::kExpandable, "%KS_TEST_UNSET%");
  EXPECT_EQ(LoadCameraLibrary(), kLibraryLoadFailed);
  std::filesystem::current_path(previous);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].text.find("[" + kstest::CameraLibraryIn("%KS_TEST_UNSET%") + "]"),
            std::string::npos)
      << g_boxes[0].text;
}

#if !defined(_WIN32)
// The registry file as the system's registry editor exports it by default: UTF-16LE, CR LF.
TEST_F(LoaderTest, AUtf16LeRegistryFileLoads) {
  std::string text = kstest::RegistryText(WithSdkPath(KS_CAMLIB_DIR));
  // The file opens with the byte order mark FF FE. Each character then gets a zero byte after it,
  // and a line feed becomes 0d 00 0a 00. The length given with "\r\0" keeps its zero, which a
  // plain literal would lose.
  std::string file = "\xFF\xFE";
  for (const char c : text) {
    if (c == '\n') file += std::string("\r\0", 2);
    file += std::string{c, '\0'};
  }
  kstest::SetEnv("KESTROLANE_REGISTRY", registry_path_);
  kstest::WriteFile(registry_path_, file);
  EXPECT_EQ(LoadCameraLibrary(), kLibraryLoaded);
  EXPECT_TRUE(g_boxes.empty());
}
#endif

// Without SdkPath the current directory is used only when it can be read whole: cut short it
// would name another folder.
TEST_F(LoaderTest, CurrentDirectoryLongerThanItsBufferFailsTheLoad) {
  const std::filesystem::path previous = std::filesystem::current_path();
  kstest::ModuleRegistry registry;  // no SdkPath
  WriteRegistry(registry);
  std::filesystem::path deep = scratch_.path();
  // Each round adds a separator and 40 letters, so a scratch path of 30 characters grows to 317 in
  // seven rounds. Going in steps keeps every single name short enough for the file system.
  while (deep.string().size() < 300) {
    deep /= std::string(40, 'c');
    ASSERT_TRUE(std::filesystem::create_directory(deep)) << deep;
  }
  std::filesystem::current_path(deep);
  EXPECT_EQ(LoadCameraLibrary(), kLibraryLoadFailed);
  std::filesystem::current_path(previous);
  ASSERT_EQ(g_boxes.size(), 1u);
  // The folder appears as "." because no complete name for it could be had.
  EXPECT_NE(g_boxes[0].text.find("[" + kstest::CameraLibraryIn(".") + "] "), std::string::npos)
      << g_boxes[0].text;
#if defined(_WIN32)
  // The system may refuse to spell such a directory in the ANSI call at all (Wine answers 206,
  // the name is too long) instead of giving the size needed.
  const bool refused = g_boxes[0].text.find("Err 206") != std::string::npos ||
                       g_boxes[0].text.find("Err 234") != std::string::npos;
  EXPECT_TRUE(refused) << g_boxes[0].text;
#else
  EXPECT_NE(g_boxes[0].text.find("Err 234"), std::string::npos) << g_boxes[0].text;
#endif
}

TEST_F(LoaderTest, MissingSettingsKeysAreCreatedEmpty) {
  kstest::ModuleRegistry registry;
  registry.company = "Maker";
  registry.settings_x64_key = false;
  registry.settings_key = false;
  WriteRegistry(registry);
#if !defined(_WIN32)
  const std::string before = kstest::ReadFile(registry_path_);
#endif

  // The answers do not matter here; the calls are made for the keys they create along the way.
  LoadCameraLibrary();
  ReadMessageLanguage();

  for (const char* key : {"Software\\Maker\\Settings_X64", "Software\\Maker\\Settings"}) {
    SCOPED_TRACE(key);
    platform::RegistryKey opened = nullptr;
    ASSERT_EQ(platform::RegOpenKey(platform::RegistryRoot::kLocalMachine, key, &opened),
              platform::kSuccess);
    char value[260];
    uint32_t size = sizeof value;
    // Opening the key and then failing to find the value tells an empty key apart from a missing
    // one.
    EXPECT_EQ(platform::RegQueryString(opened, "SdkPath", value, &size), platform::kFileNotFound);
    platform::RegCloseKey(opened);
  }
#if !defined(_WIN32)
  const std::string after = kstest::ReadFile(registry_path_);
  // Only the first part, as long as the old file, is compared, so new keys may be added after it
  // but nothing before may change.
  EXPECT_EQ(after.compare(0, before.size(), before), 0) << "the existing lines are kept";
#endif
}

TEST_F(LoaderTest, APartialLibraryLoadsAndBindsWhatItExports) {
  WriteRegistry(WithSdkPath(KS_PARTIAL_CAMLIB_DIR));
  ASSERT_EQ(LoadCameraLibrary(), kLibraryLoaded);

  size_t bound = 0;
  // The table is read as a plain array of pointers, so its members must stay in the same order as
  // kCameraFunctionNames and kCameraFunctionCalled.
  const void* const* entries = reinterpret_cast<const void* const*>(&g_Camera);
  for (size_t i = 0; i < kCameraFunctionCount; ++i) {
    void* entry = platform::GetProcAddress(g_LibraryHandle, kCameraFunctionNames[i]);
    const bool exported = entry != nullptr;
    bound += exported;
    if (exported) {
      EXPECT_EQ(entries[i], entry) << kCameraFunctionNames[i];
    } else if (!kCameraFunctionCalled[i]) {
      EXPECT_EQ(entries[i], nullptr) << kCameraFunctionNames[i];
    }
  }
  // The fixed count keeps the loop from passing on a library that exports nothing.
  EXPECT_EQ(bound, 4u);

  // A called entry the library lacks answers a failure and leaves its outputs alone.
  CameraCapability capability;
  // The fill pattern makes any write visible: four untouched bytes of A5 read back as A5A5A5A5.
  std::memset(&capability, 0xA5, sizeof capability);
  EXPECT_EQ(g_Camera.CameraGetCapability(1, &capability), kCameraStatusNotExported);
  EXPECT_EQ(capability.sensor_width, static_cast<int32_t>(0xA5A5A5A5));
  int mode = 7;
  EXPECT_NE(g_Camera.CameraGetTriggerMode(1, &mode), kCameraStatusSuccess);
  EXPECT_EQ(mode, 7);
}

TEST_F(LoaderTest, FreeingReleasesTheLibraryAndReturnsTheTableToStandIns) {
  WriteRegistry(WithSdkPath(KS_PARTIAL_CAMLIB_DIR));
  ASSERT_EQ(LoadCameraLibrary(), kLibraryLoaded);
  const std::string partial = kstest::CameraLibraryIn(KS_PARTIAL_CAMLIB_DIR);
  // Checking that the library is present first gives the later check its meaning; otherwise a
  // wrong path would pass as unloaded.
  ASSERT_TRUE(kstest::IsLoaded(partial));
  EXPECT_EQ(FreeCameraLibrary(), 0);
  EXPECT_EQ(g_LibraryHandle, nullptr);
  EXPECT_FALSE(kstest::IsLoaded(partial)) << "still loaded";
  int count = 256;
  EXPECT_EQ(g_Camera.CameraEnumerateDevice(nullptr, &count), kCameraStatusNotExported);
  EXPECT_EQ(FreeCameraLibrary(), 0) << "a second free is harmless";
}

}  // namespace
