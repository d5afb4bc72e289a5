// trace show|stats TRACE: a trace as a person reads it, or as JSON for scripts. The trace is
// read record by record: `show` prints each as it comes, `stats` adds each up; texts taken
// from the trace are escaped, arrays shown up to --max-elements.
#include <cinttypes>
#include <cstdio>

#include "tools/ksacq/steps/steps.h"
#include "tools/ksacq/trace/trace_stats.h"
#include "tools/trace/call_text.h"
#include "tools/trace/text_escape.h"

namespace ksacq {
namespace {

using kstrace::EscapedText;

// Nanoseconds as microseconds with one decimal: 1234567 becomes "1234.6", and anything below about
// 50 ns reads "0.0". The 32 bytes hold even the largest 64-bit count.
std::string Micros(uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ns) / 1000.0);
  return text;
}

// Nanoseconds as milliseconds with three decimals, so the last digit is a whole microsecond:
// 1234567 becomes "1.235".
std::string Millis(uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ns) / 1e6);
  return text;
}

// Both actions begin with this line. A limit of 0 stands for no limit; any other is cut down to
// whole KiB by the shift, so 1048576 prints as 1024 KiB and 1500 as 1 KiB.
void Header(const kstrace::StartRecord& start, const Reporter& reporter) {
  reporter.Text("trace: format " + std::to_string(start.version) +
                ", frames kept: " + EscapedText(start.frames) + ", size limit " +
                (start.limit_bytes == 0 ? std::string("none")
                                        : std::to_string(start.limit_bytes >> 10) + " KiB"));
}

void NoteLine(const kstrace::NoteRecord& note, const Reporter& reporter) {
  reporter.Text("note " + EscapedText(note.key) + ": " + EscapedText(note.text));
}

// Printed after the calls or the figures, since how a trace ends is known only once it has been
// read through. The two lines are independent: a trace may have a stop record, be cut off, both or
// neither.
void Ending(const std::optional<kstrace::StoppedRecord>& stopped,
            const kstrace::TraceEnding& ending, const Reporter& reporter) {
  if (stopped) {
    reporter.Text("trace: recording stopped after " + std::to_string(stopped->calls) +
                  " calls: " + EscapedText(stopped->reason));
  }
  if (ending.truncated()) reporter.Text("trace: cut off: " + ending.tail);
}

// Prints during the reading and keeps no calls, so memory does not grow with their number. Only
// the start record, needed to name functions, and the stop record, needed at the end, are held
// back. The reporter is kept by reference and must outlive the object.
class Shower : public kstrace::TraceVisitor {
 public:
  Shower(const Reporter& reporter, size_t max_elements)
      : reporter_(reporter), max_elements_(max_elements) {}
  void OnStart(const kstrace::StartRecord& start) override {
    // Kept because a call record carries its function in a form that FunctionName resolves through
    // the start record; a call handled before this would be looked up in an empty one.
    start_ = start;
    Header(start, reporter_);
  }
  void OnNote(const kstrace::NoteRecord& note) override { NoteLine(note, reporter_); }
  // Held rather than printed here: RunTrace passes it to Ending, together with what the reader
  // found at the end of the file.
  void OnStopped(const kstrace::StoppedRecord& stopped) override { stopped_ = stopped; }
  // One line per call, such as "#12 t1 +3.500ms 20.0us " followed by the call text, for call 12 on
  // thread 1 with a start_ns of 3500000 and a duration of 20000 ns. The second argument, raw
  // bytes, is left unused.
  void OnCall(const kstrace::CallRecord& call, const std::vector<uint8_t>&) override {
    const std::string function = kstrace::FunctionName(start_, call.function);
    const std::string text = kstrace::CallText(function, call, true, max_elements_);
    std::string line = "#";
    line += std::to_string(call.number);
    line += " t";
    line += std::to_string(call.thread);
    line += " +";
    line += Millis(call.start_ns);
    line += "ms ";
    line += Micros(call.duration_ns);
    line += "us ";
    line += text;
    reporter_.Text(line);
    // One JSON object per call, with times left in whole nanoseconds so that scripts lose nothing
    // to the rounding of the text line. The call text is the same string, already cut to
    // max_elements_.
    reporter_.Json({{"call", call.number},
                    {"thread", call.thread},
                    {"start_ns", call.start_ns},
                    {"duration_ns", call.duration_ns},
                    {"function", function},
                    {"status", call.status},
                    {"status_text", kstrace::StatusText(call.status)},
                    {"text", text}});
  }
  const std::optional<kstrace::StoppedRecord>& stopped() const { return stopped_; }

 private:
  const Reporter& reporter_;
  size_t max_elements_;
  kstrace::StartRecord start_;
  std::optional<kstrace::StoppedRecord> stopped_;
};

// Runs once the whole trace is read, because every figure here is a total. The text goes out line
// by line, while the JSON parts are gathered on the way and leave as a single object at the end.
void Stats(StatsCollector& collector, const kstrace::TraceEnding& ending,
           const Reporter& reporter) {
  const TraceStats s = collector.Finish();
  Header(collector.start(), reporter);
  for (const kstrace::NoteRecord& note : collector.notes()) NoteLine(note, reporter);
  reporter.Text("calls: " + std::to_string(s.calls) + " on " + std::to_string(s.threads) +
                " thread" + (s.threads == 1 ? "" : "s") + " over " + Millis(s.span_ns) + " ms");
  // An ordered object keeps the order of insertion, so scripts see the functions in the same order
  // as the table.
  nlohmann::ordered_json functions = nlohmann::ordered_json::object();
  // The column titles are spaced by hand to the widths in the format below (30, 6, 7, 10, 10, 10);
  // change both together.
  reporter.Text("function                        calls  failed   total ms    mean us     max us");
  for (const auto& [name, f] : s.functions) {
    char line[160];
    // The mean is an integer division in nanoseconds before formatting: 10000 ns over 3 calls
    // gives 3333 ns, shown as 3.3. It needs f.calls above zero. A name too long for the buffer
    // cuts the text line short, while the JSON keeps the name whole.
    std::snprintf(line, sizeof line, "%-30s %6" PRIu64 " %7" PRIu64 " %10s %10s %10s", name.c_str(),
                  f.calls, f.failed, Millis(f.total_ns).c_str(),
                  Micros(f.total_ns / f.calls).c_str(), Micros(f.max_ns).c_str());
    reporter.Text(line);
    functions[name] = {
        {"calls", f.calls}, {"failed", f.failed}, {"total_ns", f.total_ns}, {"max_ns", f.max_ns}};
  }
  reporter.Text("frames: " + std::to_string(s.frames) + " handed out, " +
                std::to_string(s.frames_kept) + " kept (" + std::to_string(s.frame_bytes) +
                " bytes), " + std::to_string(s.images_kept) + " processed images kept; " +
                std::to_string(s.stored_bytes) + " bytes stored" +
                (s.frames_dropped == 0 ? std::string()
                                       : "; " + std::to_string(s.frames_dropped) +
                                             " frames or images left out (the writer fell "
                                             "behind)"));
  nlohmann::ordered_json gaps = nlohmann::ordered_json::array();
  for (const Gap& gap : s.gaps) {
    reporter.Text("gap: " + Millis(gap.ns) + " ms on thread " + std::to_string(gap.thread) +
                  " between calls " + std::to_string(gap.after) + " and " +
                  std::to_string(gap.before));
    gaps.push_back(
        {{"ns", gap.ns}, {"after", gap.after}, {"before", gap.before}, {"thread", gap.thread}});
  }
  nlohmann::ordered_json failed = nlohmann::ordered_json::array();
  for (const FailedCall& call : s.failed) {
    reporter.Text("failed: #" + std::to_string(call.number) + " " + call.function + " = " +
                  kstrace::StatusText(call.status));
    failed.push_back({{"call", call.number},
                      {"function", call.function},
                      {"status", call.status},
                      {"status_text", kstrace::StatusText(call.status)}});
  }
  // The list may hold fewer entries than there were failures: 70 failures with 64 listed print "6
  // more". The test also keeps the unsigned subtraction from wrapping.
  if (s.failed_calls > s.failed.size()) {
    reporter.Text("failed: ... " + std::to_string(s.failed_calls - s.failed.size()) + " more");
  }
  Ending(collector.stopped(), ending, reporter);
  nlohmann::ordered_json notes = nlohmann::ordered_json::object();
  // Notes become keys of an object, so of two notes with the same key the later one wins here,
  // while the text above shows both.
  for (const kstrace::NoteRecord& note : collector.notes()) notes[note.key] = note.text;
  reporter.Json({{"step", "trace"},
                 {"calls", s.calls},
                 {"threads", s.threads},
                 {"span_ns", s.span_ns},
                 {"functions", functions},
                 {"frames", s.frames},
                 {"frames_kept", s.frames_kept},
                 {"frame_bytes", s.frame_bytes},
                 {"images_kept", s.images_kept},
                 {"frames_dropped", s.frames_dropped},
                 {"stored_bytes", s.stored_bytes},
                 {"gaps", gaps},
                 {"failed_calls", s.failed_calls},
                 {"failed", failed},
                 {"notes", notes},
                 {"stopped", collector.stopped().has_value()},
                 {"truncated", ending.truncated()}});
}

}  // namespace

// False only when the reader reports failure; an ending marked truncated is printed and does not
// by itself change the result. When reading fails, `show` has already printed the calls read so
// far, whereas `stats` prints no figures at all.
bool RunTrace(const TraceStep& step, Session& session) {
  const Reporter& reporter = session.reporter();
  std::string error;
  kstrace::TraceEnding ending;
  bool read = false;
  // Anything other than "show" runs as stats; the command line admits just these two words.
  if (step.action == "show") {
    Shower shower(reporter, step.max_elements);
    read = kstrace::ReadTraceFile(step.trace, shower, &ending, &error);
    if (read) Ending(shower.stopped(), ending, reporter);
  } else {
    StatsCollector collector(step.max_elements);
    read = kstrace::ReadTraceFile(step.trace, collector, &ending, &error);
    if (read) Stats(collector, ending, reporter);
  }
  if (!read) {
    reporter.Problem("trace", "reading the trace", error,
                     "give a file the trace library wrote (KESTROLANE_RECORD_TRACE)");
  }
  return read;
}

}  // namespace ksacq
