// Task system costs against plain standard-library baselines and, when the
// build provides it (ORVEX_BENCH_TBB), oneTBB on the same work:
// submit-to-complete latency of an empty job (from one thread, and from
// several threads at once), and a parallel loop over 4096 small items with
// batches of one item on 1..N workers. Each item's work is private (its
// result goes to its own slot), so nothing but the loop machinery is shared.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "foundation/tasks/task_system.h"
#include "platform/thread.h"

#if defined(ORVEX_BENCH_TBB) && ORVEX_BENCH_TBB
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_group.h>
#endif

namespace {

class EmptyJob : public Job {
 public:
  ~EmptyJob() override { Job_WaitBeforeDestroy(this); }
  void Run() override {}
  void Prepare() override {}
};

struct System {
  explicit System(uint32_t workers) {
    PlatThread_OverrideHardwareThreads(workers + 1);
    TaskSystem_Init();
  }
  ~System() {
    TaskSystem_Shutdown();
    PlatThread_OverrideHardwareThreads(0);
  }
};

// What the submissions cost the system, per submission: the entries their
// waiter took back (it ran the job itself), the worker wake-ups (system
// calls) and the waiter's sleeps.
void CountPerIteration(benchmark::State& state, int threads = 1) {
  const TaskSystemCounters c = TaskSystem_Counters();
  const double n = double(state.iterations() ? state.iterations() : 1) * threads;
  state.counters["posted"] = double(c.entriesPosted) / n;
  state.counters["takenBack"] = double(c.entriesTakenBack) / n;
  state.counters["wakeups"] = double(c.wakeups) / n;
  state.counters["waiterSleeps"] = double(c.waiterSleeps) / n;
}

// One worker per processor the run may use, less the submitter: the
// processors of its affinity (./bench.sh pins the programs to a few), as
// oneTBB sizes its pool; more workers than those would only take turns
// with the submitters.
uint32_t MaxWorkers() {
  uint32_t hw = std::thread::hardware_concurrency();
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) hw = uint32_t(CPU_COUNT(&set));
  return hw > 1 ? hw - 1 : 1;
}

void Bench_EmptyJobLatency(benchmark::State& state) {
  System sys(MaxWorkers() < 2 ? 2 : MaxWorkers());
  EmptyJob job;
  TaskSystem_ResetCounters();
  for (auto _ : state) {
    TaskSystem_Submit(&job);
    Job_Wait(&job);
  }
  CountPerIteration(state);
}
BENCHMARK(Bench_EmptyJobLatency);

// Several threads submitting and waiting for jobs of their own at once.
System* g_submitSystem = nullptr;
void Bench_SubmitFromThreads(benchmark::State& state) {
  if (state.thread_index() == 0) {
    g_submitSystem = new System(MaxWorkers() < 2 ? 2 : MaxWorkers());
    TaskSystem_ResetCounters();
  }
  EmptyJob job;
  for (auto _ : state) {
    TaskSystem_Submit(&job);
    Job_Wait(&job);
  }
  if (state.thread_index() == 0) {
    // Every thread's submissions, per submission.
    CountPerIteration(state, state.threads());
    delete g_submitSystem;
    g_submitSystem = nullptr;
  }
}
BENCHMARK(Bench_SubmitFromThreads)->Threads(2)->Threads(4)->UseRealTime();

void Bench_EmptyAsyncLatency(benchmark::State& state) {
  for (auto _ : state) {
    std::future<void> f = std::async(std::launch::async, [] {});
    f.get();
  }
}
BENCHMARK(Bench_EmptyAsyncLatency);

// A small amount of work per item so the loop is not all overhead; each
// item writes its own result.
struct ItemResults {
  std::vector<uint64_t> out = std::vector<uint64_t>(4096);
};

void Work(uint32_t start, uint32_t count, uint32_t, void* user) {
  uint64_t* out = static_cast<ItemResults*>(user)->out.data();
  for (uint32_t i = start; i < start + count; i++) {
    uint64_t x = i;
    for (int k = 0; k < 200; k++) x = x * 6364136223846793005ull + 1442695040888963407ull;
    out[i] = x >> 60;
  }
}

void Bench_ParallelForBatch1(benchmark::State& state) {
  uint32_t workers = uint32_t(state.range(0));
  System sys(workers);
  ItemResults sum;
  const uint32_t items = 4096;
  for (auto _ : state) {
    ParallelForJob job(items, &Work, &sum);
    TaskSystem_Submit(&job);
    Job_Wait(&job);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * items);
}
BENCHMARK(Bench_ParallelForBatch1)->DenseRange(1, 8)->UseRealTime();

// Baseline: one std::thread per worker claiming items from a shared counter,
// started and joined per loop.
void Bench_StdThreadLoop(benchmark::State& state) {
  uint32_t workers = uint32_t(state.range(0));
  ItemResults sum;
  const uint32_t items = 4096;
  for (auto _ : state) {
    std::atomic<uint32_t> next{0};
    std::vector<std::thread> threads;
    for (uint32_t w = 0; w < workers; w++) threads.emplace_back([&] {
      for (uint32_t i; (i = next.fetch_add(1)) < items;) Work(i, 1, items, &sum);
    });
    for (auto& t : threads) t.join();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * items);
}
BENCHMARK(Bench_StdThreadLoop)->DenseRange(1, 8)->UseRealTime();

#if defined(ORVEX_BENCH_TBB) && ORVEX_BENCH_TBB
void Bench_TbbEmptyTaskLatency(benchmark::State& state) {
  oneapi::tbb::task_group group;
  for (auto _ : state) {
    group.run([] {});
    group.wait();
  }
}
BENCHMARK(Bench_TbbEmptyTaskLatency);

void Bench_TbbSubmitFromThreads(benchmark::State& state) {
  oneapi::tbb::task_group group;
  for (auto _ : state) {
    group.run([] {});
    group.wait();
  }
}
BENCHMARK(Bench_TbbSubmitFromThreads)->Threads(2)->Threads(4)->UseRealTime();

// The same loop with grain size 1; the calling thread takes part as the
// waiter does in Job_Wait, so it is allowed one thread more than workers.
void Bench_TbbParallelForBatch1(benchmark::State& state) {
  uint32_t workers = uint32_t(state.range(0));
  oneapi::tbb::global_control limit(oneapi::tbb::global_control::max_allowed_parallelism, workers + 1);
  ItemResults sum;
  const uint32_t items = 4096;
  for (auto _ : state) {
    oneapi::tbb::parallel_for(
        oneapi::tbb::blocked_range<uint32_t>(0, items, 1),
        [&](const oneapi::tbb::blocked_range<uint32_t>& r) {
          Work(r.begin(), uint32_t(r.size()), items, &sum);
        },
        oneapi::tbb::simple_partitioner());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * items);
}
BENCHMARK(Bench_TbbParallelForBatch1)->DenseRange(1, 8)->UseRealTime();
#endif

}  // namespace
