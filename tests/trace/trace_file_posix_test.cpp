// The trace file against what others can put at its name on a POSIX system: a link planted in
// a shared sticky folder, a FIFO, a device; and a write that the system refuses halfway.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/registry_file.h"
#include "tools/trace/call_codec.h"
#include "tools/trace/trace_reader.h"
#include "tools/trace/trace_writer.h"

namespace {

using namespace kstrace;

constexpr uid_t kOtherUser = 65534;  // nobody

StartRecord Start() {
  StartRecord start;
  start.version = kFormatVersion;
  start.frames = "all";
  for (const char* name : kCallNames) start.functions.emplace_back(name);
  return start;
}

class TraceFilePosixTest : public testing::Test {
 protected:
  std::string Open(const std::string& path, bool replace) {
    TraceWriter writer;
    std::string error;
    TraceWriter::Options options;
    options.replace = replace;
    if (writer.Open(path, Start(), options, &error)) return "";
    return error.empty() ? "failed without a reason" : error;
  }
  kstest::ScratchDir scratch_;
};

// Someone else's link in a shared sticky folder, to a file only its owner may read: a
// recording (as root, when the suite runs so) leaves the file as it was, with or without
// RecordOverwrite; so do a link of the user's own, a FIFO (no reader to wait for) and a device.
TEST_F(TraceFilePosixTest, NothingAtTheNameIsFollowedOrWrittenInto) {
  const std::string shared = scratch_.File("shared");
  std::filesystem::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string secret = scratch_.File("secret");
  kstest::WriteFile(secret, "only root reads this\n");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);

  const std::string planted = shared + "/run.kstrace";
  ASSERT_EQ(symlink(secret.c_str(), planted.c_str()), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(lchown(planted.c_str(), kOtherUser, kOtherUser), 0);
  }
  const std::string own_link = scratch_.File("own-link.kstrace");
  ASSERT_EQ(symlink(secret.c_str(), own_link.c_str()), 0);
  const std::string fifo = scratch_.File("fifo.kstrace");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::string path;
    const char* said;
  };
  for (const Case& c : {Case{planted, "link"}, Case{own_link, "link"}, Case{fifo, "pipe"},
                        Case{"/dev/null", "device"}}) {
    for (const bool replace : {false, true}) {
      const std::string error = Open(c.path, replace);
      EXPECT_NE(error.find(c.said), std::string::npos) << c.path << ": " << error;
      EXPECT_EQ(kstest::ReadFile(secret), "only root reads this\n") << c.path;
    }
  }
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

// The new file has the permissions the user's umask gives, whatever the replaced file had.
TEST_F(TraceFilePosixTest, TheNewFileFollowsTheUmask) {
  const std::string path = scratch_.File("run.kstrace");
  kstest::WriteFile(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  const mode_t before = umask(027);
  const std::string error = Open(path, true);
  umask(before);
  ASSERT_EQ(error, "");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// A file-size limit of the process (or a full disk): the write that fails is said once, and the
// stopped record takes its place where the last whole record ended, so the trace reads whole.
TEST_F(TraceFilePosixTest, AFailedWriteIsSaidOnceAndEndsTheTraceCleanly) {
  const std::string path = scratch_.File("run.kstrace");
  std::vector<std::string> told;
  TraceWriter writer;
  std::string error;
  TraceWriter::Options options;
  options.on_stop = [&](const std::string& what) { told.push_back(what); };
  ASSERT_TRUE(writer.Open(path, Start(), options, &error)) << error;

  constexpr rlim_t kFileLimit = 8192;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = kFileLimit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // Records of 700 bytes: the one that fails is cut by the system after part of it.
  const std::vector<uint8_t> note = EncodeNote({"host", std::string(680, 'x')});
  int appended = 0;
  while (appended < 100 && writer.Append(RecordKind::kNote, note)) ++appended;
  const bool refused_after = !writer.Append(RecordKind::kNote, note);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  writer.Close();

  EXPECT_LT(appended, 100);
  EXPECT_TRUE(refused_after);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("writing failed"), std::string::npos) << told[0];
  Trace trace;
  ASSERT_TRUE(ReadTrace(path, &trace, &error)) << error;
  EXPECT_EQ(trace.notes.size(), static_cast<size_t>(appended));
  ASSERT_TRUE(trace.stopped.has_value());
  EXPECT_NE(trace.stopped->reason.find("writing failed"), std::string::npos);
  EXPECT_FALSE(trace.truncated()) << trace.tail;
}

}  // namespace
