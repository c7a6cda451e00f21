// The look step: the look slots of the camera's mode become the aim of the
// player's camera, through the user's sensitivity curve, with the scope
// sway and drift of the heart rate, the pitch limits and the look-at cone.
#include <cmath>

#include "animation/services/camera_service.h"
#include "app/input/input_device.h"
#include "game/characters/actor/actor_points.h"
#include "foundation/math/quat.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/world_collision.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/player/context/context_hooks.h"
#include "game/player/controller/heart_rate.h"
#include "game/player/controller/player_controller.h"
#include "game/player/controller/player_look.h"
#include "resources/blueprint.h"

namespace {

constexpr float kLkPi = 3.14159265f;
constexpr float kLkTwoPi = 6.2831855f;
constexpr float kLkPitchUp = kLkPi / 2 - 0.2617994f;    // 75 degrees
constexpr float kLkPitchDown = kLkPi / 2 - 0.0872665f;  // 85 degrees
// Radians in one degree. Angles are held in radians here, while the tuning properties marked as
// degrees are converted on load.
constexpr float kLkDegrees = 0.017453292f;

// These four are shared by every controller. A load replaces values in place, and the Look_
// accessors hand out writable references, so a change takes effect at the next look step.
LookSensitivityCurve g_lkPadCurve;
LookSensitivityCurve g_lkMouseCurve;
PlayerAimTuning g_lkTuning;
LookUserOptions g_lkOptions;

// Brings an angle into [-pi, pi), the upper end excluded: 3.5 becomes 3.5 - 6.283 = -2.783.
float LkWrap(float a) {
  while (a >= kLkPi) a -= kLkTwoPi;
  while (a < -kLkPi) a += kLkTwoPi;
  return a;
}

// The angles are pitch then yaw, while swayOffset and drift are yaw then pitch, hence the crossed
// indices. Last frame's offsets are part of the aim read back from the camera, so they have to
// come out before new ones go in, or they would pile up.
void LkRemoveOffsets(const PlayerController* pc, float* angles) {
  angles[0] -= pc->swayOffset[1] + pc->drift[1];
  angles[1] -= pc->swayOffset[0] + pc->drift[0];
}

float LkClamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The live targetable body nearest along the aim ray from the view camera,
// within the slow-down reach, whose body target nothing hides: the body's
// aim target. Its distance and off-centre value feed the slow-down.
struct LkAimFind {
  EntityGuid id = kEntityGuidNone;
  float distance = 0.0f;
  float offCentre = 0.0f;
};

LkAimFind LkFindAimTarget(Actor* body, const Vec3& aim) {
  LkAimFind found;
  Vec3 eye{0, 0, 0};
  float halfFov = 0.0f, scale = 0.0f;
  if (!CameraService_Get()->ActiveCamera(&eye, &halfFov, &scale)) return found;
  uint32_t id = kEntityGuidNone;
  float along = 0.0f, offCentre = 0.0f;
  // The search runs along the aim, but the visibility ray below runs from the eye to the body's
  // target point, so the two directions usually differ a little.
  if (!Actor_FindNearRay(eye, aim, g_lkTuning.slowdownRange, body->guid, &id, &along, &offCentre)) return found;
  Actor* target = ActorRegistry_Find(id);
  if (!target) return found;
  Vec3 point{0, 0, 0};
  Actor_GetBodyTargetPoint(target, &point, true);
  Vec3 toward = Vec3_Sub(point, eye);
  const float distance = Vec3_Normalize(&toward);
  // An eye exactly on the target point gives no direction to cast along, so it counts as no
  // target.
  if (distance <= 0.0f) return found;
  RayQuery q{};
  q.origin = eye;
  q.direction = toward;
  // The ray ends at the target point, so geometry behind the target can't hide it.
  q.maxDistance = distance;
  q.includeMask = -1;
  q.ignoreGuid = body->guid;
  RayHit hit;
  RayHit_Reset(&hit, q);
  // Both the world and the instances are tested, and a hit in either one rejects the target.
  bool blocked = WorldCollision_RayCast(q, &hit);
  if (Instances_RayCast(q, &hit)) blocked = true;
  if (blocked) return found;
  found.id = id;
  found.distance = distance;
  found.offCentre = offCentre;
  return found;
}

// The look slows near the aim target: the blend of the far and near
// factors by distance and centring.
float LkSlowdownFactor(const LkAimFind& target) {
  const PlayerAimTuning& t = g_lkTuning;
  // Without a target the look keeps its full speed; the far factor applies only when a target was
  // found.
  if (target.id == kEntityGuidNone) return 1.0f;
  const float span = t.slowdownRange - t.slowdownNear;
  // The blend is 0 at slowdownRange and 1 at slowdownNear or closer. With range 30, near 2,
  // factors 2 and 1, a target at 16 gives 14 / 28 = 0.5; an off-centre value of 0.2 makes it 0.4,
  // and the factor is 2 - 0.4 = 1.6. An empty span counts as fully near, which avoids a division
  // by zero.
  float blend = span > 0.0f ? LkClamp((t.slowdownRange - target.distance) / span, 0.0f, 1.0f) : 1.0f;
  blend *= 1.0f - target.offCentre;
  if (t.slowdownFarFactor == t.slowdownNearFactor || blend == 0.0f) return t.slowdownFarFactor;
  if (blend >= 1.0f) return t.slowdownNearFactor;
  return t.slowdownFarFactor + (t.slowdownNearFactor - t.slowdownFarFactor) * blend;
}

// Keeps the aim inside the cone around the wanted direction.
Vec3 LkInsideCone(const Vec3& aim, const Vec3& wanted, float cone) {
  // Rounding can push the dot product of two unit vectors just past 1, where acos would return
  // NaN.
  const float c = LkClamp(Vec3_Dot(aim, wanted), -1.0f, 1.0f);
  if (std::acos(c) <= cone) return aim;
  // What is left of the aim after removing its part along the wanted direction points to the side
  // on which the aim left the cone.
  Vec3 side = Vec3_Sub(aim, Vec3_Scale(wanted, c));
  // An aim directly opposite the wanted direction has no side to lean to, so the wanted direction
  // itself is used.
  if (Vec3_Normalize(&side) == 0.0f) return wanted;
  // Turns the wanted direction by the cone angle toward the aim: an aim 0.5 radians off with a
  // cone of 0.1 ends 0.1 off, on the same side.
  return Vec3_Normalized(Vec3_Add(Vec3_Scale(wanted, std::cos(cone)), Vec3_Scale(side, std::sin(cone))));
}

}  // namespace

LookSensitivityCurve& Look_PadCurve() { return g_lkPadCurve; }
LookSensitivityCurve& Look_MouseCurve() { return g_lkMouseCurve; }
PlayerAimTuning& Look_Tuning() { return g_lkTuning; }
LookUserOptions& Look_UserOptions() { return g_lkOptions; }

void LookSensitivityCurve_Load(LookSensitivityCurve* c, const AttribSet* set, const char* suffix) {
  if (!set) return;
  // The keys pair with the fields array by index, and both start with the maxima although the
  // struct declares the minima first. Reorder them only together.
  static const uint32_t kBase[6] = {0x61ca528b, 0x697bf7ea, 0x1f9a5e79, 0x274c03d8, 0x69c3e9c4, 0x71758f23};
  float* fields[6] = {&c->maxX, &c->maxY, &c->minX, &c->minY, &c->exponentX, &c->exponentY};
  for (uint32_t i = 0; i < 6; ++i) {
    // A null or empty suffix uses the base key as it is. The field's present value is passed as
    // the fallback.
    const uint32_t key = suffix && *suffix ? NameHash_Continue(kBase[i], suffix) : kBase[i];
    *fields[i] = AttribSet_GetFloat(set, key, *fields[i]);
  }
}

// Sprint values go to this controller, but the aim tuning and both curves go to the shared
// globals, so loading for one controller changes them for all.
void PlayerController_LoadTuning(PlayerController* pc) {
  const uint32_t player = NameHash_Compute("Player");
  if (const AttribSet* s = Blueprint_FindProperty(player, NameHash_Compute("Sprint"))) {
    pc->sprintMax = AttribSet_GetFloat(s, 0xd5c3f74f, 5.0f);
    pc->exhaustRecovery = AttribSet_GetFloat(s, 0x0d134e3a, 3.0f);
    pc->sprintTurnScale = AttribSet_GetFloat(s, 0x60cd97ae, 0.05f);
  }
  PlayerAimTuning& t = g_lkTuning;
  if (const AttribSet* difficulty = GameMultiplayerDifficulty_Get()->Difficulty_GetWeaponBlueprint()) {
    const int32_t drift = AttribSet_GetInt(difficulty, 0xf4e12dd5, 0);
    // Zero means the difficulty names no drift set; any other value is used bit for bit as the
    // name of the set to look up.
    if (drift != 0) {
      if (const AttribSet* s = Blueprint_FindProperty(0x06abab03, uint32_t(drift))) {
        struct Entry { uint32_t key; float* value; bool degrees; };
        const Entry entries[18] = {
            {0xdea5119e, &t.lookThreshold, false},     {0xfe200ab5, &t.lookAccumLimit, true},
            {0xce024445, &t.suppressTime, false},      {0x9eeb0c0b, &t.standingKickScale, false},
            {0xd293ba57, &t.kickHeartScale, false},    {0x831e87fd, &t.hitKickMin, false},
            {0x831e870f, &t.hitKickMax, false},        {0xca9d020d, &t.driftSpring, false},
            {0x002eeee0, &t.driftDamping, false},      {0x06cb1af0, &t.yawPhaseRate, false},
            {0x562763e9, &t.yawPhaseHeartRate, false}, {0xc917847d, &t.yawPhaseStandingScale, false},
            {0x06d93271, &t.pitchPhaseRate, false},    {0x5dd90948, &t.pitchPhaseHeartRate, false},
            {0x22f2eebe, &t.pitchPhaseStandingScale, false}, {0x0038064c, &t.yawAmplitude, true},
            {0x3458390d, &t.yawAmplitudeHeart, true},  {0x00387aab, &t.pitchAmplitude, true}};
        // The present value is the fallback. For degree entries it is divided by the scale first,
        // so that the multiplication after it restores the same radians; a property of 2 degrees
        // is stored as 0.0349.
        for (const Entry& e : entries) {
          const float scale = e.degrees ? kLkDegrees : 1.0f;
          *e.value = AttribSet_GetFloat(s, e.key, *e.value / scale) * scale;
        }
      }
    }
  }
  if (const AttribSet* s = Blueprint_FindProperty(player, 0xc3e17480)) {
    LookSensitivityCurve_Load(&g_lkPadCurve, s, "");
    LookSensitivityCurve_Load(&g_lkMouseCurve, s, "Mouse");
  }
  if (const AttribSet* s = Blueprint_FindProperty(player, 0xe845fea3)) {
    t.slowdownRange = AttribSet_GetFloat(s, 0x5f28555f, t.slowdownRange);
    t.slowdownNear = AttribSet_GetFloat(s, 0x60dfb45c, t.slowdownNear);
    t.slowdownFarFactor = AttribSet_GetFloat(s, 0xe910a57b, t.slowdownFarFactor);
    t.slowdownNearFactor = AttribSet_GetFloat(s, 0xdf72d0c0, t.slowdownNearFactor);
  }
}

// Forgets the offsets, so anything still contained in the aim must be taken out first, as the
// scope sway step does. The sway phases are kept, and the wave later resumes where it stopped.
void PlayerController_ClearSway(PlayerController* pc) {
  pc->lookAccum = 0.0f;
  pc->swayOffset[0] = pc->swayOffset[1] = 0.0f;
  pc->swaySuppress = 0.0f;
  pc->kickImpulse = 0.0f;
  pc->drift[0] = pc->drift[1] = 0.0f;
  pc->driftVelocity[0] = pc->driftVelocity[1] = 0.0f;
  // Zero keeps the first scoped frame from reading as a hit: a living body's health is not below
  // it, and the real value is stored in that same frame.
  pc->lastHealth = 0.0f;
}

// Multiplies each axis by setting^exponent * (max - min) + min, so settings from 0 to 1 move
// between the curve's two ends. A setting of 0.5 with exponent 1 and limits 0.1 and 1.0 gives
// 0.55.
void PlayerController_ApplyLookSensitivity(Actor* body, float* pitch, float* yaw) {
  const LookSensitivityCurve& c = Input_PadActive() ? g_lkPadCurve : g_lkMouseCurve;
  PlayerCameraView cam;
  // The view is filled in only when the call succeeds, so the mode is read after that test. Only
  // mode 1 uses the zoomed settings.
  const bool zoomed = CameraService_Get()->PlayerCamera_View(body, &cam) && cam.mode == 1;
  const float sx = zoomed ? g_lkOptions.zoomedX : g_lkOptions.normalX;
  const float sy = zoomed ? g_lkOptions.zoomedY : g_lkOptions.normalY;
  *yaw *= std::pow(sx, c.exponentX) * (c.maxX - c.minX) + c.minX;
  *pitch *= std::pow(sy, c.exponentY) * (c.maxY - c.minY) + c.minY;
}

// Takes last frame's offsets out of the pitch and yaw, advances the drift spring and the sway
// wave, then adds the new offsets and keeps them in the controller for the next removal.
void PlayerController_ApplyScopeSway(PlayerController* pc, float* angles, Actor* body) {
  const PlayerAimTuning& t = g_lkTuning;
  const float dt = GameClock_Step();
  if (pc->viewMode != 3) {
    // Leaving view mode 3 gives back the aim without sway, and this has to precede the clear,
    // which wipes the amounts to remove.
    LkRemoveOffsets(pc, angles);
    PlayerController_ClearSway(pc);
    return;
  }
  HeartRateModel* heart = HeartRate_Of(body);
  if (!heart) return;
  // A positive action value flips the held state, so the same action both holds and releases the
  // breath.
  if (PlayerController_GetActionValue(pc, kActEmptyLung) > 0.0f) HeartRate_SetBreathHeld(heart, !heart->breathHeld);
  // Rearmed on each frame that the condition holds, so the wave stays frozen until suppressTime
  // has run out after the last such frame. Freezing stops the phase and leaves the present offset
  // in place.
  if (heart->breathHeld || pc->lookAccum > t.lookAccumLimit) pc->swaySuppress = t.suppressTime;
  // Heart rate above resting, never negative, so a heart below its resting rate doesn't shrink the
  // sway under its base values.
  const float b = heart->rate - heart->resting > 0.0f ? heart->rate - heart->resting : 0.0f;
  const bool standing = body->stance == 2;
  if (pc->kickImpulse > 0.0f) {
    // Cleared before the offsets are removed below, so the drift already in the aim stays there as
    // part of the aim and the view doesn't jump at the kick.
    pc->drift[0] = pc->drift[1] = 0.0f;
    pc->driftVelocity[0] = pc->driftVelocity[1] = 0.0f;
    pc->swaySuppress = t.suppressTime;
    if (standing) pc->kickImpulse *= 1.0f + t.standingKickScale;
    // A standing body with impulse 0.1 and a heart 20 above resting gets 0.1 * 1.2 = 0.12, times
    // 0.01 * 20 + 1 = 1.2, so 0.144 on the pitch axis with the default tuning.
    pc->driftVelocity[1] += (t.kickHeartScale * b + 1.0f) * pc->kickImpulse;
    // The impulse is used up here, so one kick acts on one frame only.
    pc->kickImpulse = 0.0f;
  }
  pc->swayFade = LkClamp(pc->swayFade + dt, 0.0f, 1.0f);
  // Must run before the drift is integrated, since the aim contains the old values.
  LkRemoveOffsets(pc, angles);
  if (body->health < pc->lastHealth) {
    const uint32_t A = Random_Next();
    const uint32_t B = Random_Next();
    // Dropping one bit and dividing by 2^31 maps the random number to 0..1. The middle value 0.5
    // gives 0.1 with the default limits 0.05 and 0.15, pushed in a random direction over both
    // axes.
    const float magnitude = float(A >> 1) / 2147483648.0f * (t.hitKickMax - t.hitKickMin) + t.hitKickMin;
    const float direction = float(B >> 1) / 2147483648.0f * kLkTwoPi;
    pc->driftVelocity[1] += std::cos(direction) * magnitude;
    pc->driftVelocity[0] += std::sin(direction) * magnitude;
  }
  pc->lastHealth = body->health;
  for (uint32_t i = 0; i < 2; ++i) {
    // The order matters: the spring pulls with the drift just moved, and the damping acts on the
    // velocity the spring just changed. Together they bring the drift back to zero.
    pc->drift[i] += dt * pc->driftVelocity[i];
    pc->driftVelocity[i] -= dt * pc->drift[i] * t.driftSpring;
    pc->driftVelocity[i] -= dt * pc->driftVelocity[i] * t.driftDamping;
  }
  if (pc->swaySuppress > 0.0f) {
    pc->swaySuppress -= dt;
  } else {
    // The step time is multiplied into the phase, not the offset, so a changing heart rate bends
    // the speed of the wave without making it jump.
    pc->swayPhase[0] += (t.yawPhaseHeartRate * b + t.yawPhaseRate) * (standing ? 1.0f + t.yawPhaseStandingScale : 1.0f) *
                        dt * pc->swayFade;
    pc->swayPhase[1] += (t.pitchPhaseHeartRate * b + t.pitchPhaseRate) *
                        (standing ? 1.0f + t.pitchPhaseStandingScale : 1.0f) * dt * pc->swayFade;
  }
  // The heart rate widens only the yaw swing: 50 above resting gives 0.0001 * 50 + 0.0025 = 0.0075
  // by default, while the pitch swing stays fixed.
  pc->swayOffset[0] = std::sin(pc->swayPhase[0]) * (t.yawAmplitudeHeart * b + t.yawAmplitude);
  pc->swayOffset[1] = std::sin(pc->swayPhase[1]) * t.pitchAmplitude;
  angles[0] += pc->swayOffset[1] + pc->drift[1];
  angles[1] += pc->swayOffset[0] + pc->drift[0];
}

// Look input is scaled to an angle change, the present aim is split into pitch and yaw in the
// body's frame, sway and input are added, and the result is turned back into a world direction.
// The look-at cone and the context limit come after that, so they have the last word before the
// aim is stored.
void PlayerController_UpdateLook(PlayerController* pc, Actor* body) {
  const float dt = GameClock_Step();
  // The frame delta is used only for the idle time; the turning itself follows the game clock's
  // step.
  const float rt = FrameClock_Get().frameDelta;
  uint32_t facing = 0;
  for (const FacingSlot& s : body->facing)
    if (s.state != 0) {
      facing = s.state;
      break;
    }
  PlayerCameraView cam;
  const bool hasCamera = CameraService_Get()->PlayerCamera_View(body, &cam);
  float yaw = 0.0f, pitch = 0.0f;
  if (hasCamera) {
    if (cam.mode == 0 || cam.mode == 3) {
      yaw = PlayerController_GetActionValue(pc, kActLookRl);
      pitch = PlayerController_GetActionValue(pc, kActLookUd);
    } else if (cam.mode == 1 && (facing == 0 || facing == 4)) {
      // In mode 1 a facing state other than 0 or 4 leaves yaw and pitch at zero, so the player
      // can't turn there.
      const HeartRateModel* h = HeartRate_Of(body);
      const bool held = h && h->breathHeld;
      // Multiplying by the zoom ratio ties the turn speed to the zoom of the view.
      yaw = PlayerController_GetActionValue(pc, held ? kActLookRlBreath : kActLookRlScoped) * cam.zoomRatio;
      pitch = PlayerController_GetActionValue(pc, held ? kActLookUdBreath : kActLookUdScoped) * cam.zoomRatio;
    } else if (cam.mode == 2) {
      const bool turret = body->turretId != kEntityGuidNone;
      yaw = PlayerController_GetActionValue(pc, turret ? kActLookRlTurret : kActLookRlAds);
      pitch = PlayerController_GetActionValue(pc, turret ? kActLookUdTurret : kActLookUdAds);
    }
  }
  if (g_lkOptions.invertY) pitch = -pitch;
  PlayerController_ApplyLookSensitivity(body, &pitch, &yaw);
  yaw *= 1.5f;
  pitch *= 1.5f;
  const float m = yaw * yaw + pitch * pitch;
  // Squares are compared to spare the root. The sum grows by the input's size once a frame,
  // without the step time, and a single frame at or under the threshold empties it. The scope sway
  // reads it later in this same step.
  if (m > g_lkTuning.lookThreshold * g_lkTuning.lookThreshold) pc->lookAccum += std::sqrt(m);
  else pc->lookAccum = 0.0f;
  if (m > 0.0001f || pc->wantedView != 1) pc->noLookTime = 0.0f;
  else pc->noLookTime += rt;
  Vec3 aim = hasCamera ? cam.aim : Matrix3_Column(body->GetOrientation(), 2);
  Vec3_Normalize(&aim);
  float yawDelta = yaw * dt;
  float pitchDelta = pitch * dt;
  // The pitch is asin(-y), so adding aim.y always moves it toward level, and more slowly the
  // closer it gets.
  if (pc->noLookTime > 2.0f && g_lkOptions.levelWhenIdle) pitchDelta = dt * aim.y;
  // The target search casts rays, so it is skipped when there is no turn to scale.
  if (pc->viewMode != 3 && pc->viewMode != 4 && (yawDelta != 0.0f || pitchDelta != 0.0f)) {
    const float factor = LkSlowdownFactor(LkFindAimTarget(body, aim));
    yawDelta *= factor;
    pitchDelta *= factor;
  }
  if (body->speedMode == 3) yawDelta *= pc->sprintTurnScale;
  // Moving support: the aim turns with the physics body about the vertical
  // by how far it turned since the orientation the wrapper last stored.
  CharPhysics* physics = body->charPhysics;
  if (physics && physics->handle && !(body->controller && body->controller->DrivesOrientation())) {
    const Vec3 now = Matrix3_Column(PhysicsHandle_GetOrientation(physics->handle), 2);
    Matrix3 kept;
    Quat_ToMatrix3(physics->orientation, &kept);
    const Vec3 before = Matrix3_Column(kept, 2);
    // The difference of the two headings is the turn about the vertical; the loops bring it into
    // [0, 2 pi).
    float turn = std::atan2(now.x, now.z) - std::atan2(before.x, before.z);
    while (turn < 0.0f) turn += kLkTwoPi;
    while (turn >= kLkTwoPi) turn -= kLkTwoPi;
    if (turn != 0.0f) {
      const float c = std::cos(turn), s = std::sin(turn);
      aim = Vec3{aim.x * c + aim.z * s, aim.y, -aim.x * s + aim.z * c};
    }
  }
  // The aim in the body's yaw frame.
  const Matrix3& orientation = body->GetOrientation();
  const Vec3 local = Vec3_MulMatrix3(aim, orientation);
  // The clamp keeps asin defined when rounding takes the component slightly past 1.
  float angles[2] = {std::asin(LkClamp(-local.y, -1.0f, 1.0f)), std::atan2(local.x, local.z)};
  // Sway goes in before the input and the limits, so the pitch range also bounds the swayed aim.
  PlayerController_ApplyScopeSway(pc, angles, body);
  const float newPitch = LkClamp(angles[0] + pitchDelta, -kLkPitchUp, kLkPitchDown);
  const float newYaw = LkWrap(angles[1] + yawDelta);
  if (hasCamera && cam.mode == 1 && dt > 0.0f) {
    PlayerControllerVariables& v = PlayerController_Variables();
    // Turn speed in degrees over 15, wrapped so that crossing pi doesn't read as a full turn. At
    // an aspect of 16:9 the last factor is 1, so a speed of 7.5 gives 0.5 and is stored as 0.75;
    // standing still stores 0.5.
    const float kx = LkWrap(newYaw - angles[1]) / dt * 57.295776f / 15.0f * (g_lkOptions.aspect * 0.5625f);
    const float ky = (newPitch - angles[0]) / dt * 57.295776f / 15.0f;
    v.firstPersonTurnSpeedX = (LkClamp(kx, -1.0f, 1.0f) + 1.0f) / 2.0f;
    v.firstPersonTurnSpeedY = (LkClamp(ky, -1.0f, 1.0f) + 1.0f) / 2.0f;
  }
  // The exact inverse of the asin and atan2 split above, so the signs have to change together.
  Vec3 out{std::cos(newPitch) * std::sin(newYaw), -std::sin(newPitch), std::cos(newPitch) * std::cos(newYaw)};
  out = Matrix3_MulVec3(orientation, out);
  if (std::fabs(Vec3_LengthSq(out) - 1.0f) > 0.00001f) Vec3_Normalize(&out);
  if ((pc->lookAtOn || pc->forcedScope)) {
    if (Actor* target = ActorRegistry_Find(pc->lookAtTarget)) {
      Vec3 wanted = Vec3_Sub(target->GetPosition(), body->GetPosition());
      // Two bodies at the same position give no direction, and the aim is left as it was.
      if (Vec3_Normalize(&wanted) != 0.0f)
        out = pc->lookAtCone >= 0.01f ? LkInsideCone(out, wanted, pc->lookAtCone) : wanted;
    }
  }
  if (body->stance == 1 || body->turretId != kEntityGuidNone) out = ContextMove_LimitAimTurn(body, out);
  if (hasCamera) CameraService_Get()->PlayerCamera_SetAim(body, out);
  else Actor_SetLookPoint(body, out, -1.0f);
}

void PlayerController_UpdateAimTarget(PlayerController* pc, Actor* body) {
  // Cleared first, so each early return below leaves the body without a target.
  body->aimTargetId = kEntityGuidNone;
  if (body->health <= 0.0f || pc->viewMode == 3 || pc->viewMode == 4) return;
  PlayerCameraView cam;
  Vec3 aim = CameraService_Get()->PlayerCamera_View(body, &cam) ? cam.aim : Matrix3_Column(body->GetOrientation(), 2);
  if (Vec3_Normalize(&aim) == 0.0f) return;
  // Uses the same search as the slow-down, so the stored target follows the same range and
  // visibility rules.
  body->aimTargetId = LkFindAimTarget(body, aim).id;
}
