#include "sim/host/runtime/info_queries.h"

#include <algorithm>
#include <cctype>

namespace kshost {
namespace {

// A name for each query whose answer says what it is; the unused and unsupported numbers are
// reached by number only.
constexpr InfoQueryName kInfoQueryNames[] = {
    {"info_no_device", 1},
    {"general", 2},
    {"defaults", 3},
    {"parameters", 4},
    {"camera_type", 5},
    {"revision", 6},
    {"bits_per_channel", 9},
    {"color_space", 10},
    {"external_trigger", 11},
    {"info_boards", 12},
    {"device", 12},
    {"parameters_readonly", 13},
    {"parameters_writeonly", 14},
};

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::span<const InfoQueryName> InfoQueryNames() {
  return kInfoQueryNames;
}

std::optional<int32_t> InfoQueryNumber(std::string_view name) {
  for (const InfoQueryName& row : kInfoQueryNames) {
    if (EqualIgnoringCase(row.name, name)) return row.query;
  }
  return std::nullopt;
}

}  // namespace kshost
