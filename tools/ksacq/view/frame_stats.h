// What the page shows about a frame besides its picture: a histogram per channel with the share
// of pixels at either end of the scale, and a focus measure. Measured on the frame as grabbed,
// at its full bit depth: the JPEG the browser gets has lost both (its rounding moves pixels off
// the top value, and its smoothing lowers the edges the focus measure is made of).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/ksacq/view/frame_planes.h"

namespace ksacq {

inline constexpr int kHistogramBins = 256;

struct ChannelStats {
  std::string name;                             // "gray", "red", "green", "blue"
  std::array<uint32_t, kHistogramBins> bins{};  // the scale in equal parts
  double clipped_dark = 0.0;                    // share of pixels at 0
  double clipped_bright = 0.0;                  // share of pixels at the top value of the bits
};

struct FrameStats {
  std::vector<ChannelStats> channels;
  // The variance of the 4-neighbour Laplacian over the region, in units of the 8-bit scale
  // (so that one figure means the same at 8, 12 or 16 bits); higher is sharper.
  double focus = 0.0;
  Region region;  // where the focus was measured: the one asked for, inside the frame
};

// The region clipped to the frame; the whole frame when none is given or nothing is left.
Region FocusRegion(const PlaneView& plane, const std::optional<Region>& asked);

// The variance of the Laplacian of the region's inner pixels (the Laplacian needs a neighbour
// on each side); 0 for a region narrower or lower than 3 pixels.
double LaplacianVariance(const PlaneView& plane, const Region& region);

// Histograms of every plane, and the focus over the green plane of a colour frame (the one a
// colour sensor has most of) or the gray plane.
FrameStats MeasureFrame(const FramePlanes& planes, const std::optional<Region>& focus_region);

}  // namespace ksacq
