#include "tests/c_interface/c_interface_fixture.h"

#include <cstring>

#include "platform/platform.h"
#include "platform/system_conventions.h"
#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/interface_loader.h"
#include "tests/support/env_var_scope.h"
#include "tests/support/module_fixture.h"

namespace kscapitest {
namespace {

// The module's registry, the interfaces' folders, and the check mode, once per process.
class Environment : public testing::Environment {
 public:
  void SetUp() override {
    kstest::PrepareModuleEnvironment();
    kstest::SetEnv(kshost::kInterfacePathVariable,
                   std::string(KS_CAPI_PROBE_DIR) + platform::kPathListSeparator + KS_MODULE_DIR);
    ASSERT_EQ(set_check("~give_error"), H_MSG_TRUE);
  }
};
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new Environment);

template <typename T>
T ProbeCall(const char* name) {
  static platform::LibraryHandle probe = platform::LoadLibrary(ProbePath().c_str());
  EXPECT_NE(probe, nullptr) << ProbePath();
  void* address = probe != nullptr ? platform::GetProcAddress(probe, name) : nullptr;
  EXPECT_NE(address, nullptr) << name;
  return reinterpret_cast<T (*)()>(address)();
}

template <typename T>
T* ProbeExport(const char* name) {
  return ProbeCall<T*>(name);
}

}  // namespace

bool IsXlEdition() {
  return std::strcmp(kshost::InterfaceEditionSuffix(), "xl") == 0;
}

std::string ProbePath() {
  return IsXlEdition() ? KS_CAPI_PROBE_XL_PATH : KS_CAPI_PROBE_PATH;
}

std::string CProgramPath() {
  return IsXlEdition() ? KS_CAPI_C_PROGRAM_XL_PATH : KS_CAPI_C_PROGRAM_PATH;
}

fake::Behaviour& ProbeBehaviour() {
  return *ProbeExport<fake::Behaviour>("KsProbeBehaviour");
}

fake::Seen& ProbeSeen() {
  return *ProbeExport<fake::Seen>("KsProbeSeen");
}

int32_t ProbeGrabsWaiting() {
  return ProbeCall<int32_t>("KsProbeGrabsWaiting");
}

void Fill(Htuple* t, const std::vector<Element>& elements) {
  F_destroy_tuple(t);
  for (size_t i = 0; i < elements.size(); ++i) {
    const Element& e = elements[i];
    const Hlong index = static_cast<Hlong>(i);
    if (e.type == LONG_PAR) F_set_i(t, e.l, index);
    if (e.type == FLOAT_PAR) F_set_d(t, e.d, index);
    if (e.type == STRING_PAR) F_set_s(t, e.s, index);
  }
}

OpenTuples::OpenTuples(const char* interface_name, const char* device_name,
                       const char* color_space_name)
    : name(interface_name),
      horizontal(1),
      vertical(1),
      width(0),
      height(0),
      row(0),
      column(0),
      field("default"),
      bits("default"),
      color_space(color_space_name),
      generic(-1),
      trigger("default"),
      camera_type("default"),
      device(device_name),
      port("default"),
      line_in("default") {}

Herror OpenTuples::Open(Htuple* handle) {
  return T_open_framegrabber(name, horizontal, vertical, width, height, row, column, field, bits,
                             color_space, generic, trigger, camera_type, device, port, line_in,
                             handle);
}

void CInterfaceTest::SetUp() {
  kshost::ResetServices();
  // Loaded (and its FGInit run, which resets it) before a test sets how it answers.
  ASSERT_TRUE(
      kshost::OnInterface(kProbe, [](kshost::Interface&) { return kshost::Result{}; }).ok());
  ProbeBehaviour() = fake::Behaviour{};
  ProbeSeen() = fake::Seen{};
  program_before_ = kshost::GetProgramMemoryStats();
  objects_before_ = kshost::ObjectsOutstanding();
}

void CInterfaceTest::TearDown() {
  const kshost::MemoryStats after = kshost::GetProgramMemoryStats();
  EXPECT_EQ(after.blocks_outstanding, program_before_.blocks_outstanding)
      << kshost::ProgramLeakReport();
  EXPECT_EQ(kshost::ObjectsOutstanding(), objects_before_);
  kshost::FailNthProgramAllocation(0);
}

}  // namespace kscapitest
