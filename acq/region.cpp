/*
 * Derives a region's output size from its field of view and converts between the record's
 * reduction modes and the binning codes.
 */
#include "acq/region.h"

#include "acq/catalogue.h"

int32_t ReductionFactor(uint32_t mask) {
  int32_t factor = 1;
  for (int32_t bit = 0; bit < 32; ++bit) {
    // Bits are visited upwards and each set one overwrites the factor, so the highest decides:
    // mask 5 gives 2 at bit 0, then 4 at bit 2.
    if ((mask >> bit) & 1u) factor = bit < 16 ? bit + 2 : bit - 14;
  }
  return factor;
}

void UpdateOutputSize(CameraResolution& resolution) {
  uint32_t mask = 0;
  for (const uint32_t mode : {resolution.resample_mask, resolution.bin_sum_mode,
                              resolution.bin_average_mode, resolution.skip_mode}) {
    if (mode != 0) {
      mask = mode;
      break;
    }
  }
  const int32_t factor = ReductionFactor(mask);
  // The factor is at least 1, so the division is defined; it truncates, 641 / 2 giving 320.
  resolution.output_width = resolution.fov_width / factor;
  resolution.output_height = resolution.fov_height / factor;
}

int32_t BinningCodeOf(const CameraResolution& resolution) {
  if (resolution.skip_mode != 0 || resolution.resample_mask != 0) return kBinningUnknown;
  if (resolution.bin_sum_mode > 1 || resolution.bin_average_mode > 1) return kBinningUnknown;
  // The shift binds tighter than the or: average alone gives 2, both modes give 3, which no code
  // stands for.
  const auto code =
      static_cast<int32_t>(resolution.bin_sum_mode | resolution.bin_average_mode << 1);
  return code == 3 ? kBinningUnknown : code;
}

void SetBinningCode(CameraResolution& resolution, int32_t code) {
  resolution.bin_sum_mode = code == 1 ? 1 : 0;
  resolution.bin_average_mode = code == 2 ? 1 : 0;
  resolution.skip_mode = 0;
  resolution.resample_mask = 0;
}
