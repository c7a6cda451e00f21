// Carrying a body: the carrier's GrabBody (then PickupBody) starts Grabbed
// (then Pickedup and Carried) on the body it takes, and its DropBody starts
// Dropped on the body it puts down. The carrier's move starts its
// partner's by a start request handed straight to the partner found in the
// ActorRegistry; on other machines the carrier's own routed request starts
// the pair there. The moves keep the carrier's grabbing, carrying,
// dropping and held body, and the body's holder and held state, with the
// Characters' copies on the machine that holds the authority.
//
//   GameMoveRequest r;  GameMoveRequest_Init(&r);
//   r.head.moveId = NameHash_Compute("Corvane_GrabBody");
//   r.position = bodyPoint; r.direction = bodyFacing;
//   r.animSetKey = grabSet; r.partnerId = body->guid;   // then message 186, 60 bytes
#pragma once
#include <cstdint>

#include "foundation/math/quat.h"
#include "entity/core/entity_globals.h"
#include "game/characters/moves/game_move.h"

struct Actor;

// The grab set (blueprint class kMovePlacementClass) and what it holds.
constexpr uint32_t kGrabSetGrabAnim = 0x50942464;
constexpr uint32_t kGrabSetOffsetX = 0x4488FEC4;  // then ...C5 y, ...C6 z
constexpr uint32_t kGrabSetYawDegrees = 0x46445523;
constexpr uint32_t kGrabSetGrabbedAnim = 0x1BA0DD29;
constexpr uint32_t kGrabSetPickupAnim = 0xA89D4714;
constexpr uint32_t kGrabSetPickedupAnim = 0x27372727;
// Keys of the character's animation table.
constexpr uint32_t kCarriedAnimKey = 0x1661BDB9;
constexpr uint32_t kDropAnimKey = 0x8E398EB5;
constexpr uint32_t kDroppedAfterDropKey = 0xDC07AA3A;
constexpr uint32_t kDroppedOtherKey = 0x965F8A31;
constexpr uint32_t kCarryBone = 0x888689A5;

class GrabBodyMove : public GameMove {
 public:
  explicit GrabBodyMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_GrabBody"; }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
};

class PickupBodyMove : public GameMove {
 public:
  explicit PickupBodyMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_PickupBody"; }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  void End() override;
  bool UpdateParts(float dt) override;
  uint32_t setKey = 0;
};

class GrabbedMove : public GameMove {
 public:
  explicit GrabbedMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_Grabbed"; }
  bool Enter(const MoveRequest* request) override;
};

class PickedupMove : public GameMove {
 public:
  explicit PickedupMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_Pickedup"; }
  bool Enter(const MoveRequest* request) override;
  void End() override;
  uint32_t setKey = 0;
};

class CarriedMove : public GameMove {
 public:
  explicit CarriedMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_Carried"; }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
};

class DropBodyMove : public GameMove {
 public:
  explicit DropBodyMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_DropBody"; }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  void Stop() override;
  void End() override;
};

class DroppedMove : public GameMove {
 public:
  explicit DroppedMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_Dropped"; }
  bool IsFinished() override;
  bool Enter(const MoveRequest* request) override;
  void Stop() override;
  void End() override;
  bool UpdateParts(float dt) override;
  uint32_t setKey = 0;
};

// A fixed transform handed as the parent to a body leaving its ragdoll.
struct FixedTransformSource {
  Vec3 position{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
};

// The shared steps of the paired moves.
// A ragdolled body (the latched ragdoll state).
bool Actor_IsRagdolled(const Actor* actor);
// Live ragdoll of the animation controller (Dropped and StealthKilled end
// at once with one).
bool Dropped_IsFinished(GameMove* move);
// Hands a 60-byte start request to the partner's runtime object when the
// ActorRegistry holds it (never routed); false when it was not delivered,
// and always for a partner that is the request's own sender (partnerId).
bool Moves_StartPartner(EntityGuid partner, const GameMoveRequest& request);
// Position blend of kind P and rotation blend of kind R towards a target.
void Moves_SetPairBlends(GameMove* move, const Vec3& position, float positionTime, const Quat& rotation,
                         float rotationTime);
// The carrier's held body and the body's holder, with the Characters'
// copies under the authority.
void Actor_SetHeldBodyId(Actor* actor, EntityGuid id);
void Actor_SetHolderId(Actor* actor, EntityGuid id);
// carrying 0, no held body, grabbing 0.
void Actor_ClearCarrier(Actor* actor);

// ---- a step of another part of the body: leaving the ragdoll (the body's
// death code, actor/actor_damage.cpp).
void Actor_LeaveRagdoll(Actor* actor, const FixedTransformSource* parent);
