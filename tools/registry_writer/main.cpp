// ks_write_registry: writes the registry file that points the module at a camera library, for
// scripts (the demo) that set up the simulated camera library without writing the format by hand.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "tools/registry_writer/registry_writer.h"

namespace {

// Exit codes for scripts: a failed write can be told from a wrong command line.
constexpr int kWriteFailed = 1;
constexpr int kUsageError = 2;

constexpr const char* kDescription =
    "Writes the registry file that points the acquisition interface at a camera library: the\n"
    "maker key's Company (Kestrolane), Settings_X64 SdkPath and, if given, Settings Language.\n"
    "On Linux the interface reads the file named by KESTROLANE_REGISTRY; on Windows import it\n"
    "with `regedit /S FILE`.";

}  // namespace

// Parses the command line, copies the options into a ModuleRegistry and has WriteRegistryFile do
// the rest. Errors go to the standard error stream, each with a hint on what to do next.
int main(int argc, char** argv) {
  CLI::App app(kDescription, "ks_write_registry");
  std::string output;
  std::string sdk_path;
  // Stays empty when the option is left out, and then no Language value is written at all.
  std::optional<std::string> message_language;
  app.add_option("--output,-o", output, "the file to write (replaced if it exists)")->required();
  app.add_option("--sdk-path", sdk_path, "the folder that holds the camera library")->required();
  app.add_option("--message-language", message_language,
                 "the message language: Chinese, TradChinese or English (left out: English)");
  app.footer(
      "\nExit codes: 0 written, 1 the file could not be written, 2 a wrong command line.\n"
      "Example:\n"
      "  ks_write_registry --sdk-path out/build/debug/sim/camera --message-language English \\\n"
      "    -o /tmp/registry.reg && export KESTROLANE_REGISTRY=/tmp/registry.reg\n");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports --help by an exception as well, with exit code 0; app.exit prints the help
    // text and returns that 0. Real mistakes carry other codes, which are all replaced by
    // kUsageError.
    if (error.get_exit_code() == 0) return app.exit(error);
    std::cerr << "ks_write_registry: " << error.what() << "\n"
              << "Run `ks_write_registry --help` for the syntax.\n";
    return kUsageError;
  }

  // Fields not set here keep their defaults: the company is Kestrolane and both sections are
  // written, so without a message language the Settings section has a heading but no value.
  ksreg::ModuleRegistry registry;
  registry.sdk_path = sdk_path;
  registry.message_language = message_language;
  std::string error;
  // On failure error holds the path and, if known, the system's reason.
  if (!ksreg::WriteRegistryFile(output, registry, &error)) {
    std::cerr << "ks_write_registry: " << error
              << " (check that the folder exists and is writable)\n";
    return kWriteFailed;
  }
  return 0;
}
