// Block pool alloc/free pairs against the C library's malloc/free (this
// program runs on the C library's malloc: peer allocators that replace it
// have programs of their own), for the block sizes of the shared pools.
// Pairs run with a few blocks held (the common case: the first chunk has
// room) and as bursts that fill and empty a chunk (which makes and releases
// chunks).
//
// Every row makes its own conditions: a fresh pool, and for the
// "_ThreadsAlive" rows two parked threads for the row's duration, the case
// the program is in. The "_Shared" rows run the pair on two threads at once
// on one pool (the lock's contended path) against malloc on two threads.
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_threads.h"
#include "foundation/memory/block_pool.h"
#include "foundation/memory/heap.h"

namespace {

constexpr int kHeld = 16;

uint64_t BlocksFor(uint64_t size) { return size <= 8 ? 2048 : size <= 16 ? 1024 : 128; }

void PoolPairLoop(benchmark::State& state, BlockPool* pool) {
  void* held[kHeld];
  for (void*& h : held) h = BlockPool_Alloc(pool);  // keep the chunk alive
  for (auto _ : state) {
    void* p = BlockPool_Alloc(pool);
    benchmark::DoNotOptimize(p);
    BlockPool_Free(pool, p);
  }
  for (void* h : held) BlockPool_Free(pool, h);
}

void MallocPairLoop(benchmark::State& state, size_t size) {
  void* held[kHeld];
  for (void*& h : held) h = std::malloc(size);
  for (auto _ : state) {
    void* p = std::malloc(size);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
  for (void* h : held) std::free(h);
}

void BM_PoolPair(benchmark::State& state) {
  const uint64_t size = uint64_t(state.range(0));
  BlockPool pool(BlocksFor(size), size);
  PoolPairLoop(state, &pool);
}

void BM_PoolPair_ThreadsAlive(benchmark::State& state) {
  BenchThreadsAlive alive;
  BM_PoolPair(state);
}

void BM_MallocPair(benchmark::State& state) { MallocPairLoop(state, size_t(state.range(0))); }

void BM_MallocPair_ThreadsAlive(benchmark::State& state) {
  BenchThreadsAlive alive;
  MallocPairLoop(state, size_t(state.range(0)));
}

// Two threads on one pool: the bias is withdrawn and the pool settles on
// its mutex.
BlockPool g_sharedBenchPool(128, 32);
void BM_PoolPair_Shared(benchmark::State& state) { PoolPairLoop(state, &g_sharedBenchPool); }
void BM_MallocPair_Shared(benchmark::State& state) { MallocPairLoop(state, 32); }

void BM_PoolBurst_ThreadsAlive(benchmark::State& state) {
  BenchThreadsAlive alive;
  const uint64_t size = uint64_t(state.range(0));
  const int burst = int(state.range(1));
  BlockPool pool(BlocksFor(size), size);
  std::vector<void*> blocks(static_cast<size_t>(burst));
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i) blocks[size_t(i)] = BlockPool_Alloc(&pool);
    benchmark::DoNotOptimize(blocks.data());
    for (int i = burst - 1; i >= 0; --i) BlockPool_Free(&pool, blocks[size_t(i)]);
  }
  state.SetItemsProcessed(state.iterations() * burst);
}

void BM_MallocBurst_ThreadsAlive(benchmark::State& state) {
  BenchThreadsAlive alive;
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
void BM_HeapPair_ThreadsAlive(benchmark::State& state) {
  BenchThreadsAlive alive;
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

}  // namespace

BENCHMARK(BM_PoolPair)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_MallocPair)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_PoolPair_ThreadsAlive)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_MallocPair_ThreadsAlive)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_HeapPair_ThreadsAlive)->Arg(16)->Arg(256);
BENCHMARK(BM_PoolBurst_ThreadsAlive)->Args({32, 128})->Args({16, 1024});
BENCHMARK(BM_MallocBurst_ThreadsAlive)->Args({32, 128})->Args({16, 1024});
BENCHMARK(BM_PoolPair_Shared)->Threads(2)->UseRealTime();
BENCHMARK(BM_MallocPair_Shared)->Threads(2)->UseRealTime();
