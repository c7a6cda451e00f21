// Lift: a moving platform (entity class 21). A PhysicalObject with a
// kinematic body that travels along a chain of lift splines (lift_path.h),
// starts, stops and turns on messages, stops at marked nodes or a target
// node, can test its way for obstacles, fires events as it passes nodes,
// plays start and stop sounds through its in-world object and blocks
// waypoint links where it rests. Bodies resting on it ride along (its body
// is a carrier). The engine registers no factory: the game's class derives
// and calls these operations before its own.
//
//   class GameLift : public Lift {
//    public:
//     explicit GameLift(EntityGuid id) : Lift(id) {}
//   };
//   Lift_JumpToNode(lift, nodeGuid);
//   Lift_GoToNode(lift, otherNode);   // moving; Update carries it there
#pragma once
#include <cstdint>

#include "entity/objects/physical/physical_object.h"

struct EntitySet;
struct PhysicsBody;

constexpr uint16_t kLiftClassId = 21;
constexpr const char* kLiftClassName = "OrvexEntityClass_Lift";

// liftFlags.
constexpr uint32_t kLiftActiveOld = 0x1u;  // saved blocks before version 4
constexpr uint32_t kLiftReversed = 0x2u;
constexpr uint32_t kLiftPingPong = 0x4u;
constexpr uint32_t kLiftWait = 0x8u;
constexpr uint32_t kLiftTestSpaceFree = 0x10u;
constexpr uint32_t kLiftTestStatic = 0x20u;
constexpr uint32_t kLiftTestOthers = 0x40u;
constexpr uint32_t kLiftMoving = 0x80u;
constexpr uint32_t kLiftJustStarted = 0x100u;
constexpr uint32_t kLiftStartSoundDue = 0x200u;
constexpr uint32_t kLiftStopSoundDue = 0x400u;
constexpr uint32_t kLiftBlockLinksAtRest = 0x800u;

// Messages a lift handles.
constexpr uint16_t kLiftMsgStart = 68;
constexpr uint16_t kLiftMsgStop = 69;
constexpr uint16_t kLiftMsgReverse = 70;
constexpr uint16_t kLiftMsgOptions = 71;
constexpr uint16_t kLiftMsgGoTo = 82;
constexpr uint32_t kLiftGoToJump = 0x1u;

constexpr uint32_t kLiftBlockVersion = 4;

class Lift : public PhysicalObject {
 public:
  explicit Lift(EntityGuid guid);
  ~Lift() override;

  // The lift's own operation: whether a body blocks the lift's move to
  // (position, rotation).
  virtual bool IsBlockedBy(PhysicsBody* body, const Vec3& position, const Matrix3& rotation);

  void InitialiseState() override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsSavedInState() override { return true; }
  void NetUpdate() override;

  uint32_t liftFlags = 0;
  float pathTime = 0.0f;
  EntityGuid splineGuid = kEntityGuidNone;
  EntityGuid targetNode = kEntityGuidNone;
  uint32_t startSound = 0;
  uint32_t stopSound = 0;
  bool inRegistry = false;
};

// Every lift by GUID (32 buckets; removals deferred while it is walked).
EntitySet* LiftRegistry_Get();
void LiftRegistry_Init();
void LiftRegistry_Clear();
// False when a live lift already holds the GUID.
bool LiftRegistry_Add(Lift* lift);
void LiftRegistry_Remove(Lift* lift);
// Skips lifts pending destruction; none while the level is cleared.
Lift* Lift_FindByGuid(EntityGuid guid);

void Lift_Construct(Lift* lift);
void Lift_Destruct(Lift* lift);
void Lift_SetMoving(Lift* lift, bool moving);
void Lift_SetReversed(Lift* lift, bool reversed);
// Each pair {clear bit, set bit} of the word drives one lift flag; the
// clear bit wins.
void Lift_SetOptions(Lift* lift, uint32_t word);
bool Lift_HandleMessage(Lift* lift, NetMessage* message);
void Lift_Update(Lift* lift);
void Lift_JumpToNode(Lift* lift, EntityGuid node);
void Lift_GoToNode(Lift* lift, EntityGuid node);
void Lift_BlockLinksAtStop(Lift* lift, bool block);
void Lift_Restart(Lift* lift);
void Lift_Announce(Lift* lift);
void Lift_Save(Lift* lift, ChunkWriter* writer);
// Reads versions 2 to 4; other versions read nothing more (false).
bool Lift_Load(Lift* lift, ChunkReader* reader);
inline bool Lift_IsBlockedBy(Lift* lift, PhysicsBody* body, const Vec3& position, const Matrix3& rotation) {
  return lift->IsBlockedBy(body, position, rotation);
}
// Who may send 68 to 71 and 82 from another machine: the host or the
// machine that owns the lift. A refused message is printed.
bool Lift_AcceptMessage(const Lift* lift, const NetMessage* message);
