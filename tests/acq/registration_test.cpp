// Registration with the host and the instance slots.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "acq/hAcqKestrolane.h"
#include "camlib/camera_library.h"

namespace {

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
  std::memset(record_.get(), 0x5A, sizeof *record_);
  g_Instances[7].slot_index = 1234;
  g_OpenCameraCount = 17;
  const auto before = std::make_unique<FGClass>(*record_);

  EXPECT_EQ(FGInit(nullptr, record_.get()), H_ERR_WRONG_SETUP);
  EXPECT_EQ(std::memcmp(record_.get(), before.get(), sizeof *record_), 0);
  EXPECT_EQ(g_Instances[7].slot_index, 1234);
  EXPECT_EQ(g_OpenCameraCount, 17);
}

TEST_F(RegistrationTest, ResetsEverySlotToZerosAndItsIndex) {
  std::memset(g_Instances, 0x77, sizeof g_Instances);
  g_OpenCameraCount = 9;
  ASSERT_EQ(FGInit(nullptr, record_.get()), H_MSG_OK);

  InstanceState zero;
  for (int32_t i = 0; i < kFgMaxInstances; ++i) {
    std::memset(&zero, 0, sizeof zero);
    zero.slot_index = i;
    EXPECT_EQ(std::memcmp(&g_Instances[i], &zero, sizeof zero), 0) << "slot " << i;
  }
  EXPECT_EQ(g_OpenCameraCount, 0);
  EXPECT_EQ(fgClass, record_.get());
}

TEST_F(RegistrationTest, FillsIdentityLimitsSlotsAndDefaults) {
  record_->num_instances = 5;
  ASSERT_EQ(FGInit(nullptr, record_.get()), H_MSG_OK);
  const FGClass& r = *record_;
  EXPECT_EQ(r.interface_version, 1300);
  EXPECT_TRUE(r.available);
  EXPECT_EQ(r.num_instances, 0);
  EXPECT_EQ(r.max_instances, 256);

  EXPECT_EQ(r.OpenRequest, &FGOpenRequest);
  EXPECT_EQ(r.Open, &FGOpen);
  EXPECT_EQ(r.Close, &FGClose);
  EXPECT_EQ(r.Grab, &FGGrab);
  EXPECT_EQ(r.GrabStart, &FGGrabStart);
  EXPECT_EQ(r.GrabAsync, &FGGrabAsync);
  EXPECT_EQ(r.GrabData, &FGGrabData);
  EXPECT_EQ(r.GrabDataAsync, &FGGrabDataAsync);
  EXPECT_EQ(r.Info, &FGInfo);
  EXPECT_EQ(r.SetParam, &FGSetParam);
  EXPECT_EQ(r.GetParam, &FGGetParam);
  EXPECT_EQ(r.SetInstParam, &SetInstParam);
  EXPECT_EQ(r.GetList, &FGGetEmptyList);
  EXPECT_EQ(r.Reserved1, &FGUnsupported);
  EXPECT_EQ(r.Reserved2, &FGUnsupported);

  EXPECT_EQ(r.horizontal_resolution, 1);
  EXPECT_EQ(r.vertical_resolution, 1);
  EXPECT_EQ(r.image_width, 0);
  EXPECT_EQ(r.image_height, 0);
  EXPECT_EQ(r.start_row, 0);
  EXPECT_EQ(r.start_col, 0);
  EXPECT_EQ(r.field, 4);
  EXPECT_EQ(r.bits_per_channel, 8);
  EXPECT_STREQ(r.color_space, "Gray");
  EXPECT_EQ(r.gain, 1.0f);
  EXPECT_FALSE(r.external_trigger);
  EXPECT_STREQ(r.camera_type, "auto");
  EXPECT_STREQ(r.device, "0");
  EXPECT_EQ(r.port, 0);
  EXPECT_EQ(r.line_in, 0);
}

TEST_F(RegistrationTest, OpenRequestHandsOutTheFirstFreeSlotAndItsCell) {
  ASSERT_EQ(FGInit(nullptr, record_.get()), H_MSG_OK);
  BoardRecord board{};
  for (int i = 0; i <= 5; ++i) g_Instances[i].board = &board;
  g_Instances[3].board = nullptr;

  FGInstance instance{};
  EXPECT_EQ(FGOpenRequest(nullptr, &instance), &record_->instance[3]);
  EXPECT_EQ(instance.interface_state, &g_Instances[3]);
  // Not claimed: the next request hands out the same slot again.
  FGInstance next{};
  EXPECT_EQ(FGOpenRequest(nullptr, &next), &record_->instance[3]);

  for (auto& slot : g_Instances) slot.board = nullptr;
}

TEST_F(RegistrationTest, OpenRequestRefusesWhenFullAndLeavesTheInstanceAlone) {
  ASSERT_EQ(FGInit(nullptr, record_.get()), H_MSG_OK);
  BoardRecord board{};
  for (auto& slot : g_Instances) slot.board = &board;
  FGInstance instance{};
  int marker = 0;
  instance.interface_state = &marker;
  EXPECT_EQ(FGOpenRequest(nullptr, &instance), nullptr);
  EXPECT_EQ(instance.interface_state, &marker);

  g_Instances[200].board = nullptr;
  g_OpenCameraCount = 256;  // the counter refuses on its own
  EXPECT_EQ(FGOpenRequest(nullptr, &instance), nullptr);
  g_OpenCameraCount = 255;
  EXPECT_EQ(FGOpenRequest(nullptr, &instance), &record_->instance[200]);

  for (auto& slot : g_Instances) slot.board = nullptr;
}

TEST_F(RegistrationTest, TrivialSlots) {
  int32_t count = 99;
  Hcpar* values = reinterpret_cast<Hcpar*>(0x1234);
  int32_t reserved = 42;
  EXPECT_EQ(FGGetEmptyList(nullptr, nullptr, "x", &values, &reserved, &count), H_MSG_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(values, reinterpret_cast<Hcpar*>(0x1234));
  EXPECT_EQ(reserved, 42);
  EXPECT_EQ(SetInstParam(nullptr), H_MSG_OK);
  EXPECT_EQ(FGUnsupported(nullptr, nullptr), H_ERR_FGF);
  FGInstance instance{};
  EXPECT_EQ(FGUnsupported(reinterpret_cast<Hproc_handle>(1), &instance), H_ERR_FGF);
}

}  // namespace
