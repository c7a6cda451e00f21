// Physics constraints: a point and frame of a body held to a fixed world
// frame (one-body) or to a point and frame of a second body (two-body), with
// optional swing and twist limits, breaking on anchor speed or lost health.
// Their owners keep them in the two global constraint tables; once per step
// every live constraint joins its bodies' island and is tested for breaking,
// and the island solve asks it for its solver rows.
//
//   TwoBodyConstraint c;                          // the defaults
//   TwoBodyConstraint_Load(&c, stream);           // or set c.params by hand
//   const int32_t id = ConstraintIds_Next();
//   ConstraintTable_InsertTwoBody(id, c);
//   TwoBodyConstraintNode* n = ConstraintTable_FindTwoBody(id);
//   TwoBodyConstraint_Attach(&n->constraint, point, rows, bodyA, bodyB);
//   ConstraintIds_Raise();
//   ... ConstraintTable_DestroyTwoBody(n);        // detaches first
//
// Stream of the parameters (all 4-byte words): version 0, break speed,
// health, break speed (kept), reserved, tolerance, swing limit 1, swing
// limit 2, twist limit, options. A version other than 0 leaves the defaults.
// One-body data: parameters, u32 0 (else the reader stops), u32 0 (then
// attachment rows 3x3 f32 and anchor 3 f32), world point 3 f32, world frame
// 3x3 f32. Two-body data: parameters, u32 0, u32 0 + attachment A, u32 0 +
// attachment B. Body ids are not stored.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"
#include "physics/world/physics_world.h"

class ChunkReader;
struct SolverBody;
struct SolverWorkspace;
struct OneBodyConstraintRow;
struct TwoBodyConstraintRow;

constexpr float kConstraintPi = 3.14159265358979f;
constexpr float kConstraintMinLimit = 0.024543693f;  // pi / 128
constexpr uint32_t kConstraintBuckets = 32;

// Options.
constexpr uint32_t kConstraintBreakable = 0x1;
constexpr uint32_t kConstraintSwing1 = 0x2;
constexpr uint32_t kConstraintSwing2 = 0x4;
constexpr uint32_t kConstraintTwist = 0x8;
constexpr uint32_t kConstraintElliptical = 0x10;
constexpr uint32_t kConstraintHealth = 0x20;
// State.
constexpr uint32_t kConstraintBroken = 0x1;
constexpr uint32_t kConstraintAttached = 0x2;
constexpr uint32_t kConstraintSettled = 0x4;

struct ConstraintParams {
  float health = 0.0f;
  float breakSpeed = 20.0f;
  float reserved = 0.0f;
  float tolerance = 0.001f;
  float swingLimit1 = kConstraintPi;
  float swingLimit2 = kConstraintPi;
  float twistLimit = kConstraintPi;
  uint32_t options = 0;
};

// The part both kinds share; a body's constraint links point at it.
struct ConstraintBase {
  ConstraintParams params;
  uint32_t state = kConstraintSettled;
};

struct ConstraintAttachment {
  Vec4 rows[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};  // the frame in the body's axes
  Vec4 localAnchor{0, 0, 0, 0};
  int32_t bodyId = -1;
};

struct OneBodyConstraint : ConstraintBase {
  ConstraintAttachment attachment;
  Vec4 worldPoint{0, 0, 0, 0};
  Vec4 worldFrame[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
};

struct TwoBodyConstraint : ConstraintBase {
  ConstraintAttachment a;
  ConstraintAttachment b;
};

// ---- parameters and attachments ---------------------------------------------

void ConstraintParams_Save(const ConstraintParams& params, ChunkReader* stream);
// False when the stream ran short; a version other than 0 reads nothing
// more and answers true with the defaults left.
bool ConstraintParams_Load(ConstraintParams* params, ChunkReader* stream);
// The angle measure of the limit rows: 0 for y = 0, x = 1, rising to
// 100/101 pi for y = 0, x = -1, fading to 0 for short vectors.
float Constraint_Angle(float y, float x);

void ConstraintAttachment_Set(ConstraintAttachment* attachment, Vec4 worldPoint, const Vec4 worldRows[3],
                              int32_t bodyId);
void ConstraintAttachment_Link(ConstraintAttachment* attachment, ConstraintBase* constraint);

// ---- one-body ---------------------------------------------------------------

void OneBodyConstraint_Attach(OneBodyConstraint* c, Vec4 worldPoint, const Vec4 worldRows[3], int32_t bodyId);
void OneBodyConstraint_SetBody(OneBodyConstraint* c, int32_t bodyId);
void OneBodyConstraint_Detach(OneBodyConstraint* c);
void OneBodyConstraint_Save(const OneBodyConstraint& c, ChunkReader* stream);
// Constructs c with the defaults and reads its data; false when the stream
// ran short (what was read is kept).
bool OneBodyConstraint_Load(OneBodyConstraint* c, ChunkReader* stream);
// The step's pass of one constraint: joins its body's island, wakes it,
// tests for breaking, marks settled. The key orders it in the island (its
// table id).
void OneBodyConstraint_Update(OneBodyConstraint* c, uint32_t key = 0);
// Fills the row for the solver body of the constraint's body.
void OneBodyConstraint_SetupRow(OneBodyConstraint* c, OneBodyConstraintRow* row, SolverBody* solverBody);
// The same for an explicit pose (ragdoll bones): rotation rows and centre.
void OneBodyConstraint_SetupRowAt(OneBodyConstraint* c, OneBodyConstraintRow* row, SolverBody* solverBody,
                                  const Vec4 rows[3], Vec4 centre);

// ---- two-body ---------------------------------------------------------------

void TwoBodyConstraint_Attach(TwoBodyConstraint* c, Vec4 worldPoint, const Vec4 worldRows[3], int32_t bodyA,
                              int32_t bodyB);
void TwoBodyConstraint_SetBodyA(TwoBodyConstraint* c, int32_t bodyId);
void TwoBodyConstraint_SetBodyB(TwoBodyConstraint* c, int32_t bodyId);
void TwoBodyConstraint_Detach(TwoBodyConstraint* c);
void TwoBodyConstraint_Save(const TwoBodyConstraint& c, ChunkReader* stream);
bool TwoBodyConstraint_LoadData(TwoBodyConstraint* c, ChunkReader* stream);
bool TwoBodyConstraint_Load(TwoBodyConstraint* c, ChunkReader* stream);
void TwoBodyConstraint_Update(TwoBodyConstraint* c);
// Appends and fills the constraint's row when it is attached and both
// bodies live (asleep bodies are kept awake); false when it adds nothing.
bool TwoBodyConstraint_AddRows(TwoBodyConstraint* c, SolverWorkspace* workspace);
// The row of the constraint between the two solver bodies.
void TwoBodyConstraint_SetupRows(TwoBodyConstraint* c, TwoBodyConstraintRow* row, SolverBody* a, SolverBody* b);

// ---- the tables -------------------------------------------------------------

struct OneBodyConstraintNode {
  OneBodyConstraintNode* next;
  int32_t id;
  OneBodyConstraint constraint;
};
struct TwoBodyConstraintNode {
  TwoBodyConstraintNode* next;
  int32_t id;
  TwoBodyConstraint constraint;
};

// Copies the constraint into a new node under id (links of an attached
// constraint move to the copy) and answers its bucket; answers 32 (the
// table size) when the id is present already or memory runs out.
uint32_t ConstraintTable_InsertOneBody(int32_t id, const OneBodyConstraint& c);
uint32_t ConstraintTable_InsertTwoBody(int32_t id, const TwoBodyConstraint& c);
OneBodyConstraintNode* ConstraintTable_FindOneBody(int32_t id);
TwoBodyConstraintNode* ConstraintTable_FindTwoBody(int32_t id);
// Detaches, unlinks and frees the node.
void ConstraintTable_DestroyOneBody(OneBodyConstraintNode* node);
void ConstraintTable_DestroyTwoBody(TwoBodyConstraintNode* node);
uint32_t ConstraintTable_OneBodyCount();
uint32_t ConstraintTable_TwoBodyCount();
// The first node of a bucket (walks).
OneBodyConstraintNode* ConstraintTable_OneBodyBucket(uint32_t bucket);
TwoBodyConstraintNode* ConstraintTable_TwoBodyBucket(uint32_t bucket);
// The global id counter: the next id to use, raised after a successful
// insert; reset to 0 with the world.
int32_t ConstraintIds_Next();
void ConstraintIds_Raise();

void OneBodyConstraints_Clear();
void TwoBodyConstraints_Clear();
// Once per step: broken constraints leave their tables, then every
// constraint updates.
void Constraints_StepUpdate();

// The island list nodes that carry constraints (one-body: the island's
// ordered list, keyed by id; two-body: its listB).
struct ConstraintIslandNode {
  PhysicsIslandEntry link;
  void* constraint;
};
