// The parameters the list's types do not describe alone: what the recording keeps of them and
// what a replay writes back for them.
#include <gtest/gtest.h>

#include "tools/trace/call_codec.h"
#include "tools/trace/call_text.h"

namespace {

using namespace kstrace;

template <typename Codec>
CallRecord RoundTrip(const typename Codec::Context& c, int32_t status) {
  std::vector<uint8_t> bytes;
  ByteWriter w(bytes);
  Codec::Before(w, c, 7, 1, 0);
  Codec::After(w, c, status, 10);
  CallRecord call;
  EXPECT_TRUE(DecodeCall(bytes, &call));
  return call;
}

// The capability record's tables travel with it; a replay points the record at its own copies.
TEST(CodecTest, CapabilityTablesAreKeptAndRepointed) {
  using Codec = CallCodec<CallId::CameraGetCapability, CameraHandle, CameraCapability*>;
  CameraMediaType media[2] = {};
  media[0].media_type = MediaTypeCode(false, 8);
  media[1].media_type = MediaTypeCode(false, 12);
  CameraCapability cap{};
  cap.media_types = media;
  cap.media_type_count = 2;
  cap.sensor_width = 1440;
  FrameBook frames;
  const CallRecord call = RoundTrip<Codec>({{1, &cap}, &frames, nullptr}, 0);

  CameraCapability replayed{};
  ReplayBook book;
  Codec::Write(call, {{1, &replayed}, nullptr, &book});
  EXPECT_EQ(replayed.sensor_width, 1440);
  ASSERT_EQ(replayed.media_type_count, 2);
  ASSERT_NE(replayed.media_types, nullptr);
  EXPECT_NE(replayed.media_types, media);
  EXPECT_EQ(replayed.media_types[1].media_type, media[1].media_type);
  EXPECT_EQ(replayed.resolution_presets, nullptr);
}

// Enumeration keeps as many records as it found, and a replay writes no more than the caller's
// table holds.
TEST(CodecTest, EnumerationKeepsTheCamerasFoundAndRespectsTheRoom) {
  using Codec = CallCodec<CallId::CameraEnumerateDevice, CameraDeviceInfo*, int*>;
  CameraDeviceInfo table[3] = {};
  std::snprintf(table[0].friendly_name, kDeviceTextSize, "first");
  std::snprintf(table[1].friendly_name, kDeviceTextSize, "second");
  int count = 2;
  FrameBook frames;
  const CallRecord call = RoundTrip<Codec>({{table, &count}, &frames, nullptr}, 0);
  ASSERT_TRUE(call.params[0].out.has_value());
  EXPECT_EQ(call.params[0].out->size, 2 * sizeof(CameraDeviceInfo));
  EXPECT_EQ(CallText("CameraEnumerateDevice", call, true),
            "CameraEnumerateDevice(->[first, second], 2 ->2) = 0");

  CameraDeviceInfo small[2] = {};
  std::snprintf(small[1].friendly_name, kDeviceTextSize, "untouched");
  int room = 1;
  ReplayBook book;
  Codec::Write(call, {{small, &room}, nullptr, &book});
  EXPECT_STREQ(small[0].friendly_name, "first");
  EXPECT_STREQ(small[1].friendly_name, "untouched");
  EXPECT_EQ(room, 2);
}

// A frame: its buffer and bytes when kept, its size only when not; a replay hands out a buffer
// of its own that stands for the recorded one, and the processed image goes into the caller's.
TEST(CodecTest, FramesAreKeptByPolicyAndHandedOutOnReplay) {
  using Grab = CallCodec<CallId::CameraGetImageBuffer, CameraHandle, CameraFrameHeader*, uint8_t**,
                         uint32_t>;
  using Process =
      CallCodec<CallId::CameraImageProcess, CameraHandle, uint8_t*, uint8_t*, CameraFrameHeader*>;
  std::vector<uint8_t> pixels(64 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  CameraFrameHeader header{};
  header.width = 64;
  header.height = 4;
  header.bytes = static_cast<uint32_t>(pixels.size());
  uint8_t* raw = pixels.data();
  FrameBook frames(2);  // every second frame
  frames.SetOutputFormat(1, kOutputGray8);
  std::vector<uint8_t> image(pixels.rbegin(), pixels.rend());
  CameraFrameHeader process_header = header;
  const CallRecord kept = RoundTrip<Grab>({{1, &header, &raw, 100}, &frames, nullptr}, 0);
  const CallRecord processed =
      RoundTrip<Process>({{1, raw, image.data(), &process_header}, &frames, nullptr}, 0);
  const CallRecord skipped = RoundTrip<Grab>({{1, &header, &raw, 100}, &frames, nullptr}, 0);
  ASSERT_EQ(kept.params[2].extras.size(), 1u);
  EXPECT_EQ(kept.params[2].extras[0].codec, BlockCodec::kStored);
  EXPECT_EQ(skipped.params[2].extras[0].codec, BlockCodec::kOmitted);
  EXPECT_EQ(skipped.params[2].extras[0].size, pixels.size());
  EXPECT_EQ(processed.params[2].out->size, image.size());

  ReplayBook book;
  CameraFrameHeader replay_header{};
  uint8_t* replay_raw = nullptr;
  Grab::Write(kept, {{1, &replay_header, &replay_raw, 100}, nullptr, &book});
  ASSERT_NE(replay_raw, nullptr);
  EXPECT_NE(replay_raw, pixels.data());
  EXPECT_EQ(std::vector<uint8_t>(replay_raw, replay_raw + pixels.size()), pixels);
  EXPECT_EQ(book.TokenOf(replay_raw), Address(pixels.data()));
  std::vector<uint8_t> out(image.size());
  Process::Write(processed, {{1, replay_raw, out.data(), &replay_header}, nullptr, &book});
  EXPECT_EQ(out, image);
}

}  // namespace
