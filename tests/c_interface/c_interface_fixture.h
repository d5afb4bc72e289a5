// What the C interface's tests share: the edition under test, tuples that destroy themselves,
// the probe interface's controls, and a fixture that answers statuses instead of ending the
// program and checks that a test leaves none of the program's memory behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/host/c_interface/acquisition_c_api.h"
#include "sim/host/runtime/program_objects.h"
#include "tests/runtime/fake_interface.h"

namespace kscapitest {

bool IsXlEdition();
// The probe interface's name for T_open_framegrabber, and its module file.
inline constexpr const char* kProbe = "CapiProbe";
std::string ProbePath();
// The simple-mode C program built against this edition's C interface library.
std::string CProgramPath();

// What the probe interface answers and what it saw (its own copy of the fake's state).
fake::Behaviour& ProbeBehaviour();
fake::Seen& ProbeSeen();
// The probe's grabs waiting inside it (fake::Behaviour::grab_wait_ms).
int32_t ProbeGrabsWaiting();

// A tuple that is destroyed when it goes out of scope.
class Tuple {
 public:
  Tuple() { F_create_tuple(&t_, 0); }
  explicit Tuple(Hlong value) { F_create_tuple_i(&t_, value); }
  explicit Tuple(int value) { F_create_tuple_i(&t_, value); }
  explicit Tuple(double value) { F_create_tuple_d(&t_, value); }
  explicit Tuple(const char* value) { F_create_tuple_s(&t_, value); }
  ~Tuple() { F_destroy_tuple(&t_); }
  Tuple(const Tuple&) = delete;
  Tuple& operator=(const Tuple&) = delete;

  Htuple& get() { return t_; }
  Htuple* out() { return &t_; }
  operator const Htuple&() const { return t_; }
  Hlong length() const { return t_.num; }

 private:
  Htuple t_{};
};

// A tuple of several values: integers, floats and texts in order.
struct Element {
  int type;
  Hlong l = 0;
  double d = 0;
  const char* s = nullptr;
};
void Fill(Htuple* t, const std::vector<Element>& elements);

// The sixteen open arguments at the host's defaults on a named interface and device.
struct OpenTuples {
  explicit OpenTuples(const char* name, const char* device = "default",
                      const char* color_space = "default");
  Tuple name, horizontal, vertical, width, height, row, column, field, bits, color_space, generic,
      trigger, camera_type, device, port, line_in;
  Herror Open(Htuple* handle);
};

class CInterfaceTest : public testing::Test {
 protected:
  void SetUp() override;
  // Every tuple, object and text the test made is gone again.
  void TearDown() override;

 private:
  kshost::MemoryStats program_before_{};
  int64_t objects_before_ = 0;
};

}  // namespace kscapitest
