// The stand-in's extras as plain C functions, for programs that find them by name.
#include "sim/host/c_interface/stand_in_extras.h"

#include <cstring>
#include <string>
#include <string_view>

#include "sim/host/c_interface/tuple_layout.h"
#include "sim/host/runtime/info_queries.h"
#include "sim/host/runtime/program_objects.h"

namespace kshost {
namespace {

// A null `figures` is accepted and nothing is written. The struct is filled by position, so the
// field order of KsHostMemoryFigures must stay blocks, bytes, allocations, releases; a reordering
// would swap counts without a compile error.
void Figures(const MemoryStats& stats, KsHostMemoryFigures* figures) {
  if (figures == nullptr) return;
  *figures = KsHostMemoryFigures{stats.blocks_outstanding, stats.bytes_outstanding,
                                 stats.allocations, stats.releases};
}

// Returns the full length of the text, not the number of characters copied, so a caller sees a cut
// when the result is at least `size`, and can ask for the length with a null buffer. A text of 10
// characters with size 4 writes 3 characters and the terminator and returns 10.
size_t CopyCut(std::string_view text, char* buffer, size_t size) {
  if (buffer != nullptr && size > 0) {
    // `size - 1` cannot wrap here, because size 0 was turned away just above.
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
  }
  return text.size();
}

struct NamedFault {
  std::string_view name;
  void (*arm)(int n);
};

// kshost_fail_nth looks a point up by these names, so renaming an entry breaks callers that pass
// the old text.
constexpr NamedFault kFaults[] = {
    {"allocation", FailNthAllocation},
    {"release", FailNthRelease},
    {"new_image", FailNthNewImage},
    {"global_access", FailNthGlobalAccess},
    {"program_allocation", FailNthProgramAllocation},
};

}  // namespace
}  // namespace kshost

extern "C" {

void kshost_interface_memory(KsHostMemoryFigures* figures) {
  kshost::Figures(kshost::GetMemoryStats(), figures);
}

void kshost_program_memory(KsHostMemoryFigures* figures) {
  kshost::Figures(kshost::GetProgramMemoryStats(), figures);
}

// Any `which` other than 1 yields the interface's own report.
size_t kshost_leak_report(int which, char* buffer, size_t size) {
  return kshost::CopyCut(which == 1 ? kshost::ProgramLeakReport() : kshost::LeakReport(), buffer,
                         size);
}

void kshost_set_spy_proc_call(int on) {
  kshost::SetSpyProcCall(on != 0);
}

void kshost_set_trace_print(int on) {
  kshost::SetTracePrint(on != 0);
}

// The text is rebuilt on each call, one "file:line text" line per record, so a length asked for
// first is out of date once another record arrives.
size_t kshost_trace_log(char* buffer, size_t size) {
  std::string text;
  for (const kshost::TraceRecord& record : kshost::TraceLog()) {
    text += record.file + ":" + std::to_string(record.line) + " " + record.text + "\n";
  }
  return kshost::CopyCut(text, buffer, size);
}

void kshost_clear_trace_log(void) {
  kshost::ClearTraceLog();
}

int kshost_fail_nth(const char* point, int n) {
  // This must precede the loop: comparing a string_view with a null C string is undefined.
  if (point == nullptr) return -1;
  for (const kshost::NamedFault& fault : kshost::kFaults) {
    if (fault.name == point) {
      fault.arm(n);
      return 0;
    }
  }
  return -1;
}

int kshost_fault_fired(void) {
  return kshost::InjectedFaultFired() ? 1 : 0;
}

void kshost_reset_services(void) {
  kshost::ResetServices();
}

Herror kshost_interface_record(const char* name, FGClass* copy, char* path, size_t path_size) {
  if (name == nullptr) return kshost::kHostInvalidArgument;
  const kshost::Result result = kshost::OnInterface(name, [&](kshost::Interface& iface) {
    // Both copies are made inside the callback, while OnInterface still has the interface at hand.
    // The path may arrive cut to path_size - 1 characters.
    if (copy != nullptr) std::memcpy(copy, &iface.record(), sizeof(FGClass));
    kshost::CopyCut(iface.path(), path, path_size);
    return kshost::Result{};
  });
  if (!result.ok()) {
    kshost::RememberOperatorFailure("kshost_interface_record: " + result.message);
    return result.status;
  }
  return H_MSG_OK;
}

Herror kshost_instance_record(Htuple acq_handle, FGInstance* copy) {
  int64_t handle = 0;
  Hcpar cell{};
  // The count is tested first, so element 0 is read only from a tuple of exactly one value.
  if (acq_handle.num != 1 || !kscapi::ReadElement(acq_handle, 0, &cell)) {
    return kshost::kHostWrongValueCount;
  }
  if (!kscapi::HandleFromCell(cell, &handle)) return kshost::kHostWrongValueType;
  const kshost::Result result =
      kshost::OnHandle(handle, kshost::HandleUse::kParameter, [&](kshost::Instance& instance) {
        // Copied within the callback, since the instance is only sure to stay valid until the work
        // returns.
        if (copy != nullptr) std::memcpy(copy, &instance.record(), sizeof(FGInstance));
        return kshost::Result{};
      });
  return result.ok() ? H_MSG_OK : result.status;
}

// Reports the first channel's depth only; -1 stands for both an unknown key and an object without
// channels.
int kshost_image_bits(Hobject image) {
  std::vector<kshost::ObjectChannel> channels;
  if (!kshost::ObjectChannels(image, &channels).ok() || channels.empty()) return -1;
  return channels.front().num_bits;
}

size_t kshost_last_error_message(char* buffer, size_t size) {
  return kshost::CopyCut(kshost::LastOperatorFailure(), buffer, size);
}

// Callers can count `index` up from 0 until null comes back; `query` may be null when only the
// name is wanted.
const char* kshost_info_query_name(int index, int* query) {
  const auto names = kshost::InfoQueryNames();
  if (index < 0 || static_cast<size_t>(index) >= names.size()) return nullptr;
  if (query != nullptr) *query = names[static_cast<size_t>(index)].query;
  // Every name is a literal of the table, so its text ends where the view does.
  return names[static_cast<size_t>(index)].name.data();
}

}  // extern "C"
