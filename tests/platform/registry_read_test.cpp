#include <ostream>
#include <string>

#include "tests/platform/registry_fixture.h"

namespace kstest {
namespace {

using platform::kFileNotFound;
using platform::kInvalidParameter;
using platform::kMoreData;
using platform::kSuccess;

struct ValueCase {
  const char* name;
  std::string file;
  const char* sub_key;
  const char* value_name;
  std::string expected;  // The value's bytes as the call copies them.
};
void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.name;
}

class RegistryValueRead : public RegistryTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(RegistryValueRead, CopiesTheValueBytesAndSize) {
  const ValueCase& c = GetParam();
  Write(c.file);
  StringRead read = Read(c.sub_key, c.value_name, static_cast<uint32_t>(c.expected.size()) + 16);
  ASSERT_EQ(read.status, kSuccess);
  EXPECT_EQ(read.size, c.expected.size());
  EXPECT_EQ(read.bytes.substr(0, read.size), c.expected);
  EXPECT_EQ(read.bytes[read.size], 'Z') << "wrote past the value";
}

const std::string kCompanyKey = "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido]\n";

INSTANTIATE_TEST_SUITE_P(
    Values, RegistryValueRead,
    testing::Values(
        ValueCase{"QuotedStringHasTerminator", kHeader + kCompanyKey + "\"Company\"=\"Maker\"\n",
                  "Software\\Vazavezu Rivido", "Company", std::string("Maker\0", 6)},
        ValueCase{"EscapesAreUndone",
                  kHeader + "[HKEY_LOCAL_MACHINE\\Software\\M\\Settings_X64]\n"
                            "\"SdkPath\"=\"C:\\\\Program Files\\\\\\\"M\\\"\\\\\"\n",
                  "Software\\M\\Settings_X64", "SdkPath",
                  std::string("C:\\Program Files\\\"M\"\\\0", 22)},
        ValueCase{"EmptyString", kHeader + kCompanyKey + "\"Company\"=\"\"\n",
                  "Software\\Vazavezu Rivido", "Company", std::string(1, '\0')},
        ValueCase{"KeyAndValueNamesIgnoreCase", kHeader + kCompanyKey + "\"Company\"=\"Maker\"\n",
                  "SOFTWARE\\vazavezu RIVIDO", "cOMPANY", std::string("Maker\0", 6)},
        ValueCase{"SectionRootIgnoresCase",
                  kHeader + "[hkey_local_machine\\Software\\A]\n\"v\"=\"x\"\n", "software\\a", "V",
                  std::string("x\0", 2)},
        ValueCase{"HexStringWithoutTerminator",
                  kHeader + kCompanyKey + "\"Company\"=hex(1):41,42\n", "Software\\Vazavezu Rivido",
                  "Company", "AB"},
        ValueCase{"HexStringOverContinuedLines",
                  kHeader + kCompanyKey + "\"Company\"=hex(1):4d,61,\\\n  6b,\\\n  65,72,00\n",
                  "Software\\Vazavezu Rivido", "Company", std::string("Maker\0", 6)},
        ValueCase{"DefaultValueByEmptyName", kHeader + kCompanyKey + "@=\"default\"\n",
                  "Software\\Vazavezu Rivido", "", std::string("default\0", 8)},
        ValueCase{"BomCrLfCommentsAndBlanks",
                  "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n; settings\r\n"
                  "  [HKEY_LOCAL_MACHINE\\Software\\A]  \r\n\t\"v\" = \"x y\"\t\r\n",
                  "Software\\A", "v", std::string("x y\0", 4)},
        ValueCase{"LastDuplicateValueWins",
                  kHeader + kCompanyKey + "\"Company\"=\"First\"\n\"COMPANY\"=\"Second\"\n",
                  "Software\\Vazavezu Rivido", "Company", std::string("Second\0", 7)},
        ValueCase{"DuplicateSectionsMerge",
                  kHeader + kCompanyKey + "\"Company\"=\"Maker\"\n" +
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vazavezu Rivido]\n\"Other\"=\"x\"\n",
                  "Software\\Vazavezu Rivido", "Company", std::string("Maker\0", 6)},
        ValueCase{"ValuesOfOtherRootsAreSkipped",
                  kHeader + "[HKEY_CURRENT_USER\\Software\\A]\n\"v\"=\"user\"\n" +
                      "[HKEY_LOCAL_MACHINE\\Software\\A]\n\"v\"=\"machine\"\n",
                  "Software\\A", "v", std::string("machine\0", 8)},
        ValueCase{"BracketsInsideTheKeyName",
                  kHeader + "[HKEY_LOCAL_MACHINE\\Soft]ware\\A]b]\n\"v\"=\"x\"\n", "Soft]ware\\A]b",
                  "v", std::string("x\0", 2)},
        ValueCase{"ValueOfAMegabyte",
                  kHeader + kCompanyKey + "\"Company\"=\"" + std::string(1 << 20, 'm') + "\"\n",
                  "Software\\Vazavezu Rivido", "Company", std::string(1 << 20, 'm') + '\0'}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, BufferOfExactlyTheValueSizeSucceeds) {
  Write(kHeader + kCompanyKey + "\"Company\"=\"Maker\"\n");
  StringRead read = Read("Software\\Vazavezu Rivido", "Company", 6);
  EXPECT_EQ(read.status, kSuccess);
  EXPECT_EQ(read.size, 6u);
  EXPECT_EQ(read.bytes, std::string("Maker\0", 6));
}

TEST_F(RegistryTest, TooSmallBufferAnswersMoreDataWithNeededSizeAndWritesNothing) {
  Write(kHeader + kCompanyKey + "\"Company\"=\"Maker\"\n\"Raw\"=hex(1):41,42,43\n");
  for (uint32_t buffer_size : {0u, 1u, 5u}) {
    StringRead read = Read("Software\\Vazavezu Rivido", "Company", buffer_size);
    EXPECT_EQ(read.status, kMoreData) << buffer_size;
    EXPECT_EQ(read.size, 6u) << buffer_size;
    EXPECT_EQ(read.bytes, std::string(buffer_size, 'Z')) << buffer_size;
    EXPECT_EQ(platform::GetLastError(), static_cast<uint32_t>(kMoreData));
  }
  StringRead raw = Read("Software\\Vazavezu Rivido", "Raw", 2);
  EXPECT_EQ(raw.status, kMoreData);
  EXPECT_EQ(raw.size, 3u);
}

TEST_F(RegistryTest, AbsentKeysAndValuesAnswerFileNotFound) {
  EXPECT_EQ(OpenStatus("Software\\Vazavezu Rivido"), kFileNotFound) << "no file at all";
  Write(kHeader + "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido\\Deeper]\n" +
        "[HKEY_CURRENT_USER\\Software\\User]\n" + kCompanyKey +
        "\"Company\"=\"Maker\"\n\"Count\"=dword:0000002a\n\"Blob\"=hex:01,02\n"
        "\"Wide\"=hex(2):41,00\n\"Overridden\"=\"text\"\n\"Overridden\"=dword:00000001\n");

  EXPECT_EQ(OpenStatus("Software\\Vazavezu"), kFileNotFound) << "a prefix of a key";
  EXPECT_EQ(OpenStatus("Software"), kFileNotFound) << "a parent without a section of its own";
  EXPECT_EQ(OpenStatus("Software\\User"), kFileNotFound) << "a key of another root";
  EXPECT_EQ(platform::GetLastError(), static_cast<uint32_t>(kFileNotFound));
  for (const char* name : {"Missing", "Compan", "Count", "Blob", "Wide", "Overridden"}) {
    EXPECT_EQ(Read("Software\\Vazavezu Rivido", name, 64).status, kFileNotFound) << name;
  }
  EXPECT_EQ(Read("Software\\Vazavezu Rivido", "Company", 64).status, kSuccess);
}

TEST_F(RegistryTest, EveryOpenReadsTheFileAgainWhileAHandleKeepsWhatItRead) {
  Write(kHeader + kCompanyKey + "\"Company\"=\"Old\"\n");
  platform::RegistryKey held = nullptr;
  ASSERT_EQ(Open("Software\\Vazavezu Rivido", &held), kSuccess);
  Write(kHeader + kCompanyKey + "\"Company\"=\"Newer\"\n");

  EXPECT_EQ(Read("Software\\Vazavezu Rivido", "Company", 64).size, 6u);
  char buffer[64];
  uint32_t size = sizeof(buffer);
  EXPECT_EQ(platform::RegQueryString(held, "Company", buffer, &size), kSuccess);
  EXPECT_EQ(std::string(buffer, size), std::string("Old\0", 4));
  EXPECT_EQ(platform::RegCloseKey(held), kSuccess);
}

TEST_F(RegistryTest, NullAndInvalidArgumentsAnswerInvalidParameter) {
  Write(kHeader + kCompanyKey + "\"Company\"=\"Maker\"\n");
  platform::RegistryKey key = reinterpret_cast<platform::RegistryKey>(1);
  EXPECT_EQ(Open(nullptr, &key), kInvalidParameter);
  EXPECT_EQ(key, nullptr) << "a failed open leaves no handle behind";
  EXPECT_EQ(Open("Software\\Vazavezu Rivido", nullptr), kInvalidParameter);
  EXPECT_EQ(Create(nullptr, &key), kInvalidParameter);
  EXPECT_EQ(platform::RegOpenKey(static_cast<platform::RegistryRoot>(7),
                                 "Software\\Vazavezu Rivido", &key),
            kInvalidParameter);
  for (const char* bad : {"\\Software", "Software\\", "Software\\\\Vazavezu Rivido", "A\nB"}) {
    EXPECT_EQ(OpenStatus(bad), kInvalidParameter) << bad;
    EXPECT_EQ(CreateStatus(bad), kInvalidParameter) << bad;
  }
  EXPECT_EQ(platform::GetLastError(), static_cast<uint32_t>(kInvalidParameter));

  ASSERT_EQ(Open("Software\\Vazavezu Rivido", &key), kSuccess);
  char buffer[16];
  uint32_t size = sizeof(buffer);
  EXPECT_EQ(platform::RegQueryString(nullptr, "Company", buffer, &size), kInvalidParameter);
  EXPECT_EQ(platform::RegQueryString(key, nullptr, buffer, &size), kInvalidParameter);
  EXPECT_EQ(platform::RegQueryString(key, "Company", nullptr, &size), kInvalidParameter);
  EXPECT_EQ(platform::RegQueryString(key, "Company", buffer, nullptr), kInvalidParameter);
  EXPECT_EQ(size, sizeof(buffer));
  EXPECT_EQ(platform::RegCloseKey(key), kSuccess);
  EXPECT_EQ(platform::RegCloseKey(nullptr), kInvalidParameter);
}

TEST_F(RegistryTest, RootIsAKeyOfItsOwnSection) {
  Write(kHeader + kCompanyKey);
  EXPECT_EQ(OpenStatus(""), kFileNotFound);
  Write(kHeader + "[HKEY_LOCAL_MACHINE]\n@=\"root\"\n");
  StringRead read = Read("", "", 16);
  EXPECT_EQ(read.status, kSuccess);
  EXPECT_EQ(read.bytes.substr(0, read.size), std::string("root\0", 5));
}

}  // namespace
}  // namespace kstest
