#include "fuzz/module_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/info_queries.h"
#include "sim/camera/sim_control.h"
#include "tools/registry_writer/registry_writer.h"

namespace ksfuzz {
namespace {

// 32 x 4 sensors keep a grab cheap; both cameras accept every trigger mode.
constexpr const char* kCameras = R"({"cameras": [
  {"name": "KS-FC32", "port": "USB3", "serial": "FC32", "color": true, "width": 32, "height": 4,
   "sensor_bits": 8, "media_bits": [8, 12], "frame_rate": 0},
  {"name": "KS-FM32", "port": "USB3", "serial": "FM32", "color": false, "width": 32,
   "height": 4, "sensor_bits": 12, "media_bits": [8, 10, 12], "frame_rate": 0}
]})";

// The parameter lists of the information queries: read-write, read-only, write-only.
constexpr int32_t kParameterQueries[] = {kQueryParameters, kQueryParametersReadOnly,
                                         kQueryParametersWriteOnly};

// A registry file in a folder of its own that names the simulated library's folder.
void PrepareRegistry() {
  std::string folder = "/tmp/ks-fuzz-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) ksfuzz::Fail("a temporary folder for the registry");
  const std::string path = folder + "/registry.reg";
  // No Settings key: the messages stay in English.
  ksreg::ModuleRegistry registry;
  registry.sdk_path = KS_CAMLIB_DIR;
  registry.settings_key = false;
  std::string error;
  KS_REQUIRE(ksreg::WriteRegistryFile(path, registry, &error), error);
  setenv("KESTROLANE_REGISTRY", path.c_str(), 1);
  unsetenv("KESTROLANE_MESSAGE_LOG");
  unsetenv("KESTROLANE_SIM_CAMERAS");
  // The registry is read once, at load; the folder goes when the process ends.
  static std::string removal;
  removal = folder;
  std::atexit([] {
    unlink((removal + "/registry.reg").c_str());
    rmdir(removal.c_str());
  });
}

}  // namespace

bool IsListedStatus(Herror status) {
  switch (status) {
    case H_MSG_OK:
    case H_MSG_VOID:  // a grab on an instance without a camera
    case H_MSG_FAIL:  // no camera library, or more than 16 bits per channel
    case H_ERR_FGWD:
    case H_ERR_FGNV:
    case H_ERR_FGWP:
    case H_ERR_FGDV:
    case H_ERR_FGPARAM:
    case H_ERR_FGTIMEOUT:
    case H_ERR_FGPART:
    case H_ERR_FGPARV:
    case H_ERR_FGFNS:
    // The host's own failures, handed back by the module from a host service.
    case kshost::kHostOutOfMemory:
    case kshost::kHostInjectedFault:
      return true;
    default:
      return false;
  }
}

ModuleSession& ModuleSession::Get() {
  static ModuleSession* session = new ModuleSession;
  return *session;
}

ModuleSession::ModuleSession() {
  PrepareRegistry();
  kshost::ResetServices();
  kshost::SetDoLowError(0);
  ResetCameras();
  const kshost::Result loaded = kshost::LoadInterface(KS_MODULE_PATH, &interface_);
  KS_REQUIRE(loaded.ok(), "loading the module: " + loaded.message);
  for (int32_t query : kParameterQueries) {
    kshost::InfoAnswer answer;
    const kshost::Result listed = kshost::Info(*interface_, query, &answer);
    KS_REQUIRE(listed.ok(), "information query " + std::to_string(query) + ": " + listed.message);
    for (const kshost::Value& name : answer.values) {
      if (const auto* text = std::get_if<std::string>(&name)) parameter_names_.push_back(*text);
    }
  }
  KS_REQUIRE(!parameter_names_.empty(), "the module lists its parameters");
  baseline_ = kshost::GetMemoryStats();
}

void ModuleSession::ResetCameras() {
  KS_REQUIRE(KsSimConfigure(kCameras) == 0, "the fuzz cameras' configuration");
  KsSimClearInjections();
  KsSimClearOverrides();
  KsSimLogEnable(0);
}

void ModuleSession::RequireQuiet(const char* after) {
  const std::string when = std::string(" after ") + after;
  kshost::FailNthAllocation(0);
  kshost::FailNthRelease(0);
  kshost::FailNthNewImage(0);
  kshost::FailNthGlobalAccess(0);
  KsSimClearInjections();
  const FGClass& r = record();
  KS_REQUIRE(r.instances_num == 0, "no instance counted" + when);
  for (int32_t i = 0; i < FG_MAX_INST; ++i) {
    KS_REQUIRE(r.instance[i] == nullptr, "cell " + std::to_string(i) + " free" + when);
  }
  const kshost::MemoryStats now = kshost::GetMemoryStats();
  KS_REQUIRE(now.blocks_outstanding == baseline_.blocks_outstanding &&
                 now.bytes_outstanding == baseline_.bytes_outstanding,
             "nothing outstanding in the host's accounting" + when + ":\n" + kshost::LeakReport());
  KS_REQUIRE(kshost::ImagesCreated() == 0, "every image handed back" + when);
  for (int camera = 0; camera < kCameraCount; ++camera) {
    KS_REQUIRE(KsSimHandleOf(camera) == 0, "camera " + std::to_string(camera) + " closed" + when);
    KS_REQUIRE(KsSimOutstandingBuffers(camera) <= 0,
               "camera " + std::to_string(camera) + " buffers released" + when);
  }
}

void InjectCameraFailure(const char* function, int32_t status, int nth, bool write_outputs) {
  const std::string_view name(function);
  // A refused release keeps its frame by nature, as a failing host release keeps its block; the
  // fault sweeps cover it.
  if (name == "CameraReleaseImageBuffer") return;
  if (name == "CameraInit" || name == "CameraGetImageBuffer") write_outputs = false;
  KsSimInjectStatus(function, status, nth, write_outputs ? 1 : 0);
}

void TouchPixels(const kshost::Image& image) {
  KS_REQUIRE(image.width > 0 && image.height > 0 && image.pixels != nullptr,
             "a grabbed image has pixels");
  const size_t bytes_per_pixel = image.kind == UINT2_IMAGE ? 2 : 1;
  const size_t size =
      static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * bytes_per_pixel;
  const auto* pixels = static_cast<const volatile uint8_t*>(image.pixels);
  uint8_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + pixels[i]);
  (void)sum;
}

}  // namespace ksfuzz
