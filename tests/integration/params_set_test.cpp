// Setting parameters through the module's set slot: the status, the camera library calls with
// their exact arguments (the simulated library's call log), and what the module keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/integration/params_fixture.h"

namespace kstest {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 4294967296, a value whose low 32 bits are all zero. Adding a small number shows how a row reads
// its cell: kHigh32 + 150 arrives as 150 where only the low half is used, and as a huge number
// where the whole is.
constexpr int64_t kHigh32 = int64_t{1} << 32;
// The two ends of the 64-bit range serve the window checks, where adding the other side of the
// window could leave the range.
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// The simulated library's text of a resolution record argument.
std::string ResolutionText(const CameraResolution& r) {
  char text[160];
  // Nine 32-bit numbers of at most 11 characters and 34 fixed characters come to 133, so the text
  // fits the buffer. The skip, resample and zoom fields are not part of it; tests that care about
  // those look at the stored record.
  std::snprintf(text, sizeof text, "{idx=%d sum=%u avg=%u off=%d,%d fov=%dx%d out=%dx%d}",
                r.preset_index, r.bin_sum_mode, r.bin_average_mode, r.offset_x, r.offset_y,
                r.fov_width, r.fov_height, r.output_width, r.output_height);
  return text;
}

// One set and its whole effect on the library. The calls are compared as a complete list, so
// order, arguments and any additional call matter; the camera handle is left out, as CallsOn
// strips it.
struct SetCase {
  const char* name;
  Hcpar value;
  Herror status;
  std::vector<Call> calls;
};

// Names the failing row by parameter and value, for example "gain 2.06f", because the same
// parameter appears in many rows.
void PrintTo(const SetCase& c, std::ostream* out) {
  *out << c.name << " " << ValueName(c.value);
}

// The instantiations below share this fixture and its single test body; a new row needs only a
// SetCase. Each row opens its own camera, so no row sees values kept by another.
class SetOnColourCamera : public ParamsTest, public testing::WithParamInterface<SetCase> {};

// The colour camera, opened as 8-bit gray: the status and exactly the calls listed.
TEST_P(SetOnColourCamera, AnswersAndCallsTheLibraryExactly) {
  // OpenCamera clears the call log once the camera is open, so the list compared below holds the
  // calls of the set alone.
  FGInstance* camera = OpenCamera();
  EXPECT_EQ(Set(camera, GetParam().name, GetParam().value), GetParam().status);
  // CallsOn also reports a failure for a call made on a handle other than this camera's.
  EXPECT_EQ(CallsOn(camera), GetParam().calls);
}

// For rows that must leave the log empty: refused values, and parameters the module keeps for
// itself.
const std::vector<Call> kNoCall;

// The camera actions ignore their cell, so a text or a float is as good as an integer. Showing the
// settings takes two calls in order, creating the page under a caption made from the device name
// and then showing it. The grab timeout stays in the module and calls nothing; unlike the plain
// integer rows further down, it refuses a float instead of truncating it.
INSTANTIATE_TEST_SUITE_P(
    Actions, SetOnColourCamera,
    testing::Values(SetCase{"camera_play", IntCell(0), H_MSG_OK, {{"CameraPlay", ""}}},
                    SetCase{"software_trig", TextCell("x"), H_MSG_OK, {{"CameraSoftTrigger", ""}}},
                    SetCase{"camera_pause", FloatCell(3.5), H_MSG_OK, {{"CameraPause", ""}}},
                    SetCase{"show_camera_settings",
                            IntCell(1),
                            H_MSG_OK,
                            {{"CameraCreateSettingPage",
                              "null, \"[KS-C1280]Camera Settings\", null, null, 0"},
                             {"CameraShowSettingPage", "1"}}},
                    SetCase{"GRAB_TIMEOUT", IntCell(500), H_MSG_OK, kNoCall},
                    SetCase{"grab_timeout", FloatCell(500.0), H_ERR_FGPART, kNoCall}));

// Plain integers: the 64-bit rows read the whole slot, the 32-bit rows its low 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Integers, SetOnColourCamera,
    testing::Values(
        SetCase{"shutter", IntCell(20000), H_MSG_OK, {{"CameraSetExposureTime", "20000"}}},
        SetCase{"shutter", IntCell(kHigh32), H_MSG_OK, {{"CameraSetExposureTime", "4.29497e+09"}}},
        SetCase{"contrast", IntCell(150), H_MSG_OK, {{"CameraSetContrast", "150"}}},
        SetCase{"contrast", IntCell(kHigh32 + 150), H_MSG_OK, {{"CameraSetContrast", "150"}}},
        SetCase{"gamma", IntCell(220), H_MSG_OK, {{"CameraSetGamma", "220"}}},
        SetCase{"exposure_mode", IntCell(0), H_MSG_OK, {{"CameraSetAeState", "0"}}},
        SetCase{"auto_exposure_target", IntCell(90), H_MSG_OK, {{"CameraSetAeTarget", "90"}}},
        SetCase{"frame_speed", IntCell(2), H_MSG_OK, {{"CameraSetFrameSpeed", "2"}}},
        SetCase{"sharpness", IntCell(-1), H_MSG_OK, {{"CameraSetSharpness", "-1"}}},
        SetCase{"trigger_mode", IntCell(7), H_MSG_OK, {{"CameraSetTriggerMode", "7"}}},
        SetCase{"trigger_level_jitter_time",
                IntCell(300),
                H_MSG_OK,
                {{"CameraSetExtTrigJitterTime", "300"}}},
        SetCase{"trigger_level_jitter_time",
                IntCell(-1),
                H_MSG_OK,
                {{"CameraSetExtTrigJitterTime", "4294967295"}}},
        SetCase{
            "trigger_delay_time", IntCell(1500), H_MSG_OK, {{"CameraSetTriggerDelayTime", "1500"}}},
        SetCase{"strobe_delay_time", IntCell(70), H_MSG_OK, {{"CameraSetStrobeDelayTime", "70"}}},
        SetCase{"strobe_pulse_width", IntCell(20), H_MSG_OK, {{"CameraSetStrobePulseWidth", "20"}}},
        SetCase{"color_temperature",
                IntCell(2),
                H_MSG_OK,
                {{"CameraSetClrTempMode", "1"}, {"CameraSetPresetClrTemp", "2"}}},
        SetCase{"saturation", IntCell(150), H_MSG_OK, {{"CameraSetSaturation", "150"}}},
        SetCase{"anti_flick", IntCell(0), H_MSG_OK, {{"CameraSetAntiFlick", "0"}}},
        SetCase{"anti_flick",
                IntCell(1),
                H_MSG_OK,
                {{"CameraSetAntiFlick", "1"}, {"CameraSetLightFrequency", "0"}}},
        SetCase{"anti_flick",
                IntCell(2),
                H_MSG_OK,
                {{"CameraSetAntiFlick", "1"}, {"CameraSetLightFrequency", "1"}}},
        SetCase{"anti_flick",
                IntCell(7),
                H_MSG_OK,
                {{"CameraSetAntiFlick", "1"}, {"CameraSetLightFrequency", "1"}}},
        SetCase{"anti_flick",
                IntCell(kHigh32),
                H_MSG_OK,
                {{"CameraSetAntiFlick", "1"}, {"CameraSetLightFrequency", "1"}}},
        SetCase{"PWMOut0Duty", IntCell(30), H_MSG_OK, {{"CameraSetOutPutPWM", "0, 1000, 30"}}},
        SetCase{"PWMOut0Cycle", IntCell(2000), H_MSG_OK, {{"CameraSetOutPutPWM", "0, 2000, 50"}}},
        SetCase{"PWMOut1Cycle", IntCell(500), H_MSG_OK, {{"CameraSetOutPutPWM", "1, 500, 50"}}},
        SetCase{"PWMOut1Duty", IntCell(70), H_MSG_OK, {{"CameraSetOutPutPWM", "1, 1000, 70"}}},
        SetCase{"GPO0", IntCell(1), H_MSG_OK, {{"CameraSetIOState", "0, 1"}}},
        SetCase{"GPO1", IntCell(0), H_MSG_OK, {{"CameraSetIOState", "1, 0"}}},
        SetCase{"GPO2", IntCell(-1), H_MSG_OK, {{"CameraSetIOState", "2, 4294967295"}}},
        SetCase{"gpo3", IntCell(1), H_MSG_OK, {{"CameraSetIOState", "3, 1"}}}));

// The colour camera's analog-gain step is 0.125.
INSTANTIATE_TEST_SUITE_P(
    Gains, SetOnColourCamera,
    testing::Values(SetCase{"gain", FloatCell(2.0), H_MSG_OK, {{"CameraSetAnalogGain", "16"}}},
                    SetCase{"gain", FloatCell(2.06), H_MSG_OK, {{"CameraSetAnalogGain", "16"}}},
                    SetCase{"gain", FloatCell(-1.0), H_MSG_OK, {{"CameraSetAnalogGain", "-8"}}},
                    SetCase{"gain", IntCell(2), H_MSG_OK, {{"CameraSetAnalogGain", "16"}}},
                    SetCase{"gain", FloatCell(1e12), H_ERR_FGPARV, kNoCall},
                    SetCase{"gain", FloatCell(kNaN), H_ERR_FGPARV, kNoCall},
                    SetCase{"gain", FloatCell(std::numeric_limits<double>::infinity()),
                            H_ERR_FGPARV, kNoCall},
                    SetCase{"red_gain", FloatCell(1e9), H_ERR_FGPARV, kNoCall},
                    SetCase{"green_gain", FloatCell(-1e9), H_ERR_FGPARV, kNoCall},
                    SetCase{"blue_gain", FloatCell(kNaN), H_ERR_FGPARV, kNoCall}));

// Numbers by the cell that holds them: a float for an integer row is truncated toward zero and
// saturated to the row's width, an integer for a float row is taken as a double, a float that is
// no number is refused, and a text for a numeric row is the wrong type. Nothing is sent then.
INSTANTIATE_TEST_SUITE_P(
    CellTypes, SetOnColourCamera,
    testing::Values(
        SetCase{"contrast", FloatCell(150.0), H_MSG_OK, {{"CameraSetContrast", "150"}}},
        SetCase{"contrast", FloatCell(1.9), H_MSG_OK, {{"CameraSetContrast", "1"}}},
        SetCase{"contrast", FloatCell(-1.9), H_MSG_OK, {{"CameraSetContrast", "-1"}}},
        SetCase{"contrast", FloatCell(1e20), H_MSG_OK, {{"CameraSetContrast", "2147483647"}}},
        SetCase{"contrast", FloatCell(-1e20), H_MSG_OK, {{"CameraSetContrast", "-2147483648"}}},
        SetCase{"contrast",
                FloatCell(-std::numeric_limits<double>::infinity()),
                H_MSG_OK,
                {{"CameraSetContrast", "-2147483648"}}},
        SetCase{"contrast", FloatCell(kNaN), H_ERR_FGPARV, kNoCall},
        SetCase{"contrast", TextCell("150"), H_ERR_FGPART, kNoCall},
        SetCase{"trigger_delay_time",
                FloatCell(-1.0),
                H_MSG_OK,
                {{"CameraSetTriggerDelayTime", "4294967295"}}},
        SetCase{"shutter", FloatCell(20000.7), H_MSG_OK, {{"CameraSetExposureTime", "20000"}}},
        SetCase{"shutter", FloatCell(1e30), H_MSG_OK, {{"CameraSetExposureTime", "9.22337e+18"}}},
        SetCase{"shutter", TextCell("20000"), H_ERR_FGPART, kNoCall},
        SetCase{"anti_flick",
                FloatCell(1.5),
                H_MSG_OK,
                {{"CameraSetAntiFlick", "1"}, {"CameraSetLightFrequency", "0"}}},
        SetCase{"resolution", TextCell("3"), H_ERR_FGPART, kNoCall},
        SetCase{"GPO0", FloatCell(1.0), H_MSG_OK, {{"CameraSetIOState", "0, 1"}}},
        SetCase{"GPO0", TextCell("1"), H_ERR_FGPART, kNoCall},
        SetCase{"PWMOut0Duty", TextCell("30"), H_ERR_FGPART, kNoCall},
        SetCase{"gain", IntCell(-1), H_MSG_OK, {{"CameraSetAnalogGain", "-8"}}},
        SetCase{"gain", TextCell("2.0"), H_ERR_FGPART, kNoCall},
        SetCase{"blue_gain", TextCell("1.5"), H_ERR_FGPART, kNoCall}));

// Value texts compare ignoring case; a text outside the list answers 5326 and calls nothing; a
// value that is no text answers 5325.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetOnColourCamera,
    testing::Values(
        SetCase{"horizontal_mirror_enable",
                TextCell("ENABLE"),
                H_MSG_OK,
                {{"CameraSetMirror", "0, 1"}}},
        SetCase{"horizontal_mirror_enable",
                TextCell("disable"),
                H_MSG_OK,
                {{"CameraSetMirror", "0, 0"}}},
        SetCase{
            "vertical_mirror_enable", TextCell("Enable"), H_MSG_OK, {{"CameraSetMirror", "1, 1"}}},
        SetCase{
            "vertical_mirror_enable", TextCell("disable"), H_MSG_OK, {{"CameraSetMirror", "1, 0"}}},
        SetCase{"horizontal_mirror_enable", TextCell("on"), H_ERR_FGPARV, kNoCall},
        SetCase{"horizontal_mirror_enable", IntCell(1), H_ERR_FGPART, kNoCall},
        SetCase{
            "noise_reduction_2d", TextCell("enable"), H_MSG_OK, {{"CameraSetNoiseFilter", "1"}}},
        SetCase{
            "noise_reduction_2d", TextCell("DISABLE"), H_MSG_OK, {{"CameraSetNoiseFilter", "0"}}},
        SetCase{"noise_reduction_3d",
                TextCell("5"),
                H_MSG_OK,
                {{"CameraSetDenoise3DParams", "1, 5, null"}}},
        SetCase{"noise_reduction_3d",
                TextCell("2"),
                H_MSG_OK,
                {{"CameraSetDenoise3DParams", "1, 2, null"}}},
        SetCase{"noise_reduction_3d",
                TextCell("8"),
                H_MSG_OK,
                {{"CameraSetDenoise3DParams", "1, 8, null"}}},
        SetCase{"noise_reduction_3d",
                TextCell("disable"),
                H_MSG_OK,
                {{"CameraSetDenoise3DParams", "0, 0, null"}}},
        SetCase{"noise_reduction_3d", TextCell("1"), H_ERR_FGPARV, kNoCall},
        SetCase{"noise_reduction_3d", TextCell("9"), H_ERR_FGPARV, kNoCall},
        SetCase{"rotate", TextCell("180"), H_MSG_OK, {{"CameraSetRotate", "2"}}},
        SetCase{"rotate", TextCell("Disable"), H_MSG_OK, {{"CameraSetRotate", "0"}}},
        SetCase{"rotate", TextCell("270"), H_MSG_OK, {{"CameraSetRotate", "3"}}},
        SetCase{"rotate", TextCell("45"), H_ERR_FGPARV, kNoCall},
        SetCase{"rotate", IntCell(90), H_ERR_FGPART, kNoCall},
        SetCase{"monochrome_enable", TextCell("enable"), H_MSG_OK, {{"CameraSetMonochrome", "1"}}},
        SetCase{"inverse_enable", TextCell("disable"), H_MSG_OK, {{"CameraSetInverse", "0"}}},
        SetCase{"inverse_enable", TextCell(""), H_ERR_FGPARV, kNoCall},
        SetCase{"trigger_shutter_mode",
                TextCell("grr"),
                H_MSG_OK,
                {{"CameraSetExtTrigShutterType", "1"}}},
        SetCase{"trigger_shutter_mode",
                TextCell("STANDARD"),
                H_MSG_OK,
                {{"CameraSetExtTrigShutterType", "0"}}},
        SetCase{"trigger_shutter_mode", TextCell("rolling"), H_ERR_FGPARV, kNoCall},
        SetCase{"trigger_signal_type",
                TextCell("LeadingEdge"),
                H_MSG_OK,
                {{"CameraSetExtTrigSignalType", "0"}}},
        SetCase{"trigger_signal_type",
                TextCell("trailingedge"),
                H_MSG_OK,
                {{"CameraSetExtTrigSignalType", "1"}}},
        SetCase{"trigger_signal_type",
                TextCell("HighLevel"),
                H_MSG_OK,
                {{"CameraSetExtTrigSignalType", "2"}}},
        SetCase{"trigger_signal_type",
                TextCell("LowLevel"),
                H_MSG_OK,
                {{"CameraSetExtTrigSignalType", "3"}}},
        SetCase{"trigger_signal_type",
                TextCell("DOUBLEEDGE"),
                H_MSG_OK,
                {{"CameraSetExtTrigSignalType", "4"}}},
        SetCase{"trigger_signal_type", TextCell("Edge"), H_ERR_FGPARV, kNoCall},
        SetCase{"strobe_mode", TextCell("MANUAL"), H_MSG_OK, {{"CameraSetStrobeMode", "1"}}},
        SetCase{"strobe_mode", TextCell("auto"), H_MSG_OK, {{"CameraSetStrobeMode", "0"}}},
        SetCase{
            "strobe_polarity", TextCell("HighLevel"), H_MSG_OK, {{"CameraSetStrobePolarity", "1"}}},
        SetCase{
            "strobe_polarity", TextCell("lowlevel"), H_MSG_OK, {{"CameraSetStrobePolarity", "0"}}},
        SetCase{"strobe_polarity", FloatCell(1.0), H_ERR_FGPART, kNoCall},
        SetCase{"In0Mod", TextCell("gpinput"), H_MSG_OK, {{"CameraSetInPutIOMode", "0, 2"}}},
        SetCase{"In0Mod", TextCell("TriggerInput"), H_MSG_OK, {{"CameraSetInPutIOMode", "0, 0"}}},
        SetCase{"In0Mod", TextCell("GPOutput"), H_ERR_FGPARV, kNoCall},
        SetCase{"Out0Mod", TextCell("PWMOutput"), H_MSG_OK, {{"CameraSetOutPutIOMode", "0, 4"}}},
        SetCase{"Out0Mod", TextCell("StrobeOutput"), H_MSG_OK, {{"CameraSetOutPutIOMode", "0, 1"}}},
        SetCase{"Out0Mod", TextCell("GPOutput"), H_MSG_OK, {{"CameraSetOutPutIOMode", "0, 3"}}},
        SetCase{"Out1Mod", TextCell("StrobeOutput"), H_MSG_OK, {{"CameraSetOutPutIOMode", "1, 1"}}},
        SetCase{"Out1Mod", TextCell("gpoutput"), H_MSG_OK, {{"CameraSetOutPutIOMode", "1, 3"}}},
        SetCase{"Out1Mod", TextCell("TriggerInput"), H_ERR_FGPARV, kNoCall},
        SetCase{"Out1Mod", IntCell(4), H_ERR_FGPART, kNoCall},
        SetCase{"resolution_mod", IntCell(1), H_ERR_FGPART, kNoCall}));

// The output format follows colour space and bit depth (the camera is opened as 8-bit gray).
INSTANTIATE_TEST_SUITE_P(
    OutputFormat, SetOnColourCamera,
    testing::Values(
        SetCase{
            "color_space", TextCell("bgr24"), H_MSG_OK, {{"CameraSetIspOutFormat", "35127317"}}},
        SetCase{"color_space", TextCell("GRAY"), H_MSG_OK, {{"CameraSetIspOutFormat", "17301505"}}},
        SetCase{"color_space", TextCell("RGB24"), H_ERR_FGPARV, kNoCall},
        SetCase{"color_space", IntCell(3), H_ERR_FGPART, kNoCall},
        SetCase{"bits_per_channel", IntCell(14), H_MSG_OK, {{"CameraSetIspOutFormat", "17825799"}}},
        SetCase{"bits_per_channel", IntCell(16), H_MSG_OK, {{"CameraSetIspOutFormat", "17825799"}}},
        SetCase{"bits_per_channel", IntCell(10), H_MSG_OK, {{"CameraSetIspOutFormat", "17825799"}}},
        SetCase{"bits_per_channel", IntCell(8), H_MSG_OK, {{"CameraSetIspOutFormat", "17301505"}}},
        SetCase{"bits_per_channel", IntCell(9), H_ERR_FGPARV, kNoCall},
        SetCase{"bits_per_channel", IntCell(kHigh32 + 8), H_ERR_FGPARV, kNoCall},
        SetCase{"bits_per_channel", FloatCell(8.0), H_ERR_FGPART, kNoCall}));

// The name is judged before the value, so the cell type makes no difference here. "shutter_range"
// is a query that the get answers, yet it is no name for a set.
INSTANTIATE_TEST_SUITE_P(
    UnknownNames, SetOnColourCamera,
    testing::Values(SetCase{"GPI0", IntCell(1), H_ERR_FGPARAM, kNoCall},
                    SetCase{"GPI1", IntCell(1), H_ERR_FGPARAM, kNoCall},
                    SetCase{"serial_number", TextCell("x"), H_ERR_FGPARAM, kNoCall},
                    SetCase{"no_such_parameter", IntCell(1), H_ERR_FGPARAM, kNoCall},
                    SetCase{"shutter_range", IntCell(1), H_ERR_FGPARAM, kNoCall},
                    SetCase{"", IntCell(1), H_ERR_FGPARAM, kNoCall}));

// Reuses SetCase, but the test body demands an empty log for every row and does not look at the
// calls member, which is why the rows leave it empty.
class SetWithoutCamera : public ParamsTest, public testing::WithParamInterface<SetCase> {};

// Without a camera handle: 2 and nothing sent, the text not even looked at; the type checks
// come first.
TEST_P(SetWithoutCamera, AnswersWithoutACall) {
  // Unopened yields an instance tied to a slot but without a camera handle, which is the state
  // these rows are about.
  FGInstance* instance = Unopened();
  EXPECT_EQ(Set(instance, GetParam().name, GetParam().value), GetParam().status);
  // The raw log is checked rather than CallsOn, since there is no camera handle to match the calls
  // against.
  EXPECT_TRUE(Calls().empty());
}

// The rows show where each parameter tests for the camera. The rotate text "45" and a NaN red_gain
// are refused with a camera but answer H_MSG_OK here, as the value is not examined. A text for
// contrast passes too, while a text for GPO0, PWMOut1Duty or start_column is still the wrong type.
// bits_per_channel checks even its value first, so 9 is refused either way.
INSTANTIATE_TEST_SUITE_P(
    Parameters, SetWithoutCamera,
    testing::Values(SetCase{"software_trig", IntCell(1), H_MSG_OK, {}},
                    SetCase{"show_camera_settings", IntCell(1), H_MSG_OK, {}},
                    SetCase{"shutter", IntCell(20000), H_MSG_OK, {}},
                    SetCase{"anti_flick", IntCell(2), H_MSG_OK, {}},
                    SetCase{"rotate", TextCell("45"), H_MSG_OK, {}},
                    SetCase{"rotate", IntCell(90), H_ERR_FGPART, {}},
                    SetCase{"color_space", TextCell("RGB24"), H_MSG_OK, {}},
                    SetCase{"resolution", IntCell(3), H_MSG_OK, {}},
                    SetCase{"resolution_mod", TextCell("BINSUM2X"), H_MSG_OK, {}},
                    SetCase{"resolution_mod", IntCell(1), H_ERR_FGPART, {}},
                    SetCase{"width", IntCell(640), H_MSG_OK, {}},
                    SetCase{"offsetY", IntCell(8), H_MSG_OK, {}},
                    SetCase{"red_gain", FloatCell(kNaN), H_MSG_OK, {}},
                    SetCase{"gain", FloatCell(2.0), H_MSG_OK, {}},
                    SetCase{"saturation", IntCell(150), H_MSG_OK, {}},
                    SetCase{"In0Mod", TextCell("nonsense"), H_MSG_OK, {}},
                    SetCase{"grab_timeout", FloatCell(1.0), H_ERR_FGPART, {}},
                    SetCase{"bits_per_channel", FloatCell(8.0), H_ERR_FGPART, {}},
                    SetCase{"bits_per_channel", IntCell(9), H_ERR_FGPARV, {}},
                    SetCase{"camera_play", IntCell(1), H_MSG_OK, {}},
                    SetCase{"camera_pause", IntCell(1), H_MSG_OK, {}},
                    SetCase{"GPO1", IntCell(1), H_MSG_OK, {}},
                    SetCase{"PWMOut1Duty", IntCell(10), H_MSG_OK, {}},
                    SetCase{"contrast", TextCell("150"), H_MSG_OK, {}},
                    SetCase{"GPO0", TextCell("1"), H_ERR_FGPART, {}},
                    SetCase{"PWMOut1Duty", TextCell("10"), H_ERR_FGPART, {}},
                    SetCase{"start_column", TextCell("10"), H_ERR_FGPART, {}},
                    SetCase{"GPI1", IntCell(1), H_ERR_FGPARAM, {}}));

// Rows that keep their value keep it without a camera; the camera-first rows change nothing.
TEST_F(ParamsTest, WithoutCameraTheKeptValuesAreStoredAndNothingElseChanges) {
  FGInstance* instance = Unopened();
  InstanceState& s = StateOf(instance);
  // A known starting point for the colour fields: one channel and "Gray", so that a later change
  // to three channels or "BGR24" would show.
  instance->num_channels = 1;
  std::snprintf(instance->color_space, sizeof instance->color_space, "%s", "Gray");

  // The timeout keeps all 64 bits: 4294967301 is stored whole, where a 32-bit field would hold 5.
  EXPECT_EQ(Set(instance, "grab_timeout", IntCell(kHigh32 + 5)), H_MSG_OK);
  EXPECT_EQ(s.grab_timeout_ms, kHigh32 + 5);
  EXPECT_EQ(Set(instance, "bits_per_channel", IntCell(12)), H_MSG_OK);
  EXPECT_EQ(instance->bits_per_channel, 12);
  EXPECT_EQ(Set(instance, "PWMOut0Cycle", IntCell(2500)), H_MSG_OK);
  // There is no range check on the duty. The low 32 bits of -1 are stored as unsigned, giving
  // 4294967295, although the range query offers 1 to 99.
  EXPECT_EQ(Set(instance, "PWMOut0Duty", IntCell(-1)), H_MSG_OK);
  EXPECT_EQ(s.pwm_period[0], 2500u);
  EXPECT_EQ(s.pwm_duty[0], 4294967295u);
  // Only the low 32 bits reach the output state, so kHigh32 + 1 is kept as 1.
  EXPECT_EQ(Set(instance, "GPO3", IntCell(kHigh32 + 1)), H_MSG_OK);
  EXPECT_EQ(s.output_states[3], 1);
  EXPECT_EQ(Set(instance, "GPO3", TextCell("0")), H_ERR_FGPART);
  EXPECT_EQ(s.output_states[3], 1) << "no bits of the text's address are stored";
  // A float is accepted for the period and cut toward zero: 1999.9 becomes 1999, not 2000.
  EXPECT_EQ(Set(instance, "PWMOut0Cycle", FloatCell(1999.9)), H_MSG_OK);
  EXPECT_EQ(s.pwm_period[0], 1999u);

  // The answer is H_MSG_OK, yet nothing may change: for this parameter the missing camera ends the
  // set before channels and text are written.
  EXPECT_EQ(Set(instance, "color_space", TextCell("BGR24")), H_MSG_OK);
  EXPECT_EQ(instance->num_channels, 1);
  EXPECT_STREQ(instance->color_space, "Gray");
  // The line mode behaves like the colour space: success is answered, but the stored text stays
  // empty as registration left it.
  EXPECT_EQ(Set(instance, "In0Mod", TextCell("GPInput")), H_MSG_OK);
  EXPECT_STREQ(s.input0_mode, "");

  // The actions differ from the rows just above, as play and pause switch the acquisition flag
  // even though there is no camera to tell.
  EXPECT_EQ(Set(instance, "camera_play", IntCell(1)), H_MSG_OK);
  EXPECT_TRUE(s.acquisition_started);
  EXPECT_EQ(Set(instance, "camera_pause", IntCell(1)), H_MSG_OK);
  EXPECT_FALSE(s.acquisition_started);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ParamsTest, PlayAndPauseSetAndClearTheAcquisitionFlag) {
  FGInstance* camera = OpenCamera();
  InstanceState& s = StateOf(camera);
  // The flag must start out false, or the check after the play would pass without the play having
  // done anything.
  ASSERT_FALSE(s.acquisition_started);
  EXPECT_EQ(Set(camera, "camera_play", IntCell(1)), H_MSG_OK);
  EXPECT_TRUE(s.acquisition_started);
  // The mixed-case spelling reaches the same action, as parameter names are matched regardless of
  // case.
  EXPECT_EQ(Set(camera, "Camera_Pause", IntCell(1)), H_MSG_OK);
  EXPECT_FALSE(s.acquisition_started);
}

// Follows the stored timeout through three sets: a plain value, a negative one that is accepted,
// and a float that is refused and must leave the negative one in place.
TEST_F(ParamsTest, GrabTimeoutIsStoredWithoutRangeCheck) {
  FGInstance* camera = OpenCamera();
  EXPECT_EQ(Set(camera, "GRAB_TIMEOUT", IntCell(500)), H_MSG_OK);
  EXPECT_EQ(StateOf(camera).grab_timeout_ms, 500);
  EXPECT_EQ(Set(camera, "grab_timeout", IntCell(-3)), H_MSG_OK);
  EXPECT_EQ(StateOf(camera).grab_timeout_ms, -3);
  EXPECT_EQ(Set(camera, "grab_timeout", FloatCell(500.0)), H_ERR_FGPART);
  EXPECT_EQ(StateOf(camera).grab_timeout_ms, -3);
}

// docs/parameters.md: a set with no value cell (a count below 1, or no cells) is refused before
// anything happens; of several cells the first is taken; a value that is ignored needs no cell.
TEST_F(ParamsTest, ASetWithoutAValueCellIsRefusedAndOfSeveralTheFirstIsTaken) {
  FGInstance* camera = OpenCamera();
  std::string param = "gamma";
  Hcpar cell = IntCell(150);
  // Three ways to offer no value: a count of zero, a negative count, and a count of one with a
  // null cell pointer. The first two pass a valid cell, so a set that ignored the count would send
  // a gamma of 150 and be caught by the log.
  for (const auto& [cells, count] :
       {std::pair<Hcpar*, HINT>{&cell, 0}, std::pair<Hcpar*, HINT>{&cell, -1},
        std::pair<Hcpar*, HINT>{nullptr, 1}}) {
    // The trace adds the count and the missing cells to a failure message, since the three rounds
    // run the same checks.
    SCOPED_TRACE("count " + std::to_string(count) + (cells == nullptr ? ", no cells" : ""));
    EXPECT_EQ(record().SetParam(proc_id(), camera, param.data(), cells, count), H_ERR_FGPARV);
    EXPECT_TRUE(CallsOn(camera).empty());
  }
  param = "grab_timeout";
  const int32_t timeout_before = StateOf(camera).grab_timeout_ms;
  // Seven above the stored timeout, so a write made in spite of the refusal would be visible. The
  // log could not show it, because this parameter calls nothing.
  Hcpar timeout = IntCell(timeout_before + 7);
  EXPECT_EQ(record().SetParam(proc_id(), camera, param.data(), &timeout, 0), H_ERR_FGPARV);
  EXPECT_EQ(StateOf(camera).grab_timeout_ms, timeout_before);

  // The later cells would betray themselves: taking the text would be a type error, and taking the
  // last cell would send 7 in place of 150.
  Hcpar several[] = {IntCell(150), TextCell("not read"), IntCell(7)};
  param = "gamma";
  EXPECT_EQ(record().SetParam(proc_id(), camera, param.data(), several, 3), H_MSG_OK);
  EXPECT_EQ(CallsOn(camera), (std::vector<Call>{{"CameraSetGamma", "150"}}));

  // A parameter whose value is ignored acts without one.
  param = "camera_pause";
  // Neither a cell nor a count is given, and the action still reaches the camera, because the
  // check for a value applies only to parameters that read one.
  EXPECT_EQ(record().SetParam(proc_id(), camera, param.data(), nullptr, 0), H_MSG_OK);
  EXPECT_FALSE(CallsOn(camera).empty());
}

TEST_F(ParamsTest, ColourSpaceSetsChannelsAndTextAndFollowsTheBitDepth) {
  FGInstance* camera = OpenCamera();
  // The text is matched without regard to case but stored in the module's own spelling, so "bgr24"
  // is kept as "BGR24". The line modes further down keep the host's spelling instead.
  EXPECT_EQ(Set(camera, "color_space", TextCell("bgr24")), H_MSG_OK);
  EXPECT_EQ(camera->num_channels, 3);
  EXPECT_STREQ(camera->color_space, "BGR24");
  // Colour stays 24-bit whatever the bits per channel.
  ClearCalls();
  // The format is sent again even though it is the same as before: three channels give 35127317 at
  // 12 bits just as they did at 8.
  EXPECT_EQ(Set(camera, "bits_per_channel", IntCell(12)), H_MSG_OK);
  EXPECT_EQ(camera->bits_per_channel, 12);
  EXPECT_EQ(CallsOn(camera), (std::vector<Call>{{"CameraSetIspOutFormat", "35127317"}}));
  // Gray at 12 bits is 16-bit gray.
  ClearCalls();
  // The new format is derived from the bit depth stored one step earlier. With 12 bits kept, gray
  // gives 17825799; the 8-bit gray of a fresh camera would give 17301505.
  EXPECT_EQ(Set(camera, "color_space", TextCell("gray")), H_MSG_OK);
  EXPECT_EQ(camera->num_channels, 1);
  EXPECT_STREQ(camera->color_space, "Gray");
  EXPECT_EQ(CallsOn(camera), (std::vector<Call>{{"CameraSetIspOutFormat", "17825799"}}));
  // Refusals change nothing.
  EXPECT_EQ(Set(camera, "color_space", TextCell("RGB24")), H_ERR_FGPARV);
  // Both refusals are followed by checks of all three fields, since a half-applied change would
  // leave the channels, the text and the bit depth disagreeing.
  EXPECT_EQ(Set(camera, "bits_per_channel", IntCell(9)), H_ERR_FGPARV);
  EXPECT_EQ(camera->num_channels, 1);
  EXPECT_STREQ(camera->color_space, "Gray");
  EXPECT_EQ(camera->bits_per_channel, 12);
}

// The mode is recognised in any letter case, and the text is then stored exactly as the host wrote
// it. Code that compares the stored mode therefore has to ignore case as well.
TEST_F(ParamsTest, LineModesKeepTheTextAsWritten) {
  FGInstance* camera = OpenCamera();
  InstanceState& s = StateOf(camera);
  EXPECT_EQ(Set(camera, "In0Mod", TextCell("gpinput")), H_MSG_OK);
  EXPECT_STREQ(s.input0_mode, "gpinput");
  EXPECT_EQ(Set(camera, "Out1Mod", TextCell("STROBEOUTPUT")), H_MSG_OK);
  EXPECT_STREQ(s.output1_mode, "STROBEOUTPUT");
  EXPECT_EQ(Set(camera, "Out0Mod", TextCell("pwmOutput")), H_MSG_OK);
  EXPECT_STREQ(s.output0_mode, "pwmOutput");
  // An unknown mode is refused before the copy, so the earlier "pwmOutput" survives.
  EXPECT_EQ(Set(camera, "Out0Mod", TextCell("Nothing")), H_ERR_FGPARV);
  EXPECT_STREQ(s.output0_mode, "pwmOutput");
}

// PWM period and duty go together, the other one as stored.
TEST_F(ParamsTest, PwmSendsPeriodAndDutyAsStored) {
  FGInstance* camera = OpenCamera();
  // No duty has been set yet, so the stored 50 goes along with the new period. The next set sends
  // duty 25 with the 4000 kept from this one.
  EXPECT_EQ(Set(camera, "PWMOut1Cycle", IntCell(4000)), H_MSG_OK);
  EXPECT_EQ(Set(camera, "PWMOut1Duty", IntCell(25)), H_MSG_OK);
  EXPECT_EQ(Set(camera, "PWMOut0Duty", IntCell(99)), H_MSG_OK);
  EXPECT_EQ(CallsOn(camera), (std::vector<Call>{{"CameraSetOutPutPWM", "1, 4000, 50"},
                                                {"CameraSetOutPutPWM", "1, 4000, 25"},
                                                {"CameraSetOutPutPWM", "0, 1000, 99"}}));
  EXPECT_EQ(StateOf(camera).pwm_period[1], 4000u);
  EXPECT_EQ(StateOf(camera).pwm_duty[1], 25u);
}

TEST_F(ParamsTest, SettingsCaptionIsBoundedByTheDeviceField) {
  FGInstance* camera = OpenCamera();
  // A device text that fills its whole field without a terminator.
  std::memset(camera->device, 'D', sizeof camera->device);
  EXPECT_EQ(Set(camera, "show_camera_settings", IntCell(1)), H_MSG_OK);
  const std::vector<Call> calls = CallsOn(camera);
  // The count is asserted because the lines below index the first call.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].function, "CameraCreateSettingPage");
  // The library's log quotes at most 128 bytes of the caption.
  EXPECT_EQ(calls[0].arguments.substr(0, 8), "null, \"[");
  // The first eight characters are the null argument, the opening quote and the bracket. The
  // bracket uses one of the 128 quoted bytes, which leaves up to 127 for the device text; 120 of
  // them are compared.
  EXPECT_EQ(calls[0].arguments.substr(8, 120), std::string(120, 'D'));
}

// Channel gains: the other two as the camera reports them.
struct ChannelGainCase {
  const char* name;
  double value;
  // The arguments as the log writes them, red, green and blue in hundredths. The channel that was
  // set and the two passed along are thus checked together.
  const char* sent;
};

void PrintTo(const ChannelGainCase& c, std::ostream* out) {
  *out << c.name << " " << c.value;
}

// Adds the cleanup of the simulated library's settings to the parameter fixture, as each case
// replaces the gains that the camera reports.
class ChannelGain : public ParamsTest, public testing::WithParamInterface<ChannelGainCase> {
 protected:
  void TearDown() override {
    // Both kinds of setting are removed before the base teardown, so neither closing the camera
    // nor the next case meets a replaced answer.
    KsSimClearOverrides();
    KsSimClearInjections();
    ParamsTest::TearDown();
  }
};

TEST_P(ChannelGain, SetsItsChannelInHundredths) {
  FGInstance* camera = OpenCamera();
  // The index picks the output of CameraGetGain: red, green, blue. Three different values make a
  // swapped or forgotten channel visible in the call that follows.
  KsSimOverrideGetter("CameraGetGain", 0, 100);
  KsSimOverrideGetter("CameraGetGain", 1, 120);
  KsSimOverrideGetter("CameraGetGain", 2, 130);
  EXPECT_EQ(Set(camera, GetParam().name, FloatCell(GetParam().value)), H_MSG_OK);
  // The order matters: the library takes all three gains in one call, so the module must read the
  // current ones before it can change a single channel.
  EXPECT_EQ(CallsOn(camera), (std::vector<Call>{{"CameraGetGain", "ptr, ptr, ptr"},
                                                {"CameraSetGain", GetParam().sent}}));
}

// The factor times 100 is cut toward zero, not rounded: 0.017 gives 1.7 and is sent as 1, and
// -0.019 gives -1.9 and is sent as -1. A negative gain is passed on.
INSTANTIATE_TEST_SUITE_P(Channels, ChannelGain,
                         testing::Values(ChannelGainCase{"red_gain", 1.5, "150, 120, 130"},
                                         ChannelGainCase{"green_gain", 0.5, "100, 50, 130"},
                                         ChannelGainCase{"blue_gain", 2.0, "100, 120, 200"},
                                         ChannelGainCase{"BLUE_GAIN", 0.017, "100, 120, 1"},
                                         ChannelGainCase{"red_gain", -0.019, "-1, 120, 130"}));

TEST_F(ParamsTest, ChannelGainKeepsUnitGainWhenTheCameraReportsNothing) {
  FGInstance* camera = OpenCamera();
  // The camera refuses to report its gains, so the module has nothing to pass along for green and
  // blue.
  KsSimInjectStatus("CameraGetGain", -1, 0, 0);
  EXPECT_EQ(Set(camera, "red_gain", FloatCell(1.5)), H_MSG_OK);
  // Cleared in the body because this test uses the plain fixture, whose teardown is not the one of
  // ChannelGain. The expectation above does not end the test when it fails, so this line is still
  // reached.
  KsSimClearInjections();
  // The failed read does not fail the set: the other two channels fall back to 100, a factor of
  // 1.0, and the red gain is sent as asked.
  EXPECT_EQ(CallsOn(camera), (std::vector<Call>{{"CameraGetGain", "ptr, ptr, ptr"},
                                                {"CameraSetGain", "150, 100, 100"}}));
}

TEST_F(ParamsTest, ColourRowsDoNothingOnAMonochromeSensor) {
  OpenArgs args;
  args.device = "KS-M1440@ETH1";
  FGInstance* mono = OpenCamera(args);
  // The green value of 1e30 is far too large and a colour camera would refuse such a gain. Here it
  // answers H_MSG_OK, so the sensor type is tested before the value is converted.
  for (const auto& [name, value] :
       std::vector<std::pair<const char*, Hcpar>>{{"red_gain", FloatCell(1.5)},
                                                  {"green_gain", FloatCell(1e30)},
                                                  {"blue_gain", FloatCell(0.5)},
                                                  {"color_temperature", IntCell(2)},
                                                  {"saturation", IntCell(150)}}) {
    EXPECT_EQ(Set(mono, name, value), H_MSG_OK) << name;
  }
  // Not even the gains are read: the log must be free of CameraGetGain as well as of the setters.
  EXPECT_TRUE(Calls().empty());
  // The analog gain is no colour row.
  EXPECT_EQ(Set(mono, "gain", FloatCell(2.0)), H_MSG_OK);
  // The factor is divided by the step of the camera at hand. 2.0 becomes 32 on this one, a step of
  // 0.0625, while the colour camera with its step of 0.125 gets 16.
  EXPECT_EQ(CallsOn(mono), (std::vector<Call>{{"CameraSetAnalogGain", "32"}}));
}

// A step that is no positive number cannot convert the factor.
TEST_F(ParamsTest, AnalogGainRefusesAStepThatCannotConvert) {
  FGInstance* camera = OpenCamera();
  // A reference into the module's own state, so each assignment below changes the step that the
  // next set divides by.
  float& step = StateOf(camera).capability.analog_gain_step;
  // Zero would divide by zero, a negative step would turn the sign round, NaN gives no number, and
  // infinity would turn every factor into 0.
  for (const float bad : {0.0f, -0.125f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
    step = bad;
    EXPECT_EQ(Set(camera, "gain", FloatCell(2.0)), H_ERR_FGPARV) << bad;
  }
  // This step is a valid positive number, but 15.0 / 1e-9 is 15000000000 and exceeds a 32-bit
  // integer, so the result is refused rather than the step.
  step = 1e-9f;
  EXPECT_EQ(Set(camera, "gain", FloatCell(15.0)), H_ERR_FGPARV);
  EXPECT_TRUE(Calls().empty());
  // A usable step works at once after the refusals: 15.0 / 0.5 gives 30.
  step = 0.5f;
  EXPECT_EQ(Set(camera, "gain", FloatCell(15.0)), H_MSG_OK);
  EXPECT_EQ(CallsOn(camera), (std::vector<Call>{{"CameraSetAnalogGain", "30"}}));
}

// The stored resolution record and what the camera receives.
class RegionSet : public ParamsTest {
 protected:
  // The base setup comes first, as opening a camera needs the module it prepares. The log is clear
  // when the test body starts.
  void SetUp() override {
    ParamsTest::SetUp();
    camera_ = OpenCamera();
  }
  void TearDown() override {
    KsSimClearInjections();
    KsSimClearOverrides();
    ParamsTest::TearDown();
  }
  // Returns the live record, not a copy. Tests write to it to prepare a state without any library
  // call and read it to see what a set left behind. Take a copy before a set if the old values are
  // needed afterwards.
  CameraResolution& stored() { return StateOf(camera_).resolution; }

  FGInstance* camera_ = nullptr;
};

TEST_F(RegionSet, ResolutionCustomAppliesTheStoredRegionAgainAndRefreshes) {
  stored().offset_x = 32;
  stored().fov_width = 640;
  stored().output_width = 640;
  // Copied after the edits and before the set: this is the stored region with the index changed to
  // 255, the value that stands for a custom region.
  CameraResolution sent = stored();
  sent.preset_index = 255;
  KsSimOverrideGetter("CameraGetImageResolution", 5, 48);  // the offset the camera reports
  // The set sends the stored record and then reads the camera's answer back into it. 32 was sent
  // and 48 is reported, so finding 48 afterwards proves the refresh.
  EXPECT_EQ(Set(camera_, "resolution", IntCell(255)), H_MSG_OK);
  EXPECT_EQ(CallsOn(camera_), (std::vector<Call>{{"CameraSetImageResolution", ResolutionText(sent)},
                                                 {"CameraGetImageResolution", "ptr"}}));
  EXPECT_EQ(stored().offset_x, 48);
}

TEST_F(RegionSet, ResolutionPresetGoesOnItsOwnRecord) {
  // The refresh is refused without writing, so the stored record shows what was edited.
  KsSimInjectStatus("CameraGetImageResolution", -1, 0, 0);
  // A full copy to compare against, as a preset must leave the custom region alone for later use.
  const CameraResolution before = stored();
  // All fields but the index stay zero, so the expected text fails if any part of the stored
  // region slips into the preset's record.
  CameraResolution preset{};
  // The middle value has 255 in its low 32 bits but is not 255 as a whole. It is therefore treated
  // as a preset: the index sent is 255, but on an otherwise empty record and not with the stored
  // region.
  for (const int64_t value : {int64_t{3}, kHigh32 + 255, int64_t{0}}) {
    ClearCalls();
    EXPECT_EQ(Set(camera_, "resolution", IntCell(value)), H_MSG_OK);
    preset.preset_index = static_cast<int32_t>(value);
    EXPECT_EQ(CallsOn(camera_),
              (std::vector<Call>{{"CameraSetImageResolution", ResolutionText(preset)},
                                 {"CameraGetImageResolution", "ptr"}}))
        << value;
    // The bytes are compared because the text form leaves out the skip, resample and zoom fields.
    EXPECT_EQ(std::memcmp(&stored(), &before, sizeof before), 0) << value;
  }
}

// A mode text and the two binning fields it must leave in the stored record; at most one of them
// is set in any row.
struct BinningCase {
  const char* text;
  uint32_t bin_sum, bin_average;
};

// The empty text is one of the rows and would otherwise print as nothing.
void PrintTo(const BinningCase& c, std::ostream* out) {
  *out << (*c.text != '\0' ? c.text : "(empty)");
}

// Built on RegionSet, so the camera is already open and the stored record can be edited before the
// set.
class ResolutionModeSet : public RegionSet, public testing::WithParamInterface<BinningCase> {};

// Every text is accepted; the output size is neither recomputed nor refreshed.
TEST_P(ResolutionModeSet, EditsTheStoredModesAndSendsTheRecord) {
  // Non-zero on purpose of the check below: the set has to clear the skip and resample modes, and
  // zero beforehand would hide a missing reset.
  stored().skip_mode = 3;
  stored().resample_mask = 4;
  stored().fov_width = 1280;
  stored().output_width = 1280;
  EXPECT_EQ(Set(camera_, "resolution_mod", TextCell(GetParam().text)), H_MSG_OK);
  EXPECT_EQ(stored().bin_sum_mode, GetParam().bin_sum);
  EXPECT_EQ(stored().bin_average_mode, GetParam().bin_average);
  EXPECT_EQ(stored().skip_mode, 0u);
  EXPECT_EQ(stored().resample_mask, 0u);
  EXPECT_EQ(stored().preset_index, 255);
  // Still 1280, even in the BINSUM2X row, where a recomputed output would be 640.
  EXPECT_EQ(stored().output_width, 1280);
  EXPECT_EQ(CallsOn(camera_),
            (std::vector<Call>{{"CameraSetImageResolution", ResolutionText(stored())}}));
}

// An unlisted text such as "BINSUM4X" or an empty one is not refused; it switches both binning
// modes off, just like "Normal". Most text parameters answer H_ERR_FGPARV in that case.
INSTANTIATE_TEST_SUITE_P(Texts, ResolutionModeSet,
                         testing::Values(BinningCase{"BINSUM2X", 1, 0},
                                         BinningCase{"binavr2x", 0, 1}, BinningCase{"Normal", 0, 0},
                                         BinningCase{"Unknown", 0, 0},
                                         BinningCase{"BINSUM4X", 0, 0}, BinningCase{"", 0, 0}));

TEST_F(RegionSet, OffsetsSetTheirFieldOnly) {
  // Values that a width or height set would change: it would zero the zoom, and with sum binning
  // on it would bring the output width from 1000 down to 500. They must all survive a change of
  // offset.
  stored().zoom_width = 800;
  stored().zoom_height = 600;
  stored().fov_width = 1000;
  stored().output_width = 1000;
  stored().bin_sum_mode = 1;
  // The offset takes the low 32 bits of its cell, so kHigh32 + 16 is stored as 16.
  EXPECT_EQ(Set(camera_, "offsetX", IntCell(kHigh32 + 16)), H_MSG_OK);
  EXPECT_EQ(Set(camera_, "offsetY", IntCell(8)), H_MSG_OK);
  EXPECT_EQ(stored().offset_x, 16);
  EXPECT_EQ(stored().offset_y, 8);
  EXPECT_EQ(stored().preset_index, 255);
  EXPECT_EQ(stored().zoom_width, 800);
  EXPECT_EQ(stored().zoom_height, 600);
  EXPECT_EQ(stored().output_width, 1000);
  // Two sets give exactly two calls, so the record is sent each time and not read back.
  EXPECT_EQ(CallsOn(camera_).size(), 2u);
  // Only the last call is compared with the stored record, since the first went out before
  // offset_y was changed.
  EXPECT_EQ(CallsOn(camera_).back(), (Call{"CameraSetImageResolution", ResolutionText(stored())}));
}

// A side drops the software zoom and recomputes both output sides from the binning.
TEST_F(RegionSet, WidthAndHeightFollowTheBinning) {
  // A sum mode of 1 is a binning factor of 2, so a width of 1280 gives 640 and the height of 960
  // gives 480.
  stored().bin_sum_mode = 1;
  stored().fov_height = 960;
  stored().zoom_width = 800;
  stored().zoom_height = 600;
  EXPECT_EQ(Set(camera_, "width", IntCell(1280)), H_MSG_OK);
  EXPECT_EQ(stored().fov_width, 1280);
  EXPECT_EQ(stored().output_width, 640);
  // Only the width was set, yet the output height follows as well, because both output sides are
  // worked out from the field of view each time.
  EXPECT_EQ(stored().output_height, 480);
  EXPECT_EQ(stored().zoom_width, 0);
  EXPECT_EQ(stored().zoom_height, 0);
  EXPECT_EQ(stored().preset_index, 255);
  EXPECT_EQ(CallsOn(camera_),
            (std::vector<Call>{{"CameraSetImageResolution", ResolutionText(stored())}}));

  ClearCalls();
  stored().bin_sum_mode = 0;
  // Bit 1 means factor 3, where bit 0 meant factor 2. The sum mode is zeroed just above, so the
  // average mode alone decides the factor.
  stored().bin_average_mode = 1u << 1;  // factor 3
  EXPECT_EQ(Set(camera_, "height", IntCell(900)), H_MSG_OK);
  EXPECT_EQ(stored().fov_height, 900);
  EXPECT_EQ(stored().output_height, 300);
  // The field width is still 1280 from the first half, and 1280 / 3 is cut to 426.
  EXPECT_EQ(stored().output_width, 426);
}

struct WindowCase {
  const char* name;
  // 64 bits wide, because several rows hold values whose low half would fit the sensor while the
  // whole does not, or the other way round.
  int64_t value;
  Herror status;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
  *out << c.name << " " << c.value;
}

// Each row changes one side of a known window and checks both the answer and the field, so a
// refusal that still stored its value would fail.
class WindowSet : public ParamsTest, public testing::WithParamInterface<WindowCase> {};

// Opened with a 640 x 480 window on the 1280 x 1024 sensor, no camera call either way.
TEST_P(WindowSet, RefusesAWindowThatLeavesTheSensor) {
  OpenArgs args;
  args.image_width = 640;
  args.image_height = 480;
  FGInstance* camera = OpenCamera(args);
  // A copy of the whole instance, taken before the set, provides the old value of whichever field
  // the row names.
  const FGInstance before = *camera;
  const WindowCase& c = GetParam();
  EXPECT_EQ(Set(camera, c.name, IntCell(c.value)), c.status);
  // What an accepted value leaves in the 32-bit field: its low half, so -kHigh32 + 7 is expected
  // as 7.
  const int32_t expected = static_cast<int32_t>(c.value);
  const std::string name = c.name;
  // Maps the parameter name to its field. The comparison is case-sensitive and the last return
  // catches what is left, which is how "IMAGE_HEIGHT" finds the right field; one of the other
  // names in capitals would need a branch of its own.
  const auto field = [&](const FGInstance& i) -> int32_t {
    if (name == "start_column") return i.start_col;
    if (name == "start_row") return i.start_row;
    if (name == "image_width") return i.image_width;
    return i.image_height;
  };
  EXPECT_EQ(field(*camera), c.status == H_MSG_OK ? expected : field(before));
  EXPECT_TRUE(Calls().empty());
}

// The limit is start plus size against the sensor, with equality allowed: 640 + 640 is 1280 and
// passes, 641 + 640 does not. In rows, 544 + 480 is 1024 and passes. There is no lower limit, so
// -5 is accepted.
INSTANTIATE_TEST_SUITE_P(Fields, WindowSet,
                         testing::Values(WindowCase{"start_column", 100, H_MSG_OK},
                                         WindowCase{"start_column", 640, H_MSG_OK},
                                         WindowCase{"start_column", 641, H_ERR_FGPARV},
                                         WindowCase{"start_column", 700, H_ERR_FGPARV},
                                         WindowCase{"start_column", -5, H_MSG_OK},
                                         WindowCase{"start_column", kHigh32, H_ERR_FGPARV},
                                         WindowCase{"start_row", 544, H_MSG_OK},
                                         WindowCase{"start_row", 545, H_ERR_FGPARV},
                                         WindowCase{"image_width", 1280, H_MSG_OK},
                                         WindowCase{"image_width", 1281, H_ERR_FGPARV},
                                         // Below the sensor the whole value passes and its
                                         // low 32 bits are stored.
                                         WindowCase{"image_width", -kHigh32, H_MSG_OK},
                                         WindowCase{"image_width", -kHigh32 + 7, H_MSG_OK},
                                         WindowCase{"start_column", kInt64Max, H_ERR_FGPARV},
                                         WindowCase{"start_column", kInt64Min, H_MSG_OK},
                                         WindowCase{"start_row", kInt64Max, H_ERR_FGPARV},
                                         WindowCase{"start_row", kInt64Min + 3, H_MSG_OK},
                                         WindowCase{"image_height", kInt64Max, H_ERR_FGPARV},
                                         // Just above the sensor, by the whole value: refused,
                                         // although its low 32 bits would fit.
                                         WindowCase{"image_height", kHigh32 + 10, H_ERR_FGPARV},
                                         WindowCase{"start_row", -2147483648, H_MSG_OK},
                                         WindowCase{"IMAGE_HEIGHT", 1024, H_MSG_OK},
                                         WindowCase{"image_height", 1025, H_ERR_FGPARV}));

// The check is exact for the largest values in both directions, also against a negative other
// side, where a 64-bit sum would overflow: only a sum above the sensor is refused, and what
// passes stores its low 32 bits. Floats are truncated (and saturated) first.
TEST_F(ParamsTest, WindowCheckIsExactForTheLargestValues) {
  OpenArgs args;
  args.image_width = 640;
  args.image_height = 480;
  FGInstance* camera = OpenCamera(args);
  // Negative sizes are accepted and become the other side of the checks below. With a width of -5,
  // the smallest 64-bit start column gives a sum below the 64-bit range.
  EXPECT_EQ(Set(camera, "image_width", IntCell(-5)), H_MSG_OK);
  EXPECT_EQ(Set(camera, "image_height", IntCell(-2147483648)), H_MSG_OK);
  // Even with 5 taken off, the largest values stay far above 1280, so they must be refused. The
  // rows are checked against the height of -2147483648 in the same way.
  for (const int64_t value : {kInt64Max, kInt64Max - 4}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(Set(camera, "start_column", IntCell(value)), H_ERR_FGPARV);
    EXPECT_EQ(Set(camera, "start_row", IntCell(value)), H_ERR_FGPARV);
  }
  // The fields still hold the 0 from opening, so none of the four refused sets wrote anything.
  EXPECT_EQ(camera->start_col, 0);
  EXPECT_EQ(camera->start_row, 0);
  // A wrapped sum would come out as a large positive number and be refused. The true sum is far
  // below the sensor, so both values pass, and their low 32 bits, 0 and 1, are stored.
  for (const int64_t value : {kInt64Min, kInt64Min + 1}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(Set(camera, "start_column", IntCell(value)), H_MSG_OK);
    EXPECT_EQ(camera->start_col, static_cast<int32_t>(value));
    EXPECT_EQ(Set(camera, "start_row", IntCell(value)), H_MSG_OK);
    EXPECT_EQ(camera->start_row, static_cast<int32_t>(value));
  }
  // The fraction is dropped before the check: 100 plus the width of -5 is 95, which fits.
  EXPECT_EQ(Set(camera, "start_column", FloatCell(100.9)), H_MSG_OK);
  EXPECT_EQ(camera->start_col, 100);
  // The float saturates to the largest 64-bit integer and is refused like that integer, leaving
  // the 100 of the set before.
  EXPECT_EQ(Set(camera, "start_column", FloatCell(1e300)), H_ERR_FGPARV);
  EXPECT_EQ(camera->start_col, 100);
  EXPECT_EQ(Set(camera, "start_row", FloatCell(-1e300)), H_MSG_OK);
  EXPECT_EQ(camera->start_row, 0);  // the low 32 bits of the most negative 64-bit value
  EXPECT_TRUE(Calls().empty());
}

// A start row of -4294967291 on the 1024-row sensor with an image height of 0 sums to below the
// sensor: accepted, and the field holds the value's low 32 bits, 5.
TEST_F(ParamsTest, WindowFieldTakesTheLow32BitsOfAValueThatPasses) {
  FGInstance* camera = OpenCamera();
  // Asserted, since a height left over from opening would change the sum that the next set is
  // judged by.
  ASSERT_EQ(Set(camera, "image_height", IntCell(0)), H_MSG_OK);
  EXPECT_EQ(Set(camera, "start_row", IntCell(-4294967291)), H_MSG_OK);
  EXPECT_EQ(camera->start_row, 5);
}

// A set without a value, a count below 1 or no cells at all, reads no cell: the rows that take
// a value refuse it as a value not accepted (also without a camera, before the type is looked
// at) and change nothing; the actions, which take no value, still act.
TEST_F(ParamsTest, ASetWithoutAValueReadsNoCell) {
  FGInstance* camera = OpenCamera();
  // Taken after the open: an unopened instance leaves its slot free, so an open that followed
  // would take the same slot and the two instances would share their state.
  FGInstance* unopened = Unopened();
  // Valid cells handed over with a count that says there are none. 500 differs from the timeout of
  // 1000 that is checked at the end, so reading the cell anyway would show.
  Hcpar stale = IntCell(500);
  Hcpar stale_text = TextCell("180");
  // Passes cells and count straight to the slot, because the fixture's Set gives one cell every
  // time. The name is copied into a buffer of its own that lives until the call returns.
  const auto set = [&](FGInstance* instance, const char* name, Hcpar* value, HINT count) {
    std::string param = name;
    return record().SetParam(proc_id(), instance, param.data(), value, count);
  };
  for (FGInstance* instance : {camera, unopened}) {
    // The smallest count is included for code that would subtract from it or change its sign.
    for (const HINT count : {0, -1, std::numeric_limits<HINT>::min()}) {
      SCOPED_TRACE(count);
      EXPECT_EQ(set(instance, "grab_timeout", &stale, count), H_ERR_FGPARV);
      EXPECT_EQ(set(instance, "shutter", &stale, count), H_ERR_FGPARV);
      EXPECT_EQ(set(instance, "rotate", &stale_text, count), H_ERR_FGPARV);
      EXPECT_EQ(set(instance, "start_column", &stale, count), H_ERR_FGPARV);
    }
    // One name from each kind of row: kept in the module, sent as a number, sent as a text, output
    // line, bit depth, window, line mode and gain. Each must notice the missing cell before
    // reading its type.
    for (const char* name : {"grab_timeout", "shutter", "rotate", "GPO1", "bits_per_channel",
                             "image_width", "In0Mod", "red_gain"}) {
      // A count of one promises a cell, but the pointer is null, so the pointer has to be tested
      // as well. The same names answer H_ERR_FGPARV without a camera, where a missing value is
      // noticed before the missing handle.
      EXPECT_EQ(set(instance, name, nullptr, 1), H_ERR_FGPARV) << name;
      EXPECT_EQ(set(instance, name, nullptr, 0), H_ERR_FGPARV) << name;
    }
    // An unknown name wins over a missing value: the answer is H_ERR_FGPARAM, not H_ERR_FGPARV.
    EXPECT_EQ(set(instance, "no_such_parameter", nullptr, 0), H_ERR_FGPARAM);
    EXPECT_EQ(set(instance, "GPI0", nullptr, 0), H_ERR_FGPARAM);
  }
  EXPECT_EQ(StateOf(camera).grab_timeout_ms, 1000);
  EXPECT_EQ(camera->start_col, 0);
  // The log covers both instances, so not one of the refused sets reached the library.
  EXPECT_TRUE(Calls().empty());

  EXPECT_EQ(set(camera, "camera_pause", nullptr, 0), H_MSG_OK);
  EXPECT_FALSE(StateOf(camera).acquisition_started);
  // The cell is there but the count is zero; the action looks at neither and starts the
  // acquisition.
  EXPECT_EQ(set(camera, "camera_play", &stale, 0), H_MSG_OK);
  EXPECT_TRUE(StateOf(camera).acquisition_started);
  EXPECT_EQ(set(camera, "software_trig", nullptr, 0), H_MSG_OK);
  // Only the function names are gathered, because the raw log's arguments include the camera
  // handle, which has no part in this check.
  std::vector<std::string> functions;
  for (const LoggedCall& call : Calls()) functions.push_back(call.function);
  EXPECT_EQ(functions,
            (std::vector<std::string>{"CameraPause", "CameraPlay", "CameraSoftTrigger"}));
}

}  // namespace
}  // namespace kstest
