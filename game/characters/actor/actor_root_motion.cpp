// How a locally simulated body moves: by its current move, by the root
// motion of its animation, or by the network's transform history; the
// root-motion velocity, facing mode 4's limits and the parent link.
#include <cmath>

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/pose_buffer.h"
#include "animation/services/camera_service.h"
#include "app/input/player_input.h"
#include "entity/placed/transform_history.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_falling.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/services/game_player_controllers.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"

namespace {
// Moves a body by one of three drivers: the network's transform history, the running move or the
// animation's root motion, with CharPhysics carrying out the result. Actor_UpdateBodyMovement
// picks the driver. A move's position and orientation modes are read separately, so a move may set
// the facing while the animation still supplies the travel. The angle helpers share one
// convention, yaw from +Z towards +X and positive pitch downwards, which Actor_ClampLookToSlot
// needs to turn angles back into a direction.
constexpr float kRootPi = 3.14159265f;
// actor_update.cpp tests the same bit as kUpdFlagBit18 to skip Actor_UpdateLook, so the two
// constants must stay equal.
constexpr uint32_t kRootFlagNetDriven = 1u << 18;
constexpr uint32_t kRootMoveKeepsNoVelocity = 0x4u;  // the move's engine flag 2
constexpr uint32_t kProneAction = 31;

uint32_t RootPositionMode(const GameMove* m) { return m ? (m->flags & kMovePositionKindMask) >> 13 : 0; }
uint32_t RootOrientationMode(const GameMove* m) { return m ? (m->flags & kMoveRotationKindMask) >> 9 : 0; }
bool RootIsMove(const GameMove* m, const char* name) { return m && m->moveId == NameHash_Compute(name); }
float RootYaw(const Vec3& v) { return (v.x == 0.0f && v.z == 0.0f) ? 0.0f : std::atan2(v.x, v.z); }
float RootPitch(const Vec3& v) {
  const float len = Vec3_Length(v);
  const float s = len > 0.0f ? -v.y / len : 0.0f;
  // The clamp keeps a ratio that rounding pushed just past 1 from making asin return NaN.
  return std::asin(s < -1.0f ? -1.0f : s > 1.0f ? 1.0f : s);
}
// Brings an angle into (-pi, pi]: for 1.5 pi the sum is 2.5 pi, fmod leaves 0.5 pi and the result
// is -0.5 pi. fmod keeps the sign of its input, hence the added turn.
float RootWrap(float a) {
  a = std::fmod(a + kRootPi, 2.0f * kRootPi);
  if (a <= 0.0f) a += 2.0f * kRootPi;
  return a - kRootPi;
}
float RootClamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
Quat RootQuatOf(const Matrix3& m) {
  Quat q;
  Matrix3_ToQuat(&q, m);
  Quat_Normalize(&q);
  return q;
}
Matrix3 RootMatrixOf(const Quat& q) {
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  return m;
}

// Step 2: a body driven elsewhere follows the network's history.
void RootFollowNetwork(Actor* a, GameMove* move) {
  // In position mode 2 the move sets the position even here: the history restarts at the move's
  // transform before the physics follows it.
  if (a->history && RootPositionMode(move) == 2 && a->moveController) {
    const MoveMotion& motion = a->moveController->motion;
    const Matrix3 rotation =
        RootOrientationMode(move) == 1 ? RootMatrixOf(motion.orientation) : a->GetOrientation();
    TransformHistory_Restart(a->history, motion.position, rotation);
  }
  if (a->history && a->charPhysics) CharPhysics_FollowHistory(a->charPhysics, a->history);
}

// Step 5: a move with a position mode moves the body itself.
void RootFollowMove(Actor* a, GameMove* move) {
  const MoveMotion& motion = a->moveController->motion;
  const Quat q = RootOrientationMode(move) == 1 ? motion.orientation : RootQuatOf(a->GetOrientation());
  const bool keep = !(move->flags & kRootMoveKeepsNoVelocity);
  if (RootPositionMode(move) == 1) CharPhysics_Move(a->charPhysics, GameClock_Step(), q, motion.velocity, keep);
  else CharPhysics_SetTransform(a->charPhysics, q, motion.position, keep);
}

// Steps 6 to 8: the animation's root motion moves the body.
void RootFollowAnimation(Actor* a, GameMove* move) {
  Quat q = RootQuatOf(a->GetOrientation());
  const uint32_t postureCode = Actor_GetPostureCode(a);
  // The facing comes from the move in orientation mode 1, is computed for a body off a turret in
  // the listed postures, and otherwise stays as it is.
  if (RootOrientationMode(move) == 1 && a->moveController) {
    q = a->moveController->motion.orientation;
  } else if ((postureCode == 0 || Actor_IsPosture4To6(a)) && a->stance != 3 && a->turretId == kEntityGuidNone) {
    q = Actor_ComputeBodyOrientation(a);
  }
  const Matrix3 rotation = RootMatrixOf(q);
  Vec3 v{0, 0, 0};
  // The root velocity is in the body's own axes, so the new rotation turns it into the world. An
  // externally placed body keeps zero, since the steering preserves speed and the pull-back needs
  // a non-zero velocity.
  if (!a->externallyPlaced) v = Matrix3_MulVec3(rotation, Actor_GetAnimRootVelocity(a));
  const bool posture4Alone = !move && postureCode == 4;
  if (posture4Alone || RootIsMove(move, "Corvane_Move_MovementStateTransition")) {
    Vec3 direction{0, 0, 0};
    int32_t mode = 0;
    // A request changes the direction but not the speed: v (0, 0, 2) with request (3, 0, 4)
    // becomes (1.2, 0, 1.6). The transition move ignores a request that points against the motion;
    // posture 4 without a move follows any direction.
    if (Actor_GetMoveRequest(a, &direction, &mode) && Vec3_LengthSq(direction) > 0.0f &&
        (posture4Alone || Vec3_Dot(direction, v) > 0.0f)) {
      const float speed = Vec3_Length(v);
      Vec3_Normalize(&direction);
      v = Vec3_Scale(direction, speed);
    }
  }
  // This has to come after the steering, which could bring horizontal speed back.
  if (a->flags & kActorFlagAirborne) v.x = v.z = 0.0f;
  if (postureCode != 0 && postureCode != 4 && Vec3_LengthSq(v) > 0.0f && a->speedMode > 0)
    v = Vec3_Add(v, Vec3_Scale(Matrix3_Column(rotation, 2), -kPosturePullBack));
  const bool proneCheck = Actor_ProneTurnCheckApplies(a, move) && a->physicsHandle;
  Vec3 before{0, 0, 0};
  Matrix3 beforeRotation = Matrix3_Identity();
  // The transform is saved before the move because the turn is tested after it; a refused turn
  // restores both position and orientation.
  if (proneCheck) {
    before = PhysicsHandle_GetPosition(a->physicsHandle);
    beforeRotation = PhysicsHandle_GetOrientation(a->physicsHandle);
  }
  CharPhysics_Move(a->charPhysics, GameClock_Step(), q, v, true);
  if (!proneCheck) return;
  const float angle =
      RootWrap(RootYaw(Matrix3_Column(rotation, 2)) - RootYaw(Matrix3_Column(beforeRotation, 2)));
  if (!GamePlayerRoomTests_Get()->ContextMove_TestTurnByAngle(a, angle)) {
    PhysicsHandle_Teleport(a->physicsHandle, before);
    PhysicsHandle_SetOrientation(a->physicsHandle, beforeRotation);
  }
}

// Step 9: the sprint shake of a player-controlled body.
void RootSprintShake(Actor* a) {
  if (!Actor_IsPlayerControlled(a)) return;
  CameraService* cameras = CameraService_Get();
  if (a->speedMode == 3) {
    // The stored handle keeps each further sprinting frame from starting another shake.
    if (a->soundIdB == -1) a->soundIdB = cameras->CameraShake_StartFor(kSprintShake, a->guid);
  } else if (a->soundIdB != -1) {
    cameras->CameraShake_Stop(a->soundIdB);
    a->soundIdB = -1;
  }
}
}  // namespace

bool Actor_ProneTurnCheckApplies(Actor* a, GameMove* move) {
  if (RootIsMove(move, "Corvane_Move_ToProne") || a->stance != 1 || !Actor_IsLocalPlayers(a)) return false;
  PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller();
  return !(pc && PlayerInputServices_Get().IsActionBlocked(pc, kProneAction));
}

Vec3 Actor_GetAnimRootVelocity(Actor* a) {
  ModelInstance* model = a->animController ? a->animController->model : nullptr;
  if (!model) return Vec3{0, 0, 0};
  AnimSet_SyncPlayer(&model->animSet, model);
  const PoseBuffer* pose = ModelInstance_Pose(model);
  if (!pose || !(pose->header & kPoseHasTranslation)) return Vec3{0, 0, 0};
  if (!(pose->header & kPoseHasTransform)) return pose->translation;
  // Negating x, y and z inverts a unit quaternion, which takes the root rotation back out of the
  // translation.
  const Quat inverse{-pose->rootRotation.x, -pose->rootRotation.y, -pose->rootRotation.z, pose->rootRotation.w};
  return Quat_Rotated(inverse, pose->translation);
}

void Actor_UpdateBodyMovement(Actor* a) {
  if (a->spawnVehicleId != kEntityGuidNone || a->ragdollLatched) return;
  GameMove* move = Actor_GetCurrentMove(a);
  if (!Actor_IsPlayerControlled(a) || (a->flags & kRootFlagNetDriven)) {
    RootFollowNetwork(a, move);
  } else if (a->charPhysics) {
    Actor_TrackAirborne(a);
    if (RootPositionMode(move) != 0 && a->moveController) RootFollowMove(a, move);
    else RootFollowAnimation(a, move);
  }
  RootSprintShake(a);
}

// The limits are offsets from the reference: yaw runs from -limits[0] to +limits[1], pitch from
// -limits[3] (up) to +limits[2] (down).
Vec3 Actor_ClampLookToSlot(const FacingSlot& slot, const Vec3& look, const Vec3& fallback) {
  Vec3 reference{slot.direction[0], slot.direction[1], slot.direction[2]};
  if (Vec3_LengthSq(reference) == 0.0f) reference = fallback;
  const float refYaw = RootYaw(reference), refPitch = RootPitch(reference);
  // The difference is wrapped before the clamp: from yaw 3.0 to -3.0 it is -6.0, which wraps to
  // about 0.28, a small turn across the seam.
  const float yaw = refYaw + RootClamp(RootWrap(RootYaw(look) - refYaw), -slot.limits[0], slot.limits[1]);
  const float pitch = refPitch + RootClamp(RootPitch(look) - refPitch, -slot.limits[3], slot.limits[2]);
  return Vec3{std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

bool Actor_UpdateParentLink(Actor* a, float time) {
  // The qualified call runs the base's version; a plain a->Detach would come back here through
  // Actor::Detach without end.
  const bool done = a->GameEntityBody::Detach(time);
  if (done && a->externallyPlaced) Actor_EndVehicleSeatPlacement(a);
  return done;
}

bool Actor::Detach(float time) { return Actor_UpdateParentLink(this, time); }
