// Sets an environment variable for the life of a scope and restores what was there before.
#pragma once

#include <optional>
#include <string>

namespace kstest {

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
