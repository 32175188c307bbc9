// A console reporter that also keeps the fastest real time of every benchmark (its name with its
// arguments, without the repetition suffix), so that a program can print its figures as ratios at
// the end. With --benchmark_repetitions the fastest repetition counts: the machine may be shared.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class FastestTimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Aggregate) continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      double t = r.GetAdjustedRealTime();
      auto it = times_.find(name);
      if (it == times_.end() || t < it->second) times_[name] = t;
    }
  }

 protected:
  // The fastest time in nanoseconds, 0 when the benchmark did not run.
  double Time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> times_;
};

// Runs the benchmarks of the command line with `Reporter`.
template <class Reporter>
int RunWithReporter(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
