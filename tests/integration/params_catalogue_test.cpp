// The catalogue queries ("_range", "_values", "_description") through the module's get slot.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "tests/integration/params_fixture.h"

namespace kstest {
namespace {

using Expected = std::variant<int64_t, double, std::string>;

std::string Describe(const Hcpar& cell) {
  switch (cell.type) {
    case LONG_PAR:
      return "int " + std::to_string(cell.par.l);
    case DOUBLE_PAR:
      return "float " + std::to_string(cell.par.d);
    case STRING_PAR:
      return "text \"" + TextOf(cell) + "\"";
    default:
      return "untouched";
  }
}

std::string Describe(const Expected& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return "int " + std::to_string(*i);
  if (const auto* d = std::get_if<double>(&value)) return "float " + std::to_string(*d);
  return "text \"" + std::get<std::string>(value) + "\"";
}

// The cells as "int 1", "float 0.100000", "text \"x\"", so a mismatch names type and value.
std::vector<std::string> Cells(const GetAnswer& answer, int32_t n) {
  std::vector<std::string> cells;
  for (int32_t i = 0; i < n && i < static_cast<int32_t>(answer.cells.size()); ++i) {
    cells.push_back(Describe(answer.cells[i]));
  }
  return cells;
}

std::vector<std::string> Cells(const std::vector<Expected>& expected) {
  std::vector<std::string> cells;
  for (const Expected& value : expected) cells.push_back(Describe(value));
  return cells;
}

struct CatalogueCase {
  const char* query;
  std::vector<Expected> cells;
  int32_t count;  // the count after the answer
};

void PrintTo(const CatalogueCase& c, std::ostream* out) {
  *out << c.query;
}

class CatalogueAnswers : public ParamsTest, public testing::WithParamInterface<CatalogueCase> {};

TEST_P(CatalogueAnswers, AnswerTheListedCellsAndCount) {
  const CatalogueCase& c = GetParam();
  FGInstance* instance = Unopened();
  const GetAnswer answer = Get(instance, c.query);
  ASSERT_EQ(answer.status, H_MSG_OK);
  EXPECT_EQ(answer.count, c.count);
  EXPECT_EQ(Cells(answer, static_cast<int32_t>(c.cells.size())), Cells(c.cells));
  // Nothing is written past the answer.
  EXPECT_EQ(answer.cells[c.cells.size()].type, kUntouchedType);
  EXPECT_TRUE(Calls().empty());
}

std::vector<Expected> Ints(std::initializer_list<int64_t> values) {
  return {values.begin(), values.end()};
}
std::vector<Expected> Floats(std::initializer_list<double> values) {
  return {values.begin(), values.end()};
}
std::vector<Expected> Texts(std::initializer_list<const char*> values) {
  std::vector<Expected> cells;
  for (const char* text : values) cells.emplace_back(std::string(text));
  return cells;
}

// The range answers' shape: integer cells, float cells for the gains, names in any letter case.
// Every row's range itself is checked by the invariants over the rows (tests/acq).
INSTANTIATE_TEST_SUITE_P(
    Ranges, CatalogueAnswers,
    testing::Values(CatalogueCase{"grab_timeout_range", Ints({1, 32767, 1, 1000}), 4},
                    CatalogueCase{"shutter_range", Ints({1, 5000000, 100, 100000}), 4},
                    CatalogueCase{"ANTI_FLICK_range", Ints({0, 2, 1, 0}), 4},
                    CatalogueCase{"red_gain_range", Floats({0.1, 4.0, 0.1, 1.0}), 4},
                    CatalogueCase{"GAIN_range", Floats({1.0, 15.0, 0.1, 1.0}), 4},
                    CatalogueCase{"PWMOut0Duty_range", Ints({1, 99, 1, 50}), 4},
                    CatalogueCase{"pwmout1duty_range", Ints({1, 99, 1, 50}), 4}));

// The four actions answer one integer 1 and leave the count of 1 that the get set first.
INSTANTIATE_TEST_SUITE_P(
    Values, CatalogueAnswers,
    testing::Values(
        CatalogueCase{"bits_per_channel_values", Ints({8, 10, 12}), 3},
        CatalogueCase{"camera_play_values", Ints({1}), 1},
        CatalogueCase{"software_trig_values", Ints({1}), 1},
        CatalogueCase{"camera_pause_values", Ints({1}), 1},
        CatalogueCase{"show_camera_settings_values", Ints({1}), 1},
        CatalogueCase{"color_space_values", Texts({"BGR24", "Gray"}), 2},
        CatalogueCase{"resolution_mod_values", Texts({"Normal", "BINSUM2X", "BINAVR2X", "Unknown"}),
                      4},
        CatalogueCase{"In0Mod_values", Texts({"GPInput", "TriggerInput"}), 2},
        CatalogueCase{"Out0Mod_values", Texts({"GPOutput", "StrobeOutput", "PWMOutput"}), 3},
        CatalogueCase{"Out1Mod_values", Texts({"GPOutput", "PWMOutput"}), 2},
        CatalogueCase{"trigger_shutter_mode_values", Texts({"STANDARD", "GRR"}), 2},
        CatalogueCase{"trigger_signal_type_values",
                      Texts({"LeadingEdge", "TrailingEdge", "HighLevel", "LowLevel", "DoubleEdge"}),
                      5},
        CatalogueCase{"strobe_mode_values", Texts({"AUTO", "MANUAL"}), 2},
        CatalogueCase{"strobe_polarity_values", Texts({"LowLevel", "HighLevel"}), 2},
        CatalogueCase{"horizontal_mirror_enable_values", Texts({"enable", "disable"}), 2},
        CatalogueCase{"vertical_mirror_enable_values", Texts({"enable", "disable"}), 2},
        CatalogueCase{"noise_reduction_2d_values", Texts({"enable", "disable"}), 2},
        CatalogueCase{"noise_reduction_3d_values",
                      Texts({"disable", "2", "3", "4", "5", "6", "7", "8"}), 8},
        CatalogueCase{"rotate_values", Texts({"disable", "90", "180", "270"}), 4},
        CatalogueCase{"monochrome_enable_values", Texts({"enable", "disable"}), 2},
        CatalogueCase{"inverse_enable_values", Texts({"enable", "disable"}), 2}));

// The texts with the traps: a GBK full-width comma, a double blank, the blank before commas,
// the misspellings, and the one description of a host parameter.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, CatalogueAnswers,
    testing::Values(
        CatalogueCase{"resolution_mod_description",
                      Texts({"'Normal' full pixels\xA3\xAC'BINSUM2X' sum2x2 pixels, 'BINAVR2X' "
                             "average2x2 pixels"}),
                      1},
        CatalogueCase{"exposure_mode_description",
                      Texts({"The exposure mode of the camera, 0:manual  1:auto"}), 1},
        CatalogueCase{"software_trig_description",
                      Texts({"When camera is set in software trigger mode ,call this to make a "
                             "software trigger,the camera will output a frame in each software "
                             "trigger"}),
                      1},
        CatalogueCase{"trigger_mode_description",
                      Texts({"The trig mode of the camra,0 means continuas mode,1 means software "
                             "trigger mode ,2 means hardware trigmode"}),
                      1},
        CatalogueCase{"anti_flick_description",
                      Texts({"The anti-flick mode of the camera,0 means not enable anti-flick,1 "
                             "means 50hz anti-flick,2 means 60 hz anti-flick"}),
                      1},
        CatalogueCase{"vertical_mirror_enable_description",
                      Texts({"Camera's vertical mirroring enabled state"}), 1},
        CatalogueCase{"bits_per_channel_description",
                      Texts({"Specifies the desired bits per channel in the HALCON image"}), 1},
        CatalogueCase{"Color_Space_description", Texts({"The color format of the image"}), 1}));

class CatalogueRefusals : public ParamsTest, public testing::WithParamInterface<const char*> {};

// Refused: 5321, the count already 1, no cell written.
TEST_P(CatalogueRefusals, AnswerUnknownParameterAndWriteNoCell) {
  FGInstance* instance = Unopened();
  const GetAnswer answer = Get(instance, GetParam());
  EXPECT_EQ(answer.status, H_ERR_FGPARAM);
  EXPECT_EQ(answer.count, 1);
  for (const Hcpar& cell : answer.cells) EXPECT_EQ(cell.type, kUntouchedType);
}

INSTANTIATE_TEST_SUITE_P(Queries, CatalogueRefusals,
                         testing::Values(
                             // No range, value list or description of their own.
                             "PWMOut0Cycle_range", "GPO0_range", "GPI0_values", "shutter_values",
                             "gain_values", "serial_number_description", "In0Mod_description",
                             "PWMOut1Duty_description", "camera_play_range",
                             // The suffix alone reaches the answerer, which knows no empty name.
                             "_range", "_values", "_description",
                             // A suffix in capitals is no suffix.
                             "shutter_RANGE", "shutter_Range", "rotate_VALUES", "gain_Description",
                             // Names that are not catalogue queries at all.
                             "camera_play", "bits_per_channel", "no_such_parameter", "", "range",
                             // The answerer compares the whole query, not a prefix.
                             "shutter_range_range", "shutterx_range", "gain_description_range"));

// The answers are constants: the same with no camera, a colour camera and a monochrome camera.
TEST_F(ParamsTest, CatalogueAnswersDoNotDependOnTheCamera) {
  const char* const queries[] = {"gain_range", "width_range", "rotate_values", "gain_description"};
  FGInstance* unopened = Unopened();
  std::vector<GetAnswer> references;
  for (const char* query : queries) references.push_back(Get(unopened, query));

  FGInstance* colour = OpenCamera();
  OpenArgs mono_args;
  mono_args.device = "KS-M1440@ETH1";
  FGInstance* mono = OpenCamera(mono_args);
  for (size_t q = 0; q < std::size(queries); ++q) {
    for (FGInstance* instance : {colour, mono}) {
      const GetAnswer answer = Get(instance, queries[q]);
      EXPECT_EQ(answer.status, references[q].status) << queries[q];
      EXPECT_EQ(answer.count, references[q].count) << queries[q];
      EXPECT_EQ(Cells(answer, kHostCells), Cells(references[q], kHostCells)) << queries[q];
    }
  }
  EXPECT_TRUE(Calls().empty()) << "a catalogue query asked the camera";
}

}  // namespace
}  // namespace kstest
