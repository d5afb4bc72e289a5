#include "sim/host/c_interface/acquisition_core.h"

#include "sim/host/runtime/program_objects.h"

namespace kscapi {

kshost::Result GrabInto(const char* operation, int64_t handle, bool async, double max_delay,
                        Hobject* image) {
  if (image == nullptr) return kshost::Failure(kshost::kHostInvalidArgument, operation);
  return kshost::OnHandle(handle, kshost::HandleUse::kGrab, [&](kshost::Instance& instance) {
    std::vector<kshost::Image> channels;
    const kshost::Result grabbed =
        async ? instance.GrabAsync(max_delay, &channels) : instance.Grab(&channels);
    if (!grabbed.ok()) return grabbed;
    // The runtime's images last only until the next grab; the object is the program's copy.
    return kshost::NewImageObject(channels, operation, image);
  });
}

kshost::Result GrabStart(int64_t handle, double max_delay) {
  return kshost::OnHandle(handle, kshost::HandleUse::kGrab, [&](kshost::Instance& instance) {
    return instance.GrabStart(max_delay);
  });
}

kshost::Result SetParameter(int64_t handle, const std::string& name,
                            const std::vector<kshost::Value>& values) {
  return kshost::OnHandle(handle, kshost::HandleUse::kParameter, [&](kshost::Instance& instance) {
    return instance.SetParam(name, values);
  });
}

kshost::Result GetParameter(int64_t handle, const std::string& name,
                            std::vector<kshost::Value>* values) {
  return kshost::OnHandle(handle, kshost::HandleUse::kParameter, [&](kshost::Instance& instance) {
    return instance.GetParam(name, values);
  });
}

}  // namespace kscapi
