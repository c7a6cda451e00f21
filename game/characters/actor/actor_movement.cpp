// The body's movement, turning, look direction and network smoothing.
#include "game/characters/actor/actor_movement.h"

#include <cmath>

#include "animation/character/char_anim_ctrl.h"
#include "animation/character/look_aim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/pose_buffer.h"
#include "animation/services/camera_service.h"
#include "animation/services/vehicle_service.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "entity/placed/transform_history.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_net_update_steps.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_falling.h"
#include "game/characters/actor/actor_message_effects.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/actor/actor_points.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/services/game_player_room_tests.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"

namespace {
constexpr float kMovePi = 3.14159265f;
constexpr uint32_t kMoveFlagNetDriven = 1u << 18;
constexpr uint32_t kMoveFlagAimPitch = 1u << 22;
constexpr uint32_t kMoveFlagCrouchAim = 1u << 31;
constexpr uint32_t kMoveFlagScripted15 = 1u << 15;
constexpr uint32_t kMoveFlagScripted16 = 1u << 16;

float MoveYaw(const Vec3& v) { return (v.x == 0.0f && v.z == 0.0f) ? 0.0f : std::atan2(v.x, v.z); }
float MoveWrap(float a) {
  a = std::fmod(a + kMovePi, 2.0f * kMovePi);
  if (a <= 0.0f) a += 2.0f * kMovePi;
  return a - kMovePi;
}
// A rotation of v about the vertical by angle (the yaw grows from z to x).
Vec3 MoveTurnY(const Vec3& v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Vec3{v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}
bool MoveFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
LookAimCtrl* MoveLook(const Actor* a) { return a->animController ? a->animController->lookAim : nullptr; }
}  // namespace

Vec3 Actor_GetLookPoint(const Actor* a) {
  if (const LookAimCtrl* look = MoveLook(a)) return look->lookDir;
  return a->lookPoint;
}

void Actor_SetLookPoint(Actor* a, const Vec3& direction, float weight) {
  if (!MoveFinite(direction)) return;
  LookAimCtrl* look = MoveLook(a);
  if (!look) {
    a->lookPoint = direction;
    return;
  }
  if (look->history) LookAimCtrl_AddNetSample(look, weight, direction);
  look->lookDir = direction;
}

Vec3 Actor_GetFlatFacing(const Actor* a) {
  Vec3 facing = Actor_GetLookPoint(a);
  Vec3 forward{0, 0, 0};
  if (a->playerCamera && CameraService_Get()->PlayerCamera_Forward(const_cast<Actor*>(a), &forward) &&
      MoveFinite(forward))
    facing = forward;
  Vec3 flat{facing.x, 0.0f, facing.z};
  Vec3_Normalize(&flat);
  return flat;
}

namespace {
Quat MoveYawTurn(float angle) {
  Quat q;
  Quat_FromAxisAngle(&q, Vec3{0, 1, 0}, angle);
  return q;
}

// The prone local player may turn only where the turned body fits; when it
// does not and the crouching box does, the body crouches and keeps its
// orientation (true). No turn always fits.
bool MoveProneTurnCrouches(Actor* a, float angle) {
  if (angle == 0.0f || !a->contextMove || !Actor_ProneTurnCheckApplies(a, Actor_GetCurrentMove(a))) return false;
  if (GamePlayerRoomTests_Get()->ContextMove_TestTurnByAngle(a, angle) ||
      !GamePlayerRoomTests_Get()->ContextMove_TestStanceBox(a, false))
    return false;
  Actor_SetStance(a, 0, false);
  return true;
}

// Whether the body turns towards its flat facing this frame: while it
// moves, while prone in a stance move, or while the item in hand is busy
// and lets the body turn.
bool MoveTurnsToFacing(Actor* a) {
  if (a->speedMode != 0) return true;
  if (a->stance == 1 && Actor_IsCurrentMoveState8To10(a)) return true;
  const uint32_t held = Actor_GetHeldItem(a);
  return held && Actor_IsHeldItemBusy(a, held) &&
         GameWeaponsItemBodies_Get()->WeaponItem_TurnsBody(a->weaponHolder, held);
}
}  // namespace

Quat Actor_ComputeBodyOrientation(Actor* a) {
  Quat out{0, 0, 0, 1};
  if (!a->physicsHandle) return out;
  Quat current;
  Matrix3_ToQuat(&current, a->GetOrientation());
  Quat_Normalize(&current);
  Quat r;
  Matrix3_ToQuat(&r, PhysicsHandle_GetOrientation(a->physicsHandle));
  Quat_Normalize(&r);
  const float dt = GameClock_Step();
  // The model's own turn this frame (root motion), scaled while the look
  // controller plays a turn.
  LookAimCtrl* look = MoveLook(a);
  ModelInstance* model = a->animController ? a->animController->model : nullptr;
  Vec3 rootAxis{0, 1, 0};
  float rootAngle = 0.0f;
  if (model) {
    AnimSet_SyncPlayer(&model->animSet, model);
    const PoseBuffer* pose = ModelInstance_Pose(model);
    if (pose && (pose->header & kPoseHasTurn) && Vec3_LengthSq(pose->turnAxis) > 0.0f && std::isfinite(pose->turnRate)) {
      rootAxis = pose->turnAxis;
      Vec3_Normalize(&rootAxis);
      rootAngle = pose->turnRate * dt;
      if (look && LookAimCtrl_HasAnim(look)) rootAngle *= a->bodyScale;
    }
  }
  if (MoveProneTurnCrouches(a, rootAngle)) return current;
  if (rootAngle != 0.0f) {
    Quat turn;
    Quat_FromAxisAngle(&turn, rootAxis, rootAngle);
    r = Quat_Product(r, turn);
  }
  if (MoveTurnsToFacing(a)) {
    const Vec3 facing = Actor_GetFlatFacing(a);
    if (Vec3_LengthSq(facing) > 0.0f) {
      const float error = MoveWrap(MoveYaw(facing) - MoveYaw(Quat_Rotated(r, Vec3{0, 0, 1})));
      float rate = error / (dt > kBodyTurnDivisorFloor ? dt : kBodyTurnDivisorFloor);
      if (rate > kBodyMaxTurnRate) rate = kBodyMaxTurnRate;
      if (rate < -kBodyMaxTurnRate) rate = -kBodyMaxTurnRate;
      r = Quat_Product(MoveYawTurn(rate * dt), r);
    }
  }
  Quat_Normalize(&r);
  // The body follows a look that leaves the look controller's yaw range.
  if (look) {
    const Vec3 lookDir = Actor_GetLookPoint(a);
    if (lookDir.x != 0.0f || lookDir.z != 0.0f) {
      const float range = look->yawRange < kMovePi ? look->yawRange : kMovePi;
      const float error = MoveWrap(MoveYaw(lookDir) - MoveYaw(Quat_Rotated(r, Vec3{0, 0, 1})));
      if (std::fabs(error) > range) {
        r = Quat_Product(MoveYawTurn(error > 0.0f ? error - range : error + range), r);
        Quat_Normalize(&r);
      }
    }
  }
  const float turned = MoveWrap(MoveYaw(Quat_Rotated(r, Vec3{0, 0, 1})) - MoveYaw(Quat_Rotated(current, Vec3{0, 0, 1})));
  if (MoveProneTurnCrouches(a, turned)) return current;
  return r;
}

void Actor_UpdateLook(Actor* a) {
  const Vec3 forward = Matrix3_Column(a->GetOrientation(), 2);
  Vec3 look = Actor_GetLookPoint(a);
  int slot = -1;
  for (int k = 0; k < 3; ++k)
    if (a->facing[k].state != 0) {
      slot = k;
      break;
    }
  if (slot < 0) {
    a->zeroQuadValid = 0;
    const Matrix3 frame = a->GetOrientation();
    Actor_TurnLookDirection(a, &look, frame);
    Actor_SetLookPoint(a, look, kLookSampleNow);
    return;
  }
  const float step = a->facing[slot].range * GameClock_Step();
  const Vec3 target{std::sin(MoveYaw(forward)), 0.0f, std::cos(MoveYaw(forward))};
  if (a->facing[slot].state == 1) {
    // The look keeps its place relative to the turning body, then closes
    // in on the body's forward axis by at most the slot's rate.
    if (a->zeroQuadValid) {
      const Vec3 previous{a->zeroQuad[0], a->zeroQuad[1], a->zeroQuad[2]};
      look = MoveTurnY(look, MoveWrap(MoveYaw(target) - MoveYaw(previous)));
    }
    a->zeroQuad[0] = target.x;
    a->zeroQuad[1] = target.y;
    a->zeroQuad[2] = target.z;
    a->zeroQuadValid = 1;
    float c = MoveWrap(MoveYaw(target) - MoveYaw(look));
    if (c > step) c = step;
    if (c < -step) c = -step;
    look = MoveTurnY(look, c);
  } else if (a->facing[slot].state == 2) {
    // Yaw and pitch close in on the look target by at most the slot's step.
    Vec4 t4;
    if (Actor_GetLookTarget(a, &t4)) {
      const Vec3 t{t4.x, t4.y, t4.z};
      auto pitchOf = [](const Vec3& v) {
        const float len = Vec3_Length(v);
        const float s = len > 0.0f ? -v.y / len : 0.0f;
        return std::asin(s < -1.0f ? -1.0f : s > 1.0f ? 1.0f : s);
      };
      float yaw = MoveYaw(look), pitch = pitchOf(look);
      float dy = MoveWrap(MoveYaw(t) - yaw), dp = pitchOf(t) - pitch;
      dy = dy > step ? step : dy < -step ? -step : dy;
      dp = dp > step ? step : dp < -step ? -step : dp;
      yaw += dy;
      pitch += dp;
      look = Vec3{std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    }
  } else if (a->facing[slot].state == 4) {
    Actor_TurnLookDirection(a, &look, a->GetOrientation());
    look = Actor_ClampLookToSlot(a->facing[slot], look, forward);
  }
  Vec3_Normalize(&look);
  Actor_SetLookPoint(a, look, kLookSampleNow);
}

float Actor_NetHistoryPeriod(const Actor* a) { return a->lodFactor * kNetHistoryPeriodScale; }

void Actor_UpdateNetSmoothing(Actor* a) {
  const GameMove* move = Actor_GetCurrentMove(a);
  const bool positioned = move && (move->flags & kMovePositionKindMask) == kMovePositionModeBlend;
  if (a->history && a->charPhysics && !(a->flags & kMoveFlagNetDriven)) {
    ActorNetUpdate_TakeOverFromRecords(a);
    // The history lags the physics less while the smoothing ramps up after
    // a placed move, so the body does not jump back from where it stood.
    if (!positioned) a->history->delay = Actor_NetHistoryPeriod(a);
    CharPhysics_RecordHistory(a->charPhysics, a->history, a->lodFactor == 0.0f);
  }
  if (positioned) {
    a->lodFactor = 0.0f;
    return;
  }
  a->lodFactor += kNetSmoothingRamp * GameClock_Step();
  if (a->lodFactor > 1.0f) a->lodFactor = 1.0f;
}

bool Actor_IsAimPitchLow(Actor* a) {
  if (a->flags & kMoveFlagAimPitch) {
    // Aiming: in cover the pitch of the aim (the camera's for the player)
    // within the look controller's range decides, elsewhere the upper
    // body's weight.
    LookAimCtrl* look = MoveLook(a);
    if (!look || !Actor_GetWeaponItem(a) || (a->stance != 0 && a->stance != 2)) return false;
    const bool inCover = Actor_IsCurrentMoveState13(a) || Actor_IsCurrentMoveState14(a) || Actor_GetPostureCode(a) != 0;
    if (!inCover) return a->animController->upperBodyWeight < 0.5f;
    Vec3 direction = Actor_GetLookPoint(a);
    Vec3 forward{0, 0, 0};
    if (Actor_IsPlayerControlled(a) && CameraService_Get()->PlayerCamera_Forward(a, &forward) && MoveFinite(forward))
      direction = forward;
    if (look->pitchRange == 0.0f || Vec3_LengthSq(direction) == 0.0f) return false;
    Vec3_Normalize(&direction);
    const float sine = Vec3_Dot(direction, Matrix3_Column(a->GetOrientation(), 1));
    return LookAimCtrl_PitchFraction(Vec3{0.0f, sine, 0.0f}, look->pitchRange) < 0.5f;
  }
  return a->GetModelInstance() && a->stance == 0 && (a->flags & kMoveFlagCrouchAim);
}

void Actor_SetScriptedTransform(Actor* a, const Vec3& position, const Matrix3& orientation, bool endMove,
                                bool keepScripted) {
  a->flags &= ~(kMoveFlagScripted15 | kMoveFlagScripted16);
  a->externallyPlaced = 1;
  if (!keepScripted) {
    if (endMove && a->moveController && Actor_HasCurrentMove(a)) MoveController_EndCurrentFromOutside(a->moveController);
    // A seated body takes its vehicle along: the vehicle is placed so that
    // the body's seat lands where the body is put.
    if (a->spawnVehicleId != kEntityGuidNone && !a->vehicleSeatPlaced &&
        VehicleService_Get()->Vehicle_PlaceSeatAt(a->spawnVehicleId, a->guid, position, orientation))
      a->vehicleSeatPlaced = 1;
    a->flags |= kActorFlag29;
  }
  Actor_PlaceKeepingLook(a, position, orientation);
  // The model takes the new place at once, without advancing its animation.
  ModelInstance* model = a->animController ? a->animController->model : nullptr;
  const uint32_t frame = FrameClock_Get().frameCounter;
  if (model && model->lastUpdateFrame != int32_t(frame)) {
    ModelInstance_Update(model, 0.0f);
    Actor_ProcessModelEventsOnce(a, model);
  }
}

void Actor_EndVehicleSeatPlacement(Actor* a) {
  if (!a->vehicleSeatPlaced) return;
  a->vehicleSeatPlaced = 0;
  if (a->spawnVehicleId != kEntityGuidNone) VehicleService_Get()->Vehicle_EndScriptedPlacement(a->spawnVehicleId);
}

void Actor_EndScriptedTransform(Actor* a) {
  a->flags &= ~(kMoveFlagScripted15 | kMoveFlagScripted16 | kActorFlag29);
  a->externallyPlaced = 0;
  Actor_EndVehicleSeatPlacement(a);
}
