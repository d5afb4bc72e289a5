// What ksacq tells without grabbing: the camera list, information queries, the parameter
// catalogue and the interface record.
#include <gtest/gtest.h>

#include <map>

#include "tests/ksacq/ksacq_fixture.h"
#include "tests/support/parameter_names.h"

namespace kscli {
namespace {

// googletest builds a new fixture for every test, so a camera file or message language set in one
// does not reach another.
class ListingTest : public KsacqTest {};

TEST_F(ListingTest, ListShowsTheCountTextAndATableOfTheCameras) {
  const ProcessResult run = Run({"list"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Each column is as wide as its longest cell plus two spaces: KS-M1440@ETH1 has 13 characters,
  // so the model column starts at offset 15. The last column is not padded, and a trailing space
  // would fail the comparison.
  EXPECT_EQ(Lines(run.out), std::vector<std::string>({
                                "Cameras available:2",
                                "name           model     port      serial   sensor",
                                "KS-C1280       KS-C1280  USB3      KSC0001  1280 x 1024",
                                "KS-M1440@ETH1  KS-M1440  NET@lan1  KSM0002  1440 x 1080",
                            }));
}

TEST_F(ListingTest, ListNamesConfiguredCamerasAsTheInterfaceBuildsThem) {
  struct Case {
    const char* cameras;
    std::vector<std::string> names;  // list --names
    std::vector<std::string> table;  // list: the rows after the count text and the header
  };
  // The expected names differ with the port: LAN@card2x goes with @ETH2x, p@q with a bare @ETH,
  // and USB3 with no ending. A width and height left out show as 1280 x 1024, an empty serial as a
  // dash.
  const Case cases[] = {
      {R"([{"name": "Bench-A", "model": "BN-64", "port": "LAN@card2x", "serial": "B-17",
            "width": 64, "height": 48}, {"name": "Line-B", "port": "USB3", "serial": "L 2"},
           {"name": "Far", "model": "M-0123456789ABCDEF0123456789ABCD", "port": "p@q",
            "serial": ""}])",
       {"Cameras available:3", "Bench-A@ETH2x", "Line-B", "Far@ETH"},
       // Line-B's model is its name; Far's fills the record's 32 bytes without a terminator.
       {"Bench-A@ETH2x  BN-64                             LAN@card2x  B-17    64 x 48",
        "Line-B         Line-B                            USB3        L 2     1280 x 1024",
        "Far@ETH        M-0123456789ABCDEF0123456789ABCD  p@q         -       1280 x 1024"}},
      {"[]", {"No device was found!"}, {}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.cameras);
    UseCameras(each.cameras);
    const ProcessResult names = Run({"list", "--names"});
    ASSERT_EQ(names.exit_code, 0) << names.err;
    EXPECT_EQ(Lines(names.out), each.names);

    const ProcessResult table = Run({"list"});
    ASSERT_EQ(table.exit_code, 0) << table.err;
    std::vector<std::string> lines = Lines(table.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), each.names.front());
    // With no camera the message is the whole output; otherwise a header follows the count text.
    // For three cameras five lines come out, two are dropped and three rows remain.
    lines.erase(lines.begin(), lines.begin() + (each.table.empty() ? 1 : 2));
    EXPECT_EQ(lines, each.table);
  }
}

TEST_F(ListingTest, ListAsJsonGivesTheTextTheDevicesAndEachCamerasDetails) {
  const ProcessResult run = Run({"--json", "list"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // StepLines parses every line, so it also fails the test if anything but JSON objects reaches
  // standard output.
  const auto lines = StepLines(run.out, "list");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["text"], "Cameras available:2");
  EXPECT_EQ(lines[0]["devices"], nlohmann::json({kColorCamera, kMonoCamera}));
  // The comparison ignores the order of the keys but not their number: an extra key such as
  // open_status would fail it.
  EXPECT_EQ(lines[0]["cameras"], nlohmann::json::parse(R"([
      {"name": "KS-C1280", "camera_name": "KS-C1280", "model": "KS-C1280", "port": "USB3",
       "serial": "KSC0001", "sensor_width": 1280, "sensor_height": 1024},
      {"name": "KS-M1440@ETH1", "camera_name": "KS-M1440", "model": "KS-M1440",
       "port": "NET@lan1", "serial": "KSM0002", "sensor_width": 1440, "sensor_height": 1080}])"));
}

// The camera the run holds open is read where it is (a second open would find it busy); a
// camera that does not open is listed with the open's status and its device record, and the
// list still succeeds.
TEST_F(ListingTest, ListReadsTheOpenCameraInPlaceAndShowsAFailedOpen) {
  const ProcessResult held = Run({"--json", "--device", kMonoCamera, "get", "gain", "list"});
  ASSERT_EQ(held.exit_code, 0) << held.err;
  const auto listed = StepLines(held.out, "list");
  ASSERT_EQ(listed.size(), 1u);
  // Index 1 is the mono camera, second in the built-in list. Its sensor width shows that it was
  // read, since a camera that fails to open has none, as the second half checks.
  EXPECT_EQ(listed[0]["cameras"][1]["serial"], "KSM0002");
  EXPECT_EQ(listed[0]["cameras"][1]["sensor_width"], 1440);

  // The inject step must stand before list, which is the step it is to affect. The injected -13 is
  // expected back as status 5302 on each listed camera.
  const ProcessResult refused = Run({"--json", "sim", "inject", "CameraInit", "-13", "list"});
  ASSERT_EQ(refused.exit_code, 0) << refused.err;
  const auto failed = StepLines(refused.out, "list");
  ASSERT_EQ(failed.size(), 1u);
  for (const auto& camera : failed[0]["cameras"]) {
    EXPECT_EQ(camera["open_status"], 5302) << camera;
    EXPECT_FALSE(camera.contains("sensor_width")) << camera;
    EXPECT_TRUE(camera["serial"].is_string()) << camera;
  }
  // The expected part stops after the status number, so the wording of the message is left open.
  const ProcessResult text = Run({"sim", "inject", "CameraInit", "-13", "list"});
  EXPECT_TRUE(
      Mentions(text.out, "KS-C1280       KS-C1280  USB3      KSC0001  (open: status 5302, "))
      << text.out;
}

const std::vector<std::string>& kParameterNames = kstest::kAdditionalParameterNames;

TEST_F(ListingTest, InfoByNameOrNumberListsTheParametersInOrder) {
  // All three spellings must give the same answer, so the name is matched without regard to case.
  for (const char* query : {"parameters", "PARAMETERS", "4"}) {
    SCOPED_TRACE(query);
    const ProcessResult run = Run({"info", query});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Additional parameters for this image acquisition interface.");
    // The first line is the answer's text; the rest must be the names, one to a line and in the
    // same order.
    lines.erase(lines.begin());
    EXPECT_EQ(lines, kParameterNames);
  }
}

TEST_F(ListingTest, InfoAnswersKeepTheirValueTypesInJson) {
  struct Case {
    const char* query;
    int number;
    nlohmann::json values;
  };
  // Braces make a JSON array, even around one element as in revision. The empty answer needs
  // json::array(), as empty braces would give null.
  const Case cases[] = {
      {"bits_per_channel", 9, {8, 10, 12}},
      {"color_space", 10, {"BGR24", "Gray"}},
      {"parameters_writeonly",
       14,
       {"camera_play", "camera_pause", "show_camera_settings", "software_trig"}},
      {"revision", 6, {"13.0.0.0"}},
      {"7", 7, nlohmann::json::array()},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.query);
    const ProcessResult run = Run({"--json", "info", each.query});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto lines = StepLines(run.out, "info");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["query"], each.number);
    EXPECT_EQ(lines[0]["values"], each.values);
  }
}

TEST_F(ListingTest, GetPrintsEveryCellOfACatalogueAnswer) {
  struct Case {
    const char* query;
    const char* text;
    nlohmann::json values;
  };
  // In text output integers have no decimal point, floats keep one (1.0) and texts are quoted, so
  // a cell's type can be told from the line.
  const Case cases[] = {
      {"shutter_range", "shutter_range = 1, 5000000, 100, 100000", {1, 5000000, 100, 100000}},
      {"gain_range", "gain_range = 1.0, 15.0, 0.1, 1.0", {1.0, 15.0, 0.1, 1.0}},
      {"rotate_values",
       R"(rotate_values = "disable", "90", "180", "270")",
       {"disable", "90", "180", "270"}},
      {"camera_pause_values", "camera_pause_values = 1", {1}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.query);
    const ProcessResult text_run = Run({"get", each.query});
    ASSERT_EQ(text_run.exit_code, 0) << text_run.err;
    EXPECT_TRUE(HasLine(text_run.out, each.text)) << text_run.out;

    const ProcessResult json_run = Run({"--json", "get", each.query});
    ASSERT_EQ(json_run.exit_code, 0) << json_run.err;
    const auto lines = StepLines(json_run.out, "get");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["values"], each.values);
    // nlohmann::json treats 1 and 1.0 as equal, so the comparison above would accept gain_range
    // with an integer cell. SameKind tells them apart.
    for (size_t i = 0; i < each.values.size(); ++i) {
      EXPECT_TRUE(SameKind(lines[0]["values"][i], each.values[i])) << "cell " << i;
    }
  }
}

TEST_F(ListingTest, ParamsDescribesEveryParameterFromTheInterfacesAnswers) {
  const ProcessResult run = Run({"--json", "params"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto lines = StepLines(run.out, "params");
  ASSERT_EQ(lines.size(), 1u);
  const nlohmann::json& parameters = lines[0]["parameters"];
  std::vector<std::string> names;
  std::map<std::string, nlohmann::json> by_name;
  for (const nlohmann::json& entry : parameters) {
    names.push_back(entry["name"]);
    by_name[entry["name"]] = entry;
  }
  EXPECT_EQ(names, kParameterNames);

  const nlohmann::json& shutter = by_name["shutter"];
  EXPECT_EQ(shutter["type"], "integer");
  EXPECT_EQ(shutter["access"], "read-write");
  // The cells are lowest value, highest value, step and default, which the params table prints as
  // 1 .. 5000000 step 100, default 100000.
  EXPECT_EQ(shutter["range"], nlohmann::json({1, 5000000, 100, 100000}));
  EXPECT_EQ(shutter["description"], "The exposure time of the camera ,the unit is us");
  EXPECT_TRUE(shutter["value"].is_number_integer());

  EXPECT_EQ(by_name["gain"]["type"], "float");
  EXPECT_EQ(by_name["rotate"]["type"], "text");
  EXPECT_EQ(by_name["rotate"]["value"], "disable");
  EXPECT_EQ(by_name["serial_number"]["access"], "read-only");
  EXPECT_EQ(by_name["serial_number"]["value"], "KSC0001") << "the opened camera's serial";
  EXPECT_FALSE(by_name["serial_number"].contains("description"));
  // These are the four names the parameters_writeonly query returns in
  // InfoAnswersKeepTheirValueTypesInJson; the two lists must change together.
  for (const char* name :
       {"camera_play", "camera_pause", "show_camera_settings", "software_trig"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(by_name[name]["access"], "write-only");
    EXPECT_FALSE(by_name[name].contains("value")) << "write-only parameters are not read";
  }
  for (const char* name : {"GPI0", "GPI1"}) EXPECT_EQ(by_name[name]["access"], "read-only");
}

TEST_F(ListingTest, ParamsTableHasARowPerParameterWithTheCurrentValue) {
  // Both steps belong to one run, so the row must show the 25000 just set and not the default
  // 100000.
  const ProcessResult run = Run({"set", "shutter", "25000", "params"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string shutter_row;
  size_t rows = 0;
  for (const std::string& line : Lines(run.out)) {
    for (const std::string& name : kParameterNames) {
      // rfind with position 0 tests for a prefix. The added space keeps a short name from matching
      // a longer one: "shutter " does not match a row that starts with "shutter_range".
      if (line.rfind(name + " ", 0) == 0) ++rows;
    }
    if (line.rfind("shutter ", 0) == 0) shutter_row = line;
  }
  // A missing or doubled row changes this sum.
  EXPECT_EQ(rows, kParameterNames.size());
  for (const char* part :
       {"integer", "read-write", "25000", "1 .. 5000000 step 100, default 100000",
        "The exposure time of the camera ,the unit is us"}) {
    EXPECT_NE(shutter_row.find(part), std::string::npos) << part << " in: " << shutter_row;
  }
}

TEST_F(ListingTest, InterfaceReportsTheRegisteredRecord) {
  const ProcessResult run = Run({"--json", "interface"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto lines = StepLines(run.out, "interface");
  ASSERT_EQ(lines.size(), 1u);
  const nlohmann::json& record = lines[0];
  // The reported path may be spelled differently from the expected one, so the files are compared
  // instead of the texts.
  EXPECT_TRUE(SameFile(record["path"], KS_MODULE_PATH)) << record["path"];
  EXPECT_EQ(record["version"], 1300);
  EXPECT_EQ(record["available"], true);
  EXPECT_EQ(record["instances_max"], 256);
  // The count is checked apart, as the loop sees only the slots that the record holds.
  ASSERT_EQ(record["slots"].size(), 15u);
  for (const auto& [slot, present] : record["slots"].items()) {
    EXPECT_EQ(present, true) << slot;
  }
  EXPECT_EQ(record["defaults"]["color_space"], "Gray");
  EXPECT_EQ(record["defaults"]["bits_per_channel"], 8);
  // The default device is the text "0"; the number 0 would not compare equal.
  EXPECT_EQ(record["defaults"]["device"], "0");
  EXPECT_EQ(record["defaults"]["camera_type"], "auto");
  EXPECT_EQ(record["defaults"]["field"], 4);
  EXPECT_EQ(record["message_language_text"], "No device was found!");
}

// The module's texts come in its message language's code page (GBK, Big5): shown in the
// terminal's encoding, and in JSON as UTF-8.
TEST_F(ListingTest, InterfaceShowsTheMessageLanguageOfTheRegistry) {
  struct Case {
    std::optional<std::string> language;
    std::string text;  // in UTF-8
  };
  const Case cases[] = {
      {std::nullopt, "No device was found!"},
      {"Chinese", "\u6CA1\u6709\u53EF\u7528\u7684\u8BBE\u5907"},  // 没有可用的设备, from GBK
      {"TradChinese", "\u6C92\u6709\u53EF\u7528\u7684\u8A2D\u5099"},  // 沒有可用的設備, from Big5
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.language.value_or("English"));
    UseMessageLanguage(each.language);
    const ProcessResult json = Run({"--json", "interface"});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    const std::vector<nlohmann::json> lines = StepLines(json.out, "interface");
    ASSERT_EQ(lines.size(), 1u) << json.out;
    EXPECT_EQ(lines[0].value("message_language_text", ""), each.text);
#if !defined(_WIN32)
    // A UTF-8 terminal.
    options_.environment["LC_ALL"] = "C.UTF-8";
    const ProcessResult run = Run({"interface"});
    options_.environment.erase("LC_ALL");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, "message language sample text (query 1): " + each.text))
        << run.out;
#endif
  }
#if !defined(_WIN32)
  // A terminal that cannot show the text gets the bytes as they stand.
  UseMessageLanguage("Chinese");
  options_.environment["LC_ALL"] = "C";
  const ProcessResult ascii = Run({"interface"});
  EXPECT_TRUE(HasLine(ascii.out,
                      "message language sample text (query 1): "
                      "\xC3\xBB\xD3\xD0\xBF\xC9\xD3\xC3\xB5\xC4\xC9\xE8\xB1\xB8"))
      << ascii.out;
#endif
}

}  // namespace
}  // namespace kscli
