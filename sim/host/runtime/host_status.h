// The status numbers the runtime's loader and operators answer, and a short text for every
// status they can report: the interface's host statuses and the runtime's own.
#pragma once

#include <string>

#include "host/host_types.h"
#include "sim/host/runtime/host_control.h"

namespace kshost {

// The runtime's own, apart from the host's (2, 4, 5, 53xx) and the services' (6 to 9).
inline constexpr Herror kHostInterfaceNotFound = 9001;     // no module file at the path tried
inline constexpr Herror kHostInterfaceNotLoadable = 9002;  // the file is no loadable library
inline constexpr Herror kHostNoInitEntry = 9003;           // the library exports no FGInit
inline constexpr Herror kHostNoFreeInstance = 9004;        // the open-request handed out no cell
inline constexpr Herror kHostWrongOpenArgument = 9005;     // an open argument of the wrong kind
inline constexpr Herror kHostUnknownInfoQuery = 9006;      // an information query name not known
inline constexpr Herror kHostMissingOperation = 9007;      // the interface left the slot empty
inline constexpr Herror kHostBadInterfaceAnswer = 9008;    // a count or cell outside what fits
inline constexpr Herror kHostInstanceClosed = 9009;        // an operation on a closed instance
// The C interface's checks of what a program hands its operators.
inline constexpr Herror kHostUnknownHandle = 9010;    // no acquisition handle ever had that value
inline constexpr Herror kHostUnknownObject = 9011;    // an object key the host did not hand out
inline constexpr Herror kHostWrongValueCount = 9012;  // a control tuple with too many or too few
inline constexpr Herror kHostWrongValueType = 9013;   // a control value of the wrong type
inline constexpr Herror kHostWrongImage = 9014;       // an object that is no image of that kind
inline constexpr Herror kHostUnknownSetting = 9015;   // a system or check parameter not known

// A short English text for the status; unknown numbers read "Unknown status <n>".
KS_HOST_CPP_API std::string StatusText(Herror status);

// What every loader and operator call answers: the status and a readable text (empty on success).
struct Result {
  Herror status = H_MSG_OK;
  std::string message;

  bool ok() const { return status == H_MSG_OK; }
};

// A failure of `operation` with the status's text, e.g. "grab: Timeout while grabbing an image".
KS_HOST_CPP_API Result Failure(Herror status, const std::string& operation);

}  // namespace kshost
