// Error processing, error printing and call tracing: what the interface tells the host is
// recorded as it was said, and the host answers what the test chose.
#include <gtest/gtest.h>

#include "host/host_services.h"
#include "sim/host/runtime/host_control.h"
#include "tests/runtime/host_services_fixture.h"

namespace {

using ErrorTraceTest = HostServicesTest;

// The chosen answer holds for every later call until it is changed or reset, and it has no
// influence on what is recorded.
TEST_F(ErrorTraceTest, ProcessErrRecordsTheCallAndAnswersTheChosenStatus) {
  EXPECT_EQ(HProcessErr("HXAlloc(proc_id,size,&p)", 9, 120, "hAcqKestrolane"), H_MSG_OK);
  kshost::SetProcessErrAnswer(H_ERR_FGPARV);
  EXPECT_EQ(HProcessErr("HNewImage(...)", 6, 130, "other"), H_ERR_FGPARV);
  // Null texts are accepted and recorded as empty strings, which the checks on errors[2] confirm.
  EXPECT_EQ(HProcessErr(nullptr, 7, 0, nullptr), H_ERR_FGPARV);

  const std::vector<kshost::ProcessedError> errors = kshost::ProcessedErrors();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].text, "HXAlloc(proc_id,size,&p)");
  EXPECT_EQ(errors[0].status, 9);
  EXPECT_EQ(errors[0].line, 120);
  EXPECT_EQ(errors[0].file, "hAcqKestrolane");
  EXPECT_EQ(errors[1].file, "other");
  EXPECT_EQ(errors[2].text, "");
  EXPECT_EQ(errors[2].file, "");

  // A reset does two things here: it empties the record and puts the answer back to H_MSG_OK.
  kshost::ResetServices();
  EXPECT_TRUE(kshost::ProcessedErrors().empty());
  EXPECT_EQ(HProcessErr("x", 9, 1, "f"), H_MSG_OK) << "reset restores the answer 2";
}

// The first message comes before the switch is set, so it must reach neither standard error nor
// the record. Capturing starts ahead of it, otherwise a wrongly printed message would go
// unnoticed.
TEST_F(ErrorTraceTest, ErrorMessagesArePrintedAndRecordedOnlyWhileLowErrorIsSet) {
  testing::internal::CaptureStderr();
  IOPrintErrorMessage("silent");
  kshost::SetDoLowError(1);
  EXPECT_EQ(HDoLowError, 1);
  IOPrintErrorMessage("Generic parameter accepts only string values!");
  // Fetching the text also ends the capture. The newline in the expected output is added by the
  // runtime, and the recorded message lacks it.
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "Generic parameter accepts only string values!\n");
  EXPECT_EQ(kshost::PrintedErrors(),
            std::vector<std::string>{"Generic parameter accepts only string values!"});
}

TEST_F(ErrorTraceTest, TheSpySwitchFollowsTheControl) {
  EXPECT_FALSE(IOGetSpyProcCallSwitch());
  kshost::SetSpyProcCall(true);
  EXPECT_TRUE(IOGetSpyProcCallSwitch());
  kshost::ResetServices();
  EXPECT_FALSE(IOGetSpyProcCallSwitch());
}

TEST_F(ErrorTraceTest, SpyCallsAreLoggedInOrderAndClearedOnRequest) {
  kshost::SetSpyProcCall(true);
  IOSpyProcCall("HXAlloc(proc_id,size,&p)", 10, "hAcqKestrolane");
  IOSpyProcCall("HNewImage(proc_id,&image,1,w,h)", 20, "hAcqKestrolane");
  // The log is copied here, so the effect of clearing it can only be seen by asking for it again.
  std::vector<kshost::TraceRecord> log = kshost::TraceLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, "HXAlloc(proc_id,size,&p)");
  EXPECT_EQ(log[0].line, 10);
  EXPECT_EQ(log[0].file, "hAcqKestrolane");
  EXPECT_EQ(log[1].line, 20);
  kshost::ClearTraceLog();
  EXPECT_TRUE(kshost::TraceLog().empty());
}

// The print switch affects standard error alone: the call made before it is logged but not shown.
// A printed line has the form trace file:line text.
TEST_F(ErrorTraceTest, TracePrintShowsEachCallOnStandardError) {
  testing::internal::CaptureStderr();
  IOSpyProcCall("quiet", 1, "f");
  kshost::SetTracePrint(true);
  IOSpyProcCall("HFgGetDefaults(proc_id,fgClass,values,numValues)", 77, "hAcqKestrolane");
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "trace hAcqKestrolane:77 HFgGetDefaults(proc_id,fgClass,values,numValues)\n");
  EXPECT_EQ(kshost::TraceLog().size(), 2u) << "printing or not, every call is logged";
}

}  // namespace
