// Block pool alloc/free pairs against the C library's malloc/free, for the
// block sizes of the shared pools. Pairs run with a few blocks held (the
// common case: the first chunk has room) and as bursts that fill and empty
// a chunk (which makes and releases chunks).
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/block_pool.h"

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

}  // namespace

BENCHMARK(BM_PoolPair)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_MallocPair)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_PoolBurst)->Args({8, 2048})->Args({16, 1024})->Args({32, 128})->Args({32, 1024});
BENCHMARK(BM_MallocBurst)->Args({8, 2048})->Args({16, 1024})->Args({32, 128})->Args({32, 1024});
