// The open arguments on the command line: one option per argument of the host's open, each
// "default" unless given, turned into the runtime's open arguments after parsing.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "tools/ksacq/host/operators.h"

namespace ksacq {

// The open arguments as typed; each becomes a value (or "default") after parsing.
struct OpenWords {
  std::string horizontal_resolution = "default";
  std::string vertical_resolution = "default";
  std::string image_width = "default";
  std::string image_height = "default";
  std::string start_row = "default";
  std::string start_column = "default";
  std::string field = "default";
  std::string bits_per_channel = "default";
  std::string color_space = "default";
  std::vector<std::string> generic;
  std::string external_trigger = "default";
  std::string camera_type = "default";
  std::string device = "default";
  std::string port = "default";
  std::string line_in = "default";
};

// Adds the options to the program's command line, bound to `words`.
void AddOpenArguments(CLI::App& app, OpenWords& words);
host::OpenArguments ToOpenArguments(const OpenWords& words);

}  // namespace ksacq
