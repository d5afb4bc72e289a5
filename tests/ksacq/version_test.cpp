// --version: ksacq's version, the host it loads, and the version stamped into the module file
// that host would load, read from that file; failures exit 1 with the cause.
#include <gtest/gtest.h>

#include <fstream>

#include "ks_version.h"
#include "tests/ksacq/ksacq_fixture.h"

namespace kscli {
namespace {

// Adds one helper to the shared fixture: module files whose bytes the test chooses, to show what
// `--version` reads out of a file.
class VersionTest : public KsacqTest {
 protected:
  // A file named like a module, holding the given bytes.
  std::string FakeModule(const std::string& contents) {
    // The name stays the same, so each call overwrites the file of the call before.
    const std::string path = File(std::string("hAcqFake") + kModuleSuffix);
    // Binary mode keeps the bytes as given, NULs included. The temporary stream closes at the end
    // of this statement, so the contents are written out before ksacq is run on them.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
};

TEST_F(VersionTest, NamesBothVersionsAndTheModuleFile) {
  const std::string xl_module = std::string(KS_MODULE_DIR) + "/hAcqKestrolanexl" + kModuleSuffix;
  struct Case {
    std::vector<std::string> arguments;
    std::string module;
  };
  // Without `--interface` the module is the one at KS_MODULE_PATH. The other two rows differ only
  // in order: the option counts before and after `--version`.
  const Case cases[] = {
      {{"--version"}, KS_MODULE_PATH},
      {{"--interface", xl_module, "--version"}, xl_module},
      {{"--version", "--interface", xl_module}, xl_module},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.arguments.back());
    const ProcessResult run = Run(each.arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Asserted rather than expected, since the lines are indexed below.
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], std::string("ksacq ") + KS_VERSION);
    // rfind with position 0 matches at the start only, so this is a prefix test.
    EXPECT_EQ(lines[1].rfind("host: ", 0), 0u) << lines[1];
    // The output names the file without its folder: "/a/b.so" gives "b.so".
    const std::string file = each.module.substr(each.module.find_last_of('/') + 1);
    // The " (" after the version marks its end: 1.2.3 would not pass for 1.2.30.
    EXPECT_EQ(lines[2].rfind(file + " " + KS_VERSION + " (", 0), 0u) << lines[2];
  }

  const ProcessResult json = Run({"--json", "--version"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  // With `--json` the three lines become one object.
  const std::vector<nlohmann::json> objects = JsonLines(json.out);
  ASSERT_EQ(objects.size(), 1u) << json.out;
  EXPECT_EQ(objects[0]["ksacq"], KS_VERSION);
  EXPECT_EQ(objects[0]["module_version"], KS_VERSION);
  EXPECT_TRUE(SameFile(objects[0]["module"], KS_MODULE_PATH)) << objects[0]["module"];
  EXPECT_TRUE(SameFile(objects[0]["host_folder"],
                       std::filesystem::path(KS_HOST_RUNTIME_PATH).parent_path().string()))
      << objects[0];
}

TEST_F(VersionTest, TheModuleVersionIsReadFromTheFile) {
  using namespace std::string_literals;
  // Stamps of another module file: the version is its own, not ksacq's.
  struct Case {
    std::string contents;
    std::string version;  // empty: no version found
  };
  // The s suffix keeps the whole literal; as a plain C string the first row would end at the NUL
  // after "junk". A version counts only when it follows the file's own module name, isn't empty
  // and ends in a NUL.
  const Case cases[] = {
      {"\177ELF junk\0hAcqFake version 2.31.4\0tail"s, "2.31.4"},
      {"hAcqOther version 2.0.0\0"s, ""},
      {"hAcqFake version \0"s, ""},
      {"hAcqFake version 2.0.0"s, ""},  // cut off before its end
      {""s, ""},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.version.empty() ? each.contents.substr(0, 20) : each.version);
    const std::string path = FakeModule(each.contents);
    const ProcessResult run = Run({"--interface", path, "--version"});
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty()) << run.err;
    // Holds for the failing rows too: ksacq's own version is printed even when the module's can't
    // be read.
    EXPECT_EQ(lines[0], std::string("ksacq ") + KS_VERSION);
    if (each.version.empty()) {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_TRUE(Mentions(run.err, "carries no version")) << run.err;
    } else {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      ASSERT_EQ(lines.size(), 3u) << run.out;
      EXPECT_EQ(lines[2].rfind(std::string("hAcqFake") + kModuleSuffix + " " + each.version, 0), 0u)
          << lines[2];
    }
  }

  // Nothing creates this file, so the cause must be "not found" and not a lack of a version.
  const ProcessResult missing = Run({"--interface", File("hAcqNone.so"), "--version"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(Mentions(missing.err, "not found")) << missing.err;
}

}  // namespace
}  // namespace kscli
