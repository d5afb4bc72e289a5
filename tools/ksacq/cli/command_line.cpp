/*
 * Turns the words of one command line into global options, open arguments and an ordered list of
 * steps, running none of them. ParseCommandLine builds a CLI11 app in which steps are subcommands;
 * their callbacks copy what the options stored in one shared StepWords into a step appended to the
 * invocation. --json and `help` are dealt with before CLI11 reads the line, because they may stand
 * where its grammar would not take them. Errors thrown by CLI11 or by the callbacks meet in one
 * catch, which rewords them and reports them as usage errors.
 */
#include "tools/ksacq/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "host/info_query_names.h"
#include "tools/ksacq/cli/device_position.h"
#include "tools/ksacq/cli/field_steps.h"
#include "tools/ksacq/cli/help_text.h"
#include "tools/ksacq/cli/open_options.h"
#include "tools/ksacq/cli/suggestion.h"
#include "tools/ksacq/cli/typed_value.h"
#include "tools/ksacq/output/frame_pattern.h"
#include "tools/ksacq/trace/trace_steps.h"
#include "tools/ksacq/view/view_command_line.h"

namespace ksacq {
namespace {

// Written by hand for the error texts, while the suggestions take their names from the app itself:
// a step added or renamed has to be changed here and in kFooter too.
constexpr const char* kStepNames =
    "list, info, params, interface, start, set, get, grab, trigger, sim, check, trace, replay, "
    "view, settings";

constexpr const char* kDescription =
    "ksacq: drive an acquisition interface from the command line.\n"
    "Loads the host's C interface (which loads the interface module), then runs the steps in "
    "order on one camera: the camera is opened (with the open arguments) before the first step "
    "that needs it and closed at the end.";

constexpr const char* kFooter =
    "\nSteps: list, info QUERY, params, interface, start, set NAME VALUE, get NAME,\n"
    "       grab -n N (-o PATTERN | -o - [--raw] | --discard) [--async] [--check-sequence],\n"
    "       trigger [--software] [--rate HZ] [--stop], sim ACTION, check [--quick],\n"
    "       trace show|stats TRACE, replay TRACE [--script FILE],\n"
    "       view [--port N] [--bind ADDR] [--read-only], settings save|load FILE\n"
    "       (`ksacq help STEP` or `ksacq STEP --help` tells more)\n"
    "\nExamples:\n"
    "  ksacq list\n"
    "  ksacq info parameters\n"
    "  ksacq get shutter_range\n"
    "  ksacq --device default set shutter 20000 grab -n 1 -o a.png get shutter\n"
    "  ksacq --color-space BGR24 grab -n 10 -o out/frame-%03d.png\n"
    "  ksacq --json start grab -n 5 -o async-{n}.png --async\n"
    "  ksacq start grab --async -n 1000 --discard --check-sequence\n"
    "  ksacq --version\n"
    "\nExit status: 0 success, 1 an operation failed, 2 usage error, 130 or 143 a grab, check or\n"
    "view stopped by SIGINT (Ctrl-C) or SIGTERM.";

// The rows come from the table itself, so a query name added there shows in the help without a
// change here.
std::string InfoQueryNamesHelp() {
  std::string help = "\nQuery names (query number):";
  for (const InfoQueryNameRow& row : kInfoQueryNameRows) {
    help += "\n  " + std::string(row.name) + " (" + std::to_string(row.query) + ")";
  }
  return help + "\n\nExamples:\n  ksacq info parameters\n  ksacq --json info 12";
}

// The words of every step, kept between its use on the command line and its callback.
struct StepWords {
  // CLI11 writes a variable only when its option is given. Whatever an optional word sets here
  // therefore has to be put back by the step's callback, or the next use of the same step on the
  // line would inherit it.
  bool list_names_only = false;
  // Not reset after use: QUERY is required, so each `info` overwrites it. The names and the value
  // of set and get rest on the same rule.
  std::string info_query;
  double start_delay = -1.0;
  std::string set_name;
  std::string set_value;
  bool as_integer = false;
  bool as_float = false;
  bool as_text = false;
  bool no_check = false;
  std::string get_name;
  GrabStep grab;
  bool grab_output_given = false;
  // Kept apart from `grab` because 0 is a real limit: the callback copies it only when
  // --max-dropped was given, and so needs no reset for it.
  int64_t grab_max_dropped = 0;
  TriggerStep trigger;
};

// A whole number of at least `minimum`, for the count options; the validator's message.
std::string WholeNumberProblem(const std::string& word, int64_t minimum) {
  // An empty return means the word passes; other text becomes CLI11's error. With a minimum of 1,
  // "0" gives "must be 1 or more", while with a minimum of 0 it passes.
  const auto value = TypedValue(word, ValueType::kInteger);
  if (!value) return "\"" + word + "\" is not a number: give a whole number";
  if (std::get<int64_t>(*value) < minimum) return "must be " + std::to_string(minimum) + " or more";
  return "";
}

// A name -o may not take: an existing folder, or a file that is no PNG by its name (a device
// or a pipe, written in place, may have any name).
std::string OutputNameProblem(const std::string& path) {
  // With the error code a path that does not exist yet, the usual case, raises no exception; it is
  // then neither a folder nor an existing file, and the name alone decides.
  std::error_code failure;
  const std::filesystem::file_status status = std::filesystem::status(path, failure);
  // Comes before the test for special files: a folder also exists without being a regular file,
  // and would pass there. For "out" the message proposes out/frame-%03d.png.
  if (std::filesystem::is_directory(status)) {
    return "\"" + path + "\" is a folder: give a file name in it (e.g. " +
           (std::filesystem::path(path) / "frame-%03d.png").string() + ")";
  }
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return "";
  std::string extension = std::filesystem::path(path).extension().string();
  // The comparison ignores case, so A.PNG passes. The cast is needed because tolower is undefined
  // for the negative values a plain char can hold.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".png") return "";
  return "\"" + path + "\" does not end in .png: ksacq writes PNG files (end the name with " +
         ".png, or give -o - --raw for the samples alone)";
}

// An information query: a number, or one of the host's names for one.
std::string InfoQueryProblem(const std::string& word) {
  // Only the form is judged: a whole number passes whatever its size.
  if (TypedValue(word, ValueType::kInteger) || host::InfoQueryNumber(word)) return "";
  return "\"" + word + "\" is no query number nor query name (`ksacq info --help` lists them)";
}

// The callbacks hold references to `w` and `steps`, so both must live until the parse has ended.
// immediate_callback makes CLI11 run a step's callback as soon as its own words are read: this
// keeps the steps in the order written and lets a step appear twice, each time with its own words.
void AddSteps(CLI::App& app, StepWords& w, std::vector<Step>& steps) {
  CLI::App* list = app.add_subcommand(
      "list",
      "Lists the cameras: the count text, then a table of the device names with the model, "
      "port text and serial number of the camera library's device records, and the sensor "
      "size, for which each camera is opened.");
  list->add_flag("--names", w.list_names_only, "only the device names, one a line; opens nothing");
  list->immediate_callback()->callback([&] {
    steps.emplace_back(ListStep{w.list_names_only});
    // Without this, `list --names list` would make the second list print names only as well.
    w.list_names_only = false;
  });

  CLI::App* info = app.add_subcommand(
      "info", "Runs one information query, by number (0 to 23) or by name (see info --help).");
  info->footer(InfoQueryNamesHelp());
  info->add_option("QUERY", w.info_query, "query number or name")
      ->required()
      ->check(CLI::Validator([](std::string& word) { return InfoQueryProblem(word); }, ""));
  info->immediate_callback()->callback([&] { steps.emplace_back(InfoStep{w.info_query}); });

  app.add_subcommand("params",
                     "Shows every parameter: type, access, current value, range or values, "
                     "description (opens the camera).")
      ->immediate_callback()
      ->callback([&steps] { steps.emplace_back(ParamsStep{}); });

  app.add_subcommand("interface",
                     "Shows the interface record that registration filled: version, "
                     "availability, instance limit, operation slots, open defaults, and the "
                     "message-language text (on a host that hands out no record, what its "
                     "information queries tell).")
      ->immediate_callback()
      ->callback([&steps] { steps.emplace_back(InterfaceStep{}); });

  CLI::App* start = app.add_subcommand("start", "Starts acquisition (needed by grab --async).");
  start->add_option("--max-delay", w.start_delay, "host's maximum delay, ms")
      ->capture_default_str();
  start->immediate_callback()->callback([&] {
    steps.emplace_back(StartStep{w.start_delay});
    // Back to the default shown in the help, so that a later `start` without --max-delay does not
    // take over this one's delay.
    w.start_delay = -1.0;
  });

  CLI::App* set = app.add_subcommand(
      "set",
      "Sets a parameter. VALUE is sent as a HALCON user writes it: a whole number as an "
      "integer, a number with a point or exponent as a float, anything else as a text; a "
      "number takes the parameter's own type from the catalogue (`set gain 2` sends 2.0), and "
      "a number that is one of a text parameter's values is sent as that text (`set rotate "
      "90` sends \"90\"). --int, --float or --string force the type. Before it "
      "is sent the value is checked against the catalogue's range or values (--no-check sends "
      "it as it is); afterwards a readable parameter is read back, and a camera that kept "
      "another value is reported.");
  set->add_option("NAME", w.set_name, "parameter name (`ksacq params` lists them)")->required();
  set->add_option("VALUE", w.set_value, "value (after -- it may start with '-')")->required();
  CLI::Option* as_integer = set->add_flag("-i,--int", w.as_integer, "send VALUE as an integer");
  CLI::Option* as_float = set->add_flag("-f,--float", w.as_float, "send VALUE as a float");
  CLI::Option* as_text = set->add_flag("-s,--string", w.as_text, "send VALUE as a text");
  // An exclusion holds both ways in CLI11, so these three cover every pair of the type flags, and
  // the callback finds at most one of them set.
  as_integer->excludes(as_float)->excludes(as_text);
  as_float->excludes(as_text);
  set->add_flag("--no-check", w.no_check,
                "send VALUE without checking it against the catalogue's range or values");
  set->footer(
      "\nExamples:\n  ksacq set shutter 20000 get shutter\n  ksacq set gain 2.5\n"
      "  ksacq set rotate 90 grab -o turned.png\n  ksacq set offsetX -- -1\n"
      "  ksacq set shutter 7000000 --no-check");
  set->immediate_callback()->callback([&] {
    // No flag leaves kAsWritten, the one case in which the type is not forced; `set shutter 20000`
    // takes this path.
    const ValueType type = w.as_integer ? ValueType::kInteger
                           : w.as_float ? ValueType::kFloat
                           : w.as_text  ? ValueType::kText
                                        : ValueType::kAsWritten;
    const auto value = TypedValue(w.set_value, type);
    if (!value) {
      // "nan" and "inf" are refused alike, bare or with --float.
      const bool number = !std::holds_alternative<std::string>(host::ParseValue(w.set_value));
      // A word that ParseValue does not take for a text looks like a number. Under --float this
      // separates a number refused for not being finite from a word that is no number at all.
      const std::string problem = type == ValueType::kInteger            ? "is no integer"
                                  : type == ValueType::kFloat && !number ? "is no float"
                                  : type == ValueType::kFloat
                                      ? "is no finite number"
                                      : "is no finite number (a text needs --string)";
      // Thrown out of the callback, this ends the parse and reaches the catch in ParseCommandLine.
      // `set shutter --int abc` reads: set shutter: "abc" is no integer.
      throw CLI::ValidationError("set " + w.set_name, "\"" + w.set_value + "\" " + problem);
    }
    // The two flags say that the user forced a type and that the catalogue check is wanted. `set
    // gain 2` passes false and true; `set gain 2 --float --no-check` passes true and false.
    steps.emplace_back(SetStep{w.set_name, *value, type != ValueType::kAsWritten, !w.no_check});
    // The type flags exclude each other only within one use of the step: an as_integer left over
    // from an earlier `set` would win over a later --float in the choice above.
    w.as_integer = w.as_float = w.as_text = w.no_check = false;
  });

  CLI::App* get = app.add_subcommand(
      "get",
      "Reads a parameter and prints every value it answers; NAME_range, NAME_values and "
      "NAME_description ask the catalogue.");
  get->add_option("NAME", w.get_name, "parameter or catalogue query name")->required();
  get->immediate_callback()->callback([&] { steps.emplace_back(GetStep{w.get_name}); });

  CLI::App* grab = app.add_subcommand(
      "grab",
      "Grabs frames and writes each as a PNG file (gray images as 8- or 16-bit gray, colour "
      "as RGB; the files are encoded on worker threads), one after another to standard output "
      "(-o -, PNG or --raw; the text then goes to standard error), or streams them without "
      "writing (--discard). Frames are numbered from 1. Ends with the stream's statistics: "
      "frames, time, frames per second, MiB/s, timeouts, the intervals between frames "
      "(min/median/p99/max), and with --check-sequence the frames dropped.");
  grab->add_option("-n,--count", w.grab.count, "number of frames")
      ->check(CLI::Validator([](std::string& word) { return WholeNumberProblem(word, 1); }, ""))
      ->type_name("N")
      ->capture_default_str();
  grab->add_option("-o,--output", w.grab.pattern,
                   "file name ending in .png; %d (e.g. %03d) or {n} stands for the frame "
                   "number, needed for more than one frame; missing folders are made; - writes "
                   "the frames to standard output (and all text to standard error)")
      ->check(CLI::Validator(
          [](std::string& word) -> std::string {
            // An empty name has to be refused here, since the callback tells by the option's
            // count, not by its text, whether -o was given.
            return word.empty() ? "needs a file name (or - for standard output)" : "";
          },
          ""));
  grab->add_flag("--discard", w.grab.discard, "stream the frames without writing them");
  grab->add_flag("--raw", w.grab.raw,
                 "with -o -: each frame's samples alone instead of a PNG (rows of 8-bit "
                 "samples, or 16-bit big-endian; colour interleaved red, green, blue)");
  grab->add_flag("--async", w.grab.async, "asynchronous grabs (after a start step)");
  grab->add_option("--max-delay", w.grab.max_delay, "host's maximum delay of --async, ms")
      ->capture_default_str();
  grab->add_flag("--check-sequence", w.grab.check_sequence,
                 "read each frame's number from the simulated camera's test chart and count the "
                 "frames dropped between grabs (simulated camera library only)");
  grab->add_option("--max-timeouts", w.grab.max_timeouts,
                   "timed-out grabs to count and retry before the step fails")
      ->check(CLI::Validator([](std::string& word) { return WholeNumberProblem(word, 0); }, ""))
      ->type_name("K")
      ->capture_default_str();
  grab->add_option("--max-dropped", w.grab_max_dropped,
                   "fail the step (exit 1) when more than K frames were dropped; implies "
                   "--check-sequence")
      ->check(CLI::Validator([](std::string& word) { return WholeNumberProblem(word, 0); }, ""))
      ->type_name("K");
  grab->footer(
      "\nExamples:\n  ksacq grab -o frame.png\n  ksacq grab -n 10 -o out/frame-%03d.png\n"
      "  ksacq --device KS-M1440@ETH1 --bits-per-channel 12 grab -n 3 -o mono-{n}.png\n"
      "  ksacq start grab --async -n 100 -o run/{n}.png\n"
      "  ksacq start grab --async -n 1000 --discard --check-sequence\n"
      "  ksacq start grab --async -n 1000 --discard --max-dropped 0\n"
      "  ksacq --version\n"
      "  ksacq set trigger_mode 2 trigger --rate 30 grab -n 100 --discard --max-timeouts 5");
  // `grab` is a local pointer of AddSteps, gone when the callback runs, so it is captured by
  // value; the rest are references to the caller's objects.
  grab->immediate_callback()->callback([&, grab] {
    // Exactly one of -o and --discard has to be there; past these two tests a step without
    // --discard has an output.
    const bool output_given = grab->count("--output") > 0;
    if (output_given && w.grab.discard) {
      throw CLI::ValidationError("grab", "give -o PATTERN (or -o -) or --discard, not both");
    } else if (!output_given && !w.grab.discard) {
      throw CLI::ValidationError(
          "grab",
          "--output is required: -o PATTERN writes the frames, -o - writes them to standard "
          "output, --discard streams them without writing");
    }
    // Has to come before the tests below: it sets to_stdout, which spares "-" the checks of a file
    // name. --raw is accepted on this branch only, so both `-o a.png --raw` and `--discard --raw`
    // are refused.
    if (output_given && w.grab.pattern == "-") {
      w.grab.to_stdout = true;
      w.grab.pattern.clear();
    } else if (w.grab.raw) {
      throw CLI::ValidationError("grab --raw",
                                 "raw frames go to standard output only: give -o - with it");
    }
    // The parsed pattern is used for checking only, as the step carries the text. A bad name is
    // thus a usage error before the first step runs, not a failure after a camera was opened.
    if (!w.grab.discard && !w.grab.to_stdout) {
      std::string error;
      const std::optional<FramePattern> pattern =
          FramePattern::Parse(w.grab.pattern, w.grab.count, &error);
      if (!pattern) throw CLI::ValidationError("grab -o", error);
      // Frame 1 stands for all of them, being the first number used: out/frame-%03d.png is judged
      // as out/frame-001.png.
      if (const std::string problem = OutputNameProblem(pattern->Path(1)); !problem.empty()) {
        throw CLI::ValidationError("grab -o", problem);
      }
    }
    // The count, not the value, decides: `--max-dropped 0` is the strictest limit, not a missing
    // one. Drops are known only from the frame numbers, hence check_sequence is switched on with
    // it.
    if (grab->count("--max-dropped") > 0) {
      w.grab.max_dropped = w.grab_max_dropped;
      w.grab.check_sequence = true;
    }
    steps.emplace_back(w.grab);
    // Clears every option at once. In `grab -n 10 -o a-{n}.png grab -o b.png` the second grab
    // would otherwise still ask for 10 frames, and b.png, having no place for a number, would be
    // refused.
    w.grab = GrabStep{};
  });

  CLI::App* trigger = app.add_subcommand(
      "trigger",
      "Fires the simulated camera's hardware trigger (simulated camera library only), or with "
      "--software sends the interface's software trigger: once, or with --rate HZ that many "
      "times a second from a background thread while the next steps run, until `trigger "
      "--stop` or the end of the command.");
  trigger->add_flag("--software", w.trigger.software,
                    "the interface's software trigger (software_trig) instead of the hardware "
                    "trigger");
  trigger->add_option("--rate", w.trigger.rate, "triggers per second, in the background")
      ->check(CLI::Validator(
          [](std::string& word) -> std::string {
            const auto value = TypedValue(word, ValueType::kFloat);
            if (!value) return "\"" + word + "\" is not a number";
            const double rate = std::get<double>(*value);
            // Zero has to stay out of the range, because the callback reads a rate above 0 as the
            // sign that --rate was given.
            return rate > 0.0 && rate <= 100000.0 ? "" : "must be above 0 and at most 100000";
          },
          ""))
      ->type_name("HZ");
  trigger->add_flag("--stop", w.trigger.stop, "stop the triggers started with --rate");
  trigger->footer(
      "\nExamples:\n  ksacq set trigger_mode 2 trigger grab -o one.png\n"
      "  ksacq set trigger_mode 2 trigger --rate 30 grab -n 100 --discard --check-sequence\n"
      "  ksacq trigger --software --rate 10 grab -n 20 --discard trigger --stop");
  trigger->immediate_callback()->callback([&] {
    if (w.trigger.stop && (w.trigger.software || w.trigger.rate > 0.0)) {
      throw CLI::ValidationError("trigger", "--stop takes no --software or --rate");
    }
    steps.emplace_back(w.trigger);
    // In `trigger --rate 30 grab --discard trigger --stop` a rate of 30 left behind would make the
    // last step fail the test above.
    w.trigger = TriggerStep{};
  });
}

// The names of an app's options as written on the command line, with their dashes.
std::vector<std::string> OptionNames(const CLI::App& app) {
  // Positional arguments have neither long nor short names and so add nothing: `set` yields --int
  // and -i among others, but not NAME or VALUE.
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> StepNameList(CLI::App& app) {
  std::vector<std::string> names;
  // With an empty filter CLI11 returns the subcommands that were defined; without an argument it
  // returns those found on the line. The error texts below need both forms. A subcommand with an
  // empty group is hidden from the help and is not suggested either.
  for (const CLI::App* step : app.get_subcommands({})) {
    if (!step->get_group().empty()) names.push_back(step->get_name());
  }
  return names;
}

std::string UnknownStep(CLI::App& app, const std::string& word) {
  return "unknown step \"" + word + "\": " + DidYouMean(word, StepNameList(app)) +
         "the steps are " + kStepNames;
}

// An option the step does not have: the step it belongs to, or the one it is a typo of.
std::string UnknownOption(CLI::App& app, const CLI::App* step, const std::string& word) {
  // Drops a value joined to the name: "--rate=30" is looked up as "--rate". Without a '=' find
  // returns npos, and substr keeps the whole word.
  const std::string name = word.substr(0, word.find('='));
  const std::vector<std::string> own = OptionNames(app);
  const std::string where =
      step != nullptr ? step->get_name() + " has no option " + name : "ksacq has no option " + name;
  // Exact matches come before guesses at a typo, as a correct name in the wrong place needs other
  // advice. `ksacq grab --xl` is told to put --xl before the first step.
  if (step != nullptr && Has(own, name)) {
    return name + " is a global option or open argument: it goes before the first step (`ksacq " +
           name + " ... " + step->get_name() + " ...`)";
  }
  // Collects all the owners, since steps share names: --max-delay belongs to start and to grab.
  std::vector<std::string> of_others;
  for (CLI::App* other : app.get_subcommands({})) {
    if (other != step && Has(OptionNames(*other), name)) of_others.push_back(other->get_name());
  }
  if (!of_others.empty()) {
    std::string steps;
    for (const std::string& other : of_others) steps += (steps.empty() ? "" : ", ") + other;
    return where + ": it is an option of " + steps;
  }
  // Guesses go from the nearest place outwards: the step being read, then the options before the
  // first step, then the other steps. The first place with a close name wins, even if a later one
  // has a closer name.
  if (step != nullptr) {
    if (const auto closest = Closest(name, OptionNames(*step))) {
      return where + ": did you mean `" + *closest + "`?";
    }
  }
  if (const auto closest = Closest(name, own)) {
    return where + ": did you mean `" + *closest + "`" +
           (step != nullptr ? " (before the first step)?" : "?");
  }
  for (CLI::App* other : app.get_subcommands({})) {
    if (const auto closest = Closest(name, OptionNames(*other)); closest && other != step) {
      return where + ": did you mean `" + *closest + "` (an option of " + other->get_name() + ")?";
    }
  }
  const std::string help =
      step != nullptr ? "ksacq " + step->get_name() + " --help" : "ksacq --help";
  return where + " (`" + help + "` lists the options)";
}

// CLI11's texts, with what to do where its own words leave the user guessing.
std::string UsageMessage(const CLI::ParseError& error, CLI::App& app, bool any_step) {
  const std::string what = error.what();
  // An unknown option explains a missing argument after it better than the other way round.
  if (dynamic_cast<const CLI::ExtrasError*>(&error) == nullptr) {
    const std::vector<CLI::App*> steps = app.get_subcommands();
    for (const std::string& word : app.remaining(true)) {
      // A lone "-" is a value (standard output), and a dash before a digit starts a negative
      // number such as -1; neither is treated as an option.
      if (word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1]))) {
        return UnknownOption(app, steps.empty() ? nullptr : steps.back(), word);
      }
    }
  }
  // Recognises CLI11's complaint about a missing subcommand by its text; if that wording changes,
  // the user gets CLI11's own message instead. CLI11 raises it before it complains of leftover
  // words, so a misspelt first step arrives here: `ksacq grba` leaves "grba", which is reported as
  // an unknown step.
  if (!any_step && what.find("subcommand") != std::string::npos) {
    const std::vector<std::string> rest = app.remaining();
    if (!rest.empty()) {
      return rest.front().rfind("-", 0) == 0 ? UnknownOption(app, nullptr, rest.front())
                                             : UnknownStep(app, rest.front());
    }
    return std::string("no step given: name one or more of ") + kStepNames + " (e.g. `ksacq list`)";
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    const std::vector<CLI::App*> steps = app.get_subcommands();
    const CLI::App* step = steps.empty() ? nullptr : steps.back();
    std::vector<std::string> extras = app.remaining(true);
    if (extras.empty() && step != nullptr) extras = step->remaining();
    // An option first: the words after it may be its value.
    for (const std::string& word : extras) {
      if (word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1]))) {
        return UnknownOption(app, step, word);
      }
    }
    // What is left is a plain word. In `ksacq list foo` list takes no value, so the text begins
    // "foo" after list is no step nor a value it takes.
    if (!extras.empty()) {
      const std::string after = step != nullptr ? " after " + step->get_name() : "";
      return "\"" + extras.front() + "\"" + after +
             " is no step nor a value it takes: " + DidYouMean(extras.front(), StepNameList(app)) +
             "the steps are " + kStepNames;
    }
  }
  return what;
}

// The words with every --json before a bare -- taken out: --json is one option, whether it is
// given before the first step or after one.
std::vector<std::string> TakeJson(int argc, char** argv, bool* json) {
  std::vector<std::string> words;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // From here on words are values, so `set NAME -- --json` keeps --json as the text to send.
    if (word == "--") options_end = true;
    if (!options_end && word == "--json") {
      *json = true;
      continue;
    }
    words.push_back(word);
  }
  return words;
}

// One usage error: a line on standard error, and under --json one JSON object on standard
// output.
void ReportUsageError(const std::string& message, bool json) {
  // Empties C's output buffer first, so that text already printed through it comes before the
  // error.
  std::fflush(stdout);
  if (json) {
    const nlohmann::ordered_json error = {
        {"step", "usage"}, {"exit", kUsageError}, {"error", message}, {"fix", "ksacq --help"}};
    // The message quotes words from the command line, which may be no valid UTF-8; dump would
    // throw on them without the replace handler. The indent of -1 keeps the object on one line.
    std::cout << error.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << std::endl;
  }
  std::cerr << "ksacq: " << message << "\n"
            << "Run `ksacq --help`, or `ksacq help STEP`, for the syntax.\n";
}

// Where the first step's name is: the first word that is neither an option before it nor the
// value such an option takes.
std::optional<size_t> FirstStepWord(CLI::App& app, const std::vector<std::string>& words) {
  // `--host DIR help grab` gives 2: --host takes a value, so DIR is passed over and "help" is
  // found. For the same reason `--host help list` gives the place of list, and is not mistaken for
  // a call for help.
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") return std::nullopt;
    if (word.size() < 2 || word[0] != '-') return i;
    // An option joined to its value takes no further word.
    if (word.find('=') != std::string::npos) continue;
    const CLI::Option* option = app.get_option_no_throw(word);
    // A flag has type size 0 and is followed by no value. An unknown option is treated the same
    // way, so the word after it counts as the step.
    if (option != nullptr && option->get_type_size() != 0) ++i;  // its value
  }
  return std::nullopt;
}

// `ksacq help [STEP]`: the step's help, or ksacq's.
ParseOutcome PrintHelpFor(CLI::App& app, const std::string& step_name, bool json) {
  if (step_name.empty()) {
    std::cout << WrapHelp(
        app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal));
    return {false, 0};
  }
  for (CLI::App* step : app.get_subcommands({})) {
    if (step->get_name() == step_name && !step->get_group().empty()) {
      std::cout << WrapHelp(step->help(app.get_name()));
      return {false, 0};
    }
  }
  ReportUsageError(UnknownStep(app, step_name), json);
  return {false, kUsageError};
}

}  // namespace

// A true outcome tells the caller to go on with the invocation; false means the answer is already
// printed and the number is the exit status. The steps are appended, so the invocation has to come
// with none. After a false outcome it may hold the steps read before the error, and `open` is not
// filled.
ParseOutcome ParseCommandLine(int argc, char** argv, Invocation* invocation) {
  CLI::App app(kDescription, "ksacq");
  // At least one step; the 0 sets no upper limit.
  app.require_subcommand(1, 0);
  // Steps take this setting over when they are added. A step therefore does not hand an option it
  // lacks up to the app, and a global option after a step becomes an error that UnknownOption
  // explains.
  app.fallthrough(false);

  // The words as typed, --json included; the guard keeps the range valid when argc is 0.
  invocation->words.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  GlobalOptions& global = invocation->global;
  app.add_option(
         "--interface", global.interface_name,
         "interface module: a name (the host loads hAcq<NAME>.so from its folder) or a path")
      ->capture_default_str();
  app.add_option("--host", global.host_folder,
                 "the host's folder, holding its C interface library and host library (else "
                 "KESTROLANE_HOST, else $HALCONROOT/lib/$HALCONARCH, else the build tree's "
                 "stand-in)")
      ->type_name("DIR");
  app.add_flag("--xl", global.xl, "the host's XL edition: its libraries, which load hAcq<NAME>xl");
  // Registered for the help and for the lookup of option names. TakeJson removes the plain word
  // and sets the same variable before CLI11 reads the line.
  app.add_flag("--json", global.json,
               "machine output: one JSON object per line per step and frame");
  app.add_flag("--trace", global.trace,
               "print the interface's traced host calls on standard error (stand-in host only)");
  app.add_flag("--version", global.version,
               "print ksacq's version, the host library it loads and its folder, and the "
               "version of the interface module, then exit");

  // The app's options write into these two objects, so they have to stay in place until the parse
  // is over.
  OpenWords words;
  AddOpenArguments(app, words);
  StepWords step_words;
  AddSteps(app, step_words, invocation->steps);
  AddFieldSteps(app, invocation->steps);
  AddTraceSteps(app, invocation->steps);
  AddViewStep(app, invocation->steps);
  // Runs after all the Add calls, so that it reaches every step. The group also keeps the steps
  // visible to StepNameList and PrintHelpFor, which skip those with an empty one.
  for (CLI::App* step : app.get_subcommands({})) step->group("Steps");
  app.get_formatter()->label("SUBCOMMAND", "STEP...");
  // Set last: the steps made before would inherit it.
  app.footer(kFooter);

  // Settled before the parse, so that even an error in the first word is reported as JSON when
  // --json comes later on the line.
  std::vector<std::string> arguments = TakeJson(argc, argv, &global.json);
  if (const std::optional<size_t> at = FirstStepWord(app, arguments);
      at && arguments[*at] == "help") {
    return PrintHelpFor(app, *at + 1 < arguments.size() ? arguments[*at + 1] : "", global.json);
  }
  // CLI11 reads the words from the last.
  std::reverse(arguments.begin(), arguments.end());
  try {
    app.parse(arguments);
  } catch (const CLI::ParseError& error) {
    // --version needs no step: the options are read by then, only the step is missing.
    if (global.version && invocation->steps.empty() && app.remaining().empty() &&
        dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
      // Returns before the open arguments are converted: `open` keeps what the caller put there.
      return {true, 0};
    }
    // CLI11 throws for a call for help as well, with exit code 0; that is an answer, not a usage
    // error.
    if (error.get_exit_code() == 0) {
      // Help for the step being read, not for the first step of the line.
      const std::vector<CLI::App*> steps = app.get_subcommands();
      if (dynamic_cast<const CLI::CallForHelp*>(&error) != nullptr && !steps.empty()) {
        std::cout << WrapHelp(steps.back()->help(app.get_name()));
      } else if (dynamic_cast<const CLI::CallForHelp*>(&error) != nullptr) {
        std::cout << WrapHelp(app.help());
      } else {
        app.exit(error);
      }
      return {false, 0};
    }
    ReportUsageError(UsageMessage(error, app, !invocation->steps.empty()), global.json);
    return {false, kUsageError};
  }
  // A device given as a position that cannot be read ends here, before any step runs; a device
  // given by name is not judged.
  if (IsDevicePosition(words.device) && !DevicePosition(words.device)) {
    ReportUsageError(
        "--device: \"" + words.device +
            "\": after # comes the camera's position in `ksacq list`, from 1 (e.g. #2)",
        global.json);
    return {false, kUsageError};
  }
  invocation->open = ToOpenArguments(words);
  return {true, 0};
}

}  // namespace ksacq
