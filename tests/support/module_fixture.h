// The real interface module, loaded through the host runtime with a registry that points at the
// simulated camera library, and the simulated library's call log as the witness.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "acq/instance_state.h"
#include "host/host_types.h"
#include "sim/camera/sim_control.h"
#include "sim/host/runtime/interface_loader.h"

namespace kstest {

// The open arguments a host passes, at the interface's defaults unless a test sets them.
struct OpenArgs {
  std::string device = "default";
  std::string color_space = "Gray";
  int32_t bits_per_channel = 8;
  int32_t image_width = 0;
  int32_t image_height = 0;
  int32_t start_row = 0;
  int32_t start_col = 0;
  bool external_trigger = false;
  int32_t port = 0;
  int32_t line_in = 0;
  std::vector<Hcpar> generic = {Hcpar{{.l = -1}, LONG_PAR}};
};

// One call of the camera library, as the simulated library logged it.
struct LoggedCall {
  std::string function;
  std::string arguments;
  int32_t status;
  double time_ms;
};

// One camera library call as a test expects it: the function and an argument text.
struct LibraryCall {
  std::string function;
  std::string arguments;
  bool operator==(const LibraryCall&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const LibraryCall& call) {
  return out << call.function << "(" << call.arguments << ")";
}

class ModuleTest : public testing::Test {
 protected:
  // Registers the module afresh (FGInit on a new record) and resets the simulated cameras and
  // the host services. The module itself is loaded once per process.
  void SetUp() override;
  // Closes whatever a test left open.
  void TearDown() override;

  FGClass& record() { return interface_->record(); }
  Hproc_handle proc_id() { return interface_->proc_id(); }

  // Opens like the host: the open-request, then the open. On success the instance is closed at
  // the end of the test unless the test closes it. *instance stays valid for the whole test.
  Herror Open(const OpenArgs& args, FGInstance** instance = nullptr);
  Herror Close(FGInstance* instance);
  // A fresh host instance record with the given open arguments, not yet opened.
  FGInstance* NewInstance(const OpenArgs& args);

  static InstanceState& StateOf(FGInstance* instance) {
    return *static_cast<InstanceState*>(instance->gen_pointer);
  }

  // The call log since the last ClearCalls, optionally of one function only.
  static std::vector<LoggedCall> Calls(const std::string& function = "");
  static std::vector<std::string> CallNames();
  static void ClearCalls() { KsSimClearLog(); }
  // The message boxes shown since the last call, as "caption\ttext".
  static std::vector<std::string> TakeMessageBoxes();

  // Configures the simulated cameras from a JSON text (fails the test on bad JSON).
  static void ConfigureCameras(const std::string& json);

 private:
  std::unique_ptr<kshost::Interface> interface_;
  std::vector<std::unique_ptr<FGInstance>> instances_;
  std::vector<std::unique_ptr<std::vector<Hcpar>>> generic_lists_;
  std::vector<FGInstance*> open_;
};

// The registry and environment the process-wide module reads; set before the first load.
void PrepareModuleEnvironment();

// Loads the module as the host finds it, by the interface's name: the runtime the program links
// picks its edition's form (hAcqKestrolane or hAcqKestrolanexl). It is the build's, unless
// KESTROLANE_INTERFACE_PATH names the folders to search (an installed module, for instance).
kshost::Result LoadModule(std::unique_ptr<kshost::Interface>* loaded);

}  // namespace kstest
