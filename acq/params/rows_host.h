// The host's own parameters that the module accepts: the bit depth (which it also describes)
// and the acquisition window. None of them is listed as the interface's own.
#pragma once

#include "acq/params/row.h"

namespace row {

inline constexpr ParamRow kHostRows[] = {
    {.name = "bits_per_channel",
     .type = kInt,
     .access = kHost,
     .integers = kBitsPerChannelValues,
     .description = "Specifies the desired bits per channel in the HALCON image",
     .set =
         {.order = 42, .read = kI64, .required_tag = LONG_PAR, .apply = setting::BitsPerChannel}},
    {.name = "start_column",
     .type = kInt,
     .access = kHost,
     .set = {.order = 55,
             .read = kI64,
             .apply =
                 setting::WindowField<&I::start_col, &I::image_width, &I::horizontal_resolution>}},
    {.name = "start_row",
     .type = kInt,
     .access = kHost,
     .set = {.order = 56,
             .read = kI64,
             .apply =
                 setting::WindowField<&I::start_row, &I::image_height, &I::vertical_resolution>}},
    {.name = "image_width",
     .type = kInt,
     .access = kHost,
     .set = {.order = 57,
             .read = kI64,
             .apply =
                 setting::WindowField<&I::image_width, &I::start_col, &I::horizontal_resolution>}},
    {.name = "image_height",
     .type = kInt,
     .access = kHost,
     .set = {.order = 58,
             .read = kI64,
             .apply =
                 setting::WindowField<&I::image_height, &I::start_row, &I::vertical_resolution>}},
};

}  // namespace row
