// Creating a key rewrites the registry file: a temporary file beside it is created, written in
// chunks, flushed and renamed over it. Each step fails in turn (the sweep), and the process is
// killed at each step and at random moments (the crash tests); the file is always the old one or
// the new one, whole, and the next creation works.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/rewrite_hook.h"
#include "tests/platform/registry_fixture.h"
#include "tests/support/child_process.h"

namespace kstest {
namespace {

using platform::posix::RewriteStep;

const std::string kCompany =
    "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido]\n\"Company\"=\"Maker\"\n";

// A file of several write chunks (64 KiB each), so that a write can fail or stop halfway.
std::string LargeRegistry() {
  std::string file = kHeader + kCompany;
  while (file.size() < 300 * 1024) file += "; filler line to make the file span several chunks\n";
  return file;
}

std::string Section(const std::string& key) {
  return "\n[HKEY_LOCAL_MACHINE\\" + key + "]\n";
}

// The hook's state: the n-th call of one step fails, or kills the process.
RewriteStep g_step = RewriteStep::kCreate;
int g_nth = 0;
int g_calls = 0;
bool g_kill = false;

bool Hook(RewriteStep step) {
  if (step != g_step || ++g_calls != g_nth) return false;
  if (g_kill) raise(SIGKILL);
  return true;
}

void Arm(RewriteStep step, int nth, bool kill) {
  g_step = step;
  g_nth = nth;
  g_calls = 0;
  g_kill = kill;
  platform::posix::SetRewriteHook(&Hook);
}

class RegistryRewriteTest : public RegistryTest {
 protected:
  void TearDown() override { platform::posix::SetRewriteHook(nullptr); }

  std::vector<std::string> Temporaries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir().path())) {
      if (entry.path() != path()) names.push_back(entry.path().filename());
    }
    return names;
  }
  void RemoveTemporaries() const {
    for (const std::string& name : Temporaries()) std::filesystem::remove(dir().File(name));
  }
  ino_t Inode() const {
    struct stat status {};
    EXPECT_EQ(stat(path().c_str(), &status), 0);
    return status.st_ino;
  }
};

struct StepCase {
  const char* name;
  RewriteStep step;
};

TEST_F(RegistryRewriteTest, EveryFailingStepLeavesTheOldFileAndNoTemporary) {
  const StepCase steps[] = {{"create", RewriteStep::kCreate},
                            {"write", RewriteStep::kWrite},
                            {"sync", RewriteStep::kSync},
                            {"rename", RewriteStep::kRename}};
  const std::string before = LargeRegistry();
  int points = 0;
  for (const StepCase& c : steps) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(c.name) + " n = " + std::to_string(n));
      Write(before);
      const ino_t inode = Inode();
      Arm(c.step, n, false);
      const platform::Status status = CreateStatus("Software\\Maker\\Settings");
      const bool fired = g_calls >= n;
      platform::posix::SetRewriteHook(nullptr);
      if (!fired) {
        EXPECT_EQ(status, platform::kSuccess) << "no failure met";
        break;
      }
      ++points;
      EXPECT_EQ(status, platform::kAccessDenied);
      EXPECT_TRUE(Contents() == before);
      EXPECT_EQ(Inode(), inode);
      EXPECT_TRUE(Temporaries().empty());
      EXPECT_EQ(OpenStatus("Software\\Maker\\Settings"), platform::kFileNotFound);
      // The next creation works.
      EXPECT_EQ(CreateStatus("Software\\Maker\\Settings"), platform::kSuccess);
      EXPECT_TRUE(Contents() == before + Section("Software\\Maker\\Settings"));
    }
  }
  std::printf("registry rewrite sweep: %d failure points (create, %d writes, sync, rename)\n",
              points, points - 3);
  EXPECT_GE(points, 3 + 5);  // create, sync, rename and at least five chunks
}

// A failing flush of the directory after the rename leaves the new file: it is not reported.
TEST_F(RegistryRewriteTest, AFailingDirectoryFlushKeepsTheNewFile) {
  Write(kHeader + kCompany);
  Arm(RewriteStep::kSyncDirectory, 1, false);
  EXPECT_EQ(CreateStatus("Software\\Maker\\Settings"), platform::kSuccess);
  EXPECT_TRUE(Contents() == kHeader + kCompany + Section("Software\\Maker\\Settings"));
}

// Killed at each step: before the rename the old file is there, after it the new one; a
// temporary the kill interrupted may stay beside them, and the next creation still works.
TEST_F(RegistryRewriteTest, KilledAtEveryStepLeavesTheOldFileOrTheNew) {
  struct KillCase {
    const char* name;
    RewriteStep step;
    int nth;
    bool renamed;
  };
  const KillCase cases[] = {{"before create", RewriteStep::kCreate, 1, false},
                            {"before the first write", RewriteStep::kWrite, 1, false},
                            {"halfway through the writes", RewriteStep::kWrite, 3, false},
                            {"before the flush", RewriteStep::kSync, 1, false},
                            {"before the rename", RewriteStep::kRename, 1, false},
                            {"after the rename", RewriteStep::kSyncDirectory, 1, true}};
  const std::string before = LargeRegistry();
  const std::string after = before + Section("Software\\Maker\\Settings");
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.name);
    Write(before);
    RemoveTemporaries();
    const pid_t child = StartChild([&] {
      Arm(c.step, c.nth, true);
      CreateStatus("Software\\Maker\\Settings");
    });
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed";
    EXPECT_TRUE(Contents() == (c.renamed ? after : before)) << Contents().size();
    for (const std::string& name : Temporaries()) {
      EXPECT_EQ(name.rfind(".registry.reg.", 0), 0u) << name;
    }
    EXPECT_EQ(CreateStatus("Software\\Maker\\Other"), platform::kSuccess);
    EXPECT_TRUE(Contents() == (c.renamed ? after : before) + Section("Software\\Maker\\Other"));
  }
}

// Killed at random moments while it adds key after key: every file found is the old one with a
// whole number of sections added, never a part of one.
TEST_F(RegistryRewriteTest, KilledAtRandomMomentsLeavesWholeFiles) {
  const std::string base = LargeRegistry();
  Write(base);
  // Kills land within a few rewrites' time, however fast this build rewrites.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(CreateStatus("Software\\Maker\\Timing"), platform::kSuccess);
  const auto rewrite = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  Write(base);
  const uint32_t window_us = static_cast<uint32_t>(4 * rewrite.count()) + 1000;
  std::mt19937 random(9);
  int keys = 0;
  int killed_midway = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const int first = keys;
    const pid_t child = StartChild([first] {
      for (int key = first;; ++key) {
        CreateStatus(("Software\\Maker\\K" + std::to_string(key)).c_str());
      }
    });
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % window_us));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    const std::string file = Contents();
    ASSERT_EQ(file.compare(0, base.size(), base), 0) << "the old part changed";
    std::string expected = base;
    keys = 0;
    while (expected.size() < file.size()) {
      expected += Section("Software\\Maker\\K" + std::to_string(keys));
      ++keys;
    }
    ASSERT_TRUE(expected == file) << "a part of a section after " << keys - 1 << " keys";
    if (!Temporaries().empty()) ++killed_midway;
    RemoveTemporaries();
  }
  std::printf("registry crash test: 20 kills, %d keys written whole, %d kills during a rewrite\n",
              keys, killed_midway);
  EXPECT_GT(keys, 0);
}

}  // namespace
}  // namespace kstest
