/*
 * Fixes which checks run and in what order, as data that the runner walks from top to bottom. The
 * camera list has to stay ahead of the checks that open a camera, because its result decides
 * whether those after it run or are skipped. A new check needs its function declared in checks.h
 * and a row here.
 */
#include "tools/ksacq/check/checks.h"

namespace ksacq::check {

const std::vector<CheckEntry>& CheckTable() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Each row gives the printed name, the line on what is proved, and the function to call.
  static const std::vector<CheckEntry> table = {
      {"registers", "the module registers: FGInit, version, slots", CheckRegisters},
      {"camera-list", "the camera list names the camera", CheckCameraList},
      {"open-close", "open/close cycles leave no host memory behind", CheckOpenClose},
      {"grab-gray8", "a gray 8-bit grab of the size asked", CheckGray8},
      {"grab-gray16", "a gray grab above 8 bits, delivered as 16-bit", CheckGray16},
      {"grab-bgr24", "a BGR24 grab: three planes of the size asked", CheckBgr24},
      {"region", "a region of the sensor, of the size asked", CheckRegion},
      {"full-sensor", "the full sensor", CheckFullSensor},
      {"start-stop", "asynchronous start, grab and synchronous grab cycles", CheckStartStop},
      {"pause-play", "pause/play cycles, a grab after each", CheckPausePlay},
      {"close-uncollected", "a close with a grab started but not collected", CheckCloseUncollected},
      {"grab-timeout", "a trigger mode without a trigger answers within the timeout",
       CheckGrabTimeout},
      {"trigger-latency", "software-trigger grabs: median and p99", CheckTriggerLatency},
      {"shutter-effect", "a longer shutter raises the mean level", CheckShutterEffect},
      {"gain-effect", "a higher gain raises the mean level", CheckGainEffect},
      {"mirror-effect", "a horizontal mirror flips the image", CheckMirrorEffect},
      {"rotate-effect", "a rotation by 90 turns the image", CheckRotateEffect},
      {"stream", "the asynchronous stream: rate, timeouts, intervals, drops", CheckStream},
      {"parameters", "every parameter read, each writable one written back", CheckParameters},
  };
  return table;
}

}  // namespace ksacq::check
