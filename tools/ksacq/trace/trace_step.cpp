// trace show|stats TRACE: a trace as a person reads it, or as JSON for scripts.
#include <cinttypes>
#include <cstdio>

#include "tools/ksacq/steps/steps.h"
#include "tools/ksacq/trace/trace_stats.h"
#include "tools/trace/call_text.h"

namespace ksacq {
namespace {

// One decimal: 1234 ns gives "1.2". The largest uint64_t needs 17 digits before the point, so 32
// bytes are enough.
std::string Micros(uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ns) / 1000.0);
  return text;
}

// Three decimals, so the text goes down to a microsecond: 1234567 ns gives "1.235".
std::string Millis(uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ns) / 1e6);
  return text;
}

// The limit is rounded down to whole KiB, so 1536 bytes show as 1 KiB, and 0 means that there was
// no limit. The header goes out as text only; Stats puts the notes into its JSON itself.
void Header(const kstrace::Trace& trace, const Reporter& reporter) {
  reporter.Text("trace: format " + std::to_string(trace.start.version) +
                ", frames kept: " + trace.start.frames + ", size limit " +
                (trace.start.limit_bytes == 0
                     ? std::string("none")
                     : std::to_string(trace.start.limit_bytes >> 10) + " KiB"));
  for (const kstrace::NoteRecord& note : trace.notes) {
    reporter.Text("note " + note.key + ": " + note.text);
  }
}

// The two lines are independent of each other: a trace may give both, one or neither.
void Ending(const kstrace::Trace& trace, const Reporter& reporter) {
  if (trace.stopped) {
    reporter.Text("trace: recording stopped after " + std::to_string(trace.stopped->calls) +
                  " calls: " + trace.stopped->reason);
  }
  if (trace.truncated()) reporter.Text("trace: cut off: " + trace.tail);
}

// Each call goes out twice, as a text line such as "#7 t2 +1.500ms 20.0us ..." and as a JSON
// object of its own. The JSON keeps the exact nanoseconds that the text rounds.
void Show(const kstrace::Trace& trace, const Reporter& reporter) {
  Header(trace, reporter);
  for (const kstrace::CallRecord& call : trace.calls) {
    const std::string function = trace.FunctionName(call.function);
    const std::string text = kstrace::CallText(function, call, true);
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
    reporter.Text(line);
    reporter.Json({{"call", call.number},
                   {"thread", call.thread},
                   {"start_ns", call.start_ns},
                   {"duration_ns", call.duration_ns},
                   {"function", function},
                   {"status", call.status},
                   {"text", text}});
  }
  Ending(trace, reporter);
}

// Unlike Show, it gives a single JSON object, after all the text, so the functions and gaps are
// gathered into JSON while their lines are printed.
void Stats(const kstrace::Trace& trace, const Reporter& reporter) {
  const TraceStats s = ComputeStats(trace);
  Header(trace, reporter);
  reporter.Text("calls: " + std::to_string(s.calls) + " on " + std::to_string(s.threads) +
                " thread" + (s.threads == 1 ? "" : "s") + " over " + Millis(s.span_ns) + " ms");
  nlohmann::ordered_json functions = nlohmann::ordered_json::object();
  reporter.Text("function                        calls  failed   total ms    mean us     max us");
  // The map gives the functions in the order of their names, not by time spent.
  for (const auto& [name, f] : s.functions) {
    char line[160];
    // ComputeStats creates an entry only while counting a call, so f.calls is at least 1 and the
    // division is defined. The mean is cut to whole nanoseconds first: 1000 ns over 3 calls is 333
    // ns, shown as "0.3". A name over 30 characters moves the columns to the right, and snprintf
    // cuts the line at the buffer's end.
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
                std::to_string(s.stored_bytes) + " bytes stored");
  // Made even when there are no gaps, so the JSON then holds an empty array rather than lacking
  // the key.
  nlohmann::ordered_json gaps = nlohmann::ordered_json::array();
  for (const Gap& gap : s.gaps) {
    reporter.Text("gap: " + Millis(gap.ns) + " ms on thread " + std::to_string(gap.thread) +
                  " between calls " + std::to_string(gap.after) + " and " +
                  std::to_string(gap.before));
    gaps.push_back(
        {{"ns", gap.ns}, {"after", gap.after}, {"before", gap.before}, {"thread", gap.thread}});
  }
  Ending(trace, reporter);
  nlohmann::ordered_json notes = nlohmann::ordered_json::object();
  // Notes are keyed by name here: if a key occurs twice, the last text stays, while the header
  // prints both.
  for (const kstrace::NoteRecord& note : trace.notes) notes[note.key] = note.text;
  reporter.Json({{"step", "trace"},
                 {"calls", s.calls},
                 {"threads", s.threads},
                 {"span_ns", s.span_ns},
                 {"functions", functions},
                 {"frames", s.frames},
                 {"frames_kept", s.frames_kept},
                 {"frame_bytes", s.frame_bytes},
                 {"images_kept", s.images_kept},
                 {"stored_bytes", s.stored_bytes},
                 {"gaps", gaps},
                 {"notes", notes},
                 {"stopped", trace.stopped.has_value()},
                 {"truncated", trace.truncated()}});
}

}  // namespace

// False only when the trace cannot be read. Failed calls, a stopped recording or a cut-off tail
// are things to print and do not make the step fail.
bool RunTrace(const TraceStep& step, Session& session) {
  const Reporter& reporter = session.reporter();
  kstrace::Trace trace;
  std::string error;
  if (!kstrace::ReadTrace(step.trace, &trace, &error)) {
    reporter.Problem("trace", "reading the trace", error,
                     "give a file the trace library wrote (KESTROLANE_RECORD_TRACE)");
    return false;
  }
  // The command line accepts only "show" and "stats", so the other branch means stats.
  if (step.action == "show") {
    Show(trace, reporter);
  } else {
    Stats(trace, reporter);
  }
  return true;
}

}  // namespace ksacq
