// The steps of traces of the camera library calls (docs/trace.md): `trace show|stats TRACE`
// prints one, `replay TRACE` runs the recorded command again with the trace library answering
// from the trace, and reports where the calls went another way.
#pragma once

#include <cstddef>
#include <string>

namespace ksacq {

struct TraceStep {
  std::string action;  // "show" or "stats"
  std::string trace;
  size_t max_elements = 64;  // show: entries of an array shown, then a count of the rest
};

struct ReplayStep {
  std::string trace;
  std::string script;      // a file with the ksacq arguments to run; empty: the trace's own
  bool go_on = false;      // report every divergence instead of stopping at the first
  std::string output_dir;  // the grabs write their files here; empty: they write none
};

}  // namespace ksacq
