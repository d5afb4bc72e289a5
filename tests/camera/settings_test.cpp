// Settings: every getter reads back what its setter wrote, refusals leave the store alone, and
// getter overrides.
#include <functional>

#include "tests/camera/camera_fixture.h"

namespace kssim_test {
namespace {

using SettingsTest = SimCameraTest;

// One setter/getter pair: a default, a value to write, and one the camera refuses.
struct RoundTrip {
  const char* name;
  // What a freshly opened colour camera must report before anything is written.
  double initial;
  // This has to differ from the initial value, or a setter that stores nothing would pass.
  double value;
  // A value outside the setter's range. It is tried after the good value was written, so a refusal
  // that stored it, or that fell back to the default, shows in the next read.
  double refused;
  // Settings of type int, uint32_t and double all travel as double, which holds each 32-bit
  // integer exactly, so one table and one loop serve them all.
  std::function<CameraSdkStatus(CameraHandle, double)> set;
  std::function<CameraSdkStatus(CameraHandle, double&)> get;
};

// Adapts a getter with a T* output to the table's double output. T has to be named, as in
// Read<int>, because it cannot be deduced from the getter. The output is written even when the
// getter fails, so callers must look at the status first.
template <typename T, typename Getter>
std::function<CameraSdkStatus(CameraHandle, double&)> Read(Getter getter) {
  return [getter](CameraHandle h, double& out) {
    T value{};
    const CameraSdkStatus status = getter(h, &value);
    out = static_cast<double>(value);
    return status;
  };
}

// One name gives the label and both functions: Gamma becomes "Gamma", CameraSetGamma and
// CameraGetGamma. A pair whose getter is named differently, such as NoiseFilter with
// CameraGetNoiseFilterState, has to be written out in the table.
#define KS_INT_PAIR(name, initial, value, refused)                                              \
  RoundTrip {                                                                                   \
#name, initial, value, refused,                                                             \
        [](CameraHandle h,                                                                      \
           double v) { return CameraSet##name(h, static_cast<int>(v)); }, Read < int>           \
                                                                              (CameraGet##name) \
  }
// The times share one refused value, 20000000, which must stay above the limit of each of them;
// TriggerDelayTime still accepts 10000000. The cast is to an unsigned type, so a negative value
// could not serve as the refused one.
#define KS_TIME_PAIR(name, initial, value)                                                        \
  RoundTrip {                                                                                     \
#name, initial, value, 20000000,                                                              \
        [](CameraHandle h,                                                                        \
           double v) { return CameraSet##name(h, static_cast<uint32_t>(v)); },                    \
                                                                            Read < uint32_t>      \
                                                                                (CameraGet##name) \
  }

// Defaults and limits here are those of the colour camera, so the table cannot be run against
// another camera as it stands. The exposure value has a fraction, 12345.9, to show that it is not
// cut to a whole number on the way.
std::vector<RoundTrip> RoundTrips() {
  return {
      KS_INT_PAIR(AeState, 1, 0, 2),
      KS_INT_PAIR(AeTarget, 120, 80, 300),
      KS_INT_PAIR(AnalogGain, 8, 16, 121),  // colour camera: 8 units = 1x, at most 120
      KS_INT_PAIR(Sharpness, 0, 40, 101),
      KS_INT_PAIR(Gamma, 100, 250, 0),
      KS_INT_PAIR(Saturation, 100, 180, 201),
      KS_INT_PAIR(Contrast, 100, 150, 0),
      KS_INT_PAIR(FrameSpeed, 0, 2, 3),
      KS_INT_PAIR(AntiFlick, 0, 1, 2),
      KS_INT_PAIR(LightFrequency, 0, 1, 2),
      KS_INT_PAIR(PresetClrTemp, 2, 3, 4),
      KS_INT_PAIR(Rotate, 0, 3, 4),
      KS_INT_PAIR(Monochrome, 0, 1, 2),
      KS_INT_PAIR(Inverse, 0, 1, -1),
      KS_INT_PAIR(TriggerMode, 0, 2, 3),
      KS_INT_PAIR(ExtTrigShutterType, 0, 1, 2),
      KS_INT_PAIR(ExtTrigSignalType, 0, 4, 5),
      KS_INT_PAIR(StrobeMode, 0, 1, 2),
      KS_INT_PAIR(StrobePolarity, 0, 1, 2),
      KS_TIME_PAIR(ExtTrigJitterTime, 0, 1234),
      KS_TIME_PAIR(TriggerDelayTime, 0, 10000000),
      KS_TIME_PAIR(StrobeDelayTime, 50, 75),
      KS_TIME_PAIR(StrobePulseWidth, 10, 777),
      {"NoiseFilter", 0, 1, 2,
       [](CameraHandle h, double v) { return CameraSetNoiseFilter(h, static_cast<int>(v)); },
       Read<int>(CameraGetNoiseFilterState)},
      {"ExposureTime", 100000, 12345.9, 0,
       [](CameraHandle h, double v) { return CameraSetExposureTime(h, v); },
       Read<double>(CameraGetExposureTime)},
      {"Mirror vertical", 0, 1, 2,
       [](CameraHandle h, double v) { return CameraSetMirror(h, 1, static_cast<int>(v)); },
       [](CameraHandle h, double& out) {
         int value = -1;
         const CameraSdkStatus status = CameraGetMirror(h, 1, &value);
         out = value;
         return status;
       }},
      {"Gain red", 100, 150, 401,
       [](CameraHandle h, double v) { return CameraSetGain(h, static_cast<int>(v), 120, 130); },
       [](CameraHandle h, double& out) {
         // Only red is compared. The setter passes 120 and 130 for the other channels, so when 401
         // is refused it is the red value that causes it.
         int r = 0, g = 0, b = 0;
         const CameraSdkStatus status = CameraGetGain(h, &r, &g, &b);
         out = r;
         return status;
       }},
  };
}

// All pairs run on one open camera, so each default after the first is read when the earlier pairs
// have already been written. A setter that disturbs another setting further down the table fails
// that entry's default check.
TEST_F(SettingsTest, EveryGetterReadsBackItsSetter) {
  const CameraHandle handle = Open(kColorCamera);
  for (const RoundTrip& pair : RoundTrips()) {
    SCOPED_TRACE(pair.name);
    // No entry starts at -99, so a getter that reports success without writing cannot match.
    double read = -99;
    ASSERT_EQ(pair.get(handle, read), 0);
    EXPECT_DOUBLE_EQ(read, pair.initial) << "default";
    ASSERT_EQ(pair.set(handle, pair.value), 0);
    ASSERT_EQ(pair.get(handle, read), 0);
    EXPECT_DOUBLE_EQ(read, pair.value);
    EXPECT_EQ(pair.set(handle, pair.refused), kSimStatusBadArgument);
    ASSERT_EQ(pair.get(handle, read), 0);
    EXPECT_DOUBLE_EQ(read, pair.value) << "a refused value must not be stored";
  }
}

TEST_F(SettingsTest, SettingsAreKeptPerCamera) {
  const CameraHandle color = Open(kColorCamera);
  const CameraHandle mono = Open(kMonoCamera);
  ASSERT_EQ(CameraSetGamma(color, 300), 0);
  int gamma = 0;
  // The mono camera must still answer 100 after 300 was written to the colour camera; a store
  // shared between cameras would answer 300.
  ASSERT_EQ(CameraGetGamma(mono, &gamma), 0);
  EXPECT_EQ(gamma, 100);
}

TEST_F(SettingsTest, GainReportsAllThreeChannels) {
  const CameraHandle handle = Open(kColorCamera);
  ASSERT_EQ(CameraSetGain(handle, 150, 120, 130), 0);
  int r = 0, g = 0, b = 0;
  ASSERT_EQ(CameraGetGain(handle, &r, &g, &b), 0);
  EXPECT_EQ(r, 150);
  EXPECT_EQ(g, 120);
  EXPECT_EQ(b, 130);
  // A single null among the three outputs is enough for a refusal, unlike the 3D denoise getter
  // below.
  EXPECT_EQ(CameraGetGain(handle, &r, nullptr, &b), kSimStatusBadArgument);
}

TEST_F(SettingsTest, Denoise3DToleratesNullOutputs) {
  const CameraHandle handle = Open(kColorCamera);
  ASSERT_EQ(CameraSetDenoise3DParams(handle, 1, 5, nullptr), 0);
  int on = 0, count = 0;
  ASSERT_EQ(CameraGetDenoise3DParams(handle, &on, &count, nullptr, nullptr), 0);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(count, 5);
  // With every output null the call still succeeds; here null means the caller does not want that
  // value.
  EXPECT_EQ(CameraGetDenoise3DParams(handle, nullptr, nullptr, nullptr, nullptr), 0);

  // Three weights go with the count of 3, and the array they are read back into has the same size.
  // The values are exact in binary, so nothing is lost to rounding.
  float weights[3] = {0.5f, 0.25f, 0.25f};
  ASSERT_EQ(CameraSetDenoise3DParams(handle, 1, 3, weights), 0);
  int custom = 0;
  float read[3] = {};
  ASSERT_EQ(CameraGetDenoise3DParams(handle, &on, &count, &custom, read), 0);
  EXPECT_EQ(custom, 1);
  EXPECT_FLOAT_EQ(read[0], 0.5f);
  EXPECT_FLOAT_EQ(read[2], 0.25f);
  EXPECT_EQ(CameraSetDenoise3DParams(handle, 1, 9, nullptr), kSimStatusBadArgument);
}

TEST_F(SettingsTest, InputLinesReportWhatTheControlApiSet) {
  const CameraHandle handle = Open(kMonoCamera);
  ASSERT_EQ(KsSimSetInputState(kMonoCamera, 1, 1), 0);
  uint32_t state0 = 9, state1 = 9;
  ASSERT_EQ(CameraGetIOState(handle, 0, &state0), 0);
  ASSERT_EQ(CameraGetIOState(handle, 1, &state1), 0);
  EXPECT_EQ(state0, 0u);
  EXPECT_EQ(state1, 1u);
  EXPECT_EQ(CameraGetIOState(handle, 2, &state0), kSimStatusBadArgument);
  // The control API answers -1 for a line the camera lacks, where the camera call above answers a
  // status code.
  EXPECT_EQ(KsSimSetInputState(kMonoCamera, 2, 1), -1);
}

// These values have no getter in the camera API, so KsSimGetSetting reads them from the store,
// addressed by the setter's name, the line and the position of the value.
TEST_F(SettingsTest, SettersWithoutAGetterAreStored) {
  const CameraHandle handle = Open(kColorCamera);
  struct Case {
    const char* setter;
    std::function<CameraSdkStatus()> set;
    // The input or output line the setter was called for; 0 for the setters that take no line.
    int line;
    // Picks one of several values stored by the same call: after CameraSetOutPutPWM(handle, 1,
    // 2000, 30), index 0 is 2000 and index 1 is 30.
    int value_index;
    double expected;
  };
  const Case cases[] = {
      {"CameraSetIOState", [&] { return CameraSetIOState(handle, 3, 1); }, 3, 0, 1},
      {"CameraSetInPutIOMode", [&] { return CameraSetInPutIOMode(handle, 0, 2); }, 0, 0, 2},
      {"CameraSetOutPutIOMode", [&] { return CameraSetOutPutIOMode(handle, 1, 4); }, 1, 0, 4},
      {"CameraSetOutPutPWM", [&] { return CameraSetOutPutPWM(handle, 1, 2000, 30); }, 1, 0, 2000},
      {"CameraSetOutPutPWM", [&] { return CameraSetOutPutPWM(handle, 1, 2000, 30); }, 1, 1, 30},
      {"CameraSetClrTempMode", [&] { return CameraSetClrTempMode(handle, 1); }, 0, 0, 1},
      {"CameraSetIspOutFormat", [&] { return CameraSetIspOutFormat(handle, kOutputGray16); }, 0, 0,
       kOutputGray16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setter);
    ASSERT_EQ(c.set(), 0);
    double value = -1;
    ASSERT_EQ(KsSimGetSetting(kColorCamera, c.setter, c.line, c.value_index, &value), 0);
    EXPECT_DOUBLE_EQ(value, c.expected);
  }
  EXPECT_EQ(CameraSetIOState(handle, 4, 1), kSimStatusBadArgument);
  EXPECT_EQ(CameraSetOutPutPWM(handle, 2, 1000, 50), kSimStatusBadArgument);
  EXPECT_EQ(CameraSetOutPutPWM(handle, 0, 1000, 101), kSimStatusBadArgument);
  double value = 0;
  EXPECT_EQ(KsSimGetSetting(kColorCamera, "CameraSetNothing", 0, 0, &value), -1);
}

TEST_F(SettingsTest, GettersRefuseNullOutputs) {
  const CameraHandle handle = Open(kColorCamera);
  EXPECT_EQ(CameraGetRotate(handle, nullptr), kSimStatusBadArgument);
  EXPECT_EQ(CameraGetExposureTime(handle, nullptr), kSimStatusBadArgument);
  EXPECT_EQ(CameraGetStrobeDelayTime(handle, nullptr), kSimStatusBadArgument);
  EXPECT_EQ(CameraGetMirror(handle, 0, nullptr), kSimStatusBadArgument);
  EXPECT_EQ(CameraGetImageResolution(handle, nullptr), kSimStatusBadArgument);
  EXPECT_EQ(CameraSetImageResolution(handle, nullptr), kSimStatusBadArgument);
  // A real output is passed here, so the refusal can come only from the direction 2; 0 and 1 are
  // the valid ones.
  int value = 0;
  EXPECT_EQ(CameraGetMirror(handle, 2, &value), kSimStatusBadArgument);
}

TEST_F(SettingsTest, OverridesReplaceWhatAGetterReports) {
  const CameraHandle handle = Open(kColorCamera);
  // The arguments are the getter's name, the index of the output and the value to report. The 5 is
  // beyond what CameraSetRotate accepts, so an override can make a getter report values no setter
  // could store.
  KsSimOverrideGetter("CameraGetRotate", 0, 5);
  KsSimOverrideGetter("CameraGetGain", 1, 77);
  KsSimOverrideGetter("CameraGetExposureTime", 0, 12345.9);
  KsSimOverrideGetter("CameraGetImageResolution", 3, 1);     // skip mode
  KsSimOverrideGetter("CameraGetImageResolution", 11, 800);  // zoom width
  int rotation = 0;
  ASSERT_EQ(CameraGetRotate(handle, &rotation), 0);
  EXPECT_EQ(rotation, 5);
  int r = 0, g = 0, b = 0;
  ASSERT_EQ(CameraGetGain(handle, &r, &g, &b), 0);
  // The override names output 1, green, so red must still come from the store with its default of
  // 100.
  EXPECT_EQ(r, 100);
  EXPECT_EQ(g, 77);
  double exposure = 0;
  ASSERT_EQ(CameraGetExposureTime(handle, &exposure), 0);
  EXPECT_DOUBLE_EQ(exposure, 12345.9);
  CameraResolution resolution{};
  ASSERT_EQ(CameraGetImageResolution(handle, &resolution), 0);
  EXPECT_EQ(resolution.skip_mode, 1u);
  EXPECT_EQ(resolution.zoom_width, 800);
  // The height next to the overridden zoom width keeps its stored 0: an override touches one field
  // of the record and not its neighbours.
  EXPECT_EQ(resolution.zoom_height, 0);
  // The store itself is unchanged, and clearing the overrides shows it again.
  KsSimClearOverrides();
  ASSERT_EQ(CameraGetRotate(handle, &rotation), 0);
  EXPECT_EQ(rotation, 0);
}

}  // namespace
}  // namespace kssim_test
