/*
 * Turns the caller's open arguments into the fields of an instance record before the interface is
 * asked to open it. Each argument passes a resolver for its kind, which takes the interface's
 * registered default for "default", converts a fitting value and refuses the rest with a message
 * naming the argument. The device has no fallback here, and the generic values are passed on
 * without a check of their type. The record must already be filled by FGInit, since its fields are
 * the fallbacks.
 */
#include "sim/host/runtime/open_arguments.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace kshost::internal {
namespace {

// Sent as the sole generic value when the caller gave just "default".
constexpr int64_t kGenericDefault = -1;

// Builds texts such as: open: image width must be a 32-bit integer or "default".
Result WrongArgument(std::string_view argument, std::string_view expected) {
  return Result{kHostWrongOpenArgument, "open: " + std::string(argument) + " must be " +
                                            std::string(expected) + " or \"default\""};
}

Result ResolveInteger(std::string_view argument, const Value& value, int32_t fallback,
                      int32_t* out) {
  if (IsDefault(value)) {
    *out = fallback;
    return {};
  }
  // The range is checked on the 64-bit value, because the cast would silently change a larger one.
  if (const auto* whole = std::get_if<int64_t>(&value);
      whole && *whole >= INT32_MIN && *whole <= INT32_MAX) {
    *out = static_cast<int32_t>(*whole);
    return {};
  }
  // A floating-point value passes if it is whole: 640.0 becomes 640, 640.5 is refused. NaN fails
  // the comparison with itself and infinity the range, so neither reaches the cast, which would be
  // undefined for them.
  if (const auto* number = std::get_if<double>(&value);
      number && std::trunc(*number) == *number && *number >= INT32_MIN && *number <= INT32_MAX) {
    *out = static_cast<int32_t>(*number);
    return {};
  }
  return WrongArgument(argument, "a 32-bit integer");
}

// Texts go into the record's fixed fields whole or not at all: a cut device name would open
// another camera.
Result CopyText(std::string_view argument, std::string_view text, char (&out)[MAX_STRING]) {
  // A text of MAX_STRING characters would leave no room for the final zero, and a zero inside
  // would end the text early for a reader of C strings.
  if (text.size() >= MAX_STRING || text.find('\0') != std::string_view::npos) {
    return Result{kHostWrongOpenArgument, "open: " + std::string(argument) + " is longer than " +
                                              std::to_string(MAX_STRING - 1) + " characters"};
  }
  // Clearing the whole field first supplies the final zero and leaves no old bytes behind a short
  // text.
  std::memset(out, 0, MAX_STRING);
  std::memcpy(out, text.data(), text.size());
  return {};
}

Result ResolveText(std::string_view argument, const Value& value,
                   const char (&fallback)[MAX_STRING], char (&out)[MAX_STRING]) {
  // The length is bounded in case the interface's field has no final zero; at MAX_STRING - 1 at
  // most, the fallback always passes the length check in CopyText.
  if (IsDefault(value))
    return CopyText(argument, {fallback, strnlen(fallback, MAX_STRING - 1)}, out);
  if (const auto* text = std::get_if<std::string>(&value)) return CopyText(argument, *text, out);
  return WrongArgument(argument, "a text");
}

// The interface chooses its first camera for "default" itself, so that text passes unchanged.
Result ResolveDevice(const Value& value, char (&out)[MAX_STRING]) {
  if (const auto* text = std::get_if<std::string>(&value)) return CopyText("device", *text, out);
  return WrongArgument("device", "a text");
}

// Accepts the exact lower-case texts and the integers 0 and 1. "True", 2 and the floating-point
// 1.0 all end at the refusal.
Result ResolveFlag(std::string_view argument, const Value& value, HBOOL fallback, HBOOL* out) {
  if (IsDefault(value)) {
    *out = fallback;
    return {};
  }
  if (const auto* text = std::get_if<std::string>(&value)) {
    if (*text == "true" || *text == "false") {
      *out = *text == "true";
      return {};
    }
  }
  if (const auto* whole = std::get_if<int64_t>(&value); whole && (*whole == 0 || *whole == 1)) {
    *out = *whole == 1;
    return {};
  }
  return WrongArgument(argument, "\"true\" or \"false\"");
}

}  // namespace

// Stops at the first argument refused. Fields resolved before it stay written in the instance, so
// a caller must not open with it after a failure; *generic is still untouched then.
Result ResolveOpenArguments(const FGClass& record, const OpenArguments& arguments,
                            FGInstance* instance, std::vector<Value>* generic) {
  struct IntegerArgument {
    std::string_view name;
    // A reference into the caller's arguments, as out is a pointer into the instance; the table is
    // valid only during this call.
    const Value& value;
    int32_t fallback;
    int32_t* out;
  };
  // The order decides which of several wrong arguments is reported.
  const IntegerArgument integers[] = {
      {"horizontal resolution", arguments.horizontal_resolution, record.horizontal_resolution,
       &instance->horizontal_resolution},
      {"vertical resolution", arguments.vertical_resolution, record.vertical_resolution,
       &instance->vertical_resolution},
      {"image width", arguments.image_width, record.image_width, &instance->image_width},
      {"image height", arguments.image_height, record.image_height, &instance->image_height},
      {"start row", arguments.start_row, record.start_row, &instance->start_row},
      {"start column", arguments.start_column, record.start_col, &instance->start_col},
      {"field", arguments.field, record.field, &instance->field},
      {"bits per channel", arguments.bits_per_channel, record.bits_per_channel,
       &instance->bits_per_channel},
      {"port", arguments.port, record.port, &instance->port},
      {"line-in", arguments.line_in, record.line_in, &instance->line_in},
  };
  for (const IntegerArgument& each : integers) {
    if (Result result = ResolveInteger(each.name, each.value, each.fallback, each.out);
        !result.ok()) {
      return result;
    }
  }
  if (Result result = ResolveText("color space", arguments.color_space, record.color_space,
                                  instance->color_space);
      !result.ok()) {
    return result;
  }
  if (Result result = ResolveText("camera type", arguments.camera_type, record.camera_type,
                                  instance->camera_type);
      !result.ok()) {
    return result;
  }
  if (Result result = ResolveDevice(arguments.device, instance->device); !result.ok()) {
    return result;
  }
  if (Result result = ResolveFlag("external trigger", arguments.external_trigger,
                                  record.external_trigger, &instance->external_trigger);
      !result.ok()) {
    return result;
  }
  // No open argument sets the gain, so the interface's default is copied directly.
  instance->gain = record.gain;

  // Only a lone "default" is replaced. An empty list stays empty, and a "default" among several
  // values passes unchanged.
  if (arguments.generic.size() == 1 && IsDefault(arguments.generic.front())) {
    *generic = {Value(kGenericDefault)};
  } else {
    *generic = arguments.generic;
  }
  return {};
}

}  // namespace kshost::internal
