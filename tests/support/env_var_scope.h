// Setting and removing environment variables on every system, and a scope that sets one and
// restores what was there before.
#pragma once

#include <optional>
#include <string>

namespace kstest {

// For this process and the programs it starts (and, on Windows, for every DLL of the process:
// they share the C runtime's environment).
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

class EnvVarScope {
 public:
  // A null value unsets the variable for the scope.
  EnvVarScope(std::string name, const char* value);
  ~EnvVarScope();
  EnvVarScope(const EnvVarScope&) = delete;
  EnvVarScope& operator=(const EnvVarScope&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace kstest
