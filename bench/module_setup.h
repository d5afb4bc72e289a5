// What a benchmark through the real module needs: a scratch folder removed when the program
// ends, and the registry, camera configuration and message log files the module and the
// simulated camera library read, named in the environment.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/camera/sim_control.h"
#include "tools/registry_writer/registry_writer.h"

namespace ksbench {

[[noreturn]] inline void Fail(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  std::exit(1);
}

inline void WriteFile(const char* program, const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.good()) Fail(program, "cannot write " + path);
}

class ScratchFolder {
 public:
  static ScratchFolder& Get() {
    static ScratchFolder folder;
    return folder;
  }
  const std::string& path() const { return path_; }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ks-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "cannot create a temporary folder\n");
      std::exit(1);
    }
    path_ = pattern;
  }
  std::string path_;
};

// The registry naming the camera library's folder and the camera file, written into the
// scratch folder and set in the environment, for the programs a benchmark runs.
inline void WriteModuleFiles(const char* program, const char* camlib_directory,
                             const std::string& cameras_json) {
  const std::string& directory = ScratchFolder::Get().path();
  ksreg::ModuleRegistry registry;
  registry.sdk_path = camlib_directory;
  std::string error;
  if (!ksreg::WriteRegistryFile(directory + "/registry.reg", registry, &error)) {
    Fail(program, error);
  }
  WriteFile(program, directory + "/cameras.json", cameras_json);
  setenv("KESTROLANE_REGISTRY", (directory + "/registry.reg").c_str(), 1);
  setenv("KESTROLANE_SIM_CAMERAS", (directory + "/cameras.json").c_str(), 1);
  setenv("KESTROLANE_MESSAGE_LOG", (directory + "/messages.log").c_str(), 1);
}

// The same for the benchmark's own process; the library takes the cameras at once.
inline void SetUpModuleFiles(const char* program, const char* camlib_directory,
                             const std::string& cameras_json) {
  WriteModuleFiles(program, camlib_directory, cameras_json);
  KsSimReset();  // takes the configuration just written
  KsSimLogEnable(0);
}

}  // namespace ksbench
