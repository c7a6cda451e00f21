// The main of every benchmark program: each benchmark's repetitions are
// capped by wall time, not by count alone.
//
// A first pass runs every benchmark (of --benchmark_filter) once, timing the
// whole of it: its set-up, the iteration-count probing and the repetition.
// Then each benchmark gets as many repetitions in all as fit in its budget
// at that cost (BENCH_SECONDS, default 3 s), at least one and at most
// BENCH_REPS (default 5; --benchmark_repetitions=N overrides it); the rest
// are run in one go, so that the library probes the iteration count once
// more and repeats with it. A benchmark whose pass is short thus keeps three
// or more repetitions, one whose pass alone spends the budget keeps one.
//
// The console shows every repetition as it ends and then each benchmark's
// median, mean and standard deviation of its time an iteration over all its
// repetitions; --benchmark_out=FILE writes the repetitions and those
// aggregates as JSON, in the library's own format. --benchmark_list_tests
// and the other library flags behave as usual.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using Run = benchmark::BenchmarkReporter::Run;
using Clock = std::chrono::steady_clock;

double EnvSeconds(const char* name, double fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  double d = std::strtod(v, &end);
  if (end == v || *end || !(d >= 0.0) || d > 1e6) {
    std::fprintf(stderr, "%s=\"%s\" is not a number of seconds from 0 to 1000000; using %g\n", name, v, fallback);
    return fallback;
  }
  return d;
}

int ParseCount(const char* what, const char* v, int fallback) {
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  if (end == v || *end || n < 1 || n > 1000) {
    std::fprintf(stderr, "%s=\"%s\" is not a count from 1 to 1000; using %d\n", what, v, fallback);
    return fallback;
  }
  return int(n);
}

// One benchmark's repetitions so far, in the order the first pass met it.
struct Entry {
  std::string name;
  std::vector<Run> runs;
  double seconds = 0.0;  // wall time of all its passes
  bool failed = false;
};

// Forwards the library's reports to the console (its context once, the
// repetitions as they come, not the library's own aggregates of a pass) and
// keeps each benchmark's repetitions and wall time.
class Collector : public benchmark::BenchmarkReporter {
 public:
  Collector(benchmark::BenchmarkReporter* display, benchmark::BenchmarkReporter* file)
      : display_(display), file_(file) {}

  bool ReportContext(const Context& context) override {
    last_ = Clock::now();
    if (context_reported_) return true;
    context_reported_ = true;
    if (file_) file_->ReportContext(context);
    // The first pass runs one repetition: the names' column must also hold
    // the aggregates' suffixes that follow.
    Context wider = context;
    wider.name_field_width += std::strlen("_stddev");
    return display_->ReportContext(wider);
  }

  void ReportRuns(const std::vector<Run>& reports) override {
    Clock::time_point now = Clock::now();
    double spent = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    std::vector<Run> shown;
    for (const Run& r : reports) {
      if (r.run_type != Run::RT_Iteration) continue;
      shown.push_back(r);
      Entry& e = Find(r.benchmark_name());
      e.runs.push_back(r);
      e.failed = e.failed || r.error_occurred;
    }
    if (!shown.empty()) Find(shown.front().benchmark_name()).seconds += spent;
    if (!shown.empty()) display_->ReportRuns(shown);
  }

  void Finalize() override {}

  std::vector<Entry>& entries() { return entries_; }

 private:
  Entry& Find(const std::string& name) {
    auto it = index_.find(name);
    if (it != index_.end()) return entries_[it->second];
    index_[name] = entries_.size();
    entries_.push_back(Entry{name, {}, 0.0, false});
    return entries_.back();
  }

  benchmark::BenchmarkReporter* display_;
  benchmark::BenchmarkReporter* file_;
  bool context_reported_ = false;
  Clock::time_point last_ = Clock::now();
  std::vector<Entry> entries_;
  std::map<std::string, size_t> index_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double Mean(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return s / double(v.size());
}

double StdDev(const std::vector<double>& v) {
  if (v.size() < 2) return 0.0;
  double m = Mean(v), s = 0.0;
  for (double x : v) s += (x - m) * (x - m);
  return std::sqrt(s / double(v.size() - 1));
}

// The median, mean and standard deviation of the repetitions' time an
// iteration (the passes may have run different iteration counts) and of
// their counters, as the library's aggregates are laid out.
std::vector<Run> Aggregates(const std::vector<Run>& runs) {
  std::vector<Run> out;
  if (runs.size() < 2) return out;
  struct Stat {
    const char* name;
    double (*fn)(const std::vector<double>&);
  };
  static const Stat kStats[] = {{"median", [](const std::vector<double>& v) { return Median(v); }},
                                {"mean", Mean},
                                {"stddev", StdDev}};
  std::vector<double> real, cpu;
  for (const Run& r : runs) {
    double iters = double(std::max<benchmark::IterationCount>(r.iterations, 1));
    real.push_back(r.real_accumulated_time / iters);
    cpu.push_back(r.cpu_accumulated_time / iters);
  }
  const Run& last = runs.back();
  for (const Stat& s : kStats) {
    Run a = last;
    a.run_type = Run::RT_Aggregate;
    a.aggregate_name = s.name;
    a.aggregate_unit = benchmark::kTime;
    a.repetitions = int64_t(runs.size());
    a.repetition_index = Run::no_repetition_index;
    a.real_accumulated_time = s.fn(real) * double(a.iterations);
    a.cpu_accumulated_time = s.fn(cpu) * double(a.iterations);
    for (auto& [key, counter] : a.counters) {
      std::vector<double> values;
      for (const Run& r : runs) {
        auto it = r.counters.find(key);
        if (it != r.counters.end()) values.push_back(it->second.value);
      }
      counter.value = s.fn(values);
    }
    out.push_back(a);
  }
  return out;
}

// The benchmark's name as a filter that matches it alone (the library's
// filters are extended regular expressions).
std::string ExactFilter(const std::string& name) {
  std::string f = "^";
  for (char c : name) {
    if (std::strchr(".[]()*+?{}|^$\\", c)) f += '\\';
    f += c;
  }
  return f + "$";
}

void SetRepetitions(const char* program, int n) {
  std::string flag = "--benchmark_repetitions=" + std::to_string(n);
  std::vector<char*> argv = {const_cast<char*>(program), flag.data(), nullptr};
  int argc = 2;
  benchmark::Initialize(&argc, argv.data());
}

bool StartsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

}  // namespace

int main(int argc, char** argv) {
  int most = 5;
  if (const char* v = std::getenv("BENCH_REPS"); v && *v) most = ParseCount("BENCH_REPS", v, most);
  double budget = EnvSeconds("BENCH_SECONDS", 3.0);
  std::string out_path, out_format = "json";
  bool list = false;
  // The flags this main takes over; the rest go to the library.
  std::vector<std::string> keep = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (StartsWith(a, "--benchmark_repetitions=")) {
      most = ParseCount("--benchmark_repetitions", a + std::strlen("--benchmark_repetitions="), most);
    } else if (StartsWith(a, "--benchmark_out=")) {
      out_path = a + std::strlen("--benchmark_out=");
    } else if (StartsWith(a, "--benchmark_out_format=")) {
      out_format = a + std::strlen("--benchmark_out_format=");
    } else if (StartsWith(a, "--benchmark_report_aggregates_only") ||
               StartsWith(a, "--benchmark_display_aggregates_only")) {
      // Every repetition is shown and written; the aggregates follow them.
    } else {
      if (std::strcmp(a, "--benchmark_list_tests") == 0 || std::strcmp(a, "--benchmark_list_tests=true") == 0)
        list = true;
      keep.push_back(a);
    }
  }
  keep.push_back("--benchmark_repetitions=1");
  std::vector<char*> args;
  for (std::string& s : keep) args.push_back(s.data());
  args.push_back(nullptr);
  int n = int(keep.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  if (list) {
    benchmark::RunSpecifiedBenchmarks();
    return 0;
  }
  if (out_format != "json") {
    std::fprintf(stderr, "--benchmark_out_format=%s: only json is written\n", out_format.c_str());
    return 1;
  }
  std::ofstream out_file;
  benchmark::JSONReporter json;
  if (!out_path.empty()) {
    out_file.open(out_path);
    if (!out_file) {
      std::fprintf(stderr, "cannot write %s\n", out_path.c_str());
      return 1;
    }
    json.SetOutputStream(&out_file);
    json.SetErrorStream(&std::cerr);
  }
  benchmark::ConsoleReporter console(benchmark::ConsoleReporter::OO_Tabular);
  Collector collector(&console, out_path.empty() ? nullptr : &json);

  Clock::time_point start = Clock::now();
  benchmark::RunSpecifiedBenchmarks(&collector);
  // The entries grow no further: the later passes match one benchmark each.
  size_t count = collector.entries().size();
  for (size_t i = 0; i < count; ++i) {
    Entry& e = collector.entries()[i];
    if (e.failed || e.runs.empty()) continue;
    // A pass of the rest costs at most what the first pass cost a repetition.
    double each = std::max(e.seconds, 1e-6);
    int want = int(std::min<double>(most, std::max(1.0, std::floor(budget / each))));
    int more = want - int(e.runs.size());
    if (more < 1) continue;
    SetRepetitions(argv[0], more);
    benchmark::RunSpecifiedBenchmarks(&collector, ExactFilter(e.name));
  }
  double total = std::chrono::duration<double>(Clock::now() - start).count();

  size_t reps = 0;
  std::vector<const Entry*> capped;
  for (size_t i = 0; i < count; ++i) {
    const Entry& e = collector.entries()[i];
    // The passes numbered their repetitions each on its own.
    std::vector<Run> all = e.runs;
    for (size_t r = 0; r < all.size(); ++r) {
      all[r].repetition_index = int64_t(r);
      all[r].repetitions = int64_t(all.size());
    }
    std::vector<Run> aggregates = Aggregates(e.runs);
    if (!aggregates.empty()) console.ReportRuns(aggregates);
    all.insert(all.end(), aggregates.begin(), aggregates.end());
    if (!out_path.empty()) json.ReportRuns(all);
    reps += e.runs.size();
    if (int(e.runs.size()) < most && !e.failed) capped.push_back(&e);
  }
  if (!out_path.empty()) json.Finalize();
  console.Finalize();
  std::printf("%zu benchmarks, %zu repetitions in %.1f s (a benchmark's budget %.1f s, at most %d repetitions)\n",
              count, reps, total, budget, most);
  for (const Entry* e : capped)
    std::printf("  %s: %zu repetition%s in %.1f s\n", e->name.c_str(), e->runs.size(),
                e->runs.size() == 1 ? "" : "s", e->seconds);
  return 0;
}
