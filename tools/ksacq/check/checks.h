// The checks of `ksacq check`, one function each, grouped by file; the table in check_table.cpp
// lists them in the order they run.
#pragma once

#include "tools/ksacq/check/check_context.h"

namespace ksacq::check {

// registration_checks.cpp
CheckResult CheckRegisters(CheckContext& context);
CheckResult CheckCameraList(CheckContext& context);
// open_close_checks.cpp
CheckResult CheckOpenClose(CheckContext& context);
// format_checks.cpp
CheckResult CheckGray8(CheckContext& context);
CheckResult CheckGray16(CheckContext& context);
CheckResult CheckBgr24(CheckContext& context);
CheckResult CheckRegion(CheckContext& context);
CheckResult CheckFullSensor(CheckContext& context);
// cycle_checks.cpp
CheckResult CheckStartStop(CheckContext& context);
CheckResult CheckPausePlay(CheckContext& context);
CheckResult CheckCloseUncollected(CheckContext& context);
// timing_checks.cpp
CheckResult CheckGrabTimeout(CheckContext& context);
CheckResult CheckTriggerLatency(CheckContext& context);
// setting_checks.cpp
CheckResult CheckShutterEffect(CheckContext& context);
CheckResult CheckGainEffect(CheckContext& context);
CheckResult CheckMirrorEffect(CheckContext& context);
CheckResult CheckRotateEffect(CheckContext& context);
// stream_checks.cpp
CheckResult CheckStream(CheckContext& context);
// parameter_checks.cpp
CheckResult CheckParameters(CheckContext& context);

struct CheckEntry {
  const char* name;  // as printed, e.g. "open-close"
  const char* what;  // one line on what it proves
  CheckResult (*run)(CheckContext&);
};

const std::vector<CheckEntry>& CheckTable();

}  // namespace ksacq::check
