// The movement step: the move slots become the body's motion for the frame
// (a camera-relative direction, a speed mode and a world motion vector),
// with sprint stamina, airlocks, the run-at-wall test and the gait caps.
#include <cmath>

#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_falling.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/moves/actor_move_set.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/player/context/context_hooks.h"
#include "game/player/controller/player_controller.h"
#include "game/player/controller/player_weapons.h"
#include "game/player/services/game_entities_airlocks.h"
#include "animation/services/camera_service.h"

namespace {

// Squares of the stick lengths 0.1 and 0.8, compared with squared lengths. Below the first the
// stick counts as at rest, and from the second it asks for a run.
constexpr float kMvWalkSq = 0.010000001f;
constexpr float kMvRunSq = 0.64000005f;

struct MvFrame {
  Matrix3 basis;   // camera frame: column 2 the flat forward
  Vec3 worldDir;   // the world move direction
  Vec3 probe;      // the airlock probe point
};

// Multiplying from the left side of the basis applies its inverse, which holds because its columns
// are unit length and at right angles. MvToWorld is the way back.
Vec3 MvToCamera(const MvFrame& f, const Vec3& world) { return Vec3_MulMatrix3(world, f.basis); }
Vec3 MvToWorld(const MvFrame& f, const Vec3& local) { return Matrix3_MulVec3(f.basis, local); }
// A vector that points straight up or down has nothing left to normalize, so callers test the
// result for zero.
Vec3 MvFlat(Vec3 v) {
  v.y = 0.0f;
  Vec3_Normalize(&v);
  return v;
}

// Appends (game time, motion) to the body's two samples: only a later time
// is written, into the slot after the last one written.
void MvAppendSample(Actor* a, const Vec3& motion) {
  const float now = GameClock_Time();
  const uint8_t last = a->playerMoveSampleLast;
  if (!(now > a->playerMoveTimes[last])) {
    // A second call at the same game time replaces the motion of the last sample, so the two
    // stored times stay different.
    a->playerMoveSamples[last] = motion;
    return;
  }
  // The index flips between 0 and 1, so the older sample is the one overwritten.
  const uint8_t next = uint8_t(last ^ 1u);
  a->playerMoveTimes[next] = now;
  a->playerMoveSamples[next] = motion;
  a->playerMoveSampleLast = next;
}

// The eight probe directions of a keep-out volume, in order; ties keep
// the earlier.
Vec3 MvKeepOutDirection(GameEntitiesAirlocks* w, uint32_t i, const Vec3& p) {
  static const float kDirs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {0, -1}, {-1, -1}, {-1, 0}, {1, -1}};
  // Starts from the point's own distance, so a direction is taken only if a 0.01 step along it
  // really leads outward. If none does, the result is zero and the caller chooses.
  float best = w->Airlock_SignedDistance(i, p);
  Vec3 kept{0, 0, 0};
  for (const auto& d : kDirs) {
    const Vec3 dir = Vec3_Normalized(Vec3{d[0], 0.0f, d[1]});
    const float s = w->Airlock_SignedDistance(i, Vec3_Add(p, Vec3_Scale(dir, 0.01f)));
    if (s > best) {
      best = s;
      kept = dir;
    }
  }
  return kept;
}

// Collected over all airlocks of a frame. The limit is the highest speed mode allowed: 0 stops, 1
// walks, and 3 sets no cap.
struct MvAirlockResult {
  uint32_t limit = 3;
  bool lockedInside = false;
  bool dropSprint = false;
};

void MvKeepOut(GameEntitiesAirlocks* w, uint32_t i, const MvFrame& f, Vec3* input, MvAirlockResult* r) {
  // A negative distance means inside the volume. The player's input is then replaced by the way
  // out at walking pace, or by straight back from the camera when no probe direction helps.
  if (w->Airlock_SignedDistance(i, f.probe) < 0.0f) {
    const Vec3 kept = MvKeepOutDirection(w, i, f.probe);
    *input = Vec3_LengthSq(kept) == 0.0f ? Vec3{0, 0, -1} : MvToCamera(f, kept);
    airlockPushDir = MvToWorld(f, *input);
    if (r->limit > 1) r->limit = 1;
    return;
  }
  if (Vec3_LengthSq(*input) == 0.0f) return;
  Vec3 normal{0, 0, 0};
  const float hit = w->Airlock_RayCast(i, f.probe, f.worldDir, &normal);
  // A distance of 1e30 or more stands for a ray that hit nothing.
  if (!(hit < 1e30f)) return;
  airlockPushDir = normal;
  uint32_t limit = 3;
  // From 2.5 on there is no cap, from 0.5 to 2.5 the player walks, and closer than that a head-on
  // approach stops. A hit at 1.2 therefore gives limit 1.
  if (hit >= 0.5f && hit < 2.5f) {
    limit = 1;
  } else if (hit < 0.5f) {
    if (Vec3_Dot(normal, f.worldDir) >= -0.9f) {
      // A glancing approach slides along the wall.
      const Vec3 n = MvToCamera(f, normal);
      // Removes the part of the input that runs into the wall. Input (0.6, 0, 0.8) against normal
      // (0, 0, -1) leaves (0.6, 0, 0), which normalizes to (1, 0, 0).
      Vec3 slid = Vec3_Sub(*input, Vec3_Scale(n, Vec3_Dot(*input, n)));
      Vec3_Normalize(&slid);
      *input = slid;
      limit = 1;
      Vec3 n2{0, 0, 0};
      // The slide can lead into another wall, as in a corner, so it is tested with its own ray and
      // stopped if that is too close.
      if (w->Airlock_RayCast(i, f.probe, MvToWorld(f, slid), &n2) < 0.5f) limit = 0;
    } else {
      limit = 0;
    }
  }
  if (limit < r->limit) r->limit = limit;
}

// The open-side push of an airlock the player stands in, at a point.
bool MvInsideEdge(GameEntitiesAirlocks* w, uint32_t i, const AirlockView& v, const Vec3& p) {
  // Depth is positive inside. The test is true when the point is less than 0.5 deep and a small
  // step along inward makes it shallower; a point already past that boundary has a negative depth
  // and passes too.
  const float depth = -w->Airlock_SignedDistance(i, p);
  const float further = -w->Airlock_SignedDistance(i, Vec3_Add(p, Vec3_Scale(v.inward, 0.01f)));
  return depth < 0.5f && further < depth;
}

void MvPushOut(GameEntitiesAirlocks* w, uint32_t i, const AirlockView& v, const MvFrame& f, const Vec3& p, Vec3* input,
               MvAirlockResult* r) {
  *input = MvToCamera(f, Vec3_Scale(v.inward, -1.0f));
  if (r->limit > 1) r->limit = 1;
  Vec3 normal{0, 0, 0};
  // The ray starts 5 units along inward and looks back, so it meets the boundary from its far side
  // and returns the normal there.
  const Vec3 from = Vec3_Add(p, Vec3_Scale(v.inward, 5.0f));
  if (w->Airlock_RayCast(i, from, Vec3_Scale(v.inward, -1.0f), &normal) < 1e30f) {
    const Vec3 n = MvToCamera(f, MvFlat(normal));
    // A limit of 0 on entry asks for a slide along the boundary, and any other limit for a push
    // straight against the normal. A normal already within about 37 degrees of the push leaves the
    // input alone.
    if (!(r->limit == 0 && Vec3_Dot(n, *input) > 0.8f)) {
      if (r->limit == 0) *input = Vec3_Sub(*input, Vec3_Scale(n, Vec3_Dot(*input, n)));
      else *input = Vec3_Scale(n, -1.0f);
    }
    // A hit gives a direction to move in, so this also lifts a limit of 0 back to walking.
    r->limit = 1;
  }
}

void MvContained(GameEntitiesAirlocks* w, uint32_t i, const AirlockView& v, const MvFrame& f, Vec3* input,
                 MvAirlockResult* r) {
  r->dropSprint = true;
  airlockPushDir = Vec3_Scale(v.inward, -1.0f);
  if (!v.open) r->lockedInside = true;
  if (MvInsideEdge(w, i, v, f.probe)) MvPushOut(w, i, v, f, f.probe, input, r);
  const Vec3 near = Vec3_Add(f.probe, Vec3_Scale(f.worldDir, 0.5f));
  if (MvInsideEdge(w, i, v, near)) {
    // Set before the call because MvPushOut reads it to choose the slide. If its ray finds
    // nothing, the 0 remains and the player stops.
    r->limit = 0;
    MvPushOut(w, i, v, f, near, input, r);
  }
  const Vec3 far = Vec3_Add(f.probe, Vec3_Scale(f.worldDir, 2.5f));
  if (MvInsideEdge(w, i, v, far) && r->limit > 1) r->limit = 1;
}

}  // namespace

// The raw input passes through a chain in which each step may turn it or lower the limit: sprint
// rules, weapons, airlocks, walls, gait caps and context moves. Only then is the speed mode chosen
// and the motion turned into world space, so a step that changes the limit has to come before
// that.
void PlayerController_UpdateMovement(PlayerController* pc, Actor* a) {
  GameEntitiesAirlocks* world = GameEntitiesAirlocks_Get();
  PlayerControllerVariables& vars = PlayerController_Variables();
  const float dt = GameClock_Step();
  pc->flags &= ~kPcFlagWallStop;
  // 2. Bodies driven by something else than the input.
  if (a->stance == 3 || (a->flags & kActorFlagNetworkDriven) || a->turretId != kEntityGuidNone) {
    Vec3 v{0, 0, 0};
    int32_t mode = 0;
    // The request is taken only for a network-driven body. Otherwise, or if there is none, the
    // body gets speed mode 0 and no motion.
    if (!((a->flags & kActorFlagNetworkDriven) && Actor_GetMoveRequest(a, &v, &mode))) {
      v = Vec3{0, 0, 0};
      mode = 0;
    }
    Actor_SetSpeedMode(a, uint32_t(mode));
    MvAppendSample(a, v);
    return;
  }
  // 3.-7. The input and the sprint request.
  const float F = PlayerController_GetActionValue(pc, kActMoveFb);
  const float S = PlayerController_GetActionValue(pc, kActMoveRl);
  // The raw input is kept because later steps compare the changed input with what the player asked
  // for.
  pc->moveInput = Vec3{S, 0.0f, F};
  Vec3 input = pc->moveInput;
  // The toggle can always be switched off, but it switches on only when the player isn't
  // exhausted.
  if (PlayerController_GetActionValue(pc, kActFastToggle) != 0.0f) pc->sprintToggle = !pc->sprintToggle && !pc->exhausted;
  else if (pc->exhausted) pc->sprintToggle = 0;
  bool sprint = PlayerController_GetActionValue(pc, kActFast) > 0.0f || pc->sprintToggle;
  float walk = std::fabs(PlayerController_GetActionValue(pc, kActSlow));
  // Sprinting needs mostly forward input: forward 0.5 with sideways 0.6 drops it and clears the
  // toggle.
  if (F < std::fabs(S) || F < 0.0f) {
    sprint = false;
    pc->sprintToggle = 0;
  }
  if (pc->scopeToggle || pc->aimToggle || pc->binocularToggle || pc->viewMode == 1) {
    if (sprint && (a->speedMode == 3 || F > 0.0f)) Vec3_Normalize(&input);
  } else {
    sprint = false;
  }
  // 8. A sprinting body looks ahead and tests the wall in front.
  if (a->speedMode == 3) {
    Actor_SetAttachSlotState(a, 2, 4);
    a->facing[2].limits[2] = a->facing[2].limits[3] = 0.0f;
    bool slid = false;
    Vec3 slide{0, 0, 0};
    // Any answer other than the requested speed mode 3 means something ahead is in the way, and
    // the sprint ends.
    if (ContextMove_TestRunAtWall(a, Matrix3_Column(a->GetOrientation(), 2), 3, ContextMove_SprintReach(a), &slide,
                                  &slid) != 3)
      sprint = false;
  } else if (Actor_GetPostureCode(a) == 0) {
    Actor_SetAttachSlotState(a, 2, 0);
  }
  // 9. Weapon conditions.
  uint32_t limit = 3;
  const bool inAction = PlayerWeapon_InAction(a);
  const uint32_t mode = PlayerWeapon_Mode(a);
  const bool aiming = inAction && mode != 1;
  const bool cycling = inAction && mode == 1;
  bool emptyFire = false;
  if (const uint32_t item = Actor_GetWeaponItem(a)) {
    GameWeaponsItemControl* weapons = GameWeaponsItemControl_Get();
    emptyFire = weapons->Firearm_GetFireFlag(a->weaponHolder, item) &&
                weapons->Firearm_GetLoadedRounds(a->weaponHolder, item) == 0 &&
                PlayerController_GetActionValue(pc, kActFire) > 0.0f;
  }
  if (a->stance == 1 && (aiming || (cycling && !sprint) || emptyFire)) limit = pc->wantedView == 1 ? 3 : 0;
  if (PlayerWeapon_Class(a) == 5 && aiming) limit = 0;
  // 10. The camera frame. The probe point stands 0.5 above the ground
  // point (y is down), inside an airlock that stands on the floor.
  PlayerCameraView cam;
  Vec3 forward = CameraService_Get()->PlayerCamera_View(a, &cam) ? cam.aim : Matrix3_Column(a->GetOrientation(), 2);
  forward = MvFlat(forward);
  // Looking straight up or down has no flat heading, so the world's z axis stands in and the basis
  // stays valid.
  if (Vec3_LengthSq(forward) == 0.0f) forward = Vec3{0, 0, 1};
  MvFrame f;
  Matrix3_FromDirection(&f.basis, forward);
  // Taken from the input before the airlocks change it, so the probes of every airlock follow the
  // direction the player asked for.
  f.worldDir = Vec3_Normalized(MvToWorld(f, input));
  const Vec3 position = a->GetPosition();
  f.probe = Vec3{position.x, position.y - 0.5f, position.z};
  // 11.-13. Airlocks.
  airlockPushed = 0;
  MvAirlockResult r;
  const uint32_t airlocks = world->Airlock_Count();
  for (uint32_t i = 0; i < airlocks; ++i) {
    AirlockView v;
    if (!world->Airlock_Get(i, &v) || v.disabled) continue;
    if (v.keepOut && v.hasVolume) MvKeepOut(world, i, f, &input, &r);
    else if (!v.keepOut && world->Airlock_Contains(i, f.probe)) MvContained(world, i, v, f, &input, &r);
  }
  if (r.dropSprint) sprint = false;
  // One frame outside a locked airlock sets the time back to zero.
  vars.timeInLockedAirlock = r.lockedInside ? vars.timeInLockedAirlock + dt : 0.0f;
  if (r.limit < 3) {
    if (Vec3_Dot(input, pc->moveInput) > 0.0f) {
      if (airlockPushed) airlockPushDir = MvFlat(airlockPushDir);
    } else {
      // The changed input no longer agrees with the stick. This includes a stick at rest, where
      // the dot product is 0.
      airlockPushed = 1;
      airlockPushDir = MvFlat(airlockPushDir);
    }
    if (r.limit < limit) limit = r.limit;
  }
  // 14. Run-at-wall.
  const float lenSq = Vec3_LengthSq(input);
  if (lenSq >= kMvWalkSq && Actor_GetPostureCode(a) == 0 && a->stance != 1) {
    Vec3 dir = Matrix3_MulVec3(a->GetOrientation(), input);
    if (Vec3_LengthSq(MvFlat(Matrix3_Column(a->GetOrientation(), 2))) == 0.0f) dir = MvToWorld(f, input);
    const uint32_t wanted = (lenSq >= kMvRunSq && walk == 0.0f) ? 2 : 1;
    if (vars.useRunAtWallTests && a->contextMove) {
      Vec3 slide{0, 0, 0};
      bool slid = false;
      const uint32_t answer = ContextMove_TestRunAtWall(a, dir, wanted, ContextMove_RunReach(a), &slide, &slid);
      if (answer < wanted || slid) {
        // The wanted speed is stored one bit up, so 2 is written as 4. The old bits are cleared
        // first, as combining 1 and 2 would read as 3.
        pc->flags = (pc->flags & ~kPcFlagWallSpeedMask) | kPcFlagWallStop | (wanted << 1);
        // An answer of 2 never lowers the limit; only a wall that permits a walk or nothing does.
        if (answer < 2 && answer < limit) limit = answer;
        input = Vec3_MulMatrix3(slid ? slide : dir, a->GetOrientation());
      }
    }
  }
  // 15. Gait caps.
  bool walkCap = (pc->viewMode == 2 && !(pc->aimToggle && sprint)) ||
                 (pc->viewMode == 3 && !(pc->scopeToggle && sprint)) || pc->viewMode == 4 ||
                 a->heldBodyId != kEntityGuidNone || (a->stance == 0 && Actor_GetPostureCode(a) == 0) ||
                 (aiming && !emptyFire) || a->shotTimer != 0.0f;
  if (walkCap && limit > 1) limit = 1;
  if (const uint32_t held = Actor_GetHeldItem(a))
    limit = GameWeaponsItemControl_Get()->WeaponItem_GaitLimit(a->weaponHolder, held, limit);
  // 16.
  if (limit == 0) {
    input = Vec3{0, 0, 0};
    sprint = false;
    walk = 0.0f;
  }
  // 17. Context movement.
  int32_t state = 0;
  // The state is compared only after the call has reported that it filled it in.
  const bool enteringCover = Actor_CurrentMoveState(a, &state) && state == kMoveStateEnterCover;
  if (Actor_GetPostureCode(a) != 0 || enteringCover) {
    uint32_t coverFlags = 0;
    if (PlayerController_IsActionActive(pc, kActFire)) coverFlags |= kCoverFire;
    if (PlayerController_IsActionActive(pc, kActCover)) coverFlags |= kCoverRequest;
    if (sprint && Vec3_LengthSq(pc->moveInput) != 0.0f) coverFlags |= kCoverSprint;
    input = ContextMove_UpdateCover(a, input, coverFlags);
  } else if (a->stance == 1) {
    input = ContextMove_ClampProneMove(a, input);
  }
  // 18. Stand up to sprint.
  if (sprint && input.z > 0.0f && a->stance != 2 && a->heldBodyId == kEntityGuidNone &&
      Actor_CurrentMoveOption10(a)) {
    // A body rises only if its present stance can be left: 1 asks the prone check and 0 the crouch
    // check.
    const bool canLeave = a->stance == 1 ? Actor_CanToggleProne(a) : a->stance == 0 ? Actor_CanToggleCrouch(a) : false;
    if (canLeave) Actor_SetStance(a, 2, false);
  }
  // 19. Stamina.
  if (pc->exhausted) {
    pc->exhaustTimer += dt;
    sprint = false;
    // Recovery empties the used sprint time as well, so the next sprint starts with the full
    // sprintMax.
    if (pc->exhaustTimer >= pc->exhaustRecovery) {
      pc->exhausted = 0;
      pc->exhaustTimer = 0.0f;
      pc->sprintUsed = 0.0f;
    }
  } else if (!sprint) {
    // Used sprint time drains as fast as it fills and stops at zero: 3 of sprinting followed by 1
    // of rest leaves 2.
    pc->sprintUsed = pc->sprintUsed > dt ? pc->sprintUsed - dt : 0.0f;
  }
  // 20. Speed mode and motion.
  Vec3 motion{0, 0, 0};
  Vec3 requested{0, 0, 0};
  int32_t requestedMode = 0;
  uint32_t speed = 0;
  // A current move that supplies its own request decides both motion and speed, and the input is
  // kept only as the move direction.
  if (Actor_HasCurrentMove(a) && Actor_GetMoveRequest(a, &requested, &requestedMode)) {
    pc->moveDir = input;
    motion = requested;
    speed = uint32_t(requestedMode);
  } else {
    const float sq = Vec3_LengthSq(input);
    if (sq >= kMvWalkSq) {
      // Limit 1 forces a walk even when sprinting. Without a sprint, a stick at 0.5 has a square
      // of 0.25, under 0.64, and walks too. A sprint under limit 2 falls through to a run.
      if ((!sprint && (walk > 0.0f || sq < kMvRunSq)) || limit == 1) {
        speed = 1;
      } else if (sprint && limit > 2) {
        speed = 3;
        if (!pc->exhausted) {
          pc->sprintUsed += dt;
          // Exhaustion is set after this frame's speed is chosen, so the sprint ends with the next
          // step.
          if (pc->sprintUsed > pc->sprintMax) pc->exhausted = 1;
        }
      } else {
        speed = 2;
      }
      // The stick's length has done its work in choosing the speed mode, so the motion keeps only
      // a direction.
      Vec3_Normalize(&input);
    } else {
      input = Vec3{0, 0, 0};
    }
    pc->moveDir = input;
    // Turns the camera-relative input by the camera's heading into world space: with the camera
    // facing +x, forward input (0, 0, 1) becomes (1, 0, 0).
    const float yaw = std::atan2(forward.x, forward.z);
    const float c = std::cos(yaw), s = std::sin(yaw);
    motion = Vec3{input.x * c + input.z * s, 0.0f, -input.x * s + input.z * c};
  }
  Actor_SetSpeedMode(a, speed);
  MvAppendSample(a, motion);
}
