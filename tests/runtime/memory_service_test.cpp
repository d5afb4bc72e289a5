// Memory: accounting over both forms, the leak report, releases of foreign pointers and the
// injected failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "host/host_services.h"
#include "sim/host/runtime/host_control.h"
#include "tests/runtime/host_services_fixture.h"

namespace {

using MemoryTest = HostServicesTest;

// The sizes differ, 100 and 28, so the expected 128 bytes can only come from both forms feeding
// one set of counters. The exact totals also need the counters to stand at zero when the test
// starts.
TEST_F(MemoryTest, AccountsBlocksAndBytesOverBothForms) {
  void* plain = nullptr;
  void* checked = nullptr;
  ASSERT_EQ(HXAlloc(nullptr, 100, &plain), H_MSG_OK);
  ASSERT_EQ(HXAllocMemCheck(nullptr, 28, "source.cpp", 7, H_GLOBAL_ALLOC, &checked), H_MSG_OK);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(checked, nullptr);
  ASSERT_NE(plain, checked);

  kshost::MemoryStats stats = kshost::GetMemoryStats();
  EXPECT_EQ(stats.blocks_outstanding, 2);
  EXPECT_EQ(stats.bytes_outstanding, 128);
  EXPECT_EQ(stats.allocations, 2);
  EXPECT_EQ(stats.releases, 0);

  // Either release form releases a block of either allocation form.
  EXPECT_EQ(HXFreeMemCheck(nullptr, plain, "source.cpp", 9), H_MSG_OK);
  EXPECT_EQ(HXFree(nullptr, checked), H_MSG_OK);
  // The first snapshot does not follow later releases, so the counts are fetched again.
  // Allocations is a running total and stays at 2, while the outstanding figures fall back to 0.
  stats = kshost::GetMemoryStats();
  EXPECT_EQ(stats.blocks_outstanding, 0);
  EXPECT_EQ(stats.bytes_outstanding, 0);
  EXPECT_EQ(stats.allocations, 2);
  EXPECT_EQ(stats.releases, 2);
}

TEST_F(MemoryTest, BlocksAreWritableAndZeroSizedBlocksAreDistinct) {
  void* block = nullptr;
  ASSERT_EQ(HXAlloc(nullptr, 4096, &block), H_MSG_OK);
  // Writes the full requested size, so a block shorter than 4096 bytes would be overrun here.
  std::memset(block, 0xAB, 4096);
  void* empty_a = nullptr;
  void* empty_b = nullptr;
  ASSERT_EQ(HXAlloc(nullptr, 0, &empty_a), H_MSG_OK);
  ASSERT_EQ(HXAlloc(nullptr, 0, &empty_b), H_MSG_OK);
  // Blocks are released by address alone, so two empty blocks sharing one address could not be
  // told apart by the releases below.
  EXPECT_NE(empty_a, empty_b);
  // Empty blocks add nothing to the byte count: 4096 + 0 + 0.
  EXPECT_EQ(kshost::GetMemoryStats().bytes_outstanding, 4096);
  EXPECT_EQ(HXFree(nullptr, empty_a), H_MSG_OK);
  EXPECT_EQ(HXFree(nullptr, empty_b), H_MSG_OK);
  EXPECT_EQ(HXFree(nullptr, block), H_MSG_OK);
}

TEST_F(MemoryTest, ReleasingAPointerNotHandedOutFailsWithoutHarm) {
  void* block = nullptr;
  ASSERT_EQ(HXAlloc(nullptr, 16, &block), H_MSG_OK);
  int on_stack = 0;
  void* from_malloc = std::malloc(8);
  EXPECT_EQ(HXFree(nullptr, &on_stack), kshost::kHostUnknownBlock);
  EXPECT_EQ(HXFree(nullptr, from_malloc), kshost::kHostUnknownBlock);
  EXPECT_EQ(HXFree(nullptr, nullptr), kshost::kHostUnknownBlock);
  // This address lies inside a live block, yet only the exact pointer handed out identifies it.
  EXPECT_EQ(HXFree(nullptr, static_cast<char*>(block) + 1), kshost::kHostUnknownBlock);
  // The refused release must have left this memory alone; otherwise this would free it twice.
  std::free(from_malloc);

  ASSERT_EQ(HXFree(nullptr, block), H_MSG_OK);
  // A second release of the same block is a foreign pointer too.
  EXPECT_EQ(HXFreeMemCheck(nullptr, block, "source.cpp", 1), kshost::kHostUnknownBlock);
  // Refused releases are not counted: four foreign pointers and one repeat leave the total at the
  // single successful release.
  EXPECT_EQ(kshost::GetMemoryStats().releases, 1);
}

TEST_F(MemoryTest, AllocationWithoutAnOutputAnswersAFailure) {
  EXPECT_EQ(HXAlloc(nullptr, 16, nullptr), kshost::kHostInvalidArgument);
  // A call refused for its missing output must not count as an allocation, since no caller could
  // ever release its block.
  EXPECT_EQ(kshost::GetMemoryStats().allocations, 0);
}

TEST_F(MemoryTest, LeakReportListsOutstandingBlocksWithTheirSource) {
  EXPECT_EQ(kshost::LeakReport(), "");
  void* checked = nullptr;
  void* plain = nullptr;
  void* released = nullptr;
  ASSERT_EQ(HXAllocMemCheck(nullptr, 48, "hAcqKestrolane", 412, H_GLOBAL_ALLOC, &checked),
            H_MSG_OK);
  ASSERT_EQ(HXAlloc(nullptr, 16, &plain), H_MSG_OK);
  ASSERT_EQ(HXAllocMemCheck(nullptr, 8, "gone.cpp", 3, H_GLOBAL_ALLOC, &released), H_MSG_OK);
  // Released before the report is taken, so its 8 bytes and its source must be missing there: 48 +
  // 16 gives the 64 bytes expected below.
  ASSERT_EQ(HXFree(nullptr, released), H_MSG_OK);

  const std::string report = kshost::LeakReport();
  EXPECT_NE(report.find("2 memory block(s) outstanding, 64 bytes"), std::string::npos) << report;
  const size_t checked_line = report.find("48 bytes, allocated at hAcqKestrolane:412");
  const size_t plain_line = report.find("16 bytes, source unknown");
  // Both lines must be found before their order means anything: npos is the largest size_t, so a
  // missing plain line would still pass the comparison of offsets below.
  EXPECT_NE(checked_line, std::string::npos) << report;
  EXPECT_NE(plain_line, std::string::npos) << report;
  EXPECT_LT(checked_line, plain_line) << "blocks are listed in allocation order\n" << report;
  EXPECT_EQ(report.find("gone.cpp"), std::string::npos) << report;
}

TEST_F(MemoryTest, LeakReportIsPrintedAtExitWhileMemoryIsTraced) {
  // EXPECT_EXIT runs the block in a child process, so the trace flag and the leaked block do not
  // carry over into this one. The pattern is searched for in what the child wrote to stderr.
  EXPECT_EXIT(
      {
        kshost::SetTraceMemory(true);
        void* block = nullptr;
        HXAllocMemCheck(nullptr, 24, "leaky.cpp", 31, H_GLOBAL_ALLOC, &block);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "24 bytes, allocated at leaky.cpp:31");
}

TEST_F(MemoryTest, NothingIsPrintedAtExitWithoutTracingOrWithoutLeaks) {
  // Here a block leaks but tracing was not turned on. The anchored pattern allows nothing on
  // stderr besides the marker, so a report printed during exit, after "end", would break the
  // match.
  EXPECT_EXIT(
      {
        void* block = nullptr;
        HXAllocMemCheck(nullptr, 24, "leaky.cpp", 31, H_GLOBAL_ALLOC, &block);
        std::fputs("end", stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^end$");
  // The opposite case: tracing is on, but the only block was released, so there is nothing to
  // report.
  EXPECT_EXIT(
      {
        kshost::SetTraceMemory(true);
        void* block = nullptr;
        HXAlloc(nullptr, 24, &block);
        HXFree(nullptr, block);
        std::fputs("end", stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^end$");
}

TEST_F(MemoryTest, SetTraceMemorySetsTheHostFlag) {
  kshost::SetTraceMemory(true);
  EXPECT_TRUE(HTraceMemory);
  kshost::SetTraceMemory(false);
  EXPECT_FALSE(HTraceMemory);
}

// Before the reset the test dirties each kind of state it checks: an outstanding block, the
// counts, the trace flag and an armed fault. The old pointer is not released afterwards, because
// the host no longer knows that block.
TEST_F(MemoryTest, ResetReleasesEverythingAndClearsTheCounts) {
  void* block = nullptr;
  ASSERT_EQ(HXAlloc(nullptr, 10, &block), H_MSG_OK);
  kshost::SetTraceMemory(true);
  kshost::FailNthAllocation(1);
  kshost::ResetServices();
  const kshost::MemoryStats stats = kshost::GetMemoryStats();
  EXPECT_EQ(stats.blocks_outstanding, 0);
  EXPECT_EQ(stats.bytes_outstanding, 0);
  EXPECT_EQ(stats.allocations, 0);
  EXPECT_FALSE(HTraceMemory);
  void* next = nullptr;
  // Armed with 1, a surviving fault would hit exactly this call, the first allocation after the
  // reset.
  EXPECT_EQ(HXAlloc(nullptr, 10, &next), H_MSG_OK) << "the armed fault is disarmed by reset";
  EXPECT_EQ(HXFree(nullptr, next), H_MSG_OK);
}

TEST_F(MemoryTest, TheNthAllocationFailsOnceAndWritesNothing) {
  kshost::FailNthAllocation(3);
  std::vector<void*> blocks;
  std::vector<Herror> statuses;
  for (int i = 0; i < 5; ++i) {
    // A recognisable non-null value shows whether the output was touched; starting from null would
    // hide a failure that writes null.
    void* block = reinterpret_cast<void*>(0x1234);
    // Calls 1, 3 and 5 use the plain form, calls 2 and 4 the checked one. The fault lands on call
    // 3 (i == 2) only if both forms advance the same countdown.
    statuses.push_back(i % 2 == 0 ? HXAlloc(nullptr, 8, &block)
                                  : HXAllocMemCheck(nullptr, 8, "f", 1, H_GLOBAL_ALLOC, &block));
    if (statuses.back() == H_MSG_OK) {
      blocks.push_back(block);
    } else {
      EXPECT_EQ(block, reinterpret_cast<void*>(0x1234)) << "a failed allocation writes nothing";
    }
  }
  EXPECT_EQ(statuses, (std::vector<Herror>{H_MSG_OK, H_MSG_OK, kshost::kHostInjectedFault, H_MSG_OK,
                                           H_MSG_OK}));
  EXPECT_TRUE(kshost::InjectedFaultFired());
  const kshost::MemoryStats stats = kshost::GetMemoryStats();
  // Five calls less the failed one: an injected failure counts neither as an allocation nor as an
  // outstanding block.
  EXPECT_EQ(stats.blocks_outstanding, 4);
  EXPECT_EQ(stats.allocations, 4);
  for (void* block : blocks) EXPECT_EQ(HXFree(nullptr, block), H_MSG_OK);
}

TEST_F(MemoryTest, TheNthReleaseFailsOnceAndKeepsTheBlock) {
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(HXAlloc(nullptr, 8, &a), H_MSG_OK);
  ASSERT_EQ(HXAlloc(nullptr, 8, &b), H_MSG_OK);
  // The countdown covers releases from here on, in either form: releasing a is the first,
  // releasing b the second.
  kshost::FailNthRelease(2);
  EXPECT_EQ(HXFree(nullptr, a), H_MSG_OK);
  EXPECT_FALSE(kshost::InjectedFaultFired());
  EXPECT_EQ(HXFreeMemCheck(nullptr, b, "f", 1), kshost::kHostInjectedFault);
  EXPECT_TRUE(kshost::InjectedFaultFired());
  EXPECT_EQ(kshost::GetMemoryStats().blocks_outstanding, 1);
  EXPECT_EQ(HXFree(nullptr, b), H_MSG_OK) << "the fault fires once; the block is still there";
}

TEST_F(MemoryTest, ZeroDisarmsAnArmedFault) {
  // Left armed, this would fail the very next allocation; the call with 0 must cancel it without
  // marking the fault as fired.
  kshost::FailNthAllocation(1);
  kshost::FailNthAllocation(0);
  void* block = nullptr;
  EXPECT_EQ(HXAlloc(nullptr, 8, &block), H_MSG_OK);
  EXPECT_FALSE(kshost::InjectedFaultFired());
  EXPECT_EQ(HXFree(nullptr, block), H_MSG_OK);
}

// An operation that allocates three blocks and undoes its work when one fails: the sweep finds
// every failure point, and each run leaves nothing behind.
Herror AllocateThreeOrNone(void* (&blocks)[3]) {
  for (int i = 0; i < 3; ++i) {
    if (const Herror status = HXAlloc(nullptr, 32, &blocks[i]); status != H_MSG_OK) {
      // Only the blocks before the failing one are released, as a failed call writes no pointer: a
      // failure at i == 2 releases blocks 0 and 1. Their stale pointers stay in the array, so
      // after a failure the caller must not use it.
      for (int j = 0; j < i; ++j) HXFree(nullptr, blocks[j]);
      return status;
    }
  }
  return H_MSG_OK;
}

// Each pass moves the fault one allocation further. With three allocations per run, n = 1, 2 and 3
// each fail a run, and n = 4 is never reached, which ends the loop with three failing runs.
TEST_F(MemoryTest, SweepOverAllocationFailurePointsEndsWhenNoFaultIsMet) {
  int failing_runs = 0;
  for (int n = 1;; ++n) {
    kshost::FailNthAllocation(n);
    void* blocks[3] = {};
    const Herror status = AllocateThreeOrNone(blocks);
    // The end is decided by whether the fault fired, not by the status. This relies on arming a
    // fault clearing the fired mark of the pass before; otherwise the loop would not end.
    if (!kshost::InjectedFaultFired()) {
      EXPECT_EQ(status, H_MSG_OK);
      for (void* block : blocks) EXPECT_EQ(HXFree(nullptr, block), H_MSG_OK);
      break;
    }
    ++failing_runs;
    EXPECT_EQ(status, kshost::kHostInjectedFault) << "failure point " << n;
    EXPECT_EQ(kshost::GetMemoryStats().blocks_outstanding, 0) << "failure point " << n;
  }
  // The last fault armed was not met and would still be waiting for a later allocation.
  kshost::FailNthAllocation(0);
  EXPECT_EQ(failing_runs, 3);
}

TEST_F(MemoryTest, ConcurrentCallersKeepTheAccountingExact) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < kRounds; ++i) {
        void* block = nullptr;
        // A failed allocation is not reported here but shows in the totals, which must reach 8 *
        // 2000 = 16000 for allocations and releases alike.
        if (HXAlloc(nullptr, 16, &block) == H_MSG_OK) HXFree(nullptr, block);
      }
    });
  }
  // The counts are final only once every thread has finished, so all are joined before the stats
  // are read.
  for (std::thread& thread : threads) thread.join();
  const kshost::MemoryStats stats = kshost::GetMemoryStats();
  EXPECT_EQ(stats.blocks_outstanding, 0);
  EXPECT_EQ(stats.bytes_outstanding, 0);
  EXPECT_EQ(stats.allocations, kThreads * kRounds);
  EXPECT_EQ(stats.releases, kThreads * kRounds);
}

}  // namespace
