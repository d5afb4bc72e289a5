// Which edition of the host this runtime stands in for. Compiled once for each runtime library:
// the XL edition's (halconxl) loads the interface files named with "xl", the other (halcon) the
// plain ones; the objects beside this file are the same in both.
#include "sim/host/runtime/interface_loader.h"

namespace kshost {

const char* InterfaceEditionSuffix() {
  return KS_HOST_EDITION_SUFFIX;
}

}  // namespace kshost
