/*
 * Tests whether a bullet camera has room to stand or move and whether it can see its subject.
 * BulletCamShot_ClearView first measures how far a small box can travel between two places, then
 * confirms each candidate with rays to the subject. BulletCamShot_CameraSweepClear uses the box
 * alone, for a camera circling a centre. Both rest on BulletCam_SweepBox, and the only state kept
 * between calls is the probe box, built on first use.
 */
#include "game/cameras/bulletcam/bullet_cam_view.h"

#include <cmath>

#include "game/cameras/bulletcam/bullet_cam_shot.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/levels/game_type.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/ray_query.h"
#include "physics/bodies/physics_handle.h"
#include "physics/queries/ray_cast.h"
#include "physics/queries/shape_cast.h"
#include "physics/queries/space_free.h"

namespace {
// The camera probe's filter: its group and the groups it meets.
constexpr uint32_t kProbeGroup = 2;
constexpr uint32_t kProbeMeets = 0x7f;

const BoxVolume& ViewProbe() {
  static BoxVolume box;
  static bool built = false;
  if (!built) {
    // The same half extent serves BulletCam_SweepProbe, so the test for standing room and the
    // sweep agree on the size of the camera.
    const float h = kBulletCamProbeHalfExtent;
    BoxVolume_ConstructFromMinMax(&box, -h, h, -h, h, -h, h);
    built = true;
  }
  return box;
}

bool ViewRayClear(const Vec3& from, const Vec3& to, uint32_t ignoreGuid) {
  Vec3 d = Vec3_Sub(to, from);
  const float length = Vec3_Length(d);
  // Two equal points count as clear, which also keeps the scaling below from dividing by zero.
  if (length <= 0.0f) return true;
  RayQuery q{};
  q.origin = from;
  q.direction = Vec3_Scale(d, 1.0f / length);
  q.maxDistance = length;
  q.ignoreGuid = ignoreGuid;
  q.flags = RayQueryFlags::DoubleSided;
  q.includeMask = -1;
  RayHit hit;
  RayQuery_Cast(q, &hit);
  return !hit.worldHit && hit.ownerGuid == 0;
}

// The fraction of the move from `from` along d (length L) the probe makes:
// 0 when it does not fit at the start, 1 when within 1e-5 of all the way.
float ViewFreeFraction(const Vec3& from, const Vec3& d, float length, int32_t ignoreId) {
  // Room at the start is tested first, so an overlapping start counts as no progress whatever a
  // sweep from there would report. The length must be above 0. Travelling 3 of 4 gives 0.75.
  if (!Physics_IsSpaceFree(from, ViewProbe(), uint16_t(kProbeGroup), ignoreId)) return 0.0f;
  Vec3 travelled;
  BulletCam_SweepProbe(from, Vec3_Add(from, d), ignoreId, &travelled);
  float f = Vec3_Length(travelled) / length;
  if (std::fabs(f - 1.0f) < 0.00001f) f = 1.0f;
  return f;
}
}  // namespace

// The body's own id comes first, then that of the entity's handle; -1 means that neither has one.
int32_t BulletCam_CollisionIdOf(uint32_t entityId) {
  if (GameEntityBody* body = GameEntityBodyRegistry_Find(entityId)) {
    const int32_t id = body->GetPhysicsBodyId();
    if (id != -1) return id;
  }
  const GameEntity* e = GameEntityRegistry_Find(entityId);
  return e && e->handle ? e->handle->bodyId : -1;
}

bool BulletCam_SweepProbe(const Vec3& start, const Vec3& end, int32_t ignoreId, Vec3* travelled) {
  return BulletCam_SweepBox(start, end, kBulletCamProbeHalfExtent, ignoreId, -1, travelled);
}

bool BulletCam_SweepBox(const Vec3& start, const Vec3& end, float halfExtent, int32_t ignoreA, int32_t ignoreB,
                        Vec3* travelled) {
  ShapeCastQuery q;
  q.start = Vec4_FromVec3(start);
  q.motion = Vec4_FromVec3(Vec3_Sub(end, start));
  const float h = halfExtent;
  q.halfExtents = Vec4{h, h, h, 0.0f};
  q.ignoreBodyA = ignoreA;
  q.ignoreBodyB = ignoreB;
  q.flags = kShapeCastWorld | kShapeCastAnyBodies | kShapeCastSinglePass;
  q.categories = kProbeGroup;
  q.collidesWith = kProbeMeets;
  ShapeCastResult r;
  // The place reached is turned into a distance from the start, which callers get whether or not
  // the way was free. Stopping 0.0005 short gives a square of 2.5e-7 and still counts as free.
  Physics_ShapeCast(&r, q);
  *travelled = Vec3_Sub(Vec4_XYZ(r.position), start);
  // Free: short of the whole motion by a squared length below 1e-6.
  return Vec3_LengthSq(Vec3_Sub(*travelled, Vec3_Sub(end, start))) < 1e-6f;
}

bool BulletCam_SeesBothWays(const Vec3& from, const Vec3& to, uint32_t ignoreGuid) {
  return ViewRayClear(from, to, ignoreGuid) && ViewRayClear(to, from, ignoreGuid);
}

bool BulletCamShot_ClearView(const BulletCamShot* shot, const Vec3& a, const Vec3& b, const Vec3& subject,
                             GameEntityBody* body, Vec3* outA, Vec3* outB) {
  *outA = a;
  *outB = b;
  const uint32_t subjectGuid = body ? body->guid : 0;
  int32_t ignore = body ? body->GetPhysicsBodyId() : -1;
  // Only a server falls back on the entity's handle for the body to ignore.
  if (ignore == -1 && body && GameType_IsServer()) {
    const GameEntity* e = GameEntityRegistry_Find(body->guid);
    ignore = e && e->handle ? e->handle->bodyId : -1;
  }
  const Vec3 d = Vec3_Sub(b, a);
  // With the ends less than 0.001 apart there is no line to measure along, so sight alone decides.
  if (Vec3_LengthSq(d) < 1e-6f) return BulletCam_SeesBothWays(a, subject, subjectGuid);
  const float length = Vec3_Length(d);
  const Vec3 u = Vec3_Scale(d, 1.0f / length);
  float fa = ViewFreeFraction(a, d, length, ignore);
  float fb = ViewFreeFraction(b, Vec3_Neg(d), length, ignore);
  const float need = shot->clearFraction;
  // The side with more room is tried first, and a tie goes to a. A side that fails is set to 0, so
  // with a clearFraction above 0 the loop runs at most twice.
  while (fa >= need || fb >= need) {
    const bool bSide = fb > fa;
    const Vec3 base = bSide ? b : a;
    // With a at x = 0, b at x = 10, fa 0.5 and fb 0.8, the b side is tried and its candidate lies
    // at x = 2. If both ends see the subject, outA moves there and outB stays at b.
    const Vec3 candidate = bSide ? Vec3_Sub(b, Vec3_Scale(u, fb * length)) : Vec3_Add(a, Vec3_Scale(u, fa * length));
    if (BulletCam_SeesBothWays(base, subject, subjectGuid) && BulletCam_SeesBothWays(candidate, subject, subjectGuid)) {
      const float f = bSide ? fb : fa;
      if (f < 1.0f) {
        if (bSide) *outA = candidate;
        else *outB = candidate;
      }
      return true;
    }
    if (bSide) fb = 0.0f;
    else fa = 0.0f;
  }
  return false;
}

bool BulletCamShot_CameraSweepClear(const Vec3& previous, const Matrix3& basis, const Vec3& centre, float angle,
                                    float offset, int32_t ignoreId, Vec3* out) {
  // At angle 0 the camera stands behind the centre along the third column. With an identity basis,
  // the centre at the origin and an offset of 3, that is (0, 0, -3); a quarter turn gives (-3, 0,
  // 0).
  const Vec3 side = Vec3_Add(Vec3_Scale(Matrix3_Column(basis, 0), std::sin(angle)),
                             Vec3_Scale(Matrix3_Column(basis, 2), std::cos(angle)));
  const Vec3 next = Vec3_Sub(centre, Vec3_Scale(side, offset));
  Vec3 travelled;
  const bool free = BulletCam_SweepProbe(previous, next, ignoreId, &travelled);
  *out = next;
  // The new place is written even when the way is blocked, so the caller must look at the result
  // before using it.
  return free;
}
