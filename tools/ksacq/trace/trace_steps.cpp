/*
 * Declares the two subcommands and turns each one parsed into an entry of the caller's step list.
 * The options write into a shared step object, and the subcommand's callback copies that object
 * into the list and resets it. Nothing runs here: the list only records what was asked, in command
 * line order.
 */
#include "tools/ksacq/trace/trace_steps.h"

#include <memory>

namespace ksacq {

void AddTraceSteps(CLI::App& app, std::vector<Step>& steps) {
  // Shared because the option bindings point into this object after the function has returned; the
  // callback's copy of the pointer keeps it alive as long as the subcommand.
  auto t = std::make_shared<TraceStep>();
  CLI::App* trace = app.add_subcommand(
      "trace",
      "Prints a trace of camera library calls (docs/trace.md): `show` every call with its "
      "arguments, outputs and status; `stats` the calls and time per function, the frames, "
      "the longest gaps between calls, the failed calls and the trace's notes.");
  trace->add_option("ACTION", t->action, "show or stats")
      ->required()
      ->check(CLI::IsMember({"show", "stats"}));
  trace->add_option("TRACE", t->trace, "the trace file")->required();
  trace
      ->add_option("--max-elements", t->max_elements,
                   "show: the entries of an array shown (weights, device tables), then a "
                   "count of the rest; stats: the failed calls listed")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  trace->footer(
      "\nExamples:\n  ksacq trace stats run.kstrace\n  ksacq --json trace show run.kstrace");
  // Immediate, so the callback runs as each `trace` is parsed and not once after the whole line.
  // The reset gives the next one fresh defaults: after a step with --max-elements 5, one without
  // the option gets 64 again. `steps` is held by reference and must outlive the parsing.
  trace->immediate_callback()->callback([t, &steps] {
    steps.emplace_back(*t);
    *t = TraceStep{};
  });

  auto r = std::make_shared<ReplayStep>();
  CLI::App* replay = app.add_subcommand(
      "replay",
      "Runs a recorded ksacq command again with the camera library answering from the trace "
      "(the registry's SdkPath must name the trace library's folder), then reports whether "
      "every call went as recorded, or the first call that did not, with both calls. Exit 0 "
      "when the run was identical, 1 when it diverged.");
  replay->add_option("TRACE", r->trace, "the trace file")->required();
  replay->add_option("--script", r->script,
                     "a file with the ksacq arguments to run instead of the trace's own "
                     "(words as on the command line; # starts a comment)");
  replay->add_flag("--go-on", r->go_on, "report every divergence instead of stopping at the first");
  replay->add_option("--output-dir", r->output_dir,
                     "grabs write their files into this folder (by the recorded file names); "
                     "without it they write none");
  replay->footer(
      "\nExamples:\n  ksacq replay run.kstrace\n  ksacq replay run.kstrace --output-dir again\n"
      "  ksacq replay run.kstrace --script changed.txt --go-on");
  replay->immediate_callback()->callback([r, &steps] {
    // The immediate callback makes this test meaningful: steps given earlier on the line are
    // already in the list.
    if (!steps.empty()) {
      throw CLI::ValidationError("replay", "runs alone: give no step before it");
    }
    steps.emplace_back(*r);
    *r = ReplayStep{};
  });
}

}  // namespace ksacq
