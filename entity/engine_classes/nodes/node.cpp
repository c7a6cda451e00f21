#include "entity/engine_classes/nodes/node.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "network/base/net_message.h"

namespace {
constexpr uint16_t kNodeMessageDestroy = 2;

// The search's view of the index, built beside it: the subtrees rooted at
// the bucket depth (six levels above the last, so up to 63 entries each)
// with their positions copied lane by lane in the subtree's own slot order
// (lane j holds local slot j, whose children are local slots 2j and 2j + 1;
// lane 0 and the lanes past the tree not a number); the box of each
// bucket's positions and of the subtree of each slot above them. Only built
// when every position is finite, so that passing over a subtree whose box is
// out of reach never leaves out an entry the plain walk would report.
constexpr uint32_t kBucketLevels = 6;
constexpr uint32_t kBucketLanes = 1u << kBucketLevels;
struct NodeIndexBox {
  float lo[4], hi[4];
};
struct NodeIndexBucket {
  NodeIndexBox box;
  float x[kBucketLanes], y[kBucketLanes], z[kBucketLanes];
  // Lanes 1 to 31 (the slots with children): the position on the lane's
  // split axis; lane 0 not a number.
  float split[kBucketLanes / 2];
};
// The levels above the buckets in blocks of up to four levels from the
// root down (the last block takes what is left): a block holds the
// positions of its up to 15 entries lane by lane (lane j local slot j, as
// in a bucket) and the boxes of the up to 16 subtrees below it (lane c the
// subtree of local slot 2^levels + c), so that one pass of a few vector
// steps tells which of its entries are answers and which subtrees below
// are in reach, and the walk through the block only reads those bits.
constexpr uint32_t kBlockLevels = 4;
constexpr uint32_t kBlockLanes = 1u << kBlockLevels;
constexpr uint32_t kBlockDepths = 32 / kBlockLevels + 1;
struct NodeIndexBlock {
  float x[kBlockLanes], y[kBlockLanes], z[kBlockLanes];
  // Lane j: local slot j's position on its split axis (not a number past
  // the block's entries).
  float split[kBlockLanes];
  float lo[3][kBlockLanes], hi[3][kBlockLanes];
};
struct NodeIndexView {
  NodeIndexBucket* buckets = nullptr;
  NodeIndexBox* boxes = nullptr;  // of the subtree of each slot above the buckets, by slot (0 unused)
  NodeIndexBlock* blocks = nullptr;
  uint32_t depth = 0;             // of the buckets' roots
  uint32_t count = 0;
  // The blocks from the root down: the first of topLevels levels (the
  // depth's remainder, or four), then four levels each, so that the last
  // block ends at the buckets. The blocks of the k-th depth start at
  // blockFirst[k], by root slot.
  uint32_t topLevels = 0;
  uint32_t blockFirst[kBlockDepths] = {};
};
// The module's state: the index and the search's view of it.
struct NodeIndexState {
  NodeIndex index;
  NodeIndexView view;
};
NodeIndexState g_nodes;

// For local slot j of a bucket, the lanes of its subtree.
using BucketMask = uint64_t;  // bit j for lane j
constexpr BucketMask BucketBelow(uint32_t j) {
  return j >= kBucketLanes ? 0u : (BucketMask(1) << j) | BucketBelow(2 * j) | BucketBelow(2 * j + 1);
}
struct BucketMasks {
  BucketMask below[kBucketLanes];
  constexpr BucketMasks() : below() {
    for (uint32_t j = 1; j < kBucketLanes; ++j) below[j] = BucketBelow(j);
  }
};
constexpr BucketMasks kBucketBelow;
// For a block of L levels (local slots 1 to 2^L - 1 its entries, 2^L to
// 2^(L+1) - 1 the subtrees below it), the local slots of local slot j's
// subtree, by L.
constexpr uint32_t BlockBelow(uint32_t j, uint32_t limit) {
  return j >= limit ? 0u : (uint32_t(1) << j) | BlockBelow(2 * j, limit) | BlockBelow(2 * j + 1, limit);
}
struct BlockMasks {
  uint32_t below[kBlockLevels + 1][2 * kBlockLanes];
  constexpr BlockMasks() : below() {
    for (uint32_t levels = 1; levels <= kBlockLevels; ++levels)
      for (uint32_t j = 1; j < (2u << levels); ++j) below[levels][j] = BlockBelow(j, 2u << levels);
  }
};
constexpr BlockMasks kBlockBelow;
// Up to this many answers in a bucket are put in order by their places;
// more by the walk.
constexpr uint32_t kBucketSortedAnswers = 8;

uint32_t SlotDepth(uint32_t slot) { return 31u - uint32_t(__builtin_clz(slot)); }

// Clears the alive byte of the node's entry, when it has one.
void NodeIndexForget(const Node* node) {
  for (uint32_t i = 0; i < g_nodes.index.count; ++i)
    if (g_nodes.index.entries[i].node == node) g_nodes.index.alive[i] = 0;
}

float NodeIndexAxis(const NodeIndexEntry* e, uint32_t axis) { return axis == 0 ? e->x : axis == 1 ? e->y : e->z; }

// Rearranges a[lo..hi] so that a[p] holds what sorting by the axis would put
// there, not-greater ones before it and not-smaller ones after it (Hoare
// partitioning around the last element of the range).
void NodeIndexSelect(NodeIndexEntry** a, int64_t lo, int64_t hi, int64_t p, uint32_t axis) {
  while (hi > lo) {
    const float pivot = NodeIndexAxis(a[hi], axis);
    int64_t i = lo - 1, j = hi;
    for (;;) {
      while (NodeIndexAxis(a[++i], axis) < pivot) {
      }
      while (j > lo && NodeIndexAxis(a[--j], axis) > pivot) {
      }
      if (i >= j) break;
      NodeIndexEntry* t = a[i];
      a[i] = a[j];
      a[j] = t;
    }
    NodeIndexEntry* t = a[i];
    a[i] = a[hi];
    a[hi] = t;
    if (i == p) return;
    if (i < p) lo = i + 1;
    else hi = i - 1;
  }
}

void NodeIndexBuildTree(NodeIndexEntry** a, int64_t lo, int64_t hi, uint32_t slot, uint32_t depth) {
  for (;;) {
    const int64_t m = hi - lo + 1;
    if (m <= 0) return;
    if (m == 1) {
      g_nodes.index.entries[slot - 1] = *a[lo];
      return;
    }
    int64_t d = 1;
    if (m >= 4)
      while (4 * d <= m) d *= 2;
    const int64_t p = 3 * d <= m ? lo + 2 * d - 1 : hi - d + 1;
    NodeIndexSelect(a, lo, hi, p, depth % 3);
    g_nodes.index.entries[slot - 1] = *a[p];
    NodeIndexBuildTree(a, lo, p - 1, 2 * slot, depth + 1);
    lo = p + 1;
    slot = 2 * slot + 1;
    ++depth;
  }
}

void NodeIndexView_Free() {
  Heap_Free(g_nodes.view.buckets);
  Heap_Free(g_nodes.view.boxes);
  Heap_Free(g_nodes.view.blocks);
  g_nodes.view = NodeIndexView{};
}

// Without memory, or with a position that is not finite, there is no view
// and the search walks the entries themselves.
void NodeIndexView_Build() {
  NodeIndexView_Free();
  const uint32_t n = g_nodes.index.count;
  if (n == 0) return;
  for (uint32_t i = 0; i < n; ++i) {
    const NodeIndexEntry& e = g_nodes.index.entries[i];
    if (!std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.z)) return;
  }
  const uint32_t height = SlotDepth(n) + 1;
  const uint32_t depth = height > kBucketLevels ? height - kBucketLevels : 0;
  const uint32_t first = 1u << depth;
  const uint32_t count = std::min(first, n - first + 1);
  auto* buckets = static_cast<NodeIndexBucket*>(Heap_AllocArray(sizeof(NodeIndexBucket), count));
  auto* boxes = static_cast<NodeIndexBox*>(Heap_AllocArray(sizeof(NodeIndexBox), first));
  if (!buckets || !boxes) {
    Heap_Free(buckets);
    Heap_Free(boxes);
    return;
  }
  const float none = std::numeric_limits<float>::quiet_NaN();
  for (uint32_t b = 0; b < count; ++b) {
    NodeIndexBucket& u = buckets[b];
    const uint32_t root = first + b;
    for (uint32_t a = 0; a < 3; ++a) {
      u.box.lo[a] = std::numeric_limits<float>::max();
      u.box.hi[a] = -std::numeric_limits<float>::max();
    }
    u.box.lo[3] = u.box.hi[3] = 0.0f;
    u.x[0] = u.y[0] = u.z[0] = none;
    for (float& f : u.split) f = none;
    for (uint32_t j = 1; j < kBucketLanes; ++j) {
      const uint32_t d = SlotDepth(j);
      const uint64_t slot = (uint64_t(root) << d) + (j - (1u << d));
      if (slot > n) {
        u.x[j] = u.y[j] = u.z[j] = none;
        continue;
      }
      const NodeIndexEntry& e = g_nodes.index.entries[slot - 1];
      const float at[3] = {e.x, e.y, e.z};
      u.x[j] = e.x;
      u.y[j] = e.y;
      u.z[j] = e.z;
      if (j < kBucketLanes / 2) {
        const uint32_t axis = (depth + d) % 3;
        u.split[j] = axis == 0 ? e.x : axis == 1 ? e.y : e.z;
      }
      for (uint32_t a = 0; a < 3; ++a) {
        u.box.lo[a] = std::min(u.box.lo[a], at[a]);
        u.box.hi[a] = std::max(u.box.hi[a], at[a]);
      }
    }
  }
  // The levels above the buckets are full: every slot below first has both
  // children, and its box is the union of theirs and its own position.
  boxes[0] = NodeIndexBox{};
  for (uint32_t slot = first; slot-- > 1;) {
    const NodeIndexEntry& e = g_nodes.index.entries[slot - 1];
    const NodeIndexBox& l = 2 * slot >= first ? buckets[2 * slot - first].box : boxes[2 * slot];
    const NodeIndexBox& r = 2 * slot + 1 >= first ? buckets[2 * slot + 1 - first].box : boxes[2 * slot + 1];
    const float at[3] = {e.x, e.y, e.z};
    NodeIndexBox& b = boxes[slot];
    for (uint32_t a = 0; a < 3; ++a) {
      b.lo[a] = std::min(std::min(l.lo[a], r.lo[a]), at[a]);
      b.hi[a] = std::max(std::max(l.hi[a], r.hi[a]), at[a]);
    }
    b.lo[3] = b.hi[3] = 0.0f;
  }
  NodeIndexView view;
  view.buckets = buckets;
  view.boxes = boxes;
  view.depth = depth;
  view.count = count;
  // The blocks: roots at depths 0, 4, 8, ... above the buckets' depth.
  uint32_t blocks = 0;
  view.topLevels = depth % kBlockLevels ? depth % kBlockLevels : kBlockLevels;
  for (uint32_t k = 0, rootDepth = 0; rootDepth < depth; rootDepth += k++ ? kBlockLevels : view.topLevels) {
    view.blockFirst[k] = blocks;
    blocks += 1u << rootDepth;
  }
  if (blocks) {
    view.blocks = static_cast<NodeIndexBlock*>(Heap_AllocArray(sizeof(NodeIndexBlock), blocks));
    if (!view.blocks) {
      Heap_Free(buckets);
      Heap_Free(boxes);
      return;
    }
  }
  const float far = std::numeric_limits<float>::infinity();
  for (uint32_t k = 0, rootDepth = 0; rootDepth < depth; rootDepth += k++ ? kBlockLevels : view.topLevels) {
    const uint32_t levels = k ? kBlockLevels : view.topLevels;
    for (uint32_t root = 1u << rootDepth; root < (2u << rootDepth); ++root) {
      NodeIndexBlock& u = view.blocks[view.blockFirst[k] + root - (1u << rootDepth)];
      for (uint32_t j = 0; j < kBlockLanes; ++j) {
        u.x[j] = u.y[j] = u.z[j] = u.split[j] = none;
        for (uint32_t a = 0; a < 3; ++a) {
          // Past the block's subtrees: never in reach.
          u.lo[a][j] = far;
          u.hi[a][j] = -far;
        }
      }
      for (uint32_t j = 1; j < (1u << levels); ++j) {
        const uint32_t d = SlotDepth(j);
        const NodeIndexEntry& e = g_nodes.index.entries[(root << d) + (j - (1u << d)) - 1];
        u.x[j] = e.x;
        u.y[j] = e.y;
        u.z[j] = e.z;
        const uint32_t axis = (rootDepth + d) % 3;
        u.split[j] = axis == 0 ? e.x : axis == 1 ? e.y : e.z;
      }
      for (uint32_t c = 0; c < (1u << levels); ++c) {
        const uint32_t slot = (root << levels) + c;
        const NodeIndexBox& b = slot >= first ? buckets[slot - first].box : boxes[slot];
        for (uint32_t a = 0; a < 3; ++a) {
          u.lo[a][c] = b.lo[a];
          u.hi[a][c] = b.hi[a];
        }
      }
    }
  }
  g_nodes.view = view;
}

float EntryAxis(const NodeIndexEntry& e, uint32_t axis) { return axis == 0 ? e.x : axis == 1 ? e.y : e.z; }

// The plain walk over the entries, with an explicit stack of slots.
void NodeIndexWalk(const float q[3], float r2, NodeIndexVisitFn visit, void* context) {
  const uint32_t n = g_nodes.index.count;
  uint32_t stack[64];
  uint32_t top = 0;
  if (n >= 1) stack[top++] = 1;
  while (top > 0) {
    const uint32_t slot = stack[--top];
    const NodeIndexEntry& e = g_nodes.index.entries[slot - 1];
    const float dx = e.x - q[0], dy = e.y - q[1], dz = e.z - q[2];
    if (dx * dx + dy * dy + dz * dz <= r2 && g_nodes.index.alive[slot - 1] && !visit(slot, context)) return;
    const uint32_t axis = SlotDepth(slot) % 3;
    const float diff = q[axis] - EntryAxis(e, axis);
    const uint32_t nearChild = diff < 0.0f ? 2 * slot : 2 * slot + 1;
    // A tree of 2^32 entries is 32 levels deep: the stack never fills.
    if ((nearChild ^ 1u) <= n && diff * diff <= r2) stack[top++] = nearChild ^ 1u;
    if (nearChild <= n) stack[top++] = nearChild;
  }
}

// Whether a box lies within reach of the point: the sum of its squared gaps
// on the three axes is at most the squared radius. Every entry inside lies at
// least as far on each axis, rounding included, so a box out of reach holds
// no answer.
inline bool NodeIndexBoxInReach(const NodeIndexBox& b, __m128 at, float r2) {
  const __m128 gap =
      _mm_max_ps(_mm_max_ps(_mm_sub_ps(_mm_loadu_ps(b.lo), at), _mm_sub_ps(at, _mm_loadu_ps(b.hi))), _mm_setzero_ps());
  alignas(16) float g[4];
  _mm_store_ps(g, _mm_mul_ps(gap, gap));
  return g[0] + g[1] + g[2] <= r2;
}

// The lanes of a bucket within reach of the point: the squared distances of
// all its lanes (the plain walk's sums, in its order, lane by lane), four
// lanes a step, or eight where the processor has the wider registers.
BucketMask NodeIndexBucketHits_Sse(const NodeIndexBucket& u, const float q[3], float r2) {
  const __m128 at[3] = {_mm_set1_ps(q[0]), _mm_set1_ps(q[1]), _mm_set1_ps(q[2])};
  const __m128 r = _mm_set1_ps(r2);
  BucketMask hits = 0;
  for (uint32_t k = 0; k < kBucketLanes; k += 4) {
    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(&u.x[k]), at[0]);
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(&u.y[k]), at[1]);
    const __m128 dz = _mm_sub_ps(_mm_loadu_ps(&u.z[k]), at[2]);
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    hits |= BucketMask(_mm_movemask_ps(_mm_cmple_ps(d2, r))) << k;
  }
  return hits;
}
#if defined(__x86_64__)
// No fused multiply-add here: the sums are rounded as the plain walk's.
__attribute__((target("avx2"))) BucketMask NodeIndexBucketHits_Avx2(const NodeIndexBucket& u, const float q[3],
                                                                    float r2) {
  const __m256 at[3] = {_mm256_set1_ps(q[0]), _mm256_set1_ps(q[1]), _mm256_set1_ps(q[2])};
  const __m256 r = _mm256_set1_ps(r2);
  BucketMask hits = 0;
  for (uint32_t k = 0; k < kBucketLanes; k += 8) {
    const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(&u.x[k]), at[0]);
    const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(&u.y[k]), at[1]);
    const __m256 dz = _mm256_sub_ps(_mm256_loadu_ps(&u.z[k]), at[2]);
    const __m256 d2 = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
    hits |= BucketMask(_mm256_movemask_ps(_mm256_cmp_ps(d2, r, _CMP_LE_OQ))) << k;
  }
  return hits;
}
#endif
using NodeIndexBucketHitsFn = BucketMask (*)(const NodeIndexBucket&, const float*, float);
NodeIndexBucketHitsFn NodeIndexBucketHits_Choose() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return NodeIndexBucketHits_Avx2;
#endif
  return NodeIndexBucketHits_Sse;
}
const NodeIndexBucketHitsFn NodeIndexBucketHits = NodeIndexBucketHits_Choose();

// Bit j (1 to 31) set when the point lies below lane j's split, so that
// its left child is the near one (the plain walk's choice, by the same
// subtraction). Lanes 4 to 31 lie four a level; lanes 1 to 3 are the first
// two levels.
uint32_t NodeIndexBucketNearLeft(const NodeIndexBucket& u, uint32_t rootDepth, const float q[3]) {
  static_assert(kBucketLevels == 6, "the lanes with children are the first five levels, 32 lanes");
  const float onLevel[5] = {q[rootDepth % 3], q[(rootDepth + 1) % 3], q[(rootDepth + 2) % 3], q[rootDepth % 3],
                            q[(rootDepth + 1) % 3]};
  const __m128 zero = _mm_setzero_ps();
  auto below = [&](uint32_t k, __m128 at) {
    return uint32_t(_mm_movemask_ps(_mm_cmplt_ps(_mm_sub_ps(at, _mm_loadu_ps(&u.split[k])), zero))) << k;
  };
  return below(0, _mm_setr_ps(0.0f, onLevel[0], onLevel[1], onLevel[1])) | below(4, _mm_set1_ps(onLevel[2])) |
         below(8, _mm_set1_ps(onLevel[3])) | below(12, _mm_set1_ps(onLevel[3])) | below(16, _mm_set1_ps(onLevel[4])) |
         below(20, _mm_set1_ps(onLevel[4])) | below(24, _mm_set1_ps(onLevel[4])) | below(28, _mm_set1_ps(onLevel[4]));
}

// One bucket of the view, its box in reach: the squared distances of all its
// lanes at once (the same sums as the plain walk's, so the same answers),
// then its answers in the plain walk's order. False when the visitor
// stopped the search.
bool NodeIndexBucketSearch(const NodeIndexBucket& u, uint32_t root, uint32_t rootDepth, const float q[3], float r2,
                           NodeIndexVisitFn visit, void* context) {
  const BucketMask hits = NodeIndexBucketHits(u, q, r2);
  if (hits == 0) return true;
  if ((hits & (hits - 1)) == 0) {
    // One answer: no order to settle.
    const uint32_t j = uint32_t(__builtin_ctzll(hits)), d = SlotDepth(j);
    const uint32_t slot = (root << d) + (j - (1u << d));
    return !g_nodes.index.alive[slot - 1] || visit(slot, context);
  }
  // The plain walk passes over a far subtree only when it holds no answer,
  // so its order restricted to the answers is the subtree's pre-order with
  // the near child first.
  const uint32_t nearLeft = NodeIndexBucketNearLeft(u, rootDepth, q);
  BucketMask past = hits;
  for (uint32_t i = 0; i < kBucketSortedAnswers && past; ++i) past &= past - 1;
  if (past) {
    uint32_t stack[kBucketLevels + 1];
    uint32_t top = 0;
    stack[top++] = 1;
    while (top > 0) {
      const uint32_t j = stack[--top];
      if (!(hits & kBucketBelow.below[j])) continue;
      const uint32_t d = SlotDepth(j);
      if (hits & (BucketMask(1) << j)) {
        const uint32_t slot = (root << d) + (j - (1u << d));
        if (g_nodes.index.alive[slot - 1] && !visit(slot, context)) return false;
      }
      if (2 * j >= kBucketLanes) continue;
      const uint32_t nearChild = (nearLeft >> j) & 1u ? 2 * j : 2 * j + 1;
      stack[top++] = nearChild ^ 1u;
      stack[top++] = nearChild;
    }
    return true;
  }
  // A few answers: each one's place in that order is one for each level
  // above it, and the size of the near subtree passed over wherever its
  // path takes the far child (a subtree at local depth i holds
  // 2^(6 - i) - 1 slots).
  uint32_t order[kBucketSortedAnswers];  // place << 6 | lane
  uint32_t found = 0;
  for (BucketMask left = hits; left; left &= left - 1) {
    const uint32_t j = uint32_t(__builtin_ctzll(left)), d = SlotDepth(j);
    uint32_t place = d;
    for (uint32_t i = 1; i <= d; ++i) {
      const uint32_t parent = j >> (d - i + 1), child = j >> (d - i);
      // The far child: the right one where the left is near, and so on.
      if ((child & 1u) == ((nearLeft >> parent) & 1u)) place += (1u << (kBucketLevels - i)) - 1;
    }
    uint32_t k = found++;
    const uint32_t key = place << kBucketLevels | j;
    for (; k > 0 && order[k - 1] > key; --k) order[k] = order[k - 1];
    order[k] = key;
  }
  for (uint32_t k = 0; k < found; ++k) {
    const uint32_t j = order[k] & (kBucketLanes - 1), d = SlotDepth(j);
    const uint32_t slot = (root << d) + (j - (1u << d));
    if (g_nodes.index.alive[slot - 1] && !visit(slot, context)) return false;
  }
  return true;
}
// A block's bits for the point: its entries within reach (local slots 1 to
// 2^levels - 1, the same sums as the plain walk's) and the subtrees below
// it whose boxes are in reach (local slots 2^levels and up). Lanes past the
// block hold no entry (not a number) and no subtree (a box at infinity).
struct NodeIndexQuery {
  float at[3];
  float r2;
};
uint32_t NodeIndexBlockBits_Sse(const NodeIndexBlock& u, uint32_t levels, const NodeIndexQuery& query) {
  const __m128 at[3] = {_mm_set1_ps(query.at[0]), _mm_set1_ps(query.at[1]), _mm_set1_ps(query.at[2])};
  const __m128 r2 = _mm_set1_ps(query.r2);
  const uint32_t lanes = 1u << levels;
  const __m128 zero = _mm_setzero_ps();
  uint32_t hits = 0, reach = 0;
  for (uint32_t k = 0; k < lanes; k += 4) {
    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(&u.x[k]), at[0]);
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(&u.y[k]), at[1]);
    const __m128 dz = _mm_sub_ps(_mm_loadu_ps(&u.z[k]), at[2]);
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    hits |= uint32_t(_mm_movemask_ps(_mm_cmple_ps(d2, r2))) << k;
    __m128 gap[3];
    for (uint32_t a = 0; a < 3; ++a)
      gap[a] = _mm_max_ps(_mm_max_ps(_mm_sub_ps(_mm_loadu_ps(&u.lo[a][k]), at[a]), _mm_sub_ps(at[a], _mm_loadu_ps(&u.hi[a][k]))),
                          zero);
    const __m128 g2 =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(gap[0], gap[0]), _mm_mul_ps(gap[1], gap[1])), _mm_mul_ps(gap[2], gap[2]));
    reach |= uint32_t(_mm_movemask_ps(_mm_cmple_ps(g2, r2))) << k;
  }
  hits &= ((1u << lanes) - 1u) & ~1u;
  reach &= (1u << lanes) - 1u;
  return hits | reach << lanes;
}
#if defined(__x86_64__)
__attribute__((target("avx2"))) uint32_t NodeIndexBlockBits_Avx2(const NodeIndexBlock& u, uint32_t levels,
                                                                 const NodeIndexQuery& query) {
  const __m256 at[3] = {_mm256_set1_ps(query.at[0]), _mm256_set1_ps(query.at[1]), _mm256_set1_ps(query.at[2])};
  const __m256 r2 = _mm256_set1_ps(query.r2);
  const uint32_t lanes = 1u << levels;
  const __m256 zero = _mm256_setzero_ps();
  uint32_t hits = 0, reach = 0;
  for (uint32_t k = 0; k < lanes; k += 8) {
    const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(&u.x[k]), at[0]);
    const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(&u.y[k]), at[1]);
    const __m256 dz = _mm256_sub_ps(_mm256_loadu_ps(&u.z[k]), at[2]);
    const __m256 d2 = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
    hits |= uint32_t(_mm256_movemask_ps(_mm256_cmp_ps(d2, r2, _CMP_LE_OQ))) << k;
    __m256 gap[3];
    for (uint32_t a = 0; a < 3; ++a)
      gap[a] = _mm256_max_ps(
          _mm256_max_ps(_mm256_sub_ps(_mm256_loadu_ps(&u.lo[a][k]), at[a]), _mm256_sub_ps(at[a], _mm256_loadu_ps(&u.hi[a][k]))),
          zero);
    const __m256 g2 = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(gap[0], gap[0]), _mm256_mul_ps(gap[1], gap[1])),
                                    _mm256_mul_ps(gap[2], gap[2]));
    reach |= uint32_t(_mm256_movemask_ps(_mm256_cmp_ps(g2, r2, _CMP_LE_OQ))) << k;
  }
  hits &= ((1u << lanes) - 1u) & ~1u;
  reach &= (1u << lanes) - 1u;
  return hits | reach << lanes;
}
#endif
using NodeIndexBlockBitsFn = uint32_t (*)(const NodeIndexBlock&, uint32_t, const NodeIndexQuery&);
NodeIndexBlockBitsFn NodeIndexBlockBits_Choose() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return NodeIndexBlockBits_Avx2;
#endif
  return NodeIndexBlockBits_Sse;
}
const NodeIndexBlockBitsFn NodeIndexBlockBits = NodeIndexBlockBits_Choose();

// Bit j set when the point lies at or past local slot j's split, so that its
// right child is the near one (the plain walk's choice: the point's
// coordinate less the split, below zero for the left child). Lanes 4 to 15
// lie four a level; lanes 1 to 3 are the first two levels.
uint32_t NodeIndexBlockNearSides(const NodeIndexBlock& u, uint32_t levels, uint32_t rootDepth, const float q[3]) {
  const __m128 zero = _mm_setzero_ps();
  auto below = [&](uint32_t k, __m128 at) {
    return uint32_t(_mm_movemask_ps(_mm_cmplt_ps(_mm_sub_ps(at, _mm_loadu_ps(&u.split[k])), zero))) << k;
  };
  const float q1 = q[(rootDepth + 1) % 3];
  uint32_t left = below(0, _mm_setr_ps(0.0f, q[rootDepth % 3], q1, q1));
  if (levels > 2) left |= below(4, _mm_set1_ps(q[(rootDepth + 2) % 3]));
  if (levels > 3) left |= below(8, _mm_set1_ps(q[rootDepth % 3])) | below(12, _mm_set1_ps(q[rootDepth % 3]));
  return ~left;
}
}  // namespace

void NodeIndex_Search(const float point[3], float radius, NodeIndexVisitFn visit, void* context) {
  const float r2 = radius * radius;
  const NodeIndexView& v = g_nodes.view;
  if (!v.buckets) {
    NodeIndexWalk(point, r2, visit, context);
    return;
  }
  if (v.depth == 0) {
    // A tree of one bucket.
    if (NodeIndexBoxInReach(v.buckets[0].box, _mm_setr_ps(point[0], point[1], point[2], 0.0f), r2))
      NodeIndexBucketSearch(v.buckets[0], 1, 0, point, r2, visit, context);
    return;
  }
  // The walk of the levels above the buckets, as the plain walk's, block by
  // block: entering a block reads which of its entries are answers and which
  // subtrees below it are in reach (a subtree out of reach holds no answer),
  // puts those in the plain walk's order at once and stacks them, so the
  // walk never waits on a choice of its own to know where it goes next.
  const NodeIndexQuery query{{point[0], point[1], point[2]}, r2};
  const uint8_t* alive = g_nodes.index.alive;
  // Entries to report are stacked with this bit; other slots are the roots
  // of blocks or buckets to walk.
  constexpr uint32_t kReport = 0x80000000u;
  uint32_t stack[kBlockDepths * 2 * kBlockLanes];
  uint32_t top = 0;
  stack[top++] = 1;
  while (top > 0) {
    const uint32_t item = stack[--top];
    if (item & kReport) {
      const uint32_t slot = item & ~kReport;
      if (alive[slot - 1] && !visit(slot, context)) return;
      continue;
    }
    const uint32_t d = SlotDepth(item);
    if (d == v.depth) {
      if (!NodeIndexBucketSearch(v.buckets[item - (1u << d)], item, d, point, r2, visit, context)) return;
      continue;
    }
    const uint32_t k = d ? 1 + (d - v.topLevels) / kBlockLevels : 0;
    const uint32_t levels = d ? kBlockLevels : v.topLevels;
    const NodeIndexBlock& u = v.blocks[v.blockFirst[k] + item - (1u << d)];
    uint32_t m = NodeIndexBlockBits(u, levels, query);
    if (m == 0) continue;
    const uint32_t near = NodeIndexBlockNearSides(u, levels, d, point);
    // Each one's place in the near-first pre-order of the block's local
    // tree (its subtrees below as leaves): one for each level above it, and
    // the size of the near subtree passed over wherever its path takes the
    // far child (a subtree at local depth i holds 2^(levels + 1 - i) - 1).
    uint32_t order[2 * kBlockLanes];  // place << 5 | local slot
    uint32_t found = 0;
    for (; m; m &= m - 1) {
      const uint32_t j = uint32_t(__builtin_ctz(m)), dj = SlotDepth(j);
      uint32_t place = dj;
      for (uint32_t i = 1; i <= dj; ++i) {
        const uint32_t parent = j >> (dj - i + 1), child = j >> (dj - i);
        if ((child & 1u) != ((near >> parent) & 1u)) place += (2u << (levels - i)) - 1;
      }
      uint32_t n = found++;
      const uint32_t key = place << 5 | j;
      for (; n > 0 && order[n - 1] > key; --n) order[n] = order[n - 1];
      order[n] = key;
    }
    // Stacked last first, so taken in order.
    for (uint32_t n = found; n-- > 0;) {
      const uint32_t j = order[n] & 31u, dj = SlotDepth(j);
      const uint32_t slot = (item << dj) + (j - (1u << dj));
      stack[top++] = j < (1u << levels) ? slot | kReport : slot;
    }
  }
}

ClassObjectTable* Node_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 512);
  (void)made;
  return &table;
}

Node::Node(EntityGuid id, uint16_t cls) : Entity(cls, id) {
  Entity_RemoveFromGuidTable(this);
  if (regFlags & kEntityRegInUpdateSet) {
    EntitySet_RemoveEntityBoth(EntitySets_Update(), this);
    regFlags &= ~kEntityRegInUpdateSet;
  }
  ClassObjectTable_Insert(Node_Table(), this);
}

Node::~Node() {
  Heap_Free(nodeLinks);
  // An index entry never outlives its node: searches skip it from now on.
  NodeIndexForget(this);
  ClassObjectTable_Remove(Node_Table(), this);
}

Entity* Node_Create(EntityGuid guid) { return new (std::nothrow) Node(guid); }

Node* Node_FindById(EntityGuid guid) { return static_cast<Node*>(ClassObjectTable_Find(Node_Table(), guid)); }

bool Node::HandleMessage(NetMessage* message) {
  if (message && message->type == kNodeMessageDestroy) NodeIndexForget(this);
  return Entity_HandleMessage(this, message);
}

bool Node::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kNodePropOccupied) {
    VariantPtr_SetBool(out, (flags & kNodeFlagOccupied) != 0);
    return true;
  }
  if (nameHash == kNodePropPosition) {
    VariantPtr_SetVec3(out, position[0], position[1], position[2]);
    return true;
  }
  return EntityCore_GetProperty(this, nameHash, out, argument);
}

bool Node::IsAvailable() {
  return (flags & kNodeFlagEnabled) && EntityCore_IsRunning(this) && !(flags & kNodeFlagOccupied);
}

void Node::SetOccupied(bool occupied) {
  if (occupied) flags |= kNodeFlagOccupied;
  else flags &= ~kNodeFlagOccupied;
}

void Node::Save(ChunkWriter* writer) { Node_SaveBlock(this, writer); }
void Node::Load(ChunkReader* reader) { Node_LoadBlock(this, reader); }

void Node_SaveBlock(Node* n, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kNodeVersion);
  n->Entity::Save(w);
  ChunkWriter_WriteU32(w, n->flags);
  ChunkWriter_WriteVec3(w, n->position);
  for (uint32_t i = 0; i < n->LinkCount(); ++i) ChunkWriter_WriteU32(w, n->nodeLinks ? n->nodeLinks[i] : 999u);
  ChunkWriter_WriteU32(w, 0);
}

void Node_LoadBlock(Node* n, ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (version > kNodeVersion) return;
  if (version > 0) n->Entity::Load(r);
  ChunkReader_ReadU32(r, &n->flags);
  ChunkReader_ReadVec3(r, n->position);
  Heap_Free(n->nodeLinks);
  n->nodeLinks = nullptr;
  const uint32_t count = n->LinkCount();
  if (count) {
    // The count comes from the stream: a list longer than what is left is
    // refused and the node keeps no links.
    if (uint64_t(count) * 4 > ChunkReader_BytesAvailable(r)) {
      Console_PrintfNarrow("Node %u: %u links past the end of its data dropped", n->guid, count);
      n->flags &= ~kNodeLinkCountMask;
      ChunkReader_SkipChecked(r, uint32_t(ChunkReader_BytesAvailable(r) & 0xFFFFFFFFu));
      return;
    }
    n->nodeLinks = static_cast<uint32_t*>(Heap_AllocArray(4, count));
    if (!n->nodeLinks) {
      n->flags &= ~kNodeLinkCountMask;
      return;
    }
    for (uint32_t i = 0; i < count; ++i) ChunkReader_ReadU32(r, &n->nodeLinks[i]);
  }
  if (version == 3) {
    uint32_t ignored = 0;
    ChunkReader_ReadU32(r, &ignored);
  } else if (version <= 1) {
    n->ownState = (n->flags & kNodeFlagStartActive) ? 1 : 0;
    n->coreFlags &= ~kCoreFlagStateAnnounced;
  }
}

const NodeIndex* NodeIndex_Get() { return &g_nodes.index; }

void NodeIndex_Free() {
  NodeIndexView_Free();
  Heap_Free(g_nodes.index.entries);
  Heap_Free(g_nodes.index.alive);
  g_nodes.index = NodeIndex{};
}

bool NodeIndex_Build() {
  NodeIndex_Free();
  ClassObjectTable* table = Node_Table();
  const uint32_t n = uint32_t(ClassObjectTable_Count(table));
  if (n == 0) return true;
  auto* work = static_cast<NodeIndexEntry*>(Heap_AllocArray(sizeof(NodeIndexEntry), uint64_t(n) + 1));
  auto** ptrs = static_cast<NodeIndexEntry**>(Heap_AllocArray(sizeof(NodeIndexEntry*), uint64_t(n) + 1));
  uint32_t got = 0;
  if (work && ptrs) {
    ClassObjectTableWalk walk(table);
    while (got < n) {
      Entity* e = walk.Next();
      if (!e) break;
      Node* node = static_cast<Node*>(e);
      ++got;
      work[got] = NodeIndexEntry{node->position[0], node->position[1], node->position[2], node};
      ptrs[got] = &work[got];
    }
  }
  // Nodes pending destruction (or flagged removed) are left out and the tree
  // is built over the ones collected, so one dying node does not cost the
  // level its whole index.
  bool ok = work && ptrs;
  if (ok && got) {
    g_nodes.index.entries = static_cast<NodeIndexEntry*>(Heap_AllocArray(sizeof(NodeIndexEntry), got));
    g_nodes.index.alive = static_cast<uint8_t*>(Heap_Alloc(got));
    ok = g_nodes.index.entries && g_nodes.index.alive;
    if (ok) {
      for (uint32_t i = 0; i < got; ++i) g_nodes.index.alive[i] = 1;
      g_nodes.index.count = got;
      NodeIndexBuildTree(ptrs, 1, got, 1, 0);
      NodeIndexView_Build();
    } else {
      NodeIndex_Free();
    }
  }
  Heap_Free(work);
  Heap_Free(ptrs);
  return ok;
}
