// A 50-node behaviour tree instantiated from its definitions and popped,
// from the instance's node pools, against the same nodes from
// std::allocator on the C library's malloc. The mimalloc row runs the
// allocator row in a program of its own (peer_allocators/), whose malloc
// mimalloc replaces.
#include "bench/bt_tree_bench.h"

#include "foundation/memory/block_pool.h"

namespace {

BlockPool* g_btBenchPool = nullptr;
void* BTBenchPoolAlloc() { return BlockPool_Alloc(g_btBenchPool); }
void BTBenchPoolFree(void* block) { BlockPool_Free(g_btBenchPool, block); }

void BM_BTTreeFromPools(benchmark::State& state) {
  BTInstance_RegisterNodeSizes();
  g_btBenchPool = BTInstance_PoolForSize(sizeof(BTBoundNode));
  BTBench_Row(state, &BTBenchPoolAlloc, &BTBenchPoolFree);
}
BENCHMARK(BM_BTTreeFromPools);

void BM_BTTreeFromStdAllocator(benchmark::State& state) { BTBench_Row(state, &BTBench_StdAlloc, &BTBench_StdFree); }
BENCHMARK(BM_BTTreeFromStdAllocator);

}  // namespace
