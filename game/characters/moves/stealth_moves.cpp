/*
 * Pairs a killer with its victim for the stealth kill, and walks a reviver through start, loop and
 * end. The killer's Enter sets its own clip and alignment first and only then sends the victim a
 * request with the same reference placement, so both bodies play from one spot. The revive passes
 * no requests between its moves: each looks at the actor's revive flags to decide whether it may
 * start or must stop. The moves keep their stop flags between runs, so Enter has to reset them.
 */
#include "game/characters/moves/stealth_moves.h"

#include "animation/character/char_move_support.h"
#include "animation/moves/move_manager.h"
#include "animation/playback/anim_node.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/moves/carry_moves.h"
#include "game/characters/moves/move_blends.h"
#include "game/characters/moves/move_body.h"
#include "game/characters/moves/move_controller.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"
#include "physics/world/physics_world.h"

namespace {

constexpr uint32_t kAnimEventWeapon = 0x100;  // event bit 8
constexpr uint32_t kPhysicsBodyHeld = 0x4;    // body flag bit 2

// Points into the actor itself, so a write through it changes the state the other revive moves
// read. Null when the move has no actor, which callers must test.
uint8_t* ReviveFlags(const GameMove* m) {
  Actor* a = GameMove_Actor(m);
  return a ? a->reviveFlags : nullptr;
}
void ReviveLowerWeapon(const GameMove* m) {
  if (Actor* a = GameMove_Actor(m)) Actor_SetWeaponItemReady(a, false);
}
void StealthPollWeapon(const GameMove* m) {
  if (Actor* a = GameMove_Actor(m)) Actor_PollWeaponItem(a);
}
// The lookup happens once, at construction, so a follow-up has to be in the controller by then:
// End before Loop, and both before Start.
void AddFollowUpById(EngineMove* m, MoveController* c, const char* name) {
  if (EngineMove* next = MoveManager_FindMove(c, NameHash_Compute(name))) EngineMove_AddFollowUp(m, next);
}

}  // namespace

// ---- the stealth kill -------------------------------------------------------------------------

StealthKillMove::StealthKillMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_StealthKill"));
}

bool StealthKillMove::Enter(const MoveRequest* r) {
  const GameMoveRequest* q = r ? GameMoveRequest_Of(r) : nullptr;
  Actor* self = GameMove_Actor(this);
  // A request naming the killer as its own victim is refused.
  if (!q || (self && q->partnerId == self->guid) || !GameMove_SetAnimByKey(this, q->animKey)) return false;
  GameMoveAnim_SetBlend(this, 0.2f, 0.2f, true);
  // Alignment comes before the partner is started, so a killer that cannot be placed leaves the
  // victim untouched.
  if (!GameMove_AlignToRequest(this, q)) return false;
  StealthPollWeapon(this);
  if (self && self->animController) CharAnimCtrl_ResetOverrideLayer(self->animController, false);
  GameMoveRequest victim;
  GameMoveRequest_Init(&victim);
  victim.head.moveId = NameHash_Compute("Corvane_Move_StealthKilled");
  // Position and direction pass on unchanged; the victim measures its height against this same
  // reference point. The partner id turns round and names the killer.
  victim.position = q->position;
  victim.direction = q->direction;
  victim.partnerId = self ? self->guid : kEntityGuidNone;
  // The victim's clip has to match the killer's: key 0x5DBB8516 picks 0x1E9B9257, any other killer
  // key picks 0x7A15D0EA.
  victim.animKey = q->animKey == kStealthKillerKey ? kStealthVictimForKillerKey : kStealthVictimOtherKey;
  Moves_StartPartner(q->partnerId, victim);
  return GameMove_Enter(this, r);
}

void StealthKillMove::End() {
  GameMove_End(this);
  if (Actor* self = GameMove_Actor(this)) {
    Actor_SetWeaponItemReady(self, false);
    // Slot 0 is cleared here, while the victim's move writes and clears slot 1, so neither end
    // disturbs the other's entry.
    self->pairIds[0] = kEntityGuidNone;
    if (self->animController) CharAnimCtrl_ClearRootOffset(self->animController);
  }
}

StealthKilledMove::StealthKilledMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_StealthKilled"));
}

bool StealthKilledMove::IsFinished() { return Dropped_IsFinished(this); }

bool StealthKilledMove::Enter(const MoveRequest* r) {
  const GameMoveRequest* q = r ? GameMoveRequest_Of(r) : nullptr;
  if (!q || !GameMove_SetAnimByKey(this, q->animKey)) return false;
  GameMoveAnim_SetPlayOption(this, 256);
  GameMoveAnim_SetBlend(this, 0.2f, 0.2f, true);
  Actor* self = GameMove_Actor(this);
  if (self) {
    self->pairIds[1] = q->partnerId;
    // Heights grow upwards, y downwards: a victim below the reference has
    // the larger y, and its animation is lifted by the difference.
    const float below = self->GetPosition().y - q->position.y;
    // With the victim at y 1.5 and the reference at 1.2, below is 0.3 and the offset starts. At
    // 1.21 the 0.01 is under the 0.02 threshold, and a victim above the reference gives a negative
    // value, so neither gets one.
    if (self->animController && below > kStealthRootOffsetMin)
      CharAnimCtrl_StartRootOffset(self->animController, below, kStealthRootOffsetBlend);
  }
  // A body without physics at any link of this chain still plays the move.
  if (CharPhysics* wrapper = GameMove_GetPhysicsWrapper(this))
    if (wrapper->handle && wrapper->handle->body) {
      PhysicsBody* body = wrapper->handle->body;
      // The bit is added with OR so that the other flags survive; the static test below reads
      // them.
      body->flags |= kPhysicsBodyHeld;
      PhysicsBody_ClearContacts(body);
      // A static body changed: the world rebuilds its static grid.
      if (body->flags & kBodyStatic) Physics_World()->staticGridDirty = 1;
    }
  return GameMove_Enter(this, r);
}

void StealthKilledMove::End() {
  GameMove_End(this);
  if (Actor* self = GameMove_Actor(this)) self->pairIds[1] = kEntityGuidNone;
}

// ---- the revive -------------------------------------------------------------------------------

bool ReviveMove::IsFinished() { return stopFlag || GameMove_IsFinished(this); }

// Flags {1, 0} let the move run on; {0, 0}, {1, 1} or a missing actor set stopFlag. It stays set
// until the next Enter, and this frame is still stepped before IsFinished reports the end.
bool ReviveMove::UpdateParts(float dt) {
  const uint8_t* f = ReviveFlags(this);
  if (!f || f[0] == 0 || f[1] == 1) stopFlag = 1;
  return GameMove_Step(this, dt);
}

// When a follow-up is ready, weapon and clip are left alone, so the next move of the chain blends
// in over the held pose.
void ReviveMove::End() {
  // Abandoned: nothing follows, the held clip fades out.
  if (!EngineMove_FindFollowUp(this)) {
    ReviveLowerWeapon(this);
    GameMove_ForceBlendOut(this);
  }
  GameMove_End(this);
}

// A forced exit lowers the weapon without asking for a follow-up, unlike End.
void ReviveMove::Stop() {
  ReviveLowerWeapon(this);
  GameMove_Exit(this);
}

ReviveStartMove::ReviveStartMove(MoveController* c) { ReviveStart_Construct(this, c); }

// The order of the two links does not decide which one starts: Loop needs the second flag at 0,
// End needs it at 1. With flags {0, 0} neither starts, and the revive counts as abandoned.
void ReviveStart_Construct(ReviveStartMove* m, MoveController* c) {
  GameMove_Construct(m, c, NameHash_Compute("Corvane_Move_ResuscitationStart"));
  m->stopFlag = 0;
  AddFollowUpById(m, c, "Corvane_Move_ResuscitationLoop");
  AddFollowUpById(m, c, "Corvane_Move_ResuscitationEnd");
}

bool ReviveStartMove::Enter(const MoveRequest* r) {
  if (!GameMove_SetAnimByKey(this, kReviveStartAnimKey)) return false;
  stopFlag = 0;
  // No blend-out: the clip is held, and the blend-in of the next move covers the change.
  GameMoveAnim_SetBlend(this, 0.2f, 0.0f, true);
  GameMoveAnim_SetHold(this, true);
  StealthPollWeapon(this);
  return GameMove_Enter(this, r);
}

ReviveLoopMove::ReviveLoopMove(MoveController* c) { ReviveLoop_Construct(this, c); }

void ReviveLoop_Construct(ReviveLoopMove* m, MoveController* c) {
  GameMove_Construct(m, c, NameHash_Compute("Corvane_Move_ResuscitationLoop"));
  m->stopFlag = 0;
  AddFollowUpById(m, c, "Corvane_Move_ResuscitationEnd");
}

bool ReviveLoopMove::CanStartUnrequested() {
  const uint8_t* f = ReviveFlags(this);
  return f && f[0] == 1 && f[1] == 0;
}

bool ReviveLoopMove::Enter(const MoveRequest* r) {
  if (!GameMove_SetAnimByKey(this, kReviveLoopAnimKey)) return false;
  // A value left from the last run would make IsFinished true at once.
  stopFlag = 0;
  GameMoveAnim_AddPlayFlags(this, 0x10000);  // loops
  GameMoveAnim_SetBlend(this, 0.1f, 0.0f, true);
  GameMoveAnim_SetHold(this, true);
  return GameMove_Enter(this, r);
}

ReviveEndMove::ReviveEndMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_ResuscitationEnd"));
}

bool ReviveEndMove::CanStartUnrequested() {
  const uint8_t* f = ReviveFlags(this);
  return f && f[1] == 1;
}

bool ReviveEndMove::Enter(const MoveRequest* r) {
  if (!GameMove_SetAnimByKey(this, kReviveEndAnimKey)) return false;
  // Last in the chain, so unlike Start and Loop it also has a blend-out.
  GameMoveAnim_SetBlend(this, 0.2f, 0.2f, true);
  GameMoveAnim_SetHold(this, true);
  StealthPollWeapon(this);
  // In this class stopFlag means that the weapon has been dealt with; it does not end the move as
  // it does in ReviveMove.
  stopFlag = 0;
  // Consumes the done flag; left at 1, it would let CanStartUnrequested start this move again.
  if (uint8_t* f = ReviveFlags(this)) f[1] = 0;
  return GameMove_Enter(this, r);
}

// Waits for the clip's weapon event and acts on it once. If the weapon item is not at rest in that
// frame, stopFlag stays 0 and End or Stop tries again.
bool ReviveEndMove::UpdateParts(float dt) {
  Actor* self = GameMove_Actor(this);
  if (!stopFlag && self) {
    AnimInstance* inst = moveAnim ? GameMoveAnim_GetInstance(moveAnim) : nullptr;
    if (inst && (inst->GetMarkerBits() & kAnimEventWeapon) && Actor_IsWeaponItemAtRest(self)) {
      Actor_SetWeaponItemReady(self, false);
      stopFlag = 1;
    }
  }
  return GameMove_Step(this, dt);
}

// Covers a clip that ended or was cut before its weapon event took effect; Stop does the same for
// a forced exit.
void ReviveEndMove::End() {
  Actor* self = GameMove_Actor(this);
  if (!stopFlag && self && Actor_IsWeaponItemAtRest(self)) Actor_SetWeaponItemReady(self, false);
  GameMove_End(this);
}

void ReviveEndMove::Stop() {
  Actor* self = GameMove_Actor(this);
  if (!stopFlag && self && Actor_IsWeaponItemAtRest(self)) Actor_SetWeaponItemReady(self, false);
  GameMove_Exit(this);
}
