// Reading parameters through the module's get slot, with the simulated library's getters shaped
// by overrides and the call log as the witness.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "acq/params/value_texts.h"
#include "tests/integration/params_fixture.h"

namespace kstest {
namespace {

// Checks what the module's get slot answers for each kind of parameter: kept values, camera-backed
// values, fallbacks and refusals. A test normally opens a camera, which also clears the call log,
// shapes the simulated getters with overrides or injected statuses, and reads through Read or its
// typed variants. The answer is then compared with the expected cell, and often the log with the
// library calls the read should have caused. Overrides are state of the simulated library that the
// reads share, so they are set after the open and dropped in TearDown. Two tests instead hold the
// module's defaults and ranges against what the simulated camera declares.
class ParamsGet : public ParamsTest {
 protected:
  void TearDown() override {
    // The overrides are set through free functions that take no instance, so closing a camera is
    // not what removes them. They are dropped first, before the base fixture winds down.
    KsSimClearOverrides();
    ParamsTest::TearDown();
  }

  // A plain read: status 2, one cell, the count set to 1 whatever the host passed.
  Hcpar Read(FGInstance* instance, const char* name) {
    // The host's count goes in as 7, so a module that left the count alone would fail the check
    // for 1 below.
    const GetAnswer answer = Get(instance, name, 7);
    // These checks are EXPECTs because gtest's ASSERT macros work only in functions returning
    // void. After a failed read the caller still gets a cell, with type -99 if the module wrote
    // nothing.
    EXPECT_EQ(answer.status, H_MSG_OK) << name;
    EXPECT_EQ(answer.count, 1) << name;
    // Get marks the type of each cell with kUntouchedType, so the marker still standing in cell 1
    // shows that the answer stopped after cell 0.
    EXPECT_EQ(answer.cells[1].type, kUntouchedType) << name << " wrote a second cell";
    return answer.cells[0];
  }
  // The type check does not stop the test, and the integer member is returned whatever the type
  // is. When both this check and the caller's comparison fail, look at the type first.
  int64_t ReadInt(FGInstance* instance, const char* name) {
    const Hcpar cell = Read(instance, name);
    EXPECT_EQ(cell.type, LONG_PAR) << name;
    return cell.par.l;
  }
  double ReadFloat(FGInstance* instance, const char* name) {
    const Hcpar cell = Read(instance, name);
    EXPECT_EQ(cell.type, DOUBLE_PAR) << name;
    return cell.par.d;
  }
  // TextOf turns a cell that is not text, or holds a null pointer, into "<not text>", so a wrong
  // type ends in a failed comparison and not in a stray pointer being followed.
  std::string ReadText(FGInstance* instance, const char* name) {
    const Hcpar cell = Read(instance, name);
    EXPECT_EQ(cell.type, STRING_PAR) << name;
    return TextOf(cell);
  }

  // Drops the arguments and keeps the order, for tests that care only about which functions were
  // called and in what sequence.
  static std::vector<std::string> Functions(const std::vector<Call>& calls) {
    std::vector<std::string> names;
    for (const Call& call : calls) names.push_back(call.function);
    return names;
  }
};

TEST_F(ParamsGet, KeptValuesRightAfterOpen) {
  FGInstance* camera = OpenCamera();
  // An instance that was never opened reads 0 here, as the fallback list further down shows, so
  // the 1000 is put in place by the open and not by registration.
  EXPECT_EQ(ReadInt(camera, "grab_timeout"), 1000);
  EXPECT_EQ(ReadText(camera, "In0Mod"), "TriggerInput");
  EXPECT_EQ(ReadText(camera, "Out0Mod"), "StrobeOutput");
  EXPECT_EQ(ReadText(camera, "Out1Mod"), "GPOutput");
  EXPECT_EQ(ReadInt(camera, "PWMOut0Cycle"), 1000);
  EXPECT_EQ(ReadInt(camera, "PWMOut1Cycle"), 1000);
  EXPECT_EQ(ReadInt(camera, "PWMOut0Duty"), 50);
  EXPECT_EQ(ReadInt(camera, "PWMOut1Duty"), 50);
  EXPECT_EQ(ReadText(camera, "serial_number"), "KSC0001");
  EXPECT_EQ(ReadText(camera, "color_space"), "Gray");
  // OpenCamera cleared the log after the open, so an empty log covers all the reads above and
  // nothing else.
  EXPECT_TRUE(Calls().empty()) << "kept values asked the camera";
}

// The catalogue and the simulated camera are two sources: the module's rows, and what the
// camera's firmware declares of its settings (sim/camera/src/settings_list.inc). Where they
// disagree the entry says so and why; such an entry fails once the two agree, so that it is
// brought up to date.
enum class Finding {
  // The camera's start must equal the catalogue's default, and the catalogue's range must lie
  // inside the camera's.
  kAgrees,
  // Only the default is expected to differ; the range is still checked.
  kDefaultDiffers,      // the camera starts elsewhere than the catalogue's default
  // Only the range check is skipped; the default must still agree.
  kRangeNotComparable,  // the module maps the value onto the camera's otherwise
};

// Ties one catalogue parameter to the library setting behind it. The last two members have
// defaults, so a row that agrees ends after its scale.
struct CameraSide {
  const char* parameter;
  const char* setter;  // the library function that writes the camera's setting
  // Picks one of the values the setter takes: CameraSetGain has red at 0, green at 1 and blue at
  // 2, and CameraSetOutPutPWM has the cycle at 0 and the duty at 1.
  int value_index;
  // With 100, a red_gain of 1.5 becomes 150 library units. With 0, the factor is one over the
  // camera's step, so at a step of 0.1 a gain of 2.0 becomes 20 units.
  double scale;  // library units per catalogue unit; 0: the camera's analog-gain step
  Finding finding = Finding::kAgrees;
  const char* why = "";
};

// Each name must also exist with "_range" appended, since the test reads the catalogue's side that
// way. Both PWM duty rows name the same setter and index, because the description is asked for by
// setter and value, not by output line.
constexpr CameraSide kRangedSides[] = {
    {"shutter", "CameraSetExposureTime", 0, 1},
    {"contrast", "CameraSetContrast", 0, 1},
    {"gamma", "CameraSetGamma", 0, 1},
    {"exposure_mode", "CameraSetAeState", 0, 1},
    {"auto_exposure_target", "CameraSetAeTarget", 0, 1},
    {"frame_speed", "CameraSetFrameSpeed", 0, 1},
    {"anti_flick", "CameraSetAntiFlick", 0, 1, Finding::kRangeNotComparable,
     "0 to 2 is off, 50 Hz, 60 Hz: the camera's on/off switch and its light frequency"},
    {"sharpness", "CameraSetSharpness", 0, 1},
    {"trigger_mode", "CameraSetTriggerMode", 0, 1},
    {"trigger_level_jitter_time", "CameraSetExtTrigJitterTime", 0, 1},
    {"trigger_delay_time", "CameraSetTriggerDelayTime", 0, 1},
    {"strobe_delay_time", "CameraSetStrobeDelayTime", 0, 1},
    {"strobe_pulse_width", "CameraSetStrobePulseWidth", 0, 1},
    {"color_temperature", "CameraSetPresetClrTemp", 0, 1},
    {"red_gain", "CameraSetGain", 0, 100},
    {"green_gain", "CameraSetGain", 1, 100},
    {"blue_gain", "CameraSetGain", 2, 100},
    {"saturation", "CameraSetSaturation", 0, 1},
    {"gain", "CameraSetAnalogGain", 0, 0},
    {"PWMOut0Duty", "CameraSetOutPutPWM", 1, 1},
    {"PWMOut1Duty", "CameraSetOutPutPWM", 1, 1},
};

// Range cells come as integers or floats depending on the parameter; both become double so that
// one comparison serves every row. The cell must be numeric, as any type other than DOUBLE_PAR is
// read through the integer member.
double Number(const Hcpar& cell) {
  return cell.type == DOUBLE_PAR ? cell.par.d : static_cast<double>(cell.par.l);
}

// Every ranged parameter: the camera starts at the catalogue's default, and accepts every value
// of the catalogue's range.
TEST_F(ParamsGet, TheCataloguesRangesAgreeWithTheCamerasDeclaredSettings) {
  FGInstance* camera = OpenCamera();
  const double step = static_cast<double>(StateOf(camera).capability.analog_gain_step);
  for (const CameraSide& side : kRangedSides) {
    // Adds the parameter's name to each failure inside the loop, which would otherwise not tell
    // which row it came from.
    SCOPED_TRACE(side.parameter);
    const GetAnswer range = Get(camera, (std::string(side.parameter) + "_range").c_str());
    // A failed ASSERT leaves the whole test, not just this row, so the rows after it go unchecked
    // until it is mended.
    ASSERT_EQ(range.status, H_MSG_OK);
    ASSERT_EQ(range.count, 4);
    // Both sides are compared in library units, so the catalogue's numbers are scaled and the
    // camera's are taken as declared.
    const double scale = side.scale != 0 ? side.scale : 1.0 / step;
    const double minimum = Number(range.cells[0]) * scale;
    const double maximum = Number(range.cells[1]) * scale;
    // The default is the fourth cell of a range answer, after the minimum in cell 0 and the
    // maximum in cell 1; cell 2 is not needed here.
    const double initial = Number(range.cells[3]) * scale;
    double camera_minimum = 0;
    double camera_maximum = 0;
    double camera_initial = 0;
    ASSERT_EQ(KsSimDescribeSetting(0, side.setter, side.value_index, &camera_minimum,
                                   &camera_maximum, &camera_initial),
              0);
    if (side.finding == Finding::kDefaultDiffers) {
      EXPECT_NE(camera_initial, initial) << side.why;
    } else {
      // The tolerance absorbs rounding from the scaling, above all from dividing by a step that
      // has no exact binary form.
      EXPECT_NEAR(camera_initial, initial, 1e-6);
    }
    // The check is one-sided: the camera may accept more than the catalogue offers, but the
    // catalogue must not offer a value the camera refuses.
    if (side.finding != Finding::kRangeNotComparable) {
      EXPECT_GE(minimum, camera_minimum - 1e-6) << "the camera refuses the catalogue's minimum";
      EXPECT_LE(maximum, camera_maximum + 1e-6) << "the camera refuses the catalogue's maximum";
    }
  }
}

// The comparison is exact, letter case included. A text that is not in the list gives -1, which
// also shows up as a mismatch against a line mode the camera declares.
int32_t NumberOfText(std::span<const EnumText> list, const std::string& text) {
  for (const EnumText& entry : list) {
    if (text == entry.text) return entry.number;
  }
  return -1;
}

// The values the module keeps from open on against what the camera's line starts at: open tells
// the camera none of them, so they are true only where the camera starts there.
TEST_F(ParamsGet, KeptValuesAgreeWithTheCamerasStart) {
  FGInstance* camera = OpenCamera();
  // Only the starting value is wanted, so null is passed for minimum and maximum. The check is an
  // EXPECT because the lambda returns a value.
  const auto declared = [](const char* setter, int value_index) {
    double initial = -1;
    EXPECT_EQ(KsSimDescribeSetting(0, setter, value_index, nullptr, nullptr, &initial), 0);
    return initial;
  };
  EXPECT_EQ(ReadInt(camera, "PWMOut0Cycle"), declared("CameraSetOutPutPWM", 0));
  EXPECT_EQ(ReadInt(camera, "PWMOut1Cycle"), declared("CameraSetOutPutPWM", 0));
  EXPECT_EQ(NumberOfText(kInputLineModes, ReadText(camera, "In0Mod")),
            declared("CameraSetInPutIOMode", 0));
  EXPECT_EQ(NumberOfText(kOutputLineModes, ReadText(camera, "Out1Mod")),
            declared("CameraSetOutPutIOMode", 0));
  // A finding: output line 0 reads "StrobeOutput" after open, while the camera's output lines
  // all start in the general-purpose mode.
  EXPECT_NE(NumberOfText(kOutputLineModes, ReadText(camera, "Out0Mod")),
            declared("CameraSetOutPutIOMode", 0));
}

// The region the camera starts on (its first preset, the whole sensor) against the catalogue's
// defaults of the region parameters.
TEST_F(ParamsGet, TheRegionsDefaultsAgainstTheCamerasStart) {
  FGInstance* camera = OpenCamera();
  // Takes the default from the fourth range cell as an integer, which suits the region parameters
  // this test reads with ReadInt.
  const auto catalogue_default = [&](const char* name) {
    const GetAnswer range = Get(camera, (std::string(name) + "_range").c_str());
    EXPECT_EQ(range.status, H_MSG_OK) << name;
    return range.cells[3].par.l;
  };
  for (const char* name : {"resolution", "offsetX", "offsetY"}) {
    EXPECT_EQ(ReadInt(camera, name), catalogue_default(name)) << name;
  }
  // A finding: the catalogue's 640 x 480 is no camera's start; the camera starts on the whole
  // sensor (1280 x 1024 here).
  EXPECT_EQ(ReadInt(camera, "width"), camera->horizontal_resolution);
  EXPECT_NE(ReadInt(camera, "width"), catalogue_default("width"));
  EXPECT_EQ(ReadInt(camera, "height"), camera->vertical_resolution);
  EXPECT_NE(ReadInt(camera, "height"), catalogue_default("height"));
}

// Texts are the module's own: the mode texts and the serial number point into the instance.
TEST_F(ParamsGet, KeptTextsPointAtTheInstancesOwnTexts) {
  FGInstance* camera = OpenCamera();
  InstanceState& s = StateOf(camera);
  // EXPECT_EQ on two char pointers compares addresses, not characters. That is the point here: a
  // copy with the same text would fail.
  EXPECT_EQ(Read(camera, "In0Mod").par.s, s.input0_mode);
  EXPECT_EQ(Read(camera, "Out0Mod").par.s, s.output0_mode);
  EXPECT_EQ(Read(camera, "Out1Mod").par.s, s.output1_mode);
  EXPECT_EQ(Read(camera, "serial_number").par.s, s.device.serial_number);
}

TEST_F(ParamsGet, NamesIgnoreLetterCase) {
  FGInstance* camera = OpenCamera();
  // The value differs from the 10000 that an instance without a handle answers, so no spelling can
  // pass by landing on that fallback.
  ASSERT_EQ(Set(camera, "shutter", IntCell(20000)), H_MSG_OK);
  for (const char* name : {"shutter", "Shutter", "SHUTTER", "sHuTtEr"}) {
    EXPECT_EQ(ReadInt(camera, name), 20000) << name;
  }
  EXPECT_EQ(ReadText(camera, "in0mod"), "TriggerInput");
}

TEST_F(ParamsGet, WriteOnlyAndHostParametersAreRefused) {
  FGInstance* camera = OpenCamera();
  for (const char* name : {"camera_play", "software_trig", "camera_pause", "show_camera_settings",
                           "bits_per_channel", "start_column", "image_width"}) {
    const GetAnswer answer = Get(camera, name);
    EXPECT_EQ(answer.status, H_ERR_FGPARAM) << name;
    // Get passes a count of 7, so a refused read still sets the count to 1, although it writes no
    // cell.
    EXPECT_EQ(answer.count, 1) << name;
    EXPECT_EQ(answer.cells[0].type, kUntouchedType) << name;
  }
  EXPECT_TRUE(Calls().empty());
}

// The expected answer is a whole cell, so a case fixes the type as well as the value.
struct FallbackCase {
  const char* name;
  Hcpar answer;
};

// Gtest finds this by argument-dependent lookup and uses it to show the parameter of a case;
// without it the struct would be printed as raw bytes.
void PrintTo(const FallbackCase& c, std::ostream* out) {
  *out << c.name;
}

// ParamsGet already derives from gtest's Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class NoCameraHandle : public ParamsGet, public testing::WithParamInterface<FallbackCase> {};

// Without a camera handle every camera-backed parameter answers its fallback and nothing is
// asked of the library.
TEST_P(NoCameraHandle, AnswersTheFallbackWithoutACall) {
  FGInstance* instance = Unopened();
  const Hcpar expected = GetParam().answer;
  const Hcpar cell = Read(instance, GetParam().name);
  // Has to stop the test on a mismatch, because the switch below picks the member to read by the
  // expected type.
  ASSERT_EQ(cell.type, expected.type);
  switch (expected.type) {
    case LONG_PAR:
      EXPECT_EQ(cell.par.l, expected.par.l);
      break;
    case DOUBLE_PAR:
      EXPECT_EQ(cell.par.d, expected.par.d);
      break;
    default:
      EXPECT_EQ(TextOf(cell), expected.par.s);
  }
  EXPECT_TRUE(Calls().empty());
}

// The fallbacks are not all zero: shutter gives 10000, contrast 100 and the gains 1.0. Some kept
// values differ from those after an open, such as PWMOut1Duty, which is 0 here and 50 on an opened
// camera.
INSTANTIATE_TEST_SUITE_P(
    Parameters, NoCameraHandle,
    testing::Values(
        FallbackCase{"shutter", IntCell(10000)}, FallbackCase{"contrast", IntCell(100)},
        FallbackCase{"gamma", IntCell(100)}, FallbackCase{"exposure_mode", IntCell(1)},
        FallbackCase{"auto_exposure_target", IntCell(0)}, FallbackCase{"frame_speed", IntCell(0)},
        FallbackCase{"anti_flick", IntCell(0)},
        FallbackCase{"horizontal_mirror_enable", TextCell("disable")},
        FallbackCase{"vertical_mirror_enable", TextCell("disable")},
        FallbackCase{"sharpness", IntCell(0)},
        FallbackCase{"noise_reduction_2d", TextCell("disable")},
        FallbackCase{"noise_reduction_3d", TextCell("disable")},
        FallbackCase{"rotate", TextCell("disable")},
        FallbackCase{"monochrome_enable", TextCell("disable")},
        FallbackCase{"inverse_enable", TextCell("disable")}, FallbackCase{"resolution", IntCell(0)},
        FallbackCase{"resolution_mod", TextCell("Unknown")}, FallbackCase{"offsetX", IntCell(0)},
        FallbackCase{"offsetY", IntCell(0)}, FallbackCase{"width", IntCell(0)},
        FallbackCase{"height", IntCell(0)}, FallbackCase{"trigger_mode", IntCell(0)},
        FallbackCase{"trigger_level_jitter_time", IntCell(0)},
        FallbackCase{"trigger_delay_time", IntCell(0)},
        FallbackCase{"trigger_shutter_mode", TextCell("STANDARD")},
        FallbackCase{"trigger_signal_type", TextCell("LeadingEdge")},
        FallbackCase{"strobe_mode", TextCell("AUTO")},
        FallbackCase{"strobe_polarity", TextCell("LowLevel")},
        FallbackCase{"strobe_delay_time", IntCell(0)},
        FallbackCase{"strobe_pulse_width", IntCell(0)},
        FallbackCase{"color_temperature", IntCell(0)}, FallbackCase{"red_gain", FloatCell(1.0)},
        FallbackCase{"green_gain", FloatCell(1.0)}, FallbackCase{"blue_gain", FloatCell(1.0)},
        FallbackCase{"saturation", IntCell(100)}, FallbackCase{"gain", FloatCell(1.0)},
        FallbackCase{"GPI0", IntCell(0)}, FallbackCase{"GPI1", IntCell(0)},
        // Kept values are read as registration left them.
        FallbackCase{"GPO3", IntCell(0)}, FallbackCase{"grab_timeout", IntCell(0)},
        FallbackCase{"PWMOut1Duty", IntCell(0)}, FallbackCase{"In0Mod", TextCell("")},
        FallbackCase{"serial_number", TextCell("")}));

TEST_F(ParamsGet, MonochromeSensorAnswersColourFallbacksWithoutACall) {
  OpenArgs args;
  args.device = "KS-M1440@ETH1";
  FGInstance* mono = OpenCamera(args);
  // Guards the premise: on a colour camera the reads below would be ordinary ones and prove
  // nothing about the fallback. Unlike the unopened instance, this one has a camera handle.
  ASSERT_NE(StateOf(mono).capability.is_monochrome, 0);
  EXPECT_EQ(ReadInt(mono, "color_temperature"), 0);
  EXPECT_EQ(ReadInt(mono, "saturation"), 100);
  EXPECT_EQ(ReadFloat(mono, "red_gain"), 1.0);
  EXPECT_EQ(ReadFloat(mono, "green_gain"), 1.0);
  EXPECT_EQ(ReadFloat(mono, "blue_gain"), 1.0);
  EXPECT_TRUE(Calls().empty());
}

struct ExposureCase {
  double reported_us;
  int64_t answer;
};

void PrintTo(const ExposureCase& c, std::ostream* out) {
  *out << c.reported_us;
}

class ExposureRead : public ParamsGet, public testing::WithParamInterface<ExposureCase> {};

// Truncated toward zero into 32 bits; saturated beyond them, and NaN reads 0.
TEST_P(ExposureRead, TruncatesAndSaturates) {
  FGInstance* camera = OpenCamera();
  KsSimOverrideGetter("CameraGetExposureTime", 0, GetParam().reported_us);
  EXPECT_EQ(ReadInt(camera, "shutter"), GetParam().answer) << GetParam().reported_us;
  // The log shows an output argument as "ptr". The single entry also proves that the read asks the
  // camera once and uses no second source.
  EXPECT_EQ(CallsOn(camera), (std::vector<Call>{{"CameraGetExposureTime", "ptr"}}));
}

// The value -0.7 tells truncation from rounding down, which would give -1. 2147483647.9 still
// truncates to the largest 32-bit value, while 1e12 has to be clamped to it. A plain C++ cast is
// undefined for NaN and for values out of range, so those results must be chosen explicitly.
INSTANTIATE_TEST_SUITE_P(
    Reported, ExposureRead,
    testing::Values(ExposureCase{12345.9, 12345}, ExposureCase{-0.7, 0},
                    ExposureCase{2147483647.9, 2147483647}, ExposureCase{1e12, 2147483647},
                    ExposureCase{-1e12, -2147483648LL},
                    ExposureCase{std::numeric_limits<double>::infinity(), 2147483647},
                    ExposureCase{std::numeric_limits<double>::quiet_NaN(), 0}));

// Read also requires H_MSG_OK, so the host cannot tell a refused getter by the status. The answer
// is 0 and not the fallback for a missing handle: contrast gives 0 here but 100 there. Rotate says
// "disable" because that is the text for number 0.
TEST_F(ParamsGet, ARefusedReadAnswersZero) {
  FGInstance* camera = OpenCamera();
  KsSimInjectStatus("CameraGetContrast", -1, 0, 0);
  KsSimInjectStatus("CameraGetExposureTime", -1, 0, 0);
  KsSimInjectStatus("CameraGetRotate", -1, 0, 0);
  EXPECT_EQ(ReadInt(camera, "contrast"), 0);
  EXPECT_EQ(ReadInt(camera, "shutter"), 0);
  EXPECT_EQ(ReadText(camera, "rotate"), "disable");
  // TearDown of this fixture drops overrides, not injected statuses, so the test removes its own.
  // The checks above are EXPECTs, so this is reached even when one fails.
  KsSimClearInjections();
}

TEST_F(ParamsGet, AntiFlickerAsksForTheFrequencyOnlyWhenOn) {
  FGInstance* camera = OpenCamera();
  KsSimOverrideGetter("CameraGetLightFrequency", 0, 1);
  KsSimOverrideGetter("CameraGetAntiFlick", 0, 1);
  // While the switch is on, the answer is the frequency number plus one: 1 gives 2 here, and 0
  // gives 1 at the end of the test.
  EXPECT_EQ(ReadInt(camera, "anti_flick"), 2);
  EXPECT_EQ(Functions(CallsOn(camera)),
            (std::vector<std::string>{"CameraGetAntiFlick", "CameraGetLightFrequency"}));

  ClearCalls();
  KsSimOverrideGetter("CameraGetAntiFlick", 0, 0);
  // The frequency is still overridden to 1, so the 0 can only come from the switch being off.
  EXPECT_EQ(ReadInt(camera, "anti_flick"), 0);
  EXPECT_EQ(Functions(CallsOn(camera)), (std::vector<std::string>{"CameraGetAntiFlick"}));

  KsSimOverrideGetter("CameraGetAntiFlick", 0, 1);
  KsSimOverrideGetter("CameraGetLightFrequency", 0, 0);
  EXPECT_EQ(ReadInt(camera, "anti_flick"), 1);
}

struct TextReadCase {
  const char* name;
  const char* getter;
  // Position of the overridden value among the getter's outputs, counted from 0.
  int output;
  double reported;
  const char* answer;
};

void PrintTo(const TextReadCase& c, std::ostream* out) {
  *out << c.name << " " << c.reported;
}

class TextRead : public ParamsGet, public testing::WithParamInterface<TextReadCase> {};

TEST_P(TextRead, MapsTheLibraryNumber) {
  FGInstance* camera = OpenCamera();
  KsSimOverrideGetter(GetParam().getter, GetParam().output, GetParam().reported);
  EXPECT_EQ(ReadText(camera, GetParam().name), GetParam().answer);
}

// Numbers outside a list have no common answer: rotate 5 and -1 give an empty text,
// trigger_signal_type 7 gives "error", and strobe_mode -3 and strobe_polarity 9 read like any
// other nonzero number.
INSTANTIATE_TEST_SUITE_P(
    Numbers, TextRead,
    testing::Values(
        TextReadCase{"rotate", "CameraGetRotate", 0, 0, "disable"},
        TextReadCase{"rotate", "CameraGetRotate", 0, 3, "270"},
        TextReadCase{"rotate", "CameraGetRotate", 0, 5, ""},
        TextReadCase{"rotate", "CameraGetRotate", 0, -1, ""},
        TextReadCase{"trigger_signal_type", "CameraGetExtTrigSignalType", 0, 4, "DoubleEdge"},
        TextReadCase{"trigger_signal_type", "CameraGetExtTrigSignalType", 0, 7, "error"},
        TextReadCase{"trigger_shutter_mode", "CameraGetExtTrigShutterType", 0, 2, "GRR"},
        TextReadCase{"strobe_mode", "CameraGetStrobeMode", 0, -3, "MANUAL"},
        TextReadCase{"strobe_polarity", "CameraGetStrobePolarity", 0, 9, "HighLevel"},
        TextReadCase{"strobe_polarity", "CameraGetStrobePolarity", 0, 0, "LowLevel"},
        TextReadCase{"noise_reduction_2d", "CameraGetNoiseFilterState", 0, 4, "enable"},
        TextReadCase{"monochrome_enable", "CameraGetMonochrome", 0, 1, "enable"},
        TextReadCase{"inverse_enable", "CameraGetInverse", 0, 0, "disable"},
        TextReadCase{"vertical_mirror_enable", "CameraGetMirror", 0, 2, "enable"}));

struct Noise3DCase {
  int on;
  int frames;
  const char* answer;
};

void PrintTo(const Noise3DCase& c, std::ostream* out) {
  *out << c.on << " " << c.frames;
}

class Noise3DRead : public ParamsGet, public testing::WithParamInterface<Noise3DCase> {};

// A frame count above the list's last entry reads as that entry.
TEST_P(Noise3DRead, OnWithTwoOrMoreFramesReadsTheCount) {
  FGInstance* camera = OpenCamera();
  KsSimOverrideGetter("CameraGetDenoise3DParams", 0, GetParam().on);
  KsSimOverrideGetter("CameraGetDenoise3DParams", 1, GetParam().frames);
  EXPECT_EQ(ReadText(camera, "noise_reduction_3d"), GetParam().answer);
  // The module wants only the on state and the frame count, and passes null for the other two
  // outputs.
  EXPECT_EQ(CallsOn(camera),
            (std::vector<Call>{{"CameraGetDenoise3DParams", "ptr, ptr, null, null"}}));
}

INSTANTIATE_TEST_SUITE_P(States, Noise3DRead,
                         testing::Values(Noise3DCase{1, 1, "disable"}, Noise3DCase{1, 2, "2"},
                                         Noise3DCase{1, 5, "5"}, Noise3DCase{1, 8, "8"},
                                         Noise3DCase{1, 12, "8"}, Noise3DCase{0, 5, "disable"},
                                         Noise3DCase{1, -4, "disable"}));

// Override positions of the resolution record's members in the simulated library.
enum ResolutionMember {
  // The positions must match the order the simulated library uses for this getter; the compiler
  // cannot check that. Positions 7 and 8 are left out because no test here shapes them.
  kPresetIndex = 0,
  kBinSum = 1,
  kBinAverage = 2,
  kThirdMode = 3,
  kFourthMode = 4,
  kOffsetX = 5,
  kOffsetY = 6,
  kOutputWidth = 9,
  kOutputHeight = 10,
  kZoomWidth = 11,
  kZoomHeight = 12,
};

struct ResolutionModeCase {
  uint32_t bin_sum, bin_average, third, fourth;
  const char* answer;
};

void PrintTo(const ResolutionModeCase& c, std::ostream* out) {
  *out << c.bin_sum << " " << c.bin_average << " " << c.third << " " << c.fourth;
}

class ResolutionModeRead : public ParamsGet,
                           public testing::WithParamInterface<ResolutionModeCase> {};

TEST_P(ResolutionModeRead, NamesOnlyTheThreeCombinations) {
  const ResolutionModeCase& c = GetParam();
  FGInstance* camera = OpenCamera();
  KsSimOverrideGetter("CameraGetImageResolution", kBinSum, c.bin_sum);
  KsSimOverrideGetter("CameraGetImageResolution", kBinAverage, c.bin_average);
  KsSimOverrideGetter("CameraGetImageResolution", kThirdMode, c.third);
  KsSimOverrideGetter("CameraGetImageResolution", kFourthMode, c.fourth);
  EXPECT_EQ(ReadText(camera, "resolution_mod"), c.answer);
}

// A mode is named only when its member is exactly 1 and the other three are 0. So 2 in the first
// member is "Unknown", as are both binnings together and any case with the third or fourth member
// set.
INSTANTIATE_TEST_SUITE_P(Modes, ResolutionModeRead,
                         testing::Values(ResolutionModeCase{0, 0, 0, 0, "Normal"},
                                         ResolutionModeCase{1, 0, 0, 0, "BINSUM2X"},
                                         ResolutionModeCase{0, 1, 0, 0, "BINAVR2X"},
                                         ResolutionModeCase{1, 1, 0, 0, "Unknown"},
                                         ResolutionModeCase{2, 0, 0, 0, "Unknown"},
                                         ResolutionModeCase{1, 0, 1, 0, "Unknown"},
                                         ResolutionModeCase{0, 0, 0, 2, "Unknown"},
                                         ResolutionModeCase{0, 1, 0, 1, "Unknown"}));

// Region reads refresh the stored record from the camera.
TEST_F(ParamsGet, RegionReadsRefreshTheStoredRecord) {
  FGInstance* camera = OpenCamera();
  KsSimOverrideGetter("CameraGetImageResolution", kPresetIndex, 255);
  KsSimOverrideGetter("CameraGetImageResolution", kOffsetX, 24);
  KsSimOverrideGetter("CameraGetImageResolution", kOffsetY, 12);
  KsSimOverrideGetter("CameraGetImageResolution", kOutputWidth, 640);
  KsSimOverrideGetter("CameraGetImageResolution", kOutputHeight, 480);
  EXPECT_EQ(ReadInt(camera, "resolution"), 255);
  EXPECT_EQ(ReadInt(camera, "offsetX"), 24);
  EXPECT_EQ(ReadInt(camera, "offsetY"), 12);
  EXPECT_EQ(ReadInt(camera, "width"), 640);
  EXPECT_EQ(ReadInt(camera, "height"), 480);
  // Looked at only after the reads, since it is they that bring the overridden values into the
  // record.
  const CameraResolution& stored = StateOf(camera).resolution;
  EXPECT_EQ(stored.preset_index, 255);
  EXPECT_EQ(stored.offset_x, 24);
  EXPECT_EQ(stored.output_height, 480);
  // Five reads make five calls: each one asks the camera again, even though the previous read has
  // just refreshed the record.
  EXPECT_EQ(CallsOn(camera).size(), 5u);
}

struct ZoomCase {
  int32_t zoom_width, zoom_height;
  int64_t width, height;
};

void PrintTo(const ZoomCase& c, std::ostream* out) {
  *out << c.zoom_width << "x" << c.zoom_height;
}

class ZoomedRegionRead : public ParamsGet, public testing::WithParamInterface<ZoomCase> {};

// The software-zoom size counts only when both its sides are set.
TEST_P(ZoomedRegionRead, WidthAndHeightFollowTheZoom) {
  FGInstance* camera = OpenCamera();
  KsSimOverrideGetter("CameraGetImageResolution", kOutputWidth, 1024);
  KsSimOverrideGetter("CameraGetImageResolution", kOutputHeight, 768);
  KsSimOverrideGetter("CameraGetImageResolution", kZoomWidth, GetParam().zoom_width);
  KsSimOverrideGetter("CameraGetImageResolution", kZoomHeight, GetParam().zoom_height);
  EXPECT_EQ(ReadInt(camera, "width"), GetParam().width);
  EXPECT_EQ(ReadInt(camera, "height"), GetParam().height);
}

// A negative side counts as not set. With 800 x 0 both answers fall back to the output size, 1024
// x 768, and are never mixed into 800 x 768.
INSTANTIATE_TEST_SUITE_P(Zooms, ZoomedRegionRead,
                         testing::Values(ZoomCase{800, 600, 800, 600}, ZoomCase{800, 0, 1024, 768},
                                         ZoomCase{0, 600, 1024, 768},
                                         ZoomCase{-800, 600, 1024, 768}));

TEST_F(ParamsGet, ChannelGainsKeepTheirOwnChannelInHundredths) {
  FGInstance* camera = OpenCamera();
  // Three different values, so a read that took the wrong channel would show. 120 hundredths
  // divided by 100 gives the double nearest to 1.2, which is why exact comparison works below.
  KsSimOverrideGetter("CameraGetGain", 0, 150);
  KsSimOverrideGetter("CameraGetGain", 1, 120);
  KsSimOverrideGetter("CameraGetGain", 2, 75);
  EXPECT_EQ(ReadFloat(camera, "red_gain"), 1.5);
  EXPECT_EQ(ReadFloat(camera, "green_gain"), 1.2);
  EXPECT_EQ(ReadFloat(camera, "blue_gain"), 0.75);
  EXPECT_EQ(CallsOn(camera).size(), 3u);
}

// Units times the step in single precision, widened afterwards.
TEST_F(ParamsGet, AnalogGainIsUnitsTimesTheStepInSinglePrecision) {
  // Must come before the open, which looks for the camera by the name given here. The step of 0.1
  // is chosen because it has no exact binary form.
  ConfigureCameras(R"({"cameras": [{"name": "Tenth", "color": true,
                                    "analog_gain": {"step": 0.1, "min": 1, "max": 200}}]})");
  OpenArgs args;
  args.device = "Tenth";
  FGInstance* camera = OpenCamera(args);
  KsSimOverrideGetter("CameraGetAnalogGain", 0, 3);
  const double expected = static_cast<double>(3.0f * 0.1f);
  // Makes sure the test can tell the two ways of computing apart: the single-precision product is
  // about 0.3000000119, the double one about 0.3000000045.
  ASSERT_NE(expected, 3 * static_cast<double>(0.1f));
  EXPECT_EQ(ReadFloat(camera, "gain"), expected);
  EXPECT_EQ(CallsOn(camera), (std::vector<Call>{{"CameraGetAnalogGain", "ptr"}}));
}

TEST_F(ParamsGet, InputStatesAreUnsigned) {
  FGInstance* camera = OpenCamera();
  // This is the largest unsigned 32-bit value; read as signed it would come out as -1. The
  // override is set per getter and output, so it serves both input lines.
  KsSimOverrideGetter("CameraGetIOState", 0, 4294967295.0);
  EXPECT_EQ(ReadInt(camera, "GPI0"), 4294967295LL);
  EXPECT_EQ(ReadInt(camera, "GPI1"), 4294967295LL);
  EXPECT_EQ(CallsOn(camera),
            (std::vector<Call>{{"CameraGetIOState", "0, ptr"}, {"CameraGetIOState", "1, ptr"}}));
}

TEST_F(ParamsGet, TimesAreUnsignedAndSignedValuesSignExtended) {
  FGInstance* camera = OpenCamera();
  // Beyond the signed 32-bit range: treated as signed, it would read -1294967296. The sharpness
  // below checks the opposite case, where -5 widened without its sign would read 4294967291.
  KsSimOverrideGetter("CameraGetStrobeDelayTime", 0, 3000000000.0);
  KsSimOverrideGetter("CameraGetSharpness", 0, -5);
  EXPECT_EQ(ReadInt(camera, "strobe_delay_time"), 3000000000LL);
  EXPECT_EQ(ReadInt(camera, "sharpness"), -5);
}

TEST_F(ParamsGet, MirrorsAskTheirOwnDirection) {
  FGInstance* camera = OpenCamera();
  // Goes through the set slot instead of an override, because an override of CameraGetMirror would
  // answer both directions alike.
  ASSERT_EQ(Set(camera, "vertical_mirror_enable", TextCell("enable")), H_MSG_OK);
  ClearCalls();
  EXPECT_EQ(ReadText(camera, "horizontal_mirror_enable"), "disable");
  EXPECT_EQ(ReadText(camera, "vertical_mirror_enable"), "enable");
  EXPECT_EQ(CallsOn(camera),
            (std::vector<Call>{{"CameraGetMirror", "0, ptr"}, {"CameraGetMirror", "1, ptr"}}));
}

TEST_F(ParamsGet, OutputStatesAreKeptWithoutACall) {
  FGInstance* camera = OpenCamera();
  ASSERT_EQ(Set(camera, "GPO2", IntCell(1)), H_MSG_OK);
  // The -2 shows that the value is kept as the host gave it, not reduced to 0 or 1. GPO0 is never
  // set and still reads 0.
  ASSERT_EQ(Set(camera, "GPO1", IntCell(-2)), H_MSG_OK);
  ClearCalls();
  EXPECT_EQ(ReadInt(camera, "GPO2"), 1);
  EXPECT_EQ(ReadInt(camera, "GPO1"), -2);
  EXPECT_EQ(ReadInt(camera, "GPO0"), 0);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ParamsGet, ColourSpaceFollowsTheChannelCount) {
  FGInstance* camera = OpenCamera();
  for (const auto& [channels, text] : std::vector<std::pair<int32_t, const char*>>{
           {1, "Gray"}, {3, "BGR24"}, {4, "BGR24"}, {0, "Gray"}, {2, "Gray"}}) {
    // Written straight into the open instance, so the text has to be worked out at each read and
    // not fixed at open. The cases put 3 and 4 channels on "BGR24" and 0, 1 and 2 on "Gray".
    camera->num_channels = channels;
    EXPECT_EQ(ReadText(camera, "color_space"), text) << channels;
  }
  EXPECT_TRUE(Calls().empty());
}

// A serial number that fills its 32 bytes without a terminator reads as exactly those bytes.
TEST_F(ParamsGet, UnterminatedSerialNumberReadsItsThirtyTwoBytes) {
  CameraDeviceInfo record{};
  std::strncpy(record.friendly_name, "Long", sizeof record.friendly_name);
  std::strncpy(record.port_type, "USB3", sizeof record.port_type);
  std::memset(record.serial_number, 'S', sizeof record.serial_number);
  // Has to precede the open, which fills the instance's device record that the test inspects next.
  KsSimSetDeviceRecords(&record, 1);
  FGInstance* camera = OpenCamera();
  // Guards the premise: with a zero byte in the stored copy, the read below would prove nothing
  // about a missing terminator.
  ASSERT_EQ(std::memchr(StateOf(camera).device.serial_number, 0, kDeviceTextSize), nullptr);
  // TextOf reads up to the first zero byte, so the module must supply an end after the 32 bytes;
  // one extra character would fail the comparison.
  EXPECT_EQ(ReadText(camera, "serial_number"), std::string(kDeviceTextSize, 'S'));
}

}  // namespace
}  // namespace kstest
