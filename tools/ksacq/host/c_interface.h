// The host's C interface library and the host library of one edition, loaded by path at run
// time, and every function ksacq calls looked up by name. ksacq links no host library: this is
// its one way to the host. The C interface's header gives the types only (decltype).
#pragma once

#include <memory>
#include <string>

#include "sim/host/c_interface/acquisition_c_api.h"
#include "tools/ksacq/host/host_extras.h"
#include "tools/ksacq/host/host_search.h"

namespace ksacq::host {

// The functions of the C interface that ksacq calls, each under its own name.
// clang-format off
#define KSACQ_C_INTERFACE_FUNCTIONS(X) \
  X(F_create_tuple) \
  X(F_destroy_tuple) \
  X(F_create_tuple_i) \
  X(F_create_tuple_d) \
  X(F_create_tuple_s) \
  X(F_set_i) \
  X(F_set_d) \
  X(F_set_s) \
  X(F_get_i) \
  X(F_get_d) \
  X(F_get_s) \
  X(Mlength_tuple) \
  X(Mget_type) \
  X(clear_obj) \
  X(set_check) \
  X(get_error_text) \
  X(T_open_framegrabber) \
  X(T_close_framegrabber) \
  X(T_grab_image) \
  X(T_grab_image_async) \
  X(T_grab_image_start) \
  X(T_set_framegrabber_param) \
  X(T_get_framegrabber_param) \
  X(T_info_framegrabber) \
  X(T_count_channels) \
  X(T_get_image_pointer1) \
  X(T_get_image_pointer3)
// clang-format on

struct CFunctions {
#define KSACQ_C_INTERFACE_MEMBER(name) decltype(&::name) name = nullptr;
  KSACQ_C_INTERFACE_FUNCTIONS(KSACQ_C_INTERFACE_MEMBER)
#undef KSACQ_C_INTERFACE_MEMBER
};

class CInterface {
 public:
  // Loads the host library, then the C interface library beside it (which depends on the host
  // library and finds it loaded), and looks up every function; null with the reason in *error.
  // Error checking is switched to return values ("~give_error"): the host never stops ksacq.
  static std::unique_ptr<CInterface> Load(const HostFiles& files, std::string* error);
  CInterface(const CInterface&) = delete;
  CInterface& operator=(const CInterface&) = delete;

  const HostFiles& files() const { return files_; }
  const CFunctions& c() const { return c_; }
  // What only the stand-in host exports; each member is null on a real host.
  const HostExtras& extras() const { return extras_; }

  // The host's text for a status number (get_error_text); "status N" when it has none.
  std::string ErrorText(Herror status) const;

 private:
  CInterface() = default;

  HostFiles files_;
  CFunctions c_;
  HostExtras extras_;
};

}  // namespace ksacq::host
