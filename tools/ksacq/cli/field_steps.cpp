/*
 * Turns the words of sim, check and settings into steps appended to one shared list. Each
 * subcommand binds its options to storage held by a shared_ptr, since parsing runs after the
 * function that registered them has returned; the callback's copy of the pointer keeps that
 * storage alive. The callbacks are immediate: each runs as soon as its subcommand is parsed, which
 * keeps the list in the order typed and lets a subcommand appear several times. The list is held
 * by reference and must outlive the parsing.
 */
#include "tools/ksacq/cli/field_steps.h"

#include <cstdint>
#include <memory>
#include <string>

#include "tools/ksacq/cli/typed_value.h"

namespace ksacq {
namespace {

// Help text only: the words accepted are those of the IsMember check in AddSim, so a new action
// goes into both.
constexpr const char* kSimActions = "unplug, replug, faults, ignore, inject";

// The words of the sim step between the command line and its callback.
struct SimWords {
  std::string action;
  std::vector<std::string> words;
  // 0 stands for every camera and cannot be typed, because --camera takes positive numbers only.
  int64_t camera = 0;
  int64_t for_ms = -1;
  // The defaults from here down never reach a step: the callback passes these values on only when
  // their option was typed.
  int64_t first_frame = 1;
  int64_t unplug_after = 0;
  int64_t unplug_at = -1;
  int64_t unplug_for = -1;
  int64_t stall_every = 0;
  int64_t stall_ms = 0;
  int64_t jitter_ms = 0;
  std::string handle;
};

// Goes by how often the option was typed, not by its value, since a default can be typed too:
// `--stall-every 0` yields 0 (no stalls), while leaving it out yields nothing and so changes
// nothing. The name must be one registered on the step, or CLI11 throws.
std::optional<int64_t> Given(CLI::App* step, const char* option, int64_t value) {
  if (step->count(option) == 0) return std::nullopt;
  return value;
}

void AddSim(CLI::App& app, std::vector<Step>& steps) {
  auto w = std::make_shared<SimWords>();
  CLI::App* sim = app.add_subcommand(
      "sim",
      "Shapes the simulated cameras' failures for the steps after it (simulated camera library "
      "only). ACTION: unplug [--for MS] (every call on the camera answers \"device lost\"), "
      "replug, faults (the options below; only those given change; stalls, jitter and the first "
      "frame number apply from the next open), ignore SETTER (the camera library function "
      "answers success and does nothing: a setting that does not take effect), inject FUNCTION "
      "STATUS.");
  sim->add_option("ACTION", w->action, kSimActions)
      ->required()
      ->check(CLI::IsMember({"unplug", "replug", "faults", "ignore", "inject"}));
  sim->add_option("WORDS", w->words, "ignore: the setter; inject: the function and the status");
  sim->add_option("--camera", w->camera,
                  "the camera's position in the simulated list, from 1 "
                  "(default: every camera)")
      ->check(CLI::PositiveNumber);
  sim->add_option("--for", w->for_ms,
                  "unplug: milliseconds until it is back (default: until "
                  "`sim replug`)")
      ->check(CLI::NonNegativeNumber);
  // The upper bound is the largest unsigned 32-bit number. Starting at 4294967290 leaves six frame
  // numbers, up to 4294967295, before the wrap.
  sim->add_option("--first-frame", w->first_frame,
                  "number of the first frame after an open "
                  "(e.g. 4294967290 crosses the 32-bit wrap)")
      ->check(CLI::Range(int64_t{0}, int64_t{4294967295}));
  sim->add_option("--unplug-after", w->unplug_after, "unplug once after N frames (0: never)")
      ->check(CLI::NonNegativeNumber);
  // The upper bound is 24 hours in milliseconds.
  sim->add_option("--unplug-at", w->unplug_at, "unplug once MS after the open (-1: never)")
      ->check(CLI::Range(int64_t{-1}, int64_t{86400000}));
  sim->add_option("--unplug-for", w->unplug_for, "a planned unplug lasts MS (-1: until replug)")
      ->check(CLI::Range(int64_t{-1}, int64_t{86400000}));
  sim->add_option("--handle", w->handle, "after an unplug the open handle survives or dies")
      ->check(CLI::IsMember({"survives", "dies"}));
  sim->add_option("--stall-every", w->stall_every, "a stall after every K frames (0: none)")
      ->check(CLI::NonNegativeNumber);
  sim->add_option("--stall-ms", w->stall_ms, "no frame for M ms at each stall")
      ->check(CLI::Range(int64_t{0}, int64_t{86400000}));
  sim->add_option("--jitter-ms", w->jitter_ms, "each frame late by up to J ms")
      ->check(CLI::Range(int64_t{0}, int64_t{86400000}));
  sim->footer(
      "\nExamples:\n  ksacq sim faults --first-frame 4294967290 start grab --async -n 20 "
      "--discard --check-sequence\n  ksacq sim faults --stall-every 10 --stall-ms 500 check "
      "--quick\n  ksacq sim ignore CameraSetMirror check --quick\n  ksacq sim unplug --for 2000 "
      "grab -o lost.png");
  // The subcommand is captured beside its storage because the callback asks it which options were
  // typed. A ValidationError thrown here is a CLI11 parse error, like that of a failed check, and
  // no step is added.
  sim->immediate_callback()->callback([w, sim, &steps] {
    // The number of words depends on the action, so it can be checked only once both are parsed:
    // `sim ignore` with no word and `sim replug` with one are both refused.
    const size_t needed = w->action == "ignore" ? 1 : w->action == "inject" ? 2 : 0;
    if (w->words.size() != needed) {
      throw CLI::ValidationError("sim " + w->action,
                                 needed == 0   ? "takes no words"
                                 : needed == 1 ? "needs the setter's name, e.g. CameraSetMirror"
                                               : "needs FUNCTION STATUS, e.g. CameraPlay -27");
    }
    if (needed == 2) {
      // An integer request yields an int64_t or nothing, so std::get cannot throw once status is
      // known to be set. The wide type lets 2147483648 be read and then refused by the range test.
      const auto status = TypedValue(w->words[1], ValueType::kInteger);
      if (!status || std::get<int64_t>(*status) < INT32_MIN ||
          std::get<int64_t>(*status) > INT32_MAX) {
        throw CLI::ValidationError("sim inject",
                                   "\"" + w->words[1] + "\" is no 32-bit status number");
      }
      // The status is stored again in plain decimal, so \"007\" goes on as \"7\".
      w->words[1] = std::to_string(std::get<int64_t>(*status));
    }
    SimStep step;
    step.action = w->action;
    step.words = w->words;
    // Camera and for_ms need no test for having been typed: their defaults, 0 and -1, carry a
    // meaning of their own and are refused as input.
    step.camera = w->camera;
    step.for_ms = w->for_ms;
    step.first_frame = Given(sim, "--first-frame", w->first_frame);
    step.unplug_after = Given(sim, "--unplug-after", w->unplug_after);
    step.unplug_at = Given(sim, "--unplug-at", w->unplug_at);
    step.unplug_for = Given(sim, "--unplug-for", w->unplug_for);
    step.stall_every = Given(sim, "--stall-every", w->stall_every);
    step.stall_ms = Given(sim, "--stall-ms", w->stall_ms);
    step.jitter_ms = Given(sim, "--jitter-ms", w->jitter_ms);
    if (sim->count("--handle") > 0) step.handle = w->handle;
    // The storage must be reset once the step is stored, because CLI11 writes only the options
    // typed. Otherwise `sim unplug --for 2000` followed by a plain `sim unplug` would give the
    // second step 2000 ms as well.
    steps.emplace_back(std::move(step));
    *w = SimWords{};
  });
}

// Options are bound straight to a CheckStep, whose empty device and 0 cycles already mean \"not
// given\".
void AddCheck(CLI::App& app, std::vector<Step>& steps) {
  auto w = std::make_shared<CheckStep>();
  CLI::App* check = app.add_subcommand(
      "check",
      "Conformance run of the interface with the camera library the registry names (the "
      "simulated one, or a maker's), through the host's operations only: one line per check "
      "(PASS, FAIL with what was seen, SKIP with the reason) and a summary; exit 0 only when "
      "nothing failed; with --json (before or after the step) one JSON object per check and one "
      "for the summary. docs/check.md explains each check.");
  check->add_flag("--quick", w->quick, "fewer cycles and a shorter stream (for CI)");
  check->add_option("--device", w->device,
                    "the camera to check (default: the open arguments' "
                    "device, else the first listed)");
  // As 0 is refused here, a 0 in the step can only mean that the option was left out.
  check
      ->add_option("--cycles", w->cycles,
                   "open/close, start/stop and pause/play cycles "
                   "(default 10, 3 with --quick)")
      ->check(CLI::PositiveNumber);
  check->footer(
      "\nExamples:\n  ksacq check\n  ksacq check --quick --json\n  ksacq check --device "
      "KS-M1440@ETH1 --cycles 50");
  // The step is copied out and the storage reset, so a later `check` does not inherit --quick, the
  // device or the cycles of this one.
  check->immediate_callback()->callback([w, &steps] {
    steps.emplace_back(*w);
    *w = CheckStep{};
  });
}

void AddSettings(CLI::App& app, std::vector<Step>& steps) {
  auto action = std::make_shared<std::string>();
  auto file = std::make_shared<std::string>();
  CLI::App* settings = app.add_subcommand(
      "settings",
      "save FILE writes every parameter that is both readable and writable, with its current "
      "value, to FILE as JSON; load FILE sets them again in the interface's order (a parameter "
      "refused is sent once more after the others), and names every entry that is unknown, of "
      "a value no parameter takes, or refused (exit 1; the others are still set).");
  settings->add_option("ACTION", *action, "save or load")
      ->required()
      ->check(CLI::IsMember({"save", "load"}));
  settings->add_option("FILE", *file, "the settings file (JSON)")->required();
  settings->footer(
      "\nExamples:\n  ksacq set shutter 20000 settings save bench.json\n"
      "  ksacq settings load bench.json grab -o tuned.png");
  // No reset is needed here: both arguments are required, so each `settings` overwrites both.
  // IsMember lets through only the two actions, so whatever is not \"save\" is \"load\".
  settings->immediate_callback()->callback([action, file, &steps] {
    steps.emplace_back(SettingsStep{*action == "save", *file});
  });
}

}  // namespace

void AddFieldSteps(CLI::App& app, std::vector<Step>& steps) {
  AddSim(app, steps);
  AddCheck(app, steps);
  AddSettings(app, steps);
}

}  // namespace ksacq
