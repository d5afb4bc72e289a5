/*
 * Tests reading string values from a registry file: each test writes a file, opens a key and
 * compares the status, the size and the bytes copied with what the text should give. A table
 * covers the spellings that yield text, and single tests cover buffer sizes, absent keys, values
 * that are not text, environment expansion, handle lifetime and bad arguments. Buffers handed out
 * by the fixture's Read start filled with 'Z', which shows afterwards what a call wrote and what
 * it left alone. An open takes in the file as it is at that moment, so a test must write its file
 * before it opens a key.
 */
#include <cstdio>
#include <ostream>
#include <string>

#include "tests/platform/registry_fixture.h"
#include "tests/support/env_var_scope.h"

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
  // Holds the terminator wherever the call delivers one. Such literals pass their length, because
  // a std::string made from the bare literal would stop before the NUL.
  std::string expected;  // The value's bytes as the call copies them.
};
void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.name;
}

class RegistryValueRead : public RegistryTest, public testing::WithParamInterface<ValueCase> {};

// The size must count exactly the bytes copied. For "Maker" that is 6 with the terminator, in a
// buffer of 22, and the byte at index 6 must still be the 'Z' it was filled with.
TEST_P(RegistryValueRead, CopiesTheValueBytesAndSize) {
  const ValueCase& c = GetParam();
  Write(c.file);
  // The 16 spare bytes guarantee that there is a byte behind the value to look at below.
  StringRead read = Read(c.sub_key, c.value_name, static_cast<uint32_t>(c.expected.size()) + 16);
  ASSERT_EQ(read.status, kSuccess);
  EXPECT_EQ(read.size, c.expected.size());
  EXPECT_EQ(read.bytes.substr(0, read.size), c.expected);
  EXPECT_EQ(read.bytes[read.size], 'Z') << "wrote past the value";
}

const std::string kCompanyKey = "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido]\n";

// The kinds differ in what they do to the bytes. A quoted string gets a terminator; hex(1) passes
// its bytes as they stand, so 41,42 reads as "AB" with size 2. hex(2) holds UTF-16LE, is turned
// into UTF-8, ends at its first NUL and gets a terminator if it has none: 41,00 reads as "A" and a
// NUL. The bytes 3D D8 00 DE are the surrogate pair D83D DE00, one character that takes four bytes
// in UTF-8, F0 9F 98 80.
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
        ValueCase{"Utf16LeAsTheEditorExports",
                  kUtf16LeMark +
                      Utf16Le("Windows Registry Editor Version 5.00\r\n\r\n"
                              "[HKEY_LOCAL_MACHINE\\Software\\A]\r\n\"v\"=\"C:\\\\M") +
                      std::string("\xFC\x00", 2) + Utf16Le(" ") +
                      std::string("\x3D\xD8\x00\xDE", 4) + Utf16Le("\"\r\n"),
                  "Software\\A", "v", std::string("C:\\M\xC3\xBC \xF0\x9F\x98\x80\0", 12)},
        ValueCase{"EightBitTextsPassAsTheyStand",
                  kHeader + kCompanyKey + "\"Company\"=\"\xB4\xED\xCE\xF3\xFF\"\n",
                  "Software\\Vazavezu Rivido", "Company", std::string("\xB4\xED\xCE\xF3\xFF\0", 6)},
        ValueCase{
            "ExpandableStringFromItsUtf16LeBytes",
            kHeader + kCompanyKey + "\"Company\"=hex(2):4d,00,fc,00,\\\n  3d,d8,00,de,00,00\n",
            "Software\\Vazavezu Rivido", "Company", std::string("M\xC3\xBC\xF0\x9F\x98\x80\0", 8)},
        ValueCase{"ExpandableStringEndsAtItsFirstNul",
                  kHeader + kCompanyKey + "\"Company\"=hex(2):41,00,00,00,42,00\n",
                  "Software\\Vazavezu Rivido", "Company", std::string("A\0", 2)},
        ValueCase{"ExpandableStringWithoutTerminatorGetsOne",
                  kHeader + kCompanyKey + "\"Company\"=hex(2):41,00\n", "Software\\Vazavezu Rivido",
                  "Company", std::string("A\0", 2)},
        ValueCase{"ValueOfAMegabyte",
                  kHeader + kCompanyKey + "\"Company\"=\"" + std::string(1 << 20, 'm') + "\"\n",
                  "Software\\Vazavezu Rivido", "Company", std::string(1 << 20, 'm') + '\0'}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// The lower edge of success: five letters and the terminator fill all 6 bytes, with no room to
// spare demanded.
TEST_F(RegistryTest, BufferOfExactlyTheValueSizeSucceeds) {
  Write(kHeader + kCompanyKey + "\"Company\"=\"Maker\"\n");
  StringRead read = Read("Software\\Vazavezu Rivido", "Company", 6);
  EXPECT_EQ(read.status, kSuccess);
  EXPECT_EQ(read.size, 6u);
  EXPECT_EQ(read.bytes, std::string("Maker\0", 6));
}

TEST_F(RegistryTest, TooSmallBufferAnswersMoreDataWithNeededSizeAndWritesNothing) {
  Write(kHeader + kCompanyKey + "\"Company\"=\"Maker\"\n\"Raw\"=hex(1):41,42,43\n");
  // Five bytes would hold the letters of "Maker" without the terminator. That still counts as too
  // small, so a caller never gets a cut or unterminated text.
  for (uint32_t buffer_size : {0u, 1u, 5u}) {
    StringRead read = Read("Software\\Vazavezu Rivido", "Company", buffer_size);
    EXPECT_EQ(read.status, kMoreData) << buffer_size;
    EXPECT_EQ(read.size, 6u) << buffer_size;
    EXPECT_EQ(read.bytes, std::string(buffer_size, 'Z')) << buffer_size;
    EXPECT_EQ(platform::GetLastError(), static_cast<uint32_t>(kMoreData));
  }
  // The needed size of a hex(1) value is its raw byte count, 3, with no terminator added.
  StringRead raw = Read("Software\\Vazavezu Rivido", "Raw", 2);
  EXPECT_EQ(raw.status, kMoreData);
  EXPECT_EQ(raw.size, 3u);
}

TEST_F(RegistryTest, AbsentKeysAndValuesAnswerFileNotFound) {
  // Has to come before the first Write, while the fixture's file does not exist yet.
  EXPECT_EQ(OpenStatus("Software\\Vazavezu Rivido"), kFileNotFound) << "no file at all";
  // The section \Deeper comes first on purpose: a key below another must not be taken for the key
  // itself. The section under HKEY_CURRENT_USER must stay invisible to opens under the local
  // machine root.
  Write(kHeader + "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido\\Deeper]\n" +
        "[HKEY_CURRENT_USER\\Software\\User]\n" + kCompanyKey + "\"Company\"=\"Maker\"\n");

  EXPECT_EQ(OpenStatus("Software\\Vazavezu"), kFileNotFound) << "a prefix of a key";
  EXPECT_EQ(OpenStatus("Software"), kFileNotFound) << "a parent without a section of its own";
  EXPECT_EQ(OpenStatus("Software\\User"), kFileNotFound) << "a key of another root";
  EXPECT_EQ(platform::GetLastError(), static_cast<uint32_t>(kFileNotFound));
  for (const char* name : {"Missing", "Compan"}) {
    EXPECT_EQ(Read("Software\\Vazavezu Rivido", name, 64).status, kFileNotFound) << name;
  }
  // Shows that the refusals above come from the names and not from a file that failed to read.
  EXPECT_EQ(Read("Software\\Vazavezu Rivido", "Company", 64).status, kSuccess);
}

// A value that is there but holds no text is not a missing one: a caller that falls back on a
// default for a missing path must not fall back for a number.
TEST_F(RegistryTest, ValuesOfOtherKindsAnswerUnsupportedType) {
  // "Odd" has three bytes, which is one and a half UTF-16 units, and "Unpaired" holds the high
  // surrogate D83D without its low half; both are declared as text but cannot be converted. Unlike
  // a syntax error, they spoil only their own value. "Overridden" shows that the last duplicate
  // decides the kind as well: the earlier "/text" must not come through.
  Write(kHeader + kCompanyKey +
        "\"Count\"=dword:0000002a\n\"Blob\"=hex:2f,00\n\"None\"=hex(0):\n"
        "\"List\"=hex(7):2f,00,00,00,00,00\n\"Odd\"=hex(2):2f,00,00\n"
        "\"Unpaired\"=hex(2):2f,00,3d,d8,00,00\n\"Overridden\"=\"/text\"\n"
        "\"Overridden\"=dword:00000001\n");
  for (const char* name : {"Count", "Blob", "None", "List", "Odd", "Unpaired", "Overridden"}) {
    const StringRead read = Read("Software\\Vazavezu Rivido", name, 64);
    EXPECT_EQ(read.status, platform::kUnsupportedType) << name;
    EXPECT_EQ(platform::GetLastError(), static_cast<uint32_t>(platform::kUnsupportedType)) << name;
  }
}

TEST_F(RegistryTest, ExpandableStringsTakeTheEnvironmentsValues) {
  EnvVarScope folder("KS_TEST_FOLDER", "/opt/ks");
  EnvVarScope unset("KS_TEST_UNSET", nullptr);
  struct Case {
    const char* stored;
    std::string read;
  };
  // A percent sign that closes an unset name can open the next one. In
  // "%KS_TEST_UNSET%KS_TEST_FOLDER%" the first name is not set, so its text stays, and the second
  // percent sign then starts KS_TEST_FOLDER, which is replaced. An empty name and a percent sign
  // without a partner stay as they are.
  const Case cases[] = {
      {"%KS_TEST_FOLDER%/lib", "/opt/ks/lib"},
      {"%KS_TEST_FOLDER%%KS_TEST_FOLDER%", "/opt/ks/opt/ks"},
      {"%ks_test_folder%", "%ks_test_folder%"},  // names keep their letter case here
      {"%KS_TEST_UNSET%/lib", "%KS_TEST_UNSET%/lib"},
      {"%KS_TEST_UNSET%KS_TEST_FOLDER%", "%KS_TEST_UNSET/opt/ks"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    std::string bytes;
    // Spells the text as the UTF-16LE byte list that hex(2) takes: "%" gives 25,00 and each later
    // character starts with a comma. The end is tested after the item is added, so the terminator
    // is written too and the empty text becomes 00,00. The zero high byte makes this right for
    // ASCII only.
    for (const char* p = c.stored;; ++p) {
      // The longest item is a comma, two digits and ",00": six characters and the NUL.
      char item[8];
      std::snprintf(item, sizeof item, "%s%02x,00", bytes.empty() ? "" : ",", *p);
      bytes += item;
      if (*p == '\0') break;
    }
    Write(kHeader + kCompanyKey + "\"Path\"=hex(2):" + bytes + "\n");
    const StringRead read = Read("Software\\Vazavezu Rivido", "Path", 64);
    ASSERT_EQ(read.status, kSuccess);
    EXPECT_EQ(read.bytes.substr(0, read.size), c.read + '\0');
    EXPECT_EQ(read.bytes[read.size], 'Z') << "wrote past the value";
  }
  // The size asked for is the expanded one.
  Write(kHeader + kCompanyKey +
        "\"Path\"=hex(2):25,00,4b,00,53,00,5f,00,54,00,45,00,53,00,54,00,"
        "5f,00,46,00,4f,00,4c,00,44,00,45,00,52,00,25,00,00,00\n");
  // The stored name is 16 characters long, but its value "/opt/ks" needs 7 bytes and a terminator.
  // A buffer of 7 is thus one byte short, and the answer has to be 8.
  const StringRead small = Read("Software\\Vazavezu Rivido", "Path", 7);
  EXPECT_EQ(small.status, kMoreData);
  EXPECT_EQ(small.size, 8u);
  EXPECT_EQ(small.bytes, std::string(7, 'Z'));
}

TEST_F(RegistryTest, EveryOpenReadsTheFileAgainWhileAHandleKeepsWhatItRead) {
  Write(kHeader + kCompanyKey + "\"Company\"=\"Old\"\n");
  // Kept open across the second Write, to show that the handle answers from what was read when it
  // was opened.
  platform::RegistryKey held = nullptr;
  ASSERT_EQ(Open("Software\\Vazavezu Rivido", &held), kSuccess);
  Write(kHeader + kCompanyKey + "\"Company\"=\"Newer\"\n");

  // The two texts differ in length, so the size alone tells which file was read: 6 for "Newer", 4
  // for "Old".
  EXPECT_EQ(Read("Software\\Vazavezu Rivido", "Company", 64).size, 6u);
  char buffer[64];
  uint32_t size = sizeof(buffer);
  EXPECT_EQ(platform::RegQueryString(held, "Company", buffer, &size), kSuccess);
  EXPECT_EQ(std::string(buffer, size), std::string("Old\0", 4));
  EXPECT_EQ(platform::RegCloseKey(held), kSuccess);
}

TEST_F(RegistryTest, NullAndInvalidArgumentsAnswerInvalidParameter) {
  Write(kHeader + kCompanyKey + "\"Company\"=\"Maker\"\n");
  // Starts as a non-null dummy, so that the null check after the failed open proves the call
  // cleared it.
  platform::RegistryKey key = reinterpret_cast<platform::RegistryKey>(1);
  EXPECT_EQ(Open(nullptr, &key), kInvalidParameter);
  EXPECT_EQ(key, nullptr) << "a failed open leaves no handle behind";
  EXPECT_EQ(Open("Software\\Vazavezu Rivido", nullptr), kInvalidParameter);
  EXPECT_EQ(Create(nullptr, &key), kInvalidParameter);
  EXPECT_EQ(platform::RegOpenKey(static_cast<platform::RegistryRoot>(7),
                                 "Software\\Vazavezu Rivido", &key),
            kInvalidParameter);
  // A leading, trailing or doubled backslash makes an empty key part. A line break cannot be part
  // of a name because a section stands on one line of the file. Both open and create refuse these
  // as bad arguments, not as missing keys.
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
  // A null buffer is an error here even with a size given, while the system's RegQueryValueEx
  // would take it as a question for the size.
  EXPECT_EQ(platform::RegQueryString(key, "Company", nullptr, &size), kInvalidParameter);
  EXPECT_EQ(platform::RegQueryString(key, "Company", buffer, nullptr), kInvalidParameter);
  // A refused call leaves the caller's size as it was.
  EXPECT_EQ(size, sizeof(buffer));
  EXPECT_EQ(platform::RegCloseKey(key), kSuccess);
  EXPECT_EQ(platform::RegCloseKey(nullptr), kInvalidParameter);
}

// The empty name stands for the root, which follows the same rule as other keys: sections below it
// do not make it exist, only a section of its own does.
TEST_F(RegistryTest, RootIsAKeyOfItsOwnSection) {
  Write(kHeader + kCompanyKey);
  EXPECT_EQ(OpenStatus(""), kFileNotFound);
  Write(kHeader + "[HKEY_LOCAL_MACHINE]\n@=\"root\"\n");
  // The first empty string names the root key, the second its default value, written as @ in the
  // file.
  StringRead read = Read("", "", 16);
  EXPECT_EQ(read.status, kSuccess);
  EXPECT_EQ(read.bytes.substr(0, read.size), std::string("root\0", 5));
}

}  // namespace
}  // namespace kstest
