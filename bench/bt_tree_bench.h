// The work of the behaviour-tree benchmarks: a 50-node tree (a root with
// seven children of six children each) made from its definitions and torn
// down, with blocks from the instance's node pools or from a general-purpose
// allocator; node class, links and binding are the same.
#pragma once
#include <memory>
#include <new>

#include <benchmark/benchmark.h>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_owner.h"

constexpr uint32_t kBTBenchType = 60101;
constexpr int kBTBenchNodes = 50;

// The definition tree: 1 + 7 + 42 = 50 nodes.
inline BTDefNode* BTBench_Definitions() {
  BTDefNode* root = new BTDefNode(1, kBTBenchType);
  for (int i = 0; i < 7; ++i) {
    BTDefNode* mid = new BTDefNode(1, kBTBenchType);
    BTDefNode_AddChild(root, mid);
    for (int j = 0; j < 6; ++j) BTDefNode_AddChild(mid, new BTDefNode(1, kBTBenchType));
  }
  return root;
}

using BTBenchAllocFn = void* (*)();
using BTBenchFreeFn = void (*)(void* block);

// Makes the runtime tree of the definitions with blocks from alloc, links
// and binds it, then destroys it children first: the instance's own
// instantiation with the allocator swapped.
inline void BTBench_Row(benchmark::State& state, BTBenchAllocFn alloc, BTBenchFreeFn release) {
  BTOwner owner;
  BTInstance instance(&owner);
  BTDefNode* defs = BTBench_Definitions();
  BTBoundNode* nodes[kBTBenchNodes];
  for (auto _ : state) {
    int n = 0;
    BTBoundNode* root = new (alloc()) BTBoundNode(&instance, kBTBenchType);
    nodes[n++] = root;
    for (BTDefNode* m = defs->firstChild; m; m = m->nextSibling) {
      BTBoundNode* mid = new (alloc()) BTBoundNode(&instance, kBTBenchType);
      nodes[n++] = mid;
      BTNode_LinkChild(root, mid);
      for (BTDefNode* l = m->firstChild; l; l = l->nextSibling) {
        BTBoundNode* leaf = new (alloc()) BTBoundNode(&instance, kBTBenchType);
        nodes[n++] = leaf;
        BTNode_LinkChild(mid, leaf);
        leaf->SetTreeId(1);
        leaf->Bind(l);
      }
      mid->SetTreeId(1);
      mid->Bind(m);
    }
    root->SetTreeId(1);
    root->Bind(defs);
    benchmark::DoNotOptimize(root);
    // Unlinked first so that no destructor walks into another's memory.
    for (int i = n - 1; i >= 0; --i) {
      nodes[i]->firstChild = nullptr;
      nodes[i]->~BTBoundNode();
      release(nodes[i]);
    }
  }
  delete defs;
}

// std::allocator (operator new, hence the process's malloc).
inline void* BTBench_StdAlloc() { return std::allocator<BTBoundNode>().allocate(1); }
inline void BTBench_StdFree(void* block) { std::allocator<BTBoundNode>().deallocate(static_cast<BTBoundNode*>(block), 1); }
