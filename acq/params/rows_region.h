// The camera's region: preset or custom, binning, offsets and size.
#pragma once

#include "acq/params/row.h"

namespace row {

// The set actions of these rows share one stored record. All but the choice of a preset send that
// record whole as the custom region, so writing offsetX also resends the offsetY, width and height
// held there. A preset goes out on a separate record, and the stored one is then refreshed from
// the camera, so later edits start from that state. A side sets the field of view, drops the
// software zoom and derives the output size from the binning: width 640 under BINSUM2X stores
// fov_width 640 and output_width 320. resolution is read as 64 bits so that the custom index is
// compared before narrowing.
inline constexpr ParamRow kRegionRows[] = {
    {.name = "resolution",
     .type = kInt,
     .access = kRW,
     .range = ParamRange{0, 255, 1, 0},
     .description = "The resolution index of the camera, The 255 is ROI other preset",
     .set = {.order = 21, .read = kI64, .needs = kCam, .apply = setting::Resolution},
     .get = {.order = 17, .needs = kCam, .read = reading::ResolutionField<&R::preset_index>}},
    // The separator after "full pixels" is a full-width comma in the GBK code page. Every text
    // is accepted (see the action).
    {.name = "resolution_mod",
     .type = kText,
     .access = kRW,
     .texts = kResolutionModes,
     .description = "'Normal' full pixels"
                    "\xA3\xAC"
                    "'BINSUM2X' sum2x2 pixels, 'BINAVR2X' average2x2 pixels",
     .set = {.order = 22,
             .read = kTxt,
             .required_tag = STRING_PAR,
             .needs = kCam,
             .apply = setting::ResolutionMode},
     .get = {.order = 18,
             .needs = kCam,
             .read = reading::ResolutionMode,
             .fallback = Text("Unknown")}},
    {.name = "offsetX",
     .type = kInt,
     .access = kRW,
     .range = ParamRange{0, 16384, 1, 0},
     .description = "Image Offset Column",
     .set =
         {.order = 23, .read = kI32, .needs = kCam, .apply = setting::RegionOffset<&R::offset_x>},
     .get = {.order = 19, .needs = kCam, .read = reading::ResolutionField<&R::offset_x>}},
    {.name = "offsetY",
     .type = kInt,
     .access = kRW,
     .range = ParamRange{0, 16384, 1, 0},
     .description = "Image Offset Row",
     .set =
         {.order = 24, .read = kI32, .needs = kCam, .apply = setting::RegionOffset<&R::offset_y>},
     .get = {.order = 20, .needs = kCam, .read = reading::ResolutionField<&R::offset_y>}},
    {.name = "width",
     .type = kInt,
     .access = kRW,
     .range = ParamRange{1, 16384, 1, 640},
     .description = "Image width",
     .set = {.order = 25,
             .read = kI32,
             .needs = kCam,
             .apply = setting::RegionSide<&R::fov_width, &R::output_width>},
     .get = {.order = 21,
             .needs = kCam,
             .read = reading::RegionSide<&R::zoom_width, &R::output_width>}},
    {.name = "height",
     .type = kInt,
     .access = kRW,
     .range = ParamRange{1, 16384, 1, 480},
     .description = "Image height",
     .set = {.order = 26,
             .read = kI32,
             .needs = kCam,
             .apply = setting::RegionSide<&R::fov_height, &R::output_height>},
     .get = {.order = 22,
             .needs = kCam,
             .read = reading::RegionSide<&R::zoom_height, &R::output_height>}},
};

}  // namespace row
