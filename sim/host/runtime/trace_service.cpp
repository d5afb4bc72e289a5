// Call tracing: IOGetSpyProcCallSwitch answers the switch, IOSpyProcCall logs (and may print)
// what the interface announces.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/host_services.h"
#include "sim/host/runtime/host_control.h"
#include "sim/host/runtime/runtime_internal.h"

namespace kshost {
namespace {

struct TraceState {
  // The two switches are atomic because they are set and queried without the mutex; the log is
  // only touched while it is held.
  std::atomic<bool> spy{false};
  std::atomic<bool> print{false};
  std::mutex mutex;
  std::vector<TraceRecord> log;
};

TraceState& State() {
  // Never destroyed, so that the services answer until the process ends.
  static TraceState& state = *new TraceState;
  return state;
}

}  // namespace

void SetSpyProcCall(bool on) {
  State().spy = on;
}

// Hands out a copy made under the lock, so the caller can walk it while other threads go on
// tracing.
std::vector<TraceRecord> TraceLog() {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  return state.log;
}

void ClearTraceLog() {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  state.log.clear();
}

void SetTracePrint(bool on) {
  State().print = on;
}

namespace internal {

void ResetTracing() {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  state.spy = false;
  state.print = false;
  state.log.clear();
}

}  // namespace internal
}  // namespace kshost

HBOOL IOGetSpyProcCallSwitch(void) {
  return kshost::State().spy ? 1 : 0;
}

void IOSpyProcCall(const char* text, INT4_8 line, const char* file) {
  kshost::TraceState& state = kshost::State();
  // A null text or file becomes an empty string. The strings are built before the lock is taken,
  // to keep the locked part short.
  kshost::TraceRecord record{text != nullptr ? text : "", line, file != nullptr ? file : ""};
  std::lock_guard lock(state.mutex);
  // Printing under the lock keeps the printed lines in the order of the log. The record is moved
  // into the log afterwards, because the print still reads its strings.
  if (state.print) {
    std::fprintf(stderr, "trace %s:%lld %s\n", record.file.c_str(),
                 static_cast<long long>(record.line), record.text.c_str());
  }
  state.log.push_back(std::move(record));
}
