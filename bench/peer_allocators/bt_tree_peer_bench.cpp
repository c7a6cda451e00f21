// The behaviour-tree allocator row in a process whose malloc is replaced by
// a peer allocator (linked into this program only).
#include "bench/bt_tree_bench.h"

namespace {
void BM_BTTreeFromPeerAllocator(benchmark::State& state) { BTBench_Row(state, &BTBench_StdAlloc, &BTBench_StdFree); }
BENCHMARK(BM_BTTreeFromPeerAllocator);
}  // namespace
