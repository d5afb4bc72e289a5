#include "tools/trace/replayer.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "tools/trace/call_text.h"

namespace kstrace {

uint32_t ThreadNumber() {
  static std::atomic<uint32_t> next{1};
  // Drawn once per thread and kept for its lifetime. The counter belongs to the process, and Load
  // does not restart it.
  thread_local const uint32_t number = next.fetch_add(1);
  return number;
}

class Replayer::Loader : public TraceVisitor {
 public:
  explicit Loader(Replayer& replayer) : replayer_(replayer) {}
  void OnStart(const StartRecord& start) override { replayer_.start_ = start; }
  void OnCall(const CallRecord& call, const std::vector<uint8_t>& payload) override {
    replayer_.threads_[call.thread].calls.push_back(replayer_.calls_kept_.size());
    replayer_.calls_kept_.push_back({payload});
  }
  void OnNote(const NoteRecord& note) override { replayer_.notes_.push_back(note); }

 private:
  Replayer& replayer_;
};

bool Replayer::Load(const std::string& path, bool go_on, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open the trace " + path + ": " + std::strerror(errno);
    return false;
  }
  return Load(in, path, go_on, error);
}

bool Replayer::Load(std::istream& in, const std::string& name, bool go_on, std::string* error) {
  std::lock_guard lock(mutex_);
  threads_.clear();
  calls_kept_.clear();
  notes_.clear();
  Loader loader(*this);
  if (!ReadTraceStream(in, name, loader, &ending_, error)) {
    threads_.clear();
    calls_kept_.clear();
    return false;
  }
  go_on_ = go_on;
  loaded_ = true;
  return true;
}

CallRecord Replayer::Recorded(size_t index) const {
  CallRecord call;
  // Read whole once already: it decodes again.
  DecodeCall(calls_kept_[index].payload, &call);
  return call;
}

std::optional<std::string> Replayer::Note(const std::string& key) {
  std::lock_guard lock(mutex_);
  for (const NoteRecord& note : notes_) {
    if (note.key == key) return note.text;
  }
  return std::nullopt;
}

std::string Replayer::Difference(const CallRecord& recorded, const CallRecord& live) {
  if (FunctionName(start_, recorded.function) != kCallNames[live.function]) {
    return "another function";
  }
  if (recorded.params.size() != live.params.size()) return "another number of arguments";
  for (size_t i = 0; i < live.params.size(); ++i) {
    const Param& want = recorded.params[i];
    const Param& got = live.params[i];
    const std::string which = "argument " + std::to_string(i + 1);
    if (want.type != got.type || want.flags != got.flags) return which + " is of another kind";
    if (!got.pointer()) {
      if (want.value != got.value) return which + " differs";
      continue;
    }
    if ((want.value == 0) != (got.value == 0)) return which + " is null in one call only";
    if ((got.flags & kToken) != 0 && got.value != 0) {
      const auto token = book_.TokenOf(reinterpret_cast<const void*>(got.value));
      if (!token || *token != want.value) return which + " is another frame buffer";
    }
    if (want.in.has_value() != got.in.has_value()) return which + " differs";
    if (want.in) {
      std::vector<uint8_t> a;
      std::vector<uint8_t> b;
      if (!want.in->Decode(&a) || !got.in->Decode(&b) || a != b) return which + " differs";
    }
  }
  return "";
}

void Replayer::Diverge(const CallRecord& live, uint32_t thread, const CallRecord* recorded,
                       const std::string& what) {
  ++divergence_count_;
  if (divergences_.size() >= kKeptDivergences) return;
  Divergence d;
  d.call = live.number;
  d.thread = thread;
  d.actual_text = CallText(kCallNames[live.function], live, false);
  d.what = what;
  if (recorded != nullptr) {
    d.expected = recorded->number;
    d.expected_text = CallText(FunctionName(start_, recorded->function), *recorded, true);
  }
  divergences_.push_back(std::move(d));
}

bool Replayer::Match(CallId function, const std::vector<uint8_t>& inputs, CallRecord* answer) {
  const uint32_t thread = ThreadNumber();
  std::lock_guard lock(mutex_);
  CallRecord live;
  const bool decoded = DecodeCallInputs(inputs, &live);
  live.number = ++calls_;
  live.function = static_cast<uint16_t>(function);
  if (!decoded) {
    live.params.clear();
    Diverge(live, thread, nullptr, "the call's inputs cannot be encoded");
    stopped_ = stopped_ || !go_on_;
    return false;
  }
  if (stopped_) return false;
  ThreadQueue& queue = threads_[thread];
  if (queue.next >= queue.calls.size()) {
    Diverge(live, thread, nullptr,
            ending_.truncated() ? "the trace ends here (its last record is cut off)"
                                : "the recording has no more calls on this thread");
    stopped_ = !go_on_;
    return false;
  }
  CallRecord expected = Recorded(queue.calls[queue.next]);
  const std::string what = Difference(expected, live);
  if (what.empty()) {
    ++queue.next;
    ++matched_;
    *answer = std::move(expected);
    return true;
  }
  Diverge(live, thread, &expected, what);
  if (!go_on_) {
    stopped_ = true;
    return false;
  }
  // Going on: the same function answers as recorded; another one is looked for ahead.
  if (what != "another function") {
    ++queue.next;
    *answer = std::move(expected);
    return true;
  }
  const size_t end = std::min(queue.calls.size(), queue.next + kResyncWindow);
  for (size_t i = queue.next + 1; i < end; ++i) {
    CallRecord ahead = Recorded(queue.calls[i]);
    if (Difference(ahead, live).empty()) {
      queue.next = i + 1;
      *answer = std::move(ahead);
      return true;
    }
  }
  return false;
}

ReplayReport Replayer::Report() {
  std::lock_guard lock(mutex_);
  ReplayReport report;
  report.calls = calls_;
  report.matched = matched_;
  report.recorded = calls_kept_.size();
  report.stopped = stopped_;
  report.truncated = ending_.truncated();
  report.trace_tail = ending_.tail;
  for (const auto& [thread, queue] : threads_) {
    if (queue.next >= queue.calls.size()) continue;
    report.unmade += queue.calls.size() - queue.next;
    const CallRecord first = Recorded(queue.calls[queue.next]);
    if (report.first_unmade.empty()) {
      std::string& text = report.first_unmade;
      text = '#';
      text += std::to_string(first.number);
      text += " t";
      text += std::to_string(first.thread);
      text += ' ';
      text += CallText(FunctionName(start_, first.function), first, true);
    }
  }
  report.divergence_count = divergence_count_;
  report.divergences = divergences_;
  return report;
}

}  // namespace kstrace
