// The set and the get operation's dispatch orders, derived from the rows' ranks.
#pragma once

#include <array>
#include <cstddef>

#include "acq/params/rows.h"

inline constexpr auto kSetDispatch =
    RowsByRank<CountRows([](const ParamRow& r) { return r.set.order != 0; })>(
        [](const ParamRow& r) { return r.set.order; });
inline constexpr auto kGetDispatch =
    RowsByRank<CountRows([](const ParamRow& r) { return r.get.order != 0; })>(
        [](const ParamRow& r) { return r.get.order; });
