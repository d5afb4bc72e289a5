#include "sim/host/runtime/host_status.h"

#include <string_view>

namespace kshost {
namespace {

struct StatusRow {
  Herror status;
  std::string_view text;
};

constexpr StatusRow kStatusTexts[] = {
    {H_MSG_OK, "No error"},
    {H_MSG_VOID, "No camera handle: the instance holds no camera"},
    {H_MSG_FAIL, "Wrong setup: camera library not loaded or unsupported bits per channel"},
    {H_ERR_FGWD, "Image acquisition device not found or not initialisable"},
    {H_ERR_FGNV, "Acquisition not started"},
    {H_ERR_FGWP, "Acquisition window outside the sensor"},
    {H_ERR_FGDV, "Camera already open in another instance"},
    {H_ERR_FGPARAM, "Unknown parameter"},
    {H_ERR_FGTIMEOUT, "Timeout while grabbing an image"},
    {H_ERR_FGPART, "Wrong type of parameter value"},
    {H_ERR_FGPARV, "Parameter value not accepted"},
    {H_ERR_FGFNS, "Operation not supported by the interface"},
    {kHostOutOfMemory, "Out of memory"},
    {kHostUnknownBlock, "Memory block or image not handed out by the host"},
    {kHostInvalidArgument, "Invalid argument to a host service"},
    {kHostInjectedFault, "Injected fault"},
    {kHostInterfaceNotFound, "Interface module not found"},
    {kHostInterfaceNotLoadable, "Interface module cannot be loaded"},
    {kHostNoInitEntry, "Interface module exports no FGInit"},
    {kHostNoFreeInstance, "No free instance in the interface"},
    {kHostWrongOpenArgument, "Wrong open argument"},
    {kHostUnknownInfoQuery, "Unknown information query"},
    {kHostMissingOperation, "Operation missing from the interface record"},
    {kHostBadInterfaceAnswer, "Interface answered values outside what fits"},
    {kHostInstanceClosed, "Instance is closed"},
    {kHostUnknownHandle, "Unknown acquisition handle"},
    {kHostUnknownObject, "Object key not handed out by the host"},
    {kHostWrongValueCount, "Wrong number of values of a control parameter"},
    {kHostWrongValueType, "Wrong type of a control parameter value"},
    {kHostWrongImage, "Object is no image of the kind the operator needs"},
    {kHostUnknownSetting, "Unknown system or check parameter"},
};

}  // namespace

std::string StatusText(Herror status) {
  for (const StatusRow& row : kStatusTexts) {
    if (row.status == status) return std::string(row.text);
  }
  // A number without a row still shows in the message: 9999 reads "Unknown status 9999".
  return "Unknown status " + std::to_string(status);
}

// Meant for failures only, as the status is not tested: H_MSG_OK would give a Result that is ok()
// but carries the message "grab: No error" instead of an empty one.
Result Failure(Herror status, const std::string& operation) {
  return Result{status, operation + ": " + StatusText(status)};
}

}  // namespace kshost
