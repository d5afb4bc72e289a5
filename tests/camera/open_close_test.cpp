// Opening and closing cameras, handles, and what an open camera reports about itself.
#include <cstddef>
#include <cstring>
#include <functional>

#include "tests/camera/camera_fixture.h"

namespace kssim_test {
namespace {

using OpenCloseTest = SimCameraTest;

// KsSimHandleOf takes the camera's index in the configured list and answers the handle open on it,
// or 0 once that is closed, so the handle CameraInit gave out is checked a second time from the
// control side.
TEST_F(OpenCloseTest, EachInitGivesAPositiveUniqueHandle) {
  const CameraHandle color = Open(kColorCamera);
  const CameraHandle mono = Open(kMonoCamera);
  EXPECT_GT(color, 0);
  EXPECT_GT(mono, 0);
  EXPECT_NE(color, mono);
  EXPECT_EQ(KsSimHandleOf(kColorCamera), color);
  EXPECT_EQ(KsSimHandleOf(kMonoCamera), mono);
  ASSERT_EQ(CameraUnInit(mono), 0);
  EXPECT_EQ(KsSimHandleOf(kMonoCamera), 0);
  // Reopening never reuses a released handle.
  EXPECT_NE(Open(kMonoCamera), mono);
}

// The admit round ends with its second handle still open. The next round's configuration replaces
// the camera, so Open(0) there starts from a camera nobody holds.
TEST_F(OpenCloseTest, SecondInitIsAdmittedOrRefusedPerCamera) {
  struct Case {
    const char* second_init;
    bool admitted;
  };
  for (const Case& c : {Case{"admit", true}, Case{"refuse", false}}) {
    SCOPED_TRACE(c.second_init);
    // The raw string is cut in two around the value under test; the first round loads [{"name":
    // "Cam", "second_init": "admit"}].
    ASSERT_EQ(KsSimConfigure(
                  (std::string(R"([{"name": "Cam", "second_init": ")") + c.second_init + R"("}])")
                      .c_str()),
              0);
    const CameraHandle first = Open(0);
    auto list = Enumerate();
    // Starting at 0 lets the refused round show that a failing CameraInit leaves no handle behind
    // in its output.
    CameraHandle second = 0;
    const CameraSdkStatus status = CameraInit(&list[0], -1, -1, &second);
    if (c.admitted) {
      ASSERT_EQ(status, 0);
      EXPECT_GT(second, 0);
      EXPECT_NE(second, first);
      // Releasing one handle leaves the camera open for the other.
      ASSERT_EQ(CameraUnInit(first), 0);
      EXPECT_EQ(CameraPlay(second), 0);
      // With two handles on one camera, KsSimHandleOf has to move on to the one that is left once
      // the first is released.
      EXPECT_EQ(KsSimHandleOf(0), second);
      EXPECT_NE(CameraPlay(first), 0);
    } else {
      EXPECT_NE(status, 0);
      EXPECT_EQ(second, 0);
    }
  }
}

TEST_F(OpenCloseTest, InitFindsTheCameraByNameAndSerialWhenOtherBytesDiffer) {
  auto list = Enumerate();
  CameraDeviceInfo edited = list[kMonoCamera];
  // The whole field is overwritten, its terminator included, so a lookup that compared this field
  // or the full record would miss the camera.
  std::memset(edited.link_name, 'q', sizeof(edited.link_name));
  CameraHandle handle = 0;
  ASSERT_EQ(CameraInit(&edited, -1, -1, &handle), 0);
  EXPECT_EQ(KsSimHandleOf(kMonoCamera), handle);
}

TEST_F(OpenCloseTest, InitOfAnUnknownCameraIsRefused) {
  CameraDeviceInfo stranger{};
  std::strcpy(stranger.friendly_name, "Nobody");
  CameraHandle handle = 0;
  EXPECT_EQ(CameraInit(&stranger, -1, -1, &handle), kSimStatusNoDevice);
  EXPECT_EQ(CameraInit(nullptr, -1, -1, &handle), kSimStatusBadArgument);
  auto list = Enumerate();
  EXPECT_EQ(CameraInit(&list[0], -1, -1, nullptr), kSimStatusBadArgument);
}

TEST_F(OpenCloseTest, UnknownHandlesAreRefusedByEveryCameraCall) {
  CameraCapability capability{};
  CameraDeviceInfo record{};
  CameraResolution resolution{};
  CameraFrameHeader header{};
  uint8_t* raw = nullptr;
  // Sixteen bytes are no image. They are enough because each call must refuse the handle before it
  // touches any pixels; with an open handle these arguments would not do.
  uint8_t buffer[16] = {};
  int value = 0;
  uint32_t unsigned_value = 0;
  double exposure = 0;
  // Each entry fixes the other arguments and leaves the handle open, so one loop can try all calls
  // with all bad handles. The lambdas write to the locals above by reference, so those must
  // outlive the table.
  const std::vector<std::pair<const char*, std::function<CameraSdkStatus(CameraHandle)>>> calls = {
      {"UnInit", [](CameraHandle h) { return CameraUnInit(h); }},
      {"GetCapability", [&](CameraHandle h) { return CameraGetCapability(h, &capability); }},
      {"GetEnumInfo", [&](CameraHandle h) { return CameraGetEnumInfo(h, &record); }},
      {"Play", [](CameraHandle h) { return CameraPlay(h); }},
      {"Pause", [](CameraHandle h) { return CameraPause(h); }},
      {"SoftTrigger", [](CameraHandle h) { return CameraSoftTrigger(h); }},
      {"ClearBuffer", [](CameraHandle h) { return CameraClearBuffer(h); }},
      {"GetImageBuffer",
       [&](CameraHandle h) { return CameraGetImageBuffer(h, &header, &raw, 10); }},
      {"ReleaseImageBuffer", [&](CameraHandle h) { return CameraReleaseImageBuffer(h, buffer); }},
      {"ImageProcess",
       [&](CameraHandle h) { return CameraImageProcess(h, buffer, buffer, &header); }},
      {"ImageOverlay", [&](CameraHandle h) { return CameraImageOverlay(h, buffer, &header); }},
      {"GetImageResolution",
       [&](CameraHandle h) { return CameraGetImageResolution(h, &resolution); }},
      {"SetImageResolution",
       [&](CameraHandle h) { return CameraSetImageResolution(h, &resolution); }},
      {"SetIspOutFormat", [](CameraHandle h) { return CameraSetIspOutFormat(h, kOutputGray8); }},
      {"GetTriggerMode", [&](CameraHandle h) { return CameraGetTriggerMode(h, &value); }},
      {"SetExposureTime", [](CameraHandle h) { return CameraSetExposureTime(h, 100.0); }},
      {"GetExposureTime", [&](CameraHandle h) { return CameraGetExposureTime(h, &exposure); }},
      {"GetMirror", [&](CameraHandle h) { return CameraGetMirror(h, 0, &value); }},
      {"GetIOState", [&](CameraHandle h) { return CameraGetIOState(h, 0, &unsigned_value); }},
      {"ShowSettingPage", [](CameraHandle h) { return CameraShowSettingPage(h, 1); }},
  };
  // This handle was valid once, which the constants 0, -3 and 9999 in the loop do not cover: a
  // library that kept closed handles in its lookup would fail here alone.
  const CameraHandle released = Open(kColorCamera);
  ASSERT_EQ(CameraUnInit(released), 0);
  for (const CameraHandle handle :
       {CameraHandle{0}, CameraHandle{-3}, CameraHandle{9999}, released}) {
    for (const auto& [name, call] : calls) {
      EXPECT_EQ(call(handle), kSimStatusInvalidHandle) << name << " with handle " << handle;
    }
  }
}

TEST_F(OpenCloseTest, CapabilityRecordDescribesTheSensor) {
  struct Case {
    int camera;
    int32_t width, height, monochrome;
    // The gain of one analog unit: at 0.125 a gain of 1x takes 8 units, at 0.0625 it takes 16.
    float gain_step;
    std::vector<int> media_bits;
  };
  const Case cases[] = {
      {kColorCamera, 1280, 1024, 0, 0.125f, {8, 12}},
      {kMonoCamera, 1440, 1080, 1, 0.0625f, {8, 10, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.camera);
    const CameraHandle handle = Open(c.camera);
    CameraCapability capability;
    // The fill makes a field that CameraGetCapability leaves unwritten show up. The colour
    // camera's monochrome value must be 0, for example, and an untouched one would read 0xA5A5A5A5
    // instead.
    std::memset(&capability, 0xA5, sizeof(capability));
    ASSERT_EQ(CameraGetCapability(handle, &capability), 0);
    // Read through the byte offsets the module relies on, not the member names.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&capability);
    // Copying the bytes out avoids reading an int through a pointer of another type, and needs no
    // alignment at the offset.
    auto int_at = [&](size_t offset) {
      int32_t v;
      std::memcpy(&v, bytes + offset, sizeof(v));
      return v;
    };
    EXPECT_EQ(int_at(8), 3);
    EXPECT_EQ(int_at(216), c.height);
    EXPECT_EQ(int_at(224), c.width);
    EXPECT_EQ(int_at(304), c.monochrome);
    float step;
    std::memcpy(&step, bytes + 204, sizeof(step));
    EXPECT_FLOAT_EQ(step, c.gain_step);
    // The record holds a pointer to the media table at offset 48 and the number of entries at 56.
    // The eight bytes between them are one pointer, so these offsets belong to a 64-bit build.
    const CameraMediaType* media;
    std::memcpy(&media, bytes + 48, sizeof(media));
    // This has to be fatal: the loop below follows the pointer for as many entries as the case
    // lists, and a shorter table would be read past its end.
    ASSERT_EQ(int_at(56), static_cast<int32_t>(c.media_bits.size()));
    for (size_t i = 0; i < c.media_bits.size(); ++i) {
      uint32_t code;
      std::memcpy(&code, reinterpret_cast<const uint8_t*>(&media[i]) + 36, sizeof(code));
      // Bits 16 to 23 of the code hold the bits per pixel. For 0x01080009 the shift gives 0x0108
      // and the mask leaves 0x08, which is 8 bits.
      EXPECT_EQ(static_cast<int>((code >> 16) & 0xFF), c.media_bits[i]);
    }
    EXPECT_EQ(int_at(24), 4);  // default presets
    EXPECT_NE(capability.resolution_presets, nullptr);
  }
}

// The capability record is a copy, but its table pointers lead into memory the library owns. The
// open handle has to keep that memory alive when the cameras are replaced.
TEST_F(OpenCloseTest, CapabilityTablesStayValidAfterReconfiguration) {
  const CameraHandle handle = Open(kMonoCamera);
  CameraCapability capability{};
  ASSERT_EQ(CameraGetCapability(handle, &capability), 0);
  KsSimConfigure(R"([{"name": "Other", "media_bits": [16]}])");
  // Index 2 is the last of the mono camera's 8, 10 and 12 bit entries. The new camera has a single
  // 16 bit entry, so a table that was reused or rebuilt in place would not answer 12.
  EXPECT_EQ(MediaTypeBitsPerPixel(capability.media_types[2].media_type), 12);
}

// Reconfigured again and again (as the fuzz targets do per input), the library holds the tables
// of its current cameras only, and those of a replaced camera only while a handle opened before
// the replacement is still open.
TEST_F(OpenCloseTest, ReplacedCamerasLetGoOfTheirTablesOnceNothingCanReachThem) {
  const char* const kEight =
      R"([{"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "D"}, {"name": "E"},
          {"name": "F"}, {"name": "G"}, {"name": "H", "color": false}])";
  // What handles of earlier tests, never closed, still keep.
  ASSERT_EQ(KsSimConfigure(kEight), kSimConfigLoaded);
  // Each current camera accounts for one set of tables, so taking off the eight just loaded leaves
  // what older handles hold. If the count reads 10, two sets are left over and every later check
  // is made relative to 2.
  const int kept_before = KsSimCapabilityTables() - 8;
  // A library that kept the tables of each replaced camera would stand 8000 sets higher after this
  // loop.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(KsSimConfigure(kEight), kSimConfigLoaded);
  EXPECT_EQ(KsSimCapabilityTables(), kept_before + 8);

  // Index 7 is H, the last camera of the list and the one without colour.
  const CameraHandle handle = Open(7);
  CameraCapability capability{};
  ASSERT_EQ(CameraGetCapability(handle, &capability), 0);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(KsSimConfigure(kEight), kSimConfigLoaded);
  // Nine is the eight current cameras plus the H opened before the ten loads. The other seven of
  // its generation, and all the generations in between, have no handle and must be gone.
  EXPECT_EQ(KsSimCapabilityTables(), kept_before + 9)
      << "the open handle's camera keeps its tables";
  EXPECT_EQ(MediaTypeBitsPerPixel(capability.media_types[2].media_type), 12);
  // The call reports an invalid handle and still has an effect: it gives up the old camera's
  // tables, and the count falls from nine to eight. A holder of such a handle therefore has to
  // close it all the same.
  EXPECT_EQ(CameraUnInit(handle), kSimStatusInvalidHandle) << "its camera is gone";
  EXPECT_EQ(KsSimCapabilityTables(), kept_before + 8);
  // Closing once more must not release anything a second time, so the count stays at eight.
  EXPECT_EQ(CameraUnInit(handle), kSimStatusInvalidHandle);
  EXPECT_EQ(KsSimCapabilityTables(), kept_before + 8);
}

TEST_F(OpenCloseTest, EnumInfoIsTheOpenCamerasRecord) {
  const auto list = Enumerate();
  const CameraHandle handle = Open(kMonoCamera);
  CameraDeviceInfo info;
  // The comparison below covers every byte, padding and the space behind the strings included. The
  // fill makes any byte the call skips differ from the enumerated record.
  std::memset(&info, 0x33, sizeof(info));
  ASSERT_EQ(CameraGetEnumInfo(handle, &info), 0);
  EXPECT_EQ(std::memcmp(&info, &list[kMonoCamera], sizeof(info)), 0);
  EXPECT_EQ(CameraGetEnumInfo(handle, nullptr), kSimStatusBadArgument);
  EXPECT_EQ(CameraGetCapability(handle, nullptr), kSimStatusBadArgument);
}

// Settings last as long as the camera is open: after a close, the next open must answer the
// defaults and not the 150 and the software trigger mode written before.
TEST_F(OpenCloseTest, OpeningAClosedCameraRestoresItsDefaults) {
  CameraHandle handle = Open(kColorCamera);
  ASSERT_EQ(CameraSetContrast(handle, 150), 0);
  ASSERT_EQ(CameraSetTriggerMode(handle, kTriggerSoftware), 0);
  ASSERT_EQ(CameraUnInit(handle), 0);
  handle = Open(kColorCamera);
  int contrast = 0;
  // The expected mode is 0, so the start value is -1; a getter that wrote nothing could not pass.
  int mode = -1;
  ASSERT_EQ(CameraGetContrast(handle, &contrast), 0);
  ASSERT_EQ(CameraGetTriggerMode(handle, &mode), 0);
  EXPECT_EQ(contrast, 100);
  EXPECT_EQ(mode, 0);
}

}  // namespace
}  // namespace kssim_test
