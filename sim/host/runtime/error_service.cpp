// HProcessErr and the error print (HDoLowError, IOPrintErrorMessage): recorded for tests, with an
// answer that tests choose.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/runtime_internal.h"

// While this is zero, IOPrintErrorMessage neither prints nor records, yet still answers H_MSG_OK.
HINT HDoLowError = 0;

namespace kshost {
namespace {

struct ErrorState {
  std::mutex mutex;
  std::vector<ProcessedError> processed;
  Herror answer = H_MSG_OK;
  std::vector<std::string> printed;
};

ErrorState& State() {
  // Never destroyed, so that the services answer until the process ends.
  static ErrorState& state = *new ErrorState;
  return state;
}

// A std::string must not be built from a null pointer, so a null text or file name is recorded as
// empty.
std::string TextOrEmpty(const char* text) {
  return text != nullptr ? text : "";
}

}  // namespace

// The copy is made under the lock, so the caller can walk it while other threads record further
// errors.
std::vector<ProcessedError> ProcessedErrors() {
  ErrorState& state = State();
  std::lock_guard lock(state.mutex);
  return state.processed;
}

// Counting and clearing share one lock, so an error from another thread falls into this take or
// the next, not into both or neither.
int64_t TakeProcessedErrorCount() {
  ErrorState& state = State();
  std::lock_guard lock(state.mutex);
  const auto count = static_cast<int64_t>(state.processed.size());
  state.processed.clear();
  // clear() leaves the capacity in place; this asks for the memory back as well.
  state.processed.shrink_to_fit();
  return count;
}

void SetProcessErrAnswer(Herror answer) {
  ErrorState& state = State();
  std::lock_guard lock(state.mutex);
  state.answer = answer;
}

void SetDoLowError(int32_t on) {
  HDoLowError = on;
}

std::vector<std::string> PrintedErrors() {
  ErrorState& state = State();
  std::lock_guard lock(state.mutex);
  return state.printed;
}

namespace internal {

void ResetErrorServices() {
  ErrorState& state = State();
  std::lock_guard lock(state.mutex);
  state.processed.clear();
  state.answer = H_MSG_OK;
  state.printed.clear();
  HDoLowError = 0;
}

}  // namespace internal
}  // namespace kshost

// The answer does not depend on the status passed in: with the default answer, a call with status
// 6 is recorded as 6 and returns H_MSG_OK.
Herror HProcessErr(const char* text, Herror status, INT4_8 line, const char* file) {
  kshost::ErrorState& state = kshost::State();
  std::lock_guard lock(state.mutex);
  state.processed.push_back(
      kshost::ProcessedError{kshost::TextOrEmpty(text), status, line, kshost::TextOrEmpty(file)});
  return state.answer;
}

Herror IOPrintErrorMessage(const char* message) {
  if (HDoLowError == 0) return H_MSG_OK;
  const std::string text = kshost::TextOrEmpty(message);
  kshost::ErrorState& state = kshost::State();
  std::lock_guard lock(state.mutex);
  // Printing under the lock keeps the lines on standard error in the order of the record.
  std::fprintf(stderr, "%s\n", text.c_str());
  state.printed.push_back(text);
  return H_MSG_OK;
}
