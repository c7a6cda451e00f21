// Routes over the level's tactical-node graph: the start and goal nodes
// picked near two points, and the search between them, either the fewest
// links or a flanking route that keeps off the straight line to the goal,
// does not turn back towards the start and prefers straight continuations.
// The graph is read from the game entity service (its live tactical nodes,
// their positions and links) once per search; it holds only the nodes a
// walk reaches, those whose place the nearest waypoint that searches accept
// covers (every node, in a level without waypoints).
//
//   uint32_t s = TacticalNode_PickStart(from, unit(to - from));
//   uint32_t g = TacticalNode_PickGoal(to, unit(from - to));
//   path.startNodeId = s; path.goalNodeId = g; path.from = from; path.to = to;
//   if (TacticalRoute_SearchFlanking(&path)) walk(path.nodes, path.count);
#pragma once
#include <cstdint>

#include "ai/behaviour/locomotion/astar_search.h"
#include "foundation/math/vec.h"

struct TacticalPath;

// Where the live tactical node of that id stands (false: none).
bool TacticalNode_Find(uint32_t id, Vec3* position);
// The nearest live node of the graph on the forward side of point
// (u . direction >= 0); 999 when none is.
uint32_t TacticalNode_PickStart(const Vec3& point, const Vec3& direction);
// The nearest live node of the graph, unless the node best aligned with
// direction within 50 m is no more than 30 m farther, which then wins; 999
// without nodes.
uint32_t TacticalNode_PickGoal(const Vec3& point, const Vec3& direction);

// A snapshot of the graph: nodes sorted by id with their positions and
// their range of the link array.
struct TacticalGraphNode {
  uint32_t id;
  Vec3 position;
  uint32_t firstLink;
  uint32_t linkCount;
};

class TacticalRouteSearch : public AStarSearch {
 public:
  // Cost mode 1: flanking costs measured from `from`; any other: 1 a link.
  TacticalRouteSearch(uint32_t startId, uint32_t goalId, uint32_t costMode, const Vec3& from);
  ~TacticalRouteSearch() override;

  bool GetNeighbourCount(uint32_t node, uint32_t* count) override;
  bool IsNeighbourUsable(uint32_t node, uint32_t i) override;
  bool GetNeighbour(uint32_t node, uint32_t i, uint32_t* neighbour) override;
  float Heuristic(uint32_t node) override;
  float Cost(uint32_t node, uint32_t i, uint32_t neighbour) override;
  bool IsGoal(uint32_t node) override;

  // The snapshot's node of that id (null: not a live tactical node).
  const TacticalGraphNode* Find(uint32_t id) const;

  uint32_t startId;
  uint32_t goalId;
  uint32_t costMode;
  Vec3 from;
  TacticalGraphNode* nodes = nullptr;
  uint32_t nodeCount = 0;
  uint32_t* links = nullptr;
  uint32_t linkCount = 0;
  bool complete = false;  // false: the snapshot ran out of memory
};

// The flanking cost of the link a -> c, with p the node a was reached from
// (null: a is the start, measured from `from`) and goal the goal's position.
float TacticalRoute_FlankCost(const Vec3& a, const Vec3& c, const Vec3* p, const Vec3& from, const Vec3& goal);

// Searches from the path's start node to its goal node (by hops, or with
// flanking costs from path->from); on success the path's node ids are
// replaced by the route, start first. False: no route (the path's ids are
// left as they were).
bool TacticalRoute_SearchByHops(TacticalPath* path);
bool TacticalRoute_SearchFlanking(TacticalPath* path);
