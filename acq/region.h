// Edits of the stored resolution record: binning and the region's output size.
#pragma once

#include <cstdint>

#include "camlib/camera_types.h"

// The division of the field of view that a reduction mask gives: 1 for no bit set, otherwise
// decided by the highest set bit (bits 0 to 15 give bit + 2, bits 16 to 31 give bit - 14).
int32_t ReductionFactor(uint32_t mask);

// Output width and height from the field of view and the first non-zero of the fourth
// reduction mode, the bin-sum mode, the bin-average mode and the third reduction mode.
void UpdateOutputSize(CameraResolution& resolution);

// The binning code of a record (see kResolutionModes): bin-sum 1 gives 1, bin-average 1 gives 2,
// neither gives 0; any other combination, or a third or fourth reduction mode, kBinningUnknown.
int32_t BinningCodeOf(const CameraResolution& resolution);

// Selects the binning of a code: 1 bin-sum, 2 bin-average, anything else none; the third and
// fourth reduction modes are cleared.
void SetBinningCode(CameraResolution& resolution, int32_t code);
