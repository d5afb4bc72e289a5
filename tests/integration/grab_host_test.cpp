// What a grab asks of the host through the real module: host global 64 saved, cleared and
// restored around the image creation on every exit, failures of the host's services, and the
// texts the host's call tracing is given.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "tests/integration/grab_fixture.h"

namespace {

using kstest::grab::kColourCamera;
using kstest::grab::kGrayCamera;

constexpr int32_t kSavedGlobal = 7;  // not the host's start value, so a restore shows
constexpr Herror kProcessedStatus = 5555;
constexpr int32_t kNotReported = -1;

constexpr const char* kSaveText = "HAccessGlVar(proc_id,64,1,&save,(double)0,(char *)0,(Hkey)0,0)";
constexpr const char* kClearText = "HAccessGlVar(proc_id,64,0,0,(double)0,(char *)0,(Hkey)0,0)";
constexpr const char* kRestoreText =
    "HAccessGlVar(proc_id,64,0,0,(double)save,(char *)0,(Hkey)0,0)";
constexpr const char* kExtractText =
    "ExtractChannelsFromRGB24 (fginst, pRGBuffer, image[0].pixel.b, image[1].pixel.b, "
    "image[2].pixel.b)";
constexpr const char* kGrabText = "FGGrab(proc_id, fginst, image, num_image)";
constexpr const char* kSourceFile = "hAcqKestrolane";

class GrabHostTest : public kstest::grab::GrabTest {
 protected:
  static std::vector<std::string> TracedTexts() {
    std::vector<std::string> texts;
    for (const auto& record : kshost::TraceLog()) texts.push_back(record.text);
    return texts;
  }
  static std::vector<std::string> ProcessedTexts() {
    std::vector<std::string> texts;
    for (const auto& error : kshost::ProcessedErrors()) texts.push_back(error.text);
    return texts;
  }
};

// Every way out of a grab past the frame wait, with error processing answering a status of its
// own: which status the grab answers, whether error processing saw the failure, what global 64
// holds afterwards, how many images exist and the count reported.
struct ExitCase {
  const char* what;
  int camera;
  std::function<void(FGInstance*)> arrange;
  Herror status;
  std::vector<std::string> processed;  // texts given to error processing
  int32_t global_after;
  int64_t images;
  int32_t count;  // the number of images reported, or kNotReported
};
void PrintTo(const ExitCase& c, std::ostream* out) {
  *out << c.what;
}

class GrabExitTest : public GrabHostTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(GrabExitTest, AnswersAndRestoresGlobal64) {
  const ExitCase& c = GetParam();
  FGInstance* instance = OpenOn(c.camera);
  kshost::SetGlobal(HGInitNewImage, kSavedGlobal);
  kshost::SetProcessErrAnswer(kProcessedStatus);
  instance->async_grab = true;  // only a success clears it
  c.arrange(instance);

  EXPECT_EQ(Grab(instance), c.status);
  EXPECT_EQ(ProcessedTexts(), c.processed);
  EXPECT_EQ(kshost::GetGlobal(HGInitNewImage), c.global_after);
  EXPECT_EQ(kshost::ImagesCreated(), c.images);
  EXPECT_EQ(count_, c.count == kNotReported ? kNoCount : c.count);
  EXPECT_EQ(instance->async_grab, c.status != H_MSG_OK);
  EXPECT_EQ(KsSimOutstandingBuffers(c.camera), 0) << "the raw frame went back";
}

const auto kNothing = [](FGInstance*) {};
const auto kBits = [](int32_t bits) {
  return [bits](FGInstance* instance) { instance->bits_per_channel = bits; };
};

INSTANTIATE_TEST_SUITE_P(
    Exits, GrabExitTest,
    testing::Values(
        ExitCase{"gray_success", kGrayCamera, kNothing, H_MSG_OK, {}, kSavedGlobal, 1, 1},
        ExitCase{"colour_success", kColourCamera, kNothing, H_MSG_OK, {}, kSavedGlobal, 3, 3},
        ExitCase{"bits_17", kGrayCamera, kBits(17), H_MSG_FAIL, {}, kSavedGlobal, 0, 1},
        ExitCase{"bits_32_colour", kColourCamera, kBits(32), H_MSG_FAIL, {}, kSavedGlobal, 0, 3},
        ExitCase{"bits_int_max", kGrayCamera, kBits(INT32_MAX), H_MSG_FAIL, {}, kSavedGlobal, 0, 1},
        ExitCase{"first_new_image_fails",
                 kGrayCamera,
                 [](FGInstance*) { kshost::FailNthNewImage(1); },
                 kshost::kHostInjectedFault,
                 {},
                 kSavedGlobal,
                 0,
                 1},
        ExitCase{"third_colour_plane_fails",
                 kColourCamera,
                 [](FGInstance*) { kshost::FailNthNewImage(3); },
                 kshost::kHostInjectedFault,
                 {},
                 kSavedGlobal,
                 2,
                 3},
        ExitCase{"save_fails",
                 kGrayCamera,
                 [](FGInstance*) { kshost::FailNthGlobalAccess(1); },
                 kProcessedStatus,
                 {kSaveText},
                 kSavedGlobal,
                 0,
                 kNotReported},
        ExitCase{"clear_fails",
                 kColourCamera,
                 [](FGInstance*) { kshost::FailNthGlobalAccess(2); },
                 kProcessedStatus,
                 {kClearText},
                 kSavedGlobal,
                 0,
                 kNotReported},
        ExitCase{"restore_fails",
                 kGrayCamera,
                 [](FGInstance*) { kshost::FailNthGlobalAccess(3); },
                 kProcessedStatus,
                 {kRestoreText},
                 0,
                 1,
                 1},
        ExitCase{"restore_fails_after_bits_refusal",
                 kGrayCamera,
                 [](FGInstance* instance) {
                   instance->bits_per_channel = 17;
                   kshost::FailNthGlobalAccess(3);
                 },
                 kProcessedStatus,
                 {kRestoreText},
                 0,
                 0,
                 1}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.what); });

// When error processing keeps the failing status, the grab answers the service's own status.
TEST_F(GrabHostTest, FailingGlobalAccessAnswersItsOwnStatusWhenProcessingKeepsIt) {
  for (int nth = 1; nth <= 3; ++nth) {
    SCOPED_TRACE(nth);
    FGInstance* instance = OpenOn(kGrayCamera);
    kshost::FailNthGlobalAccess(nth);
    EXPECT_EQ(Grab(instance), kshost::kHostInjectedFault);
    ASSERT_EQ(kshost::ProcessedErrors().size(), static_cast<size_t>(nth));
    EXPECT_EQ(kshost::ProcessedErrors().back().status, kshost::kHostInjectedFault);
    EXPECT_EQ(kshost::ProcessedErrors().back().file, kSourceFile);
    ASSERT_EQ(Close(instance), H_MSG_OK);
  }
}

// With call tracing on, the guarded calls are announced with their texts and the source file, in
// the order they are made; without it nothing is announced.
TEST_F(GrabHostTest, TracingAnnouncesTheGuardedCalls) {
  struct Case {
    const char* what;
    int camera;
    bool asynchronous;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"gray", kGrayCamera, false, {kSaveText, kClearText, kRestoreText}},
      {"colour", kColourCamera, false, {kSaveText, kClearText, kRestoreText, kExtractText}},
      {"asynchronous colour",
       kColourCamera,
       true,
       {kGrabText, kSaveText, kClearText, kRestoreText, kExtractText}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FGInstance* instance = OpenOn(c.camera);
    kshost::SetSpyProcCall(true);
    kshost::ClearTraceLog();
    if (c.asynchronous) {
      ASSERT_EQ(record().GrabStartAsync(proc_id(), instance, 1.0), H_MSG_OK);
      ASSERT_EQ(GrabAsync(instance), H_MSG_OK);
    } else {
      ASSERT_EQ(Grab(instance), H_MSG_OK);
    }
    EXPECT_EQ(TracedTexts(), c.texts);
    for (const auto& traced : kshost::TraceLog()) {
      EXPECT_EQ(traced.file, kSourceFile) << traced.text;
      EXPECT_GT(traced.line, 0) << traced.text;
    }

    kshost::SetSpyProcCall(false);
    kshost::ClearTraceLog();
    ASSERT_EQ(Grab(instance), H_MSG_OK);
    EXPECT_TRUE(kshost::TraceLog().empty());
    ASSERT_EQ(Close(instance), H_MSG_OK);
  }
}

// A failure of the grab inside the asynchronous grab goes through error processing with the
// guarded call's text, and the asynchronous grab answers what processing makes of it.
TEST_F(GrabHostTest, AsyncGrabProcessesTheInnerGrabsFailure) {
  FGInstance* instance = OpenOn(kGrayCamera);
  ASSERT_EQ(CameraSetTriggerMode(HandleOf(instance), kTriggerHardware), 0);
  StateOf(instance).grab_timeout_ms = 20;
  ASSERT_EQ(record().GrabStartAsync(proc_id(), instance, 1.0), H_MSG_OK);
  kshost::SetProcessErrAnswer(kProcessedStatus);

  EXPECT_EQ(GrabAsync(instance), kProcessedStatus);
  ASSERT_EQ(kshost::ProcessedErrors().size(), 1u);
  EXPECT_EQ(kshost::ProcessedErrors()[0].text, kGrabText);
  EXPECT_EQ(kshost::ProcessedErrors()[0].status, H_ERR_FGTIMEOUT);
  EXPECT_TRUE(instance->async_grab) << "a failed grab leaves the flag set";
}

}  // namespace
