// A file that does not read is as if it held no keys, is never rewritten, and is named with what
// is wrong with it.
#include <sys/stat.h>

#include <ostream>
#include <string>

#include "platform/posix/registry_check.h"
#include "platform/posix/registry_format.h"
#include "tests/platform/registry_fixture.h"

namespace kstest {
namespace {

// One malformed file and what must be said of it. The file text is complete, header included,
// because several cases are about the header itself.
struct MalformedCase {
  // Becomes the suffix of the test's name, so it has to be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  const char* reason;  // part of what the check of the registry file says
  std::string file;
};
void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kKey = "[HKEY_LOCAL_MACHINE\\Software\\A]\n";
const std::string kGood = kHeader + kKey + "\"v\"=\"x\"\n";

// One byte more than the cap. The padding continues a comment line after the semicolon, so every
// line is well formed and the size alone can be what is wrong.
std::string OverTheCap() {
  std::string file = kGood + ";";
  file.resize(platform::posix::kMaxRegistryFileBytes + 1, 'p');
  return file;
}

// Puts the big-endian mark first and then a zero byte before each character, so 'W' becomes 00 57.
// This widening holds for ASCII only.
std::string Utf16BigEndian(const std::string& ascii) {
  std::string units = "\xFE\xFF";
  // The braces matter: they build a string of two characters, while parentheses would mean zero
  // copies of c and add nothing.
  for (char c : ascii) units += std::string{'\0', c};
  return units;
}

class RegistryMalformed : public RegistryTest, public testing::WithParamInterface<MalformedCase> {};

// Runs each case through open, create and the file check. Opening answers as for an absent key,
// but creating answers access denied, because adding a section would mean rewriting text that
// could not be understood.
TEST_P(RegistryMalformed, ReadsAsNoKeysAndIsNeverRewritten) {
  const std::string& file = GetParam().file;
  Write(file);
  EXPECT_EQ(OpenStatus("Software\\A"), platform::kFileNotFound);
  // The empty name is the root key itself; not even that exists in a file that does not read.
  EXPECT_EQ(OpenStatus(""), platform::kFileNotFound);
  EXPECT_EQ(CreateStatus("Software\\A"), platform::kAccessDenied);
  EXPECT_EQ(CreateStatus("Software\\New"), platform::kAccessDenied);
  // The last call before this was a refused creation, so the thread's last error must repeat the
  // status it returned.
  EXPECT_EQ(platform::GetLastError(), static_cast<uint32_t>(platform::kAccessDenied));
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on failure, and one
  // case is over 16 MiB long.
  EXPECT_TRUE(Contents() == file) << "the file changed";
  // A message can name the file and what is wrong with it.
  const platform::posix::RegistryFileCheck check = platform::posix::CheckRegistryFile();
  EXPECT_EQ(check.path, path());
  EXPECT_FALSE(check.is_default);
  // Only a part is searched for, so the message may hold more than the reason; a mismatch prints
  // the whole message.
  EXPECT_NE(check.problem.find(GetParam().reason), std::string::npos) << check.problem;
}

// Texts with a NUL inside pass their length, since a plain literal would end at the first one: the
// NulInsideAValue line counts 10 bytes with its newline. In Binary the literal is split after \x7f
// because the E of ELF would be read as another hex digit. The 4 MiB garbage line stays below the
// size cap, so it is refused for its content. In Utf16UnpairedSurrogate the bytes 00 D8 are the
// unit D800, a high surrogate followed by a quote instead of its low half.
INSTANTIATE_TEST_SUITE_P(
    Files, RegistryMalformed,
    testing::Values(
        MalformedCase{"Empty", "the first line is not", ""},
        MalformedCase{"NoHeader", "the first line is not", kKey + "\"v\"=\"x\"\n"},
        MalformedCase{"OtherHeader", "the first line is not",
                      "REGEDIT4\n" + kKey + "\"v\"=\"x\"\n"},
        MalformedCase{"HeaderAfterABlankLine", "the first line is not", "\n" + kGood},
        MalformedCase{"NulInsideAValue", "a NUL byte",
                      kHeader + kKey + std::string("\"v\"=\"a\0b\"\n", 10)},
        MalformedCase{"Binary", "a NUL byte",
                      kHeader + std::string("\x7f"
                                            "ELF\x02\x01\x01\0\0\xff\xfe",
                                            11)},
        MalformedCase{"UnterminatedValueQuote", "line 3: not a value",
                      kHeader + kKey + "\"v\"=\"x\n"},
        MalformedCase{"UnterminatedNameQuote", "line 3: not a value",
                      kHeader + kKey + "\"v=\"x\"\n"},
        MalformedCase{"QuoteContinuedOnTheNextLine", "line 3: not a value",
                      kHeader + kKey + "\"v\"=\"x\n y\"\n"},
        MalformedCase{"UnknownEscape", "line 3: not a value",
                      kHeader + kKey + "\"v\"=\"C:\\temp\"\n"},
        MalformedCase{"EscapeAtTheEnd", "line 3: not a value", kHeader + kKey + "\"v\"=\"x\\"},
        MalformedCase{"TextAfterTheValue", "line 3: not a value",
                      kHeader + kKey + "\"v\"=\"x\" ; note\n"},
        MalformedCase{"HugeLineOfGarbage", "line 4: neither",
                      kGood + std::string(4 << 20, 'g') + "\n"},
        MalformedCase{"OverTheSizeCap", "larger than 16 MiB", OverTheCap()},
        MalformedCase{"ValueBeforeAnySection", "line 2: a value before",
                      kHeader + "\"v\"=\"x\"\n" + kKey},
        MalformedCase{"UnknownRoot", "line 2: not a key section",
                      kHeader + "[HKEY_LOCAL\\Software\\A]\n"},
        MalformedCase{"EmptyKeyPart", "line 2: not a key section",
                      kHeader + "[HKEY_LOCAL_MACHINE\\Software\\\\A]\n"},
        MalformedCase{"TrailingBackslash", "line 2: not a key section",
                      kHeader + "[HKEY_LOCAL_MACHINE\\Software\\]\n"},
        MalformedCase{"UnclosedSection", "line 2: not a key section",
                      kHeader + "[HKEY_LOCAL_MACHINE\\Software\\A\n"},
        MalformedCase{"KeyDeletion", "line 4: not a key section",
                      kGood + "[-HKEY_LOCAL_MACHINE\\Software\\A]\n"},
        MalformedCase{"ValueDeletion", "line 4: not a value", kGood + "\"v\"=-\n"},
        MalformedCase{"BareWord", "line 4: neither", kGood + "Company=Maker\n"},
        MalformedCase{"NoEqualsSign", "line 3: not a value", kHeader + kKey + "\"v\" \"x\"\n"},
        MalformedCase{"ShortDword", "line 3: not a value", kHeader + kKey + "\"v\"=dword:2a\n"},
        MalformedCase{"OneDigitHexByte", "line 3: not a value",
                      kHeader + kKey + "\"v\"=hex(1):41,4\n"},
        MalformedCase{"HexTrailingComma", "line 3: not a value",
                      kHeader + kKey + "\"v\"=hex(1):41,\n"},
        MalformedCase{"HexContinuedPastTheEnd", "line 3: not a value",
                      kHeader + kKey + "\"v\"=hex(1):41,\\\n"},
        MalformedCase{"HexKindNotANumber", "line 3: not a value",
                      kHeader + kKey + "\"v\"=hex(z):41\n"},
        MalformedCase{"UnknownValueKind", "line 3: not a value",
                      kHeader + kKey + "\"v\"=qword:01\n"},
        MalformedCase{"Utf16BigEndian", "UTF-16 big-endian", Utf16BigEndian(kGood)},
        MalformedCase{"Utf16WithoutItsMark", "a NUL byte: neither UTF-8 nor UTF-16LE",
                      Utf16Le(kGood)},
        MalformedCase{"Utf16OddLength", "no UTF-16LE text", kUtf16LeMark + Utf16Le(kGood) + "x"},
        MalformedCase{"Utf16UnpairedSurrogate", "no UTF-16LE text",
                      kUtf16LeMark + Utf16Le(kHeader + kKey + "\"v\"=\"") +
                          std::string("\x00\xD8", 2) + Utf16Le("\"\n")},
        MalformedCase{"Utf16NulCharacter", "a NUL character",
                      kUtf16LeMark + Utf16Le(kGood) + std::string(2, '\0')},
        MalformedCase{"Utf16MalformedLine", "line 4: neither",
                      kUtf16LeMark + Utf16Le(kGood + "bad\n")}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// Odd files that are not malformed: each must still read its key.
struct OddCase {
  // Also a test name suffix, under the same limits as in MalformedCase.
  const char* name;
  std::string file;
};
void PrintTo(const OddCase& c, std::ostream* os) {
  *os << c.name;
}

class RegistryOddButWellFormed : public RegistryTest,
                                 public testing::WithParamInterface<OddCase> {};

// Two things are asked because they can differ: the value is found, and the check has nothing to
// report. The 16 bytes leave room for "x" and its terminator.
TEST_P(RegistryOddButWellFormed, StillReads) {
  Write(GetParam().file);
  EXPECT_EQ(Read("Software\\A", "v", 16).status, platform::kSuccess);
  EXPECT_EQ(platform::posix::CheckRegistryFile().problem, "");
}

// The counterpart of OverTheCap: padding stops one byte short and the newline fills the last one,
// so the file has exactly the permitted size. The two together pin the limit to the byte.
std::string AtTheCap() {
  std::string file = kGood + ";";
  file.resize(platform::posix::kMaxRegistryFileBytes - 1, 'p');
  return file + "\n";
}

// DuplicateKeysAndValues cuts the header off the repeated copies, since a second header line would
// not be a section, value or comment. The added "w" and "z" values stand behind a good "v", so one
// of them failing to parse would make "v" unreadable too.
INSTANTIATE_TEST_SUITE_P(
    Files, RegistryOddButWellFormed,
    testing::Values(OddCase{"NoFinalNewline", kHeader + kKey + "\"v\"=\"x\""},
                    OddCase{"DuplicateKeysAndValues",
                            kGood + kGood.substr(kHeader.size()) + kGood.substr(kHeader.size())},
                    OddCase{"HugeComment", kGood + ";" + std::string(4 << 20, 'c') + "\n"},
                    OddCase{"ExactlyAtTheSizeCap", AtTheCap()},
                    OddCase{"EmptyHexList", kGood + "\"w\"=hex:\n"},
                    OddCase{"UpperCaseKinds", kGood + "\"w\"=DWORD:0000FFFF\n\"z\"=HEX(1):41\n"},
                    OddCase{"CrOnlyAtTheEnd", kGood + "\"w\"=\"y\"\r"},
                    OddCase{"Utf16LeWithMark", kUtf16LeMark + Utf16Le(kGood)},
                    OddCase{"Utf8WithMark", "\xEF\xBB\xBF" + kGood}),
    [](const testing::TestParamInfo<OddCase>& info) { return std::string(info.param.name); });

// A file that is not there or is no file: named, with the reason.
TEST_F(RegistryTest, AFileThatCannotBeOpenedIsNamedWithTheReason) {
  // Here the reason is compared as a whole, not searched for as in MalformedCase.
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
  };
  // Opening a FIFO for reading normally waits for a writer, and this one has none. A check that
  // simply opened it would hang the test instead of answering.
  ASSERT_EQ(mkfifo(dir().File("fifo").c_str(), 0600), 0);
  const Case cases[] = {
      {"missing", dir().File("missing.reg"), "no such file"},
      {"missing folder", dir().File("none/registry.reg"), "no such file"},
      {"directory", dir().path(), "a directory, not a file"},
      {"FIFO", dir().File("fifo"), "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to stand before the check, which takes the path from this variable.
    EnvVarScope named("KESTROLANE_REGISTRY", c.path.c_str());
    const platform::posix::RegistryFileCheck check = platform::posix::CheckRegistryFile();
    EXPECT_EQ(check.path, c.path);
    EXPECT_EQ(check.problem, c.reason);
  }
  // With the variable unset the built-in path is used and flagged as the default. The problem text
  // is not tested here, as it depends on whether the machine running the test has such a file.
  EnvVarScope unset("KESTROLANE_REGISTRY", nullptr);
  const platform::posix::RegistryFileCheck check = platform::posix::CheckRegistryFile();
  EXPECT_EQ(check.path, "/etc/kestrolane/registry.reg");
  EXPECT_TRUE(check.is_default);
}

}  // namespace
}  // namespace kstest
