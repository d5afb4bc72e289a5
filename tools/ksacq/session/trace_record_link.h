// The trace library's recording switch, looked up by name in the camera library that the module
// has loaded: present only when that library is the trace library, forwarding to a camera.
#pragma once

#include <memory>
#include <string>

namespace ksacq {

class TraceRecordLink {
 public:
  // The link, or null when the camera library has no recording switch (it is no trace library)
  // or cannot be reached. Call it only once the interface is loaded.
  static std::unique_ptr<TraceRecordLink> Find();
  ~TraceRecordLink();
  TraceRecordLink(const TraceRecordLink&) = delete;
  TraceRecordLink& operator=(const TraceRecordLink&) = delete;

  // Records the camera calls into `trace`, a new file; false with the library's reason.
  bool Start(const std::string& trace, std::string* error) const;
  // Closes the trace being recorded; false with the library's reason.
  bool Stop(std::string* error) const;

 private:
  using StartFn = int (*)(const char* trace, char* message, int size);
  using StopFn = int (*)(char* message, int size);

  TraceRecordLink() = default;

  void* library_ = nullptr;
  StartFn start_ = nullptr;
  StopFn stop_ = nullptr;
};

}  // namespace ksacq
