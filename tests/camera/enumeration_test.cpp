// Enumeration: the built-in cameras, cameras from JSON, and device records shaped by tests.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/camera/camera_fixture.h"
#include "tests/support/registry_file.h"

namespace kssim_test {
namespace {

using EnumerationTest = SimCameraTest;

TEST_F(EnumerationTest, BuiltInCamerasAreAColourUsbAndAMonochromeNetworkCamera) {
  const auto list = Enumerate();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(NameOf(list[0]), "KS-C1280");
  EXPECT_STREQ(list[0].port_type, "USB3");
  EXPECT_STREQ(list[0].serial_number, "KSC0001");
  EXPECT_EQ(NameOf(list[1]), "KS-M1440");
  EXPECT_STREQ(list[1].serial_number, "KSM0002");
  // The module names a network camera by the digits after the port's last '@'.
  const char* at = std::strrchr(list[1].port_type, '@');
  ASSERT_NE(at, nullptr);
  EXPECT_NE(std::strpbrk(at, "0123456789"), nullptr);
  EXPECT_EQ(std::strchr(list[0].port_type, '@'), nullptr);
}

TEST_F(EnumerationTest, FillsNoMoreRecordsThanTheCountOnEntry) {
  std::vector<CameraDeviceInfo> list(2);
  std::memset(list.data(), 0x5A, sizeof(CameraDeviceInfo) * list.size());
  int count = 1;
  ASSERT_EQ(CameraEnumerateDevice(list.data(), &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(NameOf(list[0]), "KS-C1280");
  EXPECT_EQ(static_cast<unsigned char>(list[1].friendly_name[0]), 0x5A);  // untouched
}

TEST_F(EnumerationTest, NullArgumentsAreRefused) {
  CameraDeviceInfo record{};
  int count = 1;
  EXPECT_NE(CameraEnumerateDevice(nullptr, &count), 0);
  EXPECT_NE(CameraEnumerateDevice(&record, nullptr), 0);
}

TEST_F(EnumerationTest, JsonConfigurationDescribesEachCamera) {
  ASSERT_EQ(KsSimConfigure(R"({"cameras": [
      {"name": "Line-A", "port": "GigE@port7", "serial": "A-1", "series": "LN",
       "model": "LN-640M",
       "width": 640, "height": 480, "color": false, "sensor_bits": 10, "media_bits": [8, 10],
       "trigger_modes": 2, "frame_rate": 15, "analog_gain": {"step": 0.5, "min": 2, "max": 20},
       "second_init": "admit",
       "presets": [{"description": "full"}, {"description": "half", "bin": "average"}]},
      {"name": "Line-B", "serial": "B-2"}]})"),
            0);
  const auto list = Enumerate();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(NameOf(list[0]), "Line-A");
  EXPECT_STREQ(list[0].port_type, "GigE@port7");
  EXPECT_STREQ(list[0].serial_number, "A-1");
  EXPECT_STREQ(list[0].product_series, "LN");
  EXPECT_STREQ(list[0].product_name, "LN-640M");
  // Without a model, the product name is the camera's name.
  EXPECT_STREQ(list[1].product_name, "Line-B");

  CameraHandle handle = 0;
  CameraDeviceInfo record = list[0];
  ASSERT_EQ(CameraInit(&record, -1, -1, &handle), 0);
  CameraCapability capability{};
  ASSERT_EQ(CameraGetCapability(handle, &capability), 0);
  EXPECT_EQ(capability.sensor_width, 640);
  EXPECT_EQ(capability.sensor_height, 480);
  EXPECT_NE(capability.is_monochrome, 0);
  EXPECT_EQ(capability.trigger_mode_count, 2);
  EXPECT_FLOAT_EQ(capability.analog_gain_step, 0.5f);
  EXPECT_EQ(capability.analog_gain_min, 2);
  EXPECT_EQ(capability.analog_gain_max, 20);
  ASSERT_EQ(capability.media_type_count, 2);
  EXPECT_EQ(MediaTypeBitsPerPixel(capability.media_types[1].media_type), 10);
  ASSERT_EQ(capability.resolution_preset_count, 2);
  const auto* presets = static_cast<const CameraResolution*>(capability.resolution_presets);
  EXPECT_EQ(presets[1].output_width, 320);
  EXPECT_EQ(presets[1].bin_average_mode, 1u);
  // The configured camera admits a second open.
  CameraHandle second = 0;
  EXPECT_EQ(CameraInit(&record, -1, -1, &second), 0);
}

TEST_F(EnumerationTest, BadConfigurationsLeaveNoCamera) {
  const char* bad[] = {
      "{not json",
      R"({"cameras": [{"name": "X", "width": "wide"}]})",
      R"({"cameras": [{"name": "X", "colour": true}]})",
      R"({"cameras": [{"second_init": "maybe"}]})",
      R"({"cameras": [{"sensor_bits": 20}]})",
      R"({"cameras": [{"name": "a name that is far longer than thirty-two bytes"}]})",
      R"({"cameras": [{"model": 7}]})",
      R"({"cameras": [{"width": 100, "presets": [{"width": 200}]}]})",
      R"({"cameras": [{"scene": "bars"}]})",
      // A gain step that is infinite as the camera's float.
      R"({"cameras": [{"analog_gain": {"step": 1e39}}]})",
      R"({"cameras": [{"frame_rate": 1e-300}]})",
      // Default presets of a sensor one pixel high leave binned frames of no pixel.
      R"({"cameras": [{"width": 64, "height": 1}]})",
      R"({"cameras": [{"width": 8, "presets": [{"width": 1, "bin": "sum"}]}]})",
      R"({"devices": []})",
      nullptr,
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text == nullptr ? "null" : text);
    KsSimReset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(KsSimConfigure(text), kSimConfigInvalid);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no camera is enumerated"), std::string::npos) << said;
    EXPECT_TRUE(Enumerate().empty()) << "never a fallback to the built-in cameras";
  }
}

TEST_F(EnumerationTest, ABadFileIsReportedWithItsMemberAndGivesNoCamera) {
  const std::string path = ::testing::TempDir() + "sim_cameras_misspelt.json";
  std::ofstream(path) << R"([{"name": "FromFile", "colour": false}])";
  kstest::SetEnv("KESTROLANE_SIM_CAMERAS", path);
  testing::internal::CaptureStderr();
  EXPECT_EQ(KsSimReset(), kSimConfigInvalid);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(path), std::string::npos) << said;
  EXPECT_NE(said.find("camera 0: unknown member \"colour\""), std::string::npos) << said;
  EXPECT_TRUE(Enumerate().empty());
  kstest::UnsetEnv("KESTROLANE_SIM_CAMERAS");
  std::remove(path.c_str());
}

#if !defined(_WIN32)
// (It counts the open files through /proc, which Windows has not.)
// Every step of reading the camera file failed in turn: the reset says the file is unreadable,
// no camera is left, no file stays open, and the next reset reads the file again.
TEST_F(EnumerationTest, EveryFailedStepOfReadingTheFileIsReportedAndLeavesNothingOpen) {
  const std::string path = ::testing::TempDir() + "sim_cameras_sweep.json";
  // Larger than one read block, so that reading takes several steps.
  std::string text = R"([{"name": "Swept", "serial": "S1"}])";
  text += std::string(100 * 1024, ' ');
  std::ofstream(path) << text;
  kstest::SetEnv("KESTROLANE_SIM_CAMERAS", path);
  auto open_files = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator{});
  };
  const auto files_before = open_files();
  int failed_steps = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE(step);
    KsSimFailCameraFileStep(step);
    testing::internal::CaptureStderr();
    const int status = KsSimReset();
    const std::string said = testing::internal::GetCapturedStderr();
    if (status == kSimConfigLoaded) break;  // the file has fewer steps than this
    ++failed_steps;
    EXPECT_EQ(status, kSimConfigUnreadable);
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_TRUE(Enumerate().empty());
    EXPECT_EQ(open_files(), files_before);
    ASSERT_EQ(KsSimReset(), kSimConfigLoaded) << "the next load after a failure";
    ASSERT_EQ(Enumerate().size(), 1u);
    ASSERT_LT(step, 10);
  }
  // Open, the check of what was opened, two block reads and close.
  EXPECT_EQ(failed_steps, 5);
  kstest::UnsetEnv("KESTROLANE_SIM_CAMERAS");
  std::remove(path.c_str());
}
#endif

// Only a regular file of at most 16 MiB is read: a device or a FIFO would never end (or never
// start), a huge file would take the memory of the process that loads the library.
TEST_F(EnumerationTest, ACameraFileThatIsNoRegularFileOrTooLargeGivesNoCamera) {
  kstest::ScratchDir dir;
  const std::string large = dir.File("large.json");
  std::ofstream(large) << "[]";
  std::filesystem::resize_file(large, (size_t{16} << 20) + 1);
  struct Case {
    std::string path;
    const char* reason;
  };
#if defined(_WIN32)
  const char* const kDirectory = "cannot open it";  // the system opens no directory as a file
#else
  const char* const kDirectory = "not a regular file";
#endif
  std::vector<Case> cases = {{dir.path(), kDirectory}, {large, "larger than 16 MiB"}};
#if !defined(_WIN32)
  const std::string fifo = dir.File("cameras.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back({"/dev/zero", "not a regular file"});
  cases.push_back({fifo, "not a regular file"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    kstest::SetEnv("KESTROLANE_SIM_CAMERAS", c.path);
    testing::internal::CaptureStderr();
    EXPECT_EQ(KsSimReset(), kSimConfigUnreadable);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.path + ": " + c.reason), std::string::npos) << said;
    EXPECT_TRUE(Enumerate().empty());
  }

  // At the limit the file is read (and found to hold no camera).
  const std::string at_limit = dir.File("at_limit.json");
  std::ofstream(at_limit) << "[" << std::string((size_t{16} << 20) - 2, ' ') << "]";
  ASSERT_EQ(std::filesystem::file_size(at_limit), size_t{16} << 20);
  kstest::SetEnv("KESTROLANE_SIM_CAMERAS", at_limit);
  EXPECT_EQ(KsSimReset(), kSimConfigLoaded);
  EXPECT_TRUE(Enumerate().empty());
  kstest::UnsetEnv("KESTROLANE_SIM_CAMERAS");
}

// Whatever is thrown while the file is read (here: each step failing as an allocation fails)
// stays inside the library: the reset answers that the file could not be read.
TEST_F(EnumerationTest, AnExceptionWhileReadingTheFileNeverLeavesTheLibrary) {
  kstest::ScratchDir dir;
  const std::string path = dir.File("cameras.json");
  std::ofstream(path) << R"([{"name": "Thrown", "serial": "T1"}])";
  kstest::SetEnv("KESTROLANE_SIM_CAMERAS", path);
  for (int step = 1; step <= 4; ++step) {
    SCOPED_TRACE(step);
    KsSimFailCameraFileStep(-step);
    int status = 0;
    EXPECT_NO_THROW(status = KsSimReset());
    EXPECT_EQ(status, kSimConfigUnreadable);
    CameraDeviceInfo list[4];
    int count = 4;
    EXPECT_EQ(CameraEnumerateDevice(list, &count), 0) << "the library goes on";
  }
  EXPECT_EQ(KsSimReset(), kSimConfigLoaded);
  ASSERT_EQ(Enumerate().size(), 1u);
  kstest::UnsetEnv("KESTROLANE_SIM_CAMERAS");
}

// A slow bus holds up the enumeration only: a call on an open camera made meanwhile answers
// before it, and a reset makes enumerations quick again.
TEST_F(EnumerationTest, EnumerationDelayHoldsUpTheEnumerationAlone) {
  using Clock = std::chrono::steady_clock;
  constexpr int32_t kDelayMs = 300;
  const CameraHandle handle = Open(kMonoCamera);
  ASSERT_NE(handle, 0);
  KsSimSetEnumerationDelay(kDelayMs);
  std::atomic<bool> enumerated{false};
  const auto started = Clock::now();
  std::thread enumeration([&] {
    Enumerate();
    enumerated = true;
  });
  int mode = -1;
  EXPECT_EQ(CameraGetTriggerMode(handle, &mode), 0);
  EXPECT_FALSE(enumerated.load()) << "the call on the open camera waited for the enumeration";
  enumeration.join();
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(kDelayMs));
  EXPECT_EQ(CameraUnInit(handle), 0);

  ASSERT_EQ(KsSimReset(), kSimConfigLoaded);
  const auto quick = Clock::now();
  Enumerate();
  EXPECT_LT(Clock::now() - quick, std::chrono::milliseconds(kDelayMs));
}

TEST_F(EnumerationTest, NoCameraAnswersZeroCamerasWithSuccess) {
  KsSimSetDeviceRecords(nullptr, 0);
  CameraDeviceInfo list[4];
  int count = 4;
  EXPECT_EQ(CameraEnumerateDevice(list, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(KsSimCameraCount(), 0);
}

TEST_F(EnumerationTest, ShapedRecordsComeBackExactlyAndOpen) {
  std::vector<CameraDeviceInfo> records(256);
  for (size_t i = 0; i < records.size(); ++i) {
    std::memset(&records[i], 'x', sizeof(CameraDeviceInfo));  // every text unterminated
    std::snprintf(records[i].serial_number, kDeviceTextSize, "S%03zu", i);
    records[i].serial_number[std::strlen(records[i].serial_number)] = 'y';
    records[i].instance = static_cast<uint32_t>(i);
  }
  KsSimSetDeviceRecords(records.data(), static_cast<int>(records.size()));
  const auto list = Enumerate();
  ASSERT_EQ(list.size(), 256u);
  for (size_t i = 0; i < list.size(); ++i) {
    ASSERT_EQ(std::memcmp(&list[i], &records[i], sizeof(CameraDeviceInfo)), 0) << i;
  }
  // A record of the list opens the camera behind it, even with unterminated texts.
  CameraDeviceInfo last = list.back();
  CameraHandle handle = 0;
  ASSERT_EQ(CameraInit(&last, -1, -1, &handle), 0);
  CameraDeviceInfo info{};
  ASSERT_EQ(CameraGetEnumInfo(handle, &info), 0);
  EXPECT_EQ(std::memcmp(&info, &records.back(), sizeof(CameraDeviceInfo)), 0);
  EXPECT_EQ(KsSimHandleOf(255), handle);
  EXPECT_EQ(KsSimHandleOf(254), 0);
}

TEST_F(EnumerationTest, MoreThan256RecordsAreCut) {
  std::vector<CameraDeviceInfo> records(300);
  KsSimSetDeviceRecords(records.data(), static_cast<int>(records.size()));
  EXPECT_EQ(KsSimCameraCount(), 256);
}

}  // namespace
}  // namespace kssim_test
