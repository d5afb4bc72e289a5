// The host's names for the numbered information queries (host/info_queries.h), as a program
// asks for them by text: several names may share a query, and the unused and unsupported
// numbers have none.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/info_queries.h"

struct InfoQueryNameRow {
  std::string_view name;
  int32_t query;
};

// In query order; the first name of a query is the one it is asked by.
inline constexpr InfoQueryNameRow kInfoQueryNameRows[] = {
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
