// The armed rigs' shared pieces (turret, aim targets, track plans) and the
// armoured car's turret and gun-elevation anims.
#include <cmath>

#include "foundation/streams/attrib_set.h"
#include "game/vehicles/bases/vehicle.h"
#include "game/vehicles/rigs/armed_rig.h"

namespace {

// The three tables share one index: entry i of each belongs to gun i in BuildArms.
constexpr uint32_t kAttrGunAnims[2] = {0x994D0EFEu, 0x0E33AE84u};
constexpr uint32_t kAttrGunOffsets[2] = {0xFDA6F8E0u, 0xDB8255EBu};
constexpr uint32_t kAttrGunHalfRanges[2] = {0xC6554E3Eu, 0xA430AB49u};
// This is anim time per update and is not scaled by dt. Going from the middle (0.5) to an end
// takes 50 updates.
constexpr float kArmouredCarGunStep = 0.01f;

}  // namespace

// ---- the turret ---------------------------------------------------------------------

void RigTurret_Update(RigTurret* t, float value, bool modeByte, float dt) {
  AnimInstance* a = t->anim;
  if (!a) return;
  t->value = value;
  t->mode = modeByte ? 1u : 2u;
  float c = a->time;
  // Kept before the step, so TurretPosition reports where the anim stood at the start of the
  // update.
  t->position = c;
  const float step = t->speed * dt;
  auto approach = [&](float x) { c = Rig_Clamp(Rig_StepToward(c, x, step), 0.0f, 1.0f); };
  // Runs the turret on to the end it is heading for.
  auto run = [&]() { approach(c + dt * value >= 1.0f ? 1.0f : 0.0f); };
  auto atMargin = [&]() { return c <= t->speed || c >= 1.0f - t->speed; };
  switch (t->subState) {
    // The first update just picks the sub-state from the mode; the turret starts to move on the
    // next one.
    case 0: t->subState = t->mode; break;
    case 1:
      a->flags &= ~kRigAnimTurretFlag;
      if (t->mode == 1) {
        approach(value);
      } else {
        // The mode has changed, so the turret runs to an end before the sub-state follows. At time
        // 0.99 with value 0.6 and dt 0.05 the sum is 1.02, so it heads for 1; at 0.5 the sum is
        // 0.53, so it heads for 0.
        run();
        // Tested on the time after the run. The margin is the speed itself, not the step: a speed
        // of 0.05 switches at or below 0.05 and at or above 0.95.
        if (atMargin()) t->subState = 2;
      }
      break;
    case 2:
      if (t->mode == 2) {
        a->flags |= kRigAnimTurretFlag;
        approach(value);
      } else {
        // The anim flag stays as it was during this run; sub-state 1 clears it on the update after
        // the switch.
        run();
        if (atMargin()) t->subState = 1;
      }
      break;
    default: t->subState = 0; break;
  }
  // The anim is driven by the eased value, not by c, so the target has to be set and advanced
  // before it is read.
  t->eased.SetTarget(c);
  t->eased.Advance(dt);
  const float r = t->eased.Current();
  if (r >= 0.0f && r <= 1.0f) VehicleRig_SetManual(a, r);
  else a->SetPending(kPlayFinished);
}

// ---- aim and tracks ---------------------------------------------------------------

RigAimSource RigAimSource_Of(const RigAimInputs* in) {
  // The result points into the inputs, which must outlive it. Copying a rig that reads its own
  // inputs would leave the copy reading the first rig's.
  return RigAimSource{&in->turretValue, &in->turretMode, &in->aimVector, &in->secondAimVector};
}


void Rig_StepAnimToward(AnimInstance* a, float target, float step) {
  if (!a) return;
  const float t = Rig_StepToward(a->time, target, step);
  if (t >= 0.0f && t <= 1.0f) VehicleRig_SetManual(a, t);
}

bool Rig_YawTarget(const Vec3& aim, const Matrix3& orientation, float halfRange, float* target) {
  // A zero vector has no direction; atan2 of it would pick one at random.
  if (Vec3_Length(aim) < 1e-6f || halfRange == 0.0f) return false;
  // Yaw is 0 when the aim lies along the third column and grows toward the first. With a half
  // range of 0.5, a yaw of 0.25 gives 0.25, and a yaw of 0.5 or more gives 0.
  const float yaw = std::atan2(Vec3_Dot(aim, Matrix3_Column(orientation, 0)), Vec3_Dot(aim, Matrix3_Column(orientation, 2)));
  *target = Rig_Clamp(0.5f - yaw / (2.0f * halfRange), 0.0f, 1.0f);
  return true;
}

void Rig_TrackScroll(uint32_t driveState, float steer, float speed, float* left, float* right) {
  *left = *right = 0.0f;
  if (driveState >= 1 && driveState <= 3) {
    if (steer == 0.0f) return;
    // A steer of -0.6 gives left -0.3 and right 0.3.
    const float d = std::fabs(steer) * 0.5f;
    *left = steer >= 0.0f ? d : -d;
    *right = -*left;
  } else if (driveState == 4 && speed != 0.0f) {
    *left = *right = speed * 0.2f;
  }
}

RigTrackPlan Rig_TrackPlan(uint32_t driveState, float steer, float speed, float animLength) {
  RigTrackPlan p;
  if (driveState >= 1 && driveState <= 3 && steer != 0.0f) {
    p.action = RigTrackPlan::kRun;
    // Harder steering shortens the playback: an anim length of 2 gives 16 at steer 0.5 and 8 at
    // steer 1. The steer test above keeps the divisor from being 0.
    p.length = 4.0f * animLength / std::fabs(steer);
    p.mirrored[0] = steer < 0.0f;
    p.mirrored[1] = steer >= 0.0f;
  } else if (driveState == 4 && speed != 0.0f) {
    p.action = RigTrackPlan::kRun;
    const float length = 10.0f / speed * animLength;
    // A speed of 5 with an anim length of 2 gives 4. A negative speed would give a negative
    // length, so it becomes 0 and the anim keeps its old timing.
    p.length = length > 0.0f ? length : 0.0f;
  } else if (driveState >= 1 && driveState <= 4) {
    p.action = RigTrackPlan::kHold;
  }
  return p;
}

// ---- the armoured car -----------------------------------------------------------

ArmouredCarRig* ArmouredCarRig_Create(VehicleBody* body, const RigAimSource& source) {
  auto* rig = new ArmouredCarRig(body);
  // Replaces the pointers to the rig's own inputs; the new targets must live as long as the rig
  // reads them. The caller owns the returned rig.
  rig->source = source;
  return rig;
}

bool ArmouredCarRig::TurretPosition(float* out) {
  if (!turret.anim) return false;
  *out = turret.position;
  return true;
}

void ArmouredCarRig::Stop() {
  WheeledRig::Stop();
  // With these pointers null, UpdateArms leaves the turret and both guns alone until BuildArms
  // plays them again.
  turret.anim = gunAnims[0] = gunAnims[1] = nullptr;
}

void ArmouredCarRig::BuildArms(const AttribSet* bp) {
  turret.speed = AttribSet_GetFloat(bp, kRigAttrTurretSpeed, 0.0f);
  for (uint32_t i = 0; i < 2; ++i) {
    gunOffsets[i] = AttribSet_GetFloat(bp, kAttrGunOffsets[i], 0.0f) * kRigDegrees;
    gunHalfRanges[i] = AttribSet_GetFloat(bp, kAttrGunHalfRanges[i], 0.0f) * kRigDegrees;
  }
  turret.anim = VehicleRig_Play(model, AttribSet_GetHash(bp, kRigAttrTurretAnim, 0), kRigAnimOnce, 0);
  for (uint32_t i = 0; i < 2; ++i) {
    gunAnims[i] = VehicleRig_Play(model, AttribSet_GetHash(bp, kAttrGunAnims[i], 0), kRigAnimOnce, 0);
    // Guns start at the middle of their anims, with equal travel to either end.
    VehicleRig_SetManual(gunAnims[i], 0.5f);
  }
}

void ArmouredCarRig::UpdateArms(float dt) {
  RigTurret_Update(&turret, *source.turretValue, *source.turretMode != 0, dt);
  const Vec3 up = Matrix3_Column(owner->GetOrientation(), 1);
  for (uint32_t i = 0; i < 2; ++i) {
    float target;
    // The target is written when the call succeeds, so the step must stay inside this condition.
    if (gunAnims[i] && Rig_ElevationTarget(*source.aimVector, up, gunOffsets[i], gunHalfRanges[i], &target))
      Rig_StepAnimToward(gunAnims[i], target, kArmouredCarGunStep);
  }
}
