// What only the stand-in host gives, looked up by name in the libraries ksacq loaded: the host's
// memory accounting, its call trace, and the records it keeps of a registered interface and of
// an open instance. A real host exports none of them; each member is then null, and the steps
// and checks that need one say so.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/acquisition_records.h"
#include "sim/host/c_interface/acquisition_c_api.h"

namespace ksacq::host {

struct HostExtras {
  // Host memory the interfaces hold, in bytes.
  int64_t (*bytes_outstanding)() = nullptr;
  // Tracing of the interface's host calls, and printing each on standard error.
  void (*set_spy_proc_call)(int on) = nullptr;
  void (*set_trace_print)(int on) = nullptr;
  // A copy of the registered interface record of that name and the module file's path (the
  // interface is loaded as for an operator); a host status.
  Herror (*interface_record)(const char* name, FGClass* record, char* path,
                             size_t path_size) = nullptr;
  // A copy of an open instance's record; a host status.
  Herror (*instance_record)(const Htuple acq_handle, FGInstance* record) = nullptr;
};

// The names the members are looked up by, for the texts that say one is missing.
inline constexpr const char* kBytesOutstandingName = "KsHostBytesOutstanding";
inline constexpr const char* kSetSpyProcCallName = "KsHostSetSpyProcCall";
inline constexpr const char* kSetTracePrintName = "KsHostSetTracePrint";
inline constexpr const char* kInterfaceRecordName = "KsHostInterfaceRecord";
inline constexpr const char* kInstanceRecordName = "KsHostInstanceRecord";

}  // namespace ksacq::host
