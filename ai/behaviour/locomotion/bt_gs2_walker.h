// BTGS2WalkerNode (runtime type 6): walks the actor through the level's GS2
// network of attractors, nodes and splines. It runs the behaviour tree of
// the place where the actor is as its one child, and when that tree is done
// goes on: from an attractor to its own node, from a node onto one of its
// outgoing splines (the planned route first, then the preferred splines,
// then a weighted or uniform draw), from a spline to its end node. Only the
// instance and the move node's handover make it; messages drive it:
//
//   58 {goal}          plan a route to the goal node (GS2RouteSearch)
//   66 {kind, id}      skip node trees: next, all, one node, none
//   99 {spline}        prefer the spline when leaving a node
//   100                leave the node (its tree is interrupted)
//   101 {u8}           passed to a wait or spline step, then finish
//   105 {node, snap}   go to the node (teleporting there with snap)
//   122 {mode, tree}   run another tree at the current place
//   193 {attractor}    go to the attractor (when idle); 194 finish
//
// A place is occupied while the actor is at it (event key 11 on entering,
// 115 on leaving), and a spline's end node is reserved while the actor is
// on the spline.
#pragma once
#include <cstdint>

#include "ai/behaviour/locomotion/astar_search.h"
#include "ai/behaviour/locomotion/bt_gs2_step.h"
#include "foundation/containers/list.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"

enum BTGS2WalkerState : uint32_t {
  kGS2WalkerIdle = 0,
  kGS2WalkerEnRoute = 1,
  kGS2WalkerAtNode = 2,
  kGS2WalkerOnSpline = 3,
  kGS2WalkerFinished = 4,
};

// What ChooseNextSpline answers.
enum BTGS2Choice : int {
  kGS2ChoiceDeadEnd = 0,
  kGS2ChoiceRetry = 1,
  kGS2ChoiceChosen = 2,
  kGS2ChoiceFail = 3,
};

// State changes one Update makes at most; the rest wait for the next.
constexpr uint32_t kGS2WalkerMaxTransitions = 64;

class BTGS2WalkerNode : public BTGS2WalkerBase {
 public:
  BTGS2WalkerNode(BTInstance* instance, uint32_t type);
  ~BTGS2WalkerNode() override;

  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsA(uint32_t kind) override { return kind == kBTGS2WalkerType; }
  uint32_t GetRole() override { return 1; }
  bool Start() override;
  void Stop() override;
  bool HandleMessage(NetMessage* message) override;
  void Update(float dt) override;

  virtual int ChooseNextSpline(uint32_t nodeId, uint32_t* splineId);
  virtual void EnterState(uint32_t newState, uint32_t id);
  virtual void ExitState(uint32_t oldState);

  void SetState(uint32_t newState, uint32_t id);
  void FinishWalk() { SetState(kGS2WalkerFinished, kEntityGuidNone); }
  void Fail();
  // Replaces the child by the tree's root, started; false (the walker
  // failed) when it cannot be made or refuses to start. Nothing happens for
  // a tree that is not registered.
  bool SwitchTree(uint32_t treeId);
  // Makes the tree the child and starts it; false when it is not registered
  // or cannot be made or started.
  bool RunTree(uint32_t treeId);
  void GoToNode(uint32_t nodeId, bool snap);
  void PlanRoute(uint32_t goalId);

  void UpdateEnRoute();
  void UpdateAtNode();
  void UpdateOnSpline();
  // Step 2 of the en-route and spline updates: a deferred switch once the
  // child can be interrupted.
  void UpdatePendingSwitch();
  bool TakeFinishedChild(BTNode* child);

  uint32_t state = kGS2WalkerIdle;
  uint8_t leaveRequested = 0;
  uint8_t snapToStart = 1;
  float leftoverTime = 0.0f;
  uint32_t startNode = kEntityGuidNone;
  uint32_t pendingTreeId = 0;
  // The wait step of kind 3 reads and takes from the route and the
  // preferred splines.
  List* Route() override { return &route; }
  List* PreferredSplines() override { return &preferredSplines; }

  List preferredSplines;
  uint8_t skipNextNodeTree = 0;
  uint8_t skipAllNodeTrees = 0;
  List skippedNodes;
  List route;
};

// The route planner: A* over GS2 nodes, the splines between them its edges
// (cost their length, heuristic the straight distance to the goal).
class GS2RouteSearch final : public AStarSearch {
 public:
  bool Begin(uint32_t start) override;
  bool GetNeighbourCount(uint32_t node, uint32_t* count) override;
  bool IsNeighbourUsable(uint32_t node, uint32_t i) override;
  bool GetNeighbour(uint32_t node, uint32_t i, uint32_t* neighbour) override;
  float Heuristic(uint32_t node) override;
  float Cost(uint32_t node, uint32_t i, uint32_t neighbour) override;
  bool IsGoal(uint32_t node) override;

  uint32_t goal = kEntityGuidNone;
  Vec3 goalPosition{0.0f, 0.0f, 0.0f};
};

// Puts a point on the ground along an axis: a ray from point - axis along
// axis, 10 units, against the level collision and the instanced scenery.
// On a hit, *distance = hit distance - 1 and *normal the hit normal.
bool GroundProbe(const Vec3& point, const Vec3& axis, float* distance, Vec3* normal);

void BTGS2Walker_Register();
