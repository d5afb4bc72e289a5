// Opening and closing cameras through the real module, with the simulated library's call log as
// the witness of what was sent to the camera.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "camlib/camera_api.h"
#include "sim/host/runtime/host_control.h"
#include "tests/support/module_fixture.h"

namespace {

using kstest::OpenArgs;

constexpr const char* kColorName = "KS-C1280";      // built-in camera 0: colour, 1280 x 1024
constexpr const char* kMonoName = "KS-M1440@ETH1";  // built-in camera 1: mono, 12 bits

// "C" and 3 make "C3": appended to a fresh string, since GCC 12 at -O3 takes a short literal put
// in front of, or assigned over, a string's text for an overlapping copy (-Wrestrict).
std::string Numbered(const char* prefix, int number) {
  std::string name = prefix;
  name += std::to_string(number);
  return name;
}

class OpenCloseTest : public kstest::ModuleTest {
 protected:
  // Returns the argument text of each logged call of one function, in log order. The list is empty
  // when the function was not called, so check the count before taking an element.
  static std::vector<std::string> Arguments(const std::string& function) {
    std::vector<std::string> arguments;
    for (const auto& call : Calls(function)) arguments.push_back(call.arguments);
    return arguments;
  }
  static size_t CountOf(const std::string& function) { return Calls(function).size(); }
  // The next open-request's slot, without opening anything.
  int32_t NextSlot() {
    // Asks for a slot with a zeroed throwaway record and never opens it, so repeated probes give
    // the same answer. A null answer, as from a full table, becomes -1; otherwise the index is
    // read from the state of the probe.
    FGInstance probe{};
    return record().OpenRequest(proc_id(), &probe) == nullptr ? -1 : StateOf(&probe).slot_index;
  }
  // Blocks taken from the host and not yet given back; 0 after a close or a refused open means
  // that nothing leaked.
  static int64_t HostBlocks() { return kshost::GetMemoryStats().blocks_outstanding; }
};

TEST_F(OpenCloseTest, DefaultOpensTheFirstCameraAndNamesIt) {
  for (const char* text : {"default", "DEFAULT", "Default"}) {
    SCOPED_TRACE(text);
    OpenArgs args;
    args.device = text;
    FGInstance* instance = nullptr;
    ASSERT_EQ(Open(args, &instance), H_MSG_OK);
    // The word "default" is replaced by the camera's own name in the instance as well as in the
    // board record, whatever its spelling.
    EXPECT_STREQ(instance->device, kColorName);
    EXPECT_STREQ(StateOf(instance).board->camera_name, kColorName);
    EXPECT_STREQ(StateOf(instance).device.friendly_name, "KS-C1280");
    // The next spelling opens the same camera, so it has to be released first.
    ASSERT_EQ(Close(instance), H_MSG_OK);
  }
}

TEST_F(OpenCloseTest, DeviceNamesMatchWithoutRegardToCase) {
  OpenArgs args;
  args.device = "ks-m1440@eth1";
  args.bits_per_channel = 12;
  FGInstance* instance = nullptr;
  ASSERT_EQ(Open(args, &instance), H_MSG_OK);
  EXPECT_STREQ(instance->device, "ks-m1440@eth1") << "the text stays as the host wrote it";
  // The instance keeps the host's spelling, so the serial number is what shows which camera was
  // matched.
  EXPECT_STREQ(StateOf(instance).device.serial_number, "KSM0002");
  EXPECT_EQ(instance->width_max, 1440);
  EXPECT_EQ(instance->height_max, 1080);
}

TEST_F(OpenCloseTest, NoCameraOrNoMatchingNameIsRefusedBeforeAnyInitialisation) {
  OpenArgs unknown;
  // The real name plus one letter: a comparison that stopped at the end of the camera's name would
  // accept it.
  unknown.device = kMonoName + std::string("x");
  EXPECT_EQ(Open(unknown), H_ERR_FGWD);
  EXPECT_EQ(CountOf("CameraInit"), 0u);

  // With no device at all the default arguments fail with the same status as an unknown name.
  KsSimSetDeviceRecords(nullptr, 0);
  EXPECT_EQ(Open(OpenArgs{}), H_ERR_FGWD);
  EXPECT_EQ(CountOf("CameraInit"), 0u);
  EXPECT_TRUE(TakeMessageBoxes().empty());
  EXPECT_EQ(NextSlot(), 0) << "the slot stays free";
}

TEST_F(OpenCloseTest, LibraryRefusalsOfEnumerationOrInitialisationAnswer5302) {
  for (const char* function : {"CameraEnumerateDevice", "CameraInit"}) {
    SCOPED_TRACE(function);
    KsSimInjectStatus(function, -1, 1, 0);
    FGInstance* instance = nullptr;
    EXPECT_EQ(Open(OpenArgs{}, &instance), H_ERR_FGWD);
    // The record is handed back even when the open fails, so its state can be inspected for
    // leftovers.
    EXPECT_EQ(StateOf(instance).camera_handle, 0);
    EXPECT_EQ(StateOf(instance).board, nullptr);
    // Without this the failure injected for one function could reach the pass that tests the
    // other.
    KsSimClearInjections();
  }
  EXPECT_EQ(HostBlocks(), 0);
}

TEST_F(OpenCloseTest, SuccessfulOpenLeavesAStreamingCameraAndFilledRecords) {
  OpenArgs args;
  args.start_col = 10;
  args.start_row = 4;
  FGInstance* instance = nullptr;
  ASSERT_EQ(Open(args, &instance), H_MSG_OK);
  const InstanceState& s = StateOf(instance);

  EXPECT_GT(s.camera_handle, 0);
  // No size was given, so the start offset is taken off both sides: 1280 - 2 * 10 = 1260 columns
  // and 1024 - 2 * 4 = 1016 rows.
  EXPECT_EQ(instance->image_width, 1280 - 20);
  EXPECT_EQ(instance->image_height, 1024 - 8);
  EXPECT_EQ(instance->horizontal_resolution, 1280);
  EXPECT_EQ(instance->vertical_resolution, 1024);
  EXPECT_EQ(instance->width_max, 1280);
  EXPECT_EQ(instance->height_max, 1024);
  EXPECT_EQ(instance->num_channels, 1);
  EXPECT_EQ(instance->mode, 0);
  EXPECT_FALSE(instance->async_grab);

  EXPECT_EQ(s.grab_timeout_ms, 1000);
  EXPECT_EQ(s.frame_buffer_count, 1);
  // The camera is already streaming after CameraPlay, yet this flag stays false: opening alone
  // does not count as a started acquisition.
  EXPECT_FALSE(s.acquisition_started);
  EXPECT_STREQ(s.input0_mode, "TriggerInput");
  EXPECT_STREQ(s.output0_mode, "StrobeOutput");
  EXPECT_STREQ(s.output1_mode, "GPOutput");
  EXPECT_EQ(s.pwm_period[0], 1000u);
  EXPECT_EQ(s.pwm_period[1], 1000u);
  EXPECT_EQ(s.pwm_duty[0], 50u);
  EXPECT_EQ(s.pwm_duty[1], 50u);
  EXPECT_EQ(s.capability.sensor_width, 1280);
  ASSERT_NE(s.board, nullptr);
  EXPECT_NE(s.board->BoardFrameBuffer[0], nullptr);
  // The buffer must hold three bytes per pixel plus 1024, here 3933184 bytes, even though this
  // open delivers one 8-bit channel.
  EXPECT_GE(s.board->frame_buffer_bytes, size_t{1280} * 1024 * 3 + 1024);

  // The whole sequence is compared, order included: the capability is read only after CameraInit,
  // and the output format is set before CameraPlay starts the stream. A library call added to the
  // open has to be added here too.
  const std::vector<std::string> expected = {"CameraEnumerateDevice",
                                             "CameraInit",
                                             "CameraGetCapability",
                                             "CameraGetImageResolution",
                                             "CameraGetEnumInfo",
                                             "CameraSetIspOutFormat",
                                             "CameraPlay"};
  EXPECT_EQ(CallNames(), expected);
  const std::string handle = std::to_string(s.camera_handle);
  EXPECT_EQ(Arguments("CameraSetIspOutFormat"),
            std::vector<std::string>{handle + ", " + std::to_string(kOutputGray8)});
}

TEST_F(OpenCloseTest, OutputFormatFollowsColourSpaceAndBits) {
  struct Case {
    const char* device;
    const char* color_space;
    int32_t bits;
    int32_t channels;
    uint32_t format;
  };
  // Colour space names match in any case. "raw" gives the same output as "Gray", 10 and 12 bits
  // share the 16-bit grey format, and only BGR24 yields three channels. The deeper rows use the
  // mono camera because the colour one has no 10-bit media type.
  const Case cases[] = {
      {kColorName, "Gray", 8, 1, kOutputGray8},  {kColorName, "raw", 8, 1, kOutputGray8},
      {kColorName, "bgr24", 8, 3, kOutputBgr24}, {kMonoName, "Gray", 10, 1, kOutputGray16},
      {kMonoName, "GRAY", 12, 1, kOutputGray16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.color_space) + " " + std::to_string(c.bits));
    // Cleared on each pass, so the single CameraSetIspOutFormat call expected below belongs to
    // this open.
    ClearCalls();
    OpenArgs args;
    args.device = c.device;
    args.color_space = c.color_space;
    args.bits_per_channel = c.bits;
    FGInstance* instance = nullptr;
    ASSERT_EQ(Open(args, &instance), H_MSG_OK);
    EXPECT_EQ(instance->num_channels, c.channels);
    // Must be an ASSERT, as the next check reads element 0.
    ASSERT_EQ(CountOf("CameraSetIspOutFormat"), 1u);
    EXPECT_EQ(Arguments("CameraSetIspOutFormat")[0],
              std::to_string(StateOf(instance).camera_handle) + ", " + std::to_string(c.format));
    ASSERT_EQ(Close(instance), H_MSG_OK);
  }
  EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(OpenCloseTest, RefusedValuesReleaseTheCameraWithOrWithoutABox) {
  const std::string bits_box =
      "\tThe bit per channel is not set correctly!For RGB24 bit per channel is 8.";
  const std::string trigger_box = "\tExternal trigger is not surpported by this camera";
  struct Case {
    const char* name;
    OpenArgs args;
    Herror status;
    std::vector<std::string> boxes;
  };
  // Applies one change to fresh default arguments, so each row shows just the values that cause
  // its refusal.
  auto with = [](auto change) {
    OpenArgs args;
    change(args);
    return args;
  };
  // Only the bit depth rows expect a message box; the others are refused by status alone. Boxes
  // are compared as whole strings, leading tab included.
  const Case cases[] = {
      {"port 4", with([](OpenArgs& a) { a.port = 4; }), H_ERR_FGPARV, {}},
      {"port -1", with([](OpenArgs& a) { a.port = -1; }), H_ERR_FGPARV, {}},
      {"line-in 1", with([](OpenArgs& a) { a.line_in = 1; }), H_ERR_FGPARV, {}},
      {"no 10-bit media type",
       with([](OpenArgs& a) { a.bits_per_channel = 10; }),
       H_ERR_FGPARV,
       {bits_box}},
      {"BGR24 with 12 bits",
       with([](OpenArgs& a) {
         a.color_space = "BGR24";
         a.bits_per_channel = 12;
       }),
       H_ERR_FGPARV,
       {bits_box}},
      {"no 16-bit media type",
       with([](OpenArgs& a) { a.bits_per_channel = 16; }),
       H_ERR_FGPARV,
       {bits_box}},
      {"RGB24 is no colour space",
       with([](OpenArgs& a) { a.color_space = "RGB24"; }),
       H_ERR_FGPARV,
       {}},
      {"window one pixel too wide",
       with([](OpenArgs& a) {
         // 10 + 1271 = 1281, one column past the 1280 of the sensor.
         a.start_col = 10;
         a.image_width = 1271;
       }),
       H_ERR_FGWP,
       {}},
      {"window one row too high",
       with([](OpenArgs& a) {
         // 1 + 1024 = 1025, one row past the sensor's 1024.
         a.start_row = 1;
         a.image_height = 1024;
       }),
       H_ERR_FGWP,
       {}},
      {"generic integer 5",
       with([](OpenArgs& a) {
         a.generic = {Hcpar{{.l = 5}, LONG_PAR}};
       }),
       H_ERR_FGPART,
       {}},
      {"generic pair of -1",
       with([](OpenArgs& a) {
         // A single -1 is accepted as a generic list, but two of them are not.
         a.generic = {Hcpar{{.l = -1}, LONG_PAR}, Hcpar{{.l = -1}, LONG_PAR}};
       }),
       H_ERR_FGPART,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearCalls();
    FGInstance* instance = nullptr;
    EXPECT_EQ(Open(c.args, &instance), c.status);
    EXPECT_EQ(TakeMessageBoxes(), c.boxes);
    // These refusals come after CameraInit, so exactly one release must follow, and the stream
    // must not have been started.
    EXPECT_EQ(CountOf("CameraUnInit"), 1u) << "the camera is released";
    EXPECT_EQ(CountOf("CameraPlay"), 0u);
    EXPECT_EQ(StateOf(instance).camera_handle, 0);
    EXPECT_EQ(StateOf(instance).board, nullptr);
    EXPECT_EQ(HostBlocks(), 0) << "board record and frame buffers are released";
    // Each pass must find slot 0 free again; a slot kept by one refused open would show here as 1.
    EXPECT_EQ(NextSlot(), 0);
  }
}

TEST_F(OpenCloseTest, ExternalTriggerNeedsAHardwareTriggerMode) {
  // Two trigger modes are too few for an external trigger and three are enough, so the pair pins
  // the limit from both sides.
  ConfigureCameras(R"({"cameras": [{"name": "Two", "trigger_modes": 2},
                                   {"name": "Three", "trigger_modes": 3}]})");
  OpenArgs args;
  args.external_trigger = true;
  args.device = "Two";
  EXPECT_EQ(Open(args), H_ERR_FGPARV);
  EXPECT_EQ(TakeMessageBoxes(),
            std::vector<std::string>{"\tExternal trigger is not surpported by this camera"});
  args.device = "three";
  EXPECT_EQ(Open(args), H_MSG_OK);
}

TEST_F(OpenCloseTest, AColourSpaceOutsideTheListIsCheckedAfterTheMediaTypes) {
  // The request has two faults on this camera: 8 bits have no media type, and RGB24 is not in the
  // list. RGB24 alone is refused without a box, so the one box seen shows that the bit depth is
  // checked first.
  ConfigureCameras(R"({"cameras": [{"name": "TwelveOnly", "media_bits": [12]}]})");
  OpenArgs args;
  args.color_space = "RGB24";
  EXPECT_EQ(Open(args), H_ERR_FGPARV);
  EXPECT_EQ(TakeMessageBoxes().size(), 1u) << "no 8-bit media type: the bits box comes first";
}

TEST_F(OpenCloseTest, GenericListsThatAreAccepted) {
  char text[] = "ignored";
  // An empty list passes, as does a single -1 given as integer or as floating point, and text
  // passes in any of the counts tried here.
  const std::vector<std::vector<Hcpar>> lists = {
      {},
      {Hcpar{{.l = -1}, LONG_PAR}},
      {Hcpar{{.d = -1.0}, DOUBLE_PAR}},
      {Hcpar{{.s = text}, STRING_PAR}},
      {Hcpar{{.s = text}, STRING_PAR}, Hcpar{{.s = text}, STRING_PAR}},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.size());
    OpenArgs args;
    args.generic = list;
    FGInstance* instance = nullptr;
    ASSERT_EQ(Open(args, &instance), H_MSG_OK);
    ASSERT_EQ(Close(instance), H_MSG_OK);
  }
}

TEST_F(OpenCloseTest, AGenericValueThatIsNoTextIsPrintedWhileTheHostAsks) {
  // The message depends on this host setting, while the returned status does not.
  kshost::SetDoLowError(1);
  OpenArgs args;
  args.generic = {Hcpar{{.d = 2.5}, DOUBLE_PAR}};
  EXPECT_EQ(Open(args), H_ERR_FGPART);
  EXPECT_EQ(kshost::PrintedErrors(),
            std::vector<std::string>{"Generic parameter accepts only string values!"});
  kshost::SetDoLowError(0);
  EXPECT_EQ(Open(args), H_ERR_FGPART);
  // The list keeps its entries between reads, so a count still at 1 means that the second refusal
  // printed nothing.
  EXPECT_EQ(kshost::PrintedErrors().size(), 1u);
}

TEST_F(OpenCloseTest, WindowThatEndsAtTheSensorEdgeIsAccepted) {
  OpenArgs args;
  // Both sides end exactly on the edge: 280 + 1000 = 1280 and 24 + 1000 = 1024. One more pixel on
  // either side would be refused.
  args.start_col = 280;
  args.image_width = 1000;
  args.start_row = 24;
  args.image_height = 1000;
  EXPECT_EQ(Open(args), H_MSG_OK);
}

TEST_F(OpenCloseTest, ACameraOpenElsewhereIsRefusedAndTheSecondInitialisationReleased) {
  // The first camera lets a second CameraInit succeed, so the module itself has to notice the
  // double open. The second camera's library refuses it, which reaches the host as an ordinary
  // initialisation failure.
  ConfigureCameras(R"({"cameras": [{"name": "Shared", "second_init": "admit"},
                                   {"name": "Single", "second_init": "refuse"}]})");
  OpenArgs shared;
  shared.device = "Shared";
  FGInstance* first = nullptr;
  ASSERT_EQ(Open(shared, &first), H_MSG_OK);
  ClearCalls();
  // Spelled differently from the first open, so the double open must be noticed even when the two
  // device texts are not equal.
  shared.device = "SHARED";
  FGInstance* second = nullptr;
  EXPECT_EQ(Open(shared, &second), H_ERR_FGDV);
  const auto inits = Calls("CameraInit");
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].status, 0) << "the library admitted the second initialisation";
  // The handle from the admitted second initialisation has to be given back, or the camera would
  // stay initialised after the first instance closes.
  EXPECT_EQ(CountOf("CameraUnInit"), 1u);
  EXPECT_EQ(StateOf(second).camera_handle, 0);
  EXPECT_EQ(KsSimHandleOf(0), StateOf(first).camera_handle) << "the first handle stays open";

  OpenArgs single;
  single.device = "Single";
  ASSERT_EQ(Open(single), H_MSG_OK);
  EXPECT_EQ(Open(single), H_ERR_FGWD);
}

TEST_F(OpenCloseTest, CloseReleasesEverythingAndFreesTheSlot) {
  FGInstance* instance = nullptr;
  ASSERT_EQ(Open(OpenArgs{}, &instance), H_MSG_OK);
  // Copied before the close, which sets the stored handle to 0.
  const CameraHandle handle = StateOf(instance).camera_handle;
  // Set by hand because an open leaves it false; otherwise the check after the close would prove
  // nothing.
  StateOf(instance).acquisition_started = true;
  ClearCalls();
  EXPECT_EQ(Close(instance), H_MSG_OK);
  EXPECT_EQ(Arguments("CameraUnInit"), std::vector<std::string>{std::to_string(handle)});
  EXPECT_FALSE(StateOf(instance).acquisition_started);
  EXPECT_EQ(StateOf(instance).camera_handle, 0);
  EXPECT_EQ(StateOf(instance).board, nullptr);
  EXPECT_EQ(HostBlocks(), 0);
  EXPECT_EQ(NextSlot(), 0);
  EXPECT_EQ(Open(OpenArgs{}), H_MSG_OK) << "the camera can be opened again";
}

// A record whose open failed holds no slot: its close answers 4 and touches nothing.
TEST_F(OpenCloseTest, CloseOfAnInstanceWhoseOpenFailedChangesNothing) {
  OpenArgs bad;
  bad.port = 9;
  FGInstance* failed = nullptr;
  ASSERT_EQ(Open(bad, &failed), H_ERR_FGPARV);
  // The failed open logged its own calls, the camera's release among them, so the log is cleared
  // before the close is observed.
  ClearCalls();
  EXPECT_EQ(record().Close(proc_id(), failed), H_MSG_VOID);
  EXPECT_TRUE(CallNames().empty());
  // The counter is untouched: 256 opens still fit.
}

TEST_F(OpenCloseTest, CloseStopsAtAFailingReleaseWithTheProcessedStatus) {
  FGInstance* instance = nullptr;
  ASSERT_EQ(Open(OpenArgs{}, &instance), H_MSG_OK);
  // A distinctive answer from the host's error processing, which the close must return in place of
  // the release's own status.
  kshost::SetProcessErrAnswer(4711);
  kshost::FailNthRelease(1);
  EXPECT_EQ(record().Close(proc_id(), instance), 4711);
  EXPECT_EQ(StateOf(instance).camera_handle, 0) << "the camera is released first";
  ASSERT_NE(StateOf(instance).board, nullptr) << "what follows the failed release stays";
  // Restores the normal answer before the retry. The second close finds the handle already 0 and
  // the board still present, and must finish the release from there.
  kshost::SetProcessErrAnswer(H_MSG_OK);
  EXPECT_EQ(Close(instance), H_MSG_OK);
  EXPECT_EQ(HostBlocks(), 0);
}

TEST_F(OpenCloseTest, AllocationFailuresReleaseWhatTheOpenHeld) {
  struct Case {
    int allocation;  // 1: the board record, 2: the frame buffer
    Herror process_answer;
    Herror status;
  };
  // The processing answer and the injected fault differ in the last two rows, so the returned
  // status tells which path was taken. A failed board record goes through the host's error
  // processing, whose H_MSG_OK leaves the fault as it is and whose 4242 replaces it. A failed
  // frame buffer bypasses that step, so 4242 must not appear.
  const Case cases[] = {
      {1, H_MSG_OK, kshost::kHostInjectedFault},  // processed, kept
      {1, 4242, 4242},                            // processed, replaced
      {2, 4242, kshost::kHostInjectedFault},      // the frame buffer's own status, unprocessed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allocation);
    ClearCalls();
    kshost::SetProcessErrAnswer(c.process_answer);
    kshost::FailNthAllocation(c.allocation);
    FGInstance* instance = nullptr;
    EXPECT_EQ(Open(OpenArgs{}, &instance), c.status);
    // Confirms that the failure really happened in this open; without it the allocation count in
    // the row could be out of date.
    EXPECT_TRUE(kshost::InjectedFaultFired());
    EXPECT_EQ(CountOf("CameraUnInit"), 1u);
    EXPECT_EQ(StateOf(instance).board, nullptr);
    EXPECT_EQ(HostBlocks(), 0);
    kshost::SetProcessErrAnswer(H_MSG_OK);
  }
  EXPECT_EQ(Open(OpenArgs{}), H_MSG_OK) << "nothing is left initialised";
}

TEST_F(OpenCloseTest, SlotsAreReusedAfterACloseOrAFailedOpen) {
  FGInstance* instances[6];
  // Six cameras, each in its own slot.
  std::string cameras = R"({"cameras": [)";
  for (int i = 0; i < 6; ++i) {
    if (i > 0) cameras += ',';
    cameras += R"({"name": ")";
    cameras += Numbered("C", i);
    cameras += R"(", "width": 64, "height": 48})";
  }
  ConfigureCameras(cameras + "]}");
  for (int i = 0; i < 6; ++i) {
    OpenArgs args;
    args.device = Numbered("C", i);
    ASSERT_EQ(Open(args, &instances[i]), H_MSG_OK);
    // In an empty table the slots are handed out from 0 upwards, one for each open.
    EXPECT_EQ(StateOf(instances[i]).slot_index, i);
  }
  ASSERT_EQ(Close(instances[3]), H_MSG_OK);
  FGInstance probe{};
  // The request returns the address of the cell in the class record. Slots 0 to 5 were taken and
  // only 3 was freed, so the gap must be filled before slot 6 is used.
  EXPECT_EQ(record().OpenRequest(proc_id(), &probe), &record().instance[3]);

  OpenArgs bad;
  // Camera C3 is free again after its close, so port 5 is the reason for the refusal.
  bad.device = "C3";
  bad.port = 5;
  EXPECT_EQ(Open(bad), H_ERR_FGPARV);
  EXPECT_EQ(NextSlot(), 3) << "a failed open leaves its slot free";
}

TEST_F(OpenCloseTest, TwoHundredFiftySixInstancesFillTheTable) {
  std::string cameras = R"({"cameras": [)";
  // One camera more than the 256 opened below, so an unopened camera is still there when the table
  // is full.
  for (int i = 0; i < 257; ++i) {
    if (i > 0) cameras += ',';
    cameras += R"({"name": ")";
    cameras += Numbered("N", i);
    cameras += R"(", "serial": ")";
    cameras += Numbered("S", i);
    cameras += R"(", "width": 16, "height": 16})";
  }
  ConfigureCameras(cameras + "]}");
  std::vector<FGInstance*> instances(256);
  for (int i = 0; i < 256; ++i) {
    OpenArgs args;
    args.device = Numbered("N", i);
    ASSERT_EQ(Open(args, &instances[i]), H_MSG_OK) << i;
  }
  FGInstance probe{};
  // With all 256 cells taken the request answers null instead of a cell address.
  EXPECT_EQ(record().OpenRequest(proc_id(), &probe), nullptr);
  // Frees a cell in the middle, which makes it the only one the next request can return.
  ASSERT_EQ(Close(instances[100]), H_MSG_OK);
  EXPECT_EQ(record().OpenRequest(proc_id(), &probe), &record().instance[100]);
}

// Every host allocation of an open, grab and close fails once in turn; each run answers success
// or an allocation failure, and nothing stays allocated or initialised.
TEST_F(OpenCloseTest, AllocationFailureSweepLeavesNothingBehind) {
  OpenArgs args;
  args.color_space = "BGR24";
  // The loop has no upper bound of its own. If a run made five allocations, passes 1 to 5 would
  // each lose one of them, and pass 6 would run through without a fault and end the loop.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    kshost::FailNthAllocation(n);
    FGInstance* instance = nullptr;
    const Herror opened = Open(args, &instance);
    if (opened == H_MSG_OK) {
      Himage images[8];
      int32_t count = 0;
      // Once the open has got past its own allocations, the fault can strike in the grab, so
      // either status is accepted here.
      const Herror grabbed = record().Grab(proc_id(), instance, images, &count);
      EXPECT_TRUE(grabbed == H_MSG_OK || grabbed == kshost::kHostInjectedFault) << grabbed;
      // The close must succeed even when the grab before it failed.
      EXPECT_EQ(Close(instance), H_MSG_OK);
    } else {
      EXPECT_EQ(opened, kshost::kHostInjectedFault);
    }
    EXPECT_EQ(HostBlocks(), 0);
    EXPECT_EQ(KsSimHandleOf(0), 0) << "the camera is not left initialised";
    // No fault fired means that n lies beyond the last allocation of the run, so each of them has
    // had its turn.
    if (!kshost::InjectedFaultFired()) break;
    kshost::FailNthAllocation(0);
  }
}

}  // namespace
