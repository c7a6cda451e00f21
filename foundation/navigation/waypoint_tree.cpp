/*
 * Holds the level's one box tree over waypoint indices and derives two structures from it: a
 * checked list of the leaves a box walk reaches, and a grid of waypoint positions made from that
 * list and the table. Reading or building a tree drops both, then makes the leaf list at once; the
 * grid waits for its first request and is remade when the stamp of the list or the table has
 * moved. Box, point and ray queries use the tree itself, so they still work when a list or grid
 * was refused. A build also renumbers the waypoints, so indices taken before it no longer name the
 * same ones.
 */
#include "foundation/navigation/waypoint_tree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <emmintrin.h>

#include "foundation/math/matrix3.h"
#include "foundation/memory/heap.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/spatial/aabb_tree.h"
#include "foundation/text/log_hook.h"

namespace {
Bvh4 g_waypointTree;

// Carries a caller's visitor and context through a callback that has room for one context pointer.
// It lives on the stack of the query, so it must not be kept after the query returns.
struct WaypointTreeFilter {
  Bvh4Visitor visitor;
  void* context;
  uint32_t count;
};

void WaypointTree_Visit(uint32_t item, void* context) {
  WaypointTreeFilter* f = static_cast<WaypointTreeFilter*>(context);
  // The tree may name indices beyond the table as it now stands, for example after the table was
  // released, so these are dropped before the caller can index with them.
  if (item < f->count) f->visitor(item, f->context);
}
}  // namespace

namespace {
WaypointLeafList g_leafList;
// Counts on across lists and is not reset when one is freed, so a new list differs from the old
// even if its memory lands at the same address.
uint32_t g_leafListStamp = 0;

// The point grid and what it was made from (a leaf list stamp of 0: none).
struct PointGridState {
  WaypointPointGrid grid;
  // List stamps start at 1, so 0 matches no list and the first request makes a grid.
  uint32_t leafStamp = 0, tableStamp = 0;
  bool made = false;
};
PointGridState g_pointGrid;

// Each array goes back to the allocator it came from: cellGroups and lanes are plain heap blocks,
// the other three aligned ones. The reset then keeps a later call from freeing them again.
void PointGrid_FreeArrays(WaypointPointGrid* g) {
  Heap_Free(g->cellGroups);
  AlignedFree(g->cells);
  AlignedFree(g->groups);
  Heap_Free(g->lanes);
  AlignedFree(g->leafBoxes);
  *g = WaypointPointGrid{};
}

void PointGrid_Free() {
  PointGrid_FreeArrays(&g_pointGrid.grid);
  g_pointGrid = PointGridState{};
}

// The grid holds copies of the leaf boxes, so it goes together with the list.
void LeafList_Free() {
  PointGrid_Free();
  Heap_Free(g_leafList.leaves);
  g_leafList = WaypointLeafList{};
}

// The leaves the box walk can reach, each once, with the checks the search
// relies on; false when one fails (or memory runs out).
bool LeafList_Collect(const Bvh4* tree, WaypointTreeLeaf* leaves, uint32_t* leafCount) {
  // Taking one node and pushing four leaves three more pending, so after a node at depth d at most
  // 3d + 4 wait. Keeping inner nodes within this depth means the query walk cannot run out of
  // stack on a tree that has a list.
  constexpr uint32_t kMaxDepth = (kBvh4QueryStack - 4) / 3;  // the walk keeps at most 3 per level + 1
  uint8_t* seen = static_cast<uint8_t*>(Heap_Alloc(tree->nodeCount));
  // Pairs of node index and depth. A node is pushed at most once, thanks to the seen marks, so one
  // pair per node is enough.
  uint32_t* stack = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t) * 2, tree->nodeCount));
  bool ok = seen && stack;
  if (ok) std::memset(seen, 0, tree->nodeCount);
  uint32_t top = 0, count = 0;
  if (ok) {
    stack[0] = 0;
    stack[1] = 0;
    top = 1;
    seen[0] = 1;
  }
  while (ok && top > 0) {
    --top;
    const uint32_t at = stack[top * 2], depth = stack[top * 2 + 1];
    const Bvh4Node* node = &tree->nodes[at];
    for (uint32_t k = 0; ok && k < 4; ++k) {
      const uint32_t word = node->child[k];
      const uint32_t kind = Bvh4_ChildKind(word), index = Bvh4_ChildIndex(word);
      float lo[3], hi[3];
      bool inverted = false;
      for (int a = 0; a < 3; ++a) {
        lo[a] = node->rows[kBvh4MinX + a][k];
        hi[a] = node->rows[kBvh4MaxX + a][k];
        // Written as a negated comparison so that a NaN bound counts as inverted too.
        inverted = inverted || !(lo[a] <= hi[a]);
      }
      if (kind != 0) {
        if (inverted) continue;
        for (int a = 0; a < 3; ++a) ok = ok && std::isfinite(lo[a]) && std::isfinite(hi[a]);
        if (!ok) break;
        leaves[count++] = WaypointTreeLeaf{Aabb{lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]}, word};
        continue;
      }
      // Index 0 marks an empty slot, since the root is nobody's child. Links that do not point
      // forward are passed over just as the query walk does, so both reach the same leaves.
      if (index == 0 || index <= at || index >= tree->nodeCount) continue;
      if (seen[index] || depth + 1 > kMaxDepth) {
        ok = false;
        break;
      }
      // Every box of the child lies in this slot's box, so a box that meets
      // a leaf meets every slot above it.
      const Bvh4Node* child = &tree->nodes[index];
      for (uint32_t j = 0; j < 4; ++j) {
        const uint32_t cw = child->child[j];
        // An empty slot's box means nothing and must not fail the containment check.
        if (Bvh4_ChildKind(cw) == 0 && Bvh4_ChildIndex(cw) == 0) continue;
        for (int a = 0; a < 3; ++a)
          ok = ok && lo[a] <= child->rows[kBvh4MinX + a][j] && child->rows[kBvh4MaxX + a][j] <= hi[a];
      }
      if (!ok) break;
      seen[index] = 1;
      stack[top * 2] = index;
      stack[top * 2 + 1] = depth + 1;
      ++top;
    }
  }
  Heap_Free(seen);
  Heap_Free(stack);
  *leafCount = count;
  return ok;
}

// The leaf list of the tree as it now stands; none when a check fails.
void LeafList_Make() {
  LeafList_Free();
  const Bvh4* tree = &g_waypointTree;
  // Past this many nodes no list is made, which also bounds the arrays sized from the node count.
  if (!tree->nodes || tree->nodeCount == 0 || tree->nodeCount > (1u << 24)) return;
  WaypointLeafList& g = g_leafList;
  // Four slots per node is the most the collection can write, as it visits a node once.
  auto* leaves =
      static_cast<WaypointTreeLeaf*>(Heap_AllocArray(sizeof(WaypointTreeLeaf), uint64_t(tree->nodeCount) * 4));
  uint32_t count = 0;
  // A failed check costs the list alone: the tree stays and box queries go on walking it.
  if (!leaves || !LeafList_Collect(tree, leaves, &count) || count == 0) {
    Heap_Free(leaves);
    return;
  }
  g.leaves = leaves;
  g.leafCount = count;
  g.stamp = ++g_leafListStamp;
  g.nodes = tree->nodes;
  g.nodeCount = tree->nodeCount;
  // A copy of the root, not a pointer, so that a different tree placed at the same address with
  // the same node count can still be told apart.
  g.root = tree->nodes[0];
}

// Compares bytes, not numbers: a NaN equals itself here, while 0 and -0 differ. The loads need
// both nodes on 16-byte boundaries.
bool SameNode(const Bvh4Node& a, const Bvh4Node& b) {
  const __m128i* x = reinterpret_cast<const __m128i*>(&a);
  const __m128i* y = reinterpret_cast<const __m128i*>(&b);
  __m128i same = _mm_cmpeq_epi8(_mm_load_si128(x), _mm_load_si128(y));
  for (size_t i = 1; i < sizeof(Bvh4Node) / 16; ++i)
    same = _mm_and_si128(same, _mm_cmpeq_epi8(_mm_load_si128(x + i), _mm_load_si128(y + i)));
  return _mm_movemask_epi8(same) == 0xFFFF;
}

// About this many waypoints a cell: a search mostly meets one to four cells.
constexpr float kPointsPerCell = 4.0f;
// Leaf ranges may overlap in a tree read from a file; past this many pairs
// a grid is not made (the search walks the tree).
constexpr uint64_t kMaxPointPairs = 1u << 18;

bool PointGrid_Make(const WaypointLeafList& leafList, const WaypointTable* t, WaypointPointGrid* out) {
  WaypointPointGrid& g = *out;
  // The pairs that can score: their count, the positions' extent and reach.
  uint64_t pairs = 0;
  float minX = 3.0e38f, maxX = -3.0e38f, minZ = 3.0e38f, maxZ = -3.0e38f;
  float reachX = 0.0f, reachZ = 0.0f, maxRadius = 0.0f;
  // The counting, sizing and filling passes share this test. They must agree on every waypoint, or
  // the fill would run past the lanes reserved for a cell.
  auto scores = [t](uint32_t w) {
    const Waypoint& p = t->waypoints[w];
    return p.radius != 0 && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
  };
  for (uint32_t l = 0; l < leafList.leafCount; ++l) {
    const WaypointTreeLeaf& leaf = leafList.leaves[l];
    const uint32_t first = Bvh4_ChildIndex(leaf.word), kind = Bvh4_ChildKind(leaf.word);
    // A waypoint that lies in two leaf ranges is counted and stored once for each, because each
    // pair has its own leaf box.
    for (uint32_t w = first; w < first + kind && w < t->count; ++w) {
      if (!scores(w)) continue;
      const Waypoint& p = t->waypoints[w];
      ++pairs;
      minX = std::fmin(minX, p.x), maxX = std::fmax(maxX, p.x);
      minZ = std::fmin(minZ, p.z), maxZ = std::fmax(maxZ, p.z);
      // The farther side of the leaf box counts: with a position at 5 and a box from 3 to 9 the
      // distances are 2 and 4, so the reach is 4. A query that touches the box at 9 still finds
      // the position within it.
      reachX = std::fmax(reachX, std::fmax(std::fabs(p.x - leaf.box.minX), std::fabs(leaf.box.maxX - p.x)));
      reachZ = std::fmax(reachZ, std::fmax(std::fabs(p.z - leaf.box.minZ), std::fabs(leaf.box.maxZ - p.z)));
      maxRadius = std::fmax(maxRadius, float(p.radius) * 0.01f);
    }
  }
  // Two finite positions can lie so far apart that their difference overflows, hence the finite
  // tests below.
  const float width = maxX - minX, depth = maxZ - minZ;
  if (pairs == 0 || pairs > kMaxPointPairs || !std::isfinite(width) || !std::isfinite(depth) ||
      !std::isfinite(reachX) || !std::isfinite(reachZ))
    return false;
  g.maxRadius = maxRadius;
  // The margin has a relative, a fixed and a coordinate-based part, since float rounding grows
  // with distance from the origin. Too short a reach would make a search miss waypoints whose leaf
  // it meets.
  g.reachX = reachX * 1.001f + 1e-3f + 1e-5f * std::fabs(minX) + 1e-5f * std::fabs(maxX);
  g.reachZ = reachZ * 1.001f + 1e-3f + 1e-5f * std::fabs(minZ) + 1e-5f * std::fabs(maxZ);
  // About kPointsPerCell waypoints a cell over their area, at most 1024 cells a side.
  float cell = std::sqrt(std::fmax(width, 1e-3f) * std::fmax(depth, 1e-3f) * kPointsPerCell / float(pairs));
  // For 400 pairs over 100 by 100 the side is sqrt(10000 * 4 / 400) = 10, giving 11 cells per
  // axis; the last one takes positions exactly on the far edge. Dividing by 1023 leaves room for
  // that extra cell within 1024, and the small minimum keeps the inverse finite when all positions
  // coincide.
  cell = std::fmax(cell, std::fmax(std::fmax(width, depth) / 1023.0f, 1e-3f));
  g.originX = minX, g.originZ = minZ;
  g.cell = cell, g.inverseCell = 1.0f / cell;
  g.cellsX = std::min(uint32_t(width / cell) + 1, 1024u);
  g.cellsZ = std::min(uint32_t(depth / cell) + 1, 1024u);
  const uint32_t cells = g.cellsX * g.cellsZ;
  auto cellOf = [&g](const Waypoint& p) {
    return uint32_t(WaypointPointGrid_Cell(&g, p.z, g.originZ, g.cellsZ)) * g.cellsX +
           uint32_t(WaypointPointGrid_Cell(&g, p.x, g.originX, g.cellsX));
  };
  // Waypoints a cell, then groups a cell, then the lanes in place.
  g.cellGroups = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), uint64_t(cells) + 1));
  g.cells = static_cast<WaypointPointCell*>(AlignedAlloc(sizeof(WaypointPointCell) * uint64_t(cells), 64));
  // Serves twice: first as the number of waypoints in a cell, then, set back to zero, as the
  // cell's next free lane.
  uint32_t* fill = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), cells));
  if (!fill || !g.cells || !g.cellGroups) {
    // Arrays already stored in the grid are left for the caller, which frees them when this
    // returns false.
    Heap_Free(fill);
    return false;
  }
  std::memset(fill, 0, sizeof(uint32_t) * cells);
  for (uint32_t l = 0; l < leafList.leafCount; ++l) {
    const uint32_t first = Bvh4_ChildIndex(leafList.leaves[l].word), kind = Bvh4_ChildKind(leafList.leaves[l].word);
    for (uint32_t w = first; w < first + kind && w < t->count; ++w)
      if (scores(w)) ++fill[cellOf(t->waypoints[w])];
  }
  uint32_t groups = 0;
  for (uint32_t c = 0; c < cells; ++c) {
    g.cells[c] = WaypointPointCell{Aabb_Empty(), Aabb_Empty(), 0.0f};
    g.cellGroups[c] = groups;
    // Rounds up to whole groups: 5 waypoints take (5 + 3) / 4 = 2 groups, with three spare lanes.
    // Cells do not share a group.
    groups += (fill[c] + 3) / 4;
    fill[c] = 0;
  }
  // The extra entry closes the last cell's range, so the end of cell c can be read at c + 1
  // without a special case.
  g.cellGroups[cells] = groups;
  g.groups = static_cast<WaypointPointGroup*>(AlignedAlloc(sizeof(WaypointPointGroup) * uint64_t(groups), 64));
  g.lanes = static_cast<WaypointPointLanes*>(Heap_AllocArray(sizeof(WaypointPointLanes), groups));
  g.leafBoxes =
      static_cast<WaypointPointLeafBoxes*>(AlignedAlloc(sizeof(WaypointPointLeafBoxes) * uint64_t(groups), 64));
  if (!g.groups || !g.lanes || !g.leafBoxes) {
    Heap_Free(fill);
    return false;
  }
  const float none = std::numeric_limits<float>::quiet_NaN();
  for (uint32_t e = 0; e < groups; ++e)
    for (int k = 0; k < 4; ++k) {
      g.groups[e].x[k] = g.groups[e].y[k] = g.groups[e].z[k] = none, g.groups[e].radius[k] = 0.0f;
      // 0 is also a real waypoint index, so a spare lane is known by its NaN position and not by
      // this value.
      g.lanes[e].waypoint[k] = 0;
      WaypointPointLeafBoxes& b = g.leafBoxes[e];
      b.minX[k] = b.minY[k] = b.minZ[k] = 1e30f, b.maxX[k] = b.maxY[k] = b.maxZ[k] = -1e30f;
    }
  for (uint32_t l = 0; l < leafList.leafCount; ++l) {
    const Aabb& box = leafList.leaves[l].box;
    const uint32_t first = Bvh4_ChildIndex(leafList.leaves[l].word), kind = Bvh4_ChildKind(leafList.leaves[l].word);
    for (uint32_t w = first; w < first + kind && w < t->count; ++w) {
      if (!scores(w)) continue;
      const Waypoint& p = t->waypoints[w];
      // The sixth waypoint of a cell gets lane 5, which is lane 1 of the cell's second group.
      const uint32_t c = cellOf(p), lane = fill[c]++;
      const uint32_t e = g.cellGroups[c] + lane / 4, k = lane % 4;
      const float radius = float(p.radius) * 0.01f;
      g.groups[e].x[k] = p.x, g.groups[e].y[k] = p.y, g.groups[e].z[k] = p.z, g.groups[e].radius[k] = radius;
      // Loses nothing, because w is below the table's 16-bit count.
      g.lanes[e].waypoint[k] = uint16_t(w);
      WaypointPointLeafBoxes& b = g.leafBoxes[e];
      b.minX[k] = box.minX, b.maxX[k] = box.maxX, b.minY[k] = box.minY, b.maxY[k] = box.maxY;
      b.minZ[k] = box.minZ, b.maxZ[k] = box.maxZ;
      WaypointPointCell& u = g.cells[c];
      u.points.minX = std::fmin(u.points.minX, p.x), u.points.maxX = std::fmax(u.points.maxX, p.x);
      u.points.minY = std::fmin(u.points.minY, p.y), u.points.maxY = std::fmax(u.points.maxY, p.y);
      u.points.minZ = std::fmin(u.points.minZ, p.z), u.points.maxZ = std::fmax(u.points.maxZ, p.z);
      u.leaves.minX = std::fmin(u.leaves.minX, box.minX), u.leaves.maxX = std::fmax(u.leaves.maxX, box.maxX);
      u.leaves.minY = std::fmin(u.leaves.minY, box.minY), u.leaves.maxY = std::fmax(u.leaves.maxY, box.maxY);
      u.leaves.minZ = std::fmin(u.leaves.minZ, box.minZ), u.leaves.maxZ = std::fmax(u.leaves.maxZ, box.maxZ);
      u.maxRadius = std::fmax(u.maxRadius, radius);
    }
  }
  Heap_Free(fill);
  return true;
}
}  // namespace

Bvh4* WaypointTree_Get() { return &g_waypointTree; }
void WaypointTree_Release() {
  LeafList_Free();
  Bvh4_Free(&g_waypointTree);
}

const WaypointLeafList* WaypointTree_Leaves() {
  const Bvh4* tree = &g_waypointTree;
  const WaypointLeafList& g = g_leafList;
  // The tree can be changed through WaypointTree_Get without the list hearing of it, so the match
  // is checked on each call. The root is read last, once the node pointers are known to be equal
  // and not null.
  if (!g.leaves || g.nodes != tree->nodes || g.nodeCount != tree->nodeCount || !SameNode(g.root, tree->nodes[0]))
    return nullptr;
  return &g;
}

const WaypointPointGrid* WaypointTree_PointGrid() {
  const WaypointLeafList* leaves = WaypointTree_Leaves();
  const WaypointTable* t = WaypointTable_Get();
  if (!leaves || !t->waypoints || t->count == 0) return nullptr;
  PointGridState& state = g_pointGrid;
  if (state.leafStamp != leaves->stamp || state.tableStamp != t->stamp) {
    // Clears the stamps as well, so the new ones must be stored after it. Grid pointers handed out
    // earlier end here.
    PointGrid_Free();
    state.leafStamp = leaves->stamp;
    state.tableStamp = t->stamp;
    // The stamps are already set, so a failed attempt is remembered and not repeated on each
    // search until the tree or the table changes.
    state.made = PointGrid_Make(*leaves, t, &state.grid);
    if (!state.made) PointGrid_FreeArrays(&state.grid);
  }
  return state.made ? &state.grid : nullptr;
}

// Takes the count as an argument and does not look at the published table, so the ranges are
// checked against the caller's number.
bool WaypointTree_Read(ChunkReader* reader, uint32_t n) {
  LeafList_Free();
  if (!Bvh4_Read(&g_waypointTree, reader)) return false;
  for (uint32_t j = 0; j < g_waypointTree.nodeCount; ++j) {
    for (uint32_t k = 0; k < 4; ++k) {
      uint32_t w = g_waypointTree.nodes[j].child[k];
      // Summed in 64 bits so that it cannot wrap. With n = 100 a leaf of 3 from index 97 ends at
      // 100 and passes; from 98 it ends at 101 and the whole tree is refused.
      if (Bvh4_ChildKind(w) != 0 && uint64_t(Bvh4_ChildIndex(w)) + Bvh4_ChildKind(w) > n) {
        Log_Printf("Chunk \"NAV1\": a waypoint tree leaf passes the %u waypoints\n", n);
        Bvh4_Free(&g_waypointTree);
        return false;
      }
    }
  }
  LeafList_Make();
  return true;
}

bool Waypoint_GetBox(uint32_t index, Aabb* out) {
  const WaypointTable* t = WaypointTable_Get();
  if (index >= t->count) return false;
  const Waypoint& w = t->waypoints[index];
  // A stored radius of 150 gives a half-size of 1.5. The cube is turned about the origin first and
  // moved afterwards; the other order would swing the position around as well.
  float h = float(w.radius) * 0.01f;
  Matrix3 frame;
  Matrix3_FromForward(&frame, Waypoint_Normal(w.normalIndex));
  Aabb cube{-h, h, -h, h, -h, h};
  Aabb_Transform(out, cube, frame, false);
  out->minX += w.x;
  out->maxX += w.x;
  out->minY += w.y;
  out->maxY += w.y;
  out->minZ += w.z;
  out->maxZ += w.z;
  return true;
}

bool WaypointTree_Build() {
  WaypointTree_Release();
  const WaypointTable* t = WaypointTable_Get();
  uint32_t n = t->count;
  if (n == 0) return true;
  AabbTreeItem* items = static_cast<AabbTreeItem*>(Heap_AllocArray(sizeof(AabbTreeItem), n));
  uint32_t* order = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), n));
  bool ok = items && order;
  for (uint32_t i = 0; ok && i < n; ++i) {
    Waypoint_GetBox(i, &items[i].box);
    items[i].centre = Waypoint_Position(t->waypoints[i]);
    items[i].id = i;
  }
  // Fills order with the new position of each waypoint, in the numbering that the leaf ranges use.
  ok = ok && AabbTree_Build(&g_waypointTree, items, n, order);
  Heap_Free(items);
  if (!ok) {
    Heap_Free(order);
    WaypointTree_Release();
    Log_Printf("Waypoint tree: no memory for %u waypoints\n", n);
    return false;
  }
  // Until this runs, the leaf ranges do not match the table's order. It also moves the table's
  // stamp, which makes any older grid stale.
  NavSystem_ReorderWaypoints(order, n);
  Heap_Free(order);
  LeafList_Make();
  return true;
}

void WaypointTree_QueryRay(const Bvh4Ray& ray, Bvh4Visitor visitor, void* context) {
  WaypointTreeFilter f{visitor, context, WaypointTable_Get()->count};
  Bvh4_QueryRay(&g_waypointTree, ray, &WaypointTree_Visit, &f);
}

namespace {
// The checked walk of both box queries: inner children must point forward
// to a node of the tree (so the walk ends even on a damaged tree), leaf
// ranges are cut at the waypoint count, and a walk that would keep more
// pending nodes than the stack holds stops with a console message
// (*overflow set). True when `accept` accepted a waypoint.
bool WaypointTreeWalk(const Aabb& box, WaypointAcceptFn accept, void* context, const char* what, bool* overflow) {
  *overflow = false;
  const Bvh4* tree = &g_waypointTree;
  if (!tree->nodes || tree->nodeCount == 0) return false;
  const uint32_t waypoints = WaypointTable_Get()->count;
  uint32_t stack[kBvh4QueryStack];
  uint32_t top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const uint32_t at = stack[--top];
    const Bvh4Node* node = &tree->nodes[at];
    const uint32_t mask = Bvh4Node_TestBox(node, box);
    for (uint32_t k = 0; k < 4; ++k) {
      if (!(mask & (1u << k))) continue;
      const uint32_t word = node->child[k];
      const uint32_t kind = Bvh4_ChildKind(word), index = Bvh4_ChildIndex(word);
      if (kind != 0) {
        // A range that starts or ends past the table is cut, not refused, because the table may
        // have changed since the tree was made.
        for (uint32_t i = index; i < index + kind && i < waypoints; ++i)
          if (accept(i, context)) return true;
        continue;
      }
      if (index == 0) continue;
      if (index <= at || index >= tree->nodeCount) continue;
      // Checked before the push, so the array is never overrun. Waypoints offered up to here stay
      // offered: the caller has part of the result.
      if (top == kBvh4QueryStack) {
        Log_Printf("Waypoint tree: a %s query needs more than %u pending nodes; the walk stops\n", what,
                   kBvh4QueryStack);
        *overflow = true;
        return false;
      }
      stack[top++] = index;
    }
  }
  return false;
}

// Turns a visitor into an accept function that never accepts, so the walk covers all the hit
// leaves. The filter's count is not needed here, as the walk has already cut the ranges.
bool WaypointTreeVisitAll(uint32_t waypoint, void* context) {
  const WaypointTreeFilter* f = static_cast<const WaypointTreeFilter*>(context);
  f->visitor(waypoint, f->context);
  return false;
}
}  // namespace

bool WaypointTree_QueryPoint(const Aabb& pointBox, WaypointAcceptFn accept, void* context) {
  if (!accept) return false;
  bool overflow = false;
  // False covers both no accepted waypoint and a walk that stopped early; the console message is
  // the sole difference.
  return WaypointTreeWalk(pointBox, accept, context, "point", &overflow);
}

bool WaypointTree_QueryBox(const Aabb& box, Bvh4Visitor visitor, void* context) {
  if (!visitor) return true;
  WaypointTreeFilter f{visitor, context, WaypointTable_Get()->count};
  bool overflow = false;
  WaypointTreeWalk(box, &WaypointTreeVisitAll, &f, "box", &overflow);
  // False means the visitor may have missed waypoints, not that none were found; a box that meets
  // nothing returns true.
  return !overflow;
}
