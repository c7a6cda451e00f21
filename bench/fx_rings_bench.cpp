// The effects' command and transform rings: 1 to 8 producer threads push
// records while the first thread (the main thread's role) also drains
// them, against a general lock-free multi-producer queue when it is
// installed (libconcurrentqueue-dev).
#include <benchmark/benchmark.h>

#include "render/effects/base/fx_system.h"

#if __has_include(<concurrentqueue/moodycamel/concurrentqueue.h>)
#include <concurrentqueue/moodycamel/concurrentqueue.h>
#define ORVEX_BENCH_CQ 1
#elif __has_include(<concurrentqueue/concurrentqueue.h>)
#include <concurrentqueue/concurrentqueue.h>
#define ORVEX_BENCH_CQ 1
#endif

namespace {

template <class Record>
FxRing<Record>* SharedRing(uint32_t slots) {
  static FxRing<Record> ring;
  static bool made = (FxRing_Init(&ring, slots, Record{}), true);
  (void)made;
  return &ring;
}

template <class Record>
void DrainAll(FxRing<Record>* ring) {
  Record r;
  while (FxRing_Pop(ring, &r)) benchmark::DoNotOptimize(r);
}

template <class Record>
void RingRow(benchmark::State& state, Record record) {
  FxRing<Record>* ring = SharedRing<Record>(1024);
  const bool drainer = state.thread_index() == 0;
  // A full ring refuses the record, as the effects' producers see it; only
  // the drainer retries after emptying it.
  for (auto _ : state) {
    if (!FxRing_Push(ring, record) && drainer) {
      DrainAll(ring);
      FxRing_Push(ring, record);
    }
    if (drainer && (state.iterations() & 63) == 0) DrainAll(ring);
  }
  if (drainer) DrainAll(ring);
  state.SetItemsProcessed(state.iterations());
}

void BM_FxCommandRing(benchmark::State& state) { RingRow<FxCommand>(state, FxCommand_Make(7, 2)); }
void BM_FxTransformRing(benchmark::State& state) {
  FxTransformRequest r;
  r.effectId = 7;
  r.position = Vec3{1, 2, 3};
  RingRow<FxTransformRequest>(state, r);
}
BENCHMARK(BM_FxCommandRing)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_FxTransformRing)->ThreadRange(1, 8)->UseRealTime();

#ifdef ORVEX_BENCH_CQ
// The same rows through the general queue (unbounded; the drainer keeps it
// as short as the ring).
template <class Record>
void QueueRow(benchmark::State& state, Record record) {
  static moodycamel::ConcurrentQueue<Record> queue(1024);
  const bool drainer = state.thread_index() == 0;
  Record out;
  for (auto _ : state) {
    queue.enqueue(record);
    if (drainer && (state.iterations() & 63) == 0)
      while (queue.try_dequeue(out)) benchmark::DoNotOptimize(out);
  }
  if (drainer)
    while (queue.try_dequeue(out)) benchmark::DoNotOptimize(out);
  state.SetItemsProcessed(state.iterations());
}
void BM_ConcurrentQueueCommands(benchmark::State& state) { QueueRow<FxCommand>(state, FxCommand_Make(7, 2)); }
void BM_ConcurrentQueueTransforms(benchmark::State& state) {
  FxTransformRequest r;
  r.effectId = 7;
  QueueRow<FxTransformRequest>(state, r);
}
BENCHMARK(BM_ConcurrentQueueCommands)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_ConcurrentQueueTransforms)->ThreadRange(1, 8)->UseRealTime();
#endif

}  // namespace
