#include "tests/support/env_var_scope.h"

#include <stdlib.h>

namespace kstest {

EnvVarScope::EnvVarScope(std::string name, const char* value) : name_(std::move(name)) {
  if (const char* previous = getenv(name_.c_str())) previous_ = previous;
  if (value != nullptr) {
    setenv(name_.c_str(), value, 1);
  } else {
    unsetenv(name_.c_str());
  }
}

EnvVarScope::~EnvVarScope() {
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace kstest
