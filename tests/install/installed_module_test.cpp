// The module as a user installs it: unpacked from its package into a host tree, found by its
// name the way the host finds it ($HALCONROOT/lib/<arch>; on Windows %HALCONROOT%\bin\<arch>),
// with the camera library that the registry names, opened, grabbed in each image format, asked,
// set, read and closed. scripts/test_packages prepares the tree and the registry and runs this
// program once per form; without them it has nothing to test, so it is no ctest entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/image_record.h"
#include "sim/host/runtime/operators.h"

namespace {

#if defined(_WIN32)
constexpr const char* kSeparator = "\\";
constexpr const char* kModuleFolder = "bin";
#else
constexpr const char* kSeparator = "/";
constexpr const char* kModuleFolder = "lib";
#endif
constexpr const char* kInterfaceName = "Kestrolane";

// What the installed tree must hold: the module file of this program's form in the host's
// architecture folder.
std::string ExpectedModulePath() {
  const char* root = std::getenv("HALCONROOT");
  if (root == nullptr) return {};
  return std::string(root) + kSeparator + kModuleFolder + kSeparator + KS_HOST_ARCH + kSeparator +
         KS_MODULE_FILE_NAME;
}

class InstalledModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ExpectedModulePath().empty()) << "HALCONROOT is not set";
    const kshost::Result loaded = interfaces_.Get(kInterfaceName, &iface_);
    ASSERT_TRUE(loaded.ok()) << loaded.message;
  }

  std::unique_ptr<kshost::Instance> Open(const std::string& color_space, int64_t bits) {
    kshost::OpenArguments arguments;
    arguments.color_space = color_space;
    arguments.bits_per_channel = bits;
    std::unique_ptr<kshost::Instance> instance;
    const kshost::Result opened = kshost::Open(*iface_, arguments, &instance);
    EXPECT_TRUE(opened.ok()) << opened.message;
    return instance;
  }

  kshost::InterfaceSet interfaces_;
  kshost::Interface* iface_ = nullptr;
};

TEST_F(InstalledModuleTest, IsTheHostTreesFileAndReachesTheCameraLibrary) {
  EXPECT_EQ(iface_->path(), ExpectedModulePath());
  EXPECT_STREQ(iface_->record().name, kInterfaceName);

  kshost::InfoAnswer revision;
  ASSERT_TRUE(kshost::Info(*iface_, "revision", &revision).ok());
  ASSERT_EQ(revision.values.size(), 1u);
  EXPECT_EQ(revision.values[0], kshost::Value(std::string("13.0.0.0")));

  // The camera list comes from the camera library the registry names.
  kshost::InfoAnswer devices;
  ASSERT_TRUE(kshost::Info(*iface_, "device", &devices).ok());
  EXPECT_NE(std::find(devices.values.begin(), devices.values.end(),
                      kshost::Value(std::string("KS-C1280"))),
            devices.values.end())
      << devices.text;
}

TEST_F(InstalledModuleTest, GrabsEachImageFormat) {
  struct Case {
    const char* color_space;
    int64_t bits;
    size_t channels;
    int32_t kind;
  };
  const Case cases[] = {
      {"Gray", 8, 1, BYTE_IMAGE},
      {"Gray", 12, 1, UINT2_IMAGE},
      {"BGR24", 8, 3, BYTE_IMAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.color_space) + " " + std::to_string(c.bits));
    std::unique_ptr<kshost::Instance> instance = Open(c.color_space, c.bits);
    ASSERT_NE(instance, nullptr);
    std::vector<kshost::Image> images;
    const kshost::Result grabbed = instance->Grab(&images);
    ASSERT_TRUE(grabbed.ok()) << grabbed.message;
    ASSERT_EQ(images.size(), c.channels);
    std::vector<uint64_t> plane_sums;
    for (const kshost::Image& image : images) {
      EXPECT_EQ(image.kind, c.kind);
      EXPECT_EQ(image.width, 1280);
      EXPECT_EQ(image.height, 1024);
      // The test chart: the pixels vary.
      uint32_t low = UINT32_MAX;
      uint32_t high = 0;
      uint64_t sum = 0;
      const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
      for (size_t i = 0; i < count; ++i) {
        const uint32_t pixel = c.kind == UINT2_IMAGE ? static_cast<uint16_t*>(image.pixels)[i]
                                                     : static_cast<uint8_t*>(image.pixels)[i];
        low = std::min(low, pixel);
        high = std::max(high, pixel);
        sum += pixel;
      }
      EXPECT_LT(low, high);
      // A 2-byte image states its significant bits: all 16, whatever the camera's.
      if (c.kind == UINT2_IMAGE) {
        EXPECT_EQ(image.num_bits, 16);
      }
      plane_sums.push_back(sum);
    }
    if (c.channels == 3) {
      // A colour chart: the channels are not three copies of one plane.
      EXPECT_FALSE(plane_sums[0] == plane_sums[1] && plane_sums[1] == plane_sums[2]);
    }
    const kshost::Result closed = instance->Close();
    EXPECT_TRUE(closed.ok()) << closed.message;
    EXPECT_FALSE(instance->is_open());
  }
}

TEST_F(InstalledModuleTest, SetsAndReadsAParameterAndCloses) {
  std::unique_ptr<kshost::Instance> instance = Open("Gray", 8);
  ASSERT_NE(instance, nullptr);
  std::vector<kshost::Value> before;
  ASSERT_TRUE(instance->GetParam("shutter", &before).ok());
  ASSERT_EQ(before.size(), 1u);
  const kshost::Value wanted =
      before[0] == kshost::Value(int64_t{20000}) ? int64_t{30000} : int64_t{20000};
  const kshost::Result set = instance->SetParam("shutter", wanted);
  ASSERT_TRUE(set.ok()) << set.message;
  std::vector<kshost::Value> after;
  ASSERT_TRUE(instance->GetParam("shutter", &after).ok());
  EXPECT_EQ(after, std::vector<kshost::Value>{wanted});

  const kshost::Result closed = instance->Close();
  EXPECT_TRUE(closed.ok()) << closed.message;
  EXPECT_FALSE(instance->is_open());
  EXPECT_EQ(iface_->record().instances_num, 0);
}

}  // namespace
