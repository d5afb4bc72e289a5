// The parameters the list's types do not describe alone: what the recording keeps of them and
// what a replay writes back for them.
#include <gtest/gtest.h>

#include <memory>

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

// A camera library whose frame header claims more than it handed out: the recording copies no
// more than the frame's own size (and the sensor's), never past the buffer, and notes what the
// header claimed. The buffers are heap blocks of their exact size, so that a copy past their
// end shows under the address sanitizer.
TEST(CodecTest, AFrameHeaderThatClaimsTooMuchIsCopiedOnlyAsFarAsTheFrame) {
  using Capability = CallCodec<CallId::CameraGetCapability, CameraHandle, CameraCapability*>;
  using Grab = CallCodec<CallId::CameraGetImageBuffer, CameraHandle, CameraFrameHeader*, uint8_t**,
                         uint32_t>;
  using Process =
      CallCodec<CallId::CameraImageProcess, CameraHandle, uint8_t*, uint8_t*, CameraFrameHeader*>;
  struct Case {
    const char* what;
    int32_t width, height, bits;
    uint32_t claimed;
    int32_t sensor_width, sensor_height;  // 0: the capability is never read
    uint32_t kept;                        // the bytes of the buffer handed out
  };
  const Case cases[] = {
      {"as it is", 64, 4, 8, 256, 0, 0, 256},
      {"claims four times the frame", 64, 4, 8, 1024, 0, 0, 256},
      {"12 bits in two bytes each", 32, 4, 12, 4096, 0, 0, 256},
      {"a frame beyond the sensor", 64, 4, 8, 256, 16, 4, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameBook frames;
    if (c.sensor_width != 0) {
      CameraCapability cap{};
      cap.sensor_width = c.sensor_width;
      cap.sensor_height = c.sensor_height;
      RoundTrip<Capability>({{1, &cap}, &frames, nullptr}, 0);
    }
    auto handed_out = std::make_unique<uint8_t[]>(c.kept);
    for (uint32_t i = 0; i < c.kept; ++i) handed_out[i] = static_cast<uint8_t>(i);
    CameraFrameHeader header{};
    header.media_type = MediaTypeCode(false, c.bits);
    header.width = c.width;
    header.height = c.height;
    header.bytes = c.claimed;
    uint8_t* raw = handed_out.get();
    FrameBook::TakeMismatches();
    const CallRecord grab = RoundTrip<Grab>({{1, &header, &raw, 100}, &frames, nullptr}, 0);
    ASSERT_EQ(grab.params[2].extras.size(), 1u);
    std::vector<uint8_t> kept;
    ASSERT_TRUE(grab.params[2].extras[0].Decode(&kept));
    EXPECT_EQ(kept, std::vector<uint8_t>(handed_out.get(), handed_out.get() + c.kept));
    const std::vector<std::string> notes = FrameBook::TakeMismatches();
    if (c.claimed == c.kept) {
      EXPECT_TRUE(notes.empty());
    } else {
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_NE(notes[0].find("claimed " + std::to_string(c.claimed) + " bytes"), std::string::npos)
          << notes[0];
    }
  }

  // Processing that answers a header larger than the frame passed in: no more is read of the
  // module's image than the frame's pixels.
  FrameBook frames;
  frames.SetOutputFormat(1, kOutputGray8);
  auto pixels = std::make_unique<uint8_t[]>(256);
  CameraFrameHeader header{};
  header.media_type = MediaTypeCode(false, 8);
  header.width = 64;
  header.height = 4;
  header.bytes = 256;
  uint8_t* raw = pixels.get();
  RoundTrip<Grab>({{1, &header, &raw, 100}, &frames, nullptr}, 0);
  auto image = std::make_unique<uint8_t[]>(256);
  CameraFrameHeader grown = header;
  grown.width = 640;
  grown.height = 40;
  FrameBook::TakeMismatches();
  // The header the library answers: RoundTrip records the call after it, as the library left it.
  const CallRecord processed =
      RoundTrip<Process>({{1, raw, image.get(), &grown}, &frames, nullptr}, 0);
  ASSERT_TRUE(processed.params[2].out.has_value());
  EXPECT_EQ(processed.params[2].out->size, 256u);
  EXPECT_EQ(FrameBook::TakeMismatches().size(), 1u);
}

}  // namespace
