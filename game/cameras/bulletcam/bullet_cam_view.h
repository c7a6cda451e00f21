// The view tests bullet-camera shots run before they may play: can a camera
// moving between two points keep its subject in view without passing
// through walls, and over which part of the move; does a camera step along
// an orbit stay free. A small box probe (half extent 0.08) is swept through
// the world with the camera-probe filter, and rays look at the subject.
//
//   Vec3 a2, b2;
//   if (BulletCamShot_ClearView(shot, a, b, subject, body, &a2, &b2)) ... // a2..b2 is free
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class BulletCamShot;
class GameEntityBody;

constexpr float kBulletCamProbeHalfExtent = 0.08f;

// The id the physics queries leave out for an entity: its body's collision
// id, else its game entity's physics handle, else -1.
int32_t BulletCam_CollisionIdOf(uint32_t entityId);
// The probe swept from start to end, leaving out ignoreId: true when it
// got all the way (short by a squared length below 1e-6); *travelled is
// the motion it made.
bool BulletCam_SweepProbe(const Vec3& start, const Vec3& end, int32_t ignoreId, Vec3* travelled);
// The same for a box of any half extent leaving out two ids (-1: none).
bool BulletCam_SweepBox(const Vec3& start, const Vec3& end, float halfExtent, int32_t ignoreA, int32_t ignoreB,
                        Vec3* travelled);
// Both rays between the points are clear (the entity ignoreGuid left out).
bool BulletCam_SeesBothWays(const Vec3& from, const Vec3& to, uint32_t ignoreGuid);
// A..B as far as the subject stays in view and the probe passes, by at
// least the shot's clear fraction from one end: out A'..B'. False when
// neither end gives enough.
bool BulletCamShot_ClearView(const BulletCamShot* shot, const Vec3& a, const Vec3& b, const Vec3& subject,
                             GameEntityBody* subjectBody, Vec3* outA, Vec3* outB);
// The camera offset units from P at an angle around the basis (0: behind
// P along its third column, 90 degrees: beside it), swept from the
// previous point; true when the step is free.
bool BulletCamShot_CameraSweepClear(const Vec3& previous, const Matrix3& basis, const Vec3& centre, float angle,
                                    float offset, int32_t ignoreId, Vec3* out);
