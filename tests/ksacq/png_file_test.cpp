// The PNG encoder: every layout written and read back sample for sample, on noise (so that the
// row filter shows on every byte), on widths that end within and past a vector step and on an
// image whose data fill more than one IDAT chunk; and the file's structure and checksums, which
// a reader may forgive, checked.
#include "tools/ksacq/output/png_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/ksacq/png_reader.h"
#include "tests/support/registry_file.h"

namespace kscli {
namespace {

TEST(PngFileTest, EveryLayoutReadsBackSampleForSample) {
  struct Layout {
    const char* what;
    int32_t kind;
    int32_t bits;
    int planes;
  };
  const Layout layouts[] = {{"gray 8-bit", BYTE_IMAGE, 8, 1},
                            {"gray 12 of 16 bits", UINT2_IMAGE, 12, 1},
                            {"gray 16-bit", UINT2_IMAGE, 16, 1},
                            {"RGB 8-bit", BYTE_IMAGE, 8, 3}};
  kstest::ScratchDir scratch;
  std::mt19937 random(5);
  for (const Layout& layout : layouts) {
    const struct {
      int32_t width;
      int32_t height;
    } sizes[] = {{1, 4}, {15, 4}, {16, 4}, {17, 4}, {50, 4}, {1283, 4}, {1283, 240}};
    for (const auto [width, height] : sizes) {
      SCOPED_TRACE(std::string(layout.what) + ", " + std::to_string(width) + " x " +
                   std::to_string(height));
      const size_t samples = static_cast<size_t>(width) * height;
      const uint32_t top = (1u << layout.bits) - 1u;
      std::vector<std::vector<uint16_t>> wide(static_cast<size_t>(layout.planes));
      std::vector<std::vector<uint8_t>> narrow(static_cast<size_t>(layout.planes));
      std::vector<ksacq::host::Image> images;
      for (int p = 0; p < layout.planes; ++p) {
        wide[p].resize(samples);
        narrow[p].resize(samples);
        for (size_t i = 0; i < samples; ++i) {
          wide[p][i] = static_cast<uint16_t>(random() & top);
          narrow[p][i] = static_cast<uint8_t>(wide[p][i]);
        }
        void* pixels = layout.kind == BYTE_IMAGE ? static_cast<void*>(narrow[p].data())
                                                 : static_cast<void*>(wide[p].data());
        images.push_back({layout.kind, width, height, layout.bits, pixels});
      }
      const std::string file = scratch.File("image.png");
      std::string error;
      ASSERT_TRUE(ksacq::WritePng(file, images, &error)) << error;
      const DecodedPng image = ReadPng(file);
      ASSERT_TRUE(image.ok) << image.error;
      ASSERT_EQ(image.width, static_cast<uint32_t>(width));
      ASSERT_EQ(image.height, static_cast<uint32_t>(height));
      ASSERT_EQ(image.channels, layout.planes);
      ASSERT_EQ(image.bit_depth, layout.kind == BYTE_IMAGE ? 8 : 16);
      const size_t row_bytes = static_cast<size_t>(width) * static_cast<size_t>(layout.planes) *
                               (layout.kind == BYTE_IMAGE ? 1 : 2);
      EXPECT_EQ(CheckPngStream(file, (1 + row_bytes) * static_cast<size_t>(height)), "");
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
          for (int p = 0; p < layout.planes; ++p) {
            ASSERT_EQ(image.At(x, y, p), wide[p][static_cast<size_t>(y) * width + x])
                << x << "," << y << " plane " << p;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kscli
