/*
 * Relaxes the joint and contact rows of a solver workspace and hands the result back to the bodies
 * and ragdoll bones. Each pass visits the rows in turn, and each row reads the velocities the
 * previous one left, so the order of the loops affects the result. One-sided rows accumulate their
 * impulse and clamp the total, which lets a later pass take back what an earlier one gave too much
 * of. Deep contacts are pushed apart through a second set of pseudo velocities that moves the pose
 * and leaves the real velocities alone.
 */
#include <cmath>

#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_body.h"
#include "physics/ragdolls/ragdoll.h"
#include "physics/solver/solver_vec.h"
#include "physics/solver/solver_workspace.h"
#include "physics/world/physics_pending.h"

namespace {
// Point constraints are solved along world x, y and z, so the three impulses can be used directly
// as the components of one world vector.
const Vec4 kSolverWorldAxes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

// Velocity of the point at offset r from the body's centre: a spin of (0, 0, 2) with r = (1, 0, 0)
// adds (0, 2, 0).
Vec4 SolverPointVelocity(const SolverBody* s, Vec4 r) {
  return SVec_Add(s->linearVelocity, SVec_Cross(s->angularVelocity, r));
}
Vec4 SolverPseudoPointVelocity(const SolverBody* s, Vec4 r) {
  return SVec_Add(s->pseudoLinear, SVec_Cross(s->pseudoAngular, r));
}

// Applies an impulse of size d along `dir` with angular terms: + to A, - to B.
void SolverApplyPair(SolverBody* a, SolverBody* b, Vec4 dir, Vec4 angA, Vec4 angB, float d) {
  a->linearVelocity = SVec_MulAdd(a->linearVelocity, dir, d * a->inverseMass);
  a->angularVelocity = SVec_MulAdd(a->angularVelocity, angA, d);
  b->linearVelocity = SVec_MulAdd(b->linearVelocity, dir, -d * b->inverseMass);
  b->angularVelocity = SVec_MulAdd(b->angularVelocity, angB, -d);
}

float SolverClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Normal and box friction of a contact of one body with the world.
void SolverWorldContact(WorldContactRow* row, float biasTerm) {
  SolverBody* s = row->body;
  const float vn = SVec_Dot(SolverPointVelocity(s, row->r), row->n);
  // The candidate is the new running total, not a step. With a total of 3 and a correction of -5
  // it becomes -2, is clamped to 0, and d = -3 takes back just what was given. The contact can
  // therefore push but not pull.
  float p = (row->restitutionTarget - vn + biasTerm) * row->normalMass + row->normalImpulse;
  if (p < 0.0f) p = 0.0f;
  const float d = p - row->normalImpulse;
  row->normalImpulse = p;
  s->linearVelocity = SVec_MulAdd(s->linearVelocity, row->n, d * s->inverseMass);
  s->angularVelocity = SVec_MulAdd(s->angularVelocity, row->angular[0], d);
  if (row->normalImpulse <= 0.0f) return;
  // Uses the normal impulse updated just above, so the friction bound follows it from pass to
  // pass.
  const float limit = s->friction * row->normalImpulse;
  const Vec4 dirs[2] = {row->t1, row->t2};
  // Pointers into the row, so the friction totals survive to the next pass.
  float* acc[2] = {&row->friction1, &row->friction2};
  const float mass[2] = {row->mass1, row->mass2};
  for (int k = 0; k < 2; ++k) {
    const float vt = SVec_Dot(SolverPointVelocity(s, row->r), dirs[k]);
    // Each tangent is clamped on its own, a box rather than a cone. With a limit of 2, a total of
    // 1.5 and a correction of 1, the total stops at 2 and only 0.5 is applied.
    const float f = SolverClamp(*acc[k] - vt * mass[k], -limit, limit);
    const float df = f - *acc[k];
    *acc[k] = f;
    s->linearVelocity = SVec_MulAdd(s->linearVelocity, dirs[k], df * s->inverseMass);
    s->angularVelocity = SVec_MulAdd(s->angularVelocity, row->angular[1 + k], df);
  }
}
}  // namespace

// Fills the masses and angular responses that the solve step multiplies by. It needs a, b, rA and
// rB already set, and runs once before the passes because none of these change during them.
void TwoBodyConstraintRow_Prepare(TwoBodyConstraintRow* row) {
  for (int k = 0; k < 3; ++k)
    row->axisMass[k] = Solver_PairAxisMass(row->a, row->rA, row->b, row->rB, kSolverWorldAxes[k], &row->linearA[k],
                                           &row->linearB[k]);
}

void TwoBodyConstraintRow_Solve(TwoBodyConstraintRow* row) {
  SolverBody* a = row->a;
  SolverBody* b = row->b;
  const Vec4 rel = SVec_Sub(SolverPointVelocity(a, row->rA), SolverPointVelocity(b, row->rB));
  // positionError points from A's anchor to B's and rel is A's velocity relative to B, so the
  // impulse drives A toward B and B toward A.
  const Vec4 e = SVec_Sub(row->positionError, rel);
  // The three axes are solved from the same rel, and 0.9 under-relaxes the step. No total is kept,
  // because a point constraint may pull either way and needs no clamp.
  const Vec4 lambda{0.9f * e.x * row->axisMass[0], 0.9f * e.y * row->axisMass[1], 0.9f * e.z * row->axisMass[2], 0.0f};
  a->linearVelocity = SVec_MulAdd(a->linearVelocity, lambda, a->inverseMass);
  b->linearVelocity = SVec_MulAdd(b->linearVelocity, lambda, -b->inverseMass);
  const float l[3] = {lambda.x, lambda.y, lambda.z};
  for (int k = 0; k < 3; ++k) {
    a->angularVelocity = SVec_MulAdd(a->angularVelocity, row->linearA[k], l[k]);
    b->angularVelocity = SVec_MulAdd(b->angularVelocity, row->linearB[k], -l[k]);
  }
  const uint32_t bits[3] = {kTwoBodyLimit1, kTwoBodyLimit2, kTwoBodyTwist};
  for (int k = 0; k < 3; ++k) {
    if (!(row->flags & bits[k])) continue;
    const Vec4 axis = row->axes[k];
    // Read afresh for each limit, so it includes the point impulse and the limits handled before
    // it.
    const float w = SVec_Dot(SVec_Sub(a->angularVelocity, b->angularVelocity), axis);
    // A positive impulse turns the joint back inside its limit. With error 0.1, w = -0.2 and mass
    // 2 the first pass gives (0.03 + 0.18) * 2 = 0.42; the clamp keeps the joint free to leave the
    // limit by itself.
    float p = (0.3f * row->error[k] - 0.9f * w) * row->angularMass[k] + row->impulse[k];
    if (p < 0.0f) p = 0.0f;
    const float d = p - row->impulse[k];
    row->impulse[k] = p;
    a->angularVelocity = SVec_MulAdd(a->angularVelocity, SVec_MulRows(a->inverseInertia, axis), d);
    b->angularVelocity = SVec_MulAdd(b->angularVelocity, SVec_MulRows(b->inverseInertia, axis), -d);
  }
}

void OneBodyConstraintRow_Prepare(OneBodyConstraintRow* row) {
  for (int k = 0; k < 3; ++k)
    row->axisMass[k] = Solver_AxisMass(row->body, row->r, kSolverWorldAxes[k], &row->linear[k]);
}

void OneBodyConstraintRow_Solve(OneBodyConstraintRow* row) {
  SolverBody* s = row->body;
  // The impulse cancels this sum, which drives the anchor's velocity toward minus biasVelocity.
  const Vec4 v = SVec_Add(SolverPointVelocity(s, row->r), row->biasVelocity);
  const float c[3] = {v.x * row->axisMass[0], v.y * row->axisMass[1], v.z * row->axisMass[2]};
  for (int k = 0; k < 3; ++k) s->angularVelocity = SVec_MulAdd(s->angularVelocity, row->linear[k], -c[k]);
  s->linearVelocity = SVec_MulAdd(s->linearVelocity, Vec4{c[0], c[1], c[2], 0.0f}, -s->inverseMass);
  for (int k = 0; k < 3; ++k) {
    // Flag bits 0 to 2 switch on the angular rows of the same index.
    if (!(row->flags & (1u << k))) continue;
    const Vec4 axis = row->axes[k];
    float p = (row->target[k] - SVec_Dot(axis, s->angularVelocity)) * row->angularMass[k] + row->impulse[k];
    if (p < 0.0f) p = 0.0f;
    const float d = p - row->impulse[k];
    row->impulse[k] = p;
    s->angularVelocity = SVec_MulAdd(s->angularVelocity, SVec_MulRows(s->inverseInertia, axis), d);
  }
}

void BodyContactRow_Solve(BodyContactRow* row) {
  SolverBody* a = row->a;
  SolverBody* b = row->b;
  const float vn = SVec_Dot(SVec_Sub(SolverPointVelocity(a, row->rA), SolverPointVelocity(b, row->rB)), row->n);
  // A bias at or above the threshold is left out here, and Solver_Relax sends that contact to the
  // pseudo solve instead, so it is not corrected twice.
  const float biasTerm = row->bias < kSolverPseudoThreshold ? row->bias : 0.0f;
  float p = (row->restitutionTarget - vn + biasTerm) * row->normalMass + row->normalImpulse;
  if (p < 0.0f) p = 0.0f;
  const float d = p - row->normalImpulse;
  row->normalImpulse = p;
  SolverApplyPair(a, b, row->n, row->angularA[0], row->angularB[0], d);
  if (row->normalImpulse <= 0.0f) return;
  // The two friction values multiply: 0.5 and 0.8 with a normal impulse of 10 allow 4 along each
  // tangent.
  const float limit = a->friction * b->friction * row->normalImpulse;
  const Vec4 dirs[2] = {row->t1, row->t2};
  float* acc[2] = {&row->friction1, &row->friction2};
  const float mass[2] = {row->mass1, row->mass2};
  for (int k = 0; k < 2; ++k) {
    const float vt =
        SVec_Dot(SVec_Sub(SolverPointVelocity(a, row->rA), SolverPointVelocity(b, row->rB)), dirs[k]);
    const float f = SolverClamp(*acc[k] - vt * mass[k], -limit, limit);
    const float df = f - *acc[k];
    *acc[k] = f;
    SolverApplyPair(a, b, dirs[k], row->angularA[1 + k], row->angularB[1 + k], df);
  }
}

// Same clamped scheme as the real solve, but on the pseudo velocities and with its own total. The
// separation it creates adds no real speed to the bodies. There is no friction here.
void BodyContactRow_SolvePseudo(BodyContactRow* row) {
  SolverBody* a = row->a;
  SolverBody* b = row->b;
  const float vn =
      SVec_Dot(SVec_Sub(SolverPseudoPointVelocity(a, row->rA), SolverPseudoPointVelocity(b, row->rB)), row->n);
  // The larger of the two serves as the goal; they are not added.
  const float goal = row->restitutionTarget > row->bias ? row->restitutionTarget : row->bias;
  float p = (goal - vn) * row->normalMass + row->pseudoImpulse;
  if (p < 0.0f) p = 0.0f;
  const float d = p - row->pseudoImpulse;
  row->pseudoImpulse = p;
  a->pseudoLinear = SVec_MulAdd(a->pseudoLinear, row->n, d * a->inverseMass);
  a->pseudoAngular = SVec_MulAdd(a->pseudoAngular, row->angularA[0], d);
  b->pseudoLinear = SVec_MulAdd(b->pseudoLinear, row->n, -d * b->inverseMass);
  b->pseudoAngular = SVec_MulAdd(b->pseudoAngular, row->angularB[0], -d);
}

void WorldContactRow_Solve(WorldContactRow* row) {
  SolverWorldContact(row, row->bias < kSolverPseudoThreshold ? row->bias : 0.0f);
}

void WorldContactRow_SolveBone(WorldContactRow* row) {
  // Bones get no pseudo pass, so their whole bias goes through the real velocity, capped here to
  // bound the speed a deep overlap can add.
  SolverWorldContact(row, row->bias < kSolverBoneBiasLimit ? row->bias : kSolverBoneBiasLimit);
}

void WorldContactRow_SolvePseudo(WorldContactRow* row) {
  SolverBody* s = row->body;
  const float vn = SVec_Dot(SolverPseudoPointVelocity(s, row->r), row->n);
  const float goal = row->restitutionTarget > row->bias ? row->restitutionTarget : row->bias;
  float p = (goal - vn) * row->normalMass + row->pseudoImpulse;
  if (p < 0.0f) p = 0.0f;
  const float d = p - row->pseudoImpulse;
  row->pseudoImpulse = p;
  s->pseudoLinear = SVec_MulAdd(s->pseudoLinear, row->n, d * s->inverseMass);
  s->pseudoAngular = SVec_MulAdd(s->pseudoAngular, row->angular[0], d);
}

bool Solver_Relax(SolverWorkspace* ws) {
  // With no rows there is nothing to change, and the false return makes Solver_Iterate skip the
  // write-back.
  if (!ws->bodyContactCount && !ws->worldContactCount && !ws->twoBodyCount && !ws->oneBodyCount) return false;
  for (uint32_t i = 0; i < ws->twoBodyCount; ++i) TwoBodyConstraintRow_Prepare(&ws->twoBodyRows[i]);
  for (uint32_t i = 0; i < ws->oneBodyCount; ++i) OneBodyConstraintRow_Prepare(&ws->oneBodyRows[i]);
  for (uint32_t pass = 0; pass < kSolverPasses; ++pass) {
    for (uint32_t i = 0; i < ws->twoBodyCount; ++i) TwoBodyConstraintRow_Solve(&ws->twoBodyRows[i]);
    for (uint32_t i = 0; i < ws->oneBodyCount; ++i) OneBodyConstraintRow_Solve(&ws->oneBodyRows[i]);
    for (uint32_t i = 0; i < ws->bodyContactCount; ++i) BodyContactRow_Solve(&ws->bodyContacts[i]);
    for (uint32_t i = 0; i < ws->worldContactCount; ++i) {
      WorldContactRow* row = &ws->worldContacts[i];
      if (row->flags & kWorldContactBone)
        WorldContactRow_SolveBone(row);
      else
        WorldContactRow_Solve(row);
    }
    // This test and the one for world contacts mirror the threshold in the velocity solves; change
    // them together, or a bias would be applied twice or not at all.
    for (uint32_t i = 0; i < ws->bodyContactCount; ++i)
      if (ws->bodyContacts[i].bias >= kSolverPseudoThreshold) BodyContactRow_SolvePseudo(&ws->bodyContacts[i]);
    for (uint32_t i = 0; i < ws->worldContactCount; ++i) {
      WorldContactRow* row = &ws->worldContacts[i];
      if (!(row->flags & kWorldContactBone) && row->bias >= kSolverPseudoThreshold) WorldContactRow_SolvePseudo(row);
    }
  }
  return true;
}

void Solver_WriteBack(SolverWorkspace* ws) {
  for (uint32_t i = 0; i < ws->bodyCount; ++i) {
    SolverBody* s = &ws->bodies[i];
    // Zero inverse mass marks a body that impulses do not move linearly; its source is left
    // untouched.
    if (s->inverseMass == 0.0f) continue;
    // An entry without a source body may stand for a ragdoll bone, which takes its result from the
    // whole solver body.
    if (!s->source) {
      if (s->bone) RagdollBone_WriteBack(s->bone, *s);
      continue;
    }
    s->source->linearVelocity = s->linearVelocity;
    s->source->angularVelocity = s->angularVelocity;
    PhysicsBody_ApplyPseudoVelocity(s->source, s->pseudoLinear, s->pseudoAngular);
  }
}

void Solver_Iterate(SolverWorkspace* ws) {
  if (Solver_Relax(ws)) Solver_WriteBack(ws);
}

void PhysicsBody_ApplyPseudoVelocity(PhysicsBody* b, Vec4 pl, Vec4 pw) {
  // Added without a time step, so the pseudo velocity acts as a displacement.
  b->centre = SVec_Add(b->centre, pl);
  // First-order rotation: it stretches a row slightly, a turn of 0.1 square to it giving length
  // 1.005, hence the orthonormalisation afterwards.
  for (int k = 0; k < 3; ++k) b->rows[k] = SVec_Add(b->rows[k], SVec_Cross(pw, b->rows[k]));
  Matrix3_Orthonormalize(b->rows);
}
