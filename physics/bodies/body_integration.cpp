/*
 * Advances a body by one step and brings the values derived from its pose up to date.
 * PhysicsBody_Integrate is the main path: a kinematic body only gets its box, while others ride
 * their carrier, damp their velocities, move, turn, and then refresh inertia and box. Rows are the
 * body's axes in world space. CarrierFrame_AdvanceAll has to run before a frame's first step,
 * since PhysicsBody_RideCarrier reads the poses it stores. A change of rows leaves world inertia
 * and box stale until their update functions run.
 */
#include "physics/bodies/body_integration.h"

#include <cmath>

#include "foundation/math/aabb.h"
#include "foundation/math/quat.h"
#include "foundation/memory/heap.h"
#include "physics/bodies/physics_body.h"
#include "physics/narrow/sphere_set.h"
#include "physics/world/broadphase.h"
#include "physics/world/overlap_cache.h"
#include "physics/world/physics_world.h"

namespace {
// The per-frame touch and support bits that the first step of a frame ages.
constexpr float kBodyCacheMargin = 0.1f;
constexpr uint32_t kIntegrateFrameTouchBits =
    kBodySupportedLastFrame | kBodySupported | kBodyTouched | kBodyTouchNoted | kBodySupportedByContact;

Vec4 IntegrateAdd(Vec4 a, Vec4 b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
Vec4 IntegrateSub(Vec4 a, Vec4 b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vec4 IntegrateScale(Vec4 a, float s) { return Vec4{a.x * s, a.y * s, a.z * s, 0.0f}; }
Vec4 IntegrateCross(Vec4 a, Vec4 b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float IntegrateLength(Vec4 a) { return std::sqrt(Vec4_Dot3(a, a)); }
Vec4 IntegrateNormalized(Vec4 a) {
  const float len = IntegrateLength(a);
  return len != 0.0f ? IntegrateScale(a, 1.0f / len) : a;
}
// v as a row times the matrix of three rows: v.x m0 + v.y m1 + v.z m2.
Vec4 IntegrateRowTimes(Vec4 v, const Vec4 m[3]) {
  return Vec4{v.x * m[0].x + v.y * m[1].x + v.z * m[2].x, v.x * m[0].y + v.y * m[1].y + v.z * m[2].y,
              v.x * m[0].z + v.y * m[1].z + v.z * m[2].z, 0.0f};
}

Vec4 IntegrateRotate(const Quat& q, Vec4 v) {
  Vec3 out;
  Quat_RotateVec3(q, &out, Vec4_XYZ(v));
  return Vec4_FromVec3(out);
}

float IntegrateSmallestExtent(const Vec3& e) {
  float m = e.x < e.y ? e.x : e.y;
  return m < e.z ? m : e.z;
}
float IntegrateLargestExtent(const Vec3& e) {
  float m = e.x > e.y ? e.x : e.y;
  return m > e.z ? m : e.z;
}

Aabb IntegrateSegmentBox(Vec4 a, Vec4 b, float grow) {
  return Aabb{(a.x < b.x ? a.x : b.x) - grow, (a.x > b.x ? a.x : b.x) + grow,
              (a.y < b.y ? a.y : b.y) - grow, (a.y > b.y ? a.y : b.y) + grow,
              (a.z < b.z ? a.z : b.z) - grow, (a.z > b.z ? a.z : b.z) + grow};
}

// The distance the body's sphere set may move along u through the static
// candidates of its overlap cache, at most length.
float IntegrateSweepStatic(PhysicsBody* b, Vec4 u, float length) {
  // The sweep takes its candidates from the overlap cache, so the caller must first update the
  // cache over the whole path.
  SphereSet set;
  SphereSet_FromBody(&set, b);
  Vec4 normal;
  uint32_t triangle = 0;
  uint8_t edge = 0;
  return SphereSet_SweepWorld(set, u, length, &b->overlapCache, &normal, &triangle, &edge);
}
}  // namespace

Vec4 PhysicsBody_GetGravityDirection(const PhysicsBody* b) {
  return (b->flags & kBodyOwnGravity) ? b->ownGravity : Physics_World()->gravityDirection;
}

void Matrix3_Orthonormalize(Vec4 rows[3]) {
  rows[1] = IntegrateNormalized(rows[1]);
  rows[2] = IntegrateNormalized(IntegrateSub(rows[2], IntegrateScale(rows[1], Vec4_Dot3(rows[2], rows[1]))));
  rows[0] = IntegrateCross(rows[1], rows[2]);
}

void PhysicsBody_UpdateDamping(PhysicsBody* b) {
  const float p = Physics_GetTimeScale();
  // The powers are recomputed only when the time scale moves by more than 0.00001, so a new
  // damping base needs a changed dampingPower to take effect at once. Base 0.9 at time scale 2
  // gives 0.81.
  if (std::fabs(p - b->dampingPower) > 0.00001f) {
    b->linearDampingFactor = std::pow(b->linearDampingBase, p);
    b->angularDampingFactor = std::pow(b->angularDampingBase, p);
    b->dampingPower = p;
  }
}

void PhysicsBody_UpdateWorldInertia(PhysicsBody* b) {
  const Vec4 zero{0, 0, 0, 0};
  const bool keyframed = (b->flags & kBodyKeyframed) != 0;
  if ((b->flags & (kBodyStatic | kBodyKinematic)) || (keyframed && !(b->flags & kBodyTakesTurns))) {
    b->worldInverseInertia[0] = b->worldInverseInertia[1] = b->worldInverseInertia[2] = zero;
    return;
  }
  float d[3] = {b->localInverseInertia.x, b->localInverseInertia.y, b->localInverseInertia.z};
  // A keyframed body that turns only about its own y axis.
  if (keyframed && (b->options & kBodyOptionNoHorizontalTurns)) d[0] = d[2] = 0.0f;
  // (R^T D R)_ij = sum over k of d_k R_ki R_kj, R's rows the rotation rows.
  for (int i = 0; i < 3; ++i) {
    float out[3];
    for (int j = 0; j < 3; ++j) {
      float sum = 0.0f;
      // With d = (1, 2, 3) and the body turned 90 degrees about z, rows (0, 1, 0), (-1, 0, 0), (0,
      // 0, 1), the diagonal becomes 2, 1, 3: the x and y values change places.
      for (int k = 0; k < 3; ++k) sum += d[k] * (&b->rows[k].x)[i] * (&b->rows[k].x)[j];
      out[j] = sum;
    }
    b->worldInverseInertia[i] = Vec4{out[0], out[1], out[2], 0.0f};
  }
}

void PhysicsBody_UpdateInertia(PhysicsBody* b) {
  if (!b->shape) {
    b->localInverseInertia = Vec4{0, 0, 0, 0};
  } else {
    const float m = (b->flags & (kBodyStatic | kBodyKinematic)) ? 0.0f : b->inverseMass;
    const Vec3& e = b->shape->halfExtents;
    if (b->shapeKind == 1) {
      float r = IntegrateLargestExtent(e);
      if (r < kBodyInertiaMinExtent) r = kBodyInertiaMinExtent;
      // Inverse of the solid sphere's 2/5 m r^2. Inverse mass 0.5 and radius 0.5 give 2.5 * 0.5 /
      // 0.25 = 5. The minimum extent bounds the result for tiny bodies and rules out a division by
      // zero.
      const float v = 2.5f * m / (r * r);
      b->localInverseInertia = Vec4{v, v, v, 0.0f};
    } else {
      const float a = e.x > kBodyInertiaMinExtent ? e.x : kBodyInertiaMinExtent;
      const float bb = e.y > kBodyInertiaMinExtent ? e.y : kBodyInertiaMinExtent;
      const float c = e.z > kBodyInertiaMinExtent ? e.z : kBodyInertiaMinExtent;
      // Inverse of the solid box's m/3 times the sum of two squared half extents; inverse mass 1
      // and half extents of 1 give 1.5 on each axis.
      b->localInverseInertia =
          Vec4{3.0f * m / (bb * bb + c * c), 3.0f * m / (a * a + c * c), 3.0f * m / (a * a + bb * bb), 0.0f};
    }
  }
  PhysicsBody_UpdateWorldInertia(b);
}

void PhysicsBody_ApplyOrientationRules(PhysicsBody* b) {
  Vec4* r = b->rows;
  if (b->flags & kBodyRuleIdentity) {
    r[0] = Vec4{1, 0, 0, 0};
    r[1] = Vec4{0, 1, 0, 0};
    r[2] = Vec4{0, 0, 1, 0};
    return;
  }
  if (b->flags & kBodyRuleUpright) {
    r[1] = Vec4{0, 1, 0, 0};
    const Vec4 flatZ{r[2].x, 0.0f, r[2].z, 0.0f};
    // The heading comes from row 2 laid flat. When row 2 points straight up or down it has none,
    // so row 0 supplies it; either way row 0 = row 1 x row 2 still holds.
    if (IntegrateLength(flatZ) != 0.0f) {
      r[2] = IntegrateNormalized(flatZ);
      r[0] = Vec4{r[2].z, 0.0f, -r[2].x, 0.0f};
    } else {
      r[0] = IntegrateNormalized(Vec4{r[0].x, 0.0f, r[0].z, 0.0f});
      r[2] = Vec4{-r[0].z, 0.0f, r[0].x, 0.0f};
    }
    return;
  }
  if (b->flags & kBodyRuleTiltLimit) {
    Quat q;
    Quat_FromTwoVectorsSimd(&q, Vec4{0, 1, 0, 0}, r[1]);
    Quat clamped = q;
    // q tilts world up onto row 1, and its components are sines of half angles. A tilt of 60
    // degrees about x has x = 0.5, cut to 0.195, which is 22.5 degrees. w is then rebuilt to keep
    // unit length.
    for (int k = 0; k < 3; ++k) {
      float c = Quat_Get(q, k);
      if (c > kBodyTiltLimitComponent) c = kBodyTiltLimitComponent;
      if (c < -kBodyTiltLimitComponent) c = -kBodyTiltLimitComponent;
      Quat_Set(&clamped, k, c);
    }
    clamped.w = std::sqrt(1.0f - clamped.x * clamped.x - clamped.y * clamped.y - clamped.z * clamped.z);
    const Quat back = Quat_Conjugate(q);
    // Taking the whole tilt off before putting the limited one on keeps the body's heading.
    for (int k = 0; k < 3; ++k) r[k] = IntegrateRotate(clamped, IntegrateRotate(back, r[k]));
    return;
  }
  if (b->flags & kBodyRuleRecovery) {
    const Vec4 g = PhysicsBody_GetGravityDirection(b);
    const float c = Vec4_Dot3(r[1], g);
    if (!(c < kBodyRecoveryCosine)) return;
    Quat arc;
    Quat_FromTwoVectorsSimd(&arc, g, r[1]);
    Vec4 axis{arc.x, arc.y, arc.z, 0.0f};
    if (IntegrateLength(axis) == 0.0f) return;
    axis = IntegrateNormalized(axis);
    const PhysicsWorld* w = Physics_World();
    float alpha = kBodyRecoveryStep * Physics_GetTimeScale() * w->stepsThisFrame;
    if (alpha < 0.0f) alpha = 0.0f;
    // Near 50 degrees the angle still to go is about the cosine difference over sin(50 degrees),
    // so this cap stops the turn at the limit. At 50.1 degrees it is about 0.00175 radians, well
    // below kBodyRecoveryStep.
    const float most = (kBodyRecoveryCosine - c) * kBodyRecoveryRate;
    if (most < alpha) alpha = most;
    // The arc turns g toward row 1; the rows turn the other way, back
    // toward the gravity axis.
    const float h = 0.5f * alpha;
    const Quat turn{-axis.x * h, -axis.y * h, -axis.z * h, std::sqrt(1.0f - h * h)};
    for (int k = 0; k < 3; ++k) r[k] = IntegrateRotate(turn, r[k]);
  }
}

void PhysicsBody_UpdateBounds(PhysicsBody* b, int32_t refreshCache) {
  Aabb box = Aabb_Empty();
  if (b->shape) {
    const Vec3& e = b->shape->halfExtents;
    if (b->shapeKind == 1 || b->shapeKind == 2) {
      // The largest extent is used in every direction, so this box holds at any rotation.
      box = IntegrateSegmentBox(b->centre, b->previousCentre, IntegrateLargestExtent(e));
    } else {
      // The step moves the centre, and this branch derives the origin from it again; kinds 1 and 2
      // keep the origin they had.
      b->origin = IntegrateSub(b->centre, PhysicsBody_RotateLocal(b, b->shape->localCentre));
      const Vec4* r = b->rows;
      // Half the size along a world axis is the sum of the projected extents: a cube with half
      // extents 1, turned 45 degrees about z, gets 0.707 + 0.707 = 1.414 in x.
      const float ex = std::fabs(e.x * r[0].x) + std::fabs(e.y * r[1].x) + std::fabs(e.z * r[2].x);
      const float ey = std::fabs(e.x * r[0].y) + std::fabs(e.y * r[1].y) + std::fabs(e.z * r[2].y);
      const float ez = std::fabs(e.x * r[0].z) + std::fabs(e.y * r[1].z) + std::fabs(e.z * r[2].z);
      box = IntegrateSegmentBox(b->centre, b->previousCentre, 0.0f);
      box.minX -= ex;
      box.maxX += ex;
      box.minY -= ey;
      box.maxY += ey;
      box.minZ -= ez;
      box.maxZ += ez;
    }
  }
  b->box = box;
  if (refreshCache) OverlapCache_Update(&b->overlapCache, b->box, kBodyCacheMargin);
  // Inside a step every body moves and the step's end says so once.
  if (!Physics_World()->inStep) Broadphase_NoteBodiesChanged();
}

void PhysicsBody_GrowKeyframedBounds(PhysicsBody* b) {
  PhysicsBody_UpdateBounds(b, 0);
  const PhysicsWorld* w = Physics_World();
  const float n = w->stepsThisFrame;
  const Vec4 motion =
      IntegrateScale(IntegrateAdd(IntegrateScale(b->drivenVelocity, n), IntegrateScale(b->freeVelocity, n * w->stepLength)),
                     Physics_GetTimeScale());
  // The full length is added on all six sides, so the box covers the motion whatever its
  // direction.
  const float grow = IntegrateLength(motion);
  b->box.minX -= grow;
  b->box.maxX += grow;
  b->box.minY -= grow;
  b->box.maxY += grow;
  b->box.minZ -= grow;
  b->box.maxZ += grow;
}

void Matrix3_CarryThroughFrame(const CarrierFrame* f, Vec4 rows[3]) {
  for (int k = 0; k < 3; ++k) rows[k] = IntegrateRowTimes(IntegrateRowTimes(rows[k], f->inversePreviousRows), f->rows);
}

void PhysicsBody_RideCarrier(PhysicsBody* b) {
  CarrierFrame* f = b->carrier;
  if (!f || (b->flags & kBodyOwnsCarrier)) return;
  if (Physics_World()->firstStepOfFrame) {
    // Carrier poses change once a frame, so doing this in each step would repeat the motion.
    // PhysicsBody_Integrate sets previousCentre afterwards, so the ride is not part of the step's
    // segment.
    const Vec4 local = IntegrateRowTimes(IntegrateSub(b->centre, f->previousCentre), f->inversePreviousRows);
    b->centre = IntegrateAdd(f->centre, IntegrateRowTimes(local, f->rows));
    Matrix3_CarryThroughFrame(f, b->rows);
  }
  CarrierFrame_DropUse(f);
  b->carrier = nullptr;
}

void CarrierFrame_AdvanceAll() {
  CarrierFrame** link = CarrierFrame_ListLink();
  while (CarrierFrame* f = *link) {
    if (const PhysicsBody* c = f->carrier) {
      f->previousCentre = f->centre;
      f->centre = c->centre;
      // For a rotation the transpose is the inverse. It has to be taken from the old rows before
      // the next loop overwrites them.
      for (int i = 0; i < 3; ++i)
        f->inversePreviousRows[i] = Vec4{(&f->rows[0].x)[i], (&f->rows[1].x)[i], (&f->rows[2].x)[i], 0.0f};
      for (int i = 0; i < 3; ++i) f->rows[i] = c->rows[i];
    } else if (f->useCount == 0) {
      *link = f->next;
      Heap_Free(f);
      continue;
    }
    link = &f->next;
  }
}

void PhysicsBody_Integrate(PhysicsBody* b) {
  const PhysicsWorld* w = Physics_World();
  if (b->shape && b->sweptVertices) {
    // Done before the move, so these are the vertices at the pose the step starts from.
    const BoxHull* hull = b->shape->hull;
    for (uint32_t i = 0; i < hull->vertexCount; ++i)
      b->sweptVertices[i] = IntegrateAdd(PhysicsBody_RotateLocal(b, hull->vertices[i]), b->origin);
  }
  if (w->firstStepOfFrame) {
    const bool supported = (b->flags & kBodySupported) != 0;
    b->flags &= ~kIntegrateFrameTouchBits;
    if (supported) b->flags |= kBodySupportedLastFrame;
  }
  if (b->flags & kBodyKinematic) {
    PhysicsBody_UpdateBounds(b, 0);
    return;
  }
  PhysicsBody_RideCarrier(b);
  PhysicsBody_UpdateDamping(b);

  const float s = Physics_GetTimeScale();
  b->linearVelocity = IntegrateAdd(IntegrateScale(b->drivenVelocity, s), IntegrateScale(b->linearVelocity, b->linearDampingFactor));
  b->angularVelocity = IntegrateScale(b->angularVelocity, b->angularDampingFactor);

  const Vec4 d = IntegrateScale(b->linearVelocity, s);
  float length = IntegrateLength(d);
  const Vec4 u = length != 0.0f ? IntegrateScale(d, 1.0f / length) : d;

  if ((b->options & kBodyOptionContinuous) && b->shape) {
    // A move no longer than the smallest half extent is not swept, unless that extent is below
    // kBodySweepMinExtent.
    const float m = IntegrateSmallestExtent(b->shape->halfExtents);
    const float t = m >= kBodySweepMinExtent ? m : 0.0f;
    if (length > t) {
      b->box = IntegrateSegmentBox(b->centre, IntegrateAdd(b->centre, IntegrateScale(u, length)),
                                   IntegrateLargestExtent(b->shape->halfExtents));
      OverlapCache_Update(&b->overlapCache, b->box, kBodyCacheMargin);
      const float hit = IntegrateSweepStatic(b, u, length);
      const float slack = m >= kBodySweepMinExtent ? kBodySweepMinExtent : 0.0f;
      // With m = 0.05, a move of 0.3 that hits at 0.1 ends at 0.11 and sets the touch bit. A hit
      // at 0.295 leaves the full 0.3 and sets none, since 0.305 is past the end.
      const float allowed = hit + slack < length ? hit + slack : length;
      if (allowed < length) b->flags |= kBodyTouched;
      length = allowed;
    }
  }

  b->previousCentre = b->centre;
  b->centre = IntegrateAdd(b->centre, IntegrateScale(u, length));

  const Vec4 turn = IntegrateScale(b->angularVelocity, s);
  // Adding turn x row is a first-order rotation and lengthens the rows: 0.1 about z makes (1, 0,
  // 0) into (1, 0.1, 0), 1.005 long. The next call restores unit length.
  for (int k = 0; k < 3; ++k) b->rows[k] = IntegrateAdd(b->rows[k], IntegrateCross(turn, b->rows[k]));
  Matrix3_Orthonormalize(b->rows);

  // The rules edit the rows, so inertia and box, which read them, must come after.
  PhysicsBody_ApplyOrientationRules(b);
  PhysicsBody_UpdateWorldInertia(b);
  PhysicsBody_UpdateBounds(b, 0);
}
