// The control API: what tests and tools use to shape the cameras and to watch the library.
#include <algorithm>
#include <cstdio>

#include "sim/camera/sim_control.h"
#include "sim/camera/src/camera_config.h"
#include "sim/camera/src/device_record.h"
#include "sim/camera/src/library.h"

using namespace kssim;

namespace {

constexpr int kMaxDeviceRecords = 256;

Lock Locked(Library& library) {
  return Lock(library.mutex);
}

}  // namespace

void KsSimReset(void) {
  Library& library = Library::Instance();
  const auto models = ConfiguredCameras();
  Lock lock = Locked(library);
  library.UseModels(models);
  library.log.Clear();
  library.log.Enable(true);
  library.injections.Clear();
  library.overrides.Clear();
}

int KsSimConfigure(const char* json) {
  std::string error = "no configuration text";
  std::optional<std::vector<CameraModel>> models;
  if (json != nullptr) models = ParseCameraConfig(json, error);
  if (!models) {
    std::fprintf(stderr, "simulated cameras: %s; using the built-in cameras\n", error.c_str());
  }
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  library.UseModels(models ? *models : BuiltInCameras());
  return models ? 0 : -1;
}

void KsSimLogEnable(int enabled) {
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  library.log.Enable(enabled != 0);
}

void KsSimClearLog(void) {
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  library.log.Clear();
}

int KsSimCallCount(void) {
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  return library.log.Count();
}

int KsSimGetCall(int index, KsSimCall* call) {
  if (call == nullptr) return -1;
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  return library.log.Get(index, *call) ? 0 : -1;
}

void KsSimInjectStatus(const char* function, int32_t status, int nth, int write_outputs) {
  if (function == nullptr) return;
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  library.injections.Add(function, status, nth, write_outputs != 0);
}

void KsSimClearInjections(void) {
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  library.injections.Clear();
}

int KsSimInjectionsFired(void) {
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  return library.injections.fired();
}

int KsSimFireHardwareTrigger(CameraHandle handle) {
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  Camera* camera = library.Find(handle);
  if (camera == nullptr) return -1;
  // Outside hardware-trigger mode, or while paused, the pulse exposes nothing.
  camera->stream().Trigger(kTriggerHardware, camera->Capture());
  library.frame_event.notify_all();
  return 0;
}

void KsSimOverrideGetter(const char* function, int output_index, double value) {
  if (function == nullptr) return;
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  library.overrides.Set(function, output_index, value);
}

void KsSimClearOverrides(void) {
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  library.overrides.Clear();
}

void KsSimSetDeviceRecords(const CameraDeviceInfo* records, int count) {
  const int cameras = records == nullptr ? 0 : std::clamp(count, 0, kMaxDeviceRecords);
  const CameraModel model = BuiltInCameras().front();
  std::vector<std::unique_ptr<Camera>> replacement;
  for (int i = 0; i < cameras; ++i)
    replacement.push_back(std::make_unique<Camera>(model, records[i]));
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  library.ReplaceCameras(std::move(replacement));
}

int KsSimCameraCount(void) {
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  return static_cast<int>(library.cameras.size());
}

CameraHandle KsSimHandleOf(int camera_index) {
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  Camera* camera = library.CameraAt(camera_index);
  return camera == nullptr || !camera->is_open() ? 0 : camera->handles().front();
}

int KsSimExpectedGray8(int camera_index, uint32_t frame_number, uint8_t* out, int capacity,
                       int32_t* width, int32_t* height) {
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  Camera* camera = library.CameraAt(camera_index);
  if (camera == nullptr) return -1;
  const RawFrame raw = RenderRawFrame(camera->model(), camera->Capture(), frame_number);
  ProcessSettings settings = camera->Processing();
  settings.output_format = kOutputGray8;
  const RawLayout layout{raw.width, raw.height, raw.bits, raw.bayer};
  int32_t out_w = 0;
  int32_t out_h = 0;
  OutputSize(layout, settings, out_w, out_h);
  if (width != nullptr) *width = out_w;
  if (height != nullptr) *height = out_h;
  if (out == nullptr || capacity < 0 ||
      static_cast<int64_t>(capacity) < static_cast<int64_t>(out_w) * out_h) {
    return -1;
  }
  ProcessFrame(raw.bytes.data(), layout, settings, out);
  return 0;
}

uint32_t KsSimLastFrameNumber(int camera_index) {
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  Camera* camera = library.CameraAt(camera_index);
  return camera == nullptr ? 0 : camera->last_frame_number();
}

int KsSimOutstandingBuffers(int camera_index) {
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  Camera* camera = library.CameraAt(camera_index);
  return camera == nullptr ? -1 : static_cast<int>(camera->outstanding_count());
}

int KsSimQueuedFrames(int camera_index) {
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  Camera* camera = library.CameraAt(camera_index);
  if (camera == nullptr) return -1;
  camera->stream().Advance(Clock::now(), camera->Capture());
  return static_cast<int>(camera->stream().queued());
}

int KsSimSetInputState(int camera_index, int input, uint32_t state) {
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  Camera* camera = library.CameraAt(camera_index);
  if (camera == nullptr) return -1;
  return camera->settings().Set(Setting::kInputState, input, state) == StoreResult::kOk ? 0 : -1;
}

int KsSimGetSetting(int camera_index, const char* setter, int line, int value_index,
                    double* value) {
  Setting id;
  if (value == nullptr || !FindSettingBySetter(setter, id)) return -1;
  Library& library = Library::Instance();
  Lock lock = Locked(library);
  Camera* camera = library.CameraAt(camera_index);
  if (camera == nullptr || value_index < 0 || value_index >= kMaxSettingValues) return -1;
  std::array<double, kMaxSettingValues> values{};
  if (camera->settings().Get(id, line, values) != StoreResult::kOk) return -1;
  const SettingDescriptor row = DescribeSetting(id, camera->model());
  if (value_index >= row.values) return -1;
  *value = values[static_cast<size_t>(value_index)];
  return 0;
}
