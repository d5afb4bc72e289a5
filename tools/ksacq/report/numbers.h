// How ksacq writes what it measured, in text and in JSON: one precision per kind of number, so
// that a time or a rate reads alike in every step's report.
#pragma once

#include <string>
#include <vector>

namespace ksacq {

enum class Measure { kMilliseconds, kSeconds, kFramesPerSecond, kMibPerSecond };

// For text: milliseconds to three significant digits (at most three decimals), seconds with
// two decimals, rates with one.
std::string TextNumber(double value, Measure measure);
// For JSON: rounded to microseconds for times, to two decimals for rates.
double JsonNumber(double value, Measure measure);
// A number with this many decimals.
std::string Fixed(double value, int decimals);

// The sample at quantile q (0 the smallest, 1 the largest, 0.5 the median; the nearest rank);
// 0 for none.
double Quantile(std::vector<double> samples, double q);

// The spread of intervals between events: what a stream's health is read from.
struct Spread {
  double min = 0.0;
  double median = 0.0;
  double p99 = 0.0;
  double max = 0.0;
};
Spread SpreadOf(std::vector<double> samples);

}  // namespace ksacq
