// settings save and load: the readable-and-writable parameters to a JSON file and back; a file
// from elsewhere has each entry checked, and every bad one named.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/ksacq/ksacq_fixture.h"

namespace kscli {
namespace {

// Drives ksacq through whole command lines and judges it by exit code, output and the JSON file
// left on disk. One test saves settings in a first run and loads them in a second, so the file is
// all that links the two. The others write a faulty file by hand and load it, telling apart a file
// with some bad entries, where the good ones still count, from a file refused as a whole.
class SettingsTest : public KsacqTest {
 protected:
  // Parsing with exceptions off turns a missing or broken file into a discarded value, on which
  // `contains` is false, so the test fails at its own check instead of throwing.
  nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next run reads it.
  void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
};

TEST_F(SettingsTest, SavedSettingsLoadIntoAFreshOpen) {
  const std::string file = File("bench.json");
  const ProcessResult save =
      Run({"set", "shutter", "20000", "set", "rotate", "90", "settings", "save", file});
  ASSERT_EQ(save.exit_code, 0) << save.err;
  const nlohmann::json saved = ReadJson(file);
  ASSERT_TRUE(saved.contains("parameters")) << saved;
  const nlohmann::json& parameters = saved["parameters"];
  EXPECT_EQ(parameters.value("shutter", 0), 20000);
  EXPECT_EQ(parameters.value("rotate", ""), "90");
  // Neither read-only nor write-only ones.
  for (const char* left_out : {"GPI0", "serial_number", "software_trig", "camera_play"}) {
    EXPECT_FALSE(parameters.contains(left_out)) << left_out;
  }
  // Nothing but the load sets a parameter in this run, so the 20000 and "90" read back must come
  // from the file.
  const ProcessResult load =
      Run({"--json", "settings", "load", file, "get", "shutter", "get", "rotate"});
  ASSERT_EQ(load.exit_code, 0) << load.err;
  const std::vector<nlohmann::json> gets = StepLines(load.out, "get");
  ASSERT_EQ(gets.size(), 2u) << load.out;
  EXPECT_EQ(gets[0]["values"], nlohmann::json::array({20000}));
  EXPECT_EQ(gets[1]["values"], nlohmann::json::array({"90"}));
  const std::vector<nlohmann::json> settings = StepLines(load.out, "settings");
  ASSERT_EQ(settings.size(), 1u);
  // As many set as saved: the save wrote no entry that the load turns down.
  EXPECT_EQ(settings[0]["set"], parameters.size());
}

TEST_F(SettingsTest, EveryBadEntryIsNamedAndTheOthersAreStillSet) {
  const std::string file = File("edited.json");
  // Seven entries are each bad in their own way and only gamma is good, hence 1 of 8 below. Rotate
  // fails for being the number 45, where a save writes the text "90".
  WriteText(file, R"({"parameters": {
      "shuter": 5, "GPI0": 1, "gain": "high", "shutter": 99999999, "contrast": [],
      "sharpness": {"a": 1}, "rotate": 45, "gamma": 150}})");
  const ProcessResult run = Run({"settings", "load", file, "get", "gamma"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  const std::string named[] = {
      "shuter failed: no parameter of the interface — did you mean `shutter`?",
      "GPI0 failed: not both readable and writable",
      "gain failed: \"high\" is no float",
      "shutter failed: 99999999 is outside the range of shutter",
      "contrast failed: holds 0 values",
      "sharpness failed: a value is no number nor text",
      "rotate failed: 45 is no text",
  };
  for (const std::string& each : named) EXPECT_TRUE(Mentions(run.err, each)) << each << run.err;
  EXPECT_TRUE(Mentions(run.out, "settings: 1 of 8 parameters set from")) << run.out;
  // Gamma itself was set, but the `get` after the load must not run.
  EXPECT_FALSE(Mentions(run.out, "gamma = ")) << "no step after a failed load";
}

TEST_F(SettingsTest, AFileThatIsNoSettingsFileIsRefusedWhole) {
  struct Case {
    std::string name;
    std::string text;
    std::string named;
  };
  // The last text is 1048577 blanks, one byte over the limit. Blanks alone are no JSON either, so
  // the message expected shows that size is judged before content.
  const Case cases[] = {
      {"broken.json", "[1, 2", "is no JSON object"},
      {"list.json", "[1, 2]", "is no JSON object"},
      {"none.json", R"({"format": "ksacq settings"})", "has no \"parameters\" object"},
      {"huge.json", std::string((1 << 20) + 1, ' '), "is larger than 1048576 bytes"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    WriteText(File(each.name), each.text);
    const ProcessResult run = Run({"settings", "load", File(each.name)});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(Mentions(run.err, each.named)) << run.err;
  }
  const ProcessResult missing = Run({"settings", "load", File("nothing.json")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(Mentions(missing.err, "cannot read")) << missing.err;
  // An unknown word after `settings` is a usage error with exit code 2, unlike the 1 of a load
  // that fails.
  const ProcessResult usage = Run({"settings", "keep", File("x.json")});
  EXPECT_EQ(usage.exit_code, 2);
}

}  // namespace
}  // namespace kscli
