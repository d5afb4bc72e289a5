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

// The control API's exception boundary: whatever is thrown inside a function (the library's own
// start included) answers `failed` there and goes no further.
template <typename Result, typename Body>
Result Contained(Result failed, const Body& body) noexcept {
  // Result is deduced from `failed`, so its type decides what the function returns; the body's
  // value is converted to it.
  try {
    return body();
  } catch (...) {
    return failed;
  }
}
// For functions without a result: the caller gets no sign that the body threw.
template <typename Body>
void Contained(const Body& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace

int KsSimReset(void) {
  return Contained(kSimConfigUnreadable, [&] {
    Library& library = Library::Instance();
    const ConfigLoad load = ConfiguredCameras();
    library.UseModels(load.cameras);
    library.log.Clear();
    library.log.Enable(true);
    library.injections.Clear();
    library.overrides.Clear();
    library.enumeration_delay_ms = 0;
    return load.status;
  });
}

int KsSimConfigure(const char* json) {
  return Contained(kSimConfigInvalid, [&] {
    // Stays as the message when json is null; otherwise the parser is handed it to fill in.
    std::string error = "no configuration text";
    std::optional<std::vector<CameraModel>> models;
    if (json != nullptr) models = ParseCameraConfig(json, error);
    if (!models) {
      std::fprintf(stderr, "simulated cameras: %s; no camera is enumerated\n", error.c_str());
    }
    // A text that does not parse replaces the current cameras with none instead of keeping them,
    // so a test cannot go on with the previous set unnoticed. The log, injections and overrides
    // are not cleared here, unlike in KsSimReset.
    Library::Instance().UseModels(models ? *models : std::vector<CameraModel>{});
    return models ? kSimConfigLoaded : kSimConfigInvalid;
  });
}

void KsSimFailCameraFileStep(int step) {
  Contained([&] { FailCameraFileStep(step); });
}

void KsSimLogEnable(int enabled) {
  Contained([&] { Library::Instance().log.Enable(enabled != 0); });
}

void KsSimClearLog(void) {
  Contained([&] { Library::Instance().log.Clear(); });
}

int KsSimCallCount(void) {
  // -1 tells a failure from an empty log, which counts 0.
  return Contained(-1, [&] { return Library::Instance().log.Count(); });
}

int KsSimGetCall(int index, KsSimCall* call) {
  return Contained(-1, [&] {
    if (call == nullptr) return -1;
    return Library::Instance().log.Get(index, *call) ? 0 : -1;
  });
}

void KsSimInjectStatus(const char* function, int32_t status, int nth, int write_outputs) {
  Contained([&] {
    // A null name is dropped silently, as the function has no result to report it with.
    if (function == nullptr) return;
    Library::Instance().injections.Add(function, status, nth, write_outputs != 0);
  });
}

void KsSimClearInjections(void) {
  Contained([&] { Library::Instance().injections.Clear(); });
}

int KsSimInjectionsFired(void) {
  return Contained(-1, [&] { return Library::Instance().injections.fired(); });
}

int KsSimFireHardwareTrigger(CameraHandle handle) {
  return Contained(-1, [&] {
    const std::shared_ptr<Camera> camera = Library::Instance().Find(handle);
    if (camera == nullptr) return -1;
    CameraLock lock(camera->mutex);
    // Find ran before the camera's mutex was held, so the handle may have been closed in between;
    // it has to be checked again under the lock.
    if (!camera->HasHandle(handle)) return -1;
    // Outside hardware-trigger mode, or while paused, the pulse exposes nothing.
    camera->stream().Trigger(kTriggerHardware, Clock::now(), camera->Capture());
    // Wakes the threads waiting on this camera for a frame, so that they look at the stream again.
    // The result is 0 even when the pulse exposed nothing.
    camera->frame_event.notify_all();
    return 0;
  });
}

void KsSimOverrideGetter(const char* function, int output_index, double value) {
  Contained([&] {
    if (function == nullptr) return;
    Library::Instance().overrides.Set(function, output_index, value);
  });
}

void KsSimClearOverrides(void) {
  Contained([&] { Library::Instance().overrides.Clear(); });
}

void KsSimSetDeviceRecords(const CameraDeviceInfo* records, int count) {
  Contained([&] {
    // Null records or a negative count give no cameras, and a count of 300 is cut to 256.
    const int cameras = records == nullptr ? 0 : std::clamp(count, 0, kMaxDeviceRecords);
    // The cameras share the first built-in model and differ only in their records, so a record's
    // texts do not change what its camera can do.
    const CameraModel model = BuiltInCameras().front();
    std::vector<std::shared_ptr<Camera>> replacement;
    for (int i = 0; i < cameras; ++i)
      replacement.push_back(std::make_shared<Camera>(model, records[i]));
    // The new list is complete before it is swapped in; an exception while building it leaves the
    // current cameras in place.
    Library::Instance().ReplaceCameras(std::move(replacement));
  });
}

int KsSimCapabilityTables(void) {
  // Reads the counter without Library::Instance(), so asking does not start the library.
  return CapabilityTables::live.load();
}

namespace {

KsSimFaults ToControl(const FaultModel& f) {
  // Filled by position: the values must stay in the order in which KsSimFaults declares its
  // fields.
  return KsSimFaults{
      f.first_frame_number,      f.unplug_after_frames, f.unplug_at_ms, f.unplug_for_ms,
      f.handle_survives ? 1 : 0, f.stall_every_frames,  f.stall_ms,     f.jitter_ms};
}

FaultModel FromControl(const KsSimFaults& c) {
  // Negative values are raised to the nearest one with a meaning. Counts and durations stop at 0,
  // which turns the fault off; the unplug times stop at -1, which means never or until a replug.
  // An unplug_at_ms of -5 becomes -1, while 0 is kept and means right at the open.
  FaultModel f;
  f.first_frame_number = c.first_frame_number;
  f.unplug_after_frames = std::max(c.unplug_after_frames, 0);
  f.unplug_at_ms = std::max(c.unplug_at_ms, -1);
  f.unplug_for_ms = std::max(c.unplug_for_ms, -1);
  f.handle_survives = c.handle_survives != 0;
  f.stall_every_frames = std::max(c.stall_every_frames, 0);
  f.stall_ms = std::max(c.stall_ms, 0);
  f.jitter_ms = std::max(c.jitter_ms, 0);
  return f;
}

}  // namespace

int KsSimGetFaults(int camera_index, KsSimFaults* faults) {
  const std::shared_ptr<Camera> camera = Library::Instance().CameraAt(camera_index);
  if (camera == nullptr || faults == nullptr) return -1;
  CameraLock lock(camera->mutex);
  *faults = ToControl(camera->faults());
  return 0;
}

int KsSimSetFaults(int camera_index, const KsSimFaults* faults) {
  const std::shared_ptr<Camera> camera = Library::Instance().CameraAt(camera_index);
  if (camera == nullptr || faults == nullptr) return -1;
  CameraLock lock(camera->mutex);
  // Replaces the whole set. To change one fault, a caller reads the set with KsSimGetFaults, edits
  // it and writes it back.
  camera->SetFaults(FromControl(*faults));
  // Threads already waiting for a frame must reconsider their wait under the new faults.
  camera->frame_event.notify_all();
  return 0;
}

void KsSimSetEnumerationDelay(int32_t delay_ms) {
  Library::Instance().enumeration_delay_ms = std::max(delay_ms, 0);
}

int KsSimUnplug(int camera_index, int32_t for_ms) {
  const std::shared_ptr<Camera> camera = Library::Instance().CameraAt(camera_index);
  if (camera == nullptr) return -1;
  CameraLock lock(camera->mutex);
  // Any negative duration counts as -1: the camera stays away until a replug.
  camera->Unplug(Clock::now(), std::max(for_ms, -1));
  return 0;
}

int KsSimReplug(int camera_index) {
  Library& library = Library::Instance();
  const std::shared_ptr<Camera> camera = library.CameraAt(camera_index);
  if (camera == nullptr) return -1;
  CameraLock lock(camera->mutex);
  camera->Replug(Clock::now());
  Unplugged(library, *camera);
  return 0;
}

int KsSimIsPresent(int camera_index) {
  Library& library = Library::Instance();
  const std::shared_ptr<Camera> camera = library.CameraAt(camera_index);
  if (camera == nullptr) return -1;
  CameraLock lock(camera->mutex);
  // Three answers: 1 present, 0 unplugged, -1 no camera with this index.
  return Unplugged(library, *camera) ? 0 : 1;
}

int KsSimCameraCount(void) {
  return Contained(-1, [&] { return static_cast<int>(Library::Instance().CameraCount()); });
}

CameraHandle KsSimHandleOf(int camera_index) {
  return Contained(CameraHandle{0}, [&] {
    const std::shared_ptr<Camera> camera = Library::Instance().CameraAt(camera_index);
    // 0 stands for "no handle", the same answer as after an exception.
    if (camera == nullptr) return 0;
    CameraLock lock(camera->mutex);
    return camera->first_handle();
  });
}

int KsSimExpectedImage(int camera_index, uint32_t frame_number, uint32_t format, uint8_t* out,
                       int capacity, int32_t* width, int32_t* height) {
  return Contained(-1, [&] {
    const std::shared_ptr<Camera> camera = Library::Instance().CameraAt(camera_index);
    if (camera == nullptr || !IsOutputFormat(format)) return -1;
    CaptureSettings capture;
    ProcessSettings settings;
    {
      // Only the copying of the settings needs the lock. Rendering and processing work on the
      // copies, so the camera is not blocked meanwhile and a later change of settings cannot mix
      // into the picture.
      CameraLock lock(camera->mutex);
      capture = camera->Capture();
      settings = camera->Processing();
    }
    // Changes the local copy only; the camera keeps its own output format.
    settings.output_format = format;
    RawFrame raw;
    camera->renderer().Render(capture, frame_number, raw);
    const RawLayout layout{raw.width, raw.height, raw.bits, raw.bayer};
    int32_t out_w = 0;
    int32_t out_h = 0;
    OutputSize(layout, settings, out_w, out_h);
    // The size is written before the buffer is checked, so a call with a null `out` returns -1 but
    // still tells how large a buffer is needed.
    if (width != nullptr) *width = out_w;
    if (height != nullptr) *height = out_h;
    // Counted in 64 bits: 30000 x 30000 pixels of 3 bytes are 2,700,000,000 bytes, more than an
    // int holds.
    const int64_t bytes = int64_t{out_w} * out_h * OutputBytesPerPixel(format);
    if (out == nullptr || capacity < 0 || static_cast<int64_t>(capacity) < bytes) return -1;
    ProcessFrame(raw.bytes.data(), layout, settings, out);
    return 0;
  });
}

int KsSimExpectedGray8(int camera_index, uint32_t frame_number, uint8_t* out, int capacity,
                       int32_t* width, int32_t* height) {
  return Contained(-1, [&] {
    // Handles sizes and short buffers as KsSimExpectedImage does, including the size query with a
    // null `out`.
    return KsSimExpectedImage(camera_index, frame_number, kOutputGray8, out, capacity, width,
                              height);
  });
}

int KsSimFrameNumberBox(int camera_index, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  return Contained(-1, [&] {
    const std::shared_ptr<Camera> camera = Library::Instance().CameraAt(camera_index);
    // Only the chart has a frame-number box; the ramp scene answers -1, as does a sensor too small
    // for the box.
    if (camera == nullptr || camera->model().scene != Scene::kChart) return -1;
    const Rect& box = camera->renderer().layout().box;
    if (box.empty()) return -1;
    // Sensor coordinates: a caller looking for the box in a cut or binned picture has to convert
    // them first.
    if (x != nullptr) *x = box.x;
    if (y != nullptr) *y = box.y;
    if (width != nullptr) *width = box.width;
    if (height != nullptr) *height = box.height;
    return 0;
  });
}

uint32_t KsSimLastFrameNumber(int camera_index) {
  // The return type is spelled out because the literal 0 and the frame number differ in type,
  // which a lambda cannot deduce.
  return Contained(0u, [&]() -> uint32_t {
    const std::shared_ptr<Camera> camera = Library::Instance().CameraAt(camera_index);
    if (camera == nullptr) return 0;
    CameraLock lock(camera->mutex);
    return camera->last_frame_number();
  });
}

int KsSimOutstandingBuffers(int camera_index) {
  return Contained(-1, [&] {
    const std::shared_ptr<Camera> camera = Library::Instance().CameraAt(camera_index);
    if (camera == nullptr) return -1;
    CameraLock lock(camera->mutex);
    return static_cast<int>(camera->outstanding_count());
  });
}

int KsSimQueuedFrames(int camera_index) {
  return Contained(-1, [&] {
    const std::shared_ptr<Camera> camera = Library::Instance().CameraAt(camera_index);
    if (camera == nullptr) return -1;
    CameraLock lock(camera->mutex);
    // Brings the stream up to the present first, so that frames due by now are counted. The query
    // therefore moves the stream on and is not a pure read.
    camera->stream().Advance(Clock::now(), camera->Capture());
    return static_cast<int>(camera->stream().queued());
  });
}

int KsSimSetInputState(int camera_index, int input, uint32_t state) {
  return Contained(-1, [&] {
    const std::shared_ptr<Camera> camera = Library::Instance().CameraAt(camera_index);
    if (camera == nullptr) return -1;
    CameraLock lock(camera->mutex);
    // Goes through the settings store, so an input or state the store refuses comes back as -1.
    return camera->settings().Set(Setting::kInputState, input, state) == StoreResult::kOk ? 0 : -1;
  });
}

int KsSimGetSetting(int camera_index, const char* setter, int line, int value_index,
                    double* value) {
  return Contained(-1, [&] {
    Setting id;
    // `id` has no value until the lookup succeeds, so nothing may use it before this check.
    if (value == nullptr || !FindSettingBySetter(setter, id)) return -1;
    const std::shared_ptr<Camera> camera = Library::Instance().CameraAt(camera_index);
    if (camera == nullptr || value_index < 0 || value_index >= kMaxSettingValues) return -1;
    CameraLock lock(camera->mutex);
    std::array<double, kMaxSettingValues> values{};
    if (camera->settings().Get(id, line, values) != StoreResult::kOk) return -1;
    const SettingDescriptor row = DescribeSetting(id, camera->model());
    // The check above bounds the index by the array, this one by the setting itself: with two
    // values, index 2 is refused rather than answered with the array's initial 0. `value` is
    // written only on success.
    if (value_index >= row.values) return -1;
    *value = values[static_cast<size_t>(value_index)];
    return 0;
  });
}

int KsSimDescribeSetting(int camera_index, const char* setter, int value_index, double* minimum,
                         double* maximum, double* initial) {
  Setting id;
  if (!FindSettingBySetter(setter, id)) return -1;
  const std::shared_ptr<Camera> camera = Library::Instance().CameraAt(camera_index);
  if (camera == nullptr || value_index < 0 || value_index >= kMaxSettingValues) return -1;
  // Limits and defaults come from the model, not from the stored values, so the answer does not
  // change when a setting is set, and the camera's lock is not taken.
  const SettingDescriptor row = DescribeSetting(id, camera->model());
  if (value_index >= row.values) return -1;
  const auto v = static_cast<size_t>(value_index);
  if (minimum != nullptr) *minimum = row.min[v];
  if (maximum != nullptr) *maximum = row.max[v];
  if (initial != nullptr) *initial = row.defaults[v];
  return 0;
}
