// A trace as a person reads it, when the trace is hostile: its texts cannot steer the
// terminal, and an array of any size prints as a few entries and a count.
#include <gtest/gtest.h>

#include "tools/trace/call_codec.h"
#include "tools/trace/call_text.h"
#include "tools/trace/text_escape.h"

namespace {

using namespace kstrace;

TEST(TextTest, ControlCharactersAndBrokenUtf8AreEscaped) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain KS-C1280@ETH1", "plain KS-C1280@ETH1"},
      {"\x1b]52;c;cHduZWQ=\x07", "\\x1b]52;c;cHduZWQ=\\x07"},  // a clipboard write
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},                    // a screen clear
      {"a\nb\tc\rd\x7f", "a\\nb\\tc\\rd\\x7f"},
      {"back\\slash", "back\\\\slash"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},  // CSI as a C1 control in UTF-8
      {"\x9b"
       "2J",
       "\\x9b2J"},                                                   // CSI as a lone byte
      {"\xe2\x82", "\\xe2\\x82"},                                    // a sequence cut short
      {"\xc0\xaf", "\\xc0\\xaf"},                                    // an overlong '/'
      {"K\xc3\xa4mera \xe6\xbc\xa2", "K\xc3\xa4mera \xe6\xbc\xa2"},  // UTF-8 stays
      {std::string("nul\0byte", 8), "nul\\x00byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapedText(c.text), c.shown) << c.shown;
}

// A call record with one pointer parameter of `type` whose input block holds `bytes`.
CallRecord OneBlockCall(ValueType type, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> payload;
  ByteWriter w(payload);
  w.Put<uint64_t>(1);
  w.Put<uint32_t>(1);
  w.Put<uint64_t>(0);
  w.Put<uint64_t>(0);
  w.Put<uint16_t>(0);
  w.Put<uint8_t>(1);
  w.Put(static_cast<uint8_t>(type));
  w.Put<uint8_t>(kPointer | kIn);
  w.Put<uint64_t>(0x1000);
  PutBlock(w, bytes.data(), static_cast<uint32_t>(bytes.size()), true);
  w.Put<int32_t>(0);
  CallRecord call;
  EXPECT_TRUE(DecodeCall(payload, &call));
  return call;
}

TEST(TextTest, ArraysShowTheirFirstEntriesAndACountOfTheRest) {
  std::vector<float> weights(100000, 0.5f);
  std::vector<uint8_t> bytes(weights.size() * sizeof(float));
  std::memcpy(bytes.data(), weights.data(), bytes.size());
  const CallRecord call = OneBlockCall(ValueType::kFloat32, bytes);
  EXPECT_NE(call.params[0].in->codec, BlockCodec::kStored);  // compressed
  EXPECT_EQ(CallText("F", call, true, 3), "F([0.5, 0.5, 0.5, ... 99997 more]) = 0");
  const std::string shown = CallText("F", call, true);
  EXPECT_NE(shown.find(", ... 99936 more]"), std::string::npos);
  EXPECT_LT(shown.size(), 400u);

  std::vector<CameraDeviceInfo> table(70);
  for (size_t i = 0; i < table.size(); ++i) {
    std::snprintf(table[i].friendly_name, kDeviceTextSize, "cam%zu", i);
  }
  std::vector<uint8_t> records(table.size() * sizeof(CameraDeviceInfo));
  std::memcpy(records.data(), table.data(), records.size());
  EXPECT_EQ(CallText("E", OneBlockCall(ValueType::kDeviceInfo, records), true, 2),
            "E([cam0, cam1, ... 68 more]) = 0");

  const std::string hostile = "\x1b[2Jname";
  EXPECT_EQ(CallText("T", OneBlockCall(ValueType::kText, {hostile.begin(), hostile.end()}), true),
            "T(\"\\x1b[2Jname\") = 0");
}

// A deflated block that claims more bytes than deflate can make of what it holds is no block a
// writer made: it is refused before its size is allocated.
TEST(TextTest, ABlockThatClaimsMoreThanItCanInflateToIsRefused) {
  std::vector<uint8_t> bytes;
  ByteWriter w(bytes);
  w.Put(static_cast<uint8_t>(BlockCodec::kDeflate));
  w.Put<uint32_t>(kMaxBlockSize);
  w.Put<uint32_t>(16);
  for (int i = 0; i < 16; ++i) w.Put<uint8_t>(0);
  ByteReader r(bytes.data(), bytes.size());
  Block block;
  EXPECT_FALSE(GetBlock(r, &block));
}

}  // namespace
