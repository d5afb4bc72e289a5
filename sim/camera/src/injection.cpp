/*
 * Keeps forced statuses and forced output values in maps keyed by function name, for calls to
 * consult as they run. Adding or setting an entry raises an atomic flag; while it is down, lookups
 * return before taking the mutex. Clearing empties the map and lowers the flag.
 */
#include "sim/camera/src/injection.h"

namespace kssim {

using Guard = std::lock_guard<std::mutex>;

void Injections::Add(const std::string& function, int32_t status, int nth, bool write_outputs) {
  Guard lock(mutex_);
  injections_[function] = Injection{status, nth < 0 ? 0 : nth, write_outputs, 0};
  any_ = true;
}

void Injections::Clear() {
  Guard lock(mutex_);
  injections_.clear();
  any_ = false;
  fired_ = 0;
}

int Injections::fired() const {
  Guard lock(mutex_);
  return fired_;
}

std::optional<InjectionDecision> Injections::OnCall(const char* function) {
  if (!any_) return std::nullopt;
  Guard lock(mutex_);
  const auto found = injections_.find(function);
  if (found == injections_.end()) return std::nullopt;
  Injection& injection = found->second;
  ++injection.calls;
  // The count starts at zero with each Add, so with nth 3 the first two calls pass, the third
  // fires and later ones pass.
  if (injection.nth != 0 && injection.calls != injection.nth) return std::nullopt;
  ++fired_;
  return InjectionDecision{injection.status, injection.write_outputs};
}

void Overrides::Set(const std::string& function, int output_index, double value) {
  Guard lock(mutex_);
  values_[{function, output_index}] = value;
  any_ = true;
}

void Overrides::Clear() {
  Guard lock(mutex_);
  values_.clear();
  any_ = false;
}

std::optional<double> Overrides::Find(const char* function, int output_index) const {
  if (!any_) return std::nullopt;
  Guard lock(mutex_);
  const auto found = values_.find({function, output_index});
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

}  // namespace kssim
