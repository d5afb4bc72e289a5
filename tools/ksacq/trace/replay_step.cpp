// replay TRACE [--script FILE] [--go-on] [--output-dir DIR]: the recorded ksacq command (the
// trace's note of it, or a script) run again on the trace library answering from the trace; then
// the library's report of how the calls matched.
#include <algorithm>
#include <filesystem>

#include "platform/platform.h"
#include "tools/ksacq/cli/command_line.h"
#include "tools/ksacq/steps/steps.h"
#include "tools/ksacq/trace/command_words.h"
#include "tools/trace/report_json.h"
#include "tools/trace/trace_reader.h"

namespace ksacq {
namespace {

// Given for both failures that point at the library itself: the start and the report.
constexpr const char* kTraceLibraryFix =
    "point the registry's SdkPath at the trace library's folder (tools/recorder in the build)";

// The recorded command's words: the script's, or the trace's note.
bool RecordedWords(const ReplayStep& step, const kstrace::Trace& trace,
                   std::vector<std::string>* words, std::string* error) {
  // A script takes the place of the note. When it cannot be read, the note is not tried and the
  // error from ScriptWords stands.
  if (!step.script.empty()) {
    auto script = ScriptWords(step.script, error);
    if (script) *words = std::move(*script);
    return script.has_value();
  }
  for (const kstrace::NoteRecord& note : trace.notes) {
    if (note.key != kArgumentsNoteKey) continue;
    // With exceptions turned off, bad JSON gives a discarded value, which is no array, so it ends
    // at the error below like a note of the wrong shape.
    const nlohmann::json json = nlohmann::json::parse(note.text, nullptr, false);
    if (!json.is_array()) break;
    words->clear();
    for (const nlohmann::json& word : json) {
      if (!word.is_string()) break;
      words->push_back(word.get<std::string>());
    }
    // A word that is no string ends the inner loop early and leaves words shorter than the array:
    // ["grab", 5, "x"] keeps 1 word against 3 and is refused. An empty array passes as a command
    // without words. Only the first note with the key is looked at.
    if (words->size() == json.size()) return true;
    break;
  }
  *error = "the trace holds no ksacq command line (it was not recorded by ksacq)";
  return false;
}

// The grabs write into the output folder by their recorded file names, or write nothing.
void RedirectGrabs(Invocation& invocation, const std::string& output_dir) {
  // Grabs that already discard stay as they are, even when an output folder is given.
  for (Step& step : invocation.steps) {
    auto* grab = std::get_if<GrabStep>(&step);
    if (grab == nullptr || grab->discard) continue;
    if (output_dir.empty()) {
      grab->discard = true;
      grab->pattern.clear();
    } else {
      // Only the file name is joined: "shots/a.png" with the folder "again" gives "again/a.png".
      // Joining the whole pattern would let an absolute path replace the output folder.
      grab->pattern =
          (std::filesystem::path(output_dir) / std::filesystem::path(grab->pattern).filename())
              .string();
    }
  }
}

// Keeps the trace library loaded from Start until the link is destroyed. Report may be called only
// after Start has returned true, because report_ is null until then.
class TraceLibraryLink {
 public:
  ~TraceLibraryLink() {
    if (library_ != nullptr) platform::FreeLibrary(library_);
  }
  bool Start(const ReplayStep& step, std::string* error) {
    // Loaded before the interface: the module finds it loaded, with the replay set up.
    std::string path;
    // The handle goes into the member at once, so the destructor also releases it when a later
    // check in Start fails.
    library_ = ReferenceCameraLibrary(&path, error);
    if (library_ == nullptr) return false;
    using StartFn = int (*)(const char*, int, char*, int);
    auto start =
        reinterpret_cast<StartFn>(platform::GetProcAddress(library_, "KsTraceReplayStart"));
    report_ = reinterpret_cast<ReportFn>(platform::GetProcAddress(library_, "KsTraceReplayReport"));
    // A library without these two exports is another camera library, and its calls would not be
    // answered from the trace.
    if (start == nullptr || report_ == nullptr) {
      *error = "the camera library " + path + " is not the trace library";
      return false;
    }
    // Zeroed, so the error is a terminated string even if the library writes no message.
    char message[512] = {};
    if (start(step.trace.c_str(), step.go_on ? 1 : 0, message, sizeof message) != 0) {
      *error = message;
      return false;
    }
    return true;
  }
  bool Report(kstrace::ReplayReport* report) const {
    // The first call, without a buffer, asks for the size, which counts the terminating zero; the
    // second fills the buffer. For a size of 101 the string is cut to 100 characters before
    // parsing.
    const int size = report_(nullptr, 0);
    if (size <= 0) return false;
    std::string json(static_cast<size_t>(size), '\0');
    report_(json.data(), size);
    json.resize(static_cast<size_t>(size - 1));
    return kstrace::ParseReportJson(json, report);
  }

 private:
  using ReportFn = int (*)(char*, int);
  void* library_ = nullptr;
  ReportFn report_ = nullptr;
};

}  // namespace

// True only when the calls matched the trace. A command whose steps fail just as they did when
// recorded therefore counts as a success, and the steps' own status is only reported.
bool RunReplay(const ReplayStep& step, Session& session) {
  const Reporter& reporter = session.reporter();
  // The replay step itself is the one counted. This also catches steps given after replay, which
  // the command line's callback cannot see yet.
  if (session.invocation().steps.size() != 1) {
    reporter.Problem("replay", "replay", "it runs alone", "give replay as the only step");
    return false;
  }
  kstrace::Trace trace;
  std::string error;
  std::vector<std::string> words;
  if (!kstrace::ReadTrace(step.trace, &trace, &error)) {
    reporter.Problem("replay", "reading the trace", error,
                     "give a trace file that the trace library wrote");
    return false;
  }
  if (!RecordedWords(step, trace, &words, &error)) {
    reporter.Problem("replay",
                     step.script.empty() ? "reading the recorded command" : "reading the script",
                     error,
                     step.script.empty() ? "give the steps with --script FILE"
                                         : "give a readable script with every quote closed");
    return false;
  }
  // The parser expects the program name in front, and the recorded words do not hold it.
  std::vector<std::string> arguments = {"ksacq"};
  arguments.insert(arguments.end(), words.begin(), words.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of arguments, so the vector must be complete before they
  // are taken and must not change until parsing is done.
  for (std::string& word : arguments) argv.push_back(word.data());
  Invocation recorded;
  const ParseOutcome parsed =
      ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &recorded);
  // Steps are checked even when parsing failed, and a nested step is then named as the cause. A
  // replay inside a replay would set up the library a second time.
  const bool nested = std::any_of(recorded.steps.begin(), recorded.steps.end(), [](const Step& s) {
    return std::holds_alternative<ReplayStep>(s) || std::holds_alternative<TraceStep>(s);
  });
  if (!parsed.run || nested) {
    const char* cause = nested ? "it holds a trace or replay step" : "it is no ksacq command line";
    if (step.script.empty()) {
      reporter.Problem("replay", "reading the recorded command", cause,
                       "give the steps with --script FILE");
    } else {
      reporter.Problem("replay", "reading the steps of " + step.script, cause,
                       "write ksacq's arguments as on its command line, with \"...\" around a "
                       "word that holds blanks or starts with #");
    }
    return false;
  }
  // The form of the output follows the replay command, not the recorded one.
  recorded.global.json = session.invocation().global.json;
  // Must come before RunSteps, or the grabs would write to the paths in the recorded command.
  RedirectGrabs(recorded, step.output_dir);

  // Declared here so that it outlives RunSteps: the library must stay loaded, with its replay
  // state, until the report has been read.
  TraceLibraryLink link;
  if (!link.Start(step, &error)) {
    reporter.Problem("replay", "starting the replay", error, kTraceLibraryFix);
    return false;
  }
  const int steps_status = RunSteps(recorded, reporter);
  kstrace::ReplayReport report;
  if (!link.Report(&report)) {
    reporter.Problem("replay", "reading the replay's report", "the trace library gave none",
                     kTraceLibraryFix);
    return false;
  }
  std::string text = kstrace::ReportText(report);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  reporter.Text(text);
  // Once stopped, every call answers -1, so what the steps said of their failures after the
  // divergence (timeouts, hints about triggers) comes from the stop, not from the recording.
  if (report.stopped && steps_status != 0) {
    reporter.Text(
        "replay: the steps' failures after the divergence follow from the stop (every later call "
        "answers -1); --go-on replays past it");
  }
  // The report's own JSON (the one the trace library hands over), after what the step adds.
  nlohmann::ordered_json line = {{"step", "replay"},
                                 {"identical", kstrace::Identical(report)},
                                 {"steps_status", steps_status}};
  // Adds the report's keys after the three above. A key present in both would take the report's
  // value.
  line.update(nlohmann::ordered_json::parse(kstrace::ReportJson(report)));
  reporter.Json(line);
  return kstrace::Identical(report);
}

}  // namespace ksacq
