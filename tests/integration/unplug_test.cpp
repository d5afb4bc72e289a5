// A camera unplugged under an open instance and plugged back in, through the module: every
// operation answers within its bound with a status the host knows, nothing is left in the
// host's memory, and a close and an open in the same process bring the camera back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "sim/host/runtime/host_control.h"
#include "tests/support/field_cameras.h"
#include "tests/support/module_fixture.h"

namespace kstest {
namespace {

constexpr const char* kCameras = kstest::kHandleKindCameras;

// An unplugged camera answers at once; the bound leaves room for a loaded machine, and stays
// far below the grab timeout of 1000 ms that a waiting grab would take.
constexpr double kAnswerBoundMs = 300.0;

struct Kind {
  const char* device;
  int camera;
  bool handle_survives;
};
void PrintTo(const Kind& kind, std::ostream* out) {
  *out << kind.device;
}

class UnplugTest : public ModuleTest, public testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFatalFailure()) return;
    ConfigureCameras(kCameras);
  }

  FGInstance* OpenCamera() {
    OpenArgs args;
    args.device = GetParam().device;
    FGInstance* instance = nullptr;
    EXPECT_EQ(Open(args, &instance), H_MSG_OK) << args.device;
    return instance;
  }

  Herror Grab(FGInstance* instance) {
    Himage images[4] = {};
    HINT count = 0;
    return record().Grab(proc_id(), instance, images, &count);
  }
  Herror GrabAsync(FGInstance* instance) {
    Himage images[4] = {};
    HINT count = 0;
    return record().GrabAsync(proc_id(), instance, -1.0, images, &count);
  }
  Herror Set(FGInstance* instance, const char* name, Hcpar value) {
    std::string param = name;
    return record().SetParam(proc_id(), instance, param.data(), &value, 1);
  }
  Herror Get(FGInstance* instance, const char* name) {
    std::string param = name;
    std::vector<Hcpar> cells(16);
    HINT count = 16;
    return record().GetParam(proc_id(), instance, param.data(), cells.data(), &count);
  }
  // The camera list; *names the device names in it.
  Herror CameraList(std::set<std::string>* names) {
    char* text = nullptr;
    Hcpar* values = nullptr;
    HINT count = 0;
    const Herror status = record().Info(proc_id(), 12, &text, &values, &count);
    if (status == H_MSG_OK && values != nullptr) {
      for (HINT i = 0; i < count; ++i) {
        if (values[i].type == STRING_PAR) names->insert(values[i].par.s);
      }
      HXFree(proc_id(), values);
    }
    return status;
  }
};

struct Operation {
  const char* name;
  std::set<Herror> statuses;  // what the host may see
};

TEST_P(UnplugTest, EveryOperationAnswersInTimeAndTheCameraComesBackAfterCloseAndOpen) {
  const Kind kind = GetParam();
  const int64_t bytes_before = kshost::GetMemoryStats().bytes_outstanding;
  FGInstance* instance = OpenCamera();
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(Grab(instance), H_MSG_OK);
  ASSERT_EQ(KsSimUnplug(kind.camera, -1), 0);

  // Every operation on the instance, with the statuses a lost camera may give.
  const std::vector<std::pair<Operation, std::function<Herror()>>> operations = {
      {{"grab", {H_ERR_FGTIMEOUT}}, [&] { return Grab(instance); }},
      {{"grab start", {H_MSG_OK}},
       [&] { return record().GrabStartAsync(proc_id(), instance, -1.0); }},
      {{"asynchronous grab", {H_ERR_FGTIMEOUT}}, [&] { return GrabAsync(instance); }},
      // The camera library's answers to setters and getters are not looked at.
      {{"set shutter", {H_MSG_OK}},
       [&] {
         return Set(instance, "shutter", {{.l = 20000}, LONG_PAR});
       }},
      {{"get shutter", {H_MSG_OK}}, [&] { return Get(instance, "shutter"); }},
      {{"set software_trig", {H_MSG_OK}},
       [&] {
         return Set(instance, "software_trig", {{.l = 1}, LONG_PAR});
       }},
      {{"get serial_number", {H_MSG_OK}}, [&] { return Get(instance, "serial_number"); }},
  };
  for (const auto& [operation, run] : operations) {
    const auto start = std::chrono::steady_clock::now();
    const Herror status = run();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(operation.statuses.contains(status)) << operation.name << " answered " << status;
    EXPECT_LT(ms, kAnswerBoundMs) << operation.name;
    // The run's record, for a reader of the test's output.
    std::printf("unplugged %s: %-18s answered %d in %.3f ms\n", kind.device, operation.name, status,
                ms);
  }
  std::set<std::string> names;
  EXPECT_EQ(CameraList(&names), H_MSG_OK);
  EXPECT_FALSE(names.contains(kind.device)) << "an unplugged camera is not listed";
  OpenArgs again;
  again.device = kind.device;
  EXPECT_EQ(Open(again), H_ERR_FGWD) << "an unplugged camera cannot be opened";

  // The close lets go of everything, camera lost or not.
  EXPECT_EQ(Close(instance), H_MSG_OK);
  EXPECT_EQ(kshost::GetMemoryStats().bytes_outstanding, bytes_before) << kshost::LeakReport();
  EXPECT_EQ(KsSimHandleOf(kind.camera), 0);
  std::printf("unplugged %s: close answered 2, host bytes outstanding %lld\n", kind.device,
              static_cast<long long>(kshost::GetMemoryStats().bytes_outstanding - bytes_before));

  ASSERT_EQ(KsSimReplug(kind.camera), 0);
  names.clear();
  EXPECT_EQ(CameraList(&names), H_MSG_OK);
  EXPECT_TRUE(names.contains(kind.device)) << "back on the bus";
  FGInstance* reopened = OpenCamera();
  ASSERT_NE(reopened, nullptr);
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(Grab(reopened), H_MSG_OK) << frame;
  std::printf("replugged %s: reopened, 3 grabs answered 2\n", kind.device);
  EXPECT_EQ(Close(reopened), H_MSG_OK);
  EXPECT_EQ(kshost::GetMemoryStats().bytes_outstanding, bytes_before) << kshost::LeakReport();
}

// Back while the instance stays open: a camera whose handle survives grabs again at once; one
// whose handle died answers timeouts until the instance is closed and opened again.
TEST_P(UnplugTest, BackUnderAnOpenInstance) {
  const Kind kind = GetParam();
  FGInstance* instance = OpenCamera();
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(KsSimUnplug(kind.camera, -1), 0);
  EXPECT_EQ(Grab(instance), H_ERR_FGTIMEOUT);
  ASSERT_EQ(KsSimReplug(kind.camera), 0);
  EXPECT_EQ(Grab(instance), kind.handle_survives ? H_MSG_OK : H_ERR_FGTIMEOUT);
  EXPECT_EQ(Close(instance), H_MSG_OK);
  FGInstance* reopened = OpenCamera();
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(Grab(reopened), H_MSG_OK);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnplugTest,
                         testing::Values(Kind{"KS-DIES", 0, false}, Kind{"KS-SURVIVES", 1, true}),
                         [](const testing::TestParamInfo<Kind>& info) {
                           return info.param.handle_survives ? "HandleSurvives" : "HandleDies";
                         });

}  // namespace
}  // namespace kstest
