/*
 * Turns measured values into text or rounded JSON numbers with the precision that PrecisionOf
 * gives for their kind, and picks quantiles out of samples. The quantile functions sort their own
 * copy, so the caller's order is kept.
 */
#include "tools/ksacq/report/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ksacq {
namespace {

struct Precision {
  int text_decimals;  // -1: three significant digits, at most three decimals
  int json_decimals;
};

Precision PrecisionOf(Measure measure) {
  switch (measure) {
    case Measure::kMilliseconds:
      return {-1, 3};
    case Measure::kSeconds:
      return {2, 3};
    case Measure::kFramesPerSecond:
    case Measure::kMibPerSecond:
      return {1, 2};
  }
  return {3, 3};
}

// Nearest rank in sorted samples.
double SortedQuantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0.0;
  // Of 5 samples, q 0.5 gives rank 3 and so index 2; of 10, q 0.99 gives rank 10, the largest.
  // Rank 0, from q 0, is taken as the first sample.
  const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(sorted.size())));
  return sorted[std::min(sorted.size() - 1, rank == 0 ? 0 : rank - 1)];
}

}  // namespace

std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string TextNumber(double value, Measure measure) {
  int decimals = PrecisionOf(measure).text_decimals;
  if (decimals < 0) {
    const double size = std::fabs(value);
    // 123.4 becomes "123", 12.34 "12.3", 1.234 "1.23" and 0.0123 "0.012".
    decimals = size >= 100.0 ? 0 : size >= 10.0 ? 1 : size >= 1.0 ? 2 : 3;
  }
  return Fixed(value, decimals);
}

double JsonNumber(double value, Measure measure) {
  const double scale = std::pow(10.0, PrecisionOf(measure).json_decimals);
  return std::round(value * scale) / scale;
}

double Quantile(std::vector<double> samples, double q) {
  std::sort(samples.begin(), samples.end());
  return SortedQuantile(samples, q);
}

Spread SpreadOf(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return {SortedQuantile(samples, 0.0), SortedQuantile(samples, 0.5), SortedQuantile(samples, 0.99),
          SortedQuantile(samples, 1.0)};
}

}  // namespace ksacq
