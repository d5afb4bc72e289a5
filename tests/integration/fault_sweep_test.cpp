// Failure sweeps that check what is left behind. For each operation (open, close, grab, set and
// get of every parameter, every information query) every failure point is tried in turn: the
// n-th host allocation, release, new image and global access, and the n-th call of each camera
// library function the operation makes, failing with or without doing its work. After each run:
// the answer is one the operation may give, no host memory is left once the host has closed the
// instance (retrying a refused close, as the host does), global 64 holds its value from before
// the call, every slot is free again with no camera left open, and the next open and grab
// succeed. Each sweep prints how many failure points it tried.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "host/info_queries.h"
#include "tests/integration/grab_fixture.h"
#include "tests/integration/params_fixture.h"
#include "tests/support/parameter_names.h"

namespace kstest {
namespace {

using grab::kColourCamera;
using grab::kGrayCamera;

constexpr int32_t kSavedGlobal = 7;
constexpr int kCloseRetries = 3;

enum class Op { kOpen, kClose, kFirstGrab, kNextGrab, kSet, kGet, kInfo };

struct Step {
  Op op;
  int camera = kColourCamera;
  std::string parameter;
  Hcpar value{};
  int32_t query = 0;
};

Step OnCamera(Op op, int camera) {
  Step step;
  step.op = op;
  step.camera = camera;
  return step;
}

// What one run met and left.
struct Outcome {
  Herror status = H_MSG_OK;
  bool fired = false;
  std::vector<std::string> calls;  // the camera library functions the operation called
};

// A valid value for every settable parameter; the texts are ones each row accepts.
Hcpar SetValueFor(const std::string& name) {
  static const std::map<std::string, const char*> kTexts = {
      {"horizontal_mirror_enable", "enable"},
      {"vertical_mirror_enable", "enable"},
      {"noise_reduction_2d", "enable"},
      {"noise_reduction_3d", "3"},
      {"rotate", "90"},
      {"monochrome_enable", "enable"},
      {"inverse_enable", "enable"},
      {"resolution_mod", "BINSUM2X"},
      {"trigger_shutter_mode", "GRR"},
      {"trigger_signal_type", "HighLevel"},
      {"strobe_mode", "MANUAL"},
      {"strobe_polarity", "HighLevel"},
      {"color_space", "BGR24"},
      {"In0Mod", "GPInput"},
      {"Out0Mod", "PWMOutput"},
      {"Out1Mod", "StrobeOutput"},
  };
  if (const auto text = kTexts.find(name); text != kTexts.end()) return TextCell(text->second);
  if (name.ends_with("gain")) return FloatCell(1.5);
  if (name == "width" || name == "height") return IntCell(4);
  return IntCell(1);
}

struct Tally {
  std::map<std::string, int> points;  // by failure kind
  int leaks = 0;
  int wrong_globals = 0;
  int unusable = 0;
  int refused_restores = 0;
  int total() const {
    int sum = 0;
    for (const auto& [kind, count] : points) sum += count;
    return sum;
  }
};

class FaultSweepTest : public grab::GrabTest {
 protected:
  static int64_t HostBlocks() { return kshost::GetMemoryStats().blocks_outstanding; }

  OpenArgs ArgsFor(int camera) {
    OpenArgs args;
    args.device = camera == kColourCamera ? grab::kColourName : grab::kGrayName;
    args.color_space = camera == kColourCamera ? "BGR24" : "Gray";
    return args;
  }

  // The camera in software-trigger mode, so that a grab does not pause for the switch.
  FGInstance* OpenReady(int camera) {
    FGInstance* instance = OpenOn(camera);
    EXPECT_EQ(SetTriggerMode(instance), H_MSG_OK);
    return instance;
  }

  Herror SetTriggerMode(FGInstance* instance) {
    Hcpar mode = IntCell(1);
    std::string name = "trigger_mode";  // the host passes a buffer of its own
    return record().SetParam(proc_id(), instance, name.data(), &mode, 1);
  }

  // Closes as the host does: a refused close is tried again.
  Herror CloseAsHost(FGInstance* instance, Herror first) {
    Herror status = first;
    for (int retry = 0; status != H_MSG_OK && retry < kCloseRetries; ++retry) {
      status = Close(instance);
    }
    return status;
  }

  // One run of the step; `arm` and `disarm` frame exactly the operation under test.
  Outcome Run(const Step& step, const std::function<void()>& arm,
              const std::function<bool()>& disarm) {
    kshost::SetGlobal(HGInitNewImage, kSavedGlobal);
    FGInstance* instance = nullptr;
    if (step.op != Op::kOpen && step.op != Op::kInfo) {
      instance = step.op == Op::kFirstGrab ? OpenOn(step.camera) : OpenReady(step.camera);
      if (step.op == Op::kNextGrab) {
        EXPECT_EQ(Grab(instance), H_MSG_OK);
      }
      kshost::ReleaseImages();
    }
    Hcpar cells[kParamsCells] = {};
    int32_t count = 0;
    Hcpar value = step.value;
    std::string parameter = step.parameter;
    char* text = nullptr;
    Hcpar* values = nullptr;

    Outcome outcome;
    ClearCalls();
    arm();
    switch (step.op) {
      case Op::kOpen:
        outcome.status = Open(ArgsFor(step.camera), &instance);
        break;
      case Op::kClose:
        outcome.status = Close(instance);
        break;
      case Op::kFirstGrab:
      case Op::kNextGrab:
        outcome.status = Grab(instance);
        break;
      case Op::kSet:
        outcome.status = record().SetParam(proc_id(), instance, parameter.data(), &value, 1);
        break;
      case Op::kGet:
        outcome.status = record().GetParam(proc_id(), instance, parameter.data(), cells, &count);
        break;
      case Op::kInfo:
        outcome.status = record().Info(proc_id(), step.query, &text, &values, &count);
        break;
    }
    outcome.fired = disarm();
    for (const LoggedCall& call : Calls()) outcome.calls.push_back(call.function);

    // What the host does afterwards: take back the images and lists, close what is open.
    kshost::ReleaseImages();
    // The defaults query's list belongs to the host.
    if (step.op == Op::kInfo && outcome.status == H_MSG_OK && values != nullptr &&
        step.query != kQueryDefaults) {
      HXFree(proc_id(), values);
    }
    if (step.op == Op::kClose) {
      EXPECT_EQ(CloseAsHost(instance, outcome.status), H_MSG_OK);
    } else if (instance != nullptr && (step.op != Op::kOpen || outcome.status == H_MSG_OK)) {
      EXPECT_EQ(CloseAsHost(instance, Close(instance)), H_MSG_OK);
    }
    return outcome;
  }

  // The checks of what a run left behind; counts what failed.
  void CheckLeftBehind(Tally& tally, bool global_may_be_cleared) {
    if (HostBlocks() != 0) {
      ++tally.leaks;
      ADD_FAILURE() << "host memory left: " << kshost::LeakReport();
    }
    const int32_t global = kshost::GetGlobal(HGInitNewImage);
    if (global != kSavedGlobal) {
      if (global_may_be_cleared && global == 0) {
        ++tally.refused_restores;
      } else {
        ++tally.wrong_globals;
        ADD_FAILURE() << "global 64 is " << global;
      }
    }
    FGInstance probe{};
    const bool slots_free = record().OpenRequest(proc_id(), &probe) != nullptr &&
                            StateOf(&probe).slot_index == 0 && StateOf(&probe).board == nullptr;
    bool usable =
        slots_free && KsSimHandleOf(kColourCamera) == 0 && KsSimHandleOf(kGrayCamera) == 0;
    for (const int camera : {kColourCamera, kGrayCamera}) {
      FGInstance* instance = nullptr;
      if (Open(ArgsFor(camera), &instance) != H_MSG_OK) {
        usable = false;
        continue;
      }
      SetTriggerMode(instance);
      usable = usable && Grab(instance) == H_MSG_OK && KsSimOutstandingBuffers(camera) == 0;
      kshost::ReleaseImages();
      usable = Close(instance) == H_MSG_OK && usable;
    }
    if (!usable) {
      ++tally.unusable;
      ADD_FAILURE() << "the slots or cameras are not usable afterwards";
    }
    kshost::SetGlobal(HGInitNewImage, kSavedGlobal);
  }

  // Sweeps every failure point of one step. `allowed` are the answers a failure may give besides
  // the answer of a run without failure.
  void Sweep(const Step& step, const std::set<Herror>& allowed, Tally& tally) {
    const Outcome clean = Run(
        step, [] {}, [] { return false; });
    CheckLeftBehind(tally, false);
    std::set<Herror> answers = allowed;
    answers.insert(clean.status);

    struct HostPoint {
      const char* kind;
      void (*arm)(int);
      bool trace_memory;
    };
    const HostPoint host_points[] = {
        {"host allocation", &kshost::FailNthAllocation, false},
        {"host checked allocation", &kshost::FailNthAllocation, true},
        {"host release", &kshost::FailNthRelease, false},
        {"host new image", &kshost::FailNthNewImage, false},
        {"host global access", &kshost::FailNthGlobalAccess, false},
    };
    for (const HostPoint& point : host_points) {
      kshost::SetTraceMemory(point.trace_memory);
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(point.kind) + " n = " + std::to_string(n));
        const Outcome outcome = Run(
            step, [&] { point.arm(n); },
            [&] {
              const bool fired = kshost::InjectedFaultFired();
              point.arm(0);
              return fired;
            });
        if (!outcome.fired) break;
        ++tally.points[point.kind];
        EXPECT_TRUE(answers.contains(outcome.status)) << "answered " << outcome.status;
        // The grab's third global access is its restore: refused, it leaves the setting cleared.
        const bool restore = std::string(point.kind) == "host global access" && n == 3 &&
                             (step.op == Op::kFirstGrab || step.op == Op::kNextGrab);
        CheckLeftBehind(tally, restore);
      }
    }
    kshost::SetTraceMemory(false);

    std::map<std::string, int> counts;
    for (const std::string& function : clean.calls) ++counts[function];
    for (const auto& entry : counts) {
      const std::string& function = entry.first;  // named, so that the lambdas can capture it
      const int calls = entry.second;
      for (const bool work : {false, true}) {
        if (LeavesTheLibraryHolding(function, work)) continue;
        for (int n = 1; n <= calls; ++n) {
          SCOPED_TRACE(function + (work ? " after its work" : "") + " n = " + std::to_string(n));
          const Outcome outcome = Run(
              step, [&] { KsSimInjectStatus(function.c_str(), kSimStatusFailed, n, work ? 1 : 0); },
              [] {
                const bool fired = KsSimInjectionsFired() > 0;
                KsSimClearInjections();
                return fired;
              });
          EXPECT_TRUE(outcome.fired);
          ++tally.points["camera call"];
          EXPECT_TRUE(answers.contains(outcome.status)) << "answered " << outcome.status;
          CheckLeftBehind(tally, false);
        }
      }
    }
  }

  // Library failures that leave the library holding what the module was told it does not have:
  // an initialisation that opens and then fails, a frame wait that hands out a frame and then
  // fails, a release or an un-initialisation that fails without doing its work.
  static bool LeavesTheLibraryHolding(const std::string& function, bool work) {
    if (work) return function == "CameraInit" || function == "CameraGetImageBuffer";
    return function == "CameraReleaseImageBuffer" || function == "CameraUnInit";
  }

  static void Report(const char* operation, const Tally& tally) {
    std::string kinds;
    for (const auto& [kind, count] : tally.points) {
      kinds += (kinds.empty() ? "" : ", ") + kind + " " + std::to_string(count);
    }
    std::printf(
        "sweep %s: %d failure points (%s); leaks %d, wrong globals %d, unusable slots %d, "
        "refused restores of global 64 %d\n",
        operation, tally.total(), kinds.c_str(), tally.leaks, tally.wrong_globals, tally.unusable,
        tally.refused_restores);
    EXPECT_EQ(tally.leaks, 0);
    EXPECT_EQ(tally.wrong_globals, 0);
    EXPECT_EQ(tally.unusable, 0);
  }

  static constexpr int kParamsCells = 16;
};

const std::set<Herror> kHostFault = {kshost::kHostInjectedFault};

TEST_F(FaultSweepTest, Open) {
  Tally tally;
  // A capability call that fails reports no media type: the open refuses the bits per channel
  // (5326) with its message box, and leaves nothing behind.
  for (const int camera : {kColourCamera, kGrayCamera}) {
    Sweep(OnCamera(Op::kOpen, camera), {H_ERR_FGWD, H_ERR_FGPARV, kshost::kHostInjectedFault},
          tally);
  }
  Report("open", tally);
  for (const std::string& box : TakeMessageBoxes()) {
    EXPECT_NE(box.find("The bit per channel is not set correctly!"), std::string::npos) << box;
  }
}

TEST_F(FaultSweepTest, Close) {
  Tally tally;
  for (const int camera : {kColourCamera, kGrayCamera}) {
    Sweep(OnCamera(Op::kClose, camera), kHostFault, tally);
  }
  Report("close", tally);
}

TEST_F(FaultSweepTest, Grab) {
  Tally tally;
  for (const int camera : {kColourCamera, kGrayCamera}) {
    for (const Op op : {Op::kFirstGrab, Op::kNextGrab}) {
      Sweep(OnCamera(op, camera), {H_ERR_FGTIMEOUT, kshost::kHostInjectedFault}, tally);
    }
  }
  Report("grab", tally);
}

// A camera library failure is not reported by set or get: the answer stays what it is without
// the failure.
TEST_F(FaultSweepTest, SetEveryParameter) {
  Tally tally;
  for (const std::string& name : kAdditionalParameterNames) {
    SCOPED_TRACE(name);
    Step step = OnCamera(Op::kSet, kColourCamera);
    step.parameter = name;
    step.value = SetValueFor(name);
    Sweep(step, {}, tally);
  }
  Report("set", tally);
}

TEST_F(FaultSweepTest, GetEveryParameter) {
  Tally tally;
  for (const std::string& name : kAdditionalParameterNames) {
    SCOPED_TRACE(name);
    Step step = OnCamera(Op::kGet, kColourCamera);
    step.parameter = name;
    Sweep(step, {}, tally);
  }
  Report("get", tally);
}

TEST_F(FaultSweepTest, EveryInformationQuery) {
  Tally tally;
  for (int32_t query = 0; query < kInfoQueryCount; ++query) {
    SCOPED_TRACE(query);
    Step step = OnCamera(Op::kInfo, kColourCamera);
    step.query = query;
    Sweep(step, kHostFault, tally);
  }
  Report("info", tally);
}

}  // namespace
}  // namespace kstest
