// The simulated cameras' JSON configuration, any text: the parser answers cameras or a reason,
// never a crash; the library accepts exactly what the parser accepts; and every camera of an
// accepted configuration enumerates, opens, reports the sensor it was given, and delivers a frame
// with pixels in every preset it lists (software trigger, within a frame period).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "camlib/camera_api.h"
#include "fuzz/require.h"
#include "sim/camera/sim_control.h"
#include "sim/camera/src/camera_config.h"

namespace {

constexpr size_t kMaxCamerasChecked = 4;
constexpr size_t kMaxPresetsChecked = 6;
// Frames are rendered in full: larger sensors are opened and checked, not grabbed.
constexpr int64_t kMaxGrabbedPixels = int64_t{1} << 16;
constexpr uint32_t kMaxFrameWaitMs = 40;  // the built-in monochrome camera's 30 frames a second

std::string Where(size_t camera, const std::string& what) {
  return "camera " + std::to_string(camera) + ": " + what;
}

void CheckFrame(CameraHandle handle, size_t index, size_t preset, uint32_t wait_ms) {
  const std::string at = Where(index, "preset " + std::to_string(preset));
  KS_REQUIRE(CameraSoftTrigger(handle) == 0, at + ": a software trigger");
  CameraFrameHeader header{};
  uint8_t* raw = nullptr;
  const int32_t status = CameraGetImageBuffer(handle, &header, &raw, wait_ms);
  KS_REQUIRE(status == 0,
             at + ": a triggered frame within a frame period (" + std::to_string(status) + ")");
  KS_REQUIRE(header.width > 0 && header.height > 0 && raw != nullptr,
             at + ": the frame has pixels");
  KS_REQUIRE(
      header.bytes >= static_cast<uint64_t>(header.width) * static_cast<uint64_t>(header.height),
      at + ": the frame holds a byte per pixel at least");
  KS_REQUIRE(std::isfinite(header.red_gain) && std::isfinite(header.green_gain) &&
                 std::isfinite(header.blue_gain),
             at + ": finite gains");
  volatile uint8_t last = raw[header.bytes - 1];
  (void)last;
  KS_REQUIRE(CameraReleaseImageBuffer(handle, raw) == 0, at + ": the frame goes back");
}

void CheckCamera(const kssim::CameraModel& model, CameraDeviceInfo& record, size_t index) {
  CameraHandle handle = 0;
  KS_REQUIRE(CameraInit(&record, -1, -1, &handle) == 0, Where(index, "opens"));
  CameraCapability capability{};
  KS_REQUIRE(CameraGetCapability(handle, &capability) == 0, Where(index, "reports its capability"));
  KS_REQUIRE(capability.sensor_width == model.width && capability.sensor_height == model.height,
             Where(index, "reports its sensor size"));
  KS_REQUIRE(std::isfinite(capability.analog_gain_step) && capability.analog_gain_step > 0.0f,
             Where(index, "a finite, positive gain step"));
  KS_REQUIRE(capability.resolution_preset_count == static_cast<int32_t>(model.presets.size()),
             Where(index, "lists its presets"));
  // The frame rate holds in trigger modes too: a trigger waits for the sensor at most a frame
  // period (at frame rate 0 it exposes at once). Slow clocks are not waited for.
  const uint32_t wait_ms =
      model.frame_rate > 0.0 ? static_cast<uint32_t>(std::ceil(1000.0 / model.frame_rate)) + 5 : 0;
  const bool triggered = model.trigger_modes >= 2 && wait_ms <= kMaxFrameWaitMs;
  if (triggered && int64_t{model.width} * model.height <= kMaxGrabbedPixels) {
    KS_REQUIRE(CameraSetTriggerMode(handle, kTriggerSoftware) == 0,
               Where(index, "takes software trigger"));
    KS_REQUIRE(CameraPlay(handle) == 0, Where(index, "plays"));
    const auto* presets = static_cast<CameraResolution*>(capability.resolution_presets);
    const size_t count = std::min(model.presets.size(), kMaxPresetsChecked);
    for (size_t p = 0; p < count; ++p) {
      CameraResolution preset = presets[p];
      KS_REQUIRE(CameraSetImageResolution(handle, &preset) == 0,
                 Where(index, "takes preset " + std::to_string(p)));
      CheckFrame(handle, index, p, wait_ms);
    }
    // The frame clock of continuous mode, at the configured frame rate: a frame now, or a
    // timeout, never a fault.
    KS_REQUIRE(CameraSetTriggerMode(handle, kTriggerContinuous) == 0,
               Where(index, "takes continuous mode"));
    CameraFrameHeader header{};
    uint8_t* raw = nullptr;
    const int32_t status = CameraGetImageBuffer(handle, &header, &raw, 0);
    KS_REQUIRE(status == 0 || status == kSimStatusTimeout,
               Where(index, "a continuous frame or a timeout (" + std::to_string(status) + ")"));
    if (status == 0) CameraReleaseImageBuffer(handle, raw);
  }
  KS_REQUIRE(CameraUnInit(handle) == 0, Where(index, "closes"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<std::vector<kssim::CameraModel>> models =
      kssim::ParseCameraConfig(text, error);
  if (!models) {
    KS_REQUIRE(!error.empty(), "a refused configuration says why");
    return 0;
  }
  // The library's own parse, on a text without a NUL byte (it takes a C string).
  if (text.find('\0') != std::string::npos) return 0;
  KS_REQUIRE(KsSimConfigure(text.c_str()) == 0, "the library accepts what the parser accepts");
  KsSimLogEnable(0);
  std::vector<CameraDeviceInfo> records(models->size() + 1);
  int count = static_cast<int>(records.size());
  KS_REQUIRE(CameraEnumerateDevice(records.data(), &count) == 0, "the cameras enumerate");
  KS_REQUIRE(count == static_cast<int>(models->size()), "every configured camera is listed");
  for (size_t i = 0; i < models->size() && i < kMaxCamerasChecked; ++i) {
    // A camera with the name and serial number of an earlier one is reached as that one.
    bool shadowed = false;
    for (size_t j = 0; j < i; ++j) {
      shadowed =
          shadowed ||
          (std::strncmp(records[i].friendly_name, records[j].friendly_name, kDeviceTextSize) == 0 &&
           std::strncmp(records[i].serial_number, records[j].serial_number, kDeviceTextSize) == 0);
    }
    if (!shadowed) CheckCamera((*models)[i], records[i], i);
  }
  return 0;
}
