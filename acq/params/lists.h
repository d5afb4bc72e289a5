// The interface's three name lists that the information queries hand out, derived from the rows:
// every listed parameter in catalogue order, the read-only ones in the same order, and the
// write-only ones in their own order (their ranks).
#pragma once

#include <array>
#include <cstddef>

#include "acq/params/rows.h"

inline constexpr auto kIsListed = [](const ParamRow& r) { return r.access != ParamAccess::kHost; };
inline constexpr auto kIsReadOnly = [](const ParamRow& r) {
  return r.access == ParamAccess::kReadOnly;
};

inline constexpr size_t kParamCount = CountRows(kIsListed);

template <size_t N, typename Pred>
constexpr std::array<const char*, N> NamesOfRows(Pred pred) {
  std::array<const char*, N> names{};
  size_t n = 0;
  for (const ParamRow& r : kParamRows) {
    if (pred(r)) names[n++] = r.name;
  }
  return names;
}

template <size_t N>
constexpr std::array<const char*, N> NamesByRank(const std::array<const ParamRow*, N>& rows) {
  std::array<const char*, N> names{};
  for (size_t i = 0; i < N; ++i) names[i] = rows[i]->name;
  return names;
}

inline constexpr std::array<const char*, kParamCount> g_ParamsList =
    NamesOfRows<kParamCount>(kIsListed);
inline constexpr std::array<const char*, CountRows(kIsReadOnly)> g_ReadOnlyParamsList =
    NamesOfRows<CountRows(kIsReadOnly)>(kIsReadOnly);
inline constexpr auto g_WriteOnlyParamsList =
    NamesByRank(RowsByRank<CountRows([](const ParamRow& r) { return r.write_only_rank != 0; })>(
        [](const ParamRow& r) { return r.write_only_rank; }));
