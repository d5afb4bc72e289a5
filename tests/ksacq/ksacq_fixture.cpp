#include "tests/ksacq/ksacq_fixture.h"

#include <sstream>

namespace kscli {

KsacqTest::KsacqTest() {
  WriteRegistry(std::nullopt);
  options_.environment["KESTROLANE_REGISTRY"] = File("registry.reg");
  // Found as a user running the build tree's ksacq finds it, with nothing set.
  options_.environment["KESTROLANE_INTERFACE_PATH"] = std::nullopt;
  // The host too: the build tree's stand-in, as ksacq finds it with no host installed.
  options_.environment["KESTROLANE_HOST"] = std::nullopt;
  options_.environment["HALCONROOT"] = std::nullopt;
  options_.environment["HALCONARCH"] = std::nullopt;
  options_.environment["KESTROLANE_SIM_CAMERAS"] = std::nullopt;
}

void KsacqTest::WriteRegistry(const std::optional<std::string>& language) {
  kstest::ModuleRegistry registry;
  registry.sdk_path = KS_CAMLIB_DIR;
  registry.message_language = language;
  kstest::InstallModuleRegistry(registry, File("registry.reg"));
}

void KsacqTest::UseMessageLanguage(const std::optional<std::string>& language) {
  WriteRegistry(language);
}

void KsacqTest::UseCameras(const std::string& json) {
  kstest::WriteFile(File("cameras.json"), json);
  options_.environment["KESTROLANE_SIM_CAMERAS"] = File("cameras.json");
}

ProcessResult KsacqTest::Run(const std::vector<std::string>& arguments) const {
  return RunProgram(KS_KSACQ_PATH, arguments, options_);
}

std::vector<std::string> KsacqTest::Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

bool KsacqTest::HasLine(const std::string& text, const std::string& line) {
  for (const std::string& each : Lines(text)) {
    if (each == line) return true;
  }
  return false;
}

std::vector<nlohmann::json> KsacqTest::JsonLines(const std::string& text) {
  std::vector<nlohmann::json> objects;
  for (const std::string& line : Lines(text)) {
    // With exceptions off, a bad line gives a discarded value, which is not an object: the test
    // fails, but the later lines are still read.
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    EXPECT_TRUE(object.is_object()) << "not a JSON object: " << line;
    if (object.is_object()) objects.push_back(object);
  }
  return objects;
}

std::vector<nlohmann::json> KsacqTest::StepLines(const std::string& text, const std::string& step) {
  std::vector<nlohmann::json> objects;
  for (const nlohmann::json& object : JsonLines(text)) {
    // An object without "step" counts as having an empty one.
    if (object.value("step", "") == step) objects.push_back(object);
  }
  return objects;
}

}  // namespace kscli
