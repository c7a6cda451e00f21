/*
 * Builds the solver row of one ragdoll joint from the current poses of its two bones. The setup
 * measures how far the two anchors have drifted apart, splits the relative turn into a swing of m
 * away from h and a twist about it, and fills an error, an axis and an angular mass for each
 * exceeded limit. The flag bits set here decide which angular parts TwoBodyConstraintRow_Solve
 * runs. The settled bit is the one flag carried over from the row's previous setup.
 */
#include <cmath>

#include "physics/bodies/ragdoll_defs.h"
#include "physics/solver/solver_vec.h"
#include "physics/solver/solver_workspace.h"

namespace {
// Floor for the three limits, about 1.4 degrees; it also keeps the ellipse's divisions by L1 and
// L2 squared away from zero.
constexpr float kJointMinLimit = 0.024543693f;  // pi / 128
constexpr float kJointQuarterPi = 0.7853982f;
constexpr float kJointSettleError = 0.08f;
constexpr float kJointSoftFactor = 0.4f;

Vec4 JointRotate(const Vec4 rows[3], Vec4 v) {
  return Vec4{v.x * rows[0].x + v.y * rows[1].x + v.z * rows[2].x, v.x * rows[0].y + v.y * rows[1].y + v.z * rows[2].y,
              v.x * rows[0].z + v.y * rows[1].z + v.z * rows[2].z, 0.0f};
}

Vec4 JointRow(const Matrix3& m, int r) { return Vec4{m.m[r][0], m.m[r][1], m.m[r][2], 0.0f}; }

float JointAngularMass(const SolverBody* a, const SolverBody* b, Vec4 axis) {
  return Solver_EffectiveMass(SVec_Dot(axis, SVec_MulRows(b->inverseInertia, axis)) +
                              SVec_Dot(axis, SVec_MulRows(a->inverseInertia, axis)));
}

// Zero counts as positive here, while JointSign3 maps it to 0.
float JointSign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
float JointSign3(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// The error of an exceeded limit: e^3 for small e, e beyond 1.
float JointCubicError(float e) { return std::fmin(e * e * e, e); }

// v rotated by the unit quaternion (u, w).
Vec4 JointQuatRotate(Vec4 u, float w, Vec4 v) {
  const Vec4 t = SVec_Scale(SVec_Cross(u, v), 2.0f);
  return SVec_Add(SVec_Add(v, SVec_Scale(t, w)), SVec_Cross(u, t));
}
}  // namespace

// Approximates atan2(|y|, x) without trigonometry. The result runs from 0 to just under pi and has
// no sign, so callers take the side from y themselves. The factor s / (s + 1) shrinks the angle of
// short inputs: for x = y = 0.7071, s is 100 and the result is 0.990 * 0.7854 = 0.778.
float RagdollJoint_Angle(float y, float x) {
  const float ay = std::fabs(y);
  const float s = 100.0f * (x * x + y * y);
  // Without this exit, x = y = 0 would divide 0 by 0 below.
  if (s == 0.0f) return 0.0f;
  const float f = s / (s + 1.0f) * kJointQuarterPi;
  if (x >= 0.0f) return f * (1.0f - (x - ay) / (x + ay));
  return f * (3.0f - (x + ay) / (ay - x));
}

void RagdollJoint_SetupRows(TwoBodyConstraintRow* row, const RagdollJointDef& joint, const RagdollJointPose& boneA,
                            SolverBody* a, const RagdollJointPose& boneB, SolverBody* b) {
  row->a = a;
  row->b = b;
  row->flags &= kTwoBodySettled;
  row->rA = JointRotate(boneA.rows, joint.anchorA);
  row->rB = JointRotate(boneB.rows, joint.anchorB);
  const Vec4 s = SVec_Sub(SVec_Add(boneB.position, row->rB), SVec_Add(boneA.position, row->rA));
  const float e = SVec_Length(s);
  // The first 0.001 of separation is free: a gap of 0.011 leaves an error of length 0.010,
  // pointing from A's anchor to B's.
  row->positionError = e > 0.0f ? SVec_Scale(s, std::fmax(e - 0.001f, 0.0f) / e) : s;

  const Vec4 f = JointRotate(boneA.rows, JointRow(joint.frameA, 0));
  const Vec4 g = JointRotate(boneA.rows, JointRow(joint.frameA, 1));
  const Vec4 h = JointRotate(boneA.rows, JointRow(joint.frameA, 2));
  const Vec4 l = JointRotate(boneB.rows, JointRow(joint.frameB, 0));
  const Vec4 m = JointRotate(boneB.rows, JointRow(joint.frameB, 2));
  const float L1 = std::fmax(joint.swingLimit1, kJointMinLimit);
  const float L2 = std::fmax(joint.swingLimit2, kJointMinLimit);
  const float Lt = std::fmax(joint.twistLimit, kJointMinLimit);

  const float u = SVec_Dot(m, h), ga = SVec_Dot(m, g), fb = SVec_Dot(m, f);
  const float betaG = RagdollJoint_Angle(ga, u);
  const float betaF = RagdollJoint_Angle(fb, u);
  for (int k = 0; k < 3; ++k) {
    row->error[k] = 0.0f;
    row->impulse[k] = 0.0f;
    row->angularMass[k] = 0.0f;
    row->axes[k] = Vec4{0, 0, 0, 0};
  }
  // Past a right angle the cross products below reverse; this sign keeps a positive impulse
  // turning h toward m.
  const float uSign = u < 0.0f ? -1.0f : 1.0f;
  // Limits that differ by a factor of two or more, such as 0.3 and 0.7, are tested separately;
  // closer ones share one ellipse.
  if (std::fmax(L1, L2) >= 2.0f * std::fmin(L1, L2)) {
    if (betaF > L1) {
      row->error[0] = JointCubicError(betaF - L1);
      row->axes[0] = SVec_Scale(SVec_Normalized(SVec_Cross(m, SVec_Scale(f, JointSign(fb)))), uSign);
      row->angularMass[0] = JointAngularMass(a, b, row->axes[0]);
      row->flags |= kTwoBodyLimit1;
    }
    if (betaG > L2) {
      row->error[1] = JointCubicError(betaG - L2);
      row->axes[1] = SVec_Scale(SVec_Normalized(SVec_Cross(m, SVec_Scale(g, JointSign(ga)))), uSign);
      row->angularMass[1] = JointAngularMass(a, b, row->axes[1]);
      row->flags |= kTwoBodyLimit2;
    }
  } else {
    // The ellipse has semi-axis L2 along f and L1 along g.
    float r2;
    if (betaG == 0.0f) {
      r2 = L2 * L2;
    } else {
      const float k = betaF / betaG;
      // Squared ellipse radius in the direction of the swing. Limits 0.4 and 0.5 with equal angles
      // give k = 1 and r2 = 2 / (4 + 6.25) = 0.195, a permitted swing of about 0.44.
      r2 = (1.0f + k * k) / (k * k / (L2 * L2) + 1.0f / (L1 * L1));
    }
    const float swing2 = betaF * betaF + betaG * betaG;
    if (swing2 > r2) {
      const float d = std::sqrt(swing2) - std::sqrt(r2);
      row->error[0] = std::fmin(d * d, d);
      row->axes[0] =
          SVec_Scale(SVec_Normalized(SVec_Cross(m, SVec_Add(SVec_Scale(g, ga), SVec_Scale(f, fb)))), uSign);
      row->angularMass[0] = JointAngularMass(a, b, row->axes[0]);
      row->flags |= kTwoBodyLimit1;
    }
  }

  // Twist: B's reference carried into A's frame by the shortest arc m -> h.
  Vec4 qu;
  float qw;
  const float dot = SVec_Dot(m, h);
  // With m opposite h, the cross product and 1 + dot both vanish and cannot be normalised, so a
  // half turn about an axis square to m stands in.
  if (std::fabs(1.0f + dot) < 0.000001f) {
    qu = std::fabs(m.y) > 0.999f ? SVec_Normalized(Vec4{-m.y, 0, 0, 0}) : SVec_Normalized(Vec4{m.z, 0, -m.x, 0});
    qw = 0.0f;
  } else {
    qu = SVec_Cross(m, h);
    qw = 1.0f + dot;
    const float n = std::sqrt(SVec_LengthSq(qu) + qw * qw);
    qu = SVec_Scale(qu, 1.0f / n);
    qw /= n;
  }
  const Vec4 lt = JointQuatRotate(qu, qw, l);
  const float ti = SVec_Dot(f, lt), tj = SVec_Dot(g, lt);
  const float tau = RagdollJoint_Angle(tj, ti);
  if (tau > Lt) {
    row->error[2] = JointCubicError(tau - Lt);
    // A twist component of exactly 0 leaves the zero axis: its mass is 0
    // and the row does nothing.
    row->axes[2] = SVec_Normalized(SVec_Scale(SVec_Add(m, h), JointSign3(tj)));
    row->angularMass[2] = JointAngularMass(a, b, row->axes[2]);
    row->flags |= kTwoBodyTwist;
  }

  // A joint that settled in an earlier setup keeps its full errors. Until all three are below 0.08
  // in one setup they are softened, so 0.5 reaches the solver as 0.2.
  if (row->flags & kTwoBodySettled) return;
  if (row->error[0] < kJointSettleError && row->error[1] < kJointSettleError && row->error[2] < kJointSettleError) {
    row->flags |= kTwoBodySettled;
  } else {
    for (int k = 0; k < 3; ++k) row->error[k] *= kJointSoftFactor;
  }
}
