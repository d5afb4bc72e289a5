/*
 * Gives each module test a loaded interface over a simulated camera library with clean state, and
 * helpers to open, close and inspect it. The environment is prepared once per process and shared
 * by the tests, while host services, simulator and message log are reset in every SetUp. Instances
 * and their parameter lists belong to the fixture, which also tracks the open ones so that
 * TearDown can close them.
 */
#include "tests/support/module_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sim/host/runtime/host_control.h"
#include "tests/support/env_var_scope.h"
#include "tests/support/registry_file.h"

namespace kstest {

namespace {

struct ModuleEnvironment {
  ScratchDir dir;
  std::string message_log;
};

// Destroyed at exit, which removes the scratch directory: nothing reads it after the tests.
ModuleEnvironment& Environment() {
  static ModuleEnvironment environment;
  // The initialiser runs on the first call only, so later tests reuse the same registry and log
  // file. It uses the environment declared above, which must stay first.
  static const bool prepared = [] {
    ModuleRegistry registry;
    registry.sdk_path = KS_CAMLIB_DIR;
    InstallModuleRegistry(registry, environment.dir.File("registry.reg"));
    environment.message_log = environment.dir.File("messages.log");
    SetEnv("KESTROLANE_MESSAGE_LOG", environment.message_log);
    UnsetEnv("KESTROLANE_SIM_CAMERAS");
    return true;
  }();
  (void)prepared;
  return environment;
}

// Copies at most one byte less than the field holds and ends it with a zero, so longer text is cut
// rather than overrunning the field.
void FillText(char (&field)[MAX_STRING], const std::string& text) {
  const size_t length = std::min(text.size(), sizeof field - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

}  // namespace

void PrepareModuleEnvironment() {
  Environment();
}

kshost::Result LoadModule(std::unique_ptr<kshost::Interface>* loaded) {
  const char* search_path = std::getenv(kshost::kInterfacePathVariable);
  // A variable that is set but empty counts as unset, and the build's module directory is then
  // passed.
  const bool searched = search_path != nullptr && *search_path != '\0';
  return kshost::LoadInterface("Kestrolane", loaded, searched ? "" : KS_MODULE_DIR);
}

// The environment must be ready before the load. Boxes left from earlier are read and dropped, and
// the simulator's log is cleared last, so a test does not see the calls made while loading.
void ModuleTest::SetUp() {
  PrepareModuleEnvironment();
  kshost::ResetServices();
  KsSimReset();
  TakeMessageBoxes();
  const kshost::Result loaded = LoadModule(&interface_);
  ASSERT_TRUE(loaded.ok()) << loaded.message;
  KsSimClearLog();
}

void ModuleTest::TearDown() {
  for (FGInstance* instance : open_) record().Close(proc_id(), instance);
  open_.clear();
}

// Builds an instance from the arguments and keeps ownership in instances_, so the returned pointer
// stays valid after a refused open or a close.
FGInstance* ModuleTest::NewInstance(const OpenArgs& args) {
  // What the module must write starts as the host runtime's unwritten pattern.
  auto instance = std::make_unique<FGInstance>();
  std::memset(instance.get(), kshost::kUnwrittenByte, sizeof *instance);
  FGInstance& i = *instance;
  i.fgclass = &record();
  i.image = nullptr;
  i.halcon_malloc = 0;
  i.clear_proc = nullptr;
  i.horizontal_resolution = 1;
  i.vertical_resolution = 1;
  i.image_width = args.image_width;
  i.image_height = args.image_height;
  i.start_row = args.start_row;
  i.start_col = args.start_col;
  i.field = record().field;
  i.bits_per_channel = args.bits_per_channel;
  FillText(i.color_space, args.color_space);
  i.gain = 1.0f;
  i.external_trigger = args.external_trigger;
  FillText(i.camera_type, "auto");
  FillText(i.device, args.device);
  i.port = args.port;
  i.line_in = args.line_in;
  // The list is copied into its own heap vector, so the pointer given to the module stays valid
  // when generic_lists_ grows. An empty list is passed as null with a count of 0.
  generic_lists_.push_back(std::make_unique<std::vector<Hcpar>>(args.generic));
  i.generic = generic_lists_.back()->empty() ? nullptr : generic_lists_.back()->data();
  i.num_generic = static_cast<int32_t>(args.generic.size());
  instances_.push_back(std::move(instance));
  return instances_.back().get();
}

// Plays the host's part: asks for a cell, stores the instance there, then opens it. A refused open
// clears the cell again and leaves the instance out of open_. The out pointer is set before either
// step, so a test can inspect an instance that was refused.
Herror ModuleTest::Open(const OpenArgs& args, FGInstance** out) {
  FGInstance* instance = NewInstance(args);
  if (out) *out = instance;
  FGInstance** cell = record().OpenRequest(proc_id(), instance);
  if (cell == nullptr) return kshost::kHostNoFreeInstance;
  *cell = instance;
  const Herror status = record().Open(proc_id(), instance);
  if (status == H_MSG_OK) {
    open_.push_back(instance);
  } else {
    *cell = nullptr;
  }
  return status;
}

Herror ModuleTest::Close(FGInstance* instance) {
  const Herror status = record().Close(proc_id(), instance);
  // A refused close leaves the instance in open_, so TearDown tries it again; an accepted one is
  // not closed twice.
  if (status == H_MSG_OK)
    open_.erase(std::remove(open_.begin(), open_.end(), instance), open_.end());
  return status;
}

// Reads the simulator's log by index until it reports no further call. An empty function name
// selects every call.
std::vector<LoggedCall> ModuleTest::Calls(const std::string& function) {
  std::vector<LoggedCall> calls;
  KsSimCall call;
  for (int i = 0; KsSimGetCall(i, &call) == 0; ++i) {
    if (!function.empty() && function != call.function) continue;
    calls.push_back({call.function, call.arguments, call.status, call.time_ms});
  }
  return calls;
}

std::vector<std::string> ModuleTest::CallNames() {
  std::vector<std::string> names;
  for (const LoggedCall& call : Calls()) names.push_back(call.function);
  return names;
}

// Returns one entry per logged line and empties the file, so each call gives just the boxes shown
// since the one before. A missing file gives an empty list.
std::vector<std::string> ModuleTest::TakeMessageBoxes() {
  const std::string path = Environment().message_log;
  std::vector<std::string> boxes;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) boxes.push_back(line);
  in.close();
  std::ofstream truncate(path, std::ios::binary | std::ios::trunc);
  return boxes;
}

void ModuleTest::ConfigureCameras(const std::string& json) {
  // A failed ASSERT here returns from this helper, not from the test that called it.
  ASSERT_EQ(KsSimConfigure(json.c_str()), 0) << json;
}

}  // namespace kstest
