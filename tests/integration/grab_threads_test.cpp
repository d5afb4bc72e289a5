// Grabs on several cameras from several threads at once, as multi-camera programs make them:
// every grab succeeds, each instance keeps its own settings, and the host's image-initialisation
// setting (global 64), which every grab saves, clears and restores, ends at its value from before.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host/host_services.h"
#include "host/info_queries.h"
#include "sim/host/runtime/host_control.h"
#include "tests/support/module_fixture.h"

namespace {

constexpr int kThreads = 4;
constexpr int kGrabsPerThread = 1500;
constexpr int32_t kSavedGlobal = 7;

// Four small cameras that deliver on demand.
std::string FourCameras() {
  std::string json = R"({"cameras": [)";
  for (int i = 0; i < kThreads; ++i) {
    json += std::string(i == 0 ? "" : ",") + R"({"name": "KS-T)" + std::to_string(i) +
            R"(", "port": "USB3", "serial": "T)" + std::to_string(i) +
            R"(", "color": false, "width": 64, "height": 8, "frame_rate": 0})";
  }
  return json + "]}";
}

class GrabThreadsTest : public kstest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFatalFailure()) return;
    ConfigureCameras(FourCameras());
  }

  struct Failures {
    std::atomic<int> grabs{0};
    std::atomic<int> settings{0};
    std::atomic<int> queries{0};
  };

  // One thread's work on its own instance: grabs, with a parameter written and read back and an
  // information query between them.
  void Work(FGInstance* instance, int index, Failures& failures) {
    for (int grab = 0; grab < kGrabsPerThread; ++grab) {
      Himage images[3] = {};
      int32_t count = 0;
      if (record().Grab(proc_id(), instance, images, &count) != H_MSG_OK || count != 1) {
        ++failures.grabs;
      }
      for (int32_t j = 0; j < count && j < 3; ++j) kshost::ReleaseImage(images[j].pixel.b);
      if (grab % 100 != 0) continue;

      const int64_t shutter = 1000 * (index + 1) + grab;
      Hcpar value{};
      value.par.l = shutter;
      value.type = LONG_PAR;
      Hcpar read[8] = {};
      std::string name = "shutter";  // the host passes a buffer of its own
      int32_t read_count = 0;
      if (record().SetParam(proc_id(), instance, name.data(), &value, 1) != H_MSG_OK ||
          record().GetParam(proc_id(), instance, name.data(), read, &read_count) != H_MSG_OK ||
          read_count != 1 || read[0].type != LONG_PAR || read[0].par.l != shutter) {
        ++failures.settings;
      }

      char* text = nullptr;
      Hcpar* values = nullptr;
      int32_t num_values = 0;
      if (record().Info(proc_id(), kQueryRevision, &text, &values, &num_values) != H_MSG_OK ||
          num_values != 1) {
        ++failures.queries;
      }
      if (values != nullptr) HXFree(proc_id(), values);
    }
  }
};

TEST_F(GrabThreadsTest, FourThreadsOnFourCamerasKeepGlobal64AndTheirOwnSettings) {
  std::vector<FGInstance*> instances;
  for (int i = 0; i < kThreads; ++i) {
    kstest::OpenArgs args;
    args.device = "KS-T" + std::to_string(i);
    FGInstance* instance = nullptr;
    ASSERT_EQ(Open(args, &instance), H_MSG_OK) << args.device;
    StateOf(instance).grab_timeout_ms = 2000;
    instances.push_back(instance);
  }
  kshost::SetGlobal(HGInitNewImage, kSavedGlobal);

  Failures failures;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] { Work(instances[i], i, failures); });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(failures.grabs, 0);
  EXPECT_EQ(failures.settings, 0);
  EXPECT_EQ(failures.queries, 0);
  EXPECT_EQ(kshost::GetGlobal(HGInitNewImage), kSavedGlobal)
      << "a grab restored another grab's cleared value";
  for (FGInstance* instance : instances) EXPECT_EQ(Close(instance), H_MSG_OK);
  EXPECT_EQ(kshost::GetMemoryStats().bytes_outstanding, 0) << kshost::LeakReport();
}

}  // namespace
