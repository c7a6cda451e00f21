#include "foundation/navigation/waypoint_tree.h"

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

Bvh4* WaypointTree_Get() { return &g_waypointTree; }
void WaypointTree_Release() { Bvh4_Free(&g_waypointTree); }

bool WaypointTree_Read(ChunkReader* reader, uint32_t n) {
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
