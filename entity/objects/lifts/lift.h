// Lift: a moving platform (entity class 21). A PhysicalObject with a
// kinematic body that travels along a chain of lift splines (lift_path.h),
// starts, stops and turns on messages, stops at marked nodes or a target
// node, can test its way for obstacles, fires events as it passes nodes,
// plays start and stop sounds through its in-world object and blocks
// waypoint links where it rests. Bodies resting on it ride along (its body
// is a carrier). The engine registers no factory.
//
// The lift's fields and operations live in a part record (LiftPart) whose
// operations take the owning object beside the part, so that any
// PhysicalObject can be a lift: the engine's Lift holds one, and so does a
// game class whose chain already is a PhysicalObject of its own.
//
//   class GameLift : public GameEntity, public LiftPart { ... };
//   LiftPart_Construct(lift, lift);
//   if (!LiftPart_HandleMessage(lift, lift, message)) ...;  // not a lift message
//   Lift_JumpToNode(engineLift, nodeGuid);
//   Lift_GoToNode(engineLift, otherNode);   // moving; Update carries it there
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

// The lift's state, held beside the owning PhysicalObject.
struct LiftPart {
  uint32_t liftFlags = 0;
  float pathTime = 0.0f;
  EntityGuid splineGuid = kEntityGuidNone;
  EntityGuid targetNode = kEntityGuidNone;
  uint32_t startSound = 0;
  uint32_t stopSound = 0;
  bool inRegistry = false;
};

class Lift : public PhysicalObject, public LiftPart {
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
};

// Every lift's owner by GUID (16 buckets; removals deferred while it is
// walked).
EntitySet* LiftRegistry_Get();
void LiftRegistry_Init();
void LiftRegistry_Clear();
// False when a live lift already holds the GUID.
bool LiftRegistry_Add(PhysicalObject* owner);
void LiftRegistry_Remove(PhysicalObject* owner);
// The owning object of a live lift; skips lifts pending destruction; none
// while the level is cleared.
Entity* Lift_FindByGuid(EntityGuid guid);

// The part's operations. Construct joins the registry (inRegistry false: a
// live lift holds the GUID) and makes the kinematic body owned by the GUID.
void LiftPart_Construct(PhysicalObject* owner, LiftPart* part);
void LiftPart_Destruct(PhysicalObject* owner, LiftPart* part);
void LiftPart_SetMoving(PhysicalObject* owner, LiftPart* part, bool moving);
void LiftPart_SetReversed(PhysicalObject* owner, LiftPart* part, bool reversed);
// Each pair {clear bit, set bit} of the word drives one lift flag; the
// clear bit wins.
void LiftPart_SetOptions(LiftPart* part, uint32_t word);
// True for the lift's messages (68 to 71 and 82), handled or refused.
bool LiftPart_HandleMessage(PhysicalObject* owner, LiftPart* part, NetMessage* message);
void LiftPart_Update(PhysicalObject* owner, LiftPart* part);
void LiftPart_JumpToNode(PhysicalObject* owner, LiftPart* part, EntityGuid node);
void LiftPart_GoToNode(PhysicalObject* owner, LiftPart* part, EntityGuid node);
void LiftPart_BlockLinksAtStop(PhysicalObject* owner, bool block);
// The enable step: the physical object's own state step, the carrier body
// and the links blocked at rest.
void LiftPart_Restart(PhysicalObject* owner, LiftPart* part);
// The full state (message 152) and the due start and stop sounds (191).
void LiftPart_Announce(PhysicalObject* owner, LiftPart* part);
void LiftPart_Save(PhysicalObject* owner, const LiftPart* part, ChunkWriter* writer);
// Reads versions 2 to 4; other versions read nothing more (false).
bool LiftPart_Load(PhysicalObject* owner, LiftPart* part, ChunkReader* reader);
bool LiftPart_IsBlockedBy(PhysicalObject* owner, PhysicsBody* body, const Vec3& position, const Matrix3& rotation);
// Who may send 68 to 71 and 82 from another machine: the host or the
// machine that owns the lift. A refused message is printed.
bool LiftPart_AcceptMessage(const PhysicalObject* owner, const NetMessage* message);

// The engine lift's forms of the part's operations.
inline void Lift_SetMoving(Lift* lift, bool moving) { LiftPart_SetMoving(lift, lift, moving); }
inline void Lift_SetReversed(Lift* lift, bool reversed) { LiftPart_SetReversed(lift, lift, reversed); }
inline void Lift_SetOptions(Lift* lift, uint32_t word) { LiftPart_SetOptions(lift, word); }
inline bool Lift_HandleMessage(Lift* lift, NetMessage* message) { return LiftPart_HandleMessage(lift, lift, message); }
inline void Lift_Update(Lift* lift) { LiftPart_Update(lift, lift); }
inline void Lift_JumpToNode(Lift* lift, EntityGuid node) { LiftPart_JumpToNode(lift, lift, node); }
inline void Lift_GoToNode(Lift* lift, EntityGuid node) { LiftPart_GoToNode(lift, lift, node); }
inline void Lift_BlockLinksAtStop(Lift* lift, bool block) { LiftPart_BlockLinksAtStop(lift, block); }
inline void Lift_Restart(Lift* lift) { LiftPart_Restart(lift, lift); }
inline void Lift_Announce(Lift* lift) { LiftPart_Announce(lift, lift); }
inline void Lift_Save(Lift* lift, ChunkWriter* writer) { LiftPart_Save(lift, lift, writer); }
inline bool Lift_Load(Lift* lift, ChunkReader* reader) { return LiftPart_Load(lift, lift, reader); }
inline bool Lift_IsBlockedBy(Lift* lift, PhysicsBody* body, const Vec3& position, const Matrix3& rotation) {
  return lift->IsBlockedBy(body, position, rotation);
}
inline bool Lift_AcceptMessage(const Lift* lift, const NetMessage* message) {
  return LiftPart_AcceptMessage(lift, message);
}
