// Ragdolls: an animated model turned into simulated bones. A ragdoll is made
// from a definition ("RAGD", ragdoll_defs.h) and a posed model; each physics
// step a job integrates its bones, collides them with the static world and
// puts still ragdolls to sleep; inside the island solve its joints, its
// contacts with other ragdolls' bones and with bodies become solver rows;
// once per frame the bones are written back into the model's pose, blended
// in from the captured animation pose.
//
//   const int32_t id = RagdollDef_Spawn(def, model, position, rotation, 0.5f);
//   RagdollInstance* r = RagdollPool_GetById(id);   // null once released
//   RagdollInstance_ApplyImpulse(r, point, impulse);
//   ... RagdollPool_Release(id);
//
// Velocities are per step; rotations are rows (row k the world direction of
// local axis k).
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "physics/constraints/constraints.h"
#include "physics/world/broadphase.h"
#include "physics/world/overlap_cache.h"

class RagdollModel;
struct CarrierFrame;
struct ConvexProxyBone;
struct ContactManifold;
struct PhysicsBody;
struct PhysicsIsland;
struct RagdollDef;
struct RagdollBoneDef;
struct SolverBody;
struct SolverWorkspace;

constexpr uint32_t kRagdollPoolBlock = 16;

// Instance flags.
constexpr uint32_t kRagdollAsleep = 0x1;
constexpr uint32_t kRagdollPoseWritten = 0x2;
constexpr uint32_t kRagdollReportWorld = 0x4;
constexpr uint32_t kRagdollReportBodies = 0x8;
constexpr uint32_t kRagdollNoWorld = 0x10;
constexpr uint32_t kRagdollNoStatic = 0x20;
constexpr uint32_t kRagdollNoKinematic = 0x40;
constexpr uint32_t kRagdollNoDynamic = 0x80;
constexpr uint32_t kRagdollNoKeyframed = 0x100;
constexpr uint32_t kRagdollNoRagdolls = 0x200;
constexpr uint32_t kRagdollWakeOnTouchChange = 0x400;
constexpr uint32_t kRagdollTouchedBody = 0x800;
constexpr uint32_t kRagdollMadeFlags = 0x80 | 0x100 | 0x200 | 0x400;
constexpr uint32_t kRagdollClearedFlags = 0x7F | 0x800;

// Bone flags.
constexpr uint32_t kRagdollBoneAsleep = 0x1;
constexpr uint32_t kRagdollBoneNoWorld = 0x2;
constexpr uint32_t kRagdollBoneFullVelocity = 0x4;

// Step rules.
constexpr float kRagdollSpawnMotionShare = 0.2f;
constexpr float kRagdollRestDelay = 0.5f;
constexpr float kRagdollRestDistance = 0.002f;
constexpr float kRagdollContactSleep = 10.0f;
constexpr float kRagdollMaxLinear = 5.0f;
constexpr float kRagdollMaxAngular = 8.0f;
constexpr float kRagdollJointCoupling = 0.4f;
constexpr float kRagdollCarrierNormalY = -0.70710677f;
constexpr float kRagdollBoneFriction = 4.0f;

struct RagdollBone {
  Vec4 linearImpulse;
  Vec4 angularImpulse;
  Vec4 worldInverseInertia[3];
  Vec4 rows[3];
  Vec4 position;
  Vec4 previousPosition;
  Vec4 linearVelocity;
  Vec4 angularVelocity;
  Vec4 previousLinearVelocity;
  Vec4 previousAngularVelocity;
  ContactManifold* manifolds;
  OverlapCache overlapCache;
  Aabb box;
  float dampingBase;
  float dampingPower;
  float dampingFactor;
  const RagdollBoneDef* def;
  uint32_t flags;
};

struct RagdollImpactRecord {
  Vec4 velocity;
  Vec4 point;
  Vec4 normal;
  uint32_t material;
  uint32_t otherOwner;
  int32_t otherId;
  float speed;  // largest impact speed of this step
};

// A one-body constraint game code hangs on a bone of the instance.
struct RagdollAttachment {
  RagdollAttachment* next;
  uint32_t bone;
  OneBodyConstraint constraint;
};

struct RagdollInstance {
  RagdollModel* model = nullptr;
  const RagdollDef* def = nullptr;
  Aabb poseBox = Aabb_Empty();
  Aabb box = Aabb_Empty();
  RagdollAttachment* attachments = nullptr;
  RagdollBone* bones = nullptr;
  uint32_t boneCount = 0;
  // The current skeleton in world space: rows and position per skeleton bone.
  Vec4* skeletonRows = nullptr;  // 3 per bone
  Vec4* skeletonPositions = nullptr;
  uint32_t skeletonCount = 0;
  // Each skeleton bone relative to its parent as last seen in a local pose
  // (bones that follow their parent or keep the animation once the pose
  // holds model-space entries).
  Vec4* localRows = nullptr;  // 3 per bone
  Vec4* localPositions = nullptr;
  PhysicsIsland* island = nullptr;
  BodyList touching;
  uint32_t flags = 0;
  uint32_t owner = 999;
  float restTime = 0.0f;
  float contactTime = 0.0f;
  float age = 0.0f;
  RagdollImpactRecord impact{};
  CarrierFrame* carrier = nullptr;
  uint16_t touchingCount = 0;
  int32_t ignoredBodyId = -1;
  uint32_t collisionCategories = 0xFFFFFFFFu;
  uint32_t collisionMask = 0xFFFFFFFFu;
  Vec4* blendRows = nullptr;
  Vec4* blendPositions = nullptr;
  float blendTime = 0.0f;
  float blendDuration = 0.0f;
  uint32_t settledJoints[2] = {0, 0};
  int32_t id = -1;
  // The first solver body of the bones in the current island solve, and how
  // many bones made it into the workspace (the budget may cut the rest).
  uint32_t solverBoneBase = 0;
  uint32_t solverBoneCount = 0;
};

// ---- pool and lifetime -----------------------------------------------------------

// -1 for a missing model, a model without skeleton or with another bone
// count than the definition's mappings, or a full pool.
int32_t RagdollDef_Spawn(const RagdollDef* def, RagdollModel* model, Vec4 position, const Matrix3& rotation,
                         float blendDuration);
RagdollInstance* RagdollPool_GetById(int32_t id);
// Releases the instance and returns its id.
void RagdollPool_Release(int32_t id);
uint32_t RagdollPool_Count();
// Visits every live instance.
void RagdollPool_Walk(void (*visit)(RagdollInstance* ragdoll, void* context), void* context);
void RagdollInstance_Create(RagdollInstance* r, RagdollModel* model, const RagdollDef* def, Vec4 position,
                            const Matrix3& rotation, float blendDuration);
void RagdollInstance_Release(RagdollInstance* r);
// Hangs a one-body constraint on a bone (copied); null when out of memory.
OneBodyConstraint* RagdollInstance_AddAttachment(RagdollInstance* r, uint32_t bone, const OneBodyConstraint& c);

// ---- game operations ----------------------------------------------------------------

void RagdollInstance_ApplyImpulse(RagdollInstance* r, Vec4 point, Vec4 impulse);
// Wakes the ragdoll and adds velocity (per second) to every bone.
void RagdollInstance_AddVelocity(RagdollInstance* r, Vec4 velocity);
// Moves the whole ragdoll by `offset`: every bone with its previous
// position (its velocity stays), the skeleton, the blend-from pose and the
// boxes; the pose is written again. For a fall only just begun that must
// start where another machine's did.
void RagdollInstance_Shift(RagdollInstance* r, Vec4 offset);
uint32_t RagdollInstance_NearestBone(const RagdollInstance* r, Vec4 point);
bool RagdollInstance_IsMoving(const RagdollInstance* r);
uint32_t Ragdolls_CountAwake();
void RagdollInstance_WritePose(RagdollInstance* r);
void Ragdolls_WriteAllPoses();
void RagdollInstance_Wake(RagdollInstance* r);
// The bone's world inverse inertia from its rotation.
void RagdollBone_UpdateInertia(RagdollBone* bone);
// The box over the current and previous position grown by the rotated half
// extents.
void RagdollBone_UpdateBox(RagdollBone* bone);

// ---- the step ------------------------------------------------------------------

void RagdollInstance_Step(RagdollInstance* r);
void RagdollBone_Integrate(RagdollBone* bone);
void RagdollBone_CollideWorld(RagdollBone* bone, RagdollInstance* r);
// The bone's collision shape (a sphere, or with the box flag a capsule along
// its z axis) at centre.
ConvexProxyBone RagdollBone_Proxy(const RagdollBone* bone, Vec4 centre);
// The job of the ragdoll pass: one work item per instance.
void RagdollJob_Construct();
void RagdollJob_Run(void* item, void* successor);
void RagdollJob_Delete();

// ---- broadphase and islands ----------------------------------------------------------

void BroadphaseGrid_CollectForRagdoll(BroadphaseGrid* grid, RagdollInstance* r, const Aabb& box);
bool RagdollInstance_IgnoresBody(const RagdollInstance* r, const PhysicsBody* body);
void RagdollInstance_JoinIsland(RagdollInstance* r, PhysicsBody* body);
// Every instance whose pose box overlaps box; the array grows by 10.
struct RagdollPtrArray {
  RagdollInstance** items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
};
void RagdollPool_CollectInBox(RagdollPtrArray* array, const Aabb& box);
void RagdollPtrArray_Free(RagdollPtrArray* array);
// Puts the instance in the island's ragdoll list (ordered, once).
bool PhysicsIsland_AddRagdoll(PhysicsIsland* island, RagdollInstance* r);

// ---- island work -----------------------------------------------------------------------

// The joint's two-body row between the bones' solver bodies, with the
// settled bit of the joint; false when the joint names a missing bone or one
// the workspace lacks.
bool RagdollInstance_AddJointRow(RagdollInstance* r, SolverWorkspace* ws, uint32_t joint);
void Island_CollideRagdolls(PhysicsIsland* island, SolverWorkspace* ws);
void RagdollBone_CollideBodies(RagdollBone* bone, uint32_t boneIndex, RagdollInstance* r, SolverWorkspace* ws);
// Writes the solver's velocities and pseudo motion back into a bone.
void RagdollBone_WriteBack(RagdollBone* bone, const SolverBody& s);
// The solver body of a bone as the island solve made it.
SolverBody RagdollBone_SolverBody(RagdollBone* bone);
