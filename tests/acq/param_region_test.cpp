// Edits of the stored resolution record: the reduction factor, the output size, binning codes.
#include <gtest/gtest.h>

#include <cstdint>

#include "acq/catalogue.h"
#include "acq/region.h"

namespace {

// Pins down how the reduction masks of a resolution record become sizes and binning codes.
// ReductionFactor turns one mask into a divisor, UpdateOutputSize divides the field of view by the
// divisor of the mask that takes precedence, and the two binning functions translate between the
// bin masks and a small code. The cases are tables, and those that need a record build a fresh
// one, so no state passes from case to case.
struct FactorCase {
  uint32_t mask;
  int32_t factor;
};

// gtest finds this overload by argument-dependent lookup, so a failing case shows its mask instead
// of the raw bytes of the struct.
void PrintTo(const FactorCase& c, std::ostream* out) {
  *out << "mask " << c.mask;
}

class ReductionFactorTest : public testing::TestWithParam<FactorCase> {};

TEST_P(ReductionFactorTest, HighestSetBitDecides) {
  EXPECT_EQ(ReductionFactor(GetParam().mask), GetParam().factor) << "mask " << GetParam().mask;
}

// Bit n of the low half gives n + 2, and the scale starts again at bit 16, so bits 15 and 31 both
// give 17. An empty mask gives 1. With bits 16 and 3 set the answer is 2, from bit 16, although
// bit 3 stands for a larger factor.
INSTANTIATE_TEST_SUITE_P(Masks, ReductionFactorTest,
                         testing::Values(FactorCase{0, 1}, FactorCase{1u << 0, 2},
                                         FactorCase{1u << 1, 3}, FactorCase{1u << 2, 4},
                                         FactorCase{1u << 15, 17}, FactorCase{1u << 16, 2},
                                         FactorCase{1u << 17, 3}, FactorCase{1u << 31, 17},
                                         FactorCase{(1u << 1) | (1u << 0), 3},
                                         FactorCase{(1u << 16) | (1u << 3), 2},
                                         FactorCase{0xFFFFFFFFu, 17}));

CameraResolution Region(int32_t fov_width, int32_t fov_height) {
  CameraResolution r{};
  r.fov_width = fov_width;
  r.fov_height = fov_height;
  return r;
}

TEST(UpdateOutputSize, BinSumHalvesBothSidesWhicheverWasSet) {
  CameraResolution r = Region(1280, 960);
  r.bin_sum_mode = 1;
  // Starting at the full size shows that the halved output comes from the call.
  r.output_width = 1280;
  r.output_height = 960;
  UpdateOutputSize(r);
  EXPECT_EQ(r.output_width, 640);
  EXPECT_EQ(r.output_height, 480);
  EXPECT_EQ(r.fov_width, 1280);
  EXPECT_EQ(r.fov_height, 960);
}

// The mask is the first non-zero of: fourth mode, bin-sum, bin-average, third mode.
TEST(UpdateOutputSize, FirstNonZeroModeInPriorityOrderGivesTheMask) {
  struct Case {
    uint32_t bin_sum, bin_average, skip, resample;
    int32_t width;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 1200},             // no reduction
      {0, 0, 1u << 2, 0, 300},        // third mode alone: factor 4
      {0, 1u << 1, 1u << 2, 0, 400},  // bin-average before the third mode: factor 3
      {1, 1u << 1, 1u << 2, 0, 600},  // bin-sum before bin-average: factor 2
      {1, 0, 0, 1u << 2, 300},        // fourth mode before all: factor 4
  };
  for (const Case& c : cases) {
    // 1200 and 900 divide evenly by 2, 3 and 4, so the expected sizes do not depend on rounding.
    CameraResolution r = Region(1200, 900);
    r.bin_sum_mode = c.bin_sum;
    r.bin_average_mode = c.bin_average;
    r.skip_mode = c.skip;
    r.resample_mask = c.resample;
    UpdateOutputSize(r);
    EXPECT_EQ(r.output_width, c.width)
        << c.bin_sum << " " << c.bin_average << " " << c.skip << " " << c.resample;
    // Both sides take the same factor: factor 3 gives 400, and 400 * 3 / 4 = 300 = 900 / 3.
    EXPECT_EQ(r.output_height, c.width * 3 / 4);
  }
}

TEST(BinningCode, ReadsOnlyTheThreeListedCombinations) {
  struct Case {
    uint32_t bin_sum, bin_average, skip, resample;
    int32_t code;
  };
  // A code needs one bin mask equal to exactly 1 and the other three masks zero; a mask of 2 is
  // already unknown.
  const Case cases[] = {
      {0, 0, 0, 0, 0},
      {1, 0, 0, 0, 1},
      {0, 1, 0, 0, 2},
      {1, 1, 0, 0, kBinningUnknown},
      {2, 0, 0, 0, kBinningUnknown},
      {0, 2, 0, 0, kBinningUnknown},
      {0, 0, 1, 0, kBinningUnknown},
      {1, 0, 0, 1, kBinningUnknown},
  };
  for (const Case& c : cases) {
    CameraResolution r{};
    r.bin_sum_mode = c.bin_sum;
    r.bin_average_mode = c.bin_average;
    r.skip_mode = c.skip;
    r.resample_mask = c.resample;
    EXPECT_EQ(BinningCodeOf(r), c.code)
        << c.bin_sum << " " << c.bin_average << " " << c.skip << " " << c.resample;
  }
}

TEST(BinningCode, SettingACodeClearsTheOtherModes) {
  for (const int32_t code : {0, 1, 2, kBinningUnknown, 3, 77}) {
    CameraResolution r{};
    // All four masks start non-zero, so a mask the call left alone would show.
    r.bin_sum_mode = 5;
    r.bin_average_mode = 6;
    r.skip_mode = 7;
    r.resample_mask = 8;
    SetBinningCode(r, code);
    EXPECT_EQ(r.bin_sum_mode, code == 1 ? 1u : 0u) << code;
    EXPECT_EQ(r.bin_average_mode, code == 2 ? 1u : 0u) << code;
    EXPECT_EQ(r.skip_mode, 0u) << code;
    EXPECT_EQ(r.resample_mask, 0u) << code;
    // Unknown codes do not survive the round trip: 77 clears every mask, and a record with no
    // masks reads back as 0.
    EXPECT_EQ(BinningCodeOf(r), code == 1 || code == 2 ? code : 0) << code;
  }
}

}  // namespace
