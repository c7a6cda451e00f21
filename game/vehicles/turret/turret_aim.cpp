/*
 * Answers aim questions for both turret halves through one shared test. A half is first copied
 * into a TurretAimPose, and TurretAimPose_CanAimAt then checks the arcs and, on request, walks the
 * user round towards the point. Each step of that walk goes through TurretUser_CanTurn, which
 * reads the only state kept here, the replaceable turn test. TurretBody_IsInArc stands apart: it
 * reads the body directly and takes a direction, not a point.
 */
#include "game/vehicles/turret/turret_aim.h"

#include <cmath>

#include "game/player/context/context_move.h"
#include "game/vehicles/turret/turret.h"
#include "physics/bodies/physics_handle.h"

namespace {

TurretTurnTest g_turnTest = nullptr;

// The point relative to an origin, in the columns of a basis.
Vec3 LocalOf(const Vec3& point, const Vec3& origin, const Matrix3& basis) {
  // The dot products undo the rotation only while the basis columns are unit length and at right
  // angles.
  const Vec3 d = Vec3_Sub(point, origin);
  return Vec3{Vec3_Dot(d, Matrix3_Column(basis, 0)), Vec3_Dot(d, Matrix3_Column(basis, 1)),
              Vec3_Dot(d, Matrix3_Column(basis, 2))};
}

// A user's pose: its body's when it has one, else its entity's.
bool UserPose(uint32_t user, Vec3* position, Matrix3* orientation, int32_t* bodyId) {
  // When neither half is found the outputs stay untouched, so the caller must check the result
  // before using the pose.
  if (GameEntityBody* body = GameEntityBodyRegistry_Find(user)) {
    *position = body->GetPosition();
    *orientation = body->GetOrientation();
    *bodyId = body->GetPhysicsBodyId();
    return true;
  }
  if (GameEntity* entity = GameEntityRegistry_Find(user)) {
    *position = entity->GetWorldPosition();
    *orientation = entity->GetOrientation();
    *bodyId = entity->handle ? entity->handle->bodyId : -1;
    return true;
  }
  return false;
}

}  // namespace

Matrix3 Turret_TurnAboutVertical(const Matrix3& orientation, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const Matrix3 turn{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
  Matrix3 out;
  Matrix3_Mul(orientation, &out, turn);
  return out;
}

bool TurretUser_CanTurn(uint32_t turretId, const Vec3& position, const Matrix3& orientation, int32_t ignoredBodyId,
                        bool flag, float stepAngle) {
  if (g_turnTest) return g_turnTest(turretId, position, orientation, ignoredBodyId, flag, stepAngle);
  return ContextMove_TestTurretTurn(turretId, position, orientation, ignoredBodyId, flag, stepAngle);
}

void TurretUser_SetTurnTest(TurretTurnTest test) { g_turnTest = test; }

TurretAimPose TurretAimPose_OfTurret(Turret* t) {
  TurretAimPose pose;
  pose.turretId = t->guid;
  pose.user = t->user;
  pose.position = t->GetWorldPosition();
  pose.orientation = t->GetOrientation();
  pose.yawArc = t->yawArc;
  pose.pitchArc = t->pitchArc;
  return pose;
}

TurretAimPose TurretAimPose_OfBody(TurretBody* b) {
  TurretAimPose pose;
  pose.turretId = b->guid;
  pose.user = b->user;
  pose.position = b->GetPosition();
  pose.orientation = b->GetOrientation();
  pose.yawArc = b->yawArc;
  pose.pitchArc = b->pitchArc;
  return pose;
}

bool TurretAimPose_CanAimAt(const TurretAimPose& pose, const Vec3& point, bool checkTurn, uint32_t user) {
  Vec3 v = LocalOf(point, pose.position, pose.orientation);
  // A point at the turret itself has no direction: nothing to aim at.
  const float length = Vec3_Length(v);
  if (!(length > 0.0f)) return false;
  if (v.z < 0.0f) return false;
  // Compares sines, and the exact edge fails. With a 90-degree arc the limit is 0.707: local (3,
  // 0, 4) gives 3/5 = 0.6 and passes, (4, 0, 3) gives 0.8 and fails. (3, 0, -4) would give 0.6
  // too, so points behind must be dropped first.
  if (std::sin(pose.yawArc * 0.5f) <= std::fabs(v.x) / length) return false;
  if (std::sin(pose.pitchArc * 0.5f) <= std::fabs(v.y) / length) return false;
  if (!checkTurn || user == kEntityGuidNone) return true;

  Vec3 position = pose.position;
  Matrix3 orientation = pose.orientation;
  int32_t userBody = -1;
  Vec3 userPosition;
  Matrix3 userOrientation;
  const bool userFound = UserPose(user, &userPosition, &userOrientation, &userBody);
  // The turret's present user turns from his own pose, so the angle is measured again in his
  // frame; another candidate starts from the turret's pose.
  if (user == pose.user && userFound) {
    position = userPosition;
    orientation = userOrientation;
    v = LocalOf(point, pose.position, userOrientation);
  }
  // A direction of zero length (the point straight above or below in the
  // user's frame) needs no sweep.
  const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
  if (!(horizontal > 0.0f)) return true;
  const float angle = std::atan2(v.x, v.z);
  const float step = angle > 0.0f ? kTurretTurnStep : -kTurretTurnStep;
  const Vec3 offset{angle > 0.0f ? -pose.stepOffset.x : pose.stepOffset.x, pose.stepOffset.y, pose.stepOffset.z};
  // 70 degrees is tested at 70 and 40 and ends at 10: two steps. Each test gets the pose before
  // its step, and the offset is applied in the old orientation.
  for (float a = std::fabs(angle); a > kTurretTurnThreshold; a -= kTurretTurnStep) {
    if (!TurretUser_CanTurn(pose.turretId, position, orientation, userBody, true, step)) return false;
    position = Vec3_Add(position, Matrix3_MulVec3(orientation, offset));
    orientation = Turret_TurnAboutVertical(orientation, step);
  }
  return true;
}

bool Turret_CanAimAt(Turret* turret, const Vec3& point, bool checkTurn, uint32_t user) {
  return turret && TurretAimPose_CanAimAt(TurretAimPose_OfTurret(turret), point, checkTurn, user);
}

// Expects a unit direction in world space, since its y is compared with a sine unscaled. Unlike
// TurretAimPose_CanAimAt, pitch is measured from the world's horizontal and the edges count as
// inside.
bool TurretBody_IsInArc(const TurretBody* b, const Vec3& d) {
  Vec3 flat{d.x, 0.0f, d.z};
  Vec3_Normalize(&flat);
  if (std::fabs(d.y) > std::sin(b->pitchArc * 0.5f)) return false;
  const Vec3 forward = Matrix3_Column(const_cast<TurretBody*>(b)->GetOrientation(), 2);
  return std::cos(b->yawArc * 0.5f) <= Vec3_Dot(forward, flat);
}
