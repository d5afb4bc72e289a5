/*
 * Checks library loading, symbol lookup, module file names and the current directory in the
 * platform layer, using real files and the running process. The calls are expected to follow Win32
 * conventions: null, false or zero on failure, with a numeric code that GetLastError then returns
 * per thread. Tests that need files build them in a scratch directory, and the CurrentDirectory
 * fixture moves the whole process into one and back again afterwards.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "tests/support/registry_file.h"

namespace kstest {
namespace {

struct LoadFailureCase {
  const char* name;
  std::string path;  // Relative paths are made absolute in the scratch directory.
  uint32_t error;
};
void PrintTo(const LoadFailureCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadLibraryFailure : public testing::TestWithParam<LoadFailureCase> {
 protected:
  ScratchDir dir_;
};

TEST_P(LoadLibraryFailure, AnswersNullWithTheWin32Error) {
  WriteFile(dir_.File("notes.txt"), "not a library\n");
  WriteFile(dir_.File("empty.so"), "");
  std::filesystem::create_directory(dir_.File("folder.so"));
  std::string path = GetParam().path;
  // "./notes.txt" loses its first two characters and becomes notes.txt inside the scratch
  // directory. Absolute paths, bare names and the empty path pass unchanged; the empty() test
  // comes first because front() on an empty string is undefined.
  if (!path.empty() && path.front() == '.') path = dir_.File(path.substr(2));

  EXPECT_EQ(platform::LoadLibrary(path.c_str()), nullptr);
  EXPECT_EQ(platform::GetLastError(), GetParam().error);
}

// The expected code depends on how the path fails: 126 when it leads to no file, 193 when
// something is there but is no library, 206 when it is too long, 87 when it is empty. On Linux one
// name may usually have 255 bytes, so 300 is too many.
INSTANTIATE_TEST_SUITE_P(
    Paths, LoadLibraryFailure,
    testing::Values(
        LoadFailureCase{"MissingFile", "./KSCAMSDK_X64.so", 126},
        LoadFailureCase{"MissingDirectory", "/nonexistent/dir/KSCAMSDK_X64.so", 126},
        LoadFailureCase{"UnderAFile", "./notes.txt/KSCAMSDK_X64.so", 126},
        LoadFailureCase{"BareNameNotOnTheSearchPath", "libks_absent_library.so", 126},
        LoadFailureCase{"TextFile", "./notes.txt", 193},
        LoadFailureCase{"EmptyFile", "./empty.so", 193},
        LoadFailureCase{"Directory", "./folder.so", 193},
        LoadFailureCase{"PathLongerThanTheSystemTakes", std::string("/").append(5000, 'd'), 206},
        LoadFailureCase{"NameLongerThanTheSystemTakes", std::string("./").append(300, 'n'), 206},
        LoadFailureCase{"BareNameTooLong", std::string(300, 'n') + ".so", 206},
        LoadFailureCase{"EmptyPath", "", 87}),
    [](const testing::TestParamInfo<LoadFailureCase>& info) {
      return std::string(info.param.name);
    });

TEST(DynamicLibrary, LoadsLooksUpAndFrees) {
  platform::LibraryHandle library = platform::LoadLibrary("libm.so.6");
  ASSERT_NE(library, nullptr);
  using Cosine = double (*)(double);
  auto cosine = reinterpret_cast<Cosine>(platform::GetProcAddress(library, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);

  EXPECT_EQ(platform::GetProcAddress(library, "KsNoSuchFunction"), nullptr);
  EXPECT_EQ(platform::GetLastError(), 127u);
  // For dlsym on Linux a null handle means the default search through the loaded libraries, where
  // "cos" might be found, so null needs its own refusal.
  EXPECT_EQ(platform::GetProcAddress(nullptr, "cos"), nullptr) << "never the whole process";
  EXPECT_EQ(platform::GetProcAddress(library, nullptr), nullptr);
  EXPECT_TRUE(platform::FreeLibrary(library));
  EXPECT_FALSE(platform::FreeLibrary(nullptr));
}

TEST(DynamicLibrary, LastErrorBelongsToTheFailingThread) {
  EXPECT_EQ(platform::LoadLibrary("/nonexistent/KSCAMSDK_X64.so"), nullptr);
  uint32_t other_thread_error = 0;
  std::thread other([&] {
    EXPECT_EQ(platform::LoadLibrary(""), nullptr);
    other_thread_error = platform::GetLastError();
  });
  other.join();
  EXPECT_EQ(other_thread_error, 87u);
  // The other thread failed later, with 87. An error value shared between threads would now read
  // 87 instead of this thread's own 126.
  EXPECT_EQ(platform::GetLastError(), 126u);
}

TEST(DynamicLibrary, FileNamesMatchThePlatform) {
  EXPECT_STREQ(platform::kCameraLibraryFile, "KSCAMSDK_X64.so");
  EXPECT_STREQ(platform::kPathSeparator, "/");
}

std::string ModuleFileName(const void* address) {
  char buffer[4096];
  uint32_t length = platform::GetModuleFileName(const_cast<void*>(address), buffer, sizeof(buffer));
  // Uses the returned length, not the terminator, so a failed call that returns 0 gives an empty
  // string.
  return std::string(buffer, length);
}

std::string ExecutablePath() {
  return std::filesystem::canonical("/proc/self/exe").string();
}

TEST(ModuleFileName, OfAnAddressInTheTestProgram) {
  EXPECT_EQ(ModuleFileName(reinterpret_cast<const void*>(&ExecutablePath)), ExecutablePath());
  EXPECT_EQ(ModuleFileName(nullptr), ExecutablePath()) << "null names the program, as on Windows";
}

TEST(ModuleFileName, OfAnAddressInASharedLibrary) {
  // Taken from libc's own handle: a sanitizer build puts interceptors in front of its functions.
  void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(libc, nullptr);
  void* address = dlsym(libc, "write");
  // Drops only the reference taken by dlopen; libc stays loaded, so the address remains valid.
  dlclose(libc);
  ASSERT_NE(address, nullptr);
  Dl_info info{};
  ASSERT_NE(dladdr(address, &info), 0);

  std::string path = ModuleFileName(address);
  // The loader may know the library through a symbolic link, so its name is resolved before
  // comparing.
  EXPECT_EQ(path, std::filesystem::canonical(info.dli_fname).string());
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("libc", 0), 0u) << path;
}

TEST(ModuleFileName, TruncatesLikeTheSystemCall) {
  const void* address = reinterpret_cast<const void*>(&ExecutablePath);
  const std::string full = ExecutablePath();
  const uint32_t length = static_cast<uint32_t>(full.size());

  std::string buffer(length + 8, 'Z');
  // length + 1 is the smallest buffer that holds the path and its terminator; the result leaves
  // the terminator out.
  EXPECT_EQ(platform::GetModuleFileName(const_cast<void*>(address), buffer.data(), length + 1),
            length);
  EXPECT_EQ(buffer.substr(0, length + 1), full + '\0');

  // A short buffer is filled and still terminated, and the result is the buffer size itself. With
  // size 5 it holds four path characters and a null, and the 'Z' at index 5 stays. With size equal
  // to length, just the last character is lost.
  for (uint32_t size : {length, 5u, 1u}) {
    buffer.assign(length + 8, 'Z');
    EXPECT_EQ(platform::GetModuleFileName(const_cast<void*>(address), buffer.data(), size), size);
    EXPECT_EQ(buffer.substr(0, size), full.substr(0, size - 1) + '\0') << size;
    EXPECT_EQ(buffer[size], 'Z') << size;
    EXPECT_EQ(platform::GetLastError(), 122u);
  }
}

TEST(ModuleFileName, FailsOutsideAnyModule) {
  int on_the_stack = 0;
  char buffer[64];
  EXPECT_EQ(platform::GetModuleFileName(&on_the_stack, buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(platform::GetLastError(), 126u);
  EXPECT_EQ(platform::GetModuleFileName(nullptr, buffer, 0), 0u);
}

class CurrentDirectory : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    // Read back from the system rather than taken from dir_, since the scratch path may contain
    // symbolic links.
    directory_ = std::filesystem::current_path().string();
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  std::filesystem::path previous_ = std::filesystem::current_path();
  ScratchDir dir_;
  std::string directory_;
};

// The result has two meanings. For a directory of 10 characters, sizes 0 and 10 return 11, the
// size needed with the terminator, while size 11 returns 10, the length written without it.
TEST_F(CurrentDirectory, AnswersLengthOrTheSizeNeeded) {
  const uint32_t length = static_cast<uint32_t>(directory_.size());
  EXPECT_EQ(platform::GetCurrentDirectory(0, nullptr), length + 1);

  std::string buffer(length + 8, 'Z');
  EXPECT_EQ(platform::GetCurrentDirectory(length, buffer.data()), length + 1);
  EXPECT_EQ(buffer, std::string(length + 8, 'Z')) << "a too small buffer is left alone";

  EXPECT_EQ(platform::GetCurrentDirectory(length + 1, buffer.data()), length);
  EXPECT_EQ(buffer.substr(0, length + 1), directory_ + '\0');
  EXPECT_EQ(buffer[length + 1], 'Z');
}

TEST_F(CurrentDirectory, RemovedDirectoryFails) {
  std::string doomed = dir_.File("doomed");
  ASSERT_TRUE(std::filesystem::create_directory(doomed));
  ASSERT_EQ(chdir(doomed.c_str()), 0);
  // Linux lets a process remove its own working directory, after which the directory has no path
  // to report.
  ASSERT_EQ(rmdir(doomed.c_str()), 0);
  char buffer[4096];
  EXPECT_EQ(platform::GetCurrentDirectory(sizeof(buffer), buffer), 0u);
  EXPECT_EQ(platform::GetLastError(), 2u);
}

}  // namespace
}  // namespace kstest
