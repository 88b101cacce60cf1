#pragma once
// Benchmarks that compare two kinds of run register them in alternating
// rounds named "kind/N", so a busy machine slows both alike; this reporter
// keeps each run's time by kind so the ratio can be printed at the end.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

inline double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Kind {
  const char* name;
  void (*run)(benchmark::State&);
};

// `rounds` rounds of "first/N" then "second/N"; `setup` gives each its timing.
template <typename Setup>
void register_rounds(int rounds, Kind first, Kind second, Setup setup) {
  for (int i = 0; i < rounds; ++i) {
    for (const Kind& k : {first, second})
      setup(benchmark::RegisterBenchmark((std::string(k.name) + "/" + std::to_string(i)).c_str(),
                                         k.run));
  }
}

class Recorder : public benchmark::ConsoleReporter {
 public:
  Recorder() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  std::map<std::string, std::vector<double>> times;  // by kind
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const std::string name = r.benchmark_name();
      times[name.substr(0, name.find('/'))].push_back(r.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // "WHAT: R fastest runs, R medians" and `goal`, for the times of kind `over`
  // against those of `base`; nothing when either kind has none.
  void print_ratio(const std::string& over, const std::string& base, const char* what,
                   const char* goal = "") {
    const auto& a = times[over];
    const auto& b = times[base];
    if (a.empty() || b.empty()) return;
    std::printf("%s: %.2f fastest runs, %.2f medians%s\n", what, fastest(a) / fastest(b),
                median(a) / median(b), goal);
  }
};

}  // namespace bench
