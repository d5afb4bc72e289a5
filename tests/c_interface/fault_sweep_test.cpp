// Every allocation the C interface makes for the program, failed in turn: the operator that met
// it answers the failure (or, for a tuple function, leaves its tuple as it was), and once the
// program has let go of what it holds, nothing of its memory, no object and no image is left.
#include <gtest/gtest.h>

#include <string>

#include "tests/c_interface/c_interface_fixture.h"

namespace {

using kscapitest::OpenTuples;
using kscapitest::Tuple;

class ProgramFaultSweep : public kscapitest::CInterfaceTest {};

// A program's session on the probe: open, parameters, information, grabs and image access, an
// error text, close. Answers the statuses in order.
std::vector<Herror> Session() {
  std::vector<Herror> statuses;
  kscapitest::ProbeBehaviour().grab_images = 3;
  Tuple handle;
  OpenTuples open(kscapitest::kProbe);
  statuses.push_back(open.Open(handle.out()));
  if (statuses.back() != H_MSG_TRUE) return statuses;
  Tuple list, text, information, values, message;
  statuses.push_back(T_get_framegrabber_param(handle, Tuple("list"), list.out()));
  statuses.push_back(T_get_framegrabber_param(handle, Tuple("text"), text.out()));
  Tuple set_values;
  kscapitest::Fill(set_values.out(), {{LONG_PAR, 1}, {STRING_PAR, 0, 0, "two"}});
  statuses.push_back(T_set_framegrabber_param(handle, Tuple("list"), set_values));
  statuses.push_back(T_info_framegrabber(Tuple(kscapitest::kProbe), Tuple("parameters"),
                                         information.out(), values.out()));
  Hobject image = nullptr;
  statuses.push_back(T_grab_image(&image, handle));
  if (statuses.back() == H_MSG_TRUE) {
    Tuple red, green, blue, type, width, height;
    statuses.push_back(T_get_image_pointer3(image, red.out(), green.out(), blue.out(), type.out(),
                                            width.out(), height.out()));
    statuses.push_back(clear_obj(image));
  }
  Hobject empty = nullptr;
  statuses.push_back(gen_empty_obj(&empty));
  if (statuses.back() == H_MSG_TRUE) statuses.push_back(clear_obj(empty));
  statuses.push_back(T_get_error_text(Tuple(5322), message.out()));
  statuses.push_back(T_close_framegrabber(handle));
  return statuses;
}

TEST_F(ProgramFaultSweep, EveryFailedAllocationIsAnsweredAndLeavesNothing) {
  const std::vector<Herror> clean = Session();
  for (Herror status : clean) ASSERT_EQ(status, H_MSG_TRUE);
  int points = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const kshost::MemoryStats before = kshost::GetProgramMemoryStats();
    kshost::FailNthProgramAllocation(n);
    const std::vector<Herror> statuses = Session();
    kshost::FailNthProgramAllocation(0);
    if (!kshost::InjectedFaultFired()) {
      EXPECT_EQ(statuses, clean);
      break;
    }
    ++points;
    // The session's own tuples are made by tuple functions, which answer nothing: a fault there
    // shows as the operator's refusal of the empty tuple it could not fill.
    int failed = 0;
    for (Herror status : statuses) {
      if (status == H_MSG_TRUE) continue;
      EXPECT_TRUE(status == kshost::kHostInjectedFault || status == kshost::kHostWrongValueCount)
          << status;
      ++failed;
    }
    EXPECT_LE(failed, 1);
    EXPECT_EQ(kshost::GetProgramMemoryStats().blocks_outstanding, before.blocks_outstanding)
        << kshost::ProgramLeakReport();
    EXPECT_EQ(kshost::ObjectsOutstanding(), 0);
    EXPECT_EQ(kshost::GetMemoryStats().blocks_outstanding, 0) << kshost::LeakReport();
    ASSERT_LT(n, 200) << "the sweep does not end";
  }
  EXPECT_GT(points, 0);
}

// The runtime's own fault points reach the program as the operator's status, with nothing made.
TEST_F(ProgramFaultSweep, InterfaceServiceFaultsAreTheOperatorsStatus) {
  Tuple handle;
  OpenTuples open(kscapitest::kProbe);
  ASSERT_EQ(open.Open(handle.out()), H_MSG_TRUE);
  kshost::FailNthNewImage(1);
  Hobject image = nullptr;
  EXPECT_EQ(T_grab_image(&image, handle), kshost::kHostInjectedFault);
  EXPECT_TRUE(kshost::InjectedFaultFired());
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(kshost::ObjectsOutstanding(), 0);
  kshost::FailNthAllocation(1);
  Tuple information, values;
  EXPECT_EQ(T_info_framegrabber(Tuple(kscapitest::kProbe), Tuple("parameters"), information.out(),
                                values.out()),
            kshost::kHostInjectedFault);
  EXPECT_TRUE(kshost::InjectedFaultFired());
  EXPECT_EQ(information.length(), 0);
  EXPECT_EQ(values.length(), 0);
  EXPECT_EQ(T_close_framegrabber(handle), H_MSG_TRUE);
  EXPECT_EQ(kshost::GetMemoryStats().blocks_outstanding, 0);
}

}  // namespace
