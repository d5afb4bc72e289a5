/*
 * Declares the `view` subcommand and, once its words are parsed, appends a filled ViewStep to the
 * list of steps. Nothing is served here.
 */
#include "tools/ksacq/view/view_command_line.h"

#include <memory>

namespace ksacq {

void AddViewStep(CLI::App& app, std::vector<Step>& steps) {
  // Shared because the options write into this object during parsing, after this function has
  // returned; the callback's copy of the pointer keeps it alive. The list of steps is captured by
  // reference and must outlive the parsing too.
  auto words = std::make_shared<ViewStep>();
  CLI::App* view = app.add_subcommand(
      "view",
      "Serves a local web page with the open camera's live image (zoom, pan, crosshair, "
      "histogram, focus measure, snapshots) and its parameters, until Ctrl-C or SIGTERM. "
      "Prints one line, `view: URL`, with the address and the access token the page needs; "
      "every request without the token is refused. One camera per page: run one view per "
      "--device, each on its own port.");
  view->add_option("--port", words->port, "TCP port; 0 picks a free one")
      ->check(CLI::Range(int64_t{0}, int64_t{65535}))
      ->capture_default_str();
  view->add_option("--bind", words->bind,
                   "address to listen on; anything but a loopback address lets other machines "
                   "reach the camera (with the token)")
      ->capture_default_str();
  view->add_flag("--read-only", words->read_only,
                 "serve the image alone, without the parameter, trigger and stream controls");
  view->add_option(
          "--snapshots", words->snapshots,
          "folder the snapshot button writes its PNG and JSON files to, and the trace toggle "
          "its trace")
      ->capture_default_str();
  view->footer(
      "\nExamples:\n  ksacq view\n  ksacq --device KS-M1440@ETH1 view --port 0\n"
      "  ksacq --color-space BGR24 view --read-only --snapshots shots");
  // An immediate callback runs as soon as this subcommand's own words are parsed, not at the end
  // of the whole line, so steps are added in the order they were typed. The step is copied into
  // the list and the shared one reset, so that a second `view` starts from the defaults again.
  view->immediate_callback()->callback([&steps, words] {
    if (words->bind.empty()) throw CLI::ValidationError("view --bind", "needs an address");
    // Every request must name the address served in its Host, and "any address" names none
    // that another machine would use.
    if (words->bind == "0.0.0.0" || words->bind == "::") {
      throw CLI::ValidationError("view --bind", "\"" + words->bind +
                                                    "\" names no address a browser can ask "
                                                    "for: give this machine's address that the "
                                                    "other machines use");
    }
    steps.emplace_back(*words);
    *words = ViewStep{};
  });
}

}  // namespace ksacq
