// Whether a turret can aim at a point: within its yaw and pitch arcs and,
// when asked, whether its user can turn towards the point in 30-degree
// steps without his box hitting anything (TurretUser_CanTurn).
//
//   TurretAimPose pose = TurretAimPose_OfTurret(turret);
//   bool ok = TurretAimPose_CanAimAt(pose, point, true, soldierId);
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class Turret;
struct TurretBody;

constexpr float kTurretTurnStep = 0.5235988f;       // 30 degrees
constexpr float kTurretTurnThreshold = 0.49741885f;  // 28.5 degrees

// What the aim test reads of a turret, from either half.
struct TurretAimPose {
  uint32_t turretId = 999;
  uint32_t user = 999;
  Vec3 position{0, 0, 0};
  Matrix3 orientation = Matrix3_Identity();
  float yawArc = 0.0f;
  float pitchArc = 0.0f;
  // The per-step offset of the user's position (x negated for a turn to
  // the positive side).
  Vec3 stepOffset{0.296f, 0.0f, 0.079f};
};

TurretAimPose TurretAimPose_OfTurret(Turret* turret);
TurretAimPose TurretAimPose_OfBody(TurretBody* body);
bool TurretAimPose_CanAimAt(const TurretAimPose& pose, const Vec3& point, bool checkTurn, uint32_t user);
bool Turret_CanAimAt(Turret* turret, const Vec3& point, bool checkTurn, uint32_t user);

// Whether the turret user's box fits after turning by the step angle about
// the vertical at that position and orientation: the context movement's
// turret-turn test (the lying user's box with the flag).
using TurretTurnTest = bool (*)(uint32_t turretId, const Vec3& position, const Matrix3& orientation,
                                int32_t ignoredBodyId, bool flag, float stepAngle);
bool TurretUser_CanTurn(uint32_t turretId, const Vec3& position, const Matrix3& orientation, int32_t ignoredBodyId,
                        bool flag, float stepAngle);
// Tests replace the box sweep (null restores it).
void TurretUser_SetTurnTest(TurretTurnTest test);

// The orientation turned by an angle about the vertical axis.
Matrix3 Turret_TurnAboutVertical(const Matrix3& orientation, float angle);
