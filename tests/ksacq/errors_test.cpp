// Failures: usage errors exit 2 and name the problem before anything runs; failed operations
// exit 1 with the status, its cause and a fix on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/ksacq/ksacq_fixture.h"

namespace kscli {
namespace {

// Runs ksacq with deliberate mistakes and judges it from outside: by its exit code, its standard
// output and standard error, and the files it leaves or does not leave. Most tests walk a table
// whose rows hold the words of a command line and pieces of text that the answer must contain; a
// scoped trace names the row when a check fails. Exit 2 means that the command line was refused
// before a step ran, exit 1 that something failed while running. The last two tests also steer the
// program through options_.environment, which has to be set before Run.
class ErrorsTest : public KsacqTest {};

// The whole command line has to be read before its first step runs. In the row `set shutter 20000
// grab -o never.png bogus` the set and the grab are well formed, yet the stray last word must stop
// both.
TEST_F(ErrorsTest, UsageErrorsExit2AndNameTheProblem) {
  struct Case {
    std::vector<std::string> arguments;
    // A piece of the message, looked for on standard error; it holds just the part that tells this
    // mistake from the others.
    std::string named;
  };
  // Shared by the rows that would write a picture if their grab ran. It has no frame placeholder,
  // which is why `-n 3` with it is refused: three frames would need three names.
  const std::string never = File("never.png");
  const Case cases[] = {
      {{}, "no step given"},
      {{"bogus"}, "unknown step \"bogus\""},
      {{"--bogus", "list"}, "--bogus"},
      // What was meant: the step, the option of this step, of another step, or before the steps.
      {{"grba"}, "unknown step \"grba\": did you mean `grab`?"},
      {{"list", "grba"}, "did you mean `grab`?"},
      {{"grab", "--cont", "3", "--discard"}, "grab has no option --cont: did you mean `--count`?"},
      {{"grab", "--discard", "--check-sequnce"}, "did you mean `--check-sequence`?"},
      {{"set", "--rate", "3"}, "set has no option --rate: it is an option of trigger"},
      {{"grab", "--softwre"}, "did you mean `--software` (an option of trigger)?"},
      {{"grab", "--discard", "--device", "x"}, "--device is a global option or open argument"},
      {{"--devce", "x", "list"}, "did you mean `--device` (before the first step)?"},
      {{"grab", "--zzzz"}, "grab has no option --zzzz (`ksacq grab --help`"},
      {{"help", "grb"}, "unknown step \"grb\": did you mean `grab`?"},
      {{"grab"}, "--output is required"},
      {{"grab", "-n", "3", "-o", never}, "names one file for 3 frames"},
      {{"grab", "-n", "0", "-o", never}, "must be 1 or more"},
      {{"grab", "-o", File("x-%s.png")}, "only %d (e.g. %03d), {n} and %%"},
      {{"set", "shutter"}, "VALUE is required"},
      {{"set", "shutter", "fast", "--int"}, "\"fast\" is no integer"},
      {{"set", "gain", "high", "--float"}, "\"high\" is no float"},
      {{"set", "gain", "2", "--int", "--float"}, "excludes"},
      {{"get"}, "NAME is required"},
      {{"info"}, "QUERY is required"},
      {{"--bits-per-channel", "eight", "list"}, "\"eight\" is no 32-bit integer"},
      {{"--port", "99999999999", "list"}, "is no 32-bit integer"},
      {{"--external-trigger", "maybe", "list"}, "\"maybe\" must be true, false"},
      {{"set", "shutter", "20000", "grab", "-o", never, "bogus"}, "bogus"},
      // Refused before any camera is opened.
      {{"grab", "-o", ""}, "needs a file name"},
      {{"grab", "-n", "abc", "-o", never}, "\"abc\" is not a number"},
      {{"grab", "-o", never, "--discard"}, "not both"},
      {{"grab", "-n", "2", "--discard", "--max-timeouts", "-1"}, "must be 0 or more"},
      {{"info", "abc"}, "\"abc\" is no query number nor query name"},
      {{"set", "gain", "nan"}, "\"nan\" is no finite number"},
      {{"set", "gain", "nan", "-f"}, "\"nan\" is no finite number"},
      {{"set", "gain", "inf", "--float"}, "\"inf\" is no finite number"},
      {{"--device", "#0", "list"}, "after # comes the camera's position"},
      {{"--device", "#two", "grab", "--discard"}, "after # comes the camera's position"},
      {{"trigger", "--rate", "0"}, "must be above 0"},
      {{"trigger", "--stop", "--software"}, "--stop takes no"},
  };
  for (const Case& each : cases) {
    // The words joined by blanks, for the trace. The row without arguments gives an empty trace.
    std::string shown;
    for (const std::string& argument : each.arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    const ProcessResult run = Run(each.arguments);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(Mentions(run.err, each.named)) << run.err;
    EXPECT_TRUE(Mentions(run.err, "--help")) << "says where the syntax is";
    // A step such as `list` would print its result here, so an empty output shows that it did not
    // run. No row may use --json: a usage error then puts an object on standard output.
    EXPECT_EQ(run.out, "") << "nothing ran";
  }
  // Looked at once, after all the rows, so a picture written by any of them fails the test.
  EXPECT_FALSE(std::filesystem::exists(never)) << "no step ran before the usage error";
}

// Help has to win over what stands before it: over the global option in `--device x help check`,
// and over the complete `set shutter 1` ahead of `grab --help`, which must show grab's help and
// not set's.
TEST_F(ErrorsTest, HelpExits0OnEveryStep) {
  struct Case {
    std::vector<std::string> arguments;
    std::string shows;
  };
  const Case cases[] = {
      {{"--help"}, "--device"},
      {{"-h"}, "Exit status: 0 success, 1 an operation failed, 2 usage error, 130 or 143"},
      {{"help"}, "Usage: ksacq [OPTIONS] STEP..."},
      {{"grab", "--help"}, "--output"},
      {{"help", "grab"}, "Usage: ksacq grab"},
      {{"--device", "x", "help", "check"}, "Usage: ksacq check"},
      {{"set", "--help"}, "--string"},
      {{"info", "--help"}, "parameters (4)"},
      {{"list", "--help"}, "device name"},
      // The help of the step being read, also when other steps come before it.
      {{"set", "shutter", "1", "grab", "--help"}, "Usage: ksacq grab"},
  };
  for (const Case& each : cases) {
    // front() and back() need at least one word, so a row with no arguments cannot be added here.
    // A row of one word is shown twice, as "help ... help".
    SCOPED_TRACE(each.arguments.front() + " ... " + each.arguments.back());
    const ProcessResult run = Run(each.arguments);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(Mentions(run.out, each.shows)) << run.out;
    for (const std::string& line : Lines(run.out)) {
      // A line of exactly 80 passes. size() counts bytes, so a character outside ASCII in a help
      // text takes more than one of the 80.
      EXPECT_LE(line.size(), 80u) << "wider than a terminal: " << line;
    }
  }
}

// Each row is a well-formed command line that fails only when it is carried out, so a row that the
// parser came to refuse would exit 2 and fail here.
TEST_F(ErrorsTest, FailedOperationsExit1WithCauseAndFix) {
  struct Case {
    std::vector<std::string> arguments;
    std::string cause;
    std::string fix;
  };
  // The same word can fail at different depths. `set rotate 45` is stopped by the catalogue's
  // check; with --no-check it is sent as a number and answers 5325; with --string as well it has
  // the right type but a wrong value and answers 5326. Each needs its own fix text.
  const Case cases[] = {
      {{"--device", "KS-NOPE", "get", "shutter"},
       "open failed: status 5302 (Image acquisition device not found or not initialisable)",
       std::string("the cameras it knows (`ksacq list`): ") + kColorCamera + ", " + kMonoCamera},
      {{"--device", "KS-C128", "get", "shutter"},
       "open failed: status 5302",
       std::string("did you mean `") + kColorCamera + "`?"},
      {{"--color-space", "RGB24", "grab", "-o", File("c.png")},
       "open failed: status 5326",
       "--color-space (Gray, RAW or BGR24)"},
      {{"--image-width", "2000", "grab", "-o", File("w.png")},
       "open failed: status 5308",
       "keep the window on the sensor"},
      {{"grab", "--async", "-o", File("a.png")},
       "status 5304 (Acquisition not started)",
       "put a `start` step before `grab --async`"},
      {{"get", "no_such_parameter"},
       "get no_such_parameter failed: status 5321",
       "`ksacq params` lists the parameters"},
      {{"set", "GPI0", "1"},
       "set GPI0 1 failed: status 5321",
       "GPI0 is read-only: `ksacq get GPI0`"},
      {{"set", "shuter", "1"}, "status 5321", "did you mean `shutter`? `ksacq params` lists"},
      {{"get", "shuter_rnage"}, "status 5321", "did you mean `shutter_range`?"},
      // A number that is none of a text parameter's values: the catalogue lists them.
      {{"set", "rotate", "45"},
       "set rotate 45 failed: 45 is not one of the values of rotate",
       R"(rotate accepts "disable", "90", "180", "270")"},
      {{"set", "rotate", "45", "--no-check"},
       "set rotate 45 failed: status 5325",
       "rotate takes a text: `set rotate 45 --string`"},
      // Refused by the interface, when sent without the catalogue's check.
      {{"set", "rotate", "45", "--string", "--no-check"},
       "set rotate \"45\" failed: status 5326",
       R"(rotate accepts "disable", "90", "180", "270")"},
      {{"set", "bits_per_channel", "9", "--no-check"},
       "set bits_per_channel 9 failed: status 5326",
       "bits_per_channel accepts 8, 10, 12"},
      {{"set", "gain", "1e300", "--no-check"}, "status 5326", "gain accepts 1.0 .. 15.0"},
      {{"--interface", "/nonexistent/hAcqNone.so", "list"},
       "status 9001",
       "check the path given to --interface"},
      {{"--interface", "None", "list"},
       "tried",
       std::string("put hAcqNone") + kModuleSuffix + " in the host's folder"},
      {{"set", "trigger_mode", "2", "set", "grab_timeout", "100", "grab", "-o", File("t.png")},
       "grab of frame 1 failed: status 5322",
       "hardware trigger"},
      {{"grab", "-o", "/proc/ksacq-cannot/x.png"}, "writing frame 1 failed", "-o"},
  };
  for (const Case& each : cases) {
    std::string shown;
    for (const std::string& argument : each.arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    const ProcessResult run = Run(each.arguments);
    EXPECT_EQ(run.exit_code, 1);
    // rfind with position 0 can match only at the start, so 0 means that standard error begins
    // with the program's name, with nothing printed ahead of it.
    EXPECT_EQ(run.err.rfind("ksacq: ", 0), 0u) << run.err;
    EXPECT_TRUE(Mentions(run.err, each.cause)) << run.err;
    EXPECT_TRUE(Mentions(run.err, each.fix)) << run.err;
  }
}

TEST_F(ErrorsTest, JsonAfterAStepIsTheSameAsBeforeIt) {
  const ProcessResult before = Run({"--json", "list", "--names"});
  const ProcessResult after = Run({"list", "--names", "--json"});
  // The exit code and the single list line are checked before the two outputs are compared;
  // otherwise two runs that failed alike, or printed nothing, would count as the same.
  EXPECT_EQ(after.exit_code, 0) << after.err;
  EXPECT_EQ(StepLines(after.out, "list").size(), 1u) << after.out;
  EXPECT_EQ(after.out, before.out);
  // A usage error under --json: one JSON object on standard output, the line on standard error.
  const ProcessResult usage = Run({"grba", "--json"});
  EXPECT_EQ(usage.exit_code, 2);
  const std::vector<nlohmann::json> lines = JsonLines(usage.out);
  // Must stop the test when it fails, since the checks below read lines[0].
  ASSERT_EQ(lines.size(), 1u) << usage.out;
  // value() gives the empty default when the key is absent, so a missing "step" shows as a failed
  // comparison and not as an exception.
  EXPECT_EQ(lines[0].value("step", ""), "usage");
  EXPECT_TRUE(Mentions(lines[0].value("error", ""), "did you mean `grab`?")) << lines[0];
  EXPECT_TRUE(Mentions(usage.err, "unknown step \"grba\"")) << usage.err;
  // A value after -- stays a value.
  const ProcessResult value = Run({"set", "description", "--", "--json"});
  // Whether the camera takes this value is left open, so both streams are searched together. The
  // quoted text proves only that --json arrived as the value and did not switch the output form.
  EXPECT_TRUE(Mentions(value.err + value.out, "\"--json\"")) << value.out << value.err;
}

TEST_F(ErrorsTest, FailuresInJsonModeAlsoGiveAnErrorObject) {
  const ProcessResult run = Run({"--json", "--device", "KS-NOPE", "get", "shutter"});
  EXPECT_EQ(run.exit_code, 1);
  // The failure is reported under "open" although no such step was typed: `get` needs a camera,
  // and the opening made for it is what fails.
  const auto lines = StepLines(run.out, "open");
  ASSERT_EQ(lines.size(), 1u) << run.out;
  EXPECT_EQ(lines[0]["status"], 5302);
  EXPECT_TRUE(Mentions(lines[0]["error"], "not found")) << lines[0];
  EXPECT_TRUE(Mentions(lines[0]["fix"], "ksacq list")) << lines[0];
  EXPECT_TRUE(StepLines(run.out, "get").empty()) << "steps after a failure do not run";
}

// The failing set needs an open camera, so the failure comes with the camera open. The grab behind
// it must leave no file.
TEST_F(ErrorsTest, StepsAfterAFailureDoNotRunAndTheCameraIsStillClosed) {
  const std::string file = File("after.png");
  const ProcessResult run = Run({"set", "no_such_parameter", "1", "grab", "-o", file});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_FALSE(std::filesystem::exists(file));
  // The close is judged by its silence: a failed one would be reported on standard error.
  EXPECT_FALSE(Mentions(run.err, "close failed")) << run.err;
}

// The two branches reach the settings differently. Outside Windows they are in a file named by an
// environment variable, so each row can supply a broken file of its own.
TEST_F(ErrorsTest, AModuleWithoutItsCameraLibrarySaysWhereToPointTheRegistry) {
#if defined(_WIN32)
  // On Windows the module's load itself fails; the settings are the system registry's.
  kstest::RemoveModuleRegistry();
  const ProcessResult run = Run({"list"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Mentions(run.err, "status 9002 (")) << run.err;
  // The module's load fails with system error 1114 (its start-up found no camera library); the
  // registry, read here, says why.
  EXPECT_TRUE(Mentions(run.err, "system error 1114 means that the module's start-up failed"))
      << run.err;
  EXPECT_TRUE(Mentions(run.err, "the key HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido is missing"))
      << run.err;
#else
  // A registry file that cannot be read: the fix names the file, why, and how to point
  // KESTROLANE_REGISTRY at another, not what SdkPath should say.
  std::filesystem::create_directories(File("folder.reg"));
  {
    // The enclosing block closes the stream, so the bytes are in the file before the program reads
    // it.
    std::ofstream big_endian(File("utf16be.reg"), std::ios::binary);
    // The length is given because the text holds zero bytes, at the first of which a plain C
    // string would end. The six bytes are the big-endian byte order mark FE FF, then 00 57 and 00
    // 69, the letters "Wi".
    big_endian << std::string("\xfe\xff\0W\0i", 6);
  }
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"missing.reg", "no such file"},
      {"folder.reg", "a directory, not a file"},
      {"utf16be.reg", "UTF-16 big-endian"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    options_.environment["KESTROLANE_REGISTRY"] = File(c.file);
    const ProcessResult run = Run({"list"});
    EXPECT_EQ(run.exit_code, 1);
    // The blank and bracket after the 5 keep a longer status such as 5302 from matching.
    EXPECT_TRUE(Mentions(run.err, "status 5 (")) << run.err;
    EXPECT_TRUE(Mentions(run.err, "registry file " + File(c.file) + " cannot be read: " + c.reason))
        << run.err;
    EXPECT_TRUE(Mentions(run.err, "point KESTROLANE_REGISTRY at one")) << run.err;
    // Advice about SdkPath would mislead here, as nothing in the file could be read.
    EXPECT_FALSE(Mentions(run.err, "SdkPath")) << run.err;
  }
  // A registry file that reads: the key or value that is missing or wrong, or why the library named
  // does not load.
  std::filesystem::create_directories(File("not-a-library"));
  // A text file under the library's name: the search for the file succeeds and the load fails,
  // which separates this row from the one whose folder holds no library. The temporary stream
  // closes at the end of the statement.
  std::ofstream(File("not-a-library/KSCAMSDK_X64.so")) << "text\n";
  const std::string header = "Windows Registry Editor Version 5.00\n\n";
  const std::string maker = "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido]\n";
  // Each text contains the one before it, so the rows below get one stage further each time: no
  // key, key without Company, Company without SdkPath, then an SdkPath that names no folder, a
  // folder without the library, and a file that does not load. File("nowhere") must therefore
  // never be created.
  const std::string company = maker + "\"Company\"=\"Kestrolane\"\n\n";
  const std::string settings = "[HKEY_LOCAL_MACHINE\\Software\\Kestrolane\\Settings_X64]\n";
  const struct {
    std::string registry;
    std::string named;
  } registries[] = {
      {"", "the key HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido is missing"},
      {maker, "the value Company of HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido is missing"},
      {company,
       "the value SdkPath of HKEY_LOCAL_MACHINE\\Software\\Kestrolane\\Settings_X64 is "
       "missing"},
      {company + settings + "\"SdkPath\"=\"" + File("nowhere") + "\"\n",
       "names \"" + File("nowhere") + "\", which is no folder"},
      {company + settings + "\"SdkPath\"=\"" + File("") + "\"\n", "which holds no KSCAMSDK_X64.so"},
      {company + settings + "\"SdkPath\"=\"" + File("not-a-library") + "\"\n",
       "KSCAMSDK_X64.so does not load: system error 193, it is no library for this system"},
  };
  for (const auto& each : registries) {
    SCOPED_TRACE(each.named);
    // The same file is emptied and rewritten for each row, and the temporary stream has closed it
    // before Run starts the program.
    std::ofstream(File("diagnosed.reg"), std::ios::trunc) << header + each.registry;
    options_.environment["KESTROLANE_REGISTRY"] = File("diagnosed.reg");
    const ProcessResult diagnosed = Run({"list"});
    EXPECT_EQ(diagnosed.exit_code, 1);
    EXPECT_TRUE(Mentions(diagnosed.err, each.named)) << diagnosed.err;
  }
#endif
}

TEST_F(ErrorsTest, TheModuleIsFoundFromTheBuildTreeByNameOrPath) {
  const std::string module_dir = KS_MODULE_DIR;
  struct Case {
    const char* name;
    // No value stands for a variable that is not set, which differs from one set to an empty text.
    std::optional<std::string> search_path;
    std::vector<std::string> arguments;
  };
  // All rows must end at the same module file. The row with two folders puts a missing one first,
  // so the search has to go on past it.
  const Case cases[] = {
      {"nothing set", std::nullopt, {"interface"}},
      {"search path", module_dir, {"interface"}},
      {"search path with others",
       "/nonexistent" + std::string(kSearchPathSeparator) + module_dir,
       {"interface"}},
      {"name", std::nullopt, {"--interface", "Kestrolane", "interface"}},
      {"path", std::nullopt, {"--interface", KS_MODULE_PATH, "interface"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    // Assigned in every row, also when there is no value; otherwise the path of the third row
    // would still be in force for the rows by name and by path.
    options_.environment["KESTROLANE_INTERFACE_PATH"] = each.search_path;
    const ProcessResult run = Run(each.arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    const std::string prefix = "interface: ";
    ASSERT_FALSE(lines.empty());
    // Guards the substr below, which throws when the line is shorter than the prefix.
    ASSERT_EQ(lines[0].rfind(prefix, 0), 0u) << run.out;
    EXPECT_TRUE(SameFile(lines[0].substr(prefix.size()), KS_MODULE_PATH)) << run.out;
  }
  // A search path that is set is the whole search, as the runtime defines it.
  options_.environment["KESTROLANE_INTERFACE_PATH"] = "/nonexistent";
  // The same words succeeded in the first row with nothing set, so this failure shows that the
  // build tree is no longer searched once the variable has a value.
  EXPECT_EQ(Run({"interface"}).exit_code, 1);
}

}  // namespace
}  // namespace kscli
