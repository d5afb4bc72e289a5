// The PNG writer's threads: a full pool makes the grab loop wait instead of dropping a frame,
// and the frames come back in the order they were handed over.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tests/ksacq/png_reader.h"
#include "tests/support/registry_file.h"
#include "tools/ksacq/output/png_writer_pool.h"

namespace kscli {
namespace {

// Opens wait until the gate is opened.
struct Gate {
  static inline std::mutex mutex;
  static inline std::condition_variable changed;
  static inline bool open = false;
  static inline std::atomic<int> waiting{0};

  static ksacq::PngFileCalls Calls() {
    ksacq::PngFileCalls calls = ksacq::SystemFileCalls();
    calls.open = [](const char* path, int flags, mode_t mode) {
      ++waiting;
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [] { return open; });
      return ksacq::SystemFileCalls().open(path, flags, mode);
    };
    return calls;
  }
};

TEST(WriterPoolTest, AFullPoolWaitsAndKeepsTheFrameOrder) {
  kstest::ScratchDir scratch;
  std::vector<uint8_t> pixels(16 * 8);
  std::vector<kshost::Image> images = {{BYTE_IMAGE, 16, 8, 8, pixels.data()}};
  const ksacq::PngFileCalls calls = Gate::Calls();
  {
    ksacq::PngWriterPool pool(2, 3, calls);
    for (int64_t frame = 1; frame <= 3; ++frame) {
      pixels[0] = static_cast<uint8_t>(frame);  // copied at hand-over
      ASSERT_TRUE(pool.Submit(frame, scratch.File(std::to_string(frame) + ".png"), images));
    }
    std::atomic<bool> fourth_taken{false};
    std::thread grab_loop([&] {
      pixels[0] = 4;
      EXPECT_TRUE(pool.Submit(4, scratch.File("4.png"), images));
      fourth_taken = true;
    });
    while (Gate::waiting < 2) std::this_thread::yield();
    EXPECT_FALSE(fourth_taken) << "three frames in hand fill a pool of three";
    EXPECT_TRUE(pool.TakeDone().empty());
    {
      std::lock_guard<std::mutex> lock(Gate::mutex);
      Gate::open = true;
    }
    Gate::changed.notify_all();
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
}

}  // namespace
}  // namespace kscli
