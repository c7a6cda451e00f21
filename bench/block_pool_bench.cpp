// Block pool alloc/free pairs against the C library's malloc/free (and
// mimalloc when it is installed), for the
// block sizes of the shared pools. Pairs run with a few blocks held (the
// common case: the first chunk has room) and as bursts that fill and empty
// a chunk (which makes and releases chunks).
#include <cstdlib>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#ifdef ORVEX_BENCH_MIMALLOC
#include <mimalloc.h>
#endif

#include "foundation/memory/block_pool.h"
#include "foundation/memory/heap.h"

namespace {

constexpr int kHeld = 16;

void BM_PoolPair(benchmark::State& state) {
  const uint64_t size = uint64_t(state.range(0));
  BlockPool pool(size <= 8 ? 2048 : size <= 16 ? 1024 : 128, size);
  void* held[kHeld];
  for (void*& h : held) h = BlockPool_Alloc(&pool);  // keep the chunk alive
  for (auto _ : state) {
    void* p = BlockPool_Alloc(&pool);
    benchmark::DoNotOptimize(p);
    BlockPool_Free(&pool, p);
  }
  for (void* h : held) BlockPool_Free(&pool, h);
}

void BM_MallocPair(benchmark::State& state) {
  const size_t size = size_t(state.range(0));
  void* held[kHeld];
  for (void*& h : held) h = std::malloc(size);
  for (auto _ : state) {
    void* p = std::malloc(size);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
  for (void* h : held) std::free(h);
}

void BM_PoolBurst(benchmark::State& state) {
  const uint64_t size = uint64_t(state.range(0));
  const int burst = int(state.range(1));
  BlockPool pool(size <= 8 ? 2048 : size <= 16 ? 1024 : 128, size);
  std::vector<void*> blocks(static_cast<size_t>(burst));
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i) blocks[size_t(i)] = BlockPool_Alloc(&pool);
    benchmark::DoNotOptimize(blocks.data());
    for (int i = burst - 1; i >= 0; --i) BlockPool_Free(&pool, blocks[size_t(i)]);
  }
  state.SetItemsProcessed(state.iterations() * burst);
}

void BM_MallocBurst(benchmark::State& state) {
  const size_t size = size_t(state.range(0));
  const int burst = int(state.range(1));
  std::vector<void*> blocks(static_cast<size_t>(burst));
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i) blocks[size_t(i)] = std::malloc(size);
    benchmark::DoNotOptimize(blocks.data());
    for (int i = burst - 1; i >= 0; --i) std::free(blocks[size_t(i)]);
  }
  state.SetItemsProcessed(state.iterations() * burst);
}

// The engine heap against the C library it sits on: the difference is the
// cost of the live-block count and the failure hook.
void BM_HeapPair(benchmark::State& state) {
  const uint64_t size = uint64_t(state.range(0));
  void* held[kHeld];
  for (void*& h : held) h = Heap_Alloc(size);
  for (auto _ : state) {
    void* p = Heap_Alloc(size);
    benchmark::DoNotOptimize(p);
    Heap_Free(p);
  }
  for (void* h : held) Heap_Free(h);
}

#ifdef ORVEX_BENCH_MIMALLOC
void BM_MimallocPair(benchmark::State& state) {
  const size_t size = size_t(state.range(0));
  void* held[kHeld];
  for (void*& h : held) h = mi_malloc(size);
  for (auto _ : state) {
    void* p = mi_malloc(size);
    benchmark::DoNotOptimize(p);
    mi_free(p);
  }
  for (void* h : held) mi_free(h);
}

void BM_MimallocBurst(benchmark::State& state) {
  const size_t size = size_t(state.range(0));
  const int burst = int(state.range(1));
  std::vector<void*> blocks(static_cast<size_t>(burst));
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i) blocks[size_t(i)] = mi_malloc(size);
    benchmark::DoNotOptimize(blocks.data());
    for (int i = burst - 1; i >= 0; --i) mi_free(blocks[size_t(i)]);
  }
  state.SetItemsProcessed(state.iterations() * burst);
}
#endif

// The same pairs once the process has started a second thread: the C
// library and the pool's lock then need locked instructions. Registered
// last, since the process stays multi-threaded from here on.
void BM_PoolPairMultiThreadedProcess(benchmark::State& state) {
  std::thread([] {}).join();
  BM_PoolPair(state);
}

void BM_HeapPairMultiThreadedProcess(benchmark::State& state) {
  std::thread([] {}).join();
  BM_HeapPair(state);
}

void BM_MallocPairMultiThreadedProcess(benchmark::State& state) {
  std::thread([] {}).join();
  BM_MallocPair(state);
}

}  // namespace

BENCHMARK(BM_PoolPair)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_MallocPair)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_HeapPair)->Arg(16)->Arg(256);
BENCHMARK(BM_PoolBurst)->Args({8, 2048})->Args({16, 1024})->Args({32, 128})->Args({32, 1024});
BENCHMARK(BM_MallocBurst)->Args({8, 2048})->Args({16, 1024})->Args({32, 128})->Args({32, 1024});
#ifdef ORVEX_BENCH_MIMALLOC
BENCHMARK(BM_MimallocPair)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_MimallocBurst)->Args({8, 2048})->Args({16, 1024})->Args({32, 128})->Args({32, 1024});
#endif
BENCHMARK(BM_PoolPairMultiThreadedProcess)->Arg(8)->Arg(32);
BENCHMARK(BM_HeapPairMultiThreadedProcess)->Arg(16);
BENCHMARK(BM_MallocPairMultiThreadedProcess)->Arg(16);
