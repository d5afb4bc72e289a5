// Runs a piece of a test in a child process. The module pins itself into the process that loads
// it and reads the registry once, at load: each start-up configuration needs a process of its own.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace kstest {

// Forks, runs body in the child, and reports the child's test failures in the parent. The body
// uses the ordinary gtest assertions; the child's failures are collected and re-raised here.
void RunInChild(const std::function<void()>& body);

// Forks and runs body in the child, which then leaves with status 0 (or 1 when body returns
// after a test failure); the parent gets the child's id at once, to stop it or wait for it.
pid_t StartChild(const std::function<void()>& body);

}  // namespace kstest
