// What a parameter needs of the instance before the set operation reads its value, or before the
// get operation asks the camera: without it the set answers 2 and does nothing, the get answers
// its fallback. One fact for both directions.
#pragma once

#include <cstdint>

#include "acq/instance_state.h"

enum class Needs : uint8_t {
  kNothing,       // kept by the module or the host
  kCamera,        // a camera handle
  kColourCamera,  // a camera handle on a colour sensor
};

// `handle` is the instance's camera handle as the operation read it, once.
inline bool HasWhatItNeeds(Needs needs, const InstanceState& s, CameraHandle handle) {
  switch (needs) {
    case Needs::kNothing:
      return true;
    case Needs::kCamera:
      return handle != 0;
    case Needs::kColourCamera:
      return handle != 0 && s.capability.is_monochrome == 0;
  }
  return false;
}
