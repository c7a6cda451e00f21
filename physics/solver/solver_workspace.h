// The constraint solver's workspaces and rows. An island solve takes one
// workspace block, fills it with the island's solver bodies and then, in
// this order, body-contact rows, world-contact rows, two-body constraint rows
// and one-body constraint rows (each kind laid after the previous one), and
// relaxes every row in 20 passes with split impulse.
//
//   SolverWorkspace* ws = SolverWorkspace_Acquire();
//   SolverBody* a = SolverWorkspace_FindOrAddBody(ws, body, true);
//   SolverWorkspace_AddBodyContact(ws, a, rA, b, rB, normal, depth);
//   Solver_Iterate(ws);
//   SolverWorkspace_Release(ws);
//
// Velocities are per step; the normal of a body-contact row points from B
// towards A, that of a world-contact row out of the world into the body.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct PhysicsBody;
struct ContactManifold;
struct RagdollJointDef;
struct RagdollBone;

constexpr uint32_t kSolverBlockSize = 0x20000;
constexpr uint32_t kSolverBudget = 0x18000;
constexpr uint32_t kSolverWeightBody = 144;
constexpr uint32_t kSolverWeightBodyContact = 240;
constexpr uint32_t kSolverWeightWorldContact = 160;
constexpr uint32_t kSolverWeightTwoBody = 272;
constexpr uint32_t kSolverWeightOneBody = 192;
constexpr uint32_t kSolverPasses = 20;
constexpr float kSolverBiasFactor = 0.4f;
constexpr float kSolverPseudoThreshold = 0.02f;
constexpr float kSolverBoneBiasLimit = 0.01f;
constexpr float kSolverBoneFriction = 4.0f;

struct SolverBody {
  Vec4 inverseInertia[3];  // world inverse inertia rows
  Vec4 linearVelocity;
  Vec4 angularVelocity;
  Vec4 pseudoLinear;
  Vec4 pseudoAngular;
  float inverseMass;  // 0 for static and kinematic bodies
  float restitution;
  float friction;
  uint32_t flags;       // kSolverBody*
  PhysicsBody* source;  // the record written back to
  RagdollBone* bone;    // or the ragdoll bone (source null)
};

// The island solve found the body's world contacts before its pairs.
constexpr uint32_t kSolverBodyWorldContactsFound = 0x1;
static_assert(sizeof(SolverBody) == kSolverWeightBody);

struct BodyContactRow {
  Vec4 rA, rB, n, t1, t2;
  Vec4 angularA[3];  // I_A^-1 (rA x n), (rA x t1), (rA x t2)
  Vec4 angularB[3];
  float normalImpulse, pseudoImpulse, normalMass;
  float friction1, mass1, friction2, mass2;
  float bias, restitutionTarget;
  SolverBody* a;
  SolverBody* b;
};

constexpr uint32_t kWorldContactBone = 0x1;

struct WorldContactRow {
  Vec4 r, n, t1, t2;
  Vec4 angular[3];
  float normalImpulse, pseudoImpulse, normalMass;
  float friction1, mass1, friction2, mass2;
  float bias, restitutionTarget;
  uint32_t flags;
  SolverBody* body;
};

constexpr uint32_t kTwoBodyLimit1 = 0x1;
constexpr uint32_t kTwoBodyLimit2 = 0x2;
constexpr uint32_t kTwoBodyTwist = 0x4;
constexpr uint32_t kTwoBodySettled = 0x8;

struct TwoBodyConstraintRow {
  Vec4 linearA[3];  // I_A^-1 (rA x axis) for the world axes
  Vec4 linearB[3];
  Vec4 rA, rB;
  Vec4 positionError;  // from A's anchor to B's
  Vec4 axes[3];        // limit 1, limit 2, twist
  float axisMass[3];   // of the world axes x, y, z
  float error[3], impulse[3], angularMass[3];
  SolverBody* a;
  SolverBody* b;
  uint32_t flags;
};

struct OneBodyConstraintRow {
  Vec4 linear[3];
  Vec4 r;
  Vec4 biasVelocity;
  Vec4 axes[3];
  float axisMass[3];
  float target[3], impulse[3], angularMass[3];
  SolverBody* body;
  uint32_t flags;  // 1, 2, 4: angular rows active
};

// One block: the five counts, then the record areas in order. The block
// grows (on the heap) when the island's solver bodies would not leave room
// for their rows; every body is kept.
struct SolverWorkspace {
  uint32_t bodyCount;
  uint32_t bodyContactCount;
  uint32_t worldContactCount;
  uint32_t twoBodyCount;
  uint32_t oneBodyCount;
  uint32_t budgetUsed;  // weighted record bytes of this island
  uint64_t reserved;    // bytes held back for later kinds (SolverWorkspace_Reserve)
  uint32_t slot;
  SolverBody* bodies;
  BodyContactRow* bodyContacts;
  WorldContactRow* worldContacts;
  TwoBodyConstraintRow* twoBodyRows;
  OneBodyConstraintRow* oneBodyRows;
  uint8_t* cursor;  // end of the last area
  uint8_t* end;     // end of the record storage
  uint8_t* grown;   // heap storage once grown, else null (kept for reuse)
  uint64_t grownSize;
  // The solver bodies by source body, once an island has many: open
  // addressed, a slot current while it carries indexStamp (kept for reuse;
  // indexBits 0 while none is held).
  struct SolverBodyIndexSlot* indexSlots;
  uint32_t indexBits;
  uint32_t indexStamp;
  uint32_t indexedCount;  // bodies entered since the block was taken
  bool indexLive;         // the index holds this island's bodies
};

// Blocks: one per task worker plus one, all free.
void SolverWorkspace_InitPool();
void SolverWorkspace_FreePool();
uint32_t SolverWorkspace_BlockCount();
// The lowest free block, marked taken, its counts zeroed. Asserts that a
// block is free (at most workers + 1 threads solve at once).
SolverWorkspace* SolverWorkspace_Acquire();
void SolverWorkspace_Release(SolverWorkspace* ws);
// Whether the island's records exceed the budget of 98,304 weighted bytes.
// An island whose solver bodies alone reach it (over 682 bodies) gets that
// budget again for its rows on top of the bodies.
// While bytes are reserved, they count against the budget, and body-contact
// rows leave that much room free behind them.
bool SolverWorkspace_OverBudget(const SolverWorkspace* ws);
// Holds `bytes` back for the world-contact and constraint rows that follow
// the body-contact rows (0 ends it). Only while no row exists yet does it
// grow the storage: to the bodies, the budget's rows, the headroom and the
// reserved bytes.
void SolverWorkspace_Reserve(SolverWorkspace* ws, uint64_t bytes);
// Drops every row but the last `keepBodyContacts` body-contact rows, which
// move to the front with their impulses; the solver bodies stay as they are
// (a further fill of the same island).
void SolverWorkspace_ClearRows(SolverWorkspace* ws, uint32_t keepBodyContacts);

SolverBody* SolverWorkspace_FindOrAddBody(SolverWorkspace* ws, PhysicsBody* body, bool add);
// Appends a solver body made from explicit motion (ragdoll bones).
SolverBody* SolverWorkspace_AddBody(SolverWorkspace* ws, const SolverBody& body);
void SolverWorkspace_AddBodyContact(SolverWorkspace* ws, SolverBody* a, Vec4 rA, SolverBody* b, Vec4 rB, Vec4 normal,
                                    float depth);
void SolverWorkspace_AddWorldContacts(SolverWorkspace* ws, PhysicsBody* body, SolverBody* solverBody,
                                      const ContactManifold* manifold);
// Rows of every manifold of a bone at `position`, each with the bone flag.
void SolverWorkspace_AddBoneWorldContacts(SolverWorkspace* ws, const ContactManifold* manifolds, Vec4 position,
                                          SolverBody* solverBody);
WorldContactRow* SolverWorkspace_AppendWorldContact(SolverWorkspace* ws);
TwoBodyConstraintRow* SolverWorkspace_AppendTwoBody(SolverWorkspace* ws);
OneBodyConstraintRow* SolverWorkspace_AppendOneBody(SolverWorkspace* ws);

void WorldContactRow_Setup(WorldContactRow* row, SolverBody* body, Vec4 r, Vec4 normal, float depth);

// The pose of a ragdoll bone a joint row reads.
struct RagdollJointPose {
  Vec4 rows[3];
  Vec4 position;
};
// Fills a two-body row from a joint between bones A and B; the row's settled
// flag (8) is read and updated.
void RagdollJoint_SetupRows(TwoBodyConstraintRow* row, const RagdollJointDef& joint, const RagdollJointPose& boneA,
                            SolverBody* a, const RagdollJointPose& boneB, SolverBody* b);
// The angle approximation of the joint limits.
float RagdollJoint_Angle(float y, float x);

// Effective masses: 1 / sum, or 0 when the sum is exactly 0.
float Solver_EffectiveMass(float sum);
float Solver_AxisMass(const SolverBody* s, Vec4 r, Vec4 axis, Vec4* angularTerm);
float Solver_PairAxisMass(const SolverBody* a, Vec4 rA, const SolverBody* b, Vec4 rB, Vec4 axis, Vec4* angularA,
                          Vec4* angularB);

void TwoBodyConstraintRow_Prepare(TwoBodyConstraintRow* row);
void TwoBodyConstraintRow_Solve(TwoBodyConstraintRow* row);
void OneBodyConstraintRow_Prepare(OneBodyConstraintRow* row);
void OneBodyConstraintRow_Solve(OneBodyConstraintRow* row);
void BodyContactRow_Solve(BodyContactRow* row);
void BodyContactRow_SolvePseudo(BodyContactRow* row);
void WorldContactRow_Solve(WorldContactRow* row);
void WorldContactRow_SolveBone(WorldContactRow* row);
void WorldContactRow_SolvePseudo(WorldContactRow* row);
// Prepares the constraint rows, runs the 20 passes and writes back; nothing
// when there are no rows.
void Solver_Iterate(SolverWorkspace* ws);
// The passes alone (false, nothing done, when there are no rows), and the
// write-back of the solver bodies to their bodies and bones.
bool Solver_Relax(SolverWorkspace* ws);
void Solver_WriteBack(SolverWorkspace* ws);
void PhysicsBody_ApplyPseudoVelocity(PhysicsBody* body, Vec4 pseudoLinear, Vec4 pseudoAngular);

// The island job's callback.
void Solver_SolveIsland(void* island, void* successor);
// The sleep test of a dynamic body after the island solves of a step.
void PhysicsBody_UpdateSleep(PhysicsBody* body);
