#include "tools/ksacq/host/c_interface.h"

#include <cstring>

#include "host/host_types.h"
#include "platform/load_failure_text.h"
#include "platform/platform.h"

namespace ksacq::host {
namespace {

std::string LoadFailure(const std::string& path) {
  const uint32_t code = platform::GetLastError();
  const char* text = platform::LoadFailureText();
  return "cannot load " + path + " (system error " + std::to_string(code) +
         (text != nullptr ? std::string(": ") + text : std::string()) + ")";
}

// An extra from whichever of the two libraries exports it.
template <typename Function>
void LookUp(void* c_library, void* host_library, const char* name, Function* function) {
  void* entry = platform::GetProcAddress(c_library, name);
  if (entry == nullptr) entry = platform::GetProcAddress(host_library, name);
  *function = reinterpret_cast<Function>(entry);
}

}  // namespace

std::unique_ptr<CInterface> CInterface::Load(const HostFiles& files, std::string* error) {
  // The host library first, by its path: the C interface library names it as a dependency, and
  // the system then finds it loaded instead of searching its own folders for it. Neither is
  // let go of: the host keeps the interfaces it loaded until the process ends.
  void* host_library = platform::LoadLibrary(files.host_library.c_str());
  if (host_library == nullptr) {
    *error = LoadFailure(files.host_library);
    return nullptr;
  }
  void* c_library = platform::LoadLibrary(files.c_library.c_str());
  if (c_library == nullptr) {
    *error = LoadFailure(files.c_library);
    return nullptr;
  }
  std::unique_ptr<CInterface> loaded(new CInterface());
  loaded->files_ = files;
  std::string missing;
#define KSACQ_C_INTERFACE_LOOKUP(name)                                                 \
  loaded->c_.name =                                                                    \
      reinterpret_cast<decltype(&::name)>(platform::GetProcAddress(c_library, #name)); \
  if (loaded->c_.name == nullptr) missing += (missing.empty() ? "" : ", ") + std::string(#name);
  KSACQ_C_INTERFACE_FUNCTIONS(KSACQ_C_INTERFACE_LOOKUP)
#undef KSACQ_C_INTERFACE_LOOKUP
  if (!missing.empty()) {
    *error = files.c_library + " is no C interface of the host: it exports no " + missing;
    return nullptr;
  }
  HostExtras& extras = loaded->extras_;
  LookUp(c_library, host_library, kInterfaceMemoryName, &extras.interface_memory);
  LookUp(c_library, host_library, kSetSpyProcCallName, &extras.set_spy_proc_call);
  LookUp(c_library, host_library, kSetTracePrintName, &extras.set_trace_print);
  LookUp(c_library, host_library, kInterfaceRecordName, &extras.interface_record);
  LookUp(c_library, host_library, kInstanceRecordName, &extras.instance_record);
  LookUp(c_library, host_library, kImageBitsName, &extras.image_bits);
  LookUp(c_library, host_library, kLastErrorMessageName, &extras.last_error_message);
  // Failures come back as status numbers, instead of the host's default of ending the program.
  loaded->c_.set_check("~give_error");
  return loaded;
}

std::string CInterface::ErrorText(Herror status) const {
  // The host writes at most MAX_STRING bytes, its terminator included.
  char text[MAX_STRING + 1] = {};
  if (c_.get_error_text(static_cast<Hlong>(status), text) != H_MSG_OK) {
    return "status " + std::to_string(status);
  }
  return std::string(text, strnlen(text, MAX_STRING));
}

}  // namespace ksacq::host
