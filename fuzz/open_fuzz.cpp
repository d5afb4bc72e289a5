// The open arguments, every one of any kind and value, the generic list of any length and cell
// types included, with host and camera faults injected: an open answers a listed status (or the
// host's refusal of an argument it cannot pass), an open instance grabs and closes, a second
// instance on the same camera is refused, and nothing is left outstanding afterwards.
#include <strings.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/module_session.h"
#include "sim/camera/sim_control.h"

namespace {

using ksfuzz::FuzzInput;
using ksfuzz::ModuleSession;

constexpr size_t kMaxGeneric = 6;

// Words the open arguments take, so that the fuzzer reaches past the first refusal.
constexpr const char* kWords[] = {"default",
                                  "Gray",
                                  "RAW",
                                  "BGR24",
                                  "gray",
                                  "true",
                                  "false",
                                  "auto",
                                  "",
                                  "progressive",
                                  ModuleSession::kColourDevice,
                                  ModuleSession::kGrayDevice,
                                  "KS-FC32 ",
                                  "ks-fm32"};

kshost::Value MakeValue(FuzzInput& in) {
  const uint8_t kind = in.Byte();
  if (kind < 64) return kshost::DefaultValue();
  if (kind < 128) return in.Integer();
  if (kind < 160) return in.Float();
  if (kind < 224) return std::string(kWords[in.Below(std::size(kWords))]);
  return in.Text(300);  // beyond the record's 256-byte text fields
}

kshost::OpenArguments MakeArguments(FuzzInput& in) {
  kshost::OpenArguments arguments;
  // Each argument stays at "default" unless its bit asks for a value, so that short inputs open.
  const auto chosen = in.Raw<uint16_t>();
  kshost::Value* fields[] = {&arguments.horizontal_resolution,
                             &arguments.vertical_resolution,
                             &arguments.image_width,
                             &arguments.image_height,
                             &arguments.start_row,
                             &arguments.start_column,
                             &arguments.field,
                             &arguments.bits_per_channel,
                             &arguments.color_space,
                             &arguments.external_trigger,
                             &arguments.camera_type,
                             &arguments.device,
                             &arguments.port,
                             &arguments.line_in};
  for (size_t i = 0; i < std::size(fields); ++i) {
    if ((chosen >> i & 1) != 0) *fields[i] = MakeValue(in);
  }
  if ((chosen & 0x8000) != 0) {
    arguments.generic.clear();
    const size_t count = in.Below(kMaxGeneric + 1);
    for (size_t i = 0; i < count; ++i) arguments.generic.push_back(MakeValue(in));
  }
  return arguments;
}

void InjectFault(FuzzInput& in) {
  const uint8_t which = in.Byte();
  const int nth = 1 + which / 8 % 4;
  static constexpr const char* kOpenCalls[] = {"CameraEnumerateDevice", "CameraInit",
                                               "CameraGetCapability",   "CameraGetImageResolution",
                                               "CameraSetIspOutFormat", "CameraPlay"};
  // Failing releases leave their block behind by nature; the fault sweeps cover them.
  switch (which % 4) {
    case 0:
    case 1:
      return kshost::FailNthAllocation(nth);
    default:
      return ksfuzz::InjectCameraFailure(kOpenCalls[in.Below(std::size(kOpenCalls))], -1, nth,
                                         (which & 64) != 0);
  }
}

void RequireOpenAnswer(const kshost::Result& result) {
  KS_REQUIRE(
      ksfuzz::IsListedStatus(result.status) || result.status == kshost::kHostWrongOpenArgument,
      "open: " + result.message);
}

void GrabAndClose(FuzzInput& in, std::unique_ptr<kshost::Instance> opened) {
  // Software trigger: the grab needs no pause to switch modes.
  opened->SetParam("trigger_mode", int64_t{1});
  opened->SetParam("grab_timeout", int64_t{in.Byte() % 4});
  std::vector<kshost::Image> images;
  const kshost::Result grabbed = opened->Grab(&images);
  KS_REQUIRE(ksfuzz::IsListedStatus(grabbed.status), "grab after open: " + grabbed.message);
  if (grabbed.ok()) {
    for (const kshost::Image& image : images) ksfuzz::TouchPixels(image);
  }
  kshost::FailNthAllocation(0);
  KsSimClearInjections();
  const kshost::Result closed = opened->Close();
  KS_REQUIRE(closed.ok(), "close: " + closed.message);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  ModuleSession::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModuleSession& session = ModuleSession::Get();
  session.ResetCameras();
  FuzzInput in(data, size);
  const uint8_t plan = in.Byte();
  if ((plan & 1) != 0) InjectFault(in);
  const kshost::OpenArguments first_arguments = MakeArguments(in);
  std::unique_ptr<kshost::Instance> first;
  const kshost::Result opened = kshost::Open(session.iface(), first_arguments, &first);
  RequireOpenAnswer(opened);
  if (opened.ok() && (plan & 2) != 0) {
    // A second instance, on the same camera or another one.
    kshost::OpenArguments second_arguments = MakeArguments(in);
    if ((plan & 4) != 0) second_arguments.device = std::string(first->record().device);
    std::unique_ptr<kshost::Instance> second;
    const kshost::Result again = kshost::Open(session.iface(), second_arguments, &second);
    RequireOpenAnswer(again);
    if (again.ok()) {
      KS_REQUIRE(strcasecmp(second->record().device, first->record().device) != 0,
                 "one camera open in two instances");
      GrabAndClose(in, std::move(second));
    }
  }
  if (opened.ok()) GrabAndClose(in, std::move(first));
  session.RequireQuiet("open");
  return 0;
}
