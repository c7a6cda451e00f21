// The player camera's frame: the look angles, the weapon's fields of view,
// the mode's update (orbit, shoulder aim, sight) or the transition between
// two modes, the saved reference position and the zoom compensation that
// keeps the aimed-at point still on the screen while the field of view
// changes.
#include <cmath>

#include "animation/services/vehicle_service.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_sights.h"
#include "foundation/math/angle.h"
#include "foundation/math/quat.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/player_camera.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/shared/player_character_services.h"
#include "resources/services/renderer_services.h"

namespace {

// The tracked field of view and the look angles are in radians, while the weapon's sight and
// shoulder fields of view are handled in degrees. These two factors are applied where a value
// crosses from one side to the other.
constexpr float kUpdateDegToRad = 0.017453292f;
constexpr float kUpdateRadToDeg = 57.29578f;
constexpr int32_t kMoveStateFallLanding = 17;
constexpr uint32_t kActorFlagMode3Camera = 0x80000u;
constexpr uint32_t kActorFlagMovingCover = 0x1000u;
constexpr uint32_t kActorFlagPhysicsHandedOver = 0x40000u;

float UpdateClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

Vec3 EaseOffset(const Vec3& a, const Vec3& b, float dt, float rate) {
  // The share is clamped so that a long frame lands on the target instead of passing it. With a
  // rate of 10, a step of 0.016 moves 16 percent of the way, and a step of 0.2 would give 2 but is
  // held at 1.
  const float k = UpdateClamp01(dt * rate);
  return Vec3_Add(Vec3_Scale(a, 1.0f - k), Vec3_Scale(b, k));
}

Vec3 FromArray(const float v[3]) { return Vec3{v[0], v[1], v[2]}; }

bool MoveState(const Actor* a, int32_t state) {
  int32_t code = 0;
  return Actor_CurrentMoveState(a, &code) && code == state;
}

float FacingYaw(Actor* a) {
  const Vec3 f = Matrix3_Column(a->GetOrientation(), 2);
  // Yaw is measured from +z towards +x, so a forward axis of (1, 0, 0) gives a quarter turn. A
  // body whose forward axis is exactly vertical has no heading, and zero is used.
  return (f.x == 0.0f && f.z == 0.0f) ? 0.0f : std::atan2(f.x, f.z);
}

Matrix3 YawRotation(Actor* a) {
  Matrix3 m;
  Matrix3_FromEuler(Vec3{0.0f, FacingYaw(a), 0.0f}, &m);
  return m;
}

Matrix3 LookRotation(const PlayerCamera* c) {
  Vec3 flat{c->lookDirection.x, 0.0f, c->lookDirection.z};
  // Only the heading of the look is kept, so offsets turned by this matrix stay level however far
  // the player looks up or down. A straight vertical look leaves nothing to normalize and falls
  // back to +z.
  if (Vec3_Normalize(&flat) <= 0.0f) flat = Vec3{0, 0, 1};
  Matrix3 m;
  Matrix3_FromDirection(&m, flat);
  return m;
}

// The current item of the weapon slot and its camera fields; false without.
bool CurrentWeapon(Actor* a, WeaponCameraFields* fields, uint32_t* itemOut = nullptr) {
  WeaponHolder* holder = a->GetWeaponHolder();
  if (!holder) return false;
  const uint32_t item = GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(holder, kWeaponGroupWeapon);
  if (!item) return false;
  // The item is handed out before the camera fields are asked for, so a caller can hold a valid
  // item even when the function returns false. The zoom compensation in PlayerCamera_Update tests
  // the item, not the result.
  if (itemOut) *itemOut = item;
  return GameWeaponsSights_Get()->WeaponItem_CameraFields(holder, item, fields);
}

bool AimLow(Actor* a) { return Actor_IsAimPitchLow(a); }

// The camera offset of the object the character is attached to; zero when
// it is attached to nothing or the object has no offset.
Vec3 AttachedObjectOffset(const Actor* a) {
  Vec3 offset{0, 0, 0};
  if (a->parentGuid == kEntityGuidNone || !VehicleService_Get()->AttachedObject_CameraOffset(a->parentGuid, &offset))
    return Vec3{0, 0, 0};
  return offset;
}

void Collide(PlayerCamera* c, Actor* a, const Vec3& aim, const Vec3& desired, float dt) {
  Vec3 direction{0, 0, 1};
  // The sweep runs from the aim point towards the desired place and yields the free distance and
  // the direction. EaseDistance then gets both along with the desired place, so the mode updates
  // leave the final position to it.
  const float free = PlayerCamera_CollideWithWorld(aim, desired, a->GetPosition().y, Actor_IsStance(a, 1),
                                                   PlayerCamera_IgnoredBody(a), &direction);
  PlayerCamera_EaseDistance(c, aim, direction, desired, free, dt);
}

// The camera offset's height gains the pitch's share.
Vec3 Pitched(const PlayerCamera* c, Vec3 offset) {
  // A level camera gains nothing. With a pitch whose sine is 0.5 and a factor of 0.4 the height
  // grows by 0.2. The offset is a copy, so the eased offset stored in the camera does not
  // accumulate the pitch.
  offset.y += std::sin(c->cameraEuler.x) * c->pitchFactor;
  return offset;
}

void SetCameraAnglesToLook(PlayerCamera* c) {
  // While the look follows the body or is being eased, the camera trails the look angles.
  // Otherwise it takes them at once, and the rotation must be rebuilt with them because the
  // offsets are turned by the matrix, not by the angles.
  if (c->followFacing || c->easeToLook) {
    PlayerCamera_EaseAngles(c, c->lookEuler.x, c->lookEuler.y, 0.4f);
    return;
  }
  c->cameraEuler = c->lookEuler;
  Matrix3_FromEuler(c->cameraEuler, &c->cameraRotation);
}

void ClearSprint(PlayerCamera* c) {
  c->widening = 0.0f;
  c->sprintDelayTimer = c->sprintRampTimer = 0.0f;
}

Vec3 EyePointLook(const PlayerCamera* c, Actor* a) {
  Vec3 eye = Vec3_Add(PlayerCamera_GetEyeOffset(c, a), AttachedObjectOffset(a));
  if (AimLow(a)) eye = Vec3_Add(eye, c->settings.lowAim);
  return Vec3_Add(a->GetPosition(), Matrix3_MulVec3(LookRotation(c), eye));
}

// The shoulder aim's camera and pivot targets; postureFirst: the moving
// test comes before the posture (the transition into the mode).
void ShoulderTargets(const PlayerCamera* c, Actor* a, bool postureFirst, Vec3* C, Vec3* P, Vec3* L) {
  // The branches are in order of priority: a turret overrides posture and stance, and posture
  // overrides stance. Callers must run TakeWeaponOffsets first, since the settings read here are
  // the ones it overwrites.
  const PlayerCameraSettings& s = c->settings;
  const bool posture = Actor_IsPosture4To6(a);
  // A body counts as moving with any non-zero speed mode, or when the low two flag bits hold
  // exactly 2 and the aim is not low. A value of 3 in those bits does not count.
  const bool moving = Actor_GetSpeedMode(a) != 0 || ((a->flags & 3u) == 2u && !AimLow(a));
  if (a->turretId != kEntityGuidNone) {
    *C = s.cameraMounted, *P = s.pivotMounted, *L = s.lookMounted;
  } else if (postureFirst && posture && moving) {
    *C = s.shoulderStance0Moving, *P = s.pivotCloseAim, *L = s.lookStance0Moving;
  } else if (posture) {
    // Posture 4 and posture code 6 take the first aim offset; whatever else passed the posture
    // test takes the second.
    const uint32_t code = Actor_GetPostureCode(a);
    *C = (!Actor_IsPosture4(a) && code != 6) ? s.aimB : s.aimA;
    *P = s.pivotCloseAim, *L = s.lookStance0;
  } else if (Actor_IsStance(a, 0)) {
    if (moving) {
      *C = s.shoulderStance0Moving, *L = s.lookStance0Moving;
    } else {
      *C = s.aimA, *L = s.lookStance0;
    }
    *P = s.pivotCloseAim;
  } else if (Actor_IsStance(a, 1)) {
    *C = s.shoulderStance1, *P = s.shoulderPivotStance1, *L = s.lookStance1;
  } else {
    *C = s.shoulderStanding, *P = Vec3{0, -1.7f, 0}, *L = s.lookStanding;
  }
  if (AimLow(a)) *C = Vec3_Add(*C, s.lowAim);
  // Swapping shoulders mirrors the sideways part of the camera and look offsets. It comes after
  // the low-aim offset is added, so that offset's sideways part is mirrored as well. In the 4 to 6
  // postures the side belongs to the cover and is not swapped.
  if (c->shoulderSwapped && !posture) {
    C->x = -C->x;
    L->x = -L->x;
  }
}

void TakeWeaponOffsets(PlayerCamera* c, Actor* a, bool shoulder) {
  WeaponCameraFields w;
  // The weapon's offsets replace the camera's own settings. With no weapon in hand nothing is
  // written, so the offsets of the last weapon stay in force.
  if (!CurrentWeapon(a, &w)) return;
  c->settings.aimA = FromArray(w.aimA);
  c->settings.aimB = FromArray(w.aimB);
  if (!shoulder) return;
  c->settings.shoulderStance0Moving = FromArray(w.shoulderStance0Moving);
  c->settings.shoulderStance1 = FromArray(w.shoulderStance1);
  c->settings.shoulderStanding = FromArray(w.shoulderStanding);
}

float FrameTime() {
  return RendererServices_Get()->PhotoMode_IsActive() ? FrameClock_Get().frameDelta : GameClock_Step();
}

}  // namespace

void PlayerCamera::Update() { PlayerCamera_Update(this); }

void PlayerCamera_Update(PlayerCamera* c) {
  if (RendererServices_Get()->PhotoMode_IsActive()) return;
  Actor* a = ActorRegistry_Find(c->trackedGuid);
  if (!a) return;
  const float dt = GameClock_Step();
  // A reset turns the look to the body's heading with no pitch. The flag stays set until a mode's
  // own update has run, because that update also uses it to place the camera at once instead of
  // easing there.
  if (c->resetView) {
    Matrix3 m;
    Matrix3_FromEuler(Vec3{0.0f, FacingYaw(a), 0.0f}, &m);
    c->lookDirection = c->resetLookDirection = Matrix3_Column(m, 2);
  }
  if (c->followFacing) {
    PlayerCamera_FollowFacing(c, a, dt);
  } else {
    Matrix3 m;
    Matrix3_FromDirection(&m, c->lookDirection);
    c->lookEuler = Matrix3_ToEuler(m);
  }
  // The sight fields of view of the item in hand.
  WeaponCameraFields w;
  uint32_t item = 0;
  const bool hasWeapon = CurrentWeapon(a, &w, &item);
  // The third-person setting is in radians, but the weapon's values it stands in for are in
  // degrees. A setting of 1 becomes about 57.3.
  const float tpDegrees = c->settings.thirdPersonFov * kUpdateRadToDeg;
  const float full = hasWeapon ? w.fovFull : tpDegrees;
  // A change in the full field of view is the sign that other sight values apply. They are
  // refreshed only then, because UpdateScope eases sightFov over many frames and writing it each
  // frame would undo that.
  if (full != c->sightFovFull) {
    c->sightFovFull = full;
    c->sightFovZoom0 = c->sightFov = hasWeapon ? w.fovZoom0 : tpDegrees;
    c->shoulderFov = hasWeapon ? w.fovShoulder : tpDegrees;
  }
  if (c->transitionRunning) PlayerCamera_UpdateTransition(c, a, dt);
  // The flag is tested again rather than with an else: if the transition's step clears it, the
  // mode's update runs in the same frame and no frame passes without one.
  if (!c->transitionRunning) {
    if (c->mode == kPlayerCameraSight) {
      PlayerCamera_UpdateScope(c, a, dt);
    } else if (c->mode == kPlayerCameraShoulder) {
      PlayerCamera_UpdateShoulder(c, a, dt);
    } else {
      PlayerCamera_UpdateOrbit(c, a, dt);
    }
    c->resetView = 0;
  }
  const uint32_t posture = Actor_GetPostureCode(a);
  // The body's place is recorded while it is in one of these postures. It then serves as the fixed
  // reference during the cover states and postures 4 to 6, so the body's own shift there is not
  // taken for a movement of the camera.
  if (posture == 1 || posture == 2 || posture == 11 || posture == 12 || posture == 13) c->savedPosition = a->GetPosition();
  c->savedUsedLast = c->savedUsedNow;
  c->savedUsedNow = MoveState(a, kMoveStateEnterCoverFromPosture) || MoveState(a, kMoveStateCoverEmerge) ||
                    Actor_IsPosture4To6(a);
  const Vec3 reference = c->savedUsedNow ? c->savedPosition : a->GetPosition();
  // Keep the aimed-at point still on the screen while the view widens or narrows.
  const Vec3 rel = Vec3_Sub(c->position, reference);
  // The offset is expressed in the camera's own axes, so its change from frame to frame reads
  // directly as a shift sideways, up or along the view.
  const Vec3 relative{Vec3_Dot(rel, Matrix3_Column(c->cameraRotation, 0)),
                      Vec3_Dot(rel, Matrix3_Column(c->cameraRotation, 1)),
                      Vec3_Dot(rel, Matrix3_Column(c->cameraRotation, 2))};
  // A zero vector means there is no earlier frame to compare with, and the change is then taken as
  // zero rather than as a jump from the origin.
  const bool hadLast = Vec3_LengthSq(c->lastRelative) != 0.0f;
  const Vec3 delta = hadLast ? Vec3_Sub(relative, c->lastRelative) : Vec3{0, 0, 0};
  c->lastRelative = relative;
  Vec3 aimPoint;
  // The compensation needs an item, a look that is not being eased, a real shift and a changed
  // field of view. It is also skipped in the frame that returns from the saved reference to the
  // body's own place, since the change then includes the jump between the two references.
  if (item && !c->followFacing && !c->easeToLook && Vec3_LengthSq(delta) != 0.0f &&
      (c->savedUsedNow || !c->savedUsedLast) && c->fov != c->lastFov &&
      GameWeaponsSights_Get()->Firearm_UpdateAimPoint(a->GetWeaponHolder(), item, &aimPoint.x)) {
    // This is the depth of the aimed-at point along the view axis, which the sideways and vertical
    // shifts are compared with.
    const float x = Vec3_Dot(Vec3_Sub(aimPoint, c->position), Matrix3_Column(c->cameraRotation, 2));
    // Near points would need large turns, so only depths above 6 are handled. The ratio limit of
    // 0.7 also keeps both arguments well inside the range of asin.
    if (x > 6.0f && std::fabs(delta.y / x) < 0.7f && std::fabs(delta.x / x) < 0.7f) {
      // A shift of 0.1 at a depth of 10 gives asin(0.01), about 0.01 radians or 0.57 degrees. The
      // yaw is negative because a camera that moved towards its own +x must turn back towards the
      // point.
      const float pitch = std::asin(delta.y / x), yaw = -std::asin(delta.x / x);
      c->cameraEuler.x += pitch;
      c->cameraEuler.y += yaw;
      Matrix3_FromEuler(c->cameraEuler, &c->cameraRotation);
      // The look turns with the camera. A mode's update gave the camera the
      // look's angles, so this is the camera's new axis; a transition holds
      // the camera's angles, and taking its axis then threw away the turn
      // the player made since the transition began (on a turret his aim,
      // by a frame's turn each time the body's place moved by a hair).
      Matrix3 look;
      Matrix3_FromEuler(Vec3{c->lookEuler.x + pitch, c->lookEuler.y + yaw, c->lookEuler.z}, &look);
      c->lookDirection = Matrix3_Column(look, 2);
    }
  }
  c->lastFov = c->fov;
  // The view driver copies this rotation, not cameraRotation, so it must be taken after the
  // compensation has made its last change.
  c->rotation = c->cameraRotation;
}

int32_t PlayerCamera_IgnoredBody(const Actor* a) {
  // The mount has priority. The turret is ignored only while the physics flag is set as well, and
  // -1 means the sweep ignores no body.
  if (a->mountId != kEntityGuidNone) return int32_t(a->mountId);
  if ((a->flags & kActorFlagPhysicsHandedOver) && a->turretId != kEntityGuidNone) return int32_t(a->turretId);
  return -1;
}

void PlayerCamera_UpdateOrbit(PlayerCamera* c, Actor* a, float dt) {
  const PlayerCameraSettings& s = c->settings;
  SetCameraAnglesToLook(c);
  TakeWeaponOffsets(c, a, false);
  // Cover sides from the posture, or from the stored posture in state 13.
  const uint32_t posture = Actor_GetPostureCode(a);
  const bool inPosture4To6 = Actor_IsPosture4To6(a);
  const bool state13 = MoveState(a, kMoveStateCoverEmerge);
  const bool state14 = MoveState(a, kMoveStateEnterCoverFromPosture);
  // The sides are written only in these cases and otherwise keep their last values, which state 14
  // then relies on. Posture 6 sets side A alone, posture 4 side B alone, and posture 5 neither.
  if (inPosture4To6) {
    c->coverSideA = posture == 6;
    c->coverSideB = posture == 4;
  } else if (state13) {
    // The stored posture decides here: 1 gives side A alone, 2 gives neither, 6 gives both, and
    // other values give side B alone. Side B turns off the cover-corner branch below, so 1 and 2
    // are the corner cases.
    c->coverSideA = a->posture == 1 || a->posture == 6;
    c->coverSideB = a->posture != 1 && a->posture != 2;
  }
  const bool sideA = c->coverSideA != 0, sideB = c->coverSideB != 0;
  // State 14 of the previous frame still counts, so the close framing holds for one frame after
  // that state ends, before the posture or state 13 takes over.
  const bool closeAim = c->lastMoveState14 || state14 || inPosture4To6 || state13;
  Vec3 C{0, 0, 0}, P{0, 0, 0}, L{0, 0, 0}, X{0, 0, 0};
  bool xUsed = false;
  const bool mode3 = c->mode == 3 || (a->flags & kActorFlagMode3Camera);
  if (Actor_IsStance(a, 1)) {
    C = s.cameraStance1, P = s.pivotStance1, L = s.lookStance1;
  } else if ((Actor_IsPosture1Or2(a) && (a->flags & kActorFlagMovingCover)) || (closeAim && !sideB)) {
    L = s.lookCloseAim;
    xUsed = true;
    if (Actor_IsPosture2Or12(a) || (closeAim && !sideA)) {
      // The same side offset goes into both camera and pivot, so the arm between them keeps its
      // length and direction while the whole rig moves to the edge of the cover.
      X = s.coverSideB, C = Vec3_Add(s.aimB, X), P = Vec3_Add(s.pivotCloseAim, X);
    } else if (Actor_IsPosture1Or13(a) || (closeAim && sideA)) {
      X = s.coverSideA, C = Vec3_Add(s.aimA, X), P = Vec3_Add(s.pivotCloseAim, X);
    }
  } else if (posture == 0 || (a->flags & kActorFlagMode3Camera)) {
    if (MoveState(a, kMoveStateFallLanding)) {
      const float h = c->state17Height;
      C = Vec3{0, h, -2.5f}, P = Vec3{0, h, 0}, L = Vec3{0, h, 0};
    } else if (Actor_IsStance(a, 3)) {
      C = s.cameraStance3, P = s.pivotStance3, L = s.lookStance3;
    } else if (Actor_IsStance(a, 0)) {
      const bool moving = Actor_GetSpeedMode(a) != 0 || (a->flags & 3u) == 2u;
      C = moving ? s.cameraStance0Moving : s.cameraStance0;
      L = moving ? s.lookStance0Moving : s.lookStance0;
      P = s.pivotStance0;
    } else {
      C = s.cameraStanding, P = s.pivotStanding, L = s.lookStanding;
    }
  } else {
    C = AimLow(a) ? Vec3_Add(s.aimA, s.lowAim) : s.aimA;
    P = s.pivotCloseAim, L = s.lookCloseAim;
  }
  if (mode3) {
    if (Actor_IsStance(a, 2)) {
      C = s.mode3CameraStance2, P = s.mode3PivotStance2, L = s.lookStanding;
    } else if (Actor_IsStance(a, 1)) {
      C = s.mode3CameraStance1, P = s.mode3PivotStance1, L = s.lookStance1;
    } else if (closeAim) {
      if (sideA) {
        // The difference is added so that the offset already chosen survives: side A held aimA
        // plus the side offset, and becomes the mode 3 offset plus that same side offset.
        X = s.coverSideA, C = Vec3_Add(C, Vec3_Sub(s.mode3CameraOther, s.aimA));
        P = Vec3_Add(P, Vec3_Sub(s.mode3PivotOther, s.pivotCloseAim));
      } else if (!sideB) {
        X = s.coverSideB, C = Vec3_Add(C, Vec3_Sub(s.mode3CameraOther, s.aimB));
        P = Vec3_Add(P, Vec3_Sub(s.mode3PivotOther, s.pivotCloseAim));
      } else {
        C = s.mode3CameraOther, P = s.mode3PivotOther;
      }
    } else {
      // Here too only the difference is added. With heights of 1.0 for stance 0 and 2.0 for mode
      // 3, a standing height of 1.6 becomes 2.6, while stance 0 at rest lands exactly on the mode
      // 3 value.
      C = Vec3_Add(C, Vec3_Sub(s.mode3CameraOther, s.cameraStance0));
      P = Vec3_Add(P, Vec3_Sub(s.mode3PivotOther, s.pivotStance0));
    }
  }
  // The cover reference the close-aim pivot follows: the move controller's
  // reference point and rotation (the body's own without a controller).
  if (state13) {
    if (a->moveController) {
      c->coverPoint = a->moveController->motion.position;
      Quat_ToMatrix3(a->moveController->motion.orientation, &c->coverRotation);
    } else {
      c->coverPoint = a->GetPosition();
      c->coverRotation = a->GetOrientation();
    }
  }
  // In speed mode 3 the targets chosen above are not eased in; the sprint step is given the speed
  // instead. In other modes StepSprintOff runs each frame next to the easing.
  if (Actor_GetSpeedMode(a) == 3) {
    Vec3 velocity{0, 0, 0};
    a->GetVelocity(&velocity);
    PlayerCamera_StepSprint(c, Vec3_Length(velocity), GameClock_Time(), dt);
  } else {
    c->cameraOffset = EaseOffset(c->cameraOffset, C, dt, s.blendRate);
    c->pivotOffset = EaseOffset(c->pivotOffset, P, dt, s.blendRate);
    c->lookOffset = EaseOffset(c->lookOffset, L, dt, s.blendRate);
    PlayerCamera_StepSprintOff(c, dt);
  }
  c->lastMoveState14 = state14;
  const Vec3 origin = a->GetPosition();
  const Matrix3 yaw = YawRotation(a);
  const Matrix3 look = LookRotation(c);
  // The pivot turns only with the cover or the body's heading. The arm from pivot to camera turns
  // with the full camera rotation, so looking around swings the camera about a point that stays
  // with the character.
  const Vec3 pivot = (closeAim && !sideB) ? Vec3_Add(c->coverPoint, Matrix3_MulVec3(c->coverRotation, c->pivotOffset))
                                          : Vec3_Add(origin, Matrix3_MulVec3(yaw, c->pivotOffset));
  const Vec3 desired =
      Vec3_Add(pivot, Matrix3_MulVec3(c->cameraRotation, Vec3_Sub(Pitched(c, c->cameraOffset), c->pivotOffset)));
  if (c->resetView) c->position = desired;
  const Vec3 lookPart = Matrix3_MulVec3(look, c->lookOffset);
  Vec3 aim = Vec3_Add(origin, lookPart);
  // The sweep must start on the same side the camera was moved to. From the body's centre it could
  // cross the cover itself and pull the camera in.
  if (xUsed) {
    const bool coverStates = state14 || state13 || inPosture4To6;
    aim = coverStates ? Vec3_Add(Vec3_Add(c->coverPoint, Matrix3_MulVec3(c->coverRotation, X)), lookPart)
                      : Vec3_Add(Vec3_Add(origin, Matrix3_MulVec3(yaw, X)), lookPart);
  }
  Collide(c, a, aim, desired, FrameTime());
}

void PlayerCamera_UpdateShoulder(PlayerCamera* c, Actor* a, float dt) {
  TakeWeaponOffsets(c, a, true);
  c->cameraEuler = c->lookEuler;
  Matrix3_FromEuler(c->cameraEuler, &c->cameraRotation);
  Vec3 C, P, L;
  ShoulderTargets(c, a, false, &C, &P, &L);
  // The camera and look offsets are eased, while the pivot is used as chosen. It appears both as
  // the base and inside the arm, so with a level camera facing as the body does it cancels out.
  c->cameraOffset = EaseOffset(c->cameraOffset, C, dt, c->settings.blendRate);
  c->lookOffset = EaseOffset(c->lookOffset, L, dt, c->settings.blendRate);
  const Vec3 origin = a->GetPosition();
  const Matrix3 look = LookRotation(c);
  const Vec3 desired = Vec3_Add(Vec3_Add(origin, Matrix3_MulVec3(YawRotation(a), P)),
                                Matrix3_MulVec3(c->cameraRotation, Vec3_Sub(c->cameraOffset, P)));
  if (c->resetView) c->position = desired;
  const Vec3 aim = Vec3_Add(origin, Matrix3_MulVec3(look, c->lookOffset));
  Collide(c, a, aim, desired, FrameTime());
  c->fov = c->shoulderFov * kUpdateDegToRad;
  // Leftover sprint widening and timers are dropped here and in the sight, so a later return to
  // the orbit starts from none.
  ClearSprint(c);
}

void PlayerCamera_UpdateScope(PlayerCamera* c, Actor* a, float dt) {
  // The place uses the offset eased in the previous frame; this frame's easing follows below. No
  // sweep is made, since the camera sits at the character's eyes.
  c->position = Vec3_Add(Vec3_Add(a->GetPosition(), Matrix3_MulVec3(LookRotation(c), c->cameraOffset)),
                         AttachedObjectOffset(a));
  c->cameraEuler = c->lookEuler;
  Matrix3_FromEuler(c->cameraEuler, &c->cameraRotation);
  Vec3 eye = PlayerCamera_GetEyeOffset(c, a);
  if (AimLow(a)) eye = Vec3_Add(eye, c->settings.lowAim);
  c->cameraOffset = EaseOffset(c->cameraOffset, eye, dt, c->settings.blendRate);
  const float target = PlayerCamera_GetZoomFov(c, (a->flags & kActorFlagBinoculars) != 0);
  const float k = UpdateClamp01(dt * c->settings.zoomEaseRate);
  // The blend is done in degrees and converted afterwards. With a share of 0.25, a value of 40 and
  // a target of 20, the result is 35.
  c->sightFov = (1.0f - k) * c->sightFov + k * target;
  c->fov = c->sightFov * kUpdateDegToRad;
  ClearSprint(c);
}

void PlayerCamera_UpdateTransition(PlayerCamera* c, Actor* a, float dt) {
  const PlayerCameraSettings& s = c->settings;
  const Vec3 origin = a->GetPosition();
  const Matrix3 yaw = YawRotation(a);
  const Matrix3 look = LookRotation(c);
  // Where the transition starts.
  if (c->previousMode == kPlayerCameraSight) {
    Vec3 back = Vec3_Sub(a->aimPoint, origin);
    if (Vec3_Normalize(&back) <= 0.0f) back = Matrix3_Column(yaw, 2);
    const Vec3 eye = Vec3_Add(Matrix3_MulVec3(yaw, PlayerCamera_GetEyeOffset(c, a)), origin);
    c->snapshot = Vec3_Sub(eye, Vec3_Scale(back, 0.3f));
    c->transitionStartFov = c->sightFov * kUpdateDegToRad;
  } else if (c->transitionFirstFrame) {
    c->snapshot = c->position;
    c->transitionStartFov = c->previousMode == kPlayerCameraShoulder ? c->shoulderFov * kUpdateDegToRad
                                                                     : s.thirdPersonFov;
  }
  // Where it goes.
  Vec3 C{0, 0, 0}, P{0, 0, 0}, desired{0, 0, 0};
  float targetFov = s.thirdPersonFov;
  const bool posture = Actor_IsPosture4To6(a);
  const bool closeAim = (posture && Actor_GetCurrentMove(a) && Actor_GetCurrentMove(a)->GetPosture() != 0) ||
                        MoveState(a, kMoveStateEnterCoverFromPosture);
  if (c->mode == kPlayerCameraSight) {
    desired = EyePointLook(c, a);
    // The zoom value is taken at once, because the blend at the end of this function already
    // spreads the change over the transition.
    c->sightFov = PlayerCamera_GetZoomFov(c, (a->flags & kActorFlagBinoculars) != 0);
    targetFov = c->sightFov * kUpdateDegToRad;
  } else {
    if (c->mode == kPlayerCameraShoulder) {
      TakeWeaponOffsets(c, a, true);
      Vec3 L;
      ShoulderTargets(c, a, true, &C, &P, &L);
      targetFov = c->shoulderFov * kUpdateDegToRad;
    } else if (c->mode == 3) {
      if (Actor_IsStance(a, 2)) {
        C = s.mode3CameraStance2, P = s.mode3PivotStance2;
      } else if (Actor_IsStance(a, 1)) {
        C = s.mode3CameraStance1, P = s.mode3PivotStance1;
      } else {
        C = s.mode3CameraOther, P = s.mode3PivotOther;
      }
    } else if (closeAim) {
      P = s.pivotCloseAim;
      if (c->coverSideA) {
        C = Vec3_Add(s.aimA, s.coverSideA), P = Vec3_Add(P, s.coverSideA);
      } else if (c->coverSideB) {
        C = AimLow(a) ? Vec3_Add(s.aimA, s.lowAim) : s.aimA;
      } else {
        C = Vec3_Add(s.aimB, s.coverSideB), P = Vec3_Add(P, s.coverSideB);
      }
    } else if (Actor_IsStance(a, 0)) {
      C = Actor_GetSpeedMode(a) != 0 ? s.cameraStance0Moving : s.cameraStance0, P = s.pivotStance0;
    } else if (Actor_IsStance(a, 1)) {
      C = s.cameraStance1, P = s.pivotStance1;
    } else {
      C = s.cameraStanding, P = s.pivotStanding;
    }
    if (c->mode == kPlayerCameraShoulder && c->shoulderSwapped && !posture) P.x = -P.x;
    // The offsets are set without easing, so that the mode's update finds them at their targets
    // when the transition ends and the camera does not drift again.
    c->cameraOffset = C;
    c->pivotOffset = P;
    const bool coverPivot = c->mode == 0 && closeAim && !c->coverSideB;
    const Vec3 pivot = coverPivot ? Vec3_Add(c->coverPoint, Matrix3_MulVec3(c->coverRotation, P))
                                  : Vec3_Add(origin, Matrix3_MulVec3(yaw, P));
    const bool pitched = c->mode == 0 || (c->mode == 3 && !(a->flags & kActorFlagMode3Camera));
    desired = Vec3_Add(pivot, Matrix3_MulVec3(c->cameraRotation, Vec3_Sub(pitched ? Pitched(c, C) : C, P)));
  }
  // The step must come before the progress is read, as the position, distance and field of view
  // below all use this frame's value.
  const bool ended = PlayerCamera_StepTransition(c, dt);
  const float t = c->transitionProgress;
  c->position = Vec3_Lerp(c->snapshot, desired, t);
  if (c->mode != kPlayerCameraSight) {
    const Vec3 aim = Vec3_Add(origin, Matrix3_MulVec3(look, c->lookOffset));
    Vec3 direction{0, 0, 1};
    const float free = PlayerCamera_CollideWithWorld(aim, desired, origin.y, Actor_IsStance(a, 1),
                                                     PlayerCamera_IgnoredBody(a), &direction);
    const float target = Vec3_Length(Vec3_Sub(desired, aim));
    c->distance = c->distance + (target - c->distance) * t;
    // The blended position stands as long as the blended distance fits. Once it exceeds the free
    // distance, the camera is put on the line from the aim point to the target place, just where
    // the sweep stopped.
    if (c->distance > free) {
      c->position = Vec3_Add(aim, Vec3_Scale(direction, free));
      c->distance = free;
    }
  }
  c->fov = c->transitionStartFov + (targetFov - c->transitionStartFov) * t;
  // On arrival in the sight the camera is put exactly at the eyes and its offset is set to match,
  // so UpdateScope has no distance left to ease.
  if (ended && c->mode == kPlayerCameraSight) {
    Vec3 eye = PlayerCamera_GetEyeOffset(c, a);
    if (AimLow(a)) eye = Vec3_Add(eye, s.lowAim);
    c->cameraOffset = eye;
    c->position = EyePointLook(c, a);
  }
  c->transitionFirstFrame = 0;
}

void PlayerCamera_FollowFacing(PlayerCamera* c, Actor* a, float dt) {
  Vec3 aim = Vec3_Sub(a->aimPoint, a->GetPosition());
  // An aim point that coincides with the body's position gives no direction, so the body's forward
  // axis is used.
  if (Vec3_Normalize(&aim) <= 0.0f) aim = Matrix3_Column(a->GetOrientation(), 2);
  Matrix3 m;
  Matrix3_FromDirection(&m, aim);
  const Vec3 target = Matrix3_ToEuler(m);
  if (c->resetView) {
    c->lookEuler = target;
    return;
  }
  const float k = dt * c->settings.facingRate;
  c->lookEuler.x += (target.x - c->lookEuler.x) * k;
  // The yaw difference is wrapped so the turn takes the short way round. From 3.0 to -3.0 the raw
  // difference is -6.0, which wraps to about 0.28; with a share of 0.5 the yaw goes to about 3.14
  // instead of back through zero.
  c->lookEuler.y = Angle_WrapSigned(c->lookEuler.y + Angle_WrapSigned(target.y - c->lookEuler.y) * k);
}

void PlayerCamera_BeginTransition(PlayerCamera* c, bool start) {
  // The old progress is read before it is reset, because the sight branch below asks whether the
  // interrupted transition was still under way.
  const float progressBefore = c->transitionProgress;
  c->transitionRunning = 1;
  c->transitionFirstFrame = 1;
  c->transitionElapsed = 0.0f;
  c->transitionProgress = 0.0f;
  Actor* a = ActorRegistry_Find(c->trackedGuid);
  const PlayerCameraSettings& s = c->settings;
  // Without a start the duration is zero, but the transition is still marked as running, so it
  // goes through PlayerCamera_UpdateTransition like a timed one.
  if (!start) {
    c->transitionDuration = 0.0f;
  } else if (c->mode == kPlayerCameraSight) {
    WeaponCameraFields w;
    if (a && CurrentWeapon(a, &w)) {
      // The weapon's zoom has to be stored before the field of view is asked for, since that call
      // receives the camera. With no weapon, the zoom and the duration keep their earlier values.
      c->zoom = w.zoom;
      c->sightFov = PlayerCamera_GetZoomFov(c, (a->flags & kActorFlagBinoculars) != 0);
      c->transitionDuration = Actor_GetSpeedMode(a) == 0 ? s.transitionSightStill : s.transitionSightMoving;
    }
    // When a moving player enters the sight before a transition from the shoulder mode has
    // finished, the start is treated as mode 0. The first frame then blends from the third-person
    // field of view, not from the shoulder one.
    if (a && c->previousMode == kPlayerCameraShoulder && progressBefore > 0.0f &&
        progressBefore < 1.0f && Actor_GetSpeedMode(a) != 0)
      c->previousMode = 0;
  } else if (c->mode == kPlayerCameraShoulder && c->previousMode == kPlayerCameraSight) {
    c->transitionDuration = (!a || Actor_GetSpeedMode(a) == 0) ? s.transitionSightStill : s.transitionSightMoving;
  } else {
    c->transitionDuration = s.transitionGeneral;
  }
}

Vec3 PlayerCamera_GetEyeOffset(const PlayerCamera* c, const Actor* a) {
  const PlayerCameraSettings& s = c->settings;
  if (Actor_IsStance(a, 0) || (Actor_IsPosture4To6(a) && Actor_GetPostureCode(a) != 0)) return s.eyeStance0;
  if (Actor_IsStance(a, 1)) return s.eyeStance1;
  return s.eyeStanding;
}

// The point is turned by the body's heading, not by the look. The output is left untouched when
// the function returns false, which it does in the sight mode and when the tracked body is not
// found.
bool PlayerCamera_GetEyePoint(const PlayerCamera* c, Vec3* out) {
  if (c->mode == kPlayerCameraSight) return false;
  Actor* a = ActorRegistry_Find(c->trackedGuid);
  if (!a) return false;
  *out = Vec3_Add(Matrix3_MulVec3(YawRotation(a), PlayerCamera_GetEyeOffset(c, a)), a->GetPosition());
  return true;
}
