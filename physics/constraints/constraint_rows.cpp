/*
 * Turns a constraint's attachment and limits into rows for the island solve. Each setup measures
 * how far the anchors are apart beyond the tolerance, then how far the frames are tilted and
 * twisted against each other. An exceeded limit gets a flag, an axis, an overshoot and an
 * effective mass in one of three slots: 0 and 1 for swing, 2 for twist. The one-body setups fill a
 * row the caller passes in, while TwoBodyConstraint_AddRows looks up both bodies and appends a row
 * before filling it.
 */
#include <cmath>

#include "physics/bodies/physics_body.h"
#include "physics/constraints/constraints.h"
#include "physics/contacts/shared_effects.h"
#include "physics/solver/solver_vec.h"
#include "physics/solver/solver_workspace.h"
#include "physics/world/physics_world.h"

namespace {
// Local to world for rotation rows (row k the world direction of axis k).
Vec4 ConstraintRowsApply(const Vec4 rows[3], Vec4 v) {
  return Vec4{v.x * rows[0].x + v.y * rows[1].x + v.z * rows[2].x, v.x * rows[0].y + v.y * rows[1].y + v.z * rows[2].y,
              v.x * rows[0].z + v.y * rows[1].z + v.z * rows[2].z, 0.0f};
}

float ConstraintOneAxisMass(const SolverBody* s, Vec4 axis) {
  return Solver_EffectiveMass(SVec_Dot(axis, SVec_MulRows(s->inverseInertia, axis)));
}

float ConstraintPairAxisMass(const SolverBody* a, const SolverBody* b, Vec4 axis) {
  return Solver_EffectiveMass(SVec_Dot(axis, SVec_MulRows(a->inverseInertia, axis)) +
                              SVec_Dot(axis, SVec_MulRows(b->inverseInertia, axis)));
}

// The shortest rotation taking `from` onto `to` as (u, w); a half turn for
// opposite vectors.
void ConstraintShortestArc(Vec4 from, Vec4 to, Vec4* u, float* w) {
  const float d = SVec_Dot(from, to);
  // For unit vectors a dot product near -1 leaves no cross product to take an axis from, so a
  // perpendicular is picked: (z, 0, -x), or the x axis when `from` lies along y and that vector
  // would vanish.
  if (std::fabs(1.0f + d) < 0.000001f) {
    *u = std::fabs(from.y) > 0.999f ? Vec4{1, 0, 0, 0} : SVec_Normalized(Vec4{from.z, 0, -from.x, 0});
    *w = 0.0f;
    return;
  }
  // Cross product and 1 + dot form the half-angle quaternion before scaling. At a right angle n is
  // 1.414 and w 0.707, the cosine of 45 degrees.
  Vec4 q = SVec_Cross(from, to);
  float qw = 1.0f + d;
  const float n = std::sqrt(SVec_LengthSq(q) + qw * qw);
  *u = SVec_Scale(q, 1.0f / n);
  *w = qw / n;
}

Vec4 ConstraintQuatRotate(Vec4 u, float w, Vec4 v) {
  const Vec4 t = SVec_Scale(SVec_Cross(u, v), 2.0f);
  return SVec_Add(SVec_Add(v, SVec_Scale(t, w)), SVec_Cross(u, t));
}

// Softens small overshoots: 0.5 gives 0.125, while from 1 upwards the result is linear, so 2 gives
// 2.
float ConstraintCubic(float m) { return std::fmin(m * m * m, m); }
float ConstraintSign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

void ConstraintSetAngular(OneBodyConstraintRow* row, int k, const SolverBody* s, float target, Vec4 axis) {
  row->flags |= 1u << k;
  row->target[k] = target;
  row->impulse[k] = 0.0f;
  row->axes[k] = axis;
  row->angularMass[k] = ConstraintOneAxisMass(s, axis);
}
}  // namespace

void OneBodyConstraint_SetupRow(OneBodyConstraint* c, OneBodyConstraintRow* row, SolverBody* s) {
  if (!s || !s->source) return;
  OneBodyConstraint_SetupRowAt(c, row, s, s->source->rows, s->source->centre);
}

void OneBodyConstraint_SetupRowAt(OneBodyConstraint* c, OneBodyConstraintRow* row, SolverBody* s, const Vec4 rows[3],
                                  Vec4 centre) {
  if (!s) return;
  row->body = s;
  const Vec4 r = ConstraintRowsApply(rows, c->attachment.localAnchor);
  const Vec4 e = SVec_Sub(SVec_Add(centre, r), c->worldPoint);
  const float el = SVec_Length(e);
  row->r = r;
  // Only the part of the error beyond the tolerance counts: a length of 0.005 with tolerance 0.001
  // keeps 0.8 of e. The test on el avoids dividing by zero.
  row->biasVelocity = el > 0.0f ? SVec_Scale(e, std::fmax(el - c->params.tolerance, 0.0f) / el) : e;
  // Slots whose limit holds keep their old target and axis, so only these three bits tell which
  // slots are valid.
  row->flags &= ~7u;
  const uint32_t options = c->params.options;
  if (!(options & (kConstraintSwing1 | kConstraintSwing2 | kConstraintTwist))) return;

  const float h = Physics_World()->stepLength;
  const Vec4 z = c->worldFrame[2];
  const Vec4 xw = ConstraintRowsApply(rows, c->attachment.rows[0]);
  const Vec4 yw = ConstraintRowsApply(rows, c->attachment.rows[1]);
  const Vec4 zw = ConstraintRowsApply(rows, c->attachment.rows[2]);
  // The frame's z axis in the body's axes: u along z, f and a the tilt towards y and x.
  const float u = SVec_Dot(z, zw), a = SVec_Dot(z, xw), f = SVec_Dot(z, yw);
  const float s1 = Constraint_Angle(f, u), s2 = Constraint_Angle(a, u);
  const float l1 = c->params.swingLimit1, l2 = c->params.swingLimit2;
  const uint32_t both = kConstraintElliptical | kConstraintSwing1 | kConstraintSwing2;
  // The ellipse serves only limits less than a factor of two apart: 0.5 and 0.9 qualify, 0.4 and
  // 0.8 do not. A zero limit fails the test too, which keeps the divisions below finite.
  if ((options & both) == both && std::fmax(l1, l2) < 2.0f * std::fmin(l1, l2)) {
    const float k = s1 * s1 / (l1 * l1) + s2 * s2 / (l2 * l2);
    if (k > 1.0f) {
      // The sum is z without its part along zw, so the product is -u times z x zw. Negating it for
      // negative u keeps the axis along zw x z, the turn that brings the body's axis back.
      Vec4 axis = SVec_Normalized(SVec_Cross(z, SVec_Add(SVec_Scale(yw, f), SVec_Scale(xw, a))));
      if (u < 0.0f) axis = SVec_Neg(axis);
      ConstraintSetAngular(row, 0, s, std::fmin(std::sqrt(k) - 1.0f, 1.0f) * h, axis);
    }
  } else {
    if ((options & kConstraintSwing1) && s1 > l1) {
      Vec4 axis = SVec_Normalized(SVec_Cross(z, yw));
      if ((u >= 0.0f) != (f >= 0.0f)) axis = SVec_Neg(axis);
      // The overshoot is a fraction of the limit, at most 1: an angle of 0.6 against 0.5 gives 0.2
      // times the step length.
      ConstraintSetAngular(row, 0, s, std::fmin(s1 / l1 - 1.0f, 1.0f) * h, axis);
    }
    if ((options & kConstraintSwing2) && s2 > l2) {
      Vec4 axis = SVec_Normalized(SVec_Cross(z, xw));
      if ((u >= 0.0f) != (a >= 0.0f)) axis = SVec_Neg(axis);
      ConstraintSetAngular(row, 1, s, std::fmin(s2 / l2 - 1.0f, 1.0f) * h, axis);
    }
  }
  if (options & kConstraintTwist) {
    Vec4 qu;
    float qw;
    // Swinging the frame's x axis along with z onto zw removes the tilt, so the angle left in the
    // body's xy plane is pure twist.
    ConstraintShortestArc(z, zw, &qu, &qw);
    const Vec4 w = ConstraintQuatRotate(qu, qw, c->worldFrame[0]);
    const float yd = SVec_Dot(yw, w);
    const float t = Constraint_Angle(yd, SVec_Dot(xw, w));
    if (t >= c->params.twistLimit) {
      const float sign = yd > 0.0f ? 1.0f : (yd < 0.0f ? -1.0f : 0.0f);
      ConstraintSetAngular(row, 2, s, std::fmin(t - c->params.twistLimit, 1.001f), SVec_Scale(zw, sign));
    }
  }
}

void TwoBodyConstraint_SetupRows(TwoBodyConstraint* c, TwoBodyConstraintRow* row, SolverBody* sa, SolverBody* sb) {
  const PhysicsBody* A = sa->source;
  const PhysicsBody* B = sb->source;
  row->a = sa;
  row->b = sb;
  row->flags = kTwoBodySettled;
  for (int k = 0; k < 3; ++k) {
    row->error[k] = row->impulse[k] = row->angularMass[k] = 0.0f;
    row->axes[k] = Vec4{0, 0, 0, 0};
  }
  row->rA = PhysicsBody_RotateLocal(A, c->a.localAnchor);
  row->rB = PhysicsBody_RotateLocal(B, c->b.localAnchor);
  const Vec4 e = SVec_Sub(SVec_Add(B->centre, row->rB), SVec_Add(A->centre, row->rA));
  const float el = SVec_Length(e);
  row->positionError = el > 0.0f ? SVec_Scale(e, std::fmax(el - c->params.tolerance, 0.0f) / el) : e;

  const Vec4 x = PhysicsBody_RotateLocal(A, c->a.rows[0]);
  const Vec4 y = PhysicsBody_RotateLocal(A, c->a.rows[1]);
  const Vec4 z = PhysicsBody_RotateLocal(A, c->a.rows[2]);
  const Vec4 x2 = PhysicsBody_RotateLocal(B, c->b.rows[0]);
  const Vec4 z2 = PhysicsBody_RotateLocal(B, c->b.rows[2]);
  const float u = SVec_Dot(z2, z), b1 = SVec_Dot(z2, y), d1 = SVec_Dot(z2, x);
  const float cAngle = Constraint_Angle(b1, u), e2 = Constraint_Angle(d1, u);
  // A limit below pi / 128 is raised to it, so a limit of 0 cannot cause a division by zero in the
  // ellipse below.
  const float r = std::fmax(c->params.swingLimit1, kConstraintMinLimit);
  const float t = std::fmax(c->params.swingLimit2, kConstraintMinLimit);
  // Keeps the swing axes along z x z2, the turn from A's axis towards B's, when the tilt passes a
  // right angle.
  const float flip = u < 0.0f ? -1.0f : 1.0f;
  if (std::fmax(r, t) >= 2.0f * std::fmin(r, t)) {
    if (e2 > r) {
      row->flags |= kTwoBodyLimit1;
      row->error[0] = ConstraintCubic(e2 - r);
      row->axes[0] = SVec_Scale(SVec_Normalized(SVec_Cross(z2, SVec_Scale(x, ConstraintSign(d1)))), flip);
      row->angularMass[0] = ConstraintPairAxisMass(sa, sb, row->axes[0]);
    }
    if (cAngle > t) {
      row->flags |= kTwoBodyLimit2;
      row->error[1] = ConstraintCubic(cAngle - t);
      row->axes[1] = SVec_Scale(SVec_Normalized(SVec_Cross(z2, SVec_Scale(y, ConstraintSign(b1)))), flip);
      row->angularMass[1] = ConstraintPairAxisMass(sa, sb, row->axes[1]);
    }
  } else {
    // The first limit goes with c, the second with e2.
    const float g = cAngle * cAngle + e2 * e2;
    float radius2 = t * t;
    if (cAngle != 0.0f) {
      const float k = e2 / cAngle;
      // Squared distance from the centre to the ellipse in the direction of the current tilt. With
      // r 0.5, t 0.6, cAngle 0.3 and e2 0.6, k is 2 and radius2 about 0.331; g is 0.45, so the
      // limit is exceeded.
      radius2 = (1.0f + k * k) / (k * k / (t * t) + 1.0f / (r * r));
    }
    if (g > radius2) {
      const float m = std::sqrt(g) - std::sqrt(radius2);
      row->flags |= kTwoBodyLimit1;
      row->error[0] = std::fmin(m * m, m);
      row->axes[0] =
          SVec_Scale(SVec_Normalized(SVec_Cross(z2, SVec_Add(SVec_Scale(y, b1), SVec_Scale(x, d1)))), flip);
      row->angularMass[0] = ConstraintPairAxisMass(sa, sb, row->axes[0]);
    }
  }
  Vec4 qu;
  float qw;
  ConstraintShortestArc(z2, z, &qu, &qw);
  const Vec4 w = ConstraintQuatRotate(qu, qw, x2);
  const float i = SVec_Dot(x, w), j = SVec_Dot(y, w);
  const float tw = Constraint_Angle(j, i);
  const float limit = std::fmax(c->params.twistLimit, kConstraintMinLimit);
  if (tw > limit) {
    row->flags |= kTwoBodyTwist;
    row->error[2] = ConstraintCubic(tw - limit);
    row->axes[2] = SVec_Scale(SVec_Normalized(SVec_Add(z2, z)), ConstraintSign(j));
    row->angularMass[2] = ConstraintPairAxisMass(sa, sb, row->axes[2]);
  }
}

namespace {
// A sleeping body of a two-body constraint is kept awake; a static or
// kinematic one may be held by constraints of several islands solved at
// once, so its flag is queued then.
void ConstraintKeepAwake(PhysicsBody* b) {
  if (!(b->flags & kBodyAsleep)) return;
  if (SharedEffects_Deferring() && SharedEffects_IslandShared(b))
    SharedEffects_QueueFlags(b, kBodyKeptAwake);
  else
    b->flags |= kBodyKeptAwake;
}
}  // namespace

bool TwoBodyConstraint_AddRows(TwoBodyConstraint* c, SolverWorkspace* ws) {
  if (!(c->state & kConstraintAttached)) return false;
  PhysicsBody* a = Physics_GetBody(c->a.bodyId);
  PhysicsBody* b = Physics_GetBody(c->b.bodyId);
  if (!a || !b) return false;
  ConstraintKeepAwake(a);
  ConstraintKeepAwake(b);
  SolverBody* sa = SolverWorkspace_FindOrAddBody(ws, a, false);
  SolverBody* sb = SolverWorkspace_FindOrAddBody(ws, b, false);
  if (!sa || !sb || !sa->source || !sb->source) return false;
  // Appending comes after the other checks, so a missing body leaves no unfilled row behind.
  // TwoBodyConstraint_SetupRows reads both sources without testing them and relies on the check
  // above.
  TwoBodyConstraintRow* row = SolverWorkspace_AppendTwoBody(ws);
  if (!row) return false;
  TwoBodyConstraint_SetupRows(c, row, sa, sb);
  return true;
}
