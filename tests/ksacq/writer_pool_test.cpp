// The PNG writer's threads: a full pool (by frames or by bytes) makes the grab loop wait instead
// of dropping a frame, the frames come back in the order they were handed over, a frame that
// cannot be copied is an error and not a hang, and no file after a failed one takes its name.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tests/ksacq/png_reader.h"
#include "tests/support/registry_file.h"
#include "tools/ksacq/output/png_writer_pool.h"

namespace kscli {
namespace {

// The file calls of one test, with their state in one place: opens can be held until the test
// lets them go, and the calls are counted.
struct Calls {
  static inline std::mutex mutex;
  static inline std::condition_variable changed;
  static inline bool opens_held = false;
  static inline std::atomic<int> opens{0};
  static inline std::atomic<int> closes{0};
  // An open of this file name's temporary waits for the first close, then fails.
  static inline std::string failing_name;

  static ksacq::PngFileCalls Make(bool hold_opens, const std::string& failing = {}) {
    opens_held = hold_opens;
    opens = 0;
    closes = 0;
    failing_name = failing;
    ksacq::PngFileCalls calls = ksacq::SystemFileCalls();
    calls.open = [](const char* path, int flags, mode_t mode) {
      ++opens;
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [] { return !opens_held; });
      const std::string name = std::filesystem::path(path).filename().string();
      if (!failing_name.empty() && name.rfind("." + failing_name, 0) == 0) {
        changed.wait(lock, [] { return closes > 0; });
        errno = EACCES;
        return -1;
      }
      lock.unlock();
      return ksacq::SystemFileCalls().open(path, flags, mode);
    };
    calls.close = [](int fd) {
      const int closed = ksacq::SystemFileCalls().close(fd);
      {
        std::lock_guard<std::mutex> lock(mutex);
        ++closes;
      }
      changed.notify_all();
      return closed;
    };
    return calls;
  }
  static void ReleaseOpens() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      opens_held = false;
    }
    changed.notify_all();
  }
};

struct SmallFrame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(16 * 8);
  std::vector<ksacq::host::Image> images = {{BYTE_IMAGE, 16, 8, 8, pixels.data()}};
};

TEST(WriterPoolTest, AFullPoolWaitsAndKeepsTheFrameOrder) {
  kstest::ScratchDir scratch;
  SmallFrame frame;
  const ksacq::PngFileCalls calls = Calls::Make(true);
  ksacq::PngWriterPool pool(2, 3, calls);
  for (int64_t number = 1; number <= 3; ++number) {
    frame.pixels[0] = static_cast<uint8_t>(number);  // copied at hand-over
    ASSERT_TRUE(pool.Submit(number, scratch.File(std::to_string(number) + ".png"), frame.images));
  }
  std::atomic<bool> fourth_taken{false};
  std::thread grab_loop([&] {
    frame.pixels[0] = 4;
    EXPECT_TRUE(pool.Submit(4, scratch.File("4.png"), frame.images));
    fourth_taken = true;
  });
  while (Calls::opens < 2) std::this_thread::yield();
  EXPECT_FALSE(fourth_taken) << "three frames in hand fill a pool of three";
  EXPECT_TRUE(pool.TakeDone().empty());
  Calls::ReleaseOpens();
  grab_loop.join();
  pool.Finish();
  const std::vector<ksacq::PngWriterPool::Written> done = pool.TakeDone();
  ASSERT_EQ(done.size(), 4u);
  for (size_t i = 0; i < done.size(); ++i) {
    EXPECT_EQ(done[i].frame, static_cast<int64_t>(i + 1));
    EXPECT_TRUE(done[i].ok) << done[i].error;
    const DecodedPng image = ReadPng(done[i].path);
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.At(0, 0), i + 1) << "each file holds the frame as handed over";
  }
}

TEST(WriterPoolTest, TheByteBudgetHoldsFramesBackBeforeTheFrameCountDoes) {
  kstest::ScratchDir scratch;
  SmallFrame frame;
  const size_t frame_bytes = frame.pixels.size();
  const ksacq::PngFileCalls calls = Calls::Make(true);
  // Room for eight frames by count, for two by bytes.
  ksacq::PngWriterPool pool(4, 8, calls, 2 * frame_bytes + frame_bytes / 2);
  ASSERT_TRUE(pool.Submit(1, scratch.File("1.png"), frame.images));
  ASSERT_TRUE(pool.Submit(2, scratch.File("2.png"), frame.images));
  std::atomic<bool> third_taken{false};
  std::thread grab_loop([&] {
    EXPECT_TRUE(pool.Submit(3, scratch.File("3.png"), frame.images));
    third_taken = true;
  });
  while (Calls::opens < 2) std::this_thread::yield();
  EXPECT_FALSE(third_taken) << "two frames' copies fill a budget of two and a half";
  Calls::ReleaseOpens();
  grab_loop.join();
  pool.Finish();
  EXPECT_EQ(pool.TakeDone().size(), 3u);

  // A frame larger than the whole budget is still taken, alone.
  ksacq::PngWriterPool tiny(2, 4, ksacq::SystemFileCalls(), frame_bytes / 4);
  for (int64_t number = 1; number <= 3; ++number) {
    std::string name = "t";
    name += std::to_string(number);
    name += ".png";
    EXPECT_TRUE(tiny.Submit(number, scratch.File(name), frame.images));
  }
  tiny.Finish();
  for (const auto& written : tiny.TakeDone()) EXPECT_TRUE(written.ok) << written.error;
}

TEST(WriterPoolTest, AFrameThatCannotBeCopiedIsAnErrorNamingItsSize) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators end the process on a failed allocation";
#endif
  kstest::ScratchDir scratch;
  SmallFrame frame;
  // 2^50 bytes: no system gives that much.
  const std::vector<ksacq::host::Image> huge = {
      {BYTE_IMAGE, 1 << 30, 1 << 20, 8, frame.pixels.data()}};
  ksacq::PngWriterPool pool(2, 4);
  ASSERT_TRUE(pool.Submit(1, scratch.File("1.png"), frame.images));
  EXPECT_FALSE(pool.Submit(2, scratch.File("2.png"), huge));
  EXPECT_FALSE(pool.Submit(3, scratch.File("3.png"), frame.images)) << "nothing after a failure";
  pool.Finish();  // returns: nothing is left counted in hand
  const std::vector<ksacq::PngWriterPool::Written> done = pool.TakeDone();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_TRUE(done[0].ok) << done[0].error;
  EXPECT_EQ(done[1].frame, 2);
  EXPECT_FALSE(done[1].ok);
  EXPECT_TRUE(done[1].out_of_memory);
  EXPECT_NE(done[1].error.find("frame 2"), std::string::npos) << done[1].error;
  EXPECT_NE(done[1].error.find("1125899906842624 bytes"), std::string::npos) << done[1].error;
  EXPECT_FALSE(std::filesystem::exists(scratch.File("2.png")));
}

// Frame 1 fails only after frame 2's file is complete: frame 2 must not take its name.
TEST(WriterPoolTest, NoFileAfterAFailedOneTakesItsName) {
  kstest::ScratchDir scratch;
  SmallFrame frame;
  const std::string folder = scratch.File("out");
  std::filesystem::create_directories(folder);
  const ksacq::PngFileCalls calls = Calls::Make(false, "1.png");
  ksacq::PngWriterPool pool(2, 4, calls);
  ASSERT_TRUE(pool.Submit(1, folder + "/1.png", frame.images));
  ASSERT_TRUE(pool.Submit(2, folder + "/2.png", frame.images));
  pool.Finish();
  const std::vector<ksacq::PngWriterPool::Written> done = pool.TakeDone();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_FALSE(done[0].ok);
  EXPECT_NE(done[0].error.find(std::strerror(EACCES)), std::string::npos) << done[0].error;
  EXPECT_FALSE(done[1].ok) << "written after frame 1 failed";
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "neither 2.png nor its temporary file";
}

}  // namespace
}  // namespace kscli
