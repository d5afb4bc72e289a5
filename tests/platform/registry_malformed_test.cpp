// A file that does not read is as if it held no keys, and is never rewritten.
#include <ostream>
#include <string>

#include "platform/posix/registry_format.h"
#include "tests/platform/registry_fixture.h"

namespace kstest {
namespace {

struct MalformedCase {
  const char* name;
  std::string file;
};
void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kKey = "[HKEY_LOCAL_MACHINE\\Software\\A]\n";
const std::string kGood = kHeader + kKey + "\"v\"=\"x\"\n";

std::string OverTheCap() {
  std::string file = kGood + ";";
  file.resize(platform::posix::kMaxRegistryFileBytes + 1, 'p');
  return file;
}

class RegistryMalformed : public RegistryTest, public testing::WithParamInterface<MalformedCase> {};

TEST_P(RegistryMalformed, ReadsAsNoKeysAndIsNeverRewritten) {
  const std::string& file = GetParam().file;
  Write(file);
  EXPECT_EQ(OpenStatus("Software\\A"), platform::kFileNotFound);
  EXPECT_EQ(OpenStatus(""), platform::kFileNotFound);
  EXPECT_EQ(CreateStatus("Software\\A"), platform::kAccessDenied);
  EXPECT_EQ(CreateStatus("Software\\New"), platform::kAccessDenied);
  EXPECT_EQ(platform::GetLastError(), static_cast<uint32_t>(platform::kAccessDenied));
  EXPECT_TRUE(Contents() == file) << "the file changed";
}

INSTANTIATE_TEST_SUITE_P(
    Files, RegistryMalformed,
    testing::Values(
        MalformedCase{"Empty", ""}, MalformedCase{"NoHeader", kKey + "\"v\"=\"x\"\n"},
        MalformedCase{"OtherHeader", "REGEDIT4\n" + kKey + "\"v\"=\"x\"\n"},
        MalformedCase{"HeaderAfterABlankLine", "\n" + kGood},
        MalformedCase{"NulInsideAValue", kHeader + kKey + std::string("\"v\"=\"a\0b\"\n", 10)},
        MalformedCase{"Binary", kHeader + std::string("\x7f"
                                                      "ELF\x02\x01\x01\0\0\xff\xfe",
                                                      11)},
        MalformedCase{"UnterminatedValueQuote", kHeader + kKey + "\"v\"=\"x\n"},
        MalformedCase{"UnterminatedNameQuote", kHeader + kKey + "\"v=\"x\"\n"},
        MalformedCase{"QuoteContinuedOnTheNextLine", kHeader + kKey + "\"v\"=\"x\n y\"\n"},
        MalformedCase{"UnknownEscape", kHeader + kKey + "\"v\"=\"C:\\temp\"\n"},
        MalformedCase{"EscapeAtTheEnd", kHeader + kKey + "\"v\"=\"x\\"},
        MalformedCase{"TextAfterTheValue", kHeader + kKey + "\"v\"=\"x\" ; note\n"},
        MalformedCase{"HugeLineOfGarbage", kGood + std::string(4 << 20, 'g') + "\n"},
        MalformedCase{"OverTheSizeCap", OverTheCap()},
        MalformedCase{"ValueBeforeAnySection", kHeader + "\"v\"=\"x\"\n" + kKey},
        MalformedCase{"UnknownRoot", kHeader + "[HKEY_LOCAL\\Software\\A]\n"},
        MalformedCase{"EmptyKeyPart", kHeader + "[HKEY_LOCAL_MACHINE\\Software\\\\A]\n"},
        MalformedCase{"TrailingBackslash", kHeader + "[HKEY_LOCAL_MACHINE\\Software\\]\n"},
        MalformedCase{"UnclosedSection", kHeader + "[HKEY_LOCAL_MACHINE\\Software\\A\n"},
        MalformedCase{"KeyDeletion", kGood + "[-HKEY_LOCAL_MACHINE\\Software\\A]\n"},
        MalformedCase{"ValueDeletion", kGood + "\"v\"=-\n"},
        MalformedCase{"BareWord", kGood + "Company=Maker\n"},
        MalformedCase{"NoEqualsSign", kHeader + kKey + "\"v\" \"x\"\n"},
        MalformedCase{"ShortDword", kHeader + kKey + "\"v\"=dword:2a\n"},
        MalformedCase{"OneDigitHexByte", kHeader + kKey + "\"v\"=hex(1):41,4\n"},
        MalformedCase{"HexTrailingComma", kHeader + kKey + "\"v\"=hex(1):41,\n"},
        MalformedCase{"HexContinuedPastTheEnd", kHeader + kKey + "\"v\"=hex(1):41,\\\n"},
        MalformedCase{"HexKindNotANumber", kHeader + kKey + "\"v\"=hex(z):41\n"},
        MalformedCase{"UnknownValueKind", kHeader + kKey + "\"v\"=qword:01\n"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// Odd files that are not malformed: each must still read its key.
struct OddCase {
  const char* name;
  std::string file;
};
void PrintTo(const OddCase& c, std::ostream* os) {
  *os << c.name;
}

class RegistryOddButWellFormed : public RegistryTest,
                                 public testing::WithParamInterface<OddCase> {};

TEST_P(RegistryOddButWellFormed, StillReads) {
  Write(GetParam().file);
  EXPECT_EQ(Read("Software\\A", "v", 16).status, platform::kSuccess);
}

std::string AtTheCap() {
  std::string file = kGood + ";";
  file.resize(platform::posix::kMaxRegistryFileBytes - 1, 'p');
  return file + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Files, RegistryOddButWellFormed,
    testing::Values(OddCase{"NoFinalNewline", kHeader + kKey + "\"v\"=\"x\""},
                    OddCase{"DuplicateKeysAndValues",
                            kGood + kGood.substr(kHeader.size()) + kGood.substr(kHeader.size())},
                    OddCase{"HugeComment", kGood + ";" + std::string(4 << 20, 'c') + "\n"},
                    OddCase{"ExactlyAtTheSizeCap", AtTheCap()},
                    OddCase{"EmptyHexList", kGood + "\"w\"=hex:\n"},
                    OddCase{"UpperCaseKinds", kGood + "\"w\"=DWORD:0000FFFF\n\"z\"=HEX(1):41\n"},
                    OddCase{"CrOnlyAtTheEnd", kGood + "\"w\"=\"y\"\r"}),
    [](const testing::TestParamInfo<OddCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kstest
