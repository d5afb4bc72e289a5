// Instances of one interface opened and closed in threads of their own: the host takes opens one
// at a time, closes whenever they come. What the runtime keeps about them (the count of open
// instances and their cells in the interface record) must stay exact.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/runtime/operators_fixture.h"

namespace {

TEST_F(OperatorsTest, InstancesClosedInThreadsOfTheirOwnAreCountedExactly) {
  constexpr int kThreads = fake::kSlots;
  constexpr int kCycles = 3000;
  std::mutex open_mutex;  // the host's: an open-request and its open never interleave
  std::atomic<int> failures{0};
  std::atomic<int> most_counted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCycles; ++i) {
        std::unique_ptr<kshost::Instance> instance;
        {
          std::lock_guard lock(open_mutex);
          if (!kshost::Open(*interface_, {}, &instance).ok()) {
            ++failures;
            continue;
          }
          // Each thread holds at most one instance.
          const int counted = std::atomic_ref(record().instances_num).load();
          if (counted > most_counted) most_counted = counted;
        }
        if (!instance->Close().ok()) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(fake::seen().closes, kThreads * kCycles);
  EXPECT_EQ(record().instances_num, 0);
  EXPECT_LE(most_counted, kThreads);
  for (int i = 0; i < fake::kSlots; ++i) EXPECT_EQ(record().instance[i], nullptr) << i;
}

}  // namespace
