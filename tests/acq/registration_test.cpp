// Registration with the host and the instance slots.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "acq/hAcqKestrolane.h"
#include "camlib/camera_library.h"

namespace {

// Gives every test a zeroed record_ and a loaded-library flag of 1, which FGInit needs to succeed.
// g_Instances and g_OpenCameraCount are globals that the fixture leaves alone, so a test sets them
// itself or lets FGInit reset them.
class RegistrationTest : public testing::Test {
 protected:
  void SetUp() override {
    record_ = std::make_unique<FGClass>();
    std::memset(record_.get(), 0, sizeof *record_);
    g_LibraryLoaded = 1;
  }
  void TearDown() override { g_LibraryLoaded = 0; }
  std::unique_ptr<FGClass> record_;
};

TEST_F(RegistrationTest, RefusesWithoutTheCameraLibraryAndChangesNothing) {
  g_LibraryLoaded = 0;
  // A non-zero pattern, so that a refused FGInit that cleared the record would show up as well as
  // one that filled it in.
  std::memset(record_.get(), 0x5A, sizeof *record_);
  g_Instances[7].slot_index = 1234;
  g_OpenCameraCount = 17;
  const auto before = std::make_unique<FGClass>(*record_);

  EXPECT_EQ(FGInit(nullptr, record_.get()), H_MSG_FAIL);
  EXPECT_EQ(std::memcmp(record_.get(), before.get(), sizeof *record_), 0);
  EXPECT_EQ(g_Instances[7].slot_index, 1234);
  EXPECT_EQ(g_OpenCameraCount, 17);
}

TEST_F(RegistrationTest, ResetsEverySlotToZerosAndItsIndex) {
  // Dirties all slots first; otherwise slots that were already zero would hide a reset that
  // skipped them.
  std::memset(g_Instances, 0x77, sizeof g_Instances);
  g_OpenCameraCount = 9;
  ASSERT_EQ(FGInit(nullptr, record_.get()), H_MSG_OK);

  InstanceState zero;
  for (int32_t i = 0; i < FG_MAX_INST; ++i) {
    // memset rather than an initialiser, because memcmp also compares padding bytes. For slot 5
    // the expected image is all zeros except slot_index = 5.
    std::memset(&zero, 0, sizeof zero);
    zero.slot_index = i;
    EXPECT_EQ(std::memcmp(&g_Instances[i], &zero, sizeof zero), 0) << "slot " << i;
  }
  EXPECT_EQ(g_OpenCameraCount, 0);
  EXPECT_EQ(fgClass, record_.get());
}

TEST_F(RegistrationTest, OpenRequestHandsOutTheFirstFreeSlotAndItsCell) {
  ASSERT_EQ(FGInit(nullptr, record_.get()), H_MSG_OK);
  BoardRecord board{};
  // A non-null board marks a slot as taken. Slots 0 to 5 are taken, then 3 is freed, so the search
  // must stop at 3 although 6 and above are free too.
  for (int i = 0; i <= 5; ++i) g_Instances[i].board = &board;
  g_Instances[3].board = nullptr;

  FGInstance instance{};
  EXPECT_EQ(FGOpenRequest(nullptr, &instance), &record_->instance[3]);
  EXPECT_EQ(instance.gen_pointer, &g_Instances[3]);
  // Not claimed: the next request hands out the same slot again.
  FGInstance next{};
  EXPECT_EQ(FGOpenRequest(nullptr, &next), &record_->instance[3]);

  // The slots are global and board is a local, so the pointers are cleared before it goes out of
  // scope.
  for (auto& slot : g_Instances) slot.board = nullptr;
}

TEST_F(RegistrationTest, OpenRequestRefusesWhenFullAndLeavesTheInstanceAlone) {
  ASSERT_EQ(FGInit(nullptr, record_.get()), H_MSG_OK);
  BoardRecord board{};
  for (auto& slot : g_Instances) slot.board = &board;
  FGInstance instance{};
  int marker = 0;
  // A recognisable address: a refusal that set gen_pointer to null would fail the check below.
  instance.gen_pointer = &marker;
  EXPECT_EQ(FGOpenRequest(nullptr, &instance), nullptr);
  EXPECT_EQ(instance.gen_pointer, &marker);

  // Slot 200 is free from here on, yet a count of 256 still refuses. At 255 the same search
  // succeeds and returns the cell with the same index, 200.
  g_Instances[200].board = nullptr;
  g_OpenCameraCount = 256;  // the counter refuses on its own
  EXPECT_EQ(FGOpenRequest(nullptr, &instance), nullptr);
  g_OpenCameraCount = 255;
  EXPECT_EQ(FGOpenRequest(nullptr, &instance), &record_->instance[200]);

  for (auto& slot : g_Instances) slot.board = nullptr;
}

// The lookup-table pair and the callback pair, called with the host's arguments: the table
// reads as empty and nothing else is touched.
TEST_F(RegistrationTest, LookupTableAndCallbackSlots) {
  INT4_8 red[2] = {7, 7};
  INT4_8 green[2] = {8, 8};
  INT4_8 blue[2] = {9, 9};
  HINT length = 99;
  EXPECT_EQ(FGGetEmptyList(nullptr, nullptr, red, green, blue, &length), H_MSG_OK);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(red[0] + green[0] + blue[0], 7 + 8 + 9);
  EXPECT_EQ(FGGetEmptyList(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), H_MSG_OK);
  EXPECT_EQ(SetInstParam(nullptr, nullptr, red, green, blue, 2), H_MSG_OK);
  EXPECT_EQ(red[1] + green[1] + blue[1], 7 + 8 + 9);

  FGInstance instance{};
  char type[] = "exposure_end";
  HAcqCallback callback = nullptr;
  void* context = &instance;
  // Passes the callback and context by value, as a setter would get them; the next call passes
  // their addresses, as a getter would, and both variables must keep their values.
  EXPECT_EQ(FGUnsupported(nullptr, &instance, type, callback, context), H_ERR_FGFNS);
  EXPECT_EQ(FGUnsupported(nullptr, &instance, type, &callback, &context), H_ERR_FGFNS);
  EXPECT_EQ(callback, nullptr);
  EXPECT_EQ(context, &instance);
}

}  // namespace
