// The acquisition's own controls: the actions and the grab timeout.
#pragma once

#include "acq/params/row.h"

namespace row {

// Position here sets catalogue order, while the set, get and write-only ranks are shared with the
// other families: each must run from 1 without gap or repeat, or RowsByRank stops the compilation.
// The four actions read no value and require no tag, so FGSetParam accepts them with a null cell.
// Without a camera handle, software_trig and show_camera_settings return H_MSG_OK and do nothing,
// but camera_play and camera_pause still reach their action. grab_timeout refuses a float cell
// with H_ERR_FGPART, and its default 1000 stands in both range and kept, so change them together.
inline constexpr ParamRow kAcquisitionRows[] = {
    {.name = "camera_play",
     .type = kInt,
     .access = kWO,
     .integers = kActionValues,
     .description = "Resume or start the video",
     .write_only_rank = 1,
     .set = {.order = 2, .read = kNone, .needs = kKept, .apply = setting::Play}},
    {.name = "software_trig",
     .type = kInt,
     .access = kWO,
     .integers = kActionValues,
     .description = "When camera is set in software trigger mode ,call this to make a software "
                    "trigger,the camera will output a frame in each software trigger",
     .write_only_rank = 4,
     .set = {.order = 3, .read = kNone, .needs = kCam, .apply = setting::SoftTrigger}},
    {.name = "camera_pause",
     .type = kInt,
     .access = kWO,
     .integers = kActionValues,
     .description = "Pause the video",
     .write_only_rank = 2,
     .set = {.order = 4, .read = kNone, .needs = kKept, .apply = setting::Pause}},
    {.name = "grab_timeout",
     .type = kInt,
     .access = kRW,
     .range = ParamRange{1, 32767, 1, 1000},
     .description = "Specifies the desired timeout for aborting a pending grab in milliseconds",
     .kept = {.at = KeptAt::kOpenStart, .integer = 1000, .store = KeepInteger<&S::grab_timeout_ms>},
     .set =
         {.order = 1, .read = kI64, .required_tag = LONG_PAR, .apply = setting::StoreGrabTimeout},
     .get = {.order = 1, .needs = kKept, .read = reading::GrabTimeout}},
    {.name = "show_camera_settings",
     .type = kInt,
     .access = kWO,
     .integers = kActionValues,
     .description = "show the settings window of the camera",
     .write_only_rank = 3,
     .set = {.order = 5, .read = kNone, .needs = kCam, .apply = setting::ShowSettings}},
};

}  // namespace row
