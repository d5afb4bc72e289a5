// PNG files are written whole or not at all: a failed write leaves the target as it was (a file
// that existed, a device node) and no temporary file behind; a killed run leaves the old file or
// the new one, never a part; a link at the name is never followed to another file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/ksacq/ksacq_fixture.h"
#include "tests/ksacq/png_reader.h"
#include "tools/ksacq/output/png_file.h"

namespace kscli {
namespace {

bool IsCharacterDevice(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

// Users of the shared-folder cases: the one whose link or file it is, and an unprivileged writer.
constexpr unsigned kOtherUser = 4242;
constexpr unsigned kUnprivileged = 65534;  // nobody

class PngOutputTest : public KsacqTest {};

TEST_F(PngOutputTest, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
  const std::string folder = File("out");
  std::filesystem::create_directories(folder);
  const std::string existing = folder + "/existing.png";
  kstest::WriteFile(existing, "the file from before");
  struct Case {
    const char* name;
    std::string target;
    std::optional<long> file_size_limit;
    std::string cause;
  };
  const Case cases[] = {
      {"full device", "/dev/full", std::nullopt, "No space left on device"},
      {"file-size limit, existing file", existing, 4096, "File too large"},
      {"file-size limit, new file", folder + "/new.png", 4096, "File too large"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    options_.file_size_limit = each.file_size_limit;
    const ProcessResult run = Run({"--color-space", "BGR24", "grab", "-o", each.target});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_TRUE(Mentions(run.err, "writing frame 1 failed")) << run.err;
    EXPECT_TRUE(Mentions(run.err, each.cause)) << run.err;
  }
  EXPECT_TRUE(IsCharacterDevice("/dev/full")) << "a device node is written in place, never removed";
  EXPECT_EQ(kstest::ReadFile(existing), "the file from before");
  EXPECT_EQ(kstest::FileNames(folder), std::vector<std::string>({"existing.png"}))
      << "no temporary file left";
}

TEST_F(PngOutputTest, ASuccessfulWriteReplacesTheFileItNames) {
  const std::string folder = File("out");
  std::filesystem::create_directories(folder);
  const std::string existing = folder + "/existing.png";
  kstest::WriteFile(existing, "old");
  ::chmod(existing.c_str(), 0640);
  // Another user's file, where this process may hand the new one to that user.
  const bool privileged = ::geteuid() == 0;
  if (privileged) {
    ASSERT_EQ(::chown(existing.c_str(), kOtherUser, kOtherUser), 0);
  }
  // A link to a device is written through, in place.
  const std::string to_device = folder + "/null.png";
  std::filesystem::create_symlink("/dev/null", to_device);

  for (const std::string& target : {existing, to_device, std::string("/dev/null")}) {
    SCOPED_TRACE(target);
    const ProcessResult run = Run({"grab", "-o", target});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "") << "nothing to warn about";
  }
  EXPECT_TRUE(IsCharacterDevice("/dev/null"));
  EXPECT_TRUE(std::filesystem::is_symlink(to_device));
  struct stat status {};
  ASSERT_EQ(::stat(existing.c_str(), &status), 0);
  EXPECT_TRUE(ReadPng(existing).ok);
  EXPECT_EQ(status.st_mode & 07777, 0640u) << "the new file keeps the old one's permissions";
  if (privileged) {
    EXPECT_EQ(status.st_uid, kOtherUser) << "and its owner";
    EXPECT_EQ(status.st_gid, kOtherUser) << "and its group";
  }
  EXPECT_EQ(kstest::FileNames(folder), std::vector<std::string>({"existing.png", "null.png"}));
}

// A link the system would follow (the writer's own, or any outside a shared sticky folder) is
// followed only to a device or a pipe: to a file it would lead the write into another folder,
// and replacing it would break links such as /dev/stdout. The write is refused instead.
TEST_F(PngOutputTest, ALinkToAFileIsNeitherFollowedNorReplaced) {
  const std::string folder = File("out");
  std::filesystem::create_directories(folder);
  const std::string other = folder + "/other.png";
  kstest::WriteFile(other, "the file the link names");
  struct Case {
    const char* name;
    const char* points_to;
    const char* cause;
  };
  const Case cases[] = {{"to-file.png", "other.png", "it is a link to a file"},
                        {"to-nothing.png", "missing.png", "it is a link to nothing"}};
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const std::string link = folder + "/" + each.name;
    std::filesystem::create_symlink(each.points_to, link);
    const ProcessResult run = Run({"grab", "-o", link});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_TRUE(Mentions(run.err, "cannot write " + link + ": " + each.cause)) << run.err;
    EXPECT_TRUE(Mentions(run.err, "give the file's own name, or remove the link")) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays";
  }
  EXPECT_TRUE(kstest::ReadFile(other) == "the file the link names")
      << "the link's target is untouched";
  EXPECT_EQ(kstest::FileNames(folder),
            std::vector<std::string>({"other.png", "to-file.png", "to-nothing.png"}));
}

// A shared folder such as /tmp: sticky, writable by all. Another user plants a link under the
// name a grab writes; the file it points to must stay as it is, whoever runs the grab. Root may
// replace the link with its file; an unprivileged user may not remove another user's link there,
// so the write fails and changes nothing.
TEST_F(PngOutputTest, ALinkPlantedInASharedFolderNeverRedirectsTheWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
  // The unprivileged run reaches the registry file and the folders as that user.
  ASSERT_EQ(::chmod(File("").c_str(), 0755), 0);
  struct Case {
    const char* name;
    std::optional<std::pair<unsigned, unsigned>> writer;
    int exit_code;
    bool link_replaced;
  };
  const Case cases[] = {
      {"root", std::nullopt, 0, true},
      {"an unprivileged user", std::make_pair(kUnprivileged, kUnprivileged), 1, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const std::string root = File(std::string("shared-") + (each.writer ? "user" : "root"));
    const std::string shared = root + "/shared";
    const std::string home = root + "/home";
    std::filesystem::create_directories(shared);
    std::filesystem::create_directories(home);
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const unsigned writer = each.writer ? each.writer->first : 0;
    // The writer's own file, in a folder the writer may write.
    const std::string precious = home + "/precious";
    kstest::WriteFile(precious, "the writer's own file");
    ASSERT_EQ(::chmod(precious.c_str(), 0600), 0);
    ASSERT_EQ(::chown(home.c_str(), writer, writer), 0);
    ASSERT_EQ(::chown(precious.c_str(), writer, writer), 0);
    const std::string planted = shared + "/frame.png";
    std::filesystem::create_symlink(precious, planted);
    ASSERT_EQ(::lchown(planted.c_str(), kOtherUser, kOtherUser), 0);

    options_.run_as = each.writer;
    const ProcessResult run = Run({"grab", "-o", planted});
    options_.run_as.reset();
    EXPECT_EQ(run.exit_code, each.exit_code) << run.out << run.err;
    EXPECT_TRUE(kstest::ReadFile(precious) == "the writer's own file")
        << "the link's target is untouched";
    struct stat status {};
    ASSERT_EQ(::stat(precious.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_uid, writer);
    ASSERT_EQ(::lstat(planted.c_str(), &status), 0);
    if (each.link_replaced) {
      EXPECT_TRUE(S_ISREG(status.st_mode)) << "the link gave way to a regular file";
      EXPECT_EQ(status.st_uid, writer) << "the writer's, not the link owner's";
      EXPECT_TRUE(ReadPng(planted).ok);
    } else {
      EXPECT_TRUE(S_ISLNK(status.st_mode));
      EXPECT_TRUE(Mentions(run.err, "writing frame 1 failed")) << run.err;
      EXPECT_TRUE(Mentions(run.err, "Operation not permitted")) << run.err;
    }
    EXPECT_EQ(kstest::FileNames(shared), std::vector<std::string>({"frame.png"}))
        << "no temporary file left";
    EXPECT_EQ(kstest::FileNames(home), std::vector<std::string>({"precious"}));
  }
}

// An unprivileged writer may replace another user's file in a folder it may write, but cannot
// hand the new file to that user: it says so.
TEST_F(PngOutputTest, AnOwnerThatCannotBeKeptIsReported) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to prepare another user's file";
  ASSERT_EQ(::chmod(File("").c_str(), 0755), 0);
  const std::string folder = File("open");
  std::filesystem::create_directories(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  const std::string target = folder + "/frame.png";
  kstest::WriteFile(target, "old");
  ASSERT_EQ(::chown(target.c_str(), kOtherUser, kOtherUser), 0);

  options_.run_as = std::make_pair(kUnprivileged, kUnprivileged);
  const ProcessResult run = Run({"grab", "-o", target});
  options_.run_as.reset();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(Mentions(run.err, "ksacq: warning: writing frame 1: " + target +
                                    " belonged to user 4242 and group 4242; the new file is "
                                    "owned by user 65534 and group 65534"))
      << run.err;
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kUnprivileged);
  EXPECT_TRUE(ReadPng(target).ok);
}

// The file calls, each of which fails at a chosen call; the rest are the system's.
struct FailingCalls {
  static inline std::string failing;  // "open", "write", "close" or "rename"
  static inline int fail_at = 0;      // the n-th call of that kind fails (1 = the first)
  static inline int calls = 0;
  static inline bool fired = false;

  static bool Trip(const char* kind) {
    if (failing != kind || ++calls != fail_at) return false;
    fired = true;
    return true;
  }
  static ksacq::PngFileCalls Make() {
    return {
        [](const char* path, int flags, mode_t mode) {
          if (Trip("open")) return errno = EACCES, -1;
          return ksacq::SystemFileCalls().open(path, flags, mode);
        },
        [](int fd, const void* data, size_t size) -> ssize_t {
          if (Trip("write")) return errno = ENOSPC, -1;
          return ksacq::SystemFileCalls().write(fd, data, size);
        },
        [](int fd) {
          const int closed = ksacq::SystemFileCalls().close(fd);
          if (Trip("close")) return errno = EIO, -1;
          return closed;
        },
        [](const char* from, const char* to) {
          if (Trip("rename")) return errno = EXDEV, -1;
          return ksacq::SystemFileCalls().rename(from, to);
        },
    };
  }
};

// Three colour planes of noise: large enough that the encoded file takes several writes.
struct NoiseFrame {
  static constexpr int32_t kSide = 1024;
  std::vector<std::vector<uint8_t>> planes;
  std::vector<ksacq::host::Image> images;
  NoiseFrame() {
    uint32_t state = 12345;
    for (int c = 0; c < 3; ++c) {
      std::vector<uint8_t> plane(static_cast<size_t>(kSide) * kSide);
      for (uint8_t& sample : plane) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<uint8_t>(state >> 24);
      }
      planes.push_back(std::move(plane));
    }
    for (auto& plane : planes) images.push_back({BYTE_IMAGE, kSide, kSide, 8, plane.data()});
  }
};

TEST_F(PngOutputTest, FaultSweepOfOpenWriteCloseAndRenameLeavesNothingBehind) {
  const NoiseFrame frame;
  const ksacq::PngFileCalls calls = FailingCalls::Make();
  struct Kind {
    const char* name;
    const char* cause;
  };
  const Kind kinds[] = {{"open", "Permission denied"},
                        {"write", "No space left on device"},
                        {"close", "Input/output error"},
                        {"rename", "Invalid cross-device link"}};
  for (const bool target_exists : {true, false}) {
    for (const Kind& kind : kinds) {
      int points = 0;
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(kind.name) + " #" + std::to_string(n) +
                     (target_exists ? ", over a file" : ", new file"));
        const std::string folder = File(std::string("sweep-") + kind.name + std::to_string(n) +
                                        (target_exists ? "-over" : "-new"));
        std::filesystem::create_directories(folder);
        const std::string target = folder + "/frame.png";
        if (target_exists) kstest::WriteFile(target, "before");
        FailingCalls::failing = kind.name;
        FailingCalls::fail_at = n;
        FailingCalls::calls = 0;
        FailingCalls::fired = false;
        std::string error;
        const bool written = ksacq::WritePng(target, frame.images, &error, calls);
        if (!FailingCalls::fired) {
          // Past the last call of this kind: the file is written whole.
          EXPECT_TRUE(written) << error;
          EXPECT_TRUE(ReadPng(target).ok);
          break;
        }
        ++points;
        EXPECT_FALSE(written);
        EXPECT_TRUE(Mentions(error, kind.cause)) << error;
        if (target_exists) {
          EXPECT_EQ(kstest::ReadFile(target), "before");
          EXPECT_EQ(kstest::FileNames(folder), std::vector<std::string>({"frame.png"}));
        } else {
          EXPECT_TRUE(kstest::FileNames(folder).empty());
        }
      }
      // Each kind has at least one call; a noise frame takes several writes.
      EXPECT_GE(points, std::string(kind.name) == "write" ? 3 : 1) << kind.name;
      RecordProperty(std::string(kind.name) + (target_exists ? "_over_a_file" : "_new_file"),
                     points);
    }
  }
}

bool HasTemporaryFile(const std::string& folder) {
  for (const std::string& name : kstest::FileNames(folder)) {
    if (name.find(ksacq::kTemporaryMark) != std::string::npos) return true;
  }
  return false;
}

// A run killed while it writes, or just after, leaves the old file or a complete new one under
// the target's name: each run is killed a little later after its temporary file appears.
TEST_F(PngOutputTest, AKilledRunLeavesTheOldFileOrTheNewOneNeverAPart) {
  UseCameras(R"({"cameras": [{"name": "Big", "width": 2448, "height": 2048, "color": true}]})");
  const std::string folder = File("crash");
  std::filesystem::create_directories(folder);
  const std::string target = folder + "/frame.png";
  const std::string old_bytes = "the old file";

  int killed_while_writing = 0;
  int replaced = 0;
  for (int attempt = 0; attempt < 12; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    kstest::WriteFile(target, old_bytes);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (const auto& [name, value] : options_.environment) {
        if (value) {
          ::setenv(name.c_str(), value->c_str(), 1);
        } else {
          ::unsetenv(name.c_str());
        }
      }
      const char* argv[] = {KS_KSACQ_PATH, "--color-space", "BGR24", "grab", "-n", "1",
                            "-o",          target.c_str(),  nullptr};
      std::freopen("/dev/null", "w", stdout);
      ::execv(KS_KSACQ_PATH, const_cast<char**>(argv));
      ::_exit(127);
    }
    int status = 0;
    bool exited = false;
    while (!HasTemporaryFile(folder)) {
      if (::waitpid(child, &status, WNOHANG) == child) {
        exited = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!exited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(4 * attempt));
      const bool writing = HasTemporaryFile(folder);
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      killed_while_writing += writing && WIFSIGNALED(status) ? 1 : 0;
    }
    for (const std::string& name : kstest::FileNames(folder)) {
      if (name == "frame.png") continue;
      EXPECT_NE(name.find(ksacq::kTemporaryMark), std::string::npos) << name;
      std::filesystem::remove(folder + "/" + name);
    }
    const std::string bytes = kstest::ReadFile(target);
    if (bytes == old_bytes) continue;
    const DecodedPng image = ReadPng(target);
    EXPECT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.width, 2448u);
    ++replaced;
  }
  EXPECT_GE(killed_while_writing, 1) << "no kill landed while the file was being written";
  RecordProperty("killed_while_writing", killed_while_writing);
  RecordProperty("replaced", replaced);
}

}  // namespace
}  // namespace kscli
