// A console reporter that also keeps the median real time of every benchmark, so a benchmark
// program can print its ratios at the end of the run, and the run that every program makes.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class MedianRecorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || run.repetitions <= 1) {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  // Median time per iteration by benchmark name, in the benchmark's unit.
  const std::map<std::string, double>& medians() const { return medians_; }

 private:
  std::map<std::string, double> medians_;
};

// The median of the benchmark `name`, or 0 when it did not run.
inline double Median(const std::map<std::string, double>& medians, const std::string& name) {
  const auto found = medians.find(name);
  return found == medians.end() ? 0.0 : found->second;
}

// Runs the benchmarks the command line selects with their repetitions interleaved in random
// order, so that a slow spell of the machine falls on every contender alike; flags given on the
// command line come later and win. False when the command line holds an unknown flag.
inline bool RunInterleaved(int argc, char** argv, MedianRecorder* recorder) {
  std::vector<char*> arguments(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleave);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return false;
  benchmark::RunSpecifiedBenchmarks(recorder);
  benchmark::Shutdown();
  return true;
}
