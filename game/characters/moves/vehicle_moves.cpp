/*
 * Runs the moves of bodies that ride in vehicles: the tank commander at the hatch, deaths in the
 * seat, the seated passenger and the ways out. Most clips come from values on the actor or in the
 * request, where 0 means no clip and the move is usually entered without one. The moves are held
 * under the animation controller while its overlay clips and upper-body layer are switched off;
 * only a dismount that ends on the ground switches the layer on again. The passenger's idle also
 * drives an overlay clip whose phase follows the vehicle's speed.
 */
#include "game/characters/moves/vehicle_moves.h"

#include <cmath>

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/moves/move_manager.h"
#include "animation/moves/root_blends.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/vehicle_service.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/moves/move_blends.h"
#include "game/characters/moves/move_body.h"
#include "game/characters/moves/move_controller.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kMoveOptHitReactions = 0x400;
constexpr uint32_t kMoveOptPositioned = 0x10;
constexpr uint32_t kAnimEventWeaponBack = 0x100;
constexpr uint32_t kOverlayPlayFlags = 0x90005;
constexpr uint32_t kVehicleOverlayPlayFlags = 0x9000D;

void FaceSlot(Actor* a) {
  if (a) a->facing[0].state = 1;
}

// The clip held to its end under the animation controller's move-state node.
void HoldStart(GameMove* m, uint32_t anim, float blendIn, float blendOut, bool blendFlag) {
  GameMove_SetAnim(m, anim);
  GameMoveAnim_SetHold(m, true);
  GameMoveAnim_SetControllerHandover(m, true);
  GameMoveAnim_SetBlend(m, blendIn, blendOut, blendFlag);
}

// The keys stand in the same order as those the state transition move copies from its request:
// speed class 0, first state 3, and 0 for the rest.
void SeatedPose(GameMove* m) {
  GameMoveAnim* a = GameMove_Anim(m);
  a->poseKeys[0] = 0;
  a->poseKeys[1] = 3;
  a->poseKeys[2] = a->poseKeys[3] = a->poseKeys[4] = 0;
  a->usePose = 1;
}

// The old mode bits are cleared before the new mode goes in, so that two modes never mix.
void PositionFromBlend(GameMove* m) { m->flags = (m->flags & ~0x1A000u) | kMovePositionModeBlend; }

Quat CurrentRotation(GameMove* m) { return m->manager->motion.orientation; }
Vec3 CurrentPosition(GameMove* m) { return m->manager->motion.position; }

// Stops the controller's overlay clips and switches its own upper-body
// layer off: the seat's animation holds the whole body.
void QuietController(Actor* a) {
  if (!a) return;
  GameMove_StopOverlayAnims(a);
  if (a->animController) CharAnimCtrl_DisableLayer(a->animController);
}

// A missing actor reads as 0, the same as an unset word, so callers need only one test for "no
// clip". The word must be a valid index into netValues.
uint32_t SeatWord(const Actor* a, uint32_t word) { return a ? a->netValues[word] : 0; }

// The vehicle's bone, found on its model.
bool VehicleBone(const Actor* a, uint32_t bone, Vec3* position, Matrix3* rotation) {
  // Callers use the position and rotation only when this returns true; no vehicle, no model or no
  // such bone all give false.
  if (!a || a->spawnVehicleId == kEntityGuidNone) return false;
  ModelInstance* model = VehicleService_Get()->Vehicle_Model(a->spawnVehicleId);
  return model && ModelInstance_FindBoneByHash(model, bone, position, rotation, true, -1);
}
bool VehicleExists(const Actor* a) {
  return a && a->spawnVehicleId != kEntityGuidNone && VehicleService_Get()->Vehicle_Exists(a->spawnVehicleId);
}

Quat QuatOf(const Matrix3& m) {
  Quat q;
  Matrix3_ToQuat(&q, m);
  return q;
}

// Plays an overlay on the model at phase 0.5; its instance id, 0 when none.
uint32_t PlayOverlay(ModelInstance* model, uint32_t anim, uint32_t playFlags) {
  if (!model || !anim) return 0;
  // The clip's hash doubles as the instance id, which is why returning it is enough for a later
  // find or removal in the animation set.
  AnimInstance* inst = AnimSet_PlayAnim(&model->animSet, anim, playFlags, 1, anim, new BlendLink(), nullptr, model);
  if (!inst) return 0;
  // 0.5 is the resting phase, the value PassengerIdle_OverlayPhase returns to when the vehicle
  // stands.
  inst->time = 0.5f;  // the phase follows the normalised time
  AnimInstance_UpdatePhase(inst, false);
  return anim;
}

bool WeaponBackMark(const GameMove* m) { return (GameMove_AnimEvents(m) & kAnimEventWeaponBack) != 0; }

}  // namespace

// ---- the tank commander ---------------------------------------------------------------------

CommanderIdleMove::CommanderIdleMove(MoveController* c, bool e) : emerged(e) {
  GameMove_Construct(this, c, NameHash_Compute(GetName()));
}

bool CommanderIdleMove::Enter(const MoveRequest* request) {
  Actor* self = GameMove_Actor(this);
  FaceSlot(self);
  // The two forms of this move differ in the value they read for their clip. Without a clip the
  // move is entered without the looping flags.
  const uint32_t anim = self ? self->netValuesB[emerged ? kCommanderEmergedAnim : kCommanderIdleAnim] : 0;
  if (anim) {
    HoldStart(this, anim, 0.0f, 0.0f, false);
    // Looping, and the follow-up is asked every frame.
    flags |= kMovePersistent | kMoveSearchEveryFrame;
    if (!emerged) Actor_PollWeaponItem(self);
  }
  QuietController(self);
  return GameMove_Enter(this, request);
}

void CommanderIdleMove::End() {
  GameMove_Body(this)->SetAttachSlotState(0, 0);
  GameMove_End(this);
}

CommanderHatchMove::CommanderHatchMove(MoveController* c, bool u) : up(u) {
  GameMove_Construct(this, c, NameHash_Compute(GetName()));
}

bool CommanderHatchMove::CanStartUnrequested() {
  const Actor* self = GameMove_Actor(this);
  // Each direction listens to its own request flag, so asking for one cannot start the other.
  return self && (up ? self->reqFlagA : self->reqFlagB) != 0;
}

bool CommanderHatchMove::Enter(const MoveRequest* request) {
  Actor* self = GameMove_Actor(this);
  FaceSlot(self);
  // Consumes the request; left set, it would start the same hatch move again once this one is
  // over.
  if (self) (up ? self->reqFlagA : self->reqFlagB) = 0;
  const uint32_t anim = self ? self->netValuesB[up ? kCommanderEmergeAnim : kCommanderUnemergeAnim] : 0;
  if (anim) HoldStart(this, anim, 0.0f, 0.0f, false);
  QuietController(self);
  return GameMove_Enter(this, request);
}

void CommanderHatchMove::End() {
  GameMove_Body(this)->SetAttachSlotState(0, 0);
  const Actor* self = GameMove_Actor(this);
  // The tank learns of the new commander position when the move ends, not when it begins. A
  // commander without a parent vehicle reports nothing.
  if (self && self->parentGuid != kEntityGuidNone) VehicleService_Get()->Tank_SetCommanderUp(self->parentGuid, up);
  GameMove_End(this);
}

// ---- deaths in vehicles ---------------------------------------------------------------------

VehicleDeathMove::VehicleDeathMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_VehicleDeath"));
}

bool VehicleDeathMove::Enter(const MoveRequest* request) {
  if (request) {
    const auto* r = reinterpret_cast<const VehicleDeathRequest*>(request);
    // The idle clip arrives in this request, so it is handed to the follow-up before that move
    // starts. The id is compared first because the cast relies on the follow-up really being the
    // idle move.
    EngineMove* next = EngineMove_FindFollowUp(this);
    if (next && next->moveId == NameHash_Compute("Corvane_Move_VehicleDeathIdle"))
      static_cast<VehicleDeathIdleMove*>(next)->idleAnim = r->idleAnim;
    Actor* self = GameMove_Actor(this);
    FaceSlot(self);
    if (r->anim) {
      HoldStart(this, r->anim, 0.2f, 0.0f, false);
      // Without the looping flag the clip plays once to its end and the follow-up can take over.
      flags &= ~kMovePersistent;
    }
    QuietController(self);
  }
  return GameMove_Enter(this, request);
}

VehicleDeathIdleMove::VehicleDeathIdleMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_VehicleDeathIdle"));
}

bool VehicleDeathIdleMove::Enter(const MoveRequest* request) {
  Actor* self = GameMove_Actor(this);
  FaceSlot(self);
  // Set by VehicleDeathMove on its way in. No blend time is used, as the death clip is still held
  // at its end.
  if (idleAnim) {
    HoldStart(this, idleAnim, 0.0f, 0.0f, false);
    flags &= ~kMovePersistent;
  }
  QuietController(self);
  return GameMove_Enter(this, request);
}

VehicleDeathPoseMove::VehicleDeathPoseMove(MoveController* c, bool s) : special(s) {
  GameMove_Construct(this, c, NameHash_Compute(GetName()));
}

bool VehicleDeathPoseMove::Enter(const MoveRequest* request) {
  if (request) {
    const auto* r = reinterpret_cast<const VehicleDeathRequest*>(request);
    Actor* self = GameMove_Actor(this);
    FaceSlot(self);
    if (r->anim) {
      // Only the special form blends in from the previous pose; the other one snaps to its clip.
      HoldStart(this, r->anim, special ? 0.2f : 0.0f, 0.0f, false);
      flags &= ~kMovePersistent;
    }
    QuietController(self);
  }
  return GameMove_Enter(this, request);
}

void VehicleDeathPoseMove::End() {
  GameMove_End(this);
  // The ordinary pose ends here. The special one turns into a ragdoll, started only after the base
  // End has run, from the place and orientation the actor has at that moment.
  if (!special) return;
  Actor* self = GameMove_Actor(this);
  if (self && self->animController) CharAnimCtrl_StartRagdoll(self->animController, self->GetPosition(), self->GetOrientation());
}

// ---- the passenger's seat -------------------------------------------------------------------

float PassengerIdle_OverlayPhase(float w, float v, float step) {
  // Forward speed above 0.1 lowers the phase, backward speed raises it, and anything between
  // brings it back to 0.5 without overshooting. With a step of 0.01, a phase of 0.5 at speed 5
  // becomes 0.49 and reaches 0 after about 50 calls; at speed 0, a phase of 0.495 becomes 0.5, not
  // 0.505. The result stays within 0 to 1.
  if (v > 0.1f) {
    w -= step;
  } else if (v < -0.1f) {
    w += step;
  } else if (w < 0.5f) {
    w = w + step < 0.5f ? w + step : 0.5f;
  } else if (w > 0.5f) {
    w = w - step > 0.5f ? w - step : 0.5f;
  }
  return w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
}

PassengerIdleMove::PassengerIdleMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_VehiclePassengerIdle"));
}

bool PassengerIdleMove::Enter(const MoveRequest* request) {
  // Both are left over from the previous ride: the old id could stand for an overlay that is gone,
  // and the old mark would keep the new loop from getting a random start.
  overlayId = 0;
  phaseRandomised = 0;
  Actor* self = GameMove_Actor(this);
  FaceSlot(self);
  const uint32_t anim = request ? reinterpret_cast<const PassengerIdleRequest*>(request)->idleAnim : 0;
  if (anim) {
    GameMove_SetAnim(this, anim);
    GameMoveAnim_SetHold(this, true);
    flags |= kMovePersistent | kMoveSearchEveryFrame;
    GameMoveAnim_SetBlend(this, 0.0f, 0.0f, true);
    GameMoveAnim_SetControllerHandover(this, true);
    if (self) Actor_PollWeaponItem(self);
  }
  // With this flag the overlay comes from the actor's own blueprint. If none is found there the id
  // stays 0, and UpdateParts turns to the vehicle's blueprint.
  if (self && (self->spawnFlags & 0x2))
    overlayId = PlayOverlay(manager->model,
                            AttribSet_GetHash(Blueprint_FindProperty(self->blueprintKey, self->blueprintEntry),
                                              kPassengerSpeedOverlay, 0),
                            kOverlayPlayFlags);
  QuietController(self);
  return GameMove_Enter(this, request);
}

bool PassengerIdleMove::BeginParts() {
  if (!GameMove_ApplyStartTransforms(this)) return false;
  // Each ride starts the seated loop at a random point.
  AnimInstance* inst = moveAnim ? GameMoveAnim_GetInstance(moveAnim) : nullptr;
  // The mark is set only once an instance exists, so a call that comes too early does not use up
  // the random start.
  if (!phaseRandomised && inst) {
    phaseRandomised = 1;
    float r = Random_Float01();
    r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
    inst->time = r;
    AnimInstance_UpdatePhase(inst, false);
  }
  return true;
}

bool PassengerIdleMove::UpdateParts(float dt) {
  Actor* self = GameMove_Actor(this);
  // Either of the two flags, 0x2 or 0x200, allows the overlay; with 0x200 alone it can come only
  // from the vehicle.
  if (self && (self->spawnFlags & 0x202) && manager->model) {
    VehicleService* vehicles = VehicleService_Get();
    AnimSet* set = &manager->model->animSet;
    // An id whose instance has left the animation set counts as no overlay, and the branch below
    // plays the vehicle's instead.
    if (AnimInstance* overlay = overlayId ? AnimSet_FindInstance(set, overlayId) : nullptr) {
      // The step belongs to one update and follows the time scale, not dt: at scale 1 the phase
      // needs about 50 updates from the middle to either end, at scale 0 it stands still.
      const float step = 0.01f * Time_GetScale();
      overlay->time = PassengerIdle_OverlayPhase(overlay->time, vehicles->Vehicle_Speed(self->spawnVehicleId), step);
      AnimInstance_UpdatePhase(overlay, false);
    } else if (self->spawnVehicleId != kEntityGuidNone) {
      const uint32_t key = vehicles->Vehicle_BlueprintKey(self->spawnVehicleId);
      const uint32_t anim = key ? AttribSet_GetHash(Blueprint_FindRootProperty(key), kPassengerSpeedOverlay, 0) : 0;
      // The id is stored only when the clip really plays; otherwise the next update tries again.
      if (const uint32_t id = PlayOverlay(manager->model, anim, kVehicleOverlayPlayFlags)) {
        Actor_PollWeaponItem(self);
        overlayId = id;
      }
    }
  }
  return GameMove_Step(this, dt);
}

void PassengerIdleMove::End() {
  GameMove_Body(this)->SetAttachSlotState(0, 0);
  GameMove_End(this);
  // The overlay may have left the set already, so it is looked up before the removal. Clearing the
  // id afterwards keeps a second call from removing anything.
  if (overlayId != 999 && overlayId && manager->model && AnimSet_FindInstance(&manager->model->animSet, overlayId))
    AnimSet_RemoveById(&manager->model->animSet, overlayId);
  overlayId = 0;
}
// A forced stop takes the whole End path, because the overlay has to be removed in this case too.
void PassengerIdleMove::Stop() { End(); }

// ---- the ways out -----------------------------------------------------------------------------

namespace {
// Indexed by DismountKind for both the move id and GetName, so the entries must stay in the order
// of that enum.
const char* const kDismountNames[] = {
    "Corvane_Move_VehiclePassengerDismount",     "Corvane_Move_VehiclePassengerDismountStand",
    "Corvane_Move_VehiclePassengerDismountWalk", "Corvane_Move_VehiclePassengerDismountJump",
    "Corvane_Move_VehiclePassengerDismountLand", "Corvane_Move_VehiclePassengerDismountLandSide",
    "Corvane_Move_VehiclePassengerDismountJumpSide"};
}  // namespace

PassengerDismountMove::PassengerDismountMove(MoveController* c, DismountKind k) : kind(k) {
  GameMove_Construct(this, c, NameHash_Compute(kDismountNames[k]));
}

const char* PassengerDismountMove::GetName() { return kDismountNames[kind]; }

bool PassengerDismountMove::IsFinished() {
  // Walking loops its clip, so the clip's end says nothing; the move is over when both blends have
  // finished. A blend that was never made counts as finished, so a walk whose bone was not found
  // ends at once.
  if (kind != kDismountWalk) return GameMove_IsFinished(this);
  if (flags & kMoveEnded) return true;
  const bool rotating = rotationBlend && rotationBlend->State() != kPartFinished;
  const bool moving = positionBlend && positionBlend->State() != kPartFinished;
  return !rotating && !moving;
}

bool PassengerDismountMove::CanStartUnrequested() {
  const Actor* self = GameMove_Actor(this);
  // Three kinds wait for a signal of their own in netReceived. The others are ready as soon as
  // they are asked.
  switch (kind) {
    case kDismountSingle: return self && self->netReceived[0];
    case kDismountStand: return self && self->netReceived[1];
    case kDismountJumpSide: return self && self->netReceived[2];
    default: return true;
  }
}

bool PassengerDismountMove::IsMoveInputActive(MoveBody* body) {
  // The kinds that end on the ground always report movement input as active; the rest ask the base
  // class.
  return kind == kDismountSingle || kind == kDismountLand || kind == kDismountLandSide
             ? true
             : GameMove::IsMoveInputActive(body);
}

bool PassengerDismountMove::Enter(const MoveRequest* request) {
  Actor* self = GameMove_Actor(this);
  FaceSlot(self);
  const Quat here = CurrentRotation(this);
  switch (kind) {
    case kDismountSingle: {
      // Hit reactions stay off until Update sees the clip's weapon event and switches them on
      // again.
      options &= ~kMoveOptHitReactions;
      restoreWeapon = 1;
      if (const uint32_t a = SeatWord(self, kSeatDismountAnim)) {
        HoldStart(this, a, 0.1f, 0.1f, false);
        PositionFromBlend(this);
        SeatedPose(this);
      }
      // The target is the rotation the body already has, so the dismount keeps its facing.
      GameMove_MakeRotationBlend(this, here, 0.2f, 0x80);
      const AttribSet* set = self ? Blueprint_FindProperty(self->blueprintKey, self->blueprintEntry) : nullptr;
      // Without a property set the weapon is not restored; with a set that lacks the attribute,
      // the fallback of true applies.
      restoreWeapon = set ? AttribSet_GetBool(set, kDismountRestoreWeapon, true) : 0;
      break;
    }
    case kDismountStand:
      if (const uint32_t a = SeatWord(self, kSeatStandAnim)) {
        HoldStart(this, a, 0.1f, 0.1f, true);
        PositionFromBlend(this);
        SeatedPose(this);
      }
      GameMove_MakeRotationBlend(this, here, 0.2f, 0x80);
      options &= ~kMoveOptCutReached;
      break;
    case kDismountWalk: {
      if (const uint32_t a = SeatWord(self, kSeatWalkAnim)) {
        HoldStart(this, a, 0.1f, 0.1f, false);
        PositionFromBlend(this);
        GameMoveAnim_ClearTracking(this);
        // The clip has to repeat, since the length of the walk depends on the distance and not on
        // the clip.
        flags |= kMovePersistent;
        SeatedPose(this);
      }
      Vec3 bone{0, 0, 0};
      Matrix3 rotation;
      // Without the bone neither blend is made, and IsFinished then ends the walk.
      if (VehicleBone(self, SeatWord(self, kSeatWalkBone), &bone, &rotation)) {
        GameMove_MakeRotationBlend(this, QuatOf(rotation), 0.25f, 0);
        walkTarget = bone;
        const float distance = Vec3_Length(Vec3_Sub(bone, CurrentPosition(this)));
        // The time grows with the distance, so the walking pace is the same from near and far:
        // twice the way takes twice as long.
        GameMove_MakePositionBlend(this, bone, distance * kDismountWalkSecondsPerMetre, 0);
      }
      break;
    }
    case kDismountJump: {
      if (const uint32_t a = SeatWord(self, kSeatJumpAnim)) {
        HoldStart(this, a, 0.2f, 0.1f, false);
        PositionFromBlend(this);
        SeatedPose(this);
      }
      // A jump needs its vehicle and is refused without it. A bone that cannot be found only
      // leaves out the blends.
      if (!VehicleExists(self)) return false;
      Vec3 bone{0, 0, 0};
      Matrix3 rotation;
      if (VehicleBone(self, SeatWord(self, kSeatJumpBone), &bone, &rotation)) {
        // The jump turns the body to the bone but takes its present position as the target; moving
        // onto the bone is left to the landing, which reads the same seat word.
        GameMove_MakeRotationBlend(this, QuatOf(rotation), 0.2f, 0);
        GameMove_MakePositionBlend(this, CurrentPosition(this), 0.2f, 0x20);
      }
      break;
    }
    case kDismountLand:
    case kDismountLandSide: {
      options &= ~kMoveOptHitReactions;
      if (const uint32_t a = SeatWord(self, kSeatLandAnim)) {
        HoldStart(this, a, 0.1f, 0.2f, true);
        SeatedPose(this);
      }
      // Only the plain landing depends on the vehicle and is drawn to its jump bone. The side
      // landing does neither and works with the vehicle gone.
      if (kind == kDismountLand) {
        if (!VehicleExists(self)) return false;
        Vec3 bone{0, 0, 0};
        Matrix3 rotation;
        if (VehicleBone(self, SeatWord(self, kSeatJumpBone), &bone, &rotation))
          GameMove_MakePositionBlend(this, bone, 0.2f, 0x40);
      }
      break;
    }
    case kDismountJumpSide:
      if (const uint32_t a = SeatWord(self, kSeatJumpSideAnim)) {
        HoldStart(this, a, 0.2f, 0.1f, false);
        PositionFromBlend(this);
        SeatedPose(this);
      }
      if (!VehicleExists(self)) return false;
      // The side jump keeps the present facing, where the plain jump turns to the bone.
      GameMove_MakeRotationBlend(this, here, 0.2f, 0x80);
      GameMove_MakePositionBlend(this, CurrentPosition(this), 0.2f, 0x20);
      break;
  }
  options &= ~kMoveOptPositioned;
  return GameMove_Enter(this, request);
}

EngineMove* PassengerDismountMove::Update() {
  Actor* self = GameMove_Actor(this);
  // Repeated every frame, so that overlay clips started since Enter are stopped and the layer
  // stays off.
  QuietController(self);
  const bool restores = kind == kDismountSingle ? restoreWeapon != 0 : kind == kDismountLand || kind == kDismountLandSide;
  // The weapon event works only for kinds that restore the weapon: both landings, and the single
  // dismount if its blueprint allows it.
  if (self && restores && manager->model && WeaponBackMark(this)) {
    options |= kMoveOptHitReactions;
    Actor_SetWeaponItemReady(self, false);
  }
  return GameMove_Update(this);
}

void PassengerDismountMove::End() {
  Actor* self = GameMove_Actor(this);
  const bool restores = kind == kDismountSingle ? restoreWeapon != 0 : kind == kDismountLand || kind == kDismountLandSide;
  // The ways out that end on the ground give the controller its layer back.
  const bool onGround = kind == kDismountSingle || kind == kDismountLand || kind == kDismountLandSide;
  // Undoes QuietController. Stand, walk and both jumps leave the layer off.
  if (self && onGround && self->animController) CharAnimCtrl_EnableLayer(self->animController);
  // Covers a clip that ended before its weapon event; the at-rest test leaves a weapon alone that
  // has already been taken up.
  if (self && restores && Actor_IsWeaponItemAtRest(self)) Actor_SetWeaponItemReady(self, false);
  GameMove_End(this);
}
