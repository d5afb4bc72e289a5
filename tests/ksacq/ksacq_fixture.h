// ksacq run from the build tree against the real module and the simulated camera library: a
// scratch folder, a registry file that points at the library, and helpers to read the output.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/ksacq/ksacq_process.h"
#include "tests/support/registry_file.h"

namespace kscli {

// Built-in cameras of the simulated library.
inline constexpr const char* kColorCamera = "KS-C1280";      // colour, 1280 x 1024
inline constexpr const char* kMonoCamera = "KS-M1440@ETH1";  // mono 12-bit, 1440 x 1080

// Between the folders of KESTROLANE_INTERFACE_PATH, as in the system's own search paths; and
// the file name ending of an interface module.
#if defined(_WIN32)
inline constexpr const char* kSearchPathSeparator = ";";
inline constexpr const char* kModuleSuffix = ".dll";
#else
inline constexpr const char* kSearchPathSeparator = ":";
inline constexpr const char* kModuleSuffix = ".so";
#endif

// Two names of one file (on Windows a path may come back in the system's spelling, "Z:\...").
inline bool SameFile(const std::string& a, const std::string& b) {
  std::error_code failure;
  return std::filesystem::equivalent(a, b, failure);
}

class KsacqTest : public testing::Test {
 protected:
  KsacqTest();

  // Runs ksacq with the prepared environment.
  ProcessResult Run(const std::vector<std::string>& arguments) const;

  // Rewrites the registry with this message language ("Chinese", "TradChinese", or none).
  void UseMessageLanguage(const std::optional<std::string>& language);
  // Makes the simulated library read its cameras from this JSON text.
  void UseCameras(const std::string& json);

  std::string File(const std::string& name) const { return scratch_.File(name); }

  static std::vector<std::string> Lines(const std::string& text);
  static bool HasLine(const std::string& text, const std::string& line);
  // Both integers, both floats or both texts: the value type a cell had.
  static bool SameKind(const nlohmann::json& a, const nlohmann::json& b) {
    return a.is_number_integer() == b.is_number_integer() &&
           a.is_number_float() == b.is_number_float() && a.is_string() == b.is_string();
  }
  static bool Mentions(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  // Every line parsed as JSON; a line that does not parse fails the test.
  static std::vector<nlohmann::json> JsonLines(const std::string& text);
  // The JSON lines of one step.
  static std::vector<nlohmann::json> StepLines(const std::string& text, const std::string& step);

  ProcessOptions options_;

 private:
  void WriteRegistry(const std::optional<std::string>& language);

  kstest::ScratchDir scratch_;
};

}  // namespace kscli
