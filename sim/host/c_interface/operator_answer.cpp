#include "sim/host/c_interface/operator_answer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "sim/host/runtime/program_objects.h"

namespace kscapi {
namespace {

std::atomic<bool> g_give_error{true};

}  // namespace

void SetGiveError(bool on) {
  g_give_error = on;
}

Herror Answer(const char* operation, const std::function<kshost::Result()>& body) {
  kshost::Result result;
  try {
    result = body();
  } catch (const std::exception&) {
    result = kshost::Failure(kshost::kHostOutOfMemory, operation);
  }
  if (result.ok()) return H_MSG_TRUE;
  const std::string message =
      std::string(operation) + ": " +
      (result.message.empty() ? kshost::StatusText(result.status) : result.message);
  kshost::RememberOperatorFailure(message);
  if (g_give_error) {
    std::fprintf(stderr, "error %u in %s\n", static_cast<unsigned>(result.status), message.c_str());
    std::fflush(nullptr);
    // The host ends a C program at its first failing operator; nothing of the program runs on.
    std::_Exit(EXIT_FAILURE);
  }
  return result.status;
}

}  // namespace kscapi
