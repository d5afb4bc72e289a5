// The registry writer: the text it makes for the module's settings, its escaping of '\' and '"',
// the module's own reader getting back what it wrote, and ks_write_registry as scripts run it.
#include "tools/registry_writer/registry_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/ksacq/ksacq_process.h"
#include "tests/support/registry_file.h"

#if !defined(_WIN32)
#include "platform/posix/registry_format.h"
#endif

namespace {

using ksreg::ModuleRegistry;
using ksreg::RegistryEscape;
using ksreg::RegistryText;

// Each backslash and each quote gains one backslash in front, and other characters pass through
// unchanged. The two-character value \" therefore becomes the four characters \\\", one added
// backslash for each input character.
TEST(RegistryEscape, PutsABackslashBeforeEveryBackslashAndQuote) {
  struct Case {
    std::string value;
    std::string escaped;
  };
  const Case cases[] = {
      {"", ""},
      {"/opt/kestrolane/lib", "/opt/kestrolane/lib"},
      {"C:\\Program Files\\Kestrolane", "C:\\\\Program Files\\\\Kestrolane"},
      {"a\"b", "a\\\"b"},
      {"\\\"", "\\\\\\\""},
      {"ends in \\", "ends in \\\\"},
      {"\\\\server\\share", "\\\\\\\\server\\\\share"},
  };
  for (const Case& c : cases) EXPECT_EQ(RegistryEscape(c.value), c.escaped) << c.value;
}

// The layout the module reads, as the registry documentation shows it.
TEST(RegistryText, WritesTheMakerKeyAndBothSettingsKeys) {
  // The company is left unset here, so the Kestrolane in the expected text is the writer's
  // default. That name appears both as the Company value and inside the path of the two settings
  // keys.
  ModuleRegistry registry;
  // The path holds a backslash and quotes, so the expected text also proves that values are
  // escaped on their way into the file.
  registry.sdk_path = "C:\\Kestrolane \"SDK\"";
  registry.loader_language = "Chinese";
  registry.message_language = "English";
  EXPECT_EQ(RegistryText(registry),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido]\n"
            "\"Company\"=\"Kestrolane\"\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Kestrolane\\Settings_X64]\n"
            "\"SdkPath\"=\"C:\\\\Kestrolane \\\"SDK\\\"\"\n"
            "\"Language\"=\"Chinese\"\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Kestrolane\\Settings]\n"
            "\"Language\"=\"English\"\n");
}

// A changed company moves the settings key as well as the Company value. Unset optional values
// drop their own line, while settings_key = false drops the whole Settings section. The extra text
// lands verbatim after the last key, without escaping or an added newline.
TEST(RegistryText, LeavesOutWhatIsNotGiven) {
  ModuleRegistry registry;
  registry.company = "Other";
  registry.settings_key = false;
  registry.extra = "; the end\n";
  EXPECT_EQ(RegistryText(registry),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Vazavezu Rivido]\n"
            "\"Company\"=\"Other\"\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Other\\Settings_X64]\n"
            "; the end\n");
}

#if !defined(_WIN32)
// What the module's reader finds in the file is each value exactly as given.
TEST(RegistryText, TheModulesReaderGetsBackEveryValue) {
  // These values would confuse a careless parser: a final backslash could swallow the closing
  // quote, and a semicolon, equals sign or bracket could pass for a comment, a separator or a key
  // header.
  const std::string tricky[] = {"/plain/folder", "C:\\Program Files\\Kestrolane\\", "quote\"d",
                                "\\\"\\\\\"", "semi;colon = [bracket]"};
  for (const std::string& value : tricky) {
    SCOPED_TRACE(value);
    ModuleRegistry registry;
    registry.sdk_path = value;
    registry.message_language = value;
    const auto document = platform::posix::RegistryDocument::Parse(RegistryText(registry));
    // This has to be an ASSERT, because the document is dereferenced below; the same goes for the
    // two null checks in the inner loop.
    ASSERT_TRUE(document.has_value()) << RegistryText(registry);
    for (const char* key :
         {"Software\\Kestrolane\\Settings_X64", "Software\\Kestrolane\\Settings"}) {
      const platform::posix::RegistryValues* values = document->FindKey(key);
      ASSERT_NE(values, nullptr) << key;
      // The folder is written under the X64 key and the message language under the other one, so
      // the key's ending decides which name to look up.
      const char* name = std::string(key).ends_with("X64") ? "SdkPath" : "Language";
      const platform::posix::RegistryValue* read = platform::posix::FindValue(*values, name);
      ASSERT_NE(read, nullptr) << key << " " << name;
      EXPECT_EQ(read->kind, platform::posix::ValueKind::kString);
      // The reader keeps a string's terminating zero in its bytes, so the 13 characters of
      // /plain/folder come back as 14 bytes.
      EXPECT_EQ(read->bytes, value + '\0');
    }
  }
}
#endif

TEST(WriteRegistryFile, ReplacesTheFileAndSaysWhyItCannotWrite) {
  kstest::ScratchDir dir;
  const std::string path = dir.File("registry.reg");
  // The old content is much longer than the registry text, so a write that failed to truncate the
  // file would leave a tail of x characters behind.
  kstest::WriteFile(path, std::string(4096, 'x'));
  ModuleRegistry registry;
  registry.sdk_path = "/lib";
  std::string error;
  ASSERT_TRUE(ksreg::WriteRegistryFile(path, registry, &error)) << error;
  EXPECT_EQ(kstest::ReadFile(path), RegistryText(registry));

  // The parent folder does not exist, and the writer is expected to report that rather than create
  // it.
  const std::string unwritable = dir.File("no-such-folder/registry.reg");
  EXPECT_FALSE(ksreg::WriteRegistryFile(unwritable, registry, &error));
  EXPECT_NE(error.find("cannot write " + unwritable), std::string::npos) << error;
}

// ks_write_registry, as the scripts call it.
class WriteRegistryProgram : public testing::Test {
 protected:
  // Runs the built program to its end and returns its exit code and both output streams, so the
  // tests check what a calling script would see.
  kscli::ProcessResult Run(const std::vector<std::string>& arguments) const {
    return kscli::RunProgram(KS_WRITE_REGISTRY_PATH, arguments, {});
  }
  // GoogleTest builds a new fixture object for each test, so files written by one test are not
  // found by another.
  kstest::ScratchDir dir_;
};

TEST_F(WriteRegistryProgram, WritesTheWritersText) {
  const std::string path = dir_.File("registry.reg");
  // The space and the quotes must survive the command line as well as the escaping in the file.
  const std::string sdk = "C:\\sim \"camera\"";
  const kscli::ProcessResult result =
      Run({"--sdk-path", sdk, "--message-language", "English", "-o", path});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  ModuleRegistry expected;
  expected.sdk_path = sdk;
  expected.message_language = "English";
  EXPECT_EQ(kstest::ReadFile(path), RegistryText(expected));

  // Writing to the same path again shows that the second run replaces the first file, and that
  // --output means the same as -o.
  ASSERT_EQ(Run({"--sdk-path", sdk, "--output", path}).exit_code, 0);
  // Without the option the Settings key is still written, only empty, because settings_key keeps
  // its default.
  expected.message_language.reset();
  EXPECT_EQ(kstest::ReadFile(path), RegistryText(expected)) << "a Settings key without Language";
}

TEST_F(WriteRegistryProgram, AnswersHelpAndRefusesWhatItCannotDo) {
  const kscli::ProcessResult help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--sdk-path"), std::string::npos) << help.out;

  const kscli::ProcessResult no_folder = Run({"-o", dir_.File("registry.reg")});
  // Exit code 2 stands for a command line that cannot be used, 1 for a write that failed. Scripts
  // can tell the two apart, so keep them distinct.
  EXPECT_EQ(no_folder.exit_code, 2);
  EXPECT_NE(no_folder.err.find("--sdk-path"), std::string::npos) << no_folder.err;
  // The arguments are checked before the output file is touched, so a refused call leaves nothing
  // behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("registry.reg")));

  const std::string unwritable = dir_.File("missing/registry.reg");
  const kscli::ProcessResult failed = Run({"--sdk-path", "/lib", "-o", unwritable});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.err.find("cannot write " + unwritable), std::string::npos) << failed.err;
}

}  // namespace
