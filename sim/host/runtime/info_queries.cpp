#include "sim/host/runtime/info_queries.h"

#include <algorithm>
#include <cctype>

namespace kshost {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // The form with both end iterators also compares lengths, so "general" does not match
  // "generals". The cast keeps a negative char out of std::tolower, where it would be undefined.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::span<const InfoQueryName> InfoQueryNames() {
  return kInfoQueryNameRows;
}

std::optional<int32_t> InfoQueryNumber(std::string_view name) {
  for (const InfoQueryName& row : kInfoQueryNameRows) {
    if (EqualIgnoringCase(row.name, name)) return row.query;
  }
  return std::nullopt;
}

}  // namespace kshost
