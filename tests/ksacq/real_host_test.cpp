// ksacq on a host without the stand-in's extras, as a real host is: a host folder holding the C
// interface library and a host library built without the kshost_* functions. The steps that
// need an extra say so, and check marks the checks that need one SKIP with the reason.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/ksacq/ksacq_fixture.h"

#if defined(KS_PLAIN_HOST_DIR)

namespace kscli {
namespace {

namespace fs = std::filesystem;

class RealHostTest : public KsacqTest {
 protected:
  RealHostTest() {
    // The C interface library of the stand-in beside a host library that lacks the extras.
    const fs::path folder = File("host");
    fs::create_directories(folder);
    const fs::path plain(KS_PLAIN_HOST_DIR);
    const fs::path built = fs::path(KS_HOST_RUNTIME_PATH).parent_path();
    for (const fs::directory_entry& entry : fs::directory_iterator(plain)) {
      if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    fs::copy_file(built / KS_C_INTERFACE_FILE, folder / KS_C_INTERFACE_FILE);
    options_.environment["KESTROLANE_HOST"] = folder.string();
    options_.environment["KESTROLANE_INTERFACE_PATH"] = KS_MODULE_DIR;
  }
};

TEST_F(RealHostTest, CheckSkipsWhatOnlyTheStandInShowsAndPassesTheRest) {
  const ProcessResult run = Run({"check", "--quick", "--cycles", "2"});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  struct Expected {
    const char* line_start;
    const char* reason;
  };
  const Expected skipped[] = {
      {"SKIP  registers ", "no interface record (it has no kshost_interface_record: a real host)"},
      {"SKIP  open-close ", "2 cycles passed, slowest"},
  };
  for (const Expected& each : skipped) {
    bool found = false;
    for (const std::string& line : Lines(run.out)) {
      if (line.rfind(each.line_start, 0) != 0) continue;
      found = true;
      EXPECT_TRUE(Mentions(line, each.reason)) << line;
    }
    EXPECT_TRUE(found) << each.line_start << " in\n" << run.out;
  }
  EXPECT_TRUE(Mentions(run.out, "no memory accounting (it has no kshost_interface_memory"))
      << run.out;
  // Everything else runs as on the stand-in: nothing fails, and no other check skips.
  int skips = 0;
  for (const std::string& line : Lines(run.out)) skips += line.rfind("SKIP", 0) == 0 ? 1 : 0;
  EXPECT_EQ(skips, 2) << run.out;
  EXPECT_TRUE(Mentions(run.out, "check: 17 passed, 0 failed, 2 skipped")) << run.out;
}

TEST_F(RealHostTest, StepsThatNeedAnExtraSaySoAndTheOthersRun) {
  // The open line, the list and a grab work from the C interface alone.
  const ProcessResult run = Run({"--json", "--device", "#2", "--bits-per-channel", "12", "list",
                                 "grab", "-o", File("mono.png"), "interface"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto opened = StepLines(run.out, "open");
  ASSERT_EQ(opened.size(), 1u) << run.out;
  EXPECT_EQ(opened[0]["device"], kMonoCamera);
  const auto frames = StepLines(run.out, "grab");
  ASSERT_EQ(frames.size(), 1u) << run.out;
  EXPECT_EQ(frames[0]["width"], 1440);
  EXPECT_EQ(frames[0]["bits"], 16);
  const auto listed = StepLines(run.out, "list");
  ASSERT_EQ(listed.size(), 1u) << run.out;
  EXPECT_FALSE(listed[0]["cameras"][0].contains("sensor_width")) << listed[0];
  const auto record = StepLines(run.out, "interface");
  ASSERT_EQ(record.size(), 1u) << run.out;
  EXPECT_EQ(record[0]["record"], false);
  EXPECT_FALSE(record[0]["defaults"].empty()) << record[0];

  // A camera held open by "default" is the list's first: read where it is, not opened again.
  const ProcessResult held = Run({"get", "shutter", "list"});
  ASSERT_EQ(held.exit_code, 0) << held.err;
  EXPECT_TRUE(HasLine(held.out, "open: default")) << held.out;
  EXPECT_FALSE(Mentions(held.out, "(open: status")) << held.out;

  const ProcessResult traced = Run({"--trace", "list", "--names"});
  EXPECT_EQ(traced.exit_code, 1);
  EXPECT_TRUE(Mentions(traced.err, "keeps no trace of the interface's calls")) << traced.err;
  EXPECT_TRUE(traced.out.empty()) << "no step runs: " << traced.out;
}

}  // namespace
}  // namespace kscli

#endif
