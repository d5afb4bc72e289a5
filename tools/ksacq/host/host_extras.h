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

// The stand-in's memory figures, as its accounting fills them.
struct HostMemoryFigures {
  int64_t blocks_outstanding;
  int64_t bytes_outstanding;
  int64_t allocations;
  int64_t releases;
};

struct HostExtras {
  // Host memory the interfaces hold (through HXAlloc).
  void (*interface_memory)(HostMemoryFigures* figures) = nullptr;
  // Tracing of the interface's host calls, and printing each on standard error.
  void (*set_spy_proc_call)(int on) = nullptr;
  void (*set_trace_print)(int on) = nullptr;
  // A copy of the registered interface record of that name and the module file's path (the
  // interface is loaded as for an operator); a host status.
  Herror (*interface_record)(const char* name, FGClass* record, char* path,
                             size_t path_size) = nullptr;
  // A copy of an open instance's record; a host status.
  Herror (*instance_record)(Htuple acq_handle, FGInstance* record) = nullptr;
  // The significant bits of an image object's first channel; -1 for no image object.
  int (*image_bits)(Hobject image) = nullptr;
  // The detailed text of this thread's last failing operator (the paths tried for an interface
  // not found, say); answers the full length.
  size_t (*last_error_message)(char* buffer, size_t size) = nullptr;
};

// The names the members are looked up by, for the texts that say one is missing.
inline constexpr const char* kInterfaceMemoryName = "kshost_interface_memory";
inline constexpr const char* kSetSpyProcCallName = "kshost_set_spy_proc_call";
inline constexpr const char* kSetTracePrintName = "kshost_set_trace_print";
inline constexpr const char* kInterfaceRecordName = "kshost_interface_record";
inline constexpr const char* kInstanceRecordName = "kshost_instance_record";
inline constexpr const char* kImageBitsName = "kshost_image_bits";
inline constexpr const char* kLastErrorMessageName = "kshost_last_error_message";

}  // namespace ksacq::host
