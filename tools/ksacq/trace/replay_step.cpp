// replay TRACE [--script FILE] [--go-on] [--output-dir DIR]: the recorded ksacq command (the
// trace's note of it, or a script) run again on the trace library answering from the trace; then
// the library's report of how the calls matched.
#include <filesystem>
#include <optional>

#include "platform/platform.h"
#include "tools/ksacq/cli/command_line.h"
#include "tools/ksacq/steps/steps.h"
#include "tools/ksacq/trace/command_words.h"
#include "tools/ksacq/trace/replay_words.h"
#include "tools/trace/report_json.h"
#include "tools/trace/text_escape.h"

namespace ksacq {
namespace {

// Given for both failures that point at the library itself: the start and the report.
constexpr const char* kTraceLibraryFix =
    "point the registry's SdkPath at the trace library's folder (tools/recorder in the build)";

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

class TraceLibraryLink {
 public:
  enum Outcome { kStarted, kNoTraceLibrary, kTraceRefused };
  ~TraceLibraryLink() {
    if (library_ != nullptr) platform::FreeLibrary(library_);
  }
  // Loaded before the interface: the module finds it loaded, with the replay set up. The trace
  // library reads the trace; ksacq asks it for the trace's notes instead of reading it too.
  Outcome Start(const ReplayStep& step, std::string* error) {
    std::string path;
    library_ = ReferenceCameraLibrary(&path, error);
    if (library_ == nullptr) return kNoTraceLibrary;
    using StartFn = int (*)(const char*, int, char*, int);
    auto start =
        reinterpret_cast<StartFn>(platform::GetProcAddress(library_, "KsTraceReplayStart"));
    report_ = reinterpret_cast<ReportFn>(platform::GetProcAddress(library_, "KsTraceReplayReport"));
    note_ = reinterpret_cast<NoteFn>(platform::GetProcAddress(library_, "KsTraceReplayNote"));
    if (start == nullptr || report_ == nullptr || note_ == nullptr) {
      *error = "the camera library " + path + " is not the trace library";
      return kNoTraceLibrary;
    }
    char message[512] = {};
    if (start(step.trace.c_str(), step.go_on ? 1 : 0, message, sizeof message) != 0) {
      *error = message;
      return kTraceRefused;
    }
    return kStarted;
  }
  std::optional<std::string> Note(const char* key) const {
    const int size = note_(key, nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::string text(static_cast<size_t>(size), '\0');
    note_(key, text.data(), size);
    text.resize(static_cast<size_t>(size - 1));
    return text;
  }
  bool Report(kstrace::ReplayReport* report) const {
    const int size = report_(nullptr, 0);
    if (size <= 0) return false;
    std::string json(static_cast<size_t>(size), '\0');
    report_(json.data(), size);
    json.resize(static_cast<size_t>(size - 1));
    return kstrace::ParseReportJson(json, report);
  }

 private:
  using ReportFn = int (*)(char*, int);
  using NoteFn = int (*)(const char*, char*, int);
  void* library_ = nullptr;
  ReportFn report_ = nullptr;
  NoteFn note_ = nullptr;
};

// The recorded command's words: the script's, or the trace's note.
bool RecordedWords(const ReplayStep& step, const TraceLibraryLink& link,
                   std::vector<std::string>* words, std::string* error) {
  if (!step.script.empty()) {
    auto script = ScriptWords(step.script, error);
    if (script) *words = std::move(*script);
    return script.has_value();
  }
  if (const std::optional<std::string> note = link.Note(kArgumentsNoteKey)) {
    const nlohmann::json json = nlohmann::json::parse(*note, nullptr, false);
    if (json.is_array()) {
      words->clear();
      for (const nlohmann::json& word : json) {
        if (!word.is_string()) break;
        words->push_back(word.get<std::string>());
      }
      if (words->size() == json.size()) return true;
    }
  }
  *error = "the trace holds no ksacq command line (it was not recorded by ksacq)";
  return false;
}

}  // namespace

bool RunReplay(const ReplayStep& step, Session& session) {
  const Reporter& reporter = session.reporter();
  if (session.invocation().steps.size() != 1) {
    reporter.Problem("replay", "replay", "it runs alone", "give replay as the only step");
    return false;
  }
  std::string error;
  TraceLibraryLink link;
  switch (link.Start(step, &error)) {
    case TraceLibraryLink::kNoTraceLibrary:
      reporter.Problem("replay", "starting the replay", error, kTraceLibraryFix);
      return false;
    case TraceLibraryLink::kTraceRefused:
      reporter.Problem("replay", "reading the trace", error,
                       "give a trace file that the trace library wrote");
      return false;
    case TraceLibraryLink::kStarted:
      break;
  }
  std::vector<std::string> words;
  if (!RecordedWords(step, link, &words, &error)) {
    reporter.Problem("replay",
                     step.script.empty() ? "reading the recorded command" : "reading the script",
                     error,
                     step.script.empty() ? "give the steps with --script FILE"
                                         : "give a readable script with every quote closed");
    return false;
  }
  // Only the steps that drive the camera, and their options: the trace names no library, file
  // or step that this run acts on.
  ReplayWords allowed = AllowedWords(words);
  for (const std::string& ignored : allowed.ignored) {
    reporter.Text(
        "replay: left out of the recorded command line: " + kstrace::EscapedText(ignored) +
        " (a replay takes the interface and every path from its own command line)");
  }
  std::vector<std::string> arguments = {"ksacq"};
  arguments.insert(arguments.end(), allowed.words.begin(), allowed.words.end());
  std::vector<char*> argv;
  for (std::string& word : arguments) argv.push_back(word.data());
  Invocation recorded;
  const ParseOutcome parsed =
      ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &recorded);
  if (!parsed.run) {
    const char* cause = "it is no ksacq command line";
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
  // The interface, the output mode and the host's trace are this command line's own.
  recorded.global = session.invocation().global;
  RedirectGrabs(recorded, step.output_dir);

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
                                 {"steps_status", steps_status},
                                 {"ignored", allowed.ignored}};
  line.update(nlohmann::ordered_json::parse(kstrace::ReportJson(report)));
  reporter.Json(line);
  return kstrace::Identical(report);
}

}  // namespace ksacq
