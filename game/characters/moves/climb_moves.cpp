/*
 * Runs the three climbs on one shared set of free functions. ClimbMove's virtuals forward to
 * ClimbMove_Enter, ClimbMove_Update and ClimbMove_Finish, and the vault wraps the same functions
 * in its own steps. Both ways out, Stop and End, close the base move first and then call
 * ClimbMove_Finish, which undoes what Enter did to the animation layer and the posture. The
 * weaponRestored byte links Update to Finish, so that only one of the two readies the weapon.
 */
#include "game/characters/moves/climb_moves.h"

#include "animation/character/char_anim_ctrl.h"
#include "animation/services/game_weapons_hands.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/moves/move_blends.h"
#include "resources/blueprint.h"

namespace {

constexpr int32_t kPostureClimbing = 7;
constexpr int32_t kPostureClimbingPastHalf = 8;

bool ClimbWeaponInHand(Actor* a) { return Actor_GetWeaponItem(a) && GameWeaponsHands_Get()->Item_InHand(a); }

void ClimbConstruct(ClimbMove* m, MoveController* c, const char* name, int32_t stateCode) {
  GameMove_Construct(m, c, NameHash_Compute(name));
  m->stateCode = stateCode;
}

}  // namespace

// ---- the climb family ---------------------------------------------------------------------

bool ClimbMove::Enter(const MoveRequest* r) { return ClimbMove_Enter(this, r); }
EngineMove* ClimbMove::Update() { return ClimbMove_Update(this); }
void ClimbMove::Stop() {
  GameMove_Exit(this);
  ClimbMove_Finish(this);
}
void ClimbMove::End() {
  GameMove_End(this);
  ClimbMove_Finish(this);
}

bool ClimbMove_Enter(ClimbMove* m, const MoveRequest* request) {
  Actor* a = GameMove_Actor(m);
  if (!request || !a) return false;
  const GameMoveRequest* r = GameMoveRequest_Of(request);
  if (!GameMoveRequest_IsFinite(r)) return false;
  if (!GameMove_SetAnimByKey(m, r->animKey)) return false;
  // A request without a placement set skips the alignment; with one, a failed alignment refuses
  // the whole move.
  if (r->animSetKey && !GameMove_AlignToRequest(m, r)) return false;
  if (r->flagA)
    Actor_PollWeaponItem(a);
  else
    GameMove_StopBusyWeapon(m);
  GameMoveAnim_SetBlend(m, m->blendIn, m->blendOut, m->useBlendOut != 0);
  // From posture 0 nothing is reported, and the switch to 8 in ClimbMove_Update, which needs code
  // 7, does not follow from here.
  if (Actor_GetPostureCode(a) != 0) m->posture = kPostureClimbing;
  if (a->animController) {
    GameMove_StopOverlayAnims(a);
    CharAnimCtrl_DisableLayer(a->animController);
  }
  m->weaponRestored = 0;
  // A dot product of 0 or more, a look direction within 90 degrees of the body's forward axis,
  // gives attach state 1. Looking further back gives state 2, with the aim set against the
  // request's direction.
  const Vec3 forward = Matrix3_Column(a->GetOrientation(), 2);
  if (Vec3_Dot(forward, a->lookPoint) >= 0.0f) {
    m->attachState = 1;
  } else {
    m->attachState = 2;
    m->aimDirection = Vec3_Neg(r->direction);
  }
  return GameMove_Enter(m, request);
}

EngineMove* ClimbMove_Update(ClimbMove* m) {
  Actor* a = GameMove_Actor(m);
  if (a) {
    if (Actor_GetPostureCode(a) == uint32_t(kPostureClimbing) && m->moveAnim && GameMove_AnimPhase(m) >= 0.5f)
      m->posture = kPostureClimbingPastHalf;
    if (!m->weaponRestored && (GameMove_AnimEvents(m) & kClimbWeaponMark) && GameWeaponsHands_Get()->Item_InHand(a)) {
      Actor_SetWeaponItemReady(a, false);
      m->weaponRestored = 1;
    }
  }
  return GameMove_Update(m);
}

void ClimbMove_Finish(ClimbMove* m) {
  Actor* a = GameMove_Actor(m);
  // A dead actor gets neither its animation layer nor its weapon back.
  if (!a || a->health <= 0.0f) return;
  if (a->animController) CharAnimCtrl_EnableLayer(a->animController);
  m->posture = 0;
  // Covers a climb that ended before its weapon mark was seen.
  if (!m->weaponRestored && ClimbWeaponInHand(a)) Actor_SetWeaponItemReady(a, false);
}

MantleOnMove::MantleOnMove(MoveController* c) { ClimbConstruct(this, c, "Corvane_Move_MantleOn", kMoveStateMantleOn); }
ClimbUpMove::ClimbUpMove(MoveController* c) { ClimbConstruct(this, c, "Corvane_Move_ClimbUp", kMoveStateClimbUp); }

// ---- the vault ----------------------------------------------------------------------------

VaultMove::VaultMove(MoveController* c) {
  ClimbConstruct(this, c, "Corvane_Move_Vault", kMoveStateVault);
  flags |= kMoveClearVelocityAtSnap;
  options |= kMoveOptCutAllowed;
}

bool VaultMove::Enter(const MoveRequest* request) {
  // Set again on every entry because Update clears it once the landing phase is reached.
  flags |= kMoveClearVelocityAtSnap;
  GameMoveAnim_SetHold(this, true);
  if (!ClimbMove_Enter(this, request)) return false;
  const GameMoveRequest* r = GameMoveRequest_Of(request);
  if (const AttribSet* set = r->animSetKey ? Blueprint_FindProperty(kMovePlacementClass, r->animSetKey) : nullptr)
    cutPhase = AttribSet_GetFloat(set, kVaultLandingTimer, 0.0f);
  return true;
}

EngineMove* VaultMove::Update() {
  // With a cutPhase of 0.6 the flag holds through the first 60 percent of the clip; with 0 it goes
  // at the first update.
  if (GameMove_AnimPhase(this) >= cutPhase) flags &= ~kMoveClearVelocityAtSnap;
  const Actor* a = GameMove_Actor(this);
  if (a && (a->flags & kActorFlagAirborne)) options |= kMoveOptCutWithoutInput;
  return ClimbMove_Update(this);
}

void VaultMove::Stop() {
  GameMove_Exit(this);
  ClimbMove_Finish(this);
  Actor* a = GameMove_Actor(this);
  // Goes further than ClimbMove_Finish: it ignores health, weaponRestored and whether the weapon
  // is in hand.
  if (a && Actor_GetWeaponItem(a) && !Actor_IsWeaponItemAtRest(a)) Actor_SetWeaponItemReady(a, false);
}

void VaultMove::End() {
  GameMove_End(this);
  ClimbMove_Finish(this);
  GameMove_ReleasePhysicsFlag(this);
}
