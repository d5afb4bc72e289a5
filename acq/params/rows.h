// Every parameter's row, in the catalogue's order: the host's parameters first, then the
// interface's own in the order it lists them. The families are in rows_*.h; the lists and the
// dispatch orders are derived from these rows (lists.h, dispatch.h).
#pragma once

#include <array>
#include <cstddef>

#include "acq/params/rows_acquisition.h"
#include "acq/params/rows_colour.h"
#include "acq/params/rows_host.h"
#include "acq/params/rows_image.h"
#include "acq/params/rows_lines.h"
#include "acq/params/rows_region.h"
#include "acq/params/rows_trigger.h"

namespace row {

template <size_t... N>
constexpr std::array<ParamRow, (N + ...)> Concatenate(const ParamRow (&... families)[N]) {
  std::array<ParamRow, (N + ...)> all{};
  size_t n = 0;
  (
      [&] {
        for (const ParamRow& r : families) all[n++] = r;
      }(),
      ...);
  return all;
}

}  // namespace row

inline constexpr auto kParamRows =
    row::Concatenate(row::kHostRows, row::kAcquisitionRows, row::kImageRows, row::kRegionRows,
                     row::kTriggerRows, row::kColourRows, row::kLineRows);

template <typename Pred>
constexpr size_t CountRows(Pred pred) {
  size_t n = 0;
  for (const ParamRow& r : kParamRows) n += pred(r) ? 1 : 0;
  return n;
}

// The rows with a rank, by rank (1 first); the ranks must be 1 to N, each once.
template <size_t N, typename Rank>
constexpr std::array<const ParamRow*, N> RowsByRank(Rank rank) {
  std::array<const ParamRow*, N> ranked{};
  for (const ParamRow& r : kParamRows) {
    const int place = rank(r);
    if (place == 0) continue;
    // A rank outside 1 to N, or one taken twice, stops the compilation here.
    if (place < 0 || static_cast<size_t>(place) > N || ranked[place - 1] != nullptr) throw "rank";
    ranked[place - 1] = &r;
  }
  return ranked;
}
