/*
 * Checks how creating a registry key changes the file that stores it. A new key becomes a section
 * appended in the file's own line ending and encoding, while an existing key is merely opened. The
 * change is expected to arrive as a whole new file renamed over the old one, so the tests look at
 * inodes, modes, owners and leftover directory entries as well as contents. Refusals are provoked
 * through permissions, with the body run in an unprivileged child process when the test itself
 * runs as root.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "tests/platform/registry_fixture.h"
#include "tests/support/child_process.h"

namespace kstest {
namespace {

using platform::kAccessDenied;
using platform::kSuccess;

struct AppendCase {
  const char* name;
  std::string before;
  std::string after;  // The whole file once "Software\Maker\Settings_X64" is created.
};
void PrintTo(const AppendCase& c, std::ostream* os) {
  *os << c.name;
}

class RegistryCreateAppends : public RegistryTest,
                              public testing::WithParamInterface<AppendCase> {};

// Creates the key, checks that it has no values, then compares the whole file with the expected
// bytes. The last two checks read the file afresh, to show that the new section can be found and
// that the neighbouring key kept its value.
TEST_P(RegistryCreateAppends, AddsTheSectionAndKeepsEveryOtherByte) {
  Write(GetParam().before);
  platform::RegistryKey key = nullptr;
  ASSERT_EQ(Create("Software\\Maker\\Settings_X64", &key), kSuccess);
  ASSERT_NE(key, nullptr);
  char buffer[8];
  uint32_t size = sizeof(buffer);
  EXPECT_EQ(platform::RegQueryString(key, "SdkPath", buffer, &size), platform::kFileNotFound)
      << "a new key is empty";
  EXPECT_EQ(platform::RegCloseKey(key), kSuccess);

  EXPECT_TRUE(Contents() == GetParam().after) << Contents();
  // Lower case on purpose: key lookup ignores case.
  EXPECT_EQ(OpenStatus("software\\maker\\settings_x64"), kSuccess);
  EXPECT_EQ(Read("Software\\Vazavezu Rivido", "Company", 64).status, kSuccess);
}

const std::string kCompany =
    "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido]\n\"Company\"=\"Maker\"\n";
const std::string kAdded = "[HKEY_LOCAL_MACHINE\\Software\\Maker\\Settings_X64]\n";

// One blank line must separate the new section from what precedes it. After "; last" two newlines
// are added, one to end the line and one for the blank line; after a final newline only one is
// added; after a blank line, even one holding just a tab, none is. Files with CR LF lines get CR
// LF in the added text too.
INSTANTIATE_TEST_SUITE_P(
    Files, RegistryCreateAppends,
    testing::Values(
        AppendCase{"EndsWithNewline", kHeader + kCompany, kHeader + kCompany + "\n" + kAdded},
        AppendCase{"EndsWithBlankLine", kHeader + kCompany + "\n",
                   kHeader + kCompany + "\n" + kAdded},
        AppendCase{"NoFinalNewline", kHeader + kCompany + "; last",
                   kHeader + kCompany + "; last\n\n" + kAdded},
        AppendCase{"CrLfLines",
                   "Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido]\r\n\"Company\"=\"Maker\"",
                   "Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido]\r\n\"Company\"=\"Maker\"\r\n"
                   "\r\n[HKEY_LOCAL_MACHINE\\Software\\Maker\\Settings_X64]\r\n"},
        AppendCase{"OddSpacingCommentsAndOtherRootsKept",
                   "\xEF\xBB\xBF" + kHeader + "; kept\t \n  " + kCompany +
                       "[HKEY_CURRENT_USER\\X]\n\"Blob\"=hex:01,\\\n    02\n\t\n",
                   "\xEF\xBB\xBF" + kHeader + "; kept\t \n  " + kCompany +
                       "[HKEY_CURRENT_USER\\X]\n\"Blob\"=hex:01,\\\n    02\n\t\n" + kAdded},
        // Added in the file's own encoding, as the system's registry editor saved it.
        AppendCase{
            "Utf16LeWithCrLf",
            kUtf16LeMark + Utf16Le("Windows Registry Editor Version 5.00\r\n\r\n"
                                   "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido]\r\n"
                                   "\"Company\"=\"Maker\"\r\n"),
            kUtf16LeMark + Utf16Le("Windows Registry Editor Version 5.00\r\n\r\n"
                                   "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido]\r\n"
                                   "\"Company\"=\"Maker\"\r\n\r\n"
                                   "[HKEY_LOCAL_MACHINE\\Software\\Maker\\Settings_X64]\r\n")}),
    [](const testing::TestParamInfo<AppendCase>& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, CreateReplacesTheFileInOneStep) {
  const std::string before = kHeader + kCompany;
  Write(before);
  // An unusual mode, so that a replacement created with default permissions would be noticed
  // below.
  ASSERT_EQ(chmod(path().c_str(), 0640), 0);
  // A reader that opened the file before the change goes on seeing the old file whole: the new
  // contents went into a file of their own and were renamed over it.
  int reader = open(path().c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);

  ASSERT_EQ(CreateStatus("Software\\Maker\\Settings"), kSuccess);

  // The 64 spare bytes exceed the 46 that the new section adds, so a file extended in place would
  // show its extra text here.
  std::string seen(before.size() + 64, '\0');
  ssize_t got = pread(reader, seen.data(), seen.size(), 0);
  close(reader);
  // A failed pread returns -1; treating that as zero bytes makes the comparison fail cleanly
  // instead of passing a huge length to substr.
  EXPECT_EQ(seen.substr(0, got > 0 ? got : 0), before);
  struct stat status {};
  ASSERT_EQ(stat(path().c_str(), &status), 0);
  // The mask drops the file type bits and keeps the permission bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u) << "the permissions are kept";
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir().path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

TEST_F(RegistryTest, CreateOfAnExistingKeyOpensItWithoutRewriting) {
  Write(kHeader + kCompany);
  struct stat before {};
  ASSERT_EQ(stat(path().c_str(), &before), 0);
  platform::RegistryKey key = nullptr;
  // The case differs from the stored name, so creation must match it as opening does or it would
  // add a duplicate section.
  ASSERT_EQ(Create("SOFTWARE\\VAZAVEZU RIVIDO", &key), kSuccess);
  char buffer[16];
  uint32_t size = sizeof(buffer);
  EXPECT_EQ(platform::RegQueryString(key, "Company", buffer, &size), kSuccess);
  // The reported size counts the terminator: five letters and a null make 6. The explicit length
  // is needed because a string built from the literal alone would stop at the null.
  EXPECT_EQ(std::string(buffer, size), std::string("Maker\0", 6));
  platform::RegCloseKey(key);
  struct stat after {};
  ASSERT_EQ(stat(path().c_str(), &after), 0);
  // The same inode shows that no new file was renamed over this one, which equal contents alone
  // would not prove.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(Contents() == kHeader + kCompany);
}

TEST_F(RegistryTest, CreateWithoutAFileWritesHeaderAndSection) {
  ASSERT_EQ(CreateStatus("Software\\Maker\\Settings"), kSuccess);
  EXPECT_EQ(Contents(), kHeader + "\n[HKEY_LOCAL_MACHINE\\Software\\Maker\\Settings]\n");
  // The first key's name is a prefix of this one, so a lookup that compared only the beginning
  // would take the two for the same key.
  ASSERT_EQ(CreateStatus("Software\\Maker\\Settings_X64"), kSuccess);
  EXPECT_EQ(OpenStatus("Software\\Maker\\Settings"), kSuccess);
  EXPECT_EQ(OpenStatus("Software\\Maker\\Settings_X64"), kSuccess);
}

TEST_F(RegistryTest, CreateThroughASymbolicLinkRewritesItsTarget) {
  const std::string target = dir().File("target.reg");
  WriteFile(target, kHeader + kCompany);
  ASSERT_EQ(symlink(target.c_str(), path().c_str()), 0);
  ASSERT_EQ(CreateStatus("Software\\Maker\\Settings"), kSuccess);
  // Renaming the new file over the given path would replace the link itself and leave the target
  // unchanged, so the link must be followed first.
  EXPECT_TRUE(std::filesystem::is_symlink(path()));
  EXPECT_EQ(ReadFile(target),
            kHeader + kCompany + "\n[HKEY_LOCAL_MACHINE\\Software\\Maker\\Settings]\n");
}

TEST_F(RegistryTest, CreateInAMissingDirectoryIsDenied) {
  // Overrides the fixture's own setting until the test ends.
  EnvVarScope elsewhere("KESTROLANE_REGISTRY", dir().File("absent/registry.reg").c_str());
  EXPECT_EQ(CreateStatus("Software\\Maker\\Settings"), kAccessDenied);
  EXPECT_FALSE(std::filesystem::exists(dir().File("absent")));
}

// Runs `body` as a user without rights over files it does not own. A privileged process may
// write anywhere, so it drops to "nobody" in a child process first.
void WithoutPrivileges(const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return;
  }
  // Giving up root cannot be undone within a process, so a child does it and the test keeps its
  // rights for the checks and cleanup that follow.
  RunInChild([&] {
    // The group goes first: once the user ID has changed, the process may no longer change its
    // group.
    ASSERT_EQ(setgid(65534), 0);
    ASSERT_EQ(setuid(65534), 0);
    body();
  });
}

TEST_F(RegistryTest, CreateInAnUnwritableDirectoryIsDeniedAndChangesNothing) {
  const std::string before = kHeader + kCompany;
  Write(before);
  ASSERT_EQ(chmod(path().c_str(), 0644), 0);
  // Without write permission on the directory no replacement file can be created in it, though the
  // file itself stays readable.
  ASSERT_EQ(chmod(dir().path().c_str(), 0555), 0);
  WithoutPrivileges([] {
    EXPECT_EQ(OpenStatus("Software\\Vazavezu Rivido"), kSuccess) << "the file is readable";
    EXPECT_EQ(CreateStatus("Software\\Maker\\Settings"), kAccessDenied);
    EXPECT_EQ(platform::GetLastError(), static_cast<uint32_t>(kAccessDenied));
    // Opening an existing key writes nothing, so the directory's mode does not matter.
    EXPECT_EQ(CreateStatus("Software\\Vazavezu Rivido"), kSuccess) << "an existing key opens";
  });
  // Write permission must come back, or the scratch directory's contents could not be removed.
  ASSERT_EQ(chmod(dir().path().c_str(), 0700), 0);
  EXPECT_TRUE(Contents() == before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir().path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Cannot write the file, cannot create the key: a writable directory does not let a key be added
// to a file the user may not write, or whose owner its replacement could not keep. The owner
// `mine` is the user the body runs as; `other` is the test's own (privileged) user.
struct OwnershipCase {
  const char* name;
  bool mine;
  mode_t mode;
  platform::Status status;
};
void PrintTo(const OwnershipCase& c, std::ostream* os) {
  *os << c.name;
}

class RegistryCreateOwnership : public RegistryTest,
                                public testing::WithParamInterface<OwnershipCase> {};

constexpr uid_t kNobody = 65534;

// Sets the file's owner and mode, tries to create a key as the chosen user, then checks that
// owner, group and mode are unchanged whether or not the call succeeded. A refusal must also leave
// the same inode and the same bytes.
TEST_P(RegistryCreateOwnership, KeepsModeAndOwnerOrRefuses) {
  const OwnershipCase& c = GetParam();
  // These cases need a file owned by someone other than the user running the body. Only root can
  // arrange that, by keeping the file and running the body as kNobody.
  if (!c.mine && geteuid() != 0) GTEST_SKIP() << "needs a second user: run as root";
  const std::string before = kHeader + kCompany;
  Write(before);
  const uid_t user = geteuid() == 0 ? kNobody : geteuid();
  const gid_t group = geteuid() == 0 ? kNobody : getegid();
  // Without root the file already belongs to the current user, so no chown is needed.
  if (c.mine && geteuid() == 0) {
    ASSERT_EQ(chown(path().c_str(), user, group), 0);
  }
  ASSERT_EQ(chmod(path().c_str(), c.mode), 0);
  // Everyone may write to the directory, so a refusal can only come from the file's own mode or
  // owner.
  ASSERT_EQ(chmod(dir().path().c_str(), 0777), 0);
  struct stat old_status {};
  ASSERT_EQ(stat(path().c_str(), &old_status), 0);

  WithoutPrivileges([&] {
    EXPECT_EQ(CreateStatus("Software\\Maker\\Settings"), c.status);
    // Each mode in the table lets everybody read, so opening works even where creation is refused.
    EXPECT_EQ(OpenStatus("Software\\Vazavezu Rivido"), kSuccess);
  });

  ASSERT_EQ(chmod(dir().path().c_str(), 0700), 0);
  struct stat new_status {};
  ASSERT_EQ(stat(path().c_str(), &new_status), 0);
  EXPECT_EQ(new_status.st_uid, old_status.st_uid);
  EXPECT_EQ(new_status.st_gid, old_status.st_gid);
  EXPECT_EQ(new_status.st_mode & 07777, c.mode);
  if (c.status == kSuccess) {
    EXPECT_EQ(Contents(), before + "\n[HKEY_LOCAL_MACHINE\\Software\\Maker\\Settings]\n");
  } else {
    EXPECT_TRUE(Contents() == before);
    EXPECT_EQ(new_status.st_ino, old_status.st_ino) << "the file was replaced";
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir().path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left behind";
}

// Mode 0664 would shrink to 0644 under the common umask of 022 if the replacement's mode were not
// set explicitly. The 0666 file of another user is refused although it may be written, because a
// replacement would belong to the user who made it.
INSTANTIATE_TEST_SUITE_P(
    Files, RegistryCreateOwnership,
    testing::Values(OwnershipCase{"MineWritable", true, 0644, kSuccess},
                    OwnershipCase{"MineGroupWritableKeepsMode", true, 0664, kSuccess},
                    OwnershipCase{"MineReadOnly", true, 0444, kAccessDenied},
                    OwnershipCase{"OthersReadOnly", false, 0444, kAccessDenied},
                    OwnershipCase{"OthersOwnerWritable", false, 0644, kAccessDenied},
                    OwnershipCase{"OthersWorldWritable", false, 0666, kAccessDenied}),
    [](const testing::TestParamInfo<OwnershipCase>& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, UnreadableFileIsDenied) {
  Write(kHeader + kCompany);
  ASSERT_EQ(chmod(path().c_str(), 0600), 0);
  ASSERT_EQ(chmod(dir().path().c_str(), 0755), 0);
  WithoutPrivileges([] {
    EXPECT_EQ(OpenStatus("Software\\Vazavezu Rivido"), kAccessDenied);
    EXPECT_EQ(CreateStatus("Software\\Maker\\Settings"), kAccessDenied);
  });
  EXPECT_TRUE(Contents() == kHeader + kCompany);
}

// Opening treats the directory like a registry without keys, whereas creation would have to put a
// file in its place and is refused, even for a key name that other tests find.
TEST_F(RegistryTest, ADirectoryInPlaceOfTheFileReadsAsNoKeys) {
  ASSERT_TRUE(std::filesystem::create_directory(path()));
  EXPECT_EQ(OpenStatus("Software\\Vazavezu Rivido"), platform::kFileNotFound);
  EXPECT_EQ(CreateStatus("Software\\Vazavezu Rivido"), kAccessDenied);
  EXPECT_TRUE(std::filesystem::is_directory(path()));
}

}  // namespace
}  // namespace kstest
