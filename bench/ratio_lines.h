// The lines every benchmark program ends with, for scripts to read: `RATIO <name> <value>`, a
// time ratio (this project / the reference, lower is faster) or a figure named by its unit, and
// `GOAL <name> <value> <= <target> met|MISSED` for the figures that have a target.
#pragma once

#include <cstdio>
#include <string>

// Prints `RATIO name value` when both times were measured; answers the ratio, or 0.
inline double PrintRatio(const std::string& name, double ours, double reference) {
  if (ours <= 0.0 || reference <= 0.0) return 0.0;
  const double ratio = ours / reference;
  std::printf("RATIO %s %.3f\n", name.c_str(), ratio);
  return ratio;
}

// Prints `RATIO name value` for a figure that is no ratio (its name says its unit).
inline void PrintFigure(const std::string& name, double value) {
  std::printf("RATIO %s %.3f\n", name.c_str(), value);
}

// Prints the goal line of a figure printed before.
inline void PrintGoal(const std::string& name, double value, double target) {
  std::printf("GOAL %s %.3f <= %.2f %s\n", name.c_str(), value, target,
              value <= target ? "met" : "MISSED");
}
