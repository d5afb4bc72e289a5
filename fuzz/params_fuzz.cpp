// Set and get with any name, type tag, value and cell count on an open simulated camera, through
// the real module, with grabs, acquisition starts and injected faults in between. Every answer
// must be a listed status, a get must hand back cells the host can read, global 64 must keep its
// value, and after the close nothing may be left outstanding.
//
// Input: the first bytes choose the camera, the open's colour format and the value of global 64;
// then each operation is one byte followed by its arguments.
//
// Throughput: every input opens and closes a camera and most grab, so this target runs far below
// the parser targets. The harness puts the camera in software-trigger mode and sets a grab timeout
// of at most 3 ms before each grab, so that no input waits on a frame that cannot come; a
// synchronous grab in continuous mode still pauses 50 ms while the module switches the trigger
// mode, and the inputs that do so are slow by nature.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/module_session.h"
#include "sim/camera/sim_control.h"

namespace {

using ksfuzz::FuzzInput;
using ksfuzz::ModuleSession;

constexpr int kMaxOperations = 48;
constexpr int32_t kGetRoom = 8;  // the cells the host offers a get: the largest answer's count
constexpr int32_t kMaxSetCells = 4;
constexpr int32_t kUnwrittenType = -99;

// The camera library's names, from its own table, for injected failures.
constexpr const char* kCameraFunctions[] = {
#define KS_CAMERA_CALLED(name, parameters) #name,
#define KS_CAMERA_BOUND(name) #name,
#include "camlib/camera_functions.inc"
#undef KS_CAMERA_CALLED
#undef KS_CAMERA_BOUND
};

// The open parameters the host also sets by name; the module takes them besides its own list.
constexpr const char* kOpenParameterNames[] = {"image_width", "image_height", "start_column",
                                               "start_row"};
constexpr const char* kQuerySuffixes[] = {"_range", "_values", "_description"};

std::string PickName(FuzzInput& in, const ModuleSession& session) {
  const uint8_t kind = in.Byte();
  std::string name;
  if (kind < 16) return in.Text(40);
  if (kind < 32) {
    name = kOpenParameterNames[in.Below(std::size(kOpenParameterNames))];
  } else {
    const std::vector<std::string>& names = session.parameter_names();
    name = names[in.Below(names.size())];
  }
  if (kind >= 200) name += kQuerySuffixes[in.Below(std::size(kQuerySuffixes))];
  // Names compare without regard to letter case.
  if ((kind & 1) != 0) {
    for (char& c : name) {
      if (c >= 'a' && c <= 'z' && in.Flag()) c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return name;
}

// A value cell of any type tag; texts stay alive in `texts` for the call.
Hcpar MakeCell(FuzzInput& in, std::vector<std::string>& texts) {
  Hcpar cell{};
  const uint8_t kind = in.Byte();
  if (kind < 80) {
    cell.type = LONG_PAR;
    cell.par.l = in.Integer();
  } else if (kind < 150) {
    cell.type = DOUBLE_PAR;
    cell.par.d = in.Float();
  } else if (kind < 240) {
    cell.type = STRING_PAR;
    texts.push_back(in.Text(24));
    cell.par.s = texts.back().data();
  } else {
    // A type tag no host uses, over any bits: the module must not read them as a text.
    cell.type = in.Raw<int32_t>();
    if (cell.type == STRING_PAR) cell.type = 3;
    cell.par.l = in.Raw<int64_t>();
  }
  return cell;
}

class Run {
 public:
  Run(ModuleSession& session, FuzzInput& in) : session_(session), in_(in) {}

  void Go() {
    const bool colour = in_.Flag();
    const uint8_t format = in_.Byte();
    global_ = in_.Flag() ? 1 : 0;
    const bool keep_continuous = in_.Byte() == 0xFF;
    kshost::SetGlobal(ksfuzz::kGlobalInitNewImage, global_);

    kshost::OpenArguments arguments;
    arguments.device =
        std::string(colour ? ModuleSession::kColourDevice : ModuleSession::kGrayDevice);
    if (colour && (format & 1) != 0) {
      arguments.color_space = std::string("BGR24");
      arguments.bits_per_channel = int64_t{8};
    } else {
      arguments.color_space = std::string((format & 2) != 0 ? "RAW" : "Gray");
      static constexpr int64_t kBits[] = {8, 12, 10};
      arguments.bits_per_channel = kBits[(format >> 2) % (colour ? 2 : 3)];
    }
    const kshost::Result opened = kshost::Open(session_.iface(), arguments, &instance_);
    KS_REQUIRE(opened.ok(), "open of a simulated camera: " + opened.message);
    if (!keep_continuous) SetInteger("trigger_mode", 1);

    for (int i = 0; i < kMaxOperations && !in_.empty(); ++i) {
      Operation(in_.Byte());
      RequireGlobal("an operation");
    }

    kshost::FailNthAllocation(0);
    kshost::FailNthRelease(0);
    kshost::FailNthNewImage(0);
    kshost::FailNthGlobalAccess(0);
    KsSimClearInjections();
    const kshost::Result closed = instance_->Close();
    KS_REQUIRE(closed.ok(), "close: " + closed.message);
    instance_.reset();
    RequireGlobal("the close");
    session_.RequireQuiet("set, get and grab");
  }

 private:
  void Operation(uint8_t op) {
    switch (op % 10) {
      case 0:
      case 1:
      case 2:
        return Set();
      case 3:
      case 4:
        return Get();
      case 5:
      case 6:
        return Grab();
      case 7:
        return GrabAsync();
      case 8:
        return InjectHostFault();
      default:
        return InjectCameraFault();
    }
  }

  void Set() {
    std::string name = PickName(in_, session_);
    // The host passes one value or more, never none.
    const auto count = static_cast<int32_t>(in_.Byte() < 224 ? 1 : 1 + in_.Below(kMaxSetCells));
    std::vector<std::string> texts;
    texts.reserve(kMaxSetCells);
    std::vector<Hcpar> cells;
    for (int32_t i = 0; i < count; ++i) cells.push_back(MakeCell(in_, texts));
    const Herror status = session_.record().SetParam(session_.proc_id(), &instance_->record(),
                                                     name.data(), cells.data(), count);
    KS_REQUIRE(ksfuzz::IsListedStatus(status),
               "set " + name + " answered " + std::to_string(status));
  }

  void Get() {
    std::string name = PickName(in_, session_);
    Hcpar cells[kGetRoom];
    for (Hcpar& cell : cells) {
      cell.par.l = 0x5A5A5A5A;
      cell.type = kUnwrittenType;
    }
    int32_t count = 0;
    const Herror status = session_.record().GetParam(session_.proc_id(), &instance_->record(),
                                                     name.data(), cells, &count);
    KS_REQUIRE(ksfuzz::IsListedStatus(status),
               "get " + name + " answered " + std::to_string(status));
    if (status != H_MSG_OK) return;
    KS_REQUIRE(count >= 0 && count <= kGetRoom, "get " + name + ": a count within the host's room");
    for (int32_t i = 0; i < count; ++i) {
      const Hcpar& cell = cells[i];
      KS_REQUIRE(cell.type == LONG_PAR || cell.type == DOUBLE_PAR || cell.type == STRING_PAR,
                 "get " + name + ": a cell of a host type");
      if (cell.type == STRING_PAR) {
        KS_REQUIRE(cell.par.s != nullptr, "get " + name + ": a text cell with a text");
        // The sanitizer checks that the text is a live, terminated string.
        volatile size_t length = std::string_view(cell.par.s).size();
        (void)length;
      }
    }
  }

  // The grab timeout the harness allows: at most 3 ms, so that a frame that cannot come costs
  // little.
  void ShortTimeout() { SetInteger("grab_timeout", in_.Byte() % 4); }

  void Grab() {
    ShortTimeout();
    std::vector<kshost::Image> images;
    const kshost::Result grabbed = instance_->Grab(&images);
    CheckGrab("grab", grabbed, images);
  }

  void GrabAsync() {
    ShortTimeout();
    const uint8_t how = in_.Byte();
    const double delay = (how & 2) != 0 ? -1.0 : in_.Float();
    if ((how & 1) != 0) {
      const kshost::Result started = instance_->GrabStart(delay);
      KS_REQUIRE(ksfuzz::IsListedStatus(started.status), "grab start: " + started.message);
    }
    std::vector<kshost::Image> images;
    const kshost::Result grabbed = instance_->GrabAsync(delay, &images);
    CheckGrab("asynchronous grab", grabbed, images);
  }

  void CheckGrab(const char* what, const kshost::Result& grabbed,
                 const std::vector<kshost::Image>& images) {
    KS_REQUIRE(ksfuzz::IsListedStatus(grabbed.status), std::string(what) + ": " + grabbed.message);
    RequireGlobal(what);
    if (!grabbed.ok()) return;
    KS_REQUIRE(images.size() == 1 || images.size() == 3, std::string(what) + ": 1 or 3 images");
    for (const kshost::Image& image : images) ksfuzz::TouchPixels(image);
  }

  // An allocation or a new image fails at its n-th call from now (n from 1 to 8). Failing
  // releases and global accesses leave a block or the global behind by their nature; the fault
  // sweeps cover them, one failure point at a time.
  void InjectHostFault() {
    const uint8_t which = in_.Byte();
    const int nth = 1 + which / 2 % 8;
    if (which % 2 == 0) return kshost::FailNthAllocation(nth);
    return kshost::FailNthNewImage(nth);
  }

  // One camera library function answers a failure at its next call, outputs written or not.
  void InjectCameraFault() {
    const char* function = kCameraFunctions[in_.Below(std::size(kCameraFunctions))];
    const uint8_t how = in_.Byte();
    static constexpr int32_t kStatuses[] = {-1, -3, -6, -12, -16, -18};
    ksfuzz::InjectCameraFailure(function, kStatuses[how % std::size(kStatuses)], 1 + (how >> 4) % 3,
                                (how & 8) != 0);
  }

  void SetInteger(const char* name, int64_t value) { instance_->SetParam(name, value); }

  void RequireGlobal(const char* after) {
    // The rule holds after every call, injected failures included.
    KS_REQUIRE(kshost::GetGlobal(ksfuzz::kGlobalInitNewImage) == global_,
               std::string("global 64 keeps its value after ") + after);
  }

  ModuleSession& session_;
  FuzzInput& in_;
  int32_t global_ = 0;
  std::unique_ptr<kshost::Instance> instance_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  ModuleSession::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModuleSession& session = ModuleSession::Get();
  session.ResetCameras();
  FuzzInput in(data, size);
  Run(session, in).Go();
  return 0;
}
