/*
 * Changes environment variables through the C runtime and lets a scope object undo its change: the
 * constructor saves the old value, and the destructor writes it back or removes a variable that
 * did not exist before.
 */
#include "tests/support/env_var_scope.h"

#include <stdlib.h>

namespace kstest {

void SetEnv(const std::string& name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name.c_str(), value.c_str());
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

void UnsetEnv(const std::string& name) {
#if defined(_WIN32)
  _putenv_s(name.c_str(), "");  // An empty value removes the variable there.
#else
  unsetenv(name.c_str());
#endif
}

EnvVarScope::EnvVarScope(std::string name, const char* value) : name_(std::move(name)) {
  // Copied before the change below, which may invalidate the pointer getenv returned.
  if (const char* previous = getenv(name_.c_str())) previous_ = previous;
  if (value != nullptr) {
    SetEnv(name_, value);
  } else {
    UnsetEnv(name_);
  }
}

EnvVarScope::~EnvVarScope() {
  if (previous_) {
    SetEnv(name_, *previous_);
  } else {
    UnsetEnv(name_);
  }
}

}  // namespace kstest
