// The view's page in a real browser (headless Chromium through WebDriver), against the simulated
// colour camera: the chart is drawn and moves, the measures show, and a mirror set from the
// panel shows in the picture.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/ksacq/view_fixture.h"
#include "tests/ksacq/web_driver.h"

namespace kscli {
namespace {

// The picture's pixels in a screenshot, as the page drew them.
struct Picture {
  const DecodedPng& shot;
  ElementRect at;

  // Mean brightness of a part of the picture, given in shares of its width and height.
  double Mean(double left, double top, double right, double bottom) const {
    double sum = 0.0;
    int64_t count = 0;
    for (int y = at.y + static_cast<int>(top * at.height);
         y < at.y + static_cast<int>(bottom * at.height); ++y) {
      for (int x = at.x + static_cast<int>(left * at.width);
           x < at.x + static_cast<int>(right * at.width); ++x) {
        if (x < 0 || y < 0 || x >= static_cast<int>(shot.width) ||
            y >= static_cast<int>(shot.height)) {
          continue;
        }
        sum += (shot.At(x, y, 0) + shot.At(x, y, 1) + shot.At(x, y, 2)) / 3.0;
        ++count;
      }
    }
    return count > 0 ? sum / static_cast<double>(count) : -1.0;
  }
  // Share of the picture's pixels that are near this colour.
  double Share(int red, int green, int blue) const {
    int64_t near = 0;
    int64_t all = 0;
    for (int y = at.y; y < at.y + at.height && y < static_cast<int>(shot.height); ++y) {
      for (int x = at.x; x < at.x + at.width && x < static_cast<int>(shot.width); ++x) {
        ++all;
        near += std::abs(shot.At(x, y, 0) - red) < 40 && std::abs(shot.At(x, y, 1) - green) < 40 &&
                std::abs(shot.At(x, y, 2) - blue) < 40;
      }
    }
    return all > 0 ? static_cast<double>(near) / static_cast<double>(all) : 0.0;
  }
};

class ViewBrowserTest : public ViewTest {
 protected:
  // Waits until the element's text is a number above `above`; the number, or -1.
  int64_t NumberAbove(WebBrowser& browser, const std::string& element, int64_t above) {
    for (int attempt = 0; attempt < 200; ++attempt) {
      const std::string text = browser.Text(element);
      char* end = nullptr;
      const long long number = std::strtoll(text.c_str(), &end, 10);
      if (end != text.c_str() && number > above) return number;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  // Keeps a screenshot where KS_VIEW_SCREENSHOTS names a folder (for the documentation).
  void Keep(const std::string& shot, const std::string& name) {
    const char* folder = std::getenv("KS_VIEW_SCREENSHOTS");
    if (folder == nullptr) return;
    std::filesystem::copy_file(shot, std::filesystem::path(folder) / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
};

TEST_F(ViewBrowserTest, ShowsTheMovingChartItsMeasuresAndAMirrorSetFromThePanel) {
  ASSERT_TRUE(StartView({"--device", kColorCamera, "--color-space", "BGR24"}));
  WebBrowser browser(File("browser"));
  ASSERT_EQ(browser.problem(), "");
  ASSERT_TRUE(browser.Open(url_));
  const std::optional<std::string> picture = browser.Find("#frame");
  const std::optional<std::string> frames = browser.Find("#frame-count");
  const std::optional<std::string> number = browser.Find("#frame-number");
  const std::optional<std::string> mirror =
      browser.Find(R"(tr[data-name="horizontal_mirror_enable"] option[value='"enable"'])");
  ASSERT_TRUE(picture && frames && number && mirror);
  const ElementRect at = browser.Rect(*picture);
  ASSERT_GT(at.width, 100);

  // The chart, drawn: its colour bars are in the picture.
  const int64_t first_number = NumberAbove(browser, *number, 0);
  ASSERT_GT(first_number, 0);
  const DecodedPng before = browser.Screenshot(File("before.png"));
  ASSERT_TRUE(before.ok) << before.error;
  const Picture shown{before, at};
  EXPECT_GT(shown.Share(255, 255, 0), 0.02) << "no yellow bar";
  EXPECT_GT(shown.Share(0, 0, 255), 0.02) << "no blue bar";
  // The ramp at the bottom rises from left to right.
  EXPECT_LT(shown.Mean(0.02, 0.9, 0.2, 0.95) + 100, shown.Mean(0.8, 0.9, 0.98, 0.95));

  // Moving: the number the camera draws goes on, and the page shows it.
  EXPECT_GT(NumberAbove(browser, *number, first_number), first_number);

  // The measures: a histogram per channel with its clipped shares, and a focus figure.
  const std::optional<std::string> clipped = browser.Find("#clipped");
  const std::optional<std::string> focus = browser.Find("#focus");
  ASSERT_TRUE(clipped && focus);
  for (const char* channel : {"red: ", "green: ", "blue: "}) {
    EXPECT_TRUE(Mentions(browser.Text(*clipped), channel)) << browser.Text(*clipped);
  }
  EXPECT_GT(std::strtod(browser.Text(*focus).c_str(), nullptr), 0.0) << browser.Text(*focus);
  const std::optional<std::string> histogram = browser.Find("#histogram");
  ASSERT_TRUE(histogram);
  const Picture bars{before, browser.Rect(*histogram)};
  EXPECT_GT(bars.Mean(0.0, 0.0, 1.0, 1.0), 5.0) << "the histogram is empty";
  Keep(File("before.png"), "view-colour.png");

  // The mirror, set from the panel: the ramp now falls from left to right.
  ASSERT_TRUE(browser.Click(*mirror));
  const std::optional<std::string> answer =
      browser.Find(R"(tr[data-name="horizontal_mirror_enable"] .answer)");
  ASSERT_TRUE(answer);
  for (int attempt = 0; attempt < 100 && browser.Text(*answer) != "done, reads enable"; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(browser.Text(*answer), "done, reads enable");
  const int64_t set_at = NumberAbove(browser, *frames, 0);
  ASSERT_GT(NumberAbove(browser, *frames, set_at + 2), set_at + 2);
  const DecodedPng after = browser.Screenshot(File("after.png"));
  ASSERT_TRUE(after.ok) << after.error;
  const Picture mirrored{after, at};
  EXPECT_GT(mirrored.Mean(0.02, 0.9, 0.2, 0.95), mirrored.Mean(0.8, 0.9, 0.98, 0.95) + 100);
  Keep(File("after.png"), "view-mirrored.png");

  EXPECT_EQ(StopView(), 128 + SIGTERM);
}

}  // namespace
}  // namespace kscli
