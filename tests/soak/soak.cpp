// The soak: open, grab, set, get and close cycles on eight simulated cameras in eight threads for
// a given time, while faults are injected at random into the host's services and the camera
// library's calls. Every answer must be one the operation may give; at the end every camera is
// closed, no host memory is outstanding and each camera opens and grabs again.
//
//   ks_soak [MINUTES] [SEED]
//
// Prints the seed, a progress line each minute, and at the end the cycles, frames, faults
// (injected and met), bytes outstanding and the resident memory at the start, after warm-up and
// at the end. Exits 0 when all held, 1 when not, 2 on a usage error.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/host_services.h"
#include "sim/camera/sim_control.h"
#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/interface_loader.h"
#include "sim/host/runtime/operators.h"
#include "tests/support/registry_file.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCameras = 8;
constexpr int kGrabsPerCycle = 6;
constexpr int kCloseAttempts = 8;
constexpr uint64_t kDefaultSeed = 20261223;
constexpr auto kFaultInterval = std::chrono::milliseconds(3);
constexpr auto kWarmUp = std::chrono::seconds(10);

std::string CameraName(int index) {
  return "KS-S" + std::to_string(index);
}

std::string CameraConfiguration() {
  std::string json = R"({"cameras": [)";
  for (int i = 0; i < kCameras; ++i) {
    const bool colour = i % 2 == 1;
    json += std::string(i == 0 ? "" : ",") + R"({"name": ")" + CameraName(i) +
            R"(", "port": "USB3", "serial": "S)" + std::to_string(i) + R"(", "color": )" +
            (colour ? "true" : "false") + R"(, "width": 160, "height": 120, "frame_rate": 0})";
  }
  return json + "]}";
}

long ResidentKiB() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  long size = 0;
  long resident = 0;
  const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
  std::fclose(statm);
  return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Camera library calls the cycle makes, and whether a failure may also do the call's work. A
// frame wait that hands out a frame and then fails, a release that fails without releasing, an
// initialisation that opens and then fails and an un-initialisation that fails without closing
// would leave the library holding what the module cannot give back; those are left out.
struct LibraryFault {
  const char* function;
  bool may_do_work;
  bool may_skip_work;
};
constexpr LibraryFault kLibraryFaults[] = {
    {"CameraEnumerateDevice", true, true},
    {"CameraInit", false, true},
    {"CameraGetCapability", true, true},
    {"CameraGetImageResolution", true, true},
    {"CameraGetEnumInfo", true, true},
    {"CameraSetIspOutFormat", true, true},
    {"CameraPlay", true, true},
    {"CameraGetTriggerMode", true, true},
    {"CameraSetTriggerMode", true, true},
    {"CameraClearBuffer", true, true},
    {"CameraSoftTrigger", true, true},
    {"CameraGetImageBuffer", false, true},
    {"CameraImageProcess", true, true},
    {"CameraReleaseImageBuffer", true, false},
    {"CameraImageOverlay", true, true},
    {"CameraSetExposureTime", true, true},
    {"CameraGetExposureTime", true, true},
    {"CameraSetAnalogGain", true, true},
    {"CameraSetContrast", true, true},
    {"CameraSetIOState", true, true},
    {"CameraUnInit", true, false},
};

// Global 64 is left out of the random faults: a failing restore leaves the setting at 0 by
// design, and then the end value would tell nothing about grabs that overlap. The failure
// sweeps try every global access in turn.
void ClearFaults() {
  kshost::FailNthAllocation(0);
  kshost::FailNthRelease(0);
  kshost::FailNthNewImage(0);
  kshost::FailNthGlobalAccess(0);
  KsSimClearInjections();
}

// One fault armed at a time, replacing the one before (met or not): a failure and the cleanup
// after it meet no second failure, as in the failure sweeps.
void InjectOne(std::mt19937_64& random, int64_t* library_faults_met, int64_t* processed_errors) {
  *library_faults_met += KsSimInjectionsFired();
  *processed_errors += kshost::TakeProcessedErrorCount();
  ClearFaults();
  const int kind = static_cast<int>(random() % 4);
  const int nth = 1 + static_cast<int>(random() % 4);
  switch (kind) {
    case 0:
      kshost::FailNthAllocation(nth);
      break;
    case 1:
      kshost::FailNthRelease(nth);
      break;
    case 2:
      kshost::FailNthNewImage(nth);
      break;
    default: {
      const LibraryFault& fault = kLibraryFaults[random() % std::size(kLibraryFaults)];
      const bool work = fault.may_do_work && (!fault.may_skip_work || random() % 2 == 0);
      KsSimInjectStatus(fault.function, kSimStatusFailed, nth, work ? 1 : 0);
      break;
    }
  }
}

struct Totals {
  std::atomic<int64_t> cycles{0};
  std::atomic<int64_t> frames{0};
  std::atomic<int64_t> refused_opens{0};
  std::atomic<int64_t> failed_grabs{0};
  std::atomic<int64_t> retried_closes{0};
  std::mutex mutex;
  std::map<std::string, int64_t> unexpected;  // "operation status" → count

  void Unexpected(const std::string& operation, Herror status) {
    std::lock_guard lock(mutex);
    ++unexpected[operation + " " + std::to_string(status)];
  }
};

// The answers each operation may give under injected faults.
const std::set<Herror> kOpenAnswers = {H_MSG_OK, H_ERR_FGWD, kshost::kHostInjectedFault};
const std::set<Herror> kGrabAnswers = {H_MSG_OK, H_ERR_FGTIMEOUT, kshost::kHostInjectedFault};
const std::set<Herror> kCloseAnswers = {H_MSG_OK, kshost::kHostInjectedFault};

class Soak {
 public:
  Soak(kshost::Interface& iface, Totals& totals) : iface_(iface), totals_(totals) {}

  // Opens and closes one at a time, as the host does: an open-request and its open must not
  // interleave with another instance's.
  std::unique_ptr<kshost::Instance> Open(int camera, Herror* status) {
    kshost::OpenArguments arguments;
    arguments.device = CameraName(camera);
    arguments.color_space = std::string(camera % 2 == 1 ? "BGR24" : "Gray");
    std::unique_ptr<kshost::Instance> instance;
    std::lock_guard lock(open_close_);
    *status = kshost::Open(iface_, arguments, &instance).status;
    return instance;
  }

  bool Close(kshost::Instance& instance) {
    for (int attempt = 0; attempt < kCloseAttempts; ++attempt) {
      Herror status;
      {
        std::lock_guard lock(open_close_);
        status = instance.Close().status;
      }
      if (!kCloseAnswers.contains(status)) totals_.Unexpected("close", status);
      if (status == H_MSG_OK) return true;
      ++totals_.retried_closes;
    }
    totals_.Unexpected("close gave up", 0);
    return false;
  }

  void Cycle(int camera, std::mt19937_64& random) {
    Herror opened = H_MSG_OK;
    std::unique_ptr<kshost::Instance> instance = Open(camera, &opened);
    if (!kOpenAnswers.contains(opened)) totals_.Unexpected("open", opened);
    if (opened != H_MSG_OK) {
      ++totals_.refused_opens;
      return;
    }
    Check("set grab_timeout", instance->SetParam("grab_timeout", int64_t{500}));
    for (int grab = 0; grab < kGrabsPerCycle; ++grab) {
      const Herror grabbed = instance->Grab().status;
      if (!kGrabAnswers.contains(grabbed)) totals_.Unexpected("grab", grabbed);
      if (grabbed == H_MSG_OK) {
        ++totals_.frames;
      } else {
        ++totals_.failed_grabs;
      }
      switch (random() % 4) {
        case 0:
          Check("set shutter", instance->SetParam("shutter", int64_t(5000 + random() % 20000)));
          break;
        case 1:
          Check("set gain", instance->SetParam("gain", 1.0 + (random() % 8) / 4.0));
          break;
        case 2:
          Check("set contrast", instance->SetParam("contrast", int64_t(random() % 200)));
          break;
        default: {
          std::vector<kshost::Value> values;
          Check("get shutter", instance->GetParam("shutter", &values));
          break;
        }
      }
    }
    if (Close(*instance)) ++totals_.cycles;
  }

 private:
  void Check(const char* operation, const kshost::Result& result) {
    if (!result.ok()) totals_.Unexpected(operation, result.status);
  }

  kshost::Interface& iface_;
  Totals& totals_;
  std::mutex open_close_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 ||
      (argc > 1 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
    std::fprintf(stderr, "usage: ks_soak [MINUTES] [SEED]   (default 1 minute, seed %llu)\n",
                 static_cast<unsigned long long>(kDefaultSeed));
    return argc > 3 ? 2 : 0;
  }
  char* end = nullptr;
  const double minutes = argc > 1 ? std::strtod(argv[1], &end) : 1.0;
  if (argc > 1 && (*end != '\0' || !(minutes > 0.0))) {
    std::fprintf(stderr, "ks_soak: MINUTES must be a number above 0, not '%s'\n", argv[1]);
    return 2;
  }
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : kDefaultSeed;

  // The module reads its registry once, when it is loaded: point it at the simulated library.
  kstest::ScratchDir scratch;
  kstest::ModuleRegistry registry;
  registry.sdk_path = KS_CAMLIB_DIR;
  kstest::WriteFile(scratch.File("registry.reg"), kstest::RegistryText(registry));
  setenv("KESTROLANE_REGISTRY", scratch.File("registry.reg").c_str(), 1);
  setenv("KESTROLANE_MESSAGE_LOG", scratch.File("messages.log").c_str(), 1);
  std::unique_ptr<kshost::Interface> iface;
  const kshost::Result loaded = kshost::LoadInterface(KS_MODULE_PATH, &iface);
  if (!loaded.ok()) {
    std::fprintf(stderr, "ks_soak: cannot load the module: %s\n", loaded.message.c_str());
    return 1;
  }
  if (KsSimConfigure(CameraConfiguration().c_str()) != 0) {
    std::fprintf(stderr, "ks_soak: the camera configuration was refused\n");
    return 1;
  }
  KsSimLogEnable(0);  // the call log would grow without bound
  const int32_t global_start = kshost::GetGlobal(HGInitNewImage);

  std::printf("soak: %g minutes, %d cameras in %d threads, seed %llu\n", minutes, kCameras,
              kCameras, static_cast<unsigned long long>(seed));
  const long rss_start = ResidentKiB();
  std::printf("start: RSS %ld KiB, bytes outstanding %lld\n", rss_start,
              static_cast<long long>(kshost::GetMemoryStats().bytes_outstanding));
  std::fflush(stdout);

  Totals totals;
  Soak soak(*iface, totals);
  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(minutes * 60.0));
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int camera = 0; camera < kCameras; ++camera) {
    workers.emplace_back([&, camera] {
      std::mt19937_64 random(seed + 1 + static_cast<uint64_t>(camera));
      while (!stop) soak.Cycle(camera, random);
    });
  }

  int64_t injected = 0;
  int64_t library_faults_met = 0;
  int64_t processed_errors = 0;  // host failures the module handed to the host's error processing
  long rss_warm = -1;
  std::mt19937_64 random(seed);
  Clock::time_point next_report = started + std::chrono::minutes(1);
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(kFaultInterval);
    InjectOne(random, &library_faults_met, &processed_errors);
    ++injected;
    const Clock::time_point now = Clock::now();
    if (rss_warm < 0 && now - started >= kWarmUp) rss_warm = ResidentKiB();
    if (now >= next_report) {
      next_report += std::chrono::minutes(1);
      std::printf("%.0f min: cycles %lld, frames %lld, faults %lld, RSS %ld KiB\n",
                  std::chrono::duration<double>(now - started).count() / 60.0,
                  static_cast<long long>(totals.cycles.load()),
                  static_cast<long long>(totals.frames.load()), static_cast<long long>(injected),
                  ResidentKiB());
      std::fflush(stdout);
    }
  }
  stop = true;
  for (std::thread& worker : workers) worker.join();
  library_faults_met += KsSimInjectionsFired();
  processed_errors += kshost::TakeProcessedErrorCount();
  ClearFaults();

  // After all of it every camera opens and grabs again, and nothing is left.
  int unusable = 0;
  for (int camera = 0; camera < kCameras; ++camera) {
    Herror opened = H_MSG_OK;
    std::unique_ptr<kshost::Instance> instance = soak.Open(camera, &opened);
    if (opened != H_MSG_OK || !instance->Grab().ok() || !soak.Close(*instance)) ++unusable;
  }
  const kshost::MemoryStats memory = kshost::GetMemoryStats();
  const int32_t global_end = kshost::GetGlobal(HGInitNewImage);
  const long rss_end = ResidentKiB();

  std::printf(
      "cycles %lld, frames %lld, refused opens %lld, failed grabs %lld, retried closes "
      "%lld\n",
      static_cast<long long>(totals.cycles.load()), static_cast<long long>(totals.frames.load()),
      static_cast<long long>(totals.refused_opens.load()),
      static_cast<long long>(totals.failed_grabs.load()),
      static_cast<long long>(totals.retried_closes.load()));
  std::printf(
      "faults injected %lld (camera library faults met %lld, host failures processed "
      "%lld)\n",
      static_cast<long long>(injected), static_cast<long long>(library_faults_met),
      static_cast<long long>(processed_errors));
  std::printf("bytes outstanding %lld in %lld blocks; global 64 %d at the start, %d at the end\n",
              static_cast<long long>(memory.bytes_outstanding),
              static_cast<long long>(memory.blocks_outstanding), global_start, global_end);
  std::printf("RSS start %ld KiB, after warm-up %ld KiB, end %ld KiB\n", rss_start, rss_warm,
              rss_end);
  std::printf("cameras unusable afterwards %d\n", unusable);
  for (const auto& [what, count] : totals.unexpected) {
    std::printf("unexpected answer: %s (%lld times)\n", what.c_str(),
                static_cast<long long>(count));
  }
  const bool held = memory.bytes_outstanding == 0 && totals.unexpected.empty() && unusable == 0 &&
                    global_end == global_start;
  std::printf("%s\n", held ? "soak passed" : "soak FAILED");
  if (!held && memory.bytes_outstanding != 0) std::printf("%s", kshost::LeakReport().c_str());
  return held ? 0 : 1;
}
