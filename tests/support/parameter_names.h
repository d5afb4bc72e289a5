// The interface's additional parameters as its users know them, in the order the interface lists
// them: what the tests compare the module's own lists against.
#pragma once

#include <string>
#include <vector>

namespace kstest {

inline const std::vector<std::string> kAdditionalParameterNames = {
    "camera_play",
    "software_trig",
    "camera_pause",
    "grab_timeout",
    "show_camera_settings",
    "shutter",
    "contrast",
    "gamma",
    "exposure_mode",
    "auto_exposure_target",
    "frame_speed",
    "anti_flick",
    "horizontal_mirror_enable",
    "vertical_mirror_enable",
    "sharpness",
    "noise_reduction_2d",
    "noise_reduction_3d",
    "rotate",
    "monochrome_enable",
    "inverse_enable",
    "resolution",
    "resolution_mod",
    "offsetX",
    "offsetY",
    "width",
    "height",
    "trigger_mode",
    "trigger_level_jitter_time",
    "trigger_delay_time",
    "trigger_shutter_mode",
    "trigger_signal_type",
    "strobe_mode",
    "strobe_polarity",
    "strobe_delay_time",
    "strobe_pulse_width",
    "color_temperature",
    "red_gain",
    "green_gain",
    "blue_gain",
    "saturation",
    "gain",
    "color_space",
    "In0Mod",
    "Out0Mod",
    "Out1Mod",
    "GPI0",
    "GPI1",
    "GPO0",
    "GPO1",
    "GPO2",
    "GPO3",
    "PWMOut0Cycle",
    "PWMOut0Duty",
    "PWMOut1Cycle",
    "PWMOut1Duty",
    "serial_number",
};

}  // namespace kstest
