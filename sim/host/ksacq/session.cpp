/*
 * Loads the interface and opens the camera on first demand, then keeps both for later steps.
 * Camera() goes through Interface(), so a step that asks for the camera needs no earlier call. A
 * failed load or open is reported where it happens and leaves the pointer empty, so the next
 * request tries again. Close() lets go of the camera alone; the interface stays until the
 * destructor.
 */
#include "sim/host/ksacq/session.h"

#include <cstring>
#include <string>

#include "sim/host/ksacq/failure_hints.h"
#include "sim/host/ksacq/interface_search.h"

namespace ksacq {
namespace {

// A field filled to its last byte has no terminator, so the search for one stops at MAX_STRING.
std::string RecordText(const char (&field)[MAX_STRING]) {
  return std::string(field, strnlen(field, MAX_STRING));
}

}  // namespace

Session::Session(const Invocation& invocation, const Reporter& reporter)
    : invocation_(invocation), reporter_(reporter) {}

Session::~Session() {
  camera_.reset();  // an instance must go before its interface
  interface_.reset();
}

kshost::Interface* Session::Interface() {
  if (interface_) return interface_.get();
  const std::string& name = invocation_.global.interface_name;
  const kshost::Result result = FindAndLoadInterface(name, &interface_);
  if (!result.ok()) {
    // A name with a slash counts as a path: "./cam.so" not found gets the hint about --interface,
    // while a plain name, or a path that fails in another way, gets the one from FixFor.
    const bool path = name.find('/') != std::string::npos;
    const std::string fix = path && result.status == kshost::kHostInterfaceNotFound
                                ? "check the path given to --interface"
                                : FixFor(Operation::kLoad, result.status, name);
    reporter_.Failure("interface", "loading the interface " + name, result, fix);
    // Drops whatever a failed load left behind, or the test at the top would take it for a loaded
    // interface.
    interface_.reset();
    return nullptr;
  }
  return interface_.get();
}

kshost::Instance* Session::Camera() {
  if (camera_) return camera_.get();
  kshost::Interface* iface = Interface();
  if (iface == nullptr) return nullptr;
  const kshost::Result result = kshost::Open(*iface, invocation_.open, &camera_);
  if (!result.ok()) {
    camera_.reset();
    reporter_.Failure("open", "open", result, FixFor(Operation::kOpen, result.status, ""));
    return nullptr;
  }
  ReportOpened();
  return camera_.get();
}

void Session::ReportOpened() {
  const FGInstance& record = camera_->record();
  const std::string device = RecordText(record.device);
  const std::string color_space = RecordText(record.color_space);
  reporter_.Text("open: " + device + ", " + std::to_string(record.image_width) + " x " +
                 std::to_string(record.image_height) + " of " + std::to_string(record.width_max) +
                 " x " + std::to_string(record.height_max) + ", " + color_space + ", " +
                 std::to_string(record.bits_per_channel) + " bits per channel");
  reporter_.Json({{"step", "open"},
                  {"status", H_MSG_OK},
                  {"device", device},
                  {"width", record.image_width},
                  {"height", record.image_height},
                  {"full_width", record.width_max},
                  {"full_height", record.height_max},
                  {"channels", record.num_channels},
                  {"color_space", color_space},
                  {"bits_per_channel", record.bits_per_channel}});
}

bool Session::Close() {
  if (!camera_) return true;
  const kshost::Result result = camera_->Close();
  // After a failed close camera_ stays set, so Camera() still returns this instance and another
  // Close() tries again.
  if (!result.ok()) {
    reporter_.Failure("close", "close", result, FixFor(Operation::kClose, result.status, ""));
    return false;
  }
  camera_.reset();
  return true;
}

}  // namespace ksacq
