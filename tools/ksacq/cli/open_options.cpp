/*
 * Takes the open arguments from the command line in two stages. While parsing, each option stores
 * its word in the caller's OpenWords, and validators refuse malformed numbers and trigger words.
 * After parsing, ToOpenArguments turns the words into the host's values, sending some through
 * host::ParseValue and keeping others as text. The OpenWords must therefore outlive the parsing,
 * and converting them earlier would yield only the defaults.
 */
#include "tools/ksacq/cli/open_options.h"

#include <cstdint>

#include "tools/ksacq/cli/typed_value.h"

namespace ksacq {
namespace {

// A CLI11 validator accepts a word by returning an empty string and refuses it by returning the
// message. The word itself is left unchanged.
CLI::Validator IntegerOrDefault() {
  return CLI::Validator(
      [](std::string& word) -> std::string {
        if (word == "default") return {};
        const auto value = TypedValue(word, ValueType::kInteger);
        // Parsing to 64 bits first makes the range test possible: 2147483647 passes and 2147483648
        // is refused. A number too large even for 64 bits gives no value and gets the same
        // message.
        if (value && std::get<int64_t>(*value) >= INT32_MIN &&
            std::get<int64_t>(*value) <= INT32_MAX) {
          return {};
        }
        return "\"" + word + "\" is no 32-bit integer (nor \"default\")";
      },
      "");
}

CLI::Validator TriggerWord() {
  return CLI::Validator(
      [](std::string& word) -> std::string {
        // The comparison is exact, so \"True\" is refused.
        if (word == "default" || word == "true" || word == "false" || word == "0" || word == "1") {
          return {};
        }
        return "\"" + word + "\" must be true, false (or 1, 0) or default";
      },
      "");
}

}  // namespace

// The options keep references to the fields of words, which are filled only when the app parses.
// The two lambdas are used within this call alone, so their captures by reference do not outlive
// it.
void AddOpenArguments(CLI::App& app, OpenWords& words) {
  const std::string group = "Open arguments (each \"default\" unless given)";
  // The check covers the form alone, not the ranges the help texts mention.
  const auto integer = [&](const char* name, std::string& word, const char* help) {
    app.add_option(name, word, help)
        ->check(IntegerOrDefault())
        ->type_name("INT|default")
        ->group(group);
  };
  // No check is attached, so any text is accepted at this stage.
  const auto text = [&](const char* name, std::string& word, const char* help) {
    app.add_option(name, word, help)->type_name("TEXT")->group(group);
  };
  text("--device", words.device,
       "camera to open: a device name as `ksacq list` shows it, #N for its N-th name, or "
       "default for the first");
  text("--color-space", words.color_space, "Gray, RAW or BGR24 (interface default Gray)");
  integer("--bits-per-channel", words.bits_per_channel,
          "8, 10 or 12 for Gray and RAW (above 8: 16-bit images), 8 for BGR24");
  integer("--image-width", words.image_width, "window width; 0 = the sensor less 2 x start");
  integer("--image-height", words.image_height, "window height; 0 = the sensor less 2 x start");
  integer("--start-row", words.start_row, "window's first row");
  integer("--start-column", words.start_column, "window's first column");
  integer("--horizontal-resolution", words.horizontal_resolution, "host's horizontal resolution");
  integer("--vertical-resolution", words.vertical_resolution, "host's vertical resolution");
  integer("--field", words.field, "host's field mode");
  app.add_option("--external-trigger", words.external_trigger,
                 "true to open for an external trigger")
      ->check(TriggerWord())
      ->type_name("true|false|default")
      ->group(group);
  text("--camera-type", words.camera_type, "camera type text");
  integer("--port", words.port, "port, 0 to 3");
  integer("--line-in", words.line_in, "line-in, 0");
  // Bound to a vector, so repeated options add up in the order typed instead of replacing each
  // other.
  app.add_option("--generic", words.generic,
                 "a generic open parameter (texts only; repeat for several)")
      ->type_name("TEXT")
      ->group(group);
}

host::OpenArguments ToOpenArguments(const OpenWords& words) {
  host::OpenArguments open;
  open.horizontal_resolution = host::ParseValue(words.horizontal_resolution);
  open.vertical_resolution = host::ParseValue(words.vertical_resolution);
  open.image_width = host::ParseValue(words.image_width);
  open.image_height = host::ParseValue(words.image_height);
  open.start_row = host::ParseValue(words.start_row);
  open.start_column = host::ParseValue(words.start_column);
  open.field = host::ParseValue(words.field);
  open.bits_per_channel = host::ParseValue(words.bits_per_channel);
  // Texts stay texts even when they look like numbers: a device may well be named "0".
  open.color_space = words.color_space;
  open.camera_type = words.camera_type;
  open.device = words.device;
  open.external_trigger = host::ParseValue(words.external_trigger);
  open.port = host::ParseValue(words.port);
  open.line_in = host::ParseValue(words.line_in);
  // Without --generic the list that OpenArguments starts with is kept. Otherwise it is cleared
  // first, so two --generic options give exactly two entries.
  if (!words.generic.empty()) {
    open.generic.clear();
    // The words skip ParseValue, so one that looks like a number stays text.
    for (const std::string& word : words.generic) open.generic.emplace_back(word);
  }
  return open;
}

}  // namespace ksacq
