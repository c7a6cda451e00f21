/*
 * Runs a body's clip-driven interactions with a corpse, a crate and a turret. Each Enter picks a
 * clip, then sets blend times and any root blends, and hands over to GameMove_Enter last; the
 * Update methods time their effects by the clip's phase or event bits. Mounting and dismounting
 * work on the same state, the actor's turretId and mountId and the turret's occupant: the occupant
 * changes at the start of a mount and the end of a dismount, while turretId changes halfway
 * through either clip.
 */
#include "game/characters/moves/interaction_moves.h"

#include "animation/character/char_anim_ctrl.h"
#include "animation/character/turret_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/services/vehicle_service.h"
#include "entity/core/entity_set.h"
#include "foundation/math/matrix3.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/character/corpse_loot.h"
#include "game/characters/moves/move_blends.h"
#include "game/characters/moves/move_body.h"
#include "game/characters/moves/move_controller.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_prompts.h"

namespace {

constexpr uint32_t kTurretPrompt = 61;
constexpr uint32_t kAnimEventWeaponDown = 0x100;  // event bit 8

TurretBody* FindTurret(EntityGuid id) {
  // An unset id gives null without asking the registry, so callers need only one null test for
  // both no turret and an unknown one.
  return id == kEntityGuidNone ? nullptr : VehicleService_Get()->TurretBodyRegistry_Find(id);
}

Quat FacingOf(const Vec3& direction) {
  Matrix3 m;
  Matrix3_FromDirection(&m, direction);
  Quat q;
  Matrix3_ToQuat(&q, m);
  return q;
}

// The turret's animation when it names one, else the body's own by key.
bool SetTurretOrOwnAnim(GameMove* m, uint32_t turretAnim, uint32_t key) {
  if (turretAnim) GameMove_SetAnim(m, turretAnim);
  // The body's own key is looked up only when the move holds no clip at this point; a false result
  // makes Enter refuse the start.
  if (m->moveAnim && GameMoveAnim_HasAnim(m->moveAnim)) return true;
  return GameMove_SetAnimByKey(m, key);
}

}  // namespace

// ---- SearchCorpse ----------------------------------------------------------------------------

SearchCorpseMove::SearchCorpseMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_SearchCorpse"));
}

bool SearchCorpseMove::Enter(const MoveRequest* r) {
  if (!r || !GameMove_SetAnimByKey(this, animKey)) return false;
  // The move object is reused, so the flag is cleared for each run; otherwise a second search
  // would do nothing.
  searched = 0;
  GameMoveAnim_SetBlend(this, 0.3f, 0.2f, true);
  return GameMove_Enter(this, r);
}

EngineMove* SearchCorpseMove::Update() {
  // The flag keeps the search to one call even if the event bit stays set over several updates.
  if (!searched && (GameMove_AnimEvents(this) & kAnimEventSearch)) {
    Actor_SearchCorpse(GameMove_Actor(this));
    searched = 1;
  }
  return GameMove_Update(this);
}

void SearchCorpseMove::End() {
  // Covers a clip that ended without Update seeing the event. A move cut short before the event
  // leaves the corpse unsearched.
  if (!searched && !(options & kMoveOptCutShort)) {
    Actor_SearchCorpse(GameMove_Actor(this));
    searched = 1;
  }
  GameMove_End(this);
}

// ---- UseCrate --------------------------------------------------------------------------------

UseCrateMove::UseCrateMove(MoveController* c) { GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_UseCrate")); }

bool UseCrateMove::Enter(const MoveRequest* r) {
  if (!r || !GameMove_SetAnimByKey(this, animKey)) return false;
  GameMoveAnim_SetBlend(this, 0.3f, 0.2f, true);
  // The turn takes a fixed 0.75 s whatever the clip's length, and kind 0 leaves the interpolation
  // bits clear.
  GameMove_MakeRotationBlend(this, FacingOf(GameMoveRequest_Of(r)->direction), kUseCrateTurnTime, 0);
  return GameMove_Enter(this, r);
}

// ---- Mount -----------------------------------------------------------------------------------

MountMove::MountMove(MoveController* c) { GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_Mount")); }

bool MountMove::Enter(const MoveRequest* r) {
  if (!r) return false;
  const GameMoveRequest* q = GameMoveRequest_Of(r);
  // For this move partnerId carries the turret's id. It is kept because Update and Stop need it
  // after the request is gone.
  targetTurretId = q->partnerId;
  VehicleService* vehicles = VehicleService_Get();
  TurretBody* turret = FindTurret(targetTurretId);
  if (!SetTurretOrOwnAnim(this, turret ? vehicles->Turret_MountAnim(turret) : 0, animKey)) return false;
  GameMoveAnim_SetBlend(this, 0.2f, 0.2f, true);
  Actor* self = GameMove_Actor(this);
  if (self) Actor_PollWeaponItem(self);
  // Both root blends span the first 30% of the clip, so a 2 s clip gives 0.6 s. The clip has to be
  // set before this, as the length is 0 without one.
  const float blend = GameMove_AnimLength(this) * 0.3f;
  GameMove_MakePositionBlend(this, q->position, blend, 0x40);
  GameMove_MakeRotationBlend(this, FacingOf(q->direction), blend, 0x100);
  // The override keys stop at once when the first of them is a playing
  // clip of the model rather than a group.
  if (CharAnimCtrl* ctrl = self ? self->animController : nullptr)
    GameMove_StopOverlayAnims(self, ctrl->model && AnimSet_FindInstance(&ctrl->model->animSet, ctrl->legsFlinchId));
  if (turret) {
    // The turret is taken as soon as the mount starts, although the actor's turretId stays unset
    // until half the clip has played.
    vehicles->TurretBody_SetOccupant(turret, self ? self->guid : kEntityGuidNone);
    if (TurretAnimCtrl* rig = vehicles->Turret_Rig(turret)) TurretAnimCtrl_PlayUseA(rig);
  }
  return GameMove_Enter(this, r);
}

EngineMove* MountMove::Update() {
  Actor* self = GameMove_Actor(this);
  // The phase reads 0 while no clip plays, so the hand-over waits for real playback. The test for
  // an unset turretId makes it happen once, and with it the player's HUD event.
  if (self && GameMove_AnimPhase(this) > 0.5f && self->turretId == kEntityGuidNone) {
    self->turretId = targetTurretId;
    self->mountId = kEntityGuidNone;
    if (Actor_IsPlayerControlled(self)) HudPrompts_Get()->HudPrompt_OnGameEvent(kHudEventTurretMounted, targetTurretId);
  }
  // A body blocked 1 cm ahead leaves the mount.
  int32_t blocking = -1;
  if (GameMove_ProbeAhead(this, &blocking)) {
    // Stop has already left the move through GameMove_Exit, so GameMove_Update is skipped and null
    // is returned.
    Stop();
    return nullptr;
  }
  return GameMove_Update(this);
}

void MountMove::Stop() {
  if (Actor* self = GameMove_Actor(this)) {
    Actor_ReleaseTurret(self);
    Actor_SetWeaponItemReady(self, false);
  }
  // Uses the id saved by Enter, since the actor's own turretId is still unset when the mount is
  // stopped in its first half.
  if (TurretBody* turret = FindTurret(targetTurretId))
    VehicleService_Get()->TurretBody_SetOccupant(turret, kEntityGuidNone);
  GameMove_Exit(this);
}

void MountMove::End() {
  GameMove_End(this);
  Actor* self = GameMove_Actor(this);
  // Looks up the actor's turretId rather than the saved target: a mount that ended before the
  // hand-over finds no turret here and leaves the facing slot alone.
  TurretBody* turret = self ? FindTurret(self->turretId) : nullptr;
  if (!turret || !Actor_IsAIBody(self)) return;
  // An AI gunner looks along the turret within half its ranges each way.
  VehicleService* vehicles = VehicleService_Get();
  const Vec3 forward = Matrix3_Column(vehicles->Turret_Orientation(turret), 2);
  GameMove_Body(this)->SetAttachSlotState(2, 4);
  FacingSlot& slot = self->facing[2];
  slot.direction[0] = forward.x;
  slot.direction[1] = forward.y;
  slot.direction[2] = forward.z;
  slot.direction[3] = 0.0f;
  // The arcs are full widths and the limits are per side, so a yaw arc of 1.0 gives 0.5 each way.
  const float side = vehicles->Turret_YawArc(turret) * 0.5f, vertical = vehicles->Turret_PitchArc(turret) * 0.5f;
  slot.limits[0] = slot.limits[1] = side;
  slot.limits[2] = slot.limits[3] = vertical;
}

// ---- Turret_Turn -----------------------------------------------------------------------------

TurretTurnMove::TurretTurnMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_Turret_Turn"));
}

bool TurretTurnMove::Enter(const MoveRequest* r) {
  Actor* self = GameMove_Actor(this);
  // Turning needs the controller's lookAim; without it the move refuses before anything is
  // configured.
  if (!r || !self || !self->animController || !self->animController->lookAim) return false;
  GameMove_SetAnim(this, GameMoveRequest_Of(r)->animKey);
  GameMoveAnim_SetPlayOption(this, kTurretTurnPlayOption);
  GameMoveAnim_SetBlend(this, 0.1f, 0.1f, true);
  const float blend = GameMove_AnimLength(this) * 0.2f;
  Quat here;
  Matrix3_ToQuat(&here, self->GetOrientation());
  // The targets are the body's current position and orientation, so the blends hold it in place
  // rather than move it. They last a fifth of the clip: 0.3 s for a 1.5 s clip.
  GameMove_MakePositionBlend(this, self->GetPosition(), blend, 0x20);
  GameMove_MakeRotationBlend(this, here, blend, 0x80);
  return GameMove_Enter(this, r);
}

// ---- Dismount --------------------------------------------------------------------------------

DismountMove::DismountMove(MoveController* c) { GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_Dismount")); }

bool DismountMove::Enter(const MoveRequest* r) {
  Actor* self = GameMove_Actor(this);
  // Saved now because Update clears the actor's turretId halfway, and End still has to find the
  // turret to free it.
  targetTurretId = self ? self->turretId : kEntityGuidNone;
  VehicleService* vehicles = VehicleService_Get();
  TurretBody* turret = FindTurret(targetTurretId);
  if (!SetTurretOrOwnAnim(this, turret ? vehicles->Turret_DismountAnim(turret) : 0, animKey)) return false;
  GameMoveAnim_SetBlend(this, 0.2f, 0.2f, true);
  if (turret)
    if (TurretAnimCtrl* rig = vehicles->Turret_Rig(turret)) TurretAnimCtrl_PlayUseB(rig);
  return GameMove_Enter(this, r);
}

EngineMove* DismountMove::Update() {
  Actor* self = GameMove_Actor(this);
  if (self && GameMove_AnimPhase(this) > 0.5f && self->turretId != kEntityGuidNone) {
    // The prompt is removed by turret id, so this has to come before turretId is cleared below.
    if (Actor_IsPlayerControlled(self)) HudPrompts_Get()->HudPrompt_Remove(kTurretPrompt, self->turretId);
    GameMove_Body(this)->SetAttachSlotState(2, 0);
    // From here until End mountId names the turret being left, so the id moves across before
    // turretId is reset.
    self->mountId = self->turretId;
    self->turretId = kEntityGuidNone;
  }
  if (self && (GameMove_AnimEvents(this) & kAnimEventWeaponDown) && Actor_IsWeaponItemAtRest(self))
    Actor_SetWeaponItemReady(self, false);
  return GameMove_Update(this);
}

void DismountMove::End() {
  // Frees the turret whether or not the halfway point was reached, as the saved id does not depend
  // on it.
  if (TurretBody* turret = FindTurret(targetTurretId))
    VehicleService_Get()->TurretBody_SetOccupant(turret, kEntityGuidNone);
  if (Actor* self = GameMove_Actor(this)) self->mountId = kEntityGuidNone;
  GameMove_End(this);
}
