// The questions every subsystem asks a body: which kind of move it
// performs (the move state codes), its posture code, whether it is the
// local player's, what movement its move requests, what it holds; and the
// few mutators that belong with them (facing slot states, leaving a
// turret, dropping weapons). None keeps state of its own: every answer
// reads the current move afresh, so between two moves every move-state
// test is false and the stored posture applies.
//
//   if (Actor_IsCurrentMoveState8To10(a)) ...       // a stance transition
//   uint32_t posture = Actor_GetPostureCode(a);
//   PlayerController* pc = Actor_GetControllerIfPlayer(a->guid);
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"
#include "game/characters/actor/actor.h"

class AnimSetEntry;
struct AttribSet;
class GameMove;
class PlayerController;

// The context-movement record of a player-controlled body as these
// queries read it; the player's context movement extends it.
struct ContextMoveState {
  Vec3 coverMove{0, 0, 0};  // the cover driver's movement vector
  int32_t ignoreBodyId = -1;  // the physics body the context probes pass through
  // ---- the rest of the record, filled by the player's context movement
  // (game/player/context/context_move.h): the offered and requested
  // actions, the probe of the running test and the frame's snapshot.
  Actor* owner = nullptr;
  Vec3 actionPosition{0, 0, 0};
  Vec3 actionDirection{0, 0, 0};
  uint32_t actionKey = 0;
  int32_t activeAction = 0;
  int32_t requestedAction = 0;
  int32_t secondaryPrompt = 0;
  Vec3 requestedPosition{0, 0, 0};
  Vec3 requestedDirection{0, 0, 0};
  uint16_t probeFlags = 0;
  uint32_t ownerId = 0;
  Vec3 probeOrigin{0, 0, 0};
  Vec3 probeDirection{0, 0, 0};
  Matrix3 probeBasis = Matrix3_Identity();
  Vec3 moveDirection{0, 0, 0};
  Vec3 facing{0, 0, 0};
  Vec3 bodyDirection{0, 0, 0};
  uint32_t bodyFlags = 4;
  uint32_t stateFlags = 0;
  float pushTime = 0.0f;
  Vec3 coverEndA[3] = {};
  Vec3 coverEndB[3] = {};
};

// Move state codes the queries test.
constexpr int32_t kMoveStateVault = 1;
constexpr int32_t kMoveStateMantleOn = 2;
constexpr int32_t kMoveStateClimbUp = 3;
constexpr int32_t kMoveStateEnterCover = 4;
constexpr int32_t kMoveStateExitCover = 5;
constexpr int32_t kMoveStateCoverEmerge = 13;
constexpr int32_t kMoveStateEnterCoverFromPosture = 14;
constexpr int32_t kMoveStateMount = 20;
constexpr int32_t kMoveStateDismount = 21;
constexpr int32_t kMoveStateTurretTurn = 31;

constexpr uint32_t kActorFlag29 = 0x20000000u;
constexpr float kActorTrackedNone = 1e30f;

// The current move when the body has a controller with one, else null.
GameMove* Actor_GetCurrentMove(const Actor* actor);
bool Actor_HasCurrentMove(const Actor* actor);
// The current move's state code; false without a current move.
bool Actor_CurrentMoveState(const Actor* actor, int32_t* code);

bool Actor_IsCurrentMoveState1(const Actor* actor);
bool Actor_IsCurrentMoveState2(const Actor* actor);
bool Actor_IsCurrentMoveState3(const Actor* actor);
bool Actor_IsCurrentMoveState8To10(const Actor* actor);
bool Actor_IsCurrentMoveState13(const Actor* actor);
bool Actor_IsCurrentMoveState4(const Actor* actor);
bool Actor_IsCurrentMoveState5(const Actor* actor);
bool Actor_IsCurrentMoveState14(const Actor* actor);
bool Actor_IsCurrentMoveState31(const Actor* actor);
bool Actor_IsCurrentMoveState20(const Actor* actor);
bool Actor_IsCurrentMoveState21(const Actor* actor);

// The current move's posture when it has one that answers non-zero, else
// the stored posture.
uint32_t Actor_GetPostureCode(const Actor* actor);

// The local player's controller when the id is the local player's own or
// its body's, or a player-controlled body of the ActorRegistry; null
// otherwise and whenever there is no local player.
PlayerController* Actor_GetControllerIfPlayer(uint32_t entityId);

// In posture 4 with a context-movement record and no current move: the
// cover vector, mode 1 when it is non-zero, and true. Otherwise the current
// move answers; false (outputs untouched) without one.
bool Actor_GetMoveRequest(const Actor* actor, Vec3* vector, int32_t* mode);

// Stores the state in the facing slot (always; an index past the three
// slots is ignored). For an AI body whose first active slot is in state 1
// and a new state other than 1, the look point is first made the look
// controller's target again (Actor_ResetLookTarget).
void Actor_SetAttachSlotState(Actor* actor, uint32_t slotIndex, uint32_t state);

// The weapon in hand: the current item of the `Weapon` group, or the
// manned turret's weapon (the turret's own item, id 0 here); 0 when any
// link is missing. The held item: the current item of the `Item` group.
uint32_t Actor_GetWeaponItem(const Actor* actor);
// The same, with the holder the item belongs to (the turret's for a manned
// turret; null when there is no item).
uint32_t Actor_GetWeaponItemOf(const Actor* actor, WeaponHolder** holder);
uint32_t Actor_GetHeldItem(const Actor* actor);
bool Actor_IsHeldItemBusy(const Actor* actor, uint32_t itemId);
// Polls the weapon in hand, gives every slot event 4 and marks the weapons
// dropped.
void Actor_DropWeapons(Actor* actor);
// Leaves the manned turret, or the one of a mount or dismount under way:
// its busy weapon stops, the player's prompt 61 goes, both ids become 999
// and the turret's occupant is cleared.
void Actor_ReleaseTurret(Actor* actor);

// The small answers of the body.
uint32_t Actor_GetModelKey(Actor* actor);
float Actor_GetTrackedDistance(const Actor* actor, uint32_t id);
inline bool Actor_IsNotFlag29(const Actor* actor) { return (actor->flags & kActorFlag29) == 0; }
// Health above 0, or a hit timer still running.
bool Actor_IsAlive(Actor* actor);
// How hurt the body is, answered in one place for the HUD, the sound mixes
// and every other reader: the health and maximum health that the damage
// rules of its Character (the one under the body's id) keep; without one
// (a copy of a body whose Character lives on another machine) the body's
// own, which the other machine's hits carry.
float Actor_Health(Actor* actor);
float Actor_MaxHealth(Actor* actor);
// Health over maximum health; 0 when the maximum is not positive.
float Actor_HealthRatio(Actor* actor);
// 3 without an extra model key or a model instance, else 2 (bound as model
// slot 2).
int32_t Actor_AttachExtraModel(Actor* actor);
void Actor_DetachExtraModel(Actor* actor);
// The animation controller's current animation-set cell; null without a
// controller or a cell.
const AnimSetEntry* Actor_QueryAnimController(const Actor* actor);
