// Grabs, grab start, asynchronous grabs, set and get through the operators: the images they
// report and when those go back to the pool, the values passed each way, and their failures.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/host/runtime/host_control.h"
#include "tests/runtime/operators_fixture.h"

namespace {

using kshost::Image;
using kshost::Value;

// Runs an opened instance of the fake interface through its grab, set and get operators and
// compares what comes back with what the fake was told to do. A test scripts the fake through
// fake::behaviour(), opens with OpenOrFail(), calls an operator, then checks the result's status
// and message and what fake::seen() recorded. kshost::ImagesCreated() counts the images not yet
// handed back, so it shows whether a grab, a failure or a close returned them to the pool. The
// script may change between calls on an open instance, because the fake consults it when the
// operator runs.
TEST_F(OperatorsTest, GrabReportsTheInterfacesImages) {
  struct Case {
    int32_t kind;
    int32_t images;
    int32_t bits;
  };
  for (const Case& c : {Case{BYTE_IMAGE, 1, 8}, Case{BYTE_IMAGE, 3, 8}, Case{UINT2_IMAGE, 1, 16}}) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.images << " images");
    fake::Reset();
    fake::behaviour().grab_kind = c.kind;
    fake::behaviour().grab_images = c.images;
    auto instance = OpenOrFail();
    std::vector<Image> images;
    const kshost::Result result = instance->Grab(&images);
    ASSERT_TRUE(result.ok()) << result.message;
    ASSERT_EQ(images.size(), static_cast<size_t>(c.images));
    for (int32_t i = 0; i < c.images; ++i) {
      EXPECT_EQ(images[i].kind, c.kind);
      EXPECT_EQ(images[i].width, fake::behaviour().grab_width);
      EXPECT_EQ(images[i].height, fake::behaviour().grab_height);
      EXPECT_EQ(images[i].num_bits, c.bits);
      ASSERT_NE(images[i].pixels, nullptr);
      // The fake fills image i of the first grab with 1 + i.
      EXPECT_EQ(static_cast<const uint8_t*>(images[i].pixels)[0], 1 + i);
    }
    EXPECT_EQ(instance->images().size(), images.size());
  }
}

TEST_F(OperatorsTest, ImagesStayUntilTheNextGrabWhichReusesTheirMemory) {
  fake::behaviour().grab_images = 2;
  auto instance = OpenOrFail();
  std::vector<Image> first;
  ASSERT_TRUE(instance->Grab(&first).ok());
  // Both images of the first grab are out; a grab that kept its predecessor's images would bring
  // this to 4 in the first pass below.
  EXPECT_EQ(kshost::ImagesCreated(), 2);
  for (int grab = 0; grab < 3; ++grab) {
    std::vector<Image> next;
    ASSERT_TRUE(instance->Grab(&next).ok());
    EXPECT_EQ(kshost::ImagesCreated(), 2) << "the previous grab's images went back";
    ASSERT_EQ(next.size(), 2u);
    // The pool may hand the two buffers out in either order, so both pairings count as reuse. One
    // old buffer given to both images would match neither pairing.
    EXPECT_TRUE((next[0].pixels == first[0].pixels && next[1].pixels == first[1].pixels) ||
                (next[0].pixels == first[1].pixels && next[1].pixels == first[0].pixels))
        << "grab " << grab << " reuses the pooled buffers";
  }
}

TEST_F(OperatorsTest, EachInstanceKeepsItsOwnImages) {
  auto a = OpenOrFail();
  auto b = OpenOrFail();
  ASSERT_TRUE(a->Grab().ok());
  ASSERT_TRUE(b->Grab().ok());
  // One image per grab and two instances give 1 + 1. If the instances shared one list, b's grab
  // would have released a's image and left 1.
  EXPECT_EQ(kshost::ImagesCreated(), 2) << "b's grab leaves a's image alone";
  ASSERT_TRUE(a->Close().ok());
  EXPECT_EQ(kshost::ImagesCreated(), 1) << "a's close hands back a's image";
  EXPECT_EQ(b->images().size(), 1u);
}

TEST_F(OperatorsTest, AFailedGrabHandsBackWhatTheInterfaceCreated) {
  fake::behaviour().grab_images = 2;
  // The grab fails with two images configured, so whatever the interface made before it failed has
  // to be released by the host, as the caller gets no image to hand back.
  fake::behaviour().grab_status = H_ERR_FGTIMEOUT;
  auto instance = OpenOrFail();
  std::vector<Image> images;
  const kshost::Result result = instance->Grab(&images);
  EXPECT_EQ(result.status, H_ERR_FGTIMEOUT);
  // The message is the operator's label, a colon and the text of the status.
  EXPECT_EQ(result.message, "grab: Timeout while grabbing an image");
  EXPECT_TRUE(images.empty());
  EXPECT_TRUE(instance->images().empty());
  EXPECT_EQ(kshost::ImagesCreated(), 0);
}

TEST_F(OperatorsTest, ImagesCreatedButNotReportedGoBack) {
  fake::behaviour().grab_images = 3;
  // Three images are created and one is reported. The other two are unknown to the caller, so the
  // host returns them at once and 3 - 2 = 1 stays out.
  fake::behaviour().grab_reported = 1;
  auto instance = OpenOrFail();
  std::vector<Image> images;
  ASSERT_TRUE(instance->Grab(&images).ok());
  EXPECT_EQ(images.size(), 1u);
  EXPECT_EQ(kshost::ImagesCreated(), 1);
}

TEST_F(OperatorsTest, ACountBeyondTheImageArrayIsTheInterfacesFault) {
  // The count is checked before it is used as a length. The status is the host's own, since the
  // interface itself reported no failure.
  fake::behaviour().grab_reported = 9;
  auto instance = OpenOrFail();
  const kshost::Result result = instance->Grab();
  EXPECT_EQ(result.status, kshost::kHostBadInterfaceAnswer);
  EXPECT_EQ(kshost::ImagesCreated(), 0);
}

TEST_F(OperatorsTest, SweepOverNewImageFailuresLeavesNoImageBehind) {
  fake::behaviour().grab_images = 3;
  auto instance = OpenOrFail();
  int failing_runs = 0;
  // The loop has no upper bound: it ends with the first run in which the armed fault does not
  // fire. With three images per grab, n = 1, 2 and 3 fail and n = 4 runs through.
  for (int n = 1;; ++n) {
    kshost::FailNthNewImage(n);
    const kshost::Result result = instance->Grab();
    if (!kshost::InjectedFaultFired()) {
      EXPECT_TRUE(result.ok()) << result.message;
      break;
    }
    ++failing_runs;
    EXPECT_EQ(result.status, kshost::kHostInjectedFault) << "failure point " << n;
    // Images made before the failing one must go back too: at n = 3 two already exist when the
    // third is refused.
    EXPECT_EQ(kshost::ImagesCreated(), 0) << "failure point " << n;
  }
  // The fault armed for the fourth image is still pending, as the last grab asked for three.
  // Arming with 0 clears it.
  kshost::FailNthNewImage(0);
  EXPECT_EQ(failing_runs, 3);
}

TEST_F(OperatorsTest, GrabStartAndAsynchronousGrabPassTheirMaximumDelay) {
  auto instance = OpenOrFail();
  ASSERT_TRUE(instance->GrabStart(-1.0).ok());
  // A negative delay reaches the interface unchanged. Both operators record into the same
  // max_delay, so it is read after each call.
  EXPECT_DOUBLE_EQ(fake::seen().max_delay, -1.0);
  std::vector<Image> images;
  ASSERT_TRUE(instance->GrabAsync(250.0, &images).ok());
  EXPECT_DOUBLE_EQ(fake::seen().max_delay, 250.0);
  EXPECT_EQ(images.size(), 1u);

  fake::behaviour().grab_start_status = H_ERR_FGFNS;
  EXPECT_EQ(instance->GrabStart(0).message, "grab start: " + kshost::StatusText(H_ERR_FGFNS));
  // The start and the grab take their failures from separate fields, so each message can be
  // matched to its own operator label.
  fake::behaviour().grab_status = H_ERR_FGNV;
  const kshost::Result result = instance->GrabAsync(0, &images);
  EXPECT_EQ(result.status, H_ERR_FGNV);
  EXPECT_EQ(result.message, "asynchronous grab: " + kshost::StatusText(H_ERR_FGNV));
  // The image of the earlier successful asynchronous grab was still out. The failed grab released
  // it as well, which brings the count to 0 and not 1.
  EXPECT_EQ(kshost::ImagesCreated(), 0);
}

TEST_F(OperatorsTest, SetPassesEachValueAsOneCell) {
  auto instance = OpenOrFail();
  struct Case {
    const char* name;
    std::vector<Value> values;
  };
  // One case for each kind of cell, then a list that mixes them. Each literal spells out the type
  // its cell is to have.
  const Case cases[] = {
      {"grab_timeout", {int64_t{5000}}},
      {"gain", {2.25}},
      {"color_space", {std::string("BGR24")}},
      {"roi", {int64_t{1}, 2.5, std::string("three")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A single value goes in as a Value, several as a vector. The fake records both as a list of
    // cells, so the same comparison serves both.
    const kshost::Result result = c.values.size() == 1 ? instance->SetParam(c.name, c.values[0])
                                                       : instance->SetParam(c.name, c.values);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(fake::seen().set_name, c.name);
    EXPECT_EQ(fake::seen().set_values, c.values);
  }
}

TEST_F(OperatorsTest, SetReportsTheInterfacesRefusalAndRefusesNoValue) {
  auto instance = OpenOrFail();
  fake::behaviour().set_status = H_ERR_FGPARV;
  kshost::Result result = instance->SetParam("gain", Value(99.0));
  EXPECT_EQ(result.status, H_ERR_FGPARV);
  EXPECT_EQ(result.message, "set gain: Parameter value not accepted");
  // The fake is still set to answer H_ERR_FGPARV, so the different status shows that the host
  // refused the empty list itself.
  result = instance->SetParam("gain", std::vector<Value>{});
  EXPECT_EQ(result.status, kshost::kHostInvalidArgument);
}

TEST_F(OperatorsTest, GetReturnsTheCellsTheInterfaceWrote) {
  auto instance = OpenOrFail();
  struct Case {
    const char* name;
    std::vector<Value> values;
  };
  // The fake answers these parameter names with fixed cells; the last one checks that a list keeps
  // its order and the type of each cell.
  const Case cases[] = {
      {"int", {int64_t{42}}},
      {"float", {2.5}},
      {"text", {std::string("hello")}},
      {"list", {int64_t{1}, std::string("two"), 3.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Value> values;
    const kshost::Result result = instance->GetParam(c.name, &values);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(values, c.values);
  }
}

TEST_F(OperatorsTest, GetFailuresComeWithTheirText) {
  auto instance = OpenOrFail();
  // Filled beforehand, so that a failed get that cleared or overwrote the output would show.
  std::vector<Value> values = {int64_t{7}};
  kshost::Result result = instance->GetParam("no_such_parameter", &values);
  EXPECT_EQ(result.status, H_ERR_FGPARAM);
  EXPECT_EQ(result.message, "get no_such_parameter: Unknown parameter");
  EXPECT_EQ(values, std::vector<Value>{int64_t{7}}) << "a failed get leaves the output alone";
  // Here the fake's answer is at fault, not the request, so the host's own status comes back in
  // place of one from the interface.
  result = instance->GetParam("too_many", &values);
  EXPECT_EQ(result.status, kshost::kHostBadInterfaceAnswer);
}

TEST_F(OperatorsTest, AMissingSlotIsReportedNotCalled) {
  auto instance = OpenOrFail();
  // The slots are emptied after the open, so the instance has to test the record at the time of
  // the call. Without that test the call would go through a null pointer.
  record().GetParam = nullptr;
  record().GrabAsync = nullptr;
  std::vector<Value> values;
  EXPECT_EQ(instance->GetParam("int", &values).status, kshost::kHostMissingOperation);
  EXPECT_EQ(instance->GrabAsync(0).status, kshost::kHostMissingOperation);
}

}  // namespace
