// How ksacq finds the host it drives: --host, else KESTROLANE_HOST, else the host's install under
// HALCONROOT, else (for the build tree's ksacq only) the stand-in built beside it; --xl for the
// XL edition; and the message that names every place looked when there is none.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/ksacq/ksacq_fixture.h"

namespace kscli {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
constexpr const char* kHostFile = "halcon.dll";
constexpr const char* kCInterfaceFile = "halconc.dll";
constexpr const char* kXlHostFile = "halconxl.dll";
constexpr const char* kXlCInterfaceFile = "halconcxl.dll";
constexpr const char* kArch = "x64-win64";
constexpr const char* kArchParent = "bin";
constexpr const char* kProgramFile = "ksacq.exe";
#else
constexpr const char* kHostFile = "libhalcon.so";
constexpr const char* kCInterfaceFile = "libhalconc.so";
constexpr const char* kXlHostFile = "libhalconxl.so";
constexpr const char* kXlCInterfaceFile = "libhalconcxl.so";
constexpr const char* kArch = "x64-linux";
constexpr const char* kArchParent = "lib";
constexpr const char* kProgramFile = "ksacq";
#endif

class HostSearchTest : public KsacqTest {
 protected:
  HostSearchTest() {
    // The module comes from the build wherever the host is.
    options_.environment["KESTROLANE_INTERFACE_PATH"] = KS_MODULE_DIR;
  }

  // A host folder as an install has it: both editions' C interface and host libraries, copied
  // from the stand-in.
  std::string HostFolder(const std::string& name) const {
    const fs::path folder = File(name);
    fs::create_directories(folder);
    const fs::path built = fs::path(KS_HOST_RUNTIME_PATH).parent_path();
    for (const char* file : {kHostFile, kCInterfaceFile, kXlHostFile, kXlCInterfaceFile}) {
      fs::copy_file(built / file, folder / file, fs::copy_options::overwrite_existing);
    }
    return folder.string();
  }

  // The folder named by ksacq --version's host line; empty when there is none.
  static std::string HostLine(const ProcessResult& run) {
    for (const std::string& line : Lines(run.out)) {
      if (line.rfind("host: ", 0) == 0) return line;
    }
    return {};
  }
};

TEST_F(HostSearchTest, EachPlaceIsTakenInItsOrder) {
  const std::string given = HostFolder("given");
  const std::string variable = HostFolder("variable");
  const std::string root = File("root");
  const std::string installed = HostFolder("root/" + std::string(kArchParent) + "/" + kArch);
  const std::string other_arch = HostFolder("root/" + std::string(kArchParent) + "/other-arch");
  const std::string empty = File("empty");
  fs::create_directories(empty);
  const std::string built = fs::path(KS_HOST_RUNTIME_PATH).parent_path().string();
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> host_variable;
    std::optional<std::string> root_variable;
    std::optional<std::string> arch_variable;
    std::string folder;  // the folder taken
    std::string place;   // how it was found
  };
  const Case cases[] = {
      {"--host before all", {"--host", given}, variable, root, std::nullopt, given, "--host"},
      {"KESTROLANE_HOST before HALCONROOT",
       {},
       variable,
       root,
       std::nullopt,
       variable,
       "KESTROLANE_HOST"},
      {"HALCONROOT with the default arch",
       {},
       std::nullopt,
       root,
       std::nullopt,
       installed,
       "HALCONROOT"},
      {"HALCONROOT with HALCONARCH",
       {},
       std::nullopt,
       root,
       "other-arch",
       other_arch,
       "HALCONROOT"},
      {"a KESTROLANE_HOST without the host falls through",
       {},
       empty,
       root,
       std::nullopt,
       installed,
       "HALCONROOT"},
      {"nothing set: the build tree's stand-in",
       {},
       std::nullopt,
       std::nullopt,
       std::nullopt,
       built,
       "the build tree's stand-in host"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    options_.environment["KESTROLANE_HOST"] = each.host_variable;
    options_.environment["HALCONROOT"] = each.root_variable;
    options_.environment["HALCONARCH"] = each.arch_variable;
    std::vector<std::string> arguments = each.arguments;
    arguments.push_back("--version");
    const ProcessResult run = Run(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string line = HostLine(run);
    const std::string prefix =
        std::string("host: ") + kCInterfaceFile + " (with " + kHostFile + ") in ";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << run.out;
    const size_t found_by = line.find(", found by ");
    ASSERT_NE(found_by, std::string::npos) << line;
    EXPECT_TRUE(SameFile(line.substr(prefix.size(), found_by - prefix.size()), each.folder))
        << line;
    EXPECT_EQ(line.substr(found_by + 11).rfind(each.place, 0), 0u) << line;
  }
}

TEST_F(HostSearchTest, AHostFolderRunsTheStepsAndTheXlEditionLoadsItsOwnFiles) {
  const std::string folder = HostFolder("host");
  struct Case {
    bool xl;
    const char* c_interface;
    std::string module;
  };
  const Case cases[] = {
      {false, kCInterfaceFile, KS_MODULE_PATH},
      {true, kXlCInterfaceFile, std::string(KS_MODULE_DIR) + "/hAcqKestrolanexl" + kModuleSuffix},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.c_interface);
    std::vector<std::string> edition;
    if (each.xl) edition.push_back("--xl");
    std::vector<std::string> version = edition;
    version.insert(version.end(), {"--host", folder, "--version"});
    const ProcessResult named = Run(version);
    ASSERT_EQ(named.exit_code, 0) << named.err;
    EXPECT_EQ(HostLine(named).rfind(std::string("host: ") + each.c_interface, 0), 0u) << named.out;
    std::vector<std::string> steps = edition;
    steps.insert(steps.end(), {"--host", folder, "--json", "interface", "list", "--names"});
    const ProcessResult run = Run(steps);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto record = StepLines(run.out, "interface");
    ASSERT_EQ(record.size(), 1u) << run.out;
    EXPECT_TRUE(SameFile(record[0]["path"], each.module)) << record[0]["path"];
    const auto listed = StepLines(run.out, "list");
    ASSERT_EQ(listed.size(), 1u) << run.out;
    EXPECT_EQ(listed[0]["devices"], nlohmann::json::array({kColorCamera, kMonoCamera}));
  }
}

TEST_F(HostSearchTest, WithoutAHostEveryPlaceLookedIsNamed) {
  // A copy of ksacq outside its build tree, as installed: the build's stand-in is not its host.
  const fs::path installed = fs::path(File("bin")) / kProgramFile;
  fs::create_directories(installed.parent_path());
  fs::copy_file(KS_KSACQ_PATH, installed);
  const std::string empty = File("empty");
  fs::create_directories(empty);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> host_variable;
    std::optional<std::string> root_variable;
    std::vector<std::string> named;  // parts of the message
  };
  const Case cases[] = {
      {"nothing set",
       {"list"},
       std::nullopt,
       std::nullopt,
       {"--host: not given", "KESTROLANE_HOST: not set", "HALCONROOT: not set", kCInterfaceFile,
        "--host DIR"}},
      {"each set, none holding the host",
       {"list"},
       empty,
       File("no-root"),
       {"KESTROLANE_HOST: " + empty + " has no " + kCInterfaceFile, "HALCONROOT=" + File("no-root"),
        kArch}},
      {"--host alone", {"--host", empty, "list"}, empty, std::nullopt, {"--host: " + empty}},
      {"--version", {"--xl", "--version"}, std::nullopt, std::nullopt, {kXlCInterfaceFile}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    options_.environment["KESTROLANE_HOST"] = each.host_variable;
    options_.environment["HALCONROOT"] = each.root_variable;
    const ProcessResult run = RunProgram(installed.string(), each.arguments, options_);
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_EQ(run.err.rfind("ksacq: finding the host failed: no host found", 0), 0u) << run.err;
    for (const std::string& part : each.named) EXPECT_TRUE(Mentions(run.err, part)) << run.err;
    // Only the places looked: --host given is the one place.
    EXPECT_EQ(Mentions(run.err, "KESTROLANE_HOST:"), each.arguments.front() != "--host") << run.err;
  }
}

}  // namespace
}  // namespace kscli
