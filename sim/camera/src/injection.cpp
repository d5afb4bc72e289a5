#include "sim/camera/src/injection.h"

namespace kssim {

void Injections::Add(const std::string& function, int32_t status, int nth, bool write_outputs) {
  injections_[function] = Injection{status, nth < 0 ? 0 : nth, write_outputs, 0};
}

void Injections::Clear() {
  injections_.clear();
  fired_ = 0;
}

std::optional<InjectionDecision> Injections::OnCall(const std::string& function) {
  const auto found = injections_.find(function);
  if (found == injections_.end()) return std::nullopt;
  Injection& injection = found->second;
  ++injection.calls;
  if (injection.nth != 0 && injection.calls != injection.nth) return std::nullopt;
  ++fired_;
  return InjectionDecision{injection.status, injection.write_outputs};
}

std::optional<double> Overrides::Find(const std::string& function, int output_index) const {
  const auto found = values_.find({function, output_index});
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

}  // namespace kssim
