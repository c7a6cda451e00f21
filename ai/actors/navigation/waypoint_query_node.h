// Waypoint queries: incremental searches over the waypoint graph (a path to
// a point, a path out of a radius, optionally in a direction or on a
// tether) and floods within a cost. Begin sets one up, Step expands a given
// number of waypoints, Run completes it at once; the time-sliced runner
// spreads large ones over frames (a query is its task: NeedsRestart is the
// cancel check, Cancel the cancel state, Begin the resolved state).
//
//   PathToPointQuery q;
//   PolylineList path;
//   q.result = &path;
//   if (PathToPointQuery_SetEndpoints(&q, from, to) && WaypointQueryNode_Run(&q) == 1) follow(path);
#pragma once
#include <cstdint>

#include "ai/actors/navigation/polyline_list.h"
#include "foundation/navigation/waypoint_filter.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/tasks/time_sliced.h"

class BTNode;
class WaypointQueryDef;
struct List;
struct SearchContext;
struct SearchNode;

enum : uint32_t { kQueryFailed = 0, kQueryDone = 1, kQueryRunning = 2 };

class WaypointQueryNode : public WaypointQuery, public TimeSlicedTask {
 public:
  ~WaypointQueryNode() override;
  virtual bool IsA(uint32_t type) const;
  virtual bool IsReady() const { return IsComplete(); }
  virtual uint32_t Run();
  virtual uint32_t Begin() = 0;
  virtual uint32_t StepBudget(uint32_t budget) = 0;
  // Gives back the arena; state 1.
  virtual uint32_t Cancel();
  // True when a waypoint whose links changed lies in the explored region
  // (once per change stamp).
  virtual bool NeedsRestart(List* dirty);
  // The settings of a definition: each class takes only a definition of its
  // own definition type, resolving its bindings in the owner node's context
  // (a binding that gives no value of the expected type leaves the field).
  virtual void Configure(BTNode* /*owner*/, const WaypointQueryDef* /*definition*/) {}
  // A new definition of the class's definition type, or null.
  virtual WaypointQueryDef* CreateDef() const { return nullptr; }
  // The current settings into a definition, as constants.
  virtual void WriteDef(WaypointQueryDef* /*definition*/) const {}

  // The runner's view.
  int32_t Step(int32_t maxSteps) override { return int32_t(StepBudget(maxSteps > 0 ? uint32_t(maxSteps) : 0)); }
  bool CheckCancel(void* context) override { return NeedsRestart(static_cast<List*>(context)); }
  int32_t CancelState() override { return int32_t(Cancel()); }
  int32_t CancelStateResolved() override { return int32_t(Begin()); }

  SearchContext* arena = nullptr;
  uint32_t stamp = 0;

 protected:
  void ReleaseArena();
  // A flood's end: arena back, stamp taken, state 1.
  uint32_t EndFlood();
};

uint32_t WaypointQueryNode_Run(WaypointQueryNode* q);
uint32_t WaypointQueryNode_Begin(WaypointQueryNode* q);
// max(budget, 1) expansions.
uint32_t WaypointQueryNode_Step(WaypointQueryNode* q, uint32_t budget);
uint32_t WaypointQueryNode_Cancel(WaypointQueryNode* q);
bool WaypointQueryNode_NeedsRestart(WaypointQueryNode* q, List* dirty);
void WaypointQueryNode_Configure(WaypointQueryNode* q, BTNode* owner, const WaypointQueryDef* definition);
WaypointQueryDef* WaypointQueryNode_CreateDef(const WaypointQueryNode* q);
void WaypointQueryNode_WriteDef(const WaypointQueryNode* q, WaypointQueryDef* definition);

// What the virtual tests see of one link (link null and to kWaypointNone for
// the start).
struct NavLinkContext {
  uint32_t fromIndex;
  const Waypoint* from;
  const WaypointLink* link;
  uint32_t toIndex;
  const Waypoint* to;
  SearchNode* record;
};

// Searches (types 10 to 53): A* from the start waypoint until IsGoal holds.
class WaypointSearch : public WaypointQueryNode {
 public:
  bool IsA(uint32_t type) const override { return type == 0 || type == 1; }
  bool IsReady() const override;
  uint32_t Begin() override;
  uint32_t StepBudget(uint32_t budget) override;

  virtual float Heuristic(const NavLinkContext& c) const = 0;
  virtual bool IsLinkRejected(const NavLinkContext& c) const;
  virtual float LinkCost(const NavLinkContext& c) const = 0;
  virtual bool IsGoal(const NavLinkContext& c) const = 0;
  virtual bool FinishPath();
  virtual Vec3 StartPoint() const { return startPosition; }

  uint32_t startWaypoint = kWaypointNone;
  PolylineList* result = nullptr;
  Vec3 startPosition{0.0f, 0.0f, 0.0f};

 protected:
  uint32_t Done(bool ok);
  bool PrependPath(SearchNode* goal);
};

// The cost modifiers of the modified queries (11, 51); all off after
// construction.
struct PathModifiers {
  bool exposureEnabled = false;
  float exposureWeight = 0.0f;
  bool exposureWhenHidden = false;
  uint32_t exposureWaypoint = kWaypointNone;
  bool clearanceEnabled = false;
  float clearanceWeight = 0.0f;
  float clearanceReference = 0.0f;
  bool avoidEnabled = false;
  float avoidWeight = 0.0f;
  float avoidRadiusSq = 0.0f;
  Vec3 avoidPoint{0.0f, 0.0f, 0.0f};
};
// Turns off the sections that cannot work (no exposure waypoint, no avoid
// radius or point).
void PathModifiers_Check(PathModifiers* m);
float PathModifiers_Cost(const PathModifiers& m, const NavLinkContext& c, float length);

// 10: the shortest path to the goal waypoint.
class PathToPointQuery : public WaypointSearch {
 public:
  bool IsA(uint32_t type) const override { return type == 10 || WaypointSearch::IsA(type); }
  bool IsReady() const override;
  float Heuristic(const NavLinkContext& c) const override;
  float LinkCost(const NavLinkContext& c) const override;
  bool IsGoal(const NavLinkContext& c) const override { return c.fromIndex == goalWaypoint; }
  bool FinishPath() override;
  virtual Vec3 GoalPoint() const { return goalPosition; }

  Vec3 goalPosition{0.0f, 0.0f, 0.0f};
  uint32_t goalWaypoint = kWaypointNone;
};
// Both positions, both waypoints (nearest to each), and the goal snapped onto
// its waypoint's plane; false when a waypoint is missing or the snap failed.
bool PathToPointQuery_SetEndpoints(PathToPointQuery* q, const Vec3& from, const Vec3& to);

// 11: the path with exposure, clearance and avoid costs.
class PathToPointModifiedQuery : public PathToPointQuery {
 public:
  void Configure(BTNode* owner, const WaypointQueryDef* definition) override;
  WaypointQueryDef* CreateDef() const override;
  void WriteDef(WaypointQueryDef* definition) const override;
  bool IsA(uint32_t type) const override { return type == 11 || PathToPointQuery::IsA(type); }
  bool IsReady() const override;
  float LinkCost(const NavLinkContext& c) const override;
  mutable PathModifiers modifiers;
};

// 12: the path kept near (or away from) a band around a centre.
class PathToPointBandQuery : public PathToPointQuery {
 public:
  void Configure(BTNode* owner, const WaypointQueryDef* definition) override;
  WaypointQueryDef* CreateDef() const override;
  void WriteDef(WaypointQueryDef* definition) const override;
  bool IsA(uint32_t type) const override { return type == 12 || PathToPointQuery::IsA(type); }
  bool IsReady() const override { return PathToPointQuery::IsReady() && bandRadiusSq > 0.0f; }
  float LinkCost(const NavLinkContext& c) const override;
  Vec3 bandCentre{0.0f, 0.0f, 0.0f};
  float bandRadiusSq = 0.0f;
  float weightInside = 1.0f;
  float weightOutside = 1.0f;
};

// 50: the nearest way out of a radius around a centre.
class LeaveRadiusQuery : public WaypointSearch {
 public:
  void Configure(BTNode* owner, const WaypointQueryDef* definition) override;
  WaypointQueryDef* CreateDef() const override;
  void WriteDef(WaypointQueryDef* definition) const override;
  bool IsA(uint32_t type) const override { return type == 50 || WaypointSearch::IsA(type); }
  float Heuristic(const NavLinkContext& c) const override;
  float LinkCost(const NavLinkContext&) const override { return 0.0f; }
  bool IsGoal(const NavLinkContext& c) const override;
  Vec3 centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  float radiusSq = 0.0f;
};

// 51: leaving with the cost modifiers.
class LeaveRadiusModifiedQuery : public LeaveRadiusQuery {
 public:
  void Configure(BTNode* owner, const WaypointQueryDef* definition) override;
  WaypointQueryDef* CreateDef() const override;
  void WriteDef(WaypointQueryDef* definition) const override;
  bool IsA(uint32_t type) const override { return type == 51 || LeaveRadiusQuery::IsA(type); }
  bool IsReady() const override;
  float LinkCost(const NavLinkContext& c) const override;
  mutable PathModifiers modifiers;
};

// 52: leaving along a direction.
class LeaveInDirectionQuery : public LeaveRadiusQuery {
 public:
  void Configure(BTNode* owner, const WaypointQueryDef* definition) override;
  WaypointQueryDef* CreateDef() const override;
  void WriteDef(WaypointQueryDef* definition) const override;
  bool IsA(uint32_t type) const override { return type == 52 || LeaveRadiusQuery::IsA(type); }
  bool IsReady() const override;
  float Heuristic(const NavLinkContext&) const override { return 0.0f; }
  float LinkCost(const NavLinkContext& c) const override;
  Vec3 direction{0.0f, 0.0f, 0.0f};
};

// 53: leaving without passing a tether radius.
class LeaveRadiusTetheredQuery : public LeaveRadiusQuery {
 public:
  void Configure(BTNode* owner, const WaypointQueryDef* definition) override;
  WaypointQueryDef* CreateDef() const override;
  void WriteDef(WaypointQueryDef* definition) const override;
  bool IsA(uint32_t type) const override { return type == 53 || LeaveRadiusQuery::IsA(type); }
  bool IsReady() const override { return LeaveRadiusQuery::IsReady() && tetherRadiusSq > 0.0f; }
  bool IsLinkRejected(const NavLinkContext& c) const override;
  bool IsGoal(const NavLinkContext& c) const override;
  float tetherRadiusSq = 0.0f;
  Vec3 tetherPoint{0.0f, 0.0f, 0.0f};
};

// 1 - dot(unit(to - centre), direction), or along the link when the target
// stands on the centre.
float Waypoint_DirectionCost(const NavLinkContext& c, const Vec3& centre, const Vec3& direction);

// 100: every waypoint within a cost, breadth first (a cost is fixed at first
// discovery).
class FloodQuery : public WaypointQueryNode {
 public:
  void Configure(BTNode* owner, const WaypointQueryDef* definition) override;
  WaypointQueryDef* CreateDef() const override;
  void WriteDef(WaypointQueryDef* definition) const override;
  bool IsA(uint32_t type) const override { return type == 100 || type == 0; }
  bool IsReady() const override;
  uint32_t Begin() override;
  uint32_t StepBudget(uint32_t budget) override;
  virtual bool IsLinkRejected(const NavLinkContext&) const { return false; }
  virtual bool IsTarget(const NavLinkContext&) const { return false; }

  uint32_t startWaypoint = kWaypointNone;
  float maxCost = 0.0f;
  uint32_t currentWaypoint = kWaypointNone;
  uint32_t foundCount = 0;
  uint32_t readPosition = 0;
};

// 101: a cheapest-first walk inside a radius, ordered by the direction cost;
// nothing is reopened.
class DirectedFloodQuery : public WaypointQueryNode {
 public:
  void Configure(BTNode* owner, const WaypointQueryDef* definition) override;
  WaypointQueryDef* CreateDef() const override;
  void WriteDef(WaypointQueryDef* definition) const override;
  bool IsA(uint32_t type) const override { return type == 101 || type == 0; }
  bool IsReady() const override;
  uint32_t Begin() override;
  uint32_t StepBudget(uint32_t budget) override;
  virtual bool IsLinkRejected(const NavLinkContext& c) const;
  virtual float LinkCost(const NavLinkContext& c) const { return Waypoint_DirectionCost(c, centre, direction); }
  virtual bool IsGoal(const NavLinkContext&) { return false; }

  uint32_t startWaypoint = kWaypointNone;
  Vec3 centre{0.0f, 0.0f, 0.0f};
  float radiusSq = 0.0f;
  Vec3 direction{0.0f, 0.0f, 0.0f};
  uint32_t currentWaypoint = kWaypointNone;
};

// 102: the directed flood that stops at the first waypoint past the exit
// radius and records it.
class DirectedFloodExitQuery : public DirectedFloodQuery {
 public:
  void Configure(BTNode* owner, const WaypointQueryDef* definition) override;
  WaypointQueryDef* CreateDef() const override;
  void WriteDef(WaypointQueryDef* definition) const override;
  bool IsA(uint32_t type) const override { return type == 102 || DirectedFloodQuery::IsA(type); }
  bool IsReady() const override { return DirectedFloodQuery::IsReady() && exitRadiusSq > 0.0f; }
  bool IsGoal(const NavLinkContext& c) override;
  float exitRadiusSq = 0.0f;
  uint32_t exitWaypoint = kWaypointNone;
};
