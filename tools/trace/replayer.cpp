/*
 * Answers live calls from a loaded trace. Load sorts the recorded calls into one queue per thread;
 * Match then compares a live call with the head of its thread's queue and moves that queue
 * forward, and Report sums up what matched, differed or was left over. One mutex covers trace,
 * queues and counters. Calls of different threads are not compared for their order among each
 * other, just within their own thread.
 */
#include "tools/trace/replayer.h"

#include <atomic>

#include "tools/trace/call_text.h"

namespace kstrace {

uint32_t ThreadNumber() {
  static std::atomic<uint32_t> next{1};
  // Drawn once per thread and kept for its lifetime. The counter belongs to the process, and Load
  // does not restart it.
  thread_local const uint32_t number = next.fetch_add(1);
  return number;
}

bool Replayer::Load(const std::string& path, bool go_on, std::string* error) {
  std::lock_guard lock(mutex_);
  if (!ReadTrace(path, &trace_, error)) return false;
  threads_.clear();
  // Recorded threads 1, 2, 1 give thread 1 the indices 0 and 2, and thread 2 the index 1.
  for (size_t i = 0; i < trace_.calls.size(); ++i) {
    threads_[trace_.calls[i].thread].calls.push_back(i);
  }
  go_on_ = go_on;
  loaded_ = true;
  return true;
}

std::string Replayer::Difference(const CallRecord& recorded, const CallRecord& live) {
  // Compared by name, because the trace's function indices refer to its own list, which need not
  // be numbered like CallId.
  if (trace_.FunctionName(recorded.function) != kCallNames[live.function]) {
    return "another function";
  }
  if (recorded.params.size() != live.params.size()) return "another number of arguments";
  for (size_t i = 0; i < live.params.size(); ++i) {
    const Param& want = recorded.params[i];
    const Param& got = live.params[i];
    const std::string which = "argument " + std::to_string(i + 1);
    if (want.type != got.type || want.flags != got.flags) return which + " is of another kind";
    // Scalars must agree bit for bit. For pointers the address means nothing across runs, so the
    // checks below look at null, frame identity and contents.
    if (!got.pointer()) {
      if (want.value != got.value) return which + " differs";
      continue;
    }
    if ((want.value == 0) != (got.value == 0)) return which + " is null in one call only";
    if ((got.flags & kToken) != 0 && got.value != 0) {
      // The live address is one this replay handed out; the book translates it to the recorded
      // address before the two are compared.
      const auto token = book_.TokenOf(reinterpret_cast<const void*>(got.value));
      if (!token || *token != want.value) return which + " is another frame buffer";
    }
    if (want.in.has_value() != got.in.has_value()) return which + " differs";
    if (want.in) {
      std::vector<uint8_t> a;
      std::vector<uint8_t> b;
      // Compares decoded bytes, so the same contents match even if the two blocks were stored
      // differently.
      if (!want.in->Decode(&a) || !got.in->Decode(&b) || a != b) return which + " differs";
    }
  }
  return "";
}

void Replayer::Diverge(const CallRecord& live, uint32_t thread, const CallRecord* recorded,
                       const std::string& what) {
  // Counted before the limit is tested: the total stays right after the list is full.
  ++divergence_count_;
  if (divergences_.size() >= kKeptDivergences) return;
  Divergence d;
  d.call = live.number;
  d.thread = thread;
  d.actual_text = CallText(kCallNames[live.function], live, false);
  d.what = what;
  if (recorded != nullptr) {
    d.expected = recorded->number;
    d.expected_text = CallText(trace_.FunctionName(recorded->function), *recorded, true);
  }
  divergences_.push_back(std::move(d));
}

// The answer points into trace_.calls, so it holds until the trace is loaded again.
const CallRecord* Replayer::Match(CallId function, const std::vector<uint8_t>& inputs) {
  const uint32_t thread = ThreadNumber();
  std::lock_guard lock(mutex_);
  CallRecord live;
  const bool decoded = DecodeCallInputs(inputs, &live);
  // Calls are numbered even after a stop, which keeps the report's count of calls complete.
  live.number = ++calls_;
  live.function = static_cast<uint16_t>(function);
  if (!decoded) {
    live.params.clear();
    Diverge(live, thread, nullptr, "the call's inputs cannot be encoded");
    // Keeps an earlier stop in force, since this branch runs before stopped_ is tested.
    stopped_ = stopped_ || !go_on_;
    return nullptr;
  }
  // Returns without noting a divergence: the one that caused the stop has been reported.
  if (stopped_) return nullptr;
  // A thread the recording does not know gets an empty queue here and takes the branch below.
  ThreadQueue& queue = threads_[thread];
  if (queue.next >= queue.calls.size()) {
    Diverge(live, thread, nullptr,
            trace_.truncated() ? "the trace ends here (its last record is cut off)"
                               : "the recording has no more calls on this thread");
    stopped_ = !go_on_;
    return nullptr;
  }
  const CallRecord& expected = trace_.calls[queue.calls[queue.next]];
  const std::string what = Difference(expected, live);
  if (what.empty()) {
    ++queue.next;
    ++matched_;
    return &expected;
  }
  Diverge(live, thread, &expected, what);
  if (!go_on_) {
    stopped_ = true;
    return nullptr;
  }
  // Going on: the same function answers as recorded; another one is looked for ahead.
  if (what != "another function") {
    // Other inputs to the same function use up the recorded call and get its answer, but do not
    // count as matched.
    ++queue.next;
    return &expected;
  }
  // With next at 10 and a long queue, the search covers 11 to 73; entry 10 is the mismatch itself.
  const size_t end = std::min(queue.calls.size(), queue.next + kResyncWindow);
  for (size_t i = queue.next + 1; i < end; ++i) {
    const CallRecord& ahead = trace_.calls[queue.calls[i]];
    if (Difference(ahead, live).empty()) {
      queue.next = i + 1;
      return &ahead;
    }
  }
  // The queue has not moved, so the thread's next call is tried against the same recorded call.
  return nullptr;
}

ReplayReport Replayer::Report() {
  std::lock_guard lock(mutex_);
  ReplayReport report;
  report.calls = calls_;
  report.matched = matched_;
  report.recorded = trace_.calls.size();
  report.stopped = stopped_;
  report.truncated = trace_.truncated();
  report.trace_tail = trace_.tail;
  // The map goes by thread number, so first_unmade comes from the lowest-numbered thread with
  // calls left, which need not be the earliest in the recording.
  for (const auto& [thread, queue] : threads_) {
    if (queue.next >= queue.calls.size()) continue;
    report.unmade += queue.calls.size() - queue.next;
    const CallRecord& first = trace_.calls[queue.calls[queue.next]];
    if (report.first_unmade.empty()) {
      std::string& text = report.first_unmade;
      text = '#';
      text += std::to_string(first.number);
      text += " t";
      text += std::to_string(first.thread);
      text += ' ';
      text += CallText(trace_.FunctionName(first.function), first, true);
    }
  }
  report.divergence_count = divergence_count_;
  report.divergences = divergences_;
  return report;
}

}  // namespace kstrace
