/*
 * Maps the host's query names to the interface's query numbers by walking one constant table. The
 * same table is handed out whole, so the listing and the lookup agree.
 */
#include "sim/host/runtime/info_queries.h"

#include <algorithm>
#include <cctype>

namespace kshost {
namespace {

// A name for each query whose answer says what it is; the unused and unsupported numbers are
// reached by number only.
constexpr InfoQueryName kInfoQueryNames[] = {
    {"info_no_device", kQueryInfoNoDevice},
    {"general", kQueryGeneral},
    {"defaults", kQueryDefaults},
    {"parameters", kQueryParameters},
    {"camera_type", kQueryCameraType},
    {"revision", kQueryRevision},
    {"bits_per_channel", kQueryBitsPerChannel},
    {"color_space", kQueryColorSpace},
    {"external_trigger", kQueryExternalTrigger},
    {"info_boards", kQueryInfoBoards},
    {"device", kQueryInfoBoards},
    {"parameters_readonly", kQueryParametersReadOnly},
    {"parameters_writeonly", kQueryParametersWriteOnly},
};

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
  return kInfoQueryNames;
}

std::optional<int32_t> InfoQueryNumber(std::string_view name) {
  // A linear walk; "device" and "info_boards" yield the same number.
  for (const InfoQueryName& row : kInfoQueryNames) {
    if (EqualIgnoringCase(row.name, name)) return row.query;
  }
  return std::nullopt;
}

}  // namespace kshost
