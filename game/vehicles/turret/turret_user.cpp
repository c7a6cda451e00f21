// A player on a turret (see turret_user.h).
#include "game/vehicles/turret/turret_user.h"

#include <cmath>

#include "animation/services/camera_service.h"
#include "app/console.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/entities/base/entity_registries.h"
#include "game/vehicles/classes/armed_vehicles.h"
#include "game/vehicles/turret/turret.h"
#include "game/weapons/firing/firearm_ammo.h"
#include "game/weapons/items/weapon_holder.h"

namespace {

// The controller's action slots: "look_rl_turret", "look_ud_turret" and
// "fire" (held).
constexpr uint32_t kActionLookRightTurret = 6;
constexpr uint32_t kActionLookUpTurret = 7;
constexpr uint32_t kActionFire = 33;
// While the aim keeps turning the trace shows it at most this often.
constexpr float kAimTraceInterval = 0.5f;
constexpr float kRadiansToDegrees = 57.29578f;

// NaN fails both comparisons and comes back unchanged, so callers have to catch it themselves.
float Clamp(float v, float limit) { return v < -limit ? -limit : (v > limit ? limit : v); }

// Tenths of a degree: the trace's precision, below which a change is not shown.
long Tenths(float radians) { return std::lround(double(radians) * double(kRadiansToDegrees) * 10.0); }

void TraceAim(TurretBody* b, bool turning) {
  if (!ArmedVehicles_Trace()) return;
  if (Tenths(b->aimYaw) == Tenths(b->tracedAimYaw) && Tenths(b->aimPitch) == Tenths(b->tracedAimPitch)) return;
  const float now = GameClock_Time();
  // Only a turning aim is held back; once it rests, its last position is shown at once. The traced
  // values change only when a line is printed, so a slow drift adds up until it reaches a visible
  // tenth.
  if (turning && now - b->tracedAimTime < kAimTraceInterval) return;
  b->tracedAimYaw = b->aimYaw;
  b->tracedAimPitch = b->aimPitch;
  b->tracedAimTime = now;
  Console_PrintfNarrow("Turret %u: aim yaw %.1f pitch %.1f by %u", b->guid, double(b->aimYaw * kRadiansToDegrees),
                       double(b->aimPitch * kRadiansToDegrees), b->user);
}

}  // namespace

// Moves the aim by rate times time, with each input limited to -1..1 and the result to half the
// arc either side: 45 degrees for a 90-degree arc. Pushing against that stop returns false, as
// nothing changed.
bool TurretBody_TurnAim(TurretBody* b, float right, float up, float dt) {
  if (!b || !(dt > 0.0f)) return false;
  const float yaw = Clamp(b->aimYaw + Clamp(right, 1.0f) * kTurretLookRate * dt, b->yawArc * 0.5f);
  const float pitch = Clamp(b->aimPitch + Clamp(up, 1.0f) * kTurretLookRate * dt, b->pitchArc * 0.5f);
  // Tested before either field is written, so a bad input cannot leave a NaN in the aim, where
  // later additions would keep it.
  if (std::isnan(yaw) || std::isnan(pitch)) return false;
  const bool changed = yaw != b->aimYaw || pitch != b->aimPitch;
  b->aimYaw = yaw;
  b->aimPitch = pitch;
  return changed;
}

// Sets the aim straight from a world direction of any length, with no turn rate. A look outside
// the arcs leaves the gun at the stop: 60 degrees to the right with a 90-degree arc gives 45.
bool TurretBody_AimAlong(TurretBody* b, const Vec3& direction) {
  if (!b) return false;
  const Matrix3 frame = b->GetOrientation();
  const Vec3 local{Vec3_Dot(direction, Matrix3_Column(frame, 0)), Vec3_Dot(direction, Matrix3_Column(frame, 1)),
                   Vec3_Dot(direction, Matrix3_Column(frame, 2))};
  const float length = Vec3_Length(local);
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  // Up is -y.
  const float yaw = Clamp(std::atan2(local.x, local.z), b->yawArc * 0.5f);
  // The inner clamp keeps rounding from pushing the ratio past 1, where asin would return NaN.
  const float pitch = Clamp(std::asin(Clamp(-local.y / length, 1.0f)), b->pitchArc * 0.5f);
  const bool changed = yaw != b->aimYaw || pitch != b->aimPitch;
  b->aimYaw = yaw;
  b->aimPitch = pitch;
  return changed;
}

// The reverse of TurretBody_AimAlong, but the unit vector stays in the turret's frame; a caller
// wanting world space must still apply the body's orientation. Yaw 0 and pitch 30 degrees give (0,
// -0.5, 0.866).
Vec3 TurretBody_AimDirection(const TurretBody* b) {
  if (!b) return Vec3{0, 0, 1};
  const float c = std::cos(b->aimPitch);
  // Up is -y.
  return Vec3{std::sin(b->aimYaw) * c, -std::sin(b->aimPitch), std::cos(b->aimYaw) * c};
}

// A missing holder, slot or item ends in false with no request made; otherwise the result is the
// gun's own answer.
bool TurretBody_PullTrigger(TurretBody* b) {
  WeaponHolder* h = b ? b->weaponHolder : nullptr;
  WeaponSlot* slot = h ? WeaponHolder_FindSlot(h, kTurretWeaponSlotId) : nullptr;
  WeaponItem* gun = slot && slot->currentItem ? WeaponHolder_FindItem(h, slot->currentItem) : nullptr;
  if (!gun || WeaponItem_S(gun) != 3) return false;
  return WeaponItem_RequestAction(gun, kFirearmSubSingleFire, 0);
}

void TurretBody_UpdatePlayerUser(TurretBody* b, float dt) {
  // Clearing the trigger here makes a fire button already held by the next player count as a new
  // pull. The aim is kept.
  if (!b || b->user == kEntityGuidNone) {
    if (b) b->triggerHeld = false;
    return;
  }
  PlayerController* pc = Actor_GetControllerIfPlayer(b->user);
  if (!pc) return;
  // The gun follows where the user's camera looks (his shots go there);
  // without a camera the look actions turn it.
  GameEntityBody* userBody = GameEntityBodyRegistry_Find(b->user);
  // The class check has to come before the cast, as a user's body need not be an actor.
  Actor* actor = userBody && userBody->IsA(kActorClassId) ? static_cast<Actor*>(userBody) : nullptr;
  Vec3 look;
  const bool turning =
      actor && CameraService_Get()->PlayerCamera_Forward(actor, &look)
          ? TurretBody_AimAlong(b, look)
          : TurretBody_TurnAim(b, GamePlayerBodyControl_Get()->Controller_ActionValue(pc, kActionLookRightTurret),
                               GamePlayerBodyControl_Get()->Controller_ActionValue(pc, kActionLookUpTurret), dt);
  TraceAim(b, turning);
  const bool held = GamePlayerBodyControl_Get()->Controller_ActionValue(pc, kActionFire) > 0.0f;
  // Only the change from released to held pulls the trigger, so one press makes one request. A
  // failed pull is not retried while the button stays down, because the held state is stored
  // either way.
  if (held && !b->triggerHeld) {
    const bool fired = TurretBody_PullTrigger(b);
    if (ArmedVehicles_Trace())
      Console_PrintfNarrow("Turret %u: trigger pulled by %u, %s", b->guid, b->user, fired ? "fired" : "no gun ready");
  }
  b->triggerHeld = held;
}
