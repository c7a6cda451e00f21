// Tactical-node picks and route searches (see the header).
#include "ai/actors/movement/tactical_route_search.h"

#include <cmath>
#include <cstdlib>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "foundation/containers/list.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/heap.h"
#include "foundation/navigation/waypoint_dir_table.h"
#include "foundation/navigation/waypoint_filter.h"
#include "foundation/navigation/waypoint_table.h"

namespace {

// A zero vector stays as it is.
Vec3 UnitOrSelf(Vec3 v) {
  const float l = Vec3_Length(v);
  return l > 0.0f ? Vec3_Scale(v, 1.0f / l) : v;
}

int CompareById(const void* a, const void* b) {
  const uint32_t x = static_cast<const TacticalGraphNode*>(a)->id;
  const uint32_t y = static_cast<const TacticalGraphNode*>(b)->id;
  return x < y ? -1 : x > y ? 1 : 0;
}

// Calls visit(id, position) for each live tactical node, in the
// registry's order; stops when it answers true.
template <typename Visit>
void ForEachTacticalNode(Visit visit) {
  GameEntitiesAiMarkup* entities = GameEntitiesAiMarkup_Get();
  const uint32_t n = entities->TacticalNodes_Count();
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id = kEntityGuidNone;
    Vec3 at{0, 0, 0};
    if (entities->TacticalNode_At(i, &id, &at) && visit(id, at)) return;
  }
}

// Whether a walk to the place ends there: the waypoint a walk aims for
// (the nearest one searches accept) covers it. A node over a waypoint that
// searches leave out, or off every waypoint, is not one a route can take:
// a walk to it stops metres short of it. Without waypoints nothing tells,
// and every node counts.
bool Walkable(const Vec3& at) {
  const WaypointTable* t = WaypointTable_Get();
  if (!t || !t->waypoints || t->count == 0) return true;
  const WaypointFilter filter;
  const uint16_t i = Waypoint_FindNearest(at, &filter);
  return i < t->count && Waypoint_Covers(&t->waypoints[i], at);
}

// The live nodes a route can take, as ForEachTacticalNode gives them.
template <typename Visit>
void ForEachRouteNode(Visit visit) {
  ForEachTacticalNode([&](uint32_t id, const Vec3& at) { return Walkable(at) && visit(id, at); });
}

}  // namespace

bool TacticalNode_Find(uint32_t id, Vec3* position) {
  bool found = false;
  ForEachTacticalNode([&](uint32_t at, const Vec3& p) {
    if (at != id) return false;
    *position = p;
    found = true;
    return true;
  });
  return found;
}

uint32_t TacticalNode_PickStart(const Vec3& point, const Vec3& direction) {
  uint32_t best = kEntityGuidNone;
  float bestLength = 1e30f;
  ForEachRouteNode([&](uint32_t id, const Vec3& at) {
    const Vec3 v = Vec3_Sub(at, point);
    const float l = Vec3_Length(v);
    if (Vec3_Dot(UnitOrSelf(v), direction) >= 0.0f && l < bestLength) {
      bestLength = l;
      best = id;
    }
    return false;
  });
  return best;
}

uint32_t TacticalNode_PickGoal(const Vec3& point, const Vec3& direction) {
  uint32_t nearest = kEntityGuidNone, aligned = kEntityGuidNone;
  float nearestLength = 1e30f, alignedLength = 1e30f, bestAlignment = -1.0f;
  ForEachRouteNode([&](uint32_t id, const Vec3& at) {
    const Vec3 v = Vec3_Sub(at, point);
    const float l = Vec3_Length(v);
    if (l < nearestLength) {
      nearestLength = l;
      nearest = id;
    }
    const float alignment = Vec3_Dot(UnitOrSelf(v), direction);
    if (l < 50.0f && alignment > bestAlignment) {
      bestAlignment = alignment;
      aligned = id;
      alignedLength = l;
    }
    return false;
  });
  if (aligned == kEntityGuidNone || std::fabs(nearestLength - alignedLength) > 30.0f) return nearest;
  return aligned;
}

TacticalRouteSearch::TacticalRouteSearch(uint32_t startId_, uint32_t goalId_, uint32_t costMode_, const Vec3& from_)
    : startId(startId_), goalId(goalId_), costMode(costMode_), from(from_) {
  GameEntitiesAiMarkup* entities = GameEntitiesAiMarkup_Get();
  const uint32_t n = entities->TacticalNodes_Count();
  nodes = static_cast<TacticalGraphNode*>(Heap_AllocArray(sizeof(TacticalGraphNode), n));
  if (n && !nodes) return;
  // Two passes: the nodes with their link counts, then one array of links.
  uint64_t total = 0;
  for (uint32_t i = 0; i < n; ++i) {
    TacticalGraphNode node{kEntityGuidNone, {0, 0, 0}, 0, 0};
    if (!entities->TacticalNode_At(i, &node.id, &node.position) || !Walkable(node.position)) continue;
    if (!entities->TacticalNode_Links(node.id, nullptr, 0, &node.linkCount)) continue;
    node.firstLink = uint32_t(total);
    total += node.linkCount;
    nodes[nodeCount++] = node;
  }
  if (total > 0xFFFFFFu) return;  // no level places that many links
  links = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), total));
  if (total && !links) return;
  linkCount = uint32_t(total);
  for (uint32_t i = 0; i < nodeCount; ++i) {
    TacticalGraphNode& node = nodes[i];
    uint32_t written = 0;
    if (!entities->TacticalNode_Links(node.id, links + node.firstLink, node.linkCount, &written)) written = 0;
    // A node whose links changed between the passes keeps the fewer.
    if (written < node.linkCount) node.linkCount = written;
  }
  std::qsort(nodes, nodeCount, sizeof(TacticalGraphNode), CompareById);
  complete = true;
}

TacticalRouteSearch::~TacticalRouteSearch() {
  End();
  Heap_Free(nodes);
  Heap_Free(links);
}

const TacticalGraphNode* TacticalRouteSearch::Find(uint32_t id) const {
  uint32_t lo = 0, hi = nodeCount;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (nodes[mid].id < id) lo = mid + 1;
    else hi = mid;
  }
  return lo < nodeCount && nodes[lo].id == id ? &nodes[lo] : nullptr;
}

bool TacticalRouteSearch::GetNeighbourCount(uint32_t node, uint32_t* count) {
  const TacticalGraphNode* n = Find(node);
  if (!n) return false;
  *count = n->linkCount;
  return true;
}

bool TacticalRouteSearch::IsNeighbourUsable(uint32_t, uint32_t) { return true; }

bool TacticalRouteSearch::GetNeighbour(uint32_t node, uint32_t i, uint32_t* neighbour) {
  const TacticalGraphNode* n = Find(node);
  if (!n || i >= n->linkCount || !Find(links[n->firstLink + i])) return false;
  *neighbour = links[n->firstLink + i];
  return true;
}

float TacticalRouteSearch::Heuristic(uint32_t) { return 0.0f; }

bool TacticalRouteSearch::IsGoal(uint32_t node) { return node == goalId; }

float TacticalRoute_FlankCost(const Vec3& a, const Vec3& c, const Vec3* p, const Vec3& from, const Vec3& goal) {
  const Vec3 v = UnitOrSelf(Vec3_Sub(c, a));
  // Turning: straight on is free, a sharp turn dear, turning back dearer.
  const Vec3 w = UnitOrSelf(p ? Vec3_Sub(a, *p) : Vec3_Sub(a, from));
  const float g = Vec3_Dot(v, w);
  float cost = 0.0f;
  if (g < 0.0f) cost += 50.0f * std::fabs(g);
  else if (g > 0.0f && g < 0.15f) cost += 20.0f * g;
  else if (g >= 0.15f && g < 0.85f) cost += 5.0f * g;
  // The goal: away from it is dear, and so is heading straight at it while
  // still nearer the start than halfway.
  const float b = Vec3_Dot(UnitOrSelf(Vec3_Sub(goal, a)), v);
  const float e = Vec3_Length(Vec3_Sub(goal, a));
  const float f = Vec3_Length(Vec3_Sub(from, a));
  if (b < -0.35f) cost += 100.0f * std::fabs(b);
  else if (b < 0.0f) cost += std::fabs(b);
  else if (b > 0.85f && f < e * 0.5f) cost += 100.0f * std::fabs(b);
  // The start: heading back towards it.
  const float s = Vec3_Dot(UnitOrSelf(Vec3_Sub(from, a)), v);
  if (s > 0.35f) cost += 40.0f * std::fabs(s);
  return cost;
}

float TacticalRouteSearch::Cost(uint32_t node, uint32_t, uint32_t neighbour) {
  if (costMode != 1) return 1.0f;
  const TacticalGraphNode* a = Find(node);
  const TacticalGraphNode* c = Find(neighbour);
  const TacticalGraphNode* goal = Find(goalId);
  if (!a || !c) return 1.0f;
  const AStarSearchRecord* record = RecordOf(node);
  const TacticalGraphNode* p = record && record->parent ? Find(record->parent->node) : nullptr;
  const Vec3 goalAt = goal ? goal->position : Vec3{0, 0, 0};
  return TacticalRoute_FlankCost(a->position, c->position, p ? &p->position : nullptr, from, goalAt);
}

namespace {

bool SearchRoute(TacticalPath* path, uint32_t costMode) {
  TacticalRouteSearch search(path->startNodeId, path->goalNodeId, costMode, path->from);
  if (!search.complete || !search.Find(path->startNodeId)) return false;
  List found;
  if (!AStarSearch_Run(&search, path->startNodeId, &found)) return false;
  auto* ids = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), found.count));
  if (!ids) return false;
  uint32_t n = 0;
  for (ListNode* l = List_First(&found); l != List_End(&found); l = List_Next(l)) ids[n++] = uint32_t(l->value);
  Heap_Free(path->nodes);
  path->nodes = ids;
  path->count = n;
  return true;
}

}  // namespace

bool TacticalRoute_SearchByHops(TacticalPath* path) { return SearchRoute(path, 0); }
bool TacticalRoute_SearchFlanking(TacticalPath* path) { return SearchRoute(path, 1); }
