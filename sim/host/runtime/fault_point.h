// One injectable failure point of a host service: the n-th call from arming fails, once.
#pragma once

namespace kshost::internal {

class FaultPoint {
 public:
  // n > 0 arms the point for the n-th call from now; 0 or less disarms it.
  void Arm(int n);
  // Counts one call; true when this call is the one that fails.
  bool Trip();

 private:
  int calls_left_ = 0;
};

// Whether a fault armed since the last arming (of any point) has fired.
bool AnyFaultFired();
void ClearFaultFired();

}  // namespace kshost::internal
