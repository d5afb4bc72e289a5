// The host's names for the interface's numbered information queries (host/info_queries.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "host/info_query_names.h"
#include "sim/host/runtime/host_control.h"

namespace kshost {

using InfoQueryName = ::InfoQueryNameRow;

// Every name, in query order; several names may share a query.
KS_HOST_CPP_API std::span<const InfoQueryName> InfoQueryNames();
// The query a name stands for, compared without regard to letter case.
KS_HOST_CPP_API std::optional<int32_t> InfoQueryNumber(std::string_view name);

}  // namespace kshost
