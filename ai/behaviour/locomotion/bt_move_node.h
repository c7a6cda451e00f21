// BTMoveNode (runtime type 5): the locomotion worker of the trees. A node
// that wants its actor somewhere makes one as a child, asks it for a path
// (at once with the Plan forms, over frames with the Request forms), then
// starts it; the node walks the refined path through its movement
// behaviours until the actor stands inside the arrival region of the
// path's end. Done alone is arrival (or no path to walk); Done and Failed a
// blocked path, a stuck actor or no behaviour that applies.
//
//   BTMoveNode* move = static_cast<BTMoveNode*>(BTNode_AddChild(node, 5));
//   if (move->PlanPathTo(goal)) move->StartMoving();
//   ... the tree's update runs move->Update(dt) ...
//
// The factory's type-5 class lists two behaviours: the GS2 handover (a
// stretch of the path over a waypoint bound to a GS2 node goes to a walker
// child of type 6), then path following with look-ahead and stuck
// detection.
#pragma once
#include <cstdint>

#include "ai/actors/navigation/polyline_list.h"
#include "ai/behaviour/core/bt_node.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"

class BTMoveNode;
class WaypointQueryNode;
struct WaypointLink;

constexpr uint32_t kBTMoveStateIdle = 0;
constexpr uint32_t kBTMoveStateQuery = 1;
constexpr uint32_t kBTMoveStateRefine = 2;
constexpr uint32_t kBTMoveStateMoving = 3;

constexpr uint32_t kBTMoveArrived = 0x1u;
constexpr uint32_t kBTMoveOwnsQueries = 0x2u;
constexpr uint32_t kBTMoveCursorMoved = 0x4u;
constexpr uint32_t kBTMoveKeepVelocity = 0x8u;

constexpr uint8_t kMoveBehaviourFinished = 0x1u;
constexpr uint8_t kMoveBehaviourFailed = 0x2u;
constexpr uint8_t kMoveBehaviourCannotStart = 0x4u;

// One way of walking a stretch of the move node's path.
class MoveBehaviour {
 public:
  explicit MoveBehaviour(BTMoveNode* owner) : owner(owner) {}
  virtual ~MoveBehaviour() = default;
  MoveBehaviour(const MoveBehaviour&) = delete;
  MoveBehaviour& operator=(const MoveBehaviour&) = delete;
  virtual bool IsApplicable() { return false; }
  virtual bool CanInterrupt() { return true; }
  virtual void Begin() { behaviourFlags &= uint8_t(~7u); }
  virtual void Update(float /*dt*/) {}
  virtual void End(uint32_t /*code*/) {}
  virtual bool IsLinkUsable(const WaypointLink* /*link*/) { return true; }
  virtual bool IsWaypointUsable(const PolylineNode* /*node*/) { return true; }

  BTMoveNode* owner;
  uint8_t behaviourFlags = 0;
};

// Walks the path on foot: steers towards a look-ahead point on it, and
// fails when the path still ahead stops shrinking for 2 s while the actor
// is animated at speed.
class PathFollowBehaviour : public MoveBehaviour {
 public:
  explicit PathFollowBehaviour(BTMoveNode* owner) : MoveBehaviour(owner) {}
  bool IsApplicable() override { return true; }
  void Begin() override;
  void Update(float dt) override;
  bool IsLinkUsable(const WaypointLink* link) override;
  bool IsWaypointUsable(const PolylineNode* node) override;

  // Returns the remaining length plus 0.01.
  float CheckStuck(float dt);
  virtual bool IsPathClearTo(const PolylineNode* node);
  void ComputeLookAhead();
  // Points moveDirection at the look-ahead point; the distance to it.
  float ComputeDirection();
  void ApplyMovement();
  void AdvanceCursor();
  // The steps of Begin and Update that a follower of its own replaces: the
  // progress check, the steering and the movement.
  virtual void CheckProgress(float dt) { CheckStuck(dt); }
  virtual void ComputeSteering() { ComputeDirection(); }
  virtual void ApplyMotion() { ApplyMovement(); }

  float stuckTime = 0.0f;
  float bestRemaining = 1e30f;
  Vec3 pathPosition{0.0f, 0.0f, 0.0f};
  Vec3 lookAheadPoint{0.0f, 0.0f, 0.0f};
  Vec3 moveDirection{0.0f, 0.0f, 0.0f};
};

// Hands a stretch over GS2 links (a ladder, a door) to a walker child.
class GS2HandoverBehaviour : public MoveBehaviour {
 public:
  explicit GS2HandoverBehaviour(BTMoveNode* owner) : MoveBehaviour(owner) {}
  bool IsApplicable() override;
  bool CanInterrupt() override { return false; }
  void Begin() override;
  void Update(float dt) override;
  void End(uint32_t code) override;
  bool IsLinkUsable(const WaypointLink* link) override;
  bool IsWaypointUsable(const PolylineNode* node) override;

  uint32_t gs2Node = kEntityGuidNone;  // GUID of the GS2 node found on the path, 999 none
};

class BTMoveNode : public BTNode {
 public:
  BTMoveNode(BTInstance* instance, uint32_t type) : BTNode(instance, type) {}
  ~BTMoveNode() override;

  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsA(uint32_t kind) override { return kind == 5; }
  uint32_t GetRole() override { return 1; }
  void Stop() override;
  void PostLoad() override;
  void Update(float dt) override;
  bool CanInterrupt() override;

  virtual bool PlanPathTo(const Vec3& point);
  virtual bool PlanPathToPoint(const Vec3& point) { return PlanPathTo(point); }
  virtual bool PlanPathAway(const Vec3& centre, float radius);
  virtual bool PlanPathByQuery(WaypointQueryNode* query, WaypointQueryNode* refineTask);
  virtual uint32_t RequestPathTo(const Vec3& point);
  virtual uint32_t RequestPathToPoint(const Vec3& point) { return RequestPathTo(point); }
  virtual uint32_t RequestPathAway(const Vec3& centre, float radius);
  virtual uint32_t RequestPathByQuery(WaypointQueryNode* query, WaypointQueryNode* refineTask);
  virtual void CancelRequests();
  virtual uint32_t GetRequestState() { return status; }
  virtual bool StartMoving();
  virtual bool StopMoving();
  virtual void SetSpeedScale(float /*scale*/) {}
  virtual void SetArrivalRadius(float radius) { arrivalRadius = radius; }
  virtual void OnPathReady() {}
  virtual void SetMoveState(uint32_t state);
  virtual float CheckArrival();

  // Request preparation: false when a request of another's runs.
  bool PrepareRequest();
  // The search of a path to the point (settings of the enclosing scope,
  // else type 10) and the refinement task (the settings' kind, else 510).
  WaypointQueryNode* MakePathQuery(const Vec3& point);
  WaypointQueryNode* MakeAwayQuery(const Vec3& centre, float radius);
  WaypointQueryNode* MakeRefineTask(bool useSettings);
  void ChooseBehaviour();
  void UpdateMoving(float dt);
  bool IsPathBlocked();
  void StopWith(bool failed);
  void AddBehaviour(MoveBehaviour* behaviour);
  MoveBehaviour* FirstApplicable();

  uint32_t moveState = kBTMoveStateIdle;
  PolylineList rawPath;
  PolylineList path;
  PolylineNode* cursor = nullptr;
  static constexpr uint32_t kMaxBehaviours = 4;
  MoveBehaviour* behaviours[kMaxBehaviours] = {};
  uint32_t behaviourCount = 0;
  MoveBehaviour* currentBehaviour = nullptr;
  WaypointQueryNode* pathQuery = nullptr;
  WaypointQueryNode* refineTask = nullptr;
  uint32_t status = 1;
  float arrivalRadius = 0.2f;
  uint32_t pathStamp = 0;
  uint32_t moveFlags = 0;
};

// The factory's class for type 5: the handover, then path following.
class BTDefaultMoveNode final : public BTMoveNode {
 public:
  BTDefaultMoveNode(BTInstance* instance, uint32_t type);
  GS2HandoverBehaviour handover{this};
  PathFollowBehaviour follow{this};
};

// Copies of the instance's navigation filter and target region into a
// query of its making.
void BTMoveNode_ConfigureQuery(BTInstance* instance, WaypointQueryNode* query);
// Replaces dst by a copy of src; false when out of memory (dst then holds
// what could be copied).
bool Polyline_CopyList(PolylineList* dst, const PolylineList* src);

// Registers type 5 and installs the move node's answers to the moving
// leaves' calls.
void BTMoveNode_Register();
void BTMoveNode_InstallCommands();
class BTMoveCommands;
// What BTMoveNode_InstallCommands puts in place.
BTMoveCommands* BTMoveNode_Commands();
