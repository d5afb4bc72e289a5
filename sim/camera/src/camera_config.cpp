#include "sim/camera/src/camera_config.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "platform/regular_file_read.h"
#include "sim/camera/sim_control.h"

namespace kssim {
namespace {

using nlohmann::json;

// A rejected configuration: the message names the camera and the member.
struct ConfigError {
  // Built by Fail as place, colon, reason, for example: camera 1, preset 2: the preset leaves no
  // pixel.
  std::string message;
};

constexpr size_t kMaxDeviceText = 32;  // a device-record text; 32 bytes fill it unterminated
constexpr int32_t kMaxSensorSide = 16384;
// Frame rates whose period the frame clock can hold; 0 means a frame whenever one is asked for.
constexpr double kMinFrameRate = 0.001;
constexpr double kMaxFrameRate = 1000000.0;
constexpr double kMaxNoise = 64.0;

// Since this never returns, callers go on to use a value right after its check, and ParseBinning
// can end in a call to it without a return.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw ConfigError{where + ": " + what};
}

// The fallback is answered as it is, without the length check. A member that is present but null
// counts as given and is refused as not being a text.
std::string Text(const json& camera, const char* key, const std::string& fallback,
                 const std::string& where) {
  if (!camera.contains(key)) return fallback;
  const json& value = camera.at(key);
  if (!value.is_string()) Fail(where, std::string("\"") + key + "\" must be a text");
  auto text = value.get<std::string>();
  // The size counts bytes of UTF-8, not letters: 16 two-byte letters just fit, and one more byte
  // is refused.
  if (text.size() > kMaxDeviceText) {
    Fail(where, std::string("\"") + key + "\" is longer than 32 bytes");
  }
  return text;
}

// Both bounds are inclusive. A number written with a fraction, such as 8.0, is refused even when
// it is whole.
int32_t Integer(const json& object, const char* key, int32_t fallback, int32_t min, int32_t max,
                const std::string& where) {
  if (!object.contains(key)) return fallback;
  const json& value = object.at(key);
  if (!value.is_number_integer()) Fail(where, std::string("\"") + key + "\" must be an integer");
  // Read as 64 bits so that the range is tested before narrowing; read straight into 32 bits,
  // 4294967297 could pass as 1.
  const auto number = value.get<int64_t>();
  if (number < min || number > max) {
    Fail(where, std::string("\"") + key + "\" must be between " + std::to_string(min) + " and " +
                    std::to_string(max));
  }
  return static_cast<int32_t>(number);
}

// Integers are accepted as well as fractions. The range is left to the caller, which knows what
// the member allows.
double Number(const json& object, const char* key, double fallback, const std::string& where) {
  if (!object.contains(key)) return fallback;
  const json& value = object.at(key);
  if (!value.is_number()) Fail(where, std::string("\"") + key + "\" must be a number");
  const auto number = value.get<double>();
  if (!std::isfinite(number)) Fail(where, std::string("\"") + key + "\" must be a finite number");
  return number;
}

// A preset that leaves a frame of no pixel is refused, naming what makes it so.
void CheckPresetsLeavePixels(const CameraModel& model, bool defaults, const std::string& where) {
  for (size_t i = 0; i < model.presets.size(); ++i) {
    // Judged by the record's own output size, so the rounding is the one PresetRecord uses. A
    // sensor 1 pixel wide gives default preset 1 an output width of 1 / 2 = 0, and the message
    // then blames the sensor size, since the configuration named no preset.
    const CameraResolution record = PresetRecord(model.presets[i], static_cast<int32_t>(i));
    if (record.output_width >= 1 && record.output_height >= 1) continue;
    if (defaults) {
      Fail(where,
           "\"width\" and \"height\" must both be at least 2 for the default presets (preset " +
               std::to_string(i) + " would have no pixel); or give \"presets\"");
    }
    Fail(where + ", preset " + std::to_string(i), "the preset leaves no pixel");
  }
}

// A misspelt member would otherwise be ignored and its default used without a word. A newly
// supported member must therefore also be added to the caller's set.
void RejectUnknownKeys(const json& object, const std::set<std::string>& known,
                       const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    if (!known.contains(key)) Fail(where, "unknown member \"" + key + "\"");
  }
}

Binning ParseBinning(const json& preset, const std::string& where) {
  if (!preset.contains("bin")) return Binning::kNone;
  const json& value = preset.at("bin");
  // A value of another type becomes a text that matches none of the three names, so it ends in the
  // same message as a misspelt one.
  const std::string text = value.is_string() ? value.get<std::string>() : "";
  if (text == "none") return Binning::kNone;
  if (text == "sum") return Binning::kSum2x2;
  if (text == "average") return Binning::kAverage2x2;
  Fail(where, "\"bin\" must be \"none\", \"sum\" or \"average\"");
}

// The model must already hold its final width and height, because each region is kept inside that
// sensor. The order of the list is kept, and a preset's position is its index in messages.
std::vector<ResolutionPreset> ParsePresets(const json& list, const CameraModel& model,
                                           const std::string& where) {
  if (!list.is_array() || list.empty()) Fail(where, "\"presets\" must be a non-empty list");
  std::vector<ResolutionPreset> presets;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string at = where + ", preset " + std::to_string(i);
    const json& item = list[i];
    if (!item.is_object()) Fail(at, "a preset must be an object");
    RejectUnknownKeys(item, {"description", "offset_x", "offset_y", "width", "height", "bin"}, at);
    ResolutionPreset preset;
    preset.description = Text(item, "description", "", at);
    // Stopping at width - 1 leaves at least one column to the right of the offset, so the range
    // for the width below is never empty.
    preset.offset_x = Integer(item, "offset_x", 0, 0, model.width - 1, at);
    preset.offset_y = Integer(item, "offset_y", 0, 0, model.height - 1, at);
    // Without a width the region runs to the sensor's edge. With a 1280 wide sensor and offset_x
    // 1000, the width defaults to 280 and may be 1 to 280.
    preset.fov_width =
        Integer(item, "width", model.width - preset.offset_x, 1, model.width - preset.offset_x, at);
    preset.fov_height = Integer(item, "height", model.height - preset.offset_y, 1,
                                model.height - preset.offset_y, at);
    preset.binning = ParseBinning(item, at);
    // Binning halves both sides, so a side of 1 would give 1 / 2 = 0 pixels. Testing here gives a
    // message that names binning as the cause.
    if (preset.binning != Binning::kNone && (preset.fov_width < 2 || preset.fov_height < 2)) {
      Fail(at, "a binned preset needs at least 2 x 2 pixels");
    }
    presets.push_back(preset);
  }
  return presets;
}

// "faults": how the camera fails in the field (all optional, all off by default).
FaultModel ParseFaults(const json& faults, const std::string& where) {
  const std::string at = where + ", faults";
  if (!faults.is_object()) Fail(at, "must be an object");
  RejectUnknownKeys(faults,
                    {"first_frame_number", "unplug_after_frames", "unplug_at_ms", "unplug_for_ms",
                     "handle", "stall_every_frames", "stall_ms", "jitter_ms"},
                    at);
  // One day, 86400000 ms, which fits an int32_t.
  constexpr int32_t kMaxMs = 24 * 3600 * 1000;
  FaultModel model;
  if (faults.contains("first_frame_number")) {
    const json& value = faults.at("first_frame_number");
    // Not read through Integer, whose int32_t bounds end at 2147483647 while frame numbers use the
    // full 32 bits. The unsigned test also refuses negative numbers and fractions.
    if (!value.is_number_unsigned() || value.get<uint64_t>() > 0xFFFFFFFFull) {
      Fail(at, "\"first_frame_number\" must be an integer from 0 to 4294967295");
    }
    model.first_frame_number = static_cast<uint32_t>(value.get<uint64_t>());
  }
  model.unplug_after_frames = Integer(faults, "unplug_after_frames", 0, 0, 1 << 30, at);
  // The default is -1 and not 0, so that 0 remains a time that can be asked for.
  model.unplug_at_ms = Integer(faults, "unplug_at_ms", -1, -1, kMaxMs, at);
  model.unplug_for_ms = Integer(faults, "unplug_for_ms", -1, -1, kMaxMs, at);
  if (faults.contains("handle")) {
    const json& value = faults.at("handle");
    const std::string text = value.is_string() ? value.get<std::string>() : "";
    if (text != "survives" && text != "dies") {
      Fail(at, "\"handle\" must be \"survives\" or \"dies\"");
    }
    // Reached only when the member is given; otherwise the default of FaultModel stands.
    model.handle_survives = text == "survives";
  }
  model.stall_every_frames = Integer(faults, "stall_every_frames", 0, 0, 1 << 30, at);
  model.stall_ms = Integer(faults, "stall_ms", 0, 0, kMaxMs, at);
  model.jitter_ms = Integer(faults, "jitter_ms", 0, 0, kMaxMs, at);
  return model;
}

CameraModel ParseCamera(const json& camera, size_t index) {
  const std::string where = "camera " + std::to_string(index);
  if (!camera.is_object()) Fail(where, "a camera must be an object");
  RejectUnknownKeys(camera,
                    {"name", "model", "port", "serial", "series", "width", "height", "color",
                     "sensor_bits", "media_bits", "trigger_modes", "frame_rate", "analog_gain",
                     "second_init", "scene", "noise", "presets", "faults"},
                    where);
  // A camera that names only some members takes the rest from the built-in camera of its kind.
  bool color = true;
  if (camera.contains("color")) {
    if (!camera.at("color").is_boolean()) Fail(where, "\"color\" must be true or false");
    color = camera.at("color").get<bool>();
  }
  const auto built_in = BuiltInCameras();
  CameraModel model = color ? built_in[0] : built_in[1];
  model.color = color;
  model.name = Text(camera, "name", model.name, where);
  model.port = Text(camera, "port", model.port, where);
  model.serial = Text(camera, "serial", model.serial, where);
  model.series = Text(camera, "series", model.series, where);
  model.model = Text(camera, "model", model.model, where);
  model.width = Integer(camera, "width", model.width, 1, kMaxSensorSide, where);
  model.height = Integer(camera, "height", model.height, 1, kMaxSensorSide, where);
  model.sensor_bits = Integer(camera, "sensor_bits", model.sensor_bits, 8, 16, where);
  if (camera.contains("media_bits")) {
    const json& list = camera.at("media_bits");
    if (!list.is_array() || list.empty()) Fail(where, "\"media_bits\" must be a non-empty list");
    model.media_bits.clear();
    for (const json& bits : list) {
      if (!bits.is_number_integer() || bits.get<int64_t>() < 8 || bits.get<int64_t>() > 16) {
        Fail(where, "\"media_bits\" entries must be integers from 8 to 16");
      }
      model.media_bits.push_back(bits.get<int32_t>());
    }
  }
  model.trigger_modes = Integer(camera, "trigger_modes", model.trigger_modes, 1, 3, where);
  model.frame_rate = Number(camera, "frame_rate", model.frame_rate, where);
  if (model.frame_rate != 0.0 &&
      !(model.frame_rate >= kMinFrameRate && model.frame_rate <= kMaxFrameRate)) {
    Fail(where, "\"frame_rate\" must be 0 or from 0.001 to 1000000");
  }
  if (camera.contains("analog_gain")) {
    const json& gain = camera.at("analog_gain");
    const std::string at = where + ", analog_gain";
    if (!gain.is_object()) Fail(at, "must be an object with step, min and max");
    RejectUnknownKeys(gain, {"step", "min", "max"}, at);
    model.analog_gain_step = static_cast<float>(Number(gain, "step", model.analog_gain_step, at));
    if (!std::isfinite(model.analog_gain_step)) Fail(at, "\"step\" must be a finite number");
    model.analog_gain_min = Integer(gain, "min", model.analog_gain_min, 0, 1 << 20, at);
    model.analog_gain_max = Integer(gain, "max", model.analog_gain_max, 0, 1 << 20, at);
    if (model.analog_gain_step <= 0.0f) Fail(at, "\"step\" must be above 0");
    if (model.analog_gain_min > model.analog_gain_max) Fail(at, "\"min\" is above \"max\"");
  }
  if (camera.contains("second_init")) {
    const json& value = camera.at("second_init");
    const std::string text = value.is_string() ? value.get<std::string>() : "";
    if (text != "admit" && text != "refuse") {
      Fail(where, "\"second_init\" must be \"admit\" or \"refuse\"");
    }
    model.admit_second_init = text == "admit";
  }
  model.noise = Number(camera, "noise", model.noise, where);
  if (!(model.noise >= 0.0 && model.noise <= kMaxNoise)) {
    Fail(where, "\"noise\" must be from 0 to 64 (grey levels)");
  }
  if (camera.contains("scene")) {
    const json& value = camera.at("scene");
    const std::string text = value.is_string() ? value.get<std::string>() : "";
    if (text != "chart" && text != "ramp") Fail(where, "\"scene\" must be \"chart\" or \"ramp\"");
    model.scene = text == "ramp" ? Scene::kRamp : Scene::kChart;
  }
  if (camera.contains("faults")) model.faults = ParseFaults(camera.at("faults"), where);
  const bool defaults = !camera.contains("presets");
  model.presets = defaults ? DefaultPresets(model.width, model.height)
                           : ParsePresets(camera.at("presets"), model, where);
  CheckPresetsLeavePixels(model, defaults, where);
  return model;
}

}  // namespace

// The error text is written only on failure. Exceptions other than the two caught here, such as
// std::bad_alloc, pass on to the caller.
std::optional<std::vector<CameraModel>> ParseCameraConfig(const std::string& text,
                                                          std::string& error) {
  try {
    const json document = json::parse(text);
    // Either {"cameras": [...]} or the list itself.
    const json* list = &document;
    // The pointer picks the list without copying it; it points into document, which outlives the
    // loop below.
    if (document.is_object()) {
      RejectUnknownKeys(document, {"cameras"}, "configuration");
      if (!document.contains("cameras")) Fail("configuration", "no \"cameras\" list");
      list = &document.at("cameras");
    }
    if (!list->is_array()) Fail("configuration", "\"cameras\" must be a list");
    std::vector<CameraModel> cameras;
    // An empty list is valid and answers an empty vector, which differs from the nullopt of a
    // failure.
    for (size_t i = 0; i < list->size(); ++i) cameras.push_back(ParseCamera((*list)[i], i));
    return cameras;
  } catch (const ConfigError& failure) {
    error = failure.message;
  } catch (const json::exception& failure) {
    // Covers text that is not JSON, where the parser's own message is passed on without a camera
    // or member name.
    error = failure.what();
  }
  return std::nullopt;
}

namespace {

// Atomic, so it can be set from one thread while another starts a reading; 0 means no failure is
// planned.
std::atomic<int> g_failing_step{0};

constexpr size_t kMaxCameraFileBytes = size_t{16} << 20;

// Reads the whole file, a regular one of at most 16 MiB (a device or a FIFO would never end);
// on failure answers false and says why. Step `failing` (counted from 1: open, the check, each
// block read, close) fails as the system would, with EIO; step -`failing` throws as an allocation
// that fails would.
bool ReadWholeFile(const char* path, int failing, std::string& text, std::string& error) {
  int step = 0;
  // The counter goes up before it is compared, so the first step is 1 and a failing of 0 matches
  // nothing. With 2 the second call answers true; with -3 the third call throws.
  auto step_fails = [&] {
    if (++step == -failing) throw std::bad_alloc();
    return step == failing;
  };
  platform::RegularFileRead file = platform::ReadRegularFile(path, kMaxCameraFileBytes, step_fails);
  // Set by the outcomes that come with a system error number; they share the ending below, while
  // the other outcomes return at once with a text of their own.
  const char* failed_step = nullptr;
  switch (file.outcome) {
    case platform::RegularFileRead::kRead:
      text = std::move(file.bytes);
      return true;
    case platform::RegularFileRead::kNotRegularFile:
      error = "not a regular file";
      return false;
    case platform::RegularFileRead::kTooLarge:
      error = "larger than " + std::to_string(kMaxCameraFileBytes >> 20) + " MiB";
      return false;
    case platform::RegularFileRead::kOpenFailed:
      failed_step = "cannot open it";
      break;
    case platform::RegularFileRead::kExamineFailed:
      failed_step = "cannot examine it";
      break;
    case platform::RegularFileRead::kReadFailed:
      failed_step = "cannot read it";
      break;
    case platform::RegularFileRead::kCloseFailed:
      failed_step = "cannot close it";
      break;
  }
  // Joins the step and the system's reason, for example: cannot open it: No such file or
  // directory.
  error = std::string(failed_step) + ": " + std::strerror(file.error);
  return false;
}

}  // namespace

// Stays set until the next ConfiguredCameras call takes it; a second call before then replaces the
// number.
void FailCameraFileStep(int step) {
  g_failing_step = step;
}

ConfigLoad ConfiguredCameras() {
  // Taken and cleared in one step, so it affects a single call. This comes before the path is
  // looked at, so the number is used up even when no file is read.
  const int failing = g_failing_step.exchange(0);
  const char* path = std::getenv(kCamerasEnvironmentVariable);
  // A variable set to nothing counts as unset and also gives the built-in cameras.
  if (path == nullptr || *path == '\0') return {BuiltInCameras(), kSimConfigLoaded};
  std::string text;
  std::string error;
  if (!ReadWholeFile(path, failing, text, error)) {
    std::fprintf(stderr,
                 "simulated cameras: %s: %s; no camera is enumerated (set %s to a readable "
                 "camera file, or unset it for the built-in cameras)\n",
                 path, error.c_str(), kCamerasEnvironmentVariable);
    // No fallback to the built-in cameras here: a wrong path would otherwise look like a working
    // setup. The status tells this case from a file that was read but rejected.
    return {{}, kSimConfigUnreadable};
  }
  auto cameras = ParseCameraConfig(text, error);
  if (!cameras) {
    std::fprintf(stderr,
                 "simulated cameras: %s: %s; no camera is enumerated until the file is "
                 "corrected\n",
                 path, error.c_str());
    return {{}, kSimConfigInvalid};
  }
  return {std::move(*cameras), kSimConfigLoaded};
}

}  // namespace kssim
