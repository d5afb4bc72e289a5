// What the view measures and encodes of a frame: the histogram and its clipped shares, the
// focus over a region, the JPEG of gray and colour planes.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdint>
#include <vector>

#include "tools/ksacq/view/frame_stats.h"
#include "tools/ksacq/view/jpeg_encoder.h"

namespace ksacq {
namespace {

template <typename T>
PlaneView View(const std::vector<T>& pixels, int32_t width, int32_t bits) {
  return PlaneView{pixels.data(), width, static_cast<int32_t>(pixels.size() / width),
                   static_cast<int32_t>(sizeof(T)), bits};
}

// A vertical edge: the left half at `dark`, the right half at `bright`.
template <typename T>
std::vector<T> Edge(int32_t width, int32_t height, T dark, T bright) {
  std::vector<T> pixels(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) pixels[y * width + x] = x < width / 2 ? dark : bright;
  }
  return pixels;
}

TEST(ViewMeasures, FocusIsTheVarianceOfTheLaplacian) {
  // Flat: no edge, nothing sharp.
  const std::vector<uint8_t> flat(64 * 16, 90);
  EXPECT_EQ(LaplacianVariance(View(flat, 64, 8), {0, 0, 64, 16}), 0.0);
  // One bright pixel of 100 in the middle of a 5 x 5 region: its inner 3 x 3 Laplacians are
  // -400 once, 100 four times and 0 four times; mean 0, variance (160000 + 40000) / 9.
  std::vector<uint8_t> dot(25, 0);
  dot[12] = 100;
  EXPECT_NEAR(LaplacianVariance(View(dot, 5, 8), {0, 0, 5, 5}), 200000.0 / 9.0, 1e-6);
  // Too small a region has no inner pixel.
  EXPECT_EQ(LaplacianVariance(View(dot, 5, 8), {1, 1, 2, 5}), 0.0);
}

TEST(ViewMeasures, FocusMeansTheSameAtEveryBitDepth) {
  const auto eight = Edge<uint8_t>(32, 8, 10, 200);
  const auto twelve = Edge<uint16_t>(32, 8, 10 * 4095 / 255, 200 * 4095 / 255);
  const double at_8 = LaplacianVariance(View(eight, 32, 8), {0, 0, 32, 8});
  const double at_12 = LaplacianVariance(View(twelve, 32, 12), {0, 0, 32, 8});
  EXPECT_GT(at_8, 0.0);
  EXPECT_NEAR(at_12, at_8, at_8 * 0.01);
}

TEST(ViewMeasures, TheFocusRegionIsClippedToTheFrame) {
  const std::vector<uint8_t> pixels(100 * 50, 0);
  const PlaneView plane = View(pixels, 100, 8);
  struct Case {
    std::optional<Region> asked;
    Region measured;
  };
  const Case cases[] = {
      {std::nullopt, {0, 0, 100, 50}},
      {Region{10, 5, 20, 10}, {10, 5, 20, 10}},
      {Region{90, 40, 50, 50}, {90, 40, 10, 10}},
      {Region{-10, -10, 30, 30}, {0, 0, 20, 20}},
      {Region{200, 200, 10, 10}, {0, 0, 100, 50}},  // nothing left: the whole frame
      {Region{10, 10, -5, 10}, {0, 0, 100, 50}},
      {Region{2147483000, 0, 2147483000, 10}, {0, 0, 100, 50}},  // no overflow
  };
  for (const Case& each : cases) {
    const Region got = FocusRegion(plane, each.asked);
    EXPECT_EQ(got.x, each.measured.x);
    EXPECT_EQ(got.y, each.measured.y);
    EXPECT_EQ(got.width, each.measured.width);
    EXPECT_EQ(got.height, each.measured.height);
  }
}

TEST(ViewMeasures, HistogramsCountTheLevelsAndTheClippedShares) {
  // 12-bit: a quarter at 0, a quarter at the top, half at the middle; one value beyond the
  // significant bits counts as the top.
  std::vector<uint16_t> pixels(16, 2048);
  for (int i = 0; i < 4; ++i) pixels[i] = 0;
  for (int i = 4; i < 7; ++i) pixels[i] = 4095;
  pixels[7] = 65535;
  const FrameStats stats = MeasureFrame({View(pixels, 4, 12)}, std::nullopt);
  ASSERT_EQ(stats.channels.size(), 1u);
  const ChannelStats& gray = stats.channels.front();
  EXPECT_EQ(gray.name, "gray");
  EXPECT_EQ(gray.bins[0], 4u);
  EXPECT_EQ(gray.bins[255], 4u);
  EXPECT_EQ(gray.bins[128], 8u);
  EXPECT_DOUBLE_EQ(gray.clipped_dark, 0.25);
  EXPECT_DOUBLE_EQ(gray.clipped_bright, 0.25);

  // Colour: each plane its own histogram; the focus is the green plane's.
  const auto red = Edge<uint8_t>(8, 8, 0, 0);
  const auto green = Edge<uint8_t>(8, 8, 0, 255);
  const auto blue = Edge<uint8_t>(8, 8, 255, 255);
  const FrameStats colour =
      MeasureFrame({View(red, 8, 8), View(green, 8, 8), View(blue, 8, 8)}, std::nullopt);
  ASSERT_EQ(colour.channels.size(), 3u);
  EXPECT_EQ(colour.channels[0].name, "red");
  EXPECT_DOUBLE_EQ(colour.channels[0].clipped_dark, 1.0);
  EXPECT_DOUBLE_EQ(colour.channels[1].clipped_bright, 0.5);
  EXPECT_DOUBLE_EQ(colour.channels[2].clipped_bright, 1.0);
  EXPECT_GT(colour.focus, 0.0);
}

// The decoded JPEG, interleaved, or empty.
std::vector<unsigned char> Decode(const std::vector<unsigned char>& jpeg, int pixel_format,
                                  int* width, int* height) {
  tjhandle handle = tjInitDecompress();
  int subsampling = 0, colourspace = 0;
  std::vector<unsigned char> pixels;
  if (tjDecompressHeader3(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), width,
                          height, &subsampling, &colourspace) == 0) {
    pixels.resize(static_cast<size_t>(*width) * *height * tjPixelSize[pixel_format]);
    if (tjDecompress2(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), pixels.data(),
                      *width, 0, *height, pixel_format, 0) != 0) {
      pixels.clear();
    }
  }
  tjDestroy(handle);
  return pixels;
}

TEST(ViewJpeg, ColourPlanesKeepTheirPlaceAndDeepPixelsTheirLevel) {
  JpegEncoder encoder;
  std::vector<unsigned char> jpeg;
  std::string error;
  // Red bright, green at half, blue dark: a swap of the planes shows.
  const std::vector<uint8_t> red(64 * 32, 240), green(64 * 32, 128), blue(64 * 32, 16);
  ASSERT_TRUE(
      encoder.Encode({View(red, 64, 8), View(green, 64, 8), View(blue, 64, 8)}, &jpeg, &error))
      << error;
  int width = 0, height = 0;
  const std::vector<unsigned char> rgb = Decode(jpeg, TJPF_RGB, &width, &height);
  ASSERT_EQ(width, 64);
  ASSERT_EQ(height, 32);
  ASSERT_FALSE(rgb.empty());
  EXPECT_NEAR(rgb[0], 240, 6);
  EXPECT_NEAR(rgb[1], 128, 6);
  EXPECT_NEAR(rgb[2], 16, 6);

  // 12-bit gray: scaled by its significant bits, not cut to its low byte.
  const std::vector<uint16_t> deep(40 * 20, 3071);  // three quarters of the scale
  ASSERT_TRUE(encoder.Encode({View(deep, 40, 12)}, &jpeg, &error)) << error;
  const std::vector<unsigned char> gray = Decode(jpeg, TJPF_GRAY, &width, &height);
  ASSERT_EQ(width, 40);
  ASSERT_FALSE(gray.empty());
  EXPECT_NEAR(gray[0], 191, 3);
}

TEST(ViewJpeg, RefusesFramesItCannotShow) {
  JpegEncoder encoder;
  std::vector<unsigned char> jpeg;
  std::string error;
  const std::vector<uint8_t> a(16 * 8, 0), b(8 * 8, 0);
  struct Case {
    FramePlanes planes;
    const char* said;
  };
  const Case cases[] = {
      {{View(a, 16, 8), View(a, 16, 8)}, "2 planes"},
      {{View(a, 16, 8), View(b, 8, 8), View(a, 16, 8)}, "differ in size"},
      {{}, "0 planes"},
      {{PlaneView{a.data(), 0, 0, 1, 8}}, "empty"},
  };
  for (const Case& each : cases) {
    error.clear();
    EXPECT_FALSE(encoder.Encode(each.planes, &jpeg, &error));
    EXPECT_NE(error.find(each.said), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace ksacq
