// The Character moves by its body: the body's attachment while it hangs on
// a parent, else the current move's position, velocity or root motion, or
// the animation's root motion with the facing turn, applied each frame
// through the Character's physics wrapper.
#include "game/characters/character/character_body_motion.h"

#include <cmath>

#include "animation/character/char_anim_ctrl.h"
#include "animation/character/look_aim_ctrl.h"
#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/moves/engine_move.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/pose_buffer.h"
#include "foundation/math/quat.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_falling.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/character/character_net.h"
#include "network/base/net_game.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"
#include "physics/characters/char_physics.h"

namespace {
constexpr float kBodyMotionMaxTurn = 6.2831855f;  // rad/s
constexpr uint32_t kBodyMotionClearsVelocity = 0x2u;  // the move's flag bit 1

const PoseBuffer* RootRecord(Actor* a) {
  ModelInstance* model = a && a->animController ? a->animController->model : nullptr;
  if (!model) return nullptr;
  AnimSet_SyncPlayer(&model->animSet, model);
  return ModelInstance_Pose(model);
}

Vec3 ToReference(const PoseBuffer* pose, const Vec3& v) {
  if (!(pose->header & kPoseHasTransform)) return v;
  const Quat inverse{-pose->rootRotation.x, -pose->rootRotation.y, -pose->rootRotation.z, pose->rootRotation.w};
  return Quat_Rotated(inverse, v);
}

uint32_t MovePositionMode(const GameMove* m) { return (m->flags & kMovePositionKindMask) >> 13; }
bool MoveCarriesRotation(const GameMove* m) { return ((m->flags & kMoveRotationKindMask) >> 9) == 1; }

Quat QuatOfMatrix(const Matrix3& m) {
  Quat q;
  Matrix3_ToQuat(&q, m);
  Quat_Normalize(&q);
  return q;
}

// The current orientation turned by angle about axis.
Quat Turned(const Matrix3& current, const Vec3& axis, float angle) {
  Quat turn = Quat_Identity();
  if (angle != 0.0f) {
    const float s = std::sin(angle * 0.5f);
    turn = Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
  }
  Quat next;
  Quat_Mul(QuatOfMatrix(current), &next, turn);
  Quat_Normalize(&next);
  return next;
}
}  // namespace

bool Actor_GetRootMotionVelocity(Actor* a, Vec4* out) {
  *out = Vec4{0, 0, 0, 0};
  const PoseBuffer* pose = RootRecord(a);
  if (!pose) return false;
  const bool moving = a->GetHealth() > 0.0f || (a->flags & kActorFlagDeathReleased);
  if (moving && (pose->header & kPoseHasTranslation)) {
    const Vec3 v = ToReference(pose, pose->translation);
    *out = Vec4{v.x, v.y, v.z, 0.0f};
  }
  return true;
}

bool Actor_GetRootMotionTurn(Actor* a, float* rate, Vec3* axis) {
  *rate = 0.0f;
  *axis = Vec3{0, 1, 0};
  const PoseBuffer* pose = RootRecord(a);
  if (!pose) return false;
  const bool moving = a->GetHealth() > 0.0f || (a->flags & kActorFlagDeathReleased);
  if (!moving || !(pose->header & kPoseHasTurn)) return true;
  *rate = pose->turnRate;
  *axis = ToReference(pose, pose->turnAxis);
  const LookAimCtrl* look = a->animController->lookAim;
  if (look && look->turnAnimId) *rate *= a->bodyScale;
  return true;
}

float Character_FacingTurnRate(const Character* c, const Matrix3& bodyOrientation, float dt) {
  const Vec3 local = Vec3_MulMatrix3(c->facing, bodyOrientation);  // into the body's frame
  const float yaw = (local.x == 0.0f && local.z == 0.0f) ? 0.0f : std::atan2(local.x, local.z);
  const float rate = yaw / (dt > 0.001f ? dt : 0.001f);
  return rate < -kBodyMotionMaxTurn ? -kBodyMotionMaxTurn : rate > kBodyMotionMaxTurn ? kBodyMotionMaxTurn : rate;
}

namespace {
// The seat marks of a rider: the seats of a truck (bits 1 to 8) and of a
// car (9 to 12) that the vehicle set when he took his seat.
constexpr uint32_t kCharacterSeatMarks = 0x1FFEu;
}  // namespace

void Character_ApplyBodyMotion(Character* c) {
  Actor* body = Character_FindBody(c);
  if (c->parentGuid != kEntityGuidNone) {
    Vec3 p;
    Matrix3 m;
    if (body && body->attachment && AttachNode_GetWorldTransform(body->attachment, &p, &m)) {
      c->SetTransform(p, m, false);
    } else if (body && c->vehicleId != kEntityGuidNone && c->parentGuid == c->vehicleId &&
               (c->seatFlags & kCharacterSeatMarks)) {
      // A rider's body rides on its vehicle's seat: the Character goes
      // where the body is carried. (A tank's commander under his hatch
      // keeps to the hull.)
      c->SetTransform(body->GetPosition(), body->GetOrientation(), false);
    }
    return;
  }
  if (!c->physics) {
    // A living player's body holds his physics and walks by its own
    // controller on this machine: his Character stands where the body does,
    // so whatever asks the Character for its place (the soldiers' senses and
    // aim, distances, markers, its records) gets the body's.
    if (body && body->charPhysics && Character_IsPlayer(c) && c->health > 0.0f && !Actor_IsDead(body) &&
        !(body->flags & kActorFlagNetworkDriven))
      c->SetTransform(body->GetPosition(), body->GetOrientation(), false);
    return;
  }
  c->stateFlags = (c->stateFlags & ~0xFu) | (uint32_t(CharPhysics_GetContactState(c->physics)) & 0xFu);
  if (!body) return;
  const float dt = GameClock_Step();
  const Matrix3 current = c->GetOrientation();
  GameMove* move = Actor_GetCurrentMove(body);
  Vec4 root4;
  if (move && body->moveController) {
    const MoveMotion& motion = body->moveController->motion;
    const bool keepVelocity = !(move->flags & kBodyMotionClearsVelocity);
    const bool rotated = MoveCarriesRotation(move);
    Actor_GetRootMotionTurn(body, &c->turnAngle, &c->turnAxis);
    switch (MovePositionMode(move)) {
      case 2: {
        const Quat q = rotated ? motion.orientation : Turned(current, c->turnAxis, c->turnAngle * dt);
        CharPhysics_SetTransform(c->physics, q, motion.position, keepVelocity);
        c->turnAngle = 0.0f;
        return;
      }
      case 1:
        if (rotated) CharPhysics_Move(c->physics, dt, motion.orientation, motion.velocity, keepVelocity);
        else CharPhysics_MoveAndTurn(c->physics, dt, c->turnAxis, c->turnAngle, motion.velocity, keepVelocity);
        c->turnAngle = 0.0f;
        return;
      default: {
        Actor_GetRootMotionVelocity(body, &root4);
        const Vec3 v{root4.x, root4.y, root4.z};
        if (rotated) CharPhysics_Move(c->physics, dt, motion.orientation, Quat_Rotated(motion.orientation, v), keepVelocity);
        else CharPhysics_MoveAndTurn(c->physics, dt, c->turnAxis, c->turnAngle, v, keepVelocity);
        c->turnAngle = 0.0f;
        return;
      }
    }
  }
  if (!Actor_GetRootMotionVelocity(body, &root4)) return;
  if (c->noiseLevel != 0) {
    c->turnAngle = Character_FacingTurnRate(c, current, dt);
    c->turnAxis = Vec3{0, 1, 0};
  } else {
    Actor_GetRootMotionTurn(body, &c->turnAngle, &c->turnAxis);
    // A brain turns its Character by the facing it sets; without a turning
    // clip the turn is the facing's own.
    if (c->turnAngle == 0.0f && c->behaviour && !Character_IsPlayer(c)) {
      c->turnAngle = Character_FacingTurnRate(c, current, dt);
      c->turnAxis = Vec3{0, 1, 0};
    }
  }
  CharPhysics_MoveAndTurn(c->physics, dt, c->turnAxis, c->turnAngle, Vec3{root4.x, root4.y, root4.z}, true);
  c->turnAngle = 0.0f;
}

// A client shows the level's soldiers as the host's records place them:
// its copies neither send their own records to their bodies (which would
// stand a soldier the host killed up again) nor walk them.
namespace {
bool CharacterShownFromHost() { return NetGame_IsNetworked() && !NetGame_IsAuthority(); }
}  // namespace

bool Character_IsShownFromHost(const Character* c) {
  return CharacterShownFromHost() && !Character_IsPlayer(c) && NetGame_OwnerMachineOf(c->guid) != kNetMachineLocal;
}

void Character_FollowHostBody(Character* c) {
  Actor* body = Character_FindBody(c);
  if (!body) return;
  // The Character stands where its body is drawn and hit (the host's
  // records place the body), its health is the body's, and the host's kill
  // (a body dead or at health 0) is its death here: no death step of its
  // own, which would send its record to the others.
  const float health = body->GetHealth();
  const bool dead = !(health > 0.0f) || Actor_IsDead(body);
  // Once the fallen body is a ragdoll it lies where it settles, as on the
  // host: the Character's own physics goes.
  if (dead && c->physics && (!body->animController || body->ragdollLatched)) {
    delete c->physics;
    c->physics = nullptr;
    c->handle = nullptr;
  }
  c->SetTransform(body->GetPosition(), body->GetOrientation(), false);
  if (dead) {
    if (c->health > 0.0f) {
      c->health = 0.0f;
      c->diedFlag = 1;
      c->turretId = kEntityGuidNone;
    }
    c->homePosition = c->GetWorldPosition();
    c->homeOrientation = c->GetOrientation();
    return;
  }
  c->health = health < c->maxHealth ? health : c->maxHealth;
}

void Character_DriveBodyByGait(Character* c) {
  if (Character_IsPlayer(c) || c->health <= 0.0f || CharacterShownFromHost()) return;
  Actor* body = Character_FindBody(c);
  if (!body || !Actor_IsAIBody(body) || (body->flags & kActorFlagNetworkDriven)) return;
  const uint32_t speed = c->gait <= 0 ? 0u : c->gait >= 3 ? 3u : uint32_t(c->gait);
  Vec3 motion{c->facing.x, 0.0f, c->facing.z};
  if (speed == 0 || Vec3_Normalize(&motion) == 0.0f) motion = Vec3{0, 0, 0};
  Actor_SetSpeedMode(body, motion.x == 0.0f && motion.z == 0.0f ? 0u : speed);
  body->playerMoveSamples[body->playerMoveSampleLast > 1 ? 0 : body->playerMoveSampleLast] = motion;
}

void Character_PlaceBrainBody(Character* c) {
  if (Character_IsPlayer(c) || !c->behaviour || c->health <= 0.0f || c->parentGuid != kEntityGuidNone ||
      CharacterShownFromHost())
    return;
  Actor* body = Character_FindBody(c);
  if (!body || !Actor_IsAIBody(body) || (body->flags & kActorFlagNetworkDriven)) return;
  Character_SendCreate(c);
}
