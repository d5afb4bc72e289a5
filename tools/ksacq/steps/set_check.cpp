/*
 * Turns a value into the type the catalogue gives for a parameter, judges it, and tells whether a
 * value read back matches the one written. InCatalogueType has to run before CatalogueAccepts: the
 * check refuses a double for an integer parameter with a numeric range, even 8.0, which the
 * conversion would have made 8. No state is kept between calls; what is known of the parameter
 * comes in with the CatalogueAnswer. Where that answer has neither a range nor values, the value
 * is accepted.
 */
#include "tools/ksacq/steps/set_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "tools/ksacq/cli/value_text.h"

namespace ksacq {
namespace {

// The largest doubles below 2^63 convert to int64_t exactly.
constexpr double kInt64Limit = 9223372036854775808.0;

std::optional<double> Number(const host::Value& value) {
  if (const auto* whole = std::get_if<int64_t>(&value)) return static_cast<double>(*whole);
  if (const auto* number = std::get_if<double>(&value)) return *number;
  return std::nullopt;
}

// Texts of different length are unequal, as both ends are given to std::equal. The casts are
// needed because tolower is undefined for a negative char.
bool SameText(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string SendAnyway(const std::string& name) {
  return "; add --no-check to send it to " + name + " all the same";
}

}  // namespace

host::Value InCatalogueType(const host::Value& value, const CatalogueAnswer& catalogue,
                            bool forced) {
  if (forced) return value;
  const std::string& type = catalogue.type;
  if (type == "text" && !std::holds_alternative<std::string>(value)) {
    const std::string written = DisplayValue(value);
    for (const host::Value& each : catalogue.values) {
      const auto* text = std::get_if<std::string>(&each);
      if (text != nullptr && *text == written) return *text;
    }
    return value;
  }
  if (const auto* whole = std::get_if<int64_t>(&value); whole && type == "float") {
    return static_cast<double>(*whole);
  }
  if (const auto* number = std::get_if<double>(&value); number && type == "integer") {
    // A cast of a double outside int64_t's range is undefined, so the bounds are tested first:
    // -2^63 fits, 2^63 is one too many. 8.0 becomes 8; 8.5 and infinity stay doubles.
    if (std::trunc(*number) == *number && *number >= -kInt64Limit && *number < kInt64Limit) {
      return static_cast<int64_t>(*number);
    }
  }
  return value;
}

bool CatalogueAccepts(const std::string& name, const host::Value& value,
                      const CatalogueAnswer& catalogue, SetRefusal* refusal) {
  const std::string shown = DisplayValue(value);
  const std::optional<double> number = Number(value);
  if (catalogue.range.size() >= 2 && number) {
    const std::optional<double> minimum = Number(catalogue.range[0]);
    const std::optional<double> maximum = Number(catalogue.range[1]);
    if (!minimum || !maximum) return true;
    const std::string accepted =
        DisplayValue(catalogue.range[0]) + " .. " + DisplayValue(catalogue.range[1]);
    if (catalogue.type == "integer" && std::holds_alternative<double>(value)) {
      *refusal = {shown + " is no whole number, and " + name + " takes an integer",
                  name + " accepts whole numbers " + accepted + SendAnyway(name)};
      return false;
    }
    if (*number < *minimum || *number > *maximum) {
      *refusal = {
          shown + " is outside the range of " + name + ", " + accepted,
          "give a value in " + accepted + " (`ksacq get " + name + "_range`)" + SendAnyway(name)};
      return false;
    }
    return true;
  }
  if (catalogue.values.empty()) return true;
  // The first value stands for the kind of the whole list, which must not mix texts and numbers:
  // the std::get on each entry below throws on a number among texts.
  const host::Value& listed = catalogue.values.front();
  const bool text = std::holds_alternative<std::string>(value);
  // A number that is none of a text parameter's values (the ones that are were sent as texts).
  if (!text && std::holds_alternative<std::string>(listed)) {
    *refusal = {shown + " is not one of the values of " + name,
                name + " accepts " + DisplayValues(catalogue.values) + SendAnyway(name)};
    return false;
  }
  if (text != std::holds_alternative<std::string>(listed)) return true;
  for (const host::Value& each : catalogue.values) {
    if (text && SameText(std::get<std::string>(value), std::get<std::string>(each))) return true;
    if (!text && Number(each) == number) return true;
  }
  *refusal = {shown + " is not one of the values of " + name,
              name + " accepts " + DisplayValues(catalogue.values) + SendAnyway(name)};
  return false;
}

bool SameSetting(const host::Value& written, const host::Value& read) {
  const std::optional<double> a = Number(written);
  const std::optional<double> b = Number(read);
  // The tolerance is relative above 1 and a fixed 1e-6 below it, so it does not shrink to nothing
  // near 0: 20000 and 20000.01 are the same setting, 0.5 and 0.50001 are not.
  if (a && b) return std::fabs(*a - *b) <= 1e-6 * std::max({1.0, std::fabs(*a), std::fabs(*b)});
  if (a || b) return false;
  return SameText(std::get<std::string>(written), std::get<std::string>(read));
}

}  // namespace ksacq
