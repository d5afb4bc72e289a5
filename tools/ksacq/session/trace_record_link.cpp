/*
 * Finds the two recording functions in the camera library and wraps them as Start and Stop. Find
 * yields a link only when both exist, so neither method tests its pointer, and the link's library
 * reference keeps them callable.
 */
#include "tools/ksacq/session/trace_record_link.h"

#include "platform/platform.h"
#include "tools/ksacq/session/simulator_link.h"

namespace ksacq {
namespace {

constexpr int kMessageSize = 512;

// Status 0 is success and leaves *error untouched; otherwise the library's message is passed on,
// or a stock text when it left the message empty.
bool Answered(int status, const char* message, std::string* error) {
  if (status == 0) return true;
  *error = message[0] != '\0' ? message : "the trace library refused";
  return false;
}

}  // namespace

std::unique_ptr<TraceRecordLink> TraceRecordLink::Find() {
  std::string path;
  std::string error;
  std::unique_ptr<TraceRecordLink> link(new TraceRecordLink());
  link->library_ = ReferenceCameraLibrary(&path, &error);
  if (link->library_ == nullptr) return nullptr;
  link->start_ =
      reinterpret_cast<StartFn>(platform::GetProcAddress(link->library_, "KsTraceRecordStart"));
  link->stop_ =
      reinterpret_cast<StopFn>(platform::GetProcAddress(link->library_, "KsTraceRecordStop"));
  if (link->start_ == nullptr || link->stop_ == nullptr) return nullptr;
  return link;
}

TraceRecordLink::~TraceRecordLink() {
  if (library_ != nullptr) platform::FreeLibrary(library_);
}

bool TraceRecordLink::Start(const std::string& trace, std::string* error) const {
  // Zeroed so that a refusal without a message reads as empty.
  char message[kMessageSize] = {};
  return Answered(start_(trace.c_str(), message, sizeof message), message, error);
}

bool TraceRecordLink::Stop(std::string* error) const {
  char message[kMessageSize] = {};
  return Answered(stop_(message, sizeof message), message, error);
}

}  // namespace ksacq
