// The process's environment, for the tools: a variable set for this process and the libraries
// it loads (they read it with getenv).
#pragma once

namespace platform {

// Sets the variable; false when the system refuses it.
bool SetEnvironmentVariable(const char* name, const char* value);  // SetEnvironmentVariableA

}  // namespace platform
