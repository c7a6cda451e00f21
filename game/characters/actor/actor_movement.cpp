// The body's movement, turning, look direction and network smoothing.
#include "game/characters/actor/actor_movement.h"

#include <cmath>

#include "animation/character/char_anim_ctrl.h"
#include "animation/character/look_aim_ctrl.h"
#include "entity/placed/transform_history.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_falling.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/actor/actor_points.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"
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

void Actor_SetLookPoint(Actor* a, const Vec3& direction, float /*weight*/) {
  if (!MoveFinite(direction)) return;
  if (LookAimCtrl* look = MoveLook(a)) look->lookDir = direction;
  else a->lookPoint = direction;
}

Vec3 Actor_GetFlatFacing(const Actor* a) {
  const Vec3 look = Actor_GetLookPoint(a);
  Vec3 flat{look.x, 0.0f, look.z};
  Vec3_Normalize(&flat);
  return flat;
}

Quat Actor_ComputeBodyOrientation(Actor* a) {
  Quat out{0, 0, 0, 1};
  if (!a->physicsHandle) return out;
  const Matrix3 r = PhysicsHandle_GetOrientation(a->physicsHandle);
  const Vec3 forward = Matrix3_Column(r, 2);
  float turn = 0.0f;
  const bool proneInStanceMove = a->stance == 1 && Actor_IsCurrentMoveState8To10(a);
  if (a->speedMode != 0 || proneInStanceMove) {
    const Vec3 facing = Actor_GetFlatFacing(a);
    if (Vec3_LengthSq(facing) > 0.0f) {
      const float dt = GameClock_Step();
      const float error = MoveWrap(MoveYaw(facing) - MoveYaw(forward));
      float rate = error / (dt > kBodyTurnDivisorFloor ? dt : kBodyTurnDivisorFloor);
      if (rate > kBodyMaxTurnRate) rate = kBodyMaxTurnRate;
      if (rate < -kBodyMaxTurnRate) rate = -kBodyMaxTurnRate;
      turn = rate * dt;
    }
  }
  Matrix3 turned = r;
  for (int c = 0; c < 3; ++c) {
    const Vec3 axis = MoveTurnY(Matrix3_Column(r, c), turn);
    turned.m[0][c] = axis.x;
    turned.m[1][c] = axis.y;
    turned.m[2][c] = axis.z;
  }
  Matrix3_ToQuat(&out, turned);
  Quat_Normalize(&out);
  return out;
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
    Actor_SetLookPoint(a, look, 1.0f);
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
  Actor_SetLookPoint(a, look, 1.0f);
}

float Actor_NetHistoryPeriod(const Actor* a) { return a->lodFactor * kNetHistoryPeriodScale; }

void Actor_UpdateNetSmoothing(Actor* a) {
  const GameMove* move = Actor_GetCurrentMove(a);
  const bool positioned = move && (move->flags & kMovePositionKindMask) == kMovePositionModeBlend;
  if (a->history && a->charPhysics && !(a->flags & kMoveFlagNetDriven)) {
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
    // The aim pitch of cover and of the upper body is the look controller's.
    return false;
  }
  return a->GetModelInstance() && a->stance == 0 && (a->flags & kMoveFlagCrouchAim);
}

void Actor_SetScriptedTransform(Actor* a, const Vec3& position, const Matrix3& orientation, bool endMove,
                                bool keepScripted) {
  a->flags &= ~(kMoveFlagScripted15 | kMoveFlagScripted16);
  a->externallyPlaced = 1;
  if (!keepScripted) {
    if (endMove && a->moveController && Actor_HasCurrentMove(a)) MoveController_EndCurrentFromOutside(a->moveController);
    a->flags |= kActorFlag29;
  }
  const Vec3 look = Actor_GetLookPoint(a);
  Actor_SetTransform(a, position, orientation);
  Actor_SetLookPoint(a, look, -1.0f);
}

void Actor_EndScriptedTransform(Actor* a) {
  a->flags &= ~(kMoveFlagScripted15 | kMoveFlagScripted16 | kActorFlag29);
  a->externallyPlaced = 0;
}
