// ks_demo_check, which the demo runs on its own pictures: it passes the pictures that are what
// their names say and fails, saying what it saw, the ones that are not (a setting that did not
// reach the image). The pictures are grabbed with ksacq from the simulated camera.
#include <gtest/gtest.h>

#include "tests/ksacq/ksacq_fixture.h"

namespace kscli {
namespace {

class DemoCheckTest : public KsacqTest {};

TEST_F(DemoCheckTest, PassesTheRightPicturesAndFailsLoudlyOnTheWrongOnes) {
  const auto grab = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--device", kColorCamera, "--color-space", "BGR24"});
    const ProcessResult run = Run(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
  };
  grab({"grab", "-o", File("full.png"), "set", "horizontal_mirror_enable", "enable", "grab", "-o",
        File("mirrored.png")});
  grab({"grab", "-n", "3", "-o", File("frame-{n}.png")});
  // The size first: the camera keeps the offset. The offset first: the camera keeps 0 (the
  // region does not fit yet), and the picture shows the top-left corner.
  grab({"set", "width", "400", "set", "height", "300", "set", "offsetX", "200", "set", "offsetY",
        "100", "grab", "-o", File("region.png")});
  grab({"set", "offsetX", "200", "set", "offsetY", "100", "set", "width", "400", "set", "height",
        "300", "grab", "-o", File("corner.png")});

  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    const char* said;  // on standard output for 0, on standard error otherwise
  };
  const Case cases[] = {
      {{"numbers", File("frame-1.png"), File("frame-2.png"), File("frame-3.png")},
       0,
       "ok: the frame numbers read 1, 2, 3"},
      {{"numbers", File("frame-2.png"), File("frame-1.png")}, 1, "but it shows 1"},
      {{"numbers", File("region.png")}, 1, "no frame number can be read in it"},
      {{"mirror", File("full.png"), File("mirrored.png")}, 0, "mirrored left to right"},
      {{"mirror", File("full.png"), File("full.png")}, 1, "WRONG PICTURE"},
      {{"mirror", File("full.png"), File("region.png")}, 1, "their sizes differ"},
      {{"region", File("full.png"), File("region.png"), "200", "100"},
       0,
       "from column 200, row 100"},
      {{"region", File("full.png"), File("corner.png"), "200", "100"},
       1,
       "(100.0 % matches the top-left corner)"},
      {{"region", File("full.png"), File("region.png"), "0", "0"}, 1, "WRONG PICTURE"},
      {{"region", File("full.png"), File("region.png"), "1000", "0"}, 1, "does not fit there"},
      {{"region", File("full.png"), File("absent.png"), "0", "0"}, 1, "cannot read"},
      {{"region", File("full.png"), File("region.png"), "x", "0"}, 2, "usage:"},
      {{"mirror", File("full.png")}, 2, "usage:"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(testing::PrintToString(each.arguments));
    const ProcessResult run = RunProgram(KS_DEMO_CHECK_PATH, each.arguments, options_);
    EXPECT_EQ(run.exit_code, each.exit_code) << run.out << run.err;
    EXPECT_TRUE(Mentions(each.exit_code == 0 ? run.out : run.err, each.said)) << run.out << run.err;
  }
}

}  // namespace
}  // namespace kscli
