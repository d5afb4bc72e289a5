// Runs a piece of a test in a child process. The module pins itself into the process that loads
// it and reads the registry once, at load: each start-up configuration needs a process of its own.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace kstest {

// Runs body in a child process and reports the child's test failures in the parent. The body
// uses the ordinary gtest assertions; the child's failures are collected and re-raised here.
// POSIX systems fork. Windows has no fork: the test program is started again for the current
// test alone, told which of the test's RunInChild calls to carry out, and that call's body runs
// there while the test's other calls return at once (so a test's code outside its bodies must
// be free of side effects that matter).
void RunInChild(const std::function<void()>& body);

#if !defined(_WIN32)
// Forks and runs body in the child, which then leaves with status 0 (or 1 when body returns
// after a test failure); the parent gets the child's id at once, to stop it or wait for it.
pid_t StartChild(const std::function<void()>& body);
#endif

}  // namespace kstest
