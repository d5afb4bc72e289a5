// What only the stand-in host gives, looked up by name in the libraries ksacq loaded: the host's
// memory accounting, its call trace, and the records it keeps of a registered interface and of
// an open instance. A real host exports none of them; each member is then null, and the steps
// and checks that need one say so. The stand-in's header gives the types only (decltype).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/host/c_interface/stand_in_extras.h"

namespace ksacq::host {

using HostMemoryFigures = KsHostMemoryFigures;

// Each of the stand-in's functions by the type its header gives it.
struct HostExtras {
  // Host memory the interfaces hold (through HXAlloc).
  decltype(&::kshost_interface_memory) interface_memory = nullptr;
  // Tracing of the interface's host calls, and printing each on standard error.
  decltype(&::kshost_set_spy_proc_call) set_spy_proc_call = nullptr;
  decltype(&::kshost_set_trace_print) set_trace_print = nullptr;
  // A copy of the registered interface record of that name and the module file's path (the
  // interface is loaded as for an operator); a host status.
  decltype(&::kshost_interface_record) interface_record = nullptr;
  // A copy of an open instance's record; a host status.
  decltype(&::kshost_instance_record) instance_record = nullptr;
  // The significant bits of an image object's first channel; -1 for no image object.
  decltype(&::kshost_image_bits) image_bits = nullptr;
  // The detailed text of this thread's last failing operator (the paths tried for an interface
  // not found, say); answers the full length.
  decltype(&::kshost_last_error_message) last_error_message = nullptr;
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
