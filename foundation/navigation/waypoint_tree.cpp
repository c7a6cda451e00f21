#include "foundation/navigation/waypoint_tree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/math/matrix3.h"
#include "foundation/memory/heap.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/spatial/aabb_tree.h"
#include "foundation/text/log_hook.h"

namespace {
Bvh4 g_waypointTree;

struct WaypointTreeFilter {
  Bvh4Visitor visitor;
  void* context;
  uint32_t count;
};

void WaypointTree_Visit(uint32_t item, void* context) {
  WaypointTreeFilter* f = static_cast<WaypointTreeFilter*>(context);
  if (item < f->count) f->visitor(item, f->context);
}
}  // namespace

namespace {
WaypointLeafGrid g_leafGrid;

void LeafGrid_Free() {
  Heap_Free(g_leafGrid.cellStart);
  Heap_Free(g_leafGrid.cellBox);
  AlignedFree(g_leafGrid.blocks);
  g_leafGrid = WaypointLeafGrid{};
}

struct GridLeaf {
  float lo[3], hi[3];
  uint32_t word;
};

// The leaves the box walk can reach, each once, with the checks the grid
// relies on; false when one fails (or memory runs out).
bool LeafGrid_Collect(const Bvh4* tree, GridLeaf* leaves, uint32_t* leafCount) {
  constexpr uint32_t kMaxDepth = (kBvh4QueryStack - 4) / 3;  // the walk keeps at most 3 per level + 1
  uint8_t* seen = static_cast<uint8_t*>(Heap_Alloc(tree->nodeCount));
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
        inverted = inverted || !(lo[a] <= hi[a]);
      }
      if (kind != 0) {
        if (inverted) continue;
        for (int a = 0; a < 3; ++a) ok = ok && std::isfinite(lo[a]) && std::isfinite(hi[a]);
        if (!ok) break;
        GridLeaf& leaf = leaves[count++];
        for (int a = 0; a < 3; ++a) leaf.lo[a] = lo[a], leaf.hi[a] = hi[a];
        leaf.word = word;
        continue;
      }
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

// The grid of the tree as it now stands; none when a check fails.
void LeafGrid_Make() {
  LeafGrid_Free();
  const Bvh4* tree = &g_waypointTree;
  if (!tree->nodes || tree->nodeCount == 0 || tree->nodeCount > (1u << 24)) return;
  WaypointLeafGrid& g = g_leafGrid;
  auto* leaves = static_cast<GridLeaf*>(Heap_AllocArray(sizeof(GridLeaf), uint64_t(tree->nodeCount) * 4));
  uint32_t count = 0;
  if (!leaves || !LeafGrid_Collect(tree, leaves, &count) || count == 0) {
    Heap_Free(leaves);
    return;
  }
  float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f, widest = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    const GridLeaf& l = leaves[i];
    minX = l.lo[0] < minX ? l.lo[0] : minX, maxX = l.hi[0] > maxX ? l.hi[0] : maxX;
    minZ = l.lo[2] < minZ ? l.lo[2] : minZ, maxZ = l.hi[2] > maxZ ? l.hi[2] : maxZ;
    float least = 3.0e38f;
    for (int a = 0; a < 3; ++a) least = std::fmin(least, l.hi[a] - l.lo[a]);
    widest = std::fmax(widest, least * 0.5f);
  }
  const float width = maxX - minX, depth = maxZ - minZ;
  // About one leaf a cell over the leaves' area, at most 1024 cells a side.
  float cell = std::sqrt(std::fmax(width, 1e-3f) * std::fmax(depth, 1e-3f) / float(count));
  cell = std::fmax(cell, std::fmax(std::fmax(width, depth) / 1023.0f, 1e-3f));
  const uint32_t cellsX = uint32_t(width / cell) + 1, cellsZ = uint32_t(depth / cell) + 1;
  const uint32_t cells = cellsX * cellsZ;
  g.originX = minX, g.originZ = minZ;
  g.cell = cell, g.inverseCell = 1.0f / cell;
  g.cellsX = cellsX, g.cellsZ = cellsZ;
  // The cells a leaf's box meets, as the search numbers them.
  auto span = [&g](float lo, float hi, float origin, uint32_t cellsOnAxis, uint32_t* a, uint32_t* b) {
    const float fa = (lo - origin) * g.inverseCell, fb = (hi - origin) * g.inverseCell;
    *a = fa <= 0.0f ? 0u : std::min(uint32_t(fa), cellsOnAxis - 1);
    *b = fb <= 0.0f ? 0u : std::min(uint32_t(fb), cellsOnAxis - 1);
  };
  // Leaves a cell, then nodes a cell (whole nodes), then the leaves in place.
  uint32_t* perCell = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), cells));
  g.cellStart = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), uint64_t(cells) + 1));
  g.cellBox = static_cast<Aabb*>(Heap_AllocArray(sizeof(Aabb), cells));
  bool ok = perCell && g.cellStart && g.cellBox;
  uint64_t blocks = 0;
  if (ok) {
    std::memset(perCell, 0, sizeof(uint32_t) * cells);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t xa, xb, za, zb;
      span(leaves[i].lo[0], leaves[i].hi[0], g.originX, cellsX, &xa, &xb);
      span(leaves[i].lo[2], leaves[i].hi[2], g.originZ, cellsZ, &za, &zb);
      for (uint32_t z = za; z <= zb; ++z)
        for (uint32_t x = xa; x <= xb; ++x) ++perCell[z * cellsX + x];
    }
    g.cellStart[0] = 0;
    for (uint32_t c = 0; c < cells; ++c) {
      blocks += (perCell[c] + 3) / 4;
      ok = ok && blocks < (1u << 26);
      g.cellStart[c + 1] = uint32_t(blocks);
      g.cellBox[c] = Aabb{kAabbEmptyValue, -kAabbEmptyValue, kAabbEmptyValue,
                          -kAabbEmptyValue, kAabbEmptyValue, -kAabbEmptyValue};
      perCell[c] = 0;
    }
  }
  if (ok) {
    g.blockCount = uint32_t(blocks);
    g.blocks = Bvh4_AllocNodes(g.blockCount);
    ok = g.blocks != nullptr;
  }
  if (ok) {
    for (uint32_t i = 0; i < count; ++i) {
      const GridLeaf& l = leaves[i];
      uint32_t xa, xb, za, zb;
      span(l.lo[0], l.hi[0], g.originX, cellsX, &xa, &xb);
      span(l.lo[2], l.hi[2], g.originZ, cellsZ, &za, &zb);
      for (uint32_t z = za; z <= zb; ++z)
        for (uint32_t x = xa; x <= xb; ++x) {
          const uint32_t c = z * cellsX + x;
          const uint32_t slot = perCell[c]++;
          Bvh4Node* block = &g.blocks[g.cellStart[c] + slot / 4];
          Bvh4Node_SetBox(block, slot % 4, Aabb{l.lo[0], l.hi[0], l.lo[1], l.hi[1], l.lo[2], l.hi[2]});
          block->child[slot % 4] = l.word;
          Aabb& u = g.cellBox[c];
          u.minX = std::fmin(u.minX, l.lo[0]), u.maxX = std::fmax(u.maxX, l.hi[0]);
          u.minY = std::fmin(u.minY, l.lo[1]), u.maxY = std::fmax(u.maxY, l.hi[1]);
          u.minZ = std::fmin(u.minZ, l.lo[2]), u.maxZ = std::fmax(u.maxZ, l.hi[2]);
        }
    }
  }
  Heap_Free(perCell);
  Heap_Free(leaves);
  if (!ok) {
    LeafGrid_Free();
    return;
  }
  g.widestHalf = widest;
  g.leafCount = count;
  g.nodes = tree->nodes;
  g.nodeCount = tree->nodeCount;
  g.root = tree->nodes[0];
}
}  // namespace

Bvh4* WaypointTree_Get() { return &g_waypointTree; }
void WaypointTree_Release() {
  LeafGrid_Free();
  Bvh4_Free(&g_waypointTree);
}

const WaypointLeafGrid* WaypointTree_LeafGrid() {
  const Bvh4* tree = &g_waypointTree;
  const WaypointLeafGrid& g = g_leafGrid;
  if (!g.blocks || g.nodes != tree->nodes || g.nodeCount != tree->nodeCount ||
      std::memcmp(&g.root, &tree->nodes[0], sizeof(Bvh4Node)) != 0)
    return nullptr;
  return &g;
}

bool WaypointTree_Read(ChunkReader* reader, uint32_t n) {
  LeafGrid_Free();
  if (!Bvh4_Read(&g_waypointTree, reader)) return false;
  for (uint32_t j = 0; j < g_waypointTree.nodeCount; ++j) {
    for (uint32_t k = 0; k < 4; ++k) {
      uint32_t w = g_waypointTree.nodes[j].child[k];
      if (Bvh4_ChildKind(w) != 0 && uint64_t(Bvh4_ChildIndex(w)) + Bvh4_ChildKind(w) > n) {
        Log_Printf("Chunk \"NAV1\": a waypoint tree leaf passes the %u waypoints\n", n);
        Bvh4_Free(&g_waypointTree);
        return false;
      }
    }
  }
  LeafGrid_Make();
  return true;
}

bool Waypoint_GetBox(uint32_t index, Aabb* out) {
  const WaypointTable* t = WaypointTable_Get();
  if (index >= t->count) return false;
  const Waypoint& w = t->waypoints[index];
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
  ok = ok && AabbTree_Build(&g_waypointTree, items, n, order);
  Heap_Free(items);
  if (!ok) {
    Heap_Free(order);
    WaypointTree_Release();
    Log_Printf("Waypoint tree: no memory for %u waypoints\n", n);
    return false;
  }
  NavSystem_ReorderWaypoints(order, n);
  Heap_Free(order);
  LeafGrid_Make();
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
        for (uint32_t i = index; i < index + kind && i < waypoints; ++i)
          if (accept(i, context)) return true;
        continue;
      }
      if (index == 0) continue;
      if (index <= at || index >= tree->nodeCount) continue;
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

bool WaypointTreeVisitAll(uint32_t waypoint, void* context) {
  const WaypointTreeFilter* f = static_cast<const WaypointTreeFilter*>(context);
  f->visitor(waypoint, f->context);
  return false;
}
}  // namespace

bool WaypointTree_QueryPoint(const Aabb& pointBox, WaypointAcceptFn accept, void* context) {
  if (!accept) return false;
  bool overflow = false;
  return WaypointTreeWalk(pointBox, accept, context, "point", &overflow);
}

bool WaypointTree_QueryBox(const Aabb& box, Bvh4Visitor visitor, void* context) {
  if (!visitor) return true;
  WaypointTreeFilter f{visitor, context, WaypointTable_Get()->count};
  bool overflow = false;
  WaypointTreeWalk(box, &WaypointTreeVisitAll, &f, "box", &overflow);
  return !overflow;
}
