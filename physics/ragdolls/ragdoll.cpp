/*
 * Keeps the pool of ragdoll instances and turns a model's animated skeleton into physics bones and
 * back. Spawning poses the model twice, one step apart, and takes the bones' places and velocities
 * from the two skeletons. Writing the pose goes the other way: it rebuilds the skeleton from the
 * bones, moves the model to the root bone and stores world transforms in its pose. Rotations are
 * held as three rows, the local axes in world space, and bone velocities as displacement per step.
 * An instance owns its arrays, attachments and contact lists, which must be released before its id
 * returns to the pool.
 */
#include "physics/ragdolls/ragdoll.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "foundation/containers/id_pool.h"
#include "foundation/math/quat.h"
#include "foundation/memory/heap.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/contacts/contact_manifold.h"
#include "physics/ragdolls/ragdoll_model.h"
#include "physics/ragdolls/ragdoll_math.h"
#include "physics/solver/solver_vec.h"
#include "physics/world/physics_pending.h"
#include "physics/world/physics_world.h"

RagdollModel::~RagdollModel() = default;

namespace {
// The pool is set up on first use, so the functions below must reach it through here and not keep
// it themselves.
IdPool& RagdollPoolInstance() {
  static IdPool pool;
  static bool made = false;
  if (!made) {
    IdPool_Init(&pool, IdPool_TypeOf<RagdollInstance>(), kRagdollPoolBlock);
    made = true;
  }
  return pool;
}

void RagdollFreeAttachments(RagdollInstance* r) {
  RagdollAttachment* a = r->attachments;
  while (a) {
    // The link is read first because the node is gone after Heap_Free, and the constraint is
    // detached while its memory still exists.
    RagdollAttachment* next = a->next;
    OneBodyConstraint_Detach(&a->constraint);
    a->~RagdollAttachment();
    Heap_Free(a);
    a = next;
  }
  r->attachments = nullptr;
}

// Leaves the array pointers null and both counts zero, so a second call finds nothing to free and
// loops over the bones or the skeleton do nothing.
void RagdollFreeArrays(RagdollInstance* r) {
  if (r->bones) {
    for (uint32_t i = 0; i < r->boneCount; ++i) {
      // The manifold list and the overlap cache are emptied by hand while the bone is still alive;
      // its destructor comes after.
      ContactManifold_FreeList(&r->bones[i].manifolds);
      OverlapCache_Clear(&r->bones[i].overlapCache);
      r->bones[i].~RagdollBone();
    }
    AlignedFree(r->bones);
  }
  r->bones = nullptr;
  r->boneCount = 0;
  AlignedFree(r->skeletonRows);
  AlignedFree(r->skeletonPositions);
  AlignedFree(r->blendRows);
  AlignedFree(r->blendPositions);
  AlignedFree(r->localRows);
  AlignedFree(r->localPositions);
  r->skeletonRows = r->skeletonPositions = r->blendRows = r->blendPositions = nullptr;
  r->localRows = r->localPositions = nullptr;
  r->skeletonCount = 0;
}

Vec4* RagdollAllocVec4(uint32_t n) {
  // Null also means "nothing asked for", so a caller has to look at n before taking null as a
  // failed allocation.
  if (n == 0) return nullptr;
  return static_cast<Vec4*>(AlignedAlloc(uint64_t(n) * sizeof(Vec4), 16));
}

// The world transform of the model as rows and position.
void RagdollModelFrame(const RagdollModel* model, Vec4 rows[3], Vec4* position) {
  Matrix3 m;
  model->GetTransform(position, &m);
  RagdollMath_RowsFromColumns(m, rows);
}

// The world transform of every skeleton bone from the model's pose: bone 0
// and every bone of a model-space pose relative to the model, the others
// composed on their parent (a parent that does not come first is taken as
// the model).
void RagdollCaptureSkeleton(const RagdollModel* model, uint32_t count, Vec4* rows, Vec4* positions, Vec4 shift) {
  Vec4 mr[3], mp;
  RagdollModelFrame(model, mr, &mp);
  // Only the model frame is shifted; bones composed on a parent inherit the shift through it.
  mp = SVec_Add(mp, shift);
  const bool modelSpace = model->PoseIsModelSpace();
  for (uint32_t i = 0; i < count; ++i) {
    Vec4 p;
    Quat q;
    model->GetPoseBone(i, &p, &q);
    Vec4 local[3];
    RagdollMath_RowsFromQuat(q, local);
    const int32_t parent = model->BoneParent(i);
    // The parent's transform is read back from the output arrays, so it must have been written
    // earlier in this loop. Entries of a model-space pose already include their parents and must
    // not be composed again.
    const bool onParent = !modelSpace && i > 0 && parent >= 0 && uint32_t(parent) < i;
    const Vec4* pr = onParent ? &rows[3 * parent] : mr;
    const Vec4 pp = onParent ? positions[parent] : mp;
    RagdollMath_Compose(local, pr, &rows[3 * i]);
    // p is given in the parent's axes, so it is turned by the parent's rows and not by the bone's
    // own.
    positions[i] = SVec_Add(pp, RagdollMath_Apply(pr, p));
  }
}

// Local transforms of every bone relative to its parent (the model for
// roots), used for bones that follow their parent or keep the animation once
// the pose holds model-space entries.
void RagdollCaptureLocals(RagdollInstance* r) {
  Vec4 mr[3], mp;
  // Roots are measured against the model's present transform, so this has to run before the model
  // is moved away from where the skeleton was captured.
  RagdollModelFrame(r->model, mr, &mp);
  for (uint32_t i = 0; i < r->skeletonCount; ++i) {
    const int32_t parent = r->model->BoneParent(i);
    const bool onParent = i > 0 && parent >= 0 && uint32_t(parent) < i;
    const Vec4* pr = onParent ? &r->skeletonRows[3 * parent] : mr;
    const Vec4 pp = onParent ? r->skeletonPositions[parent] : mp;
    RagdollMath_Relative(&r->skeletonRows[3 * i], pr, &r->localRows[3 * i]);
    r->localPositions[i] = SVec_MulRows(pr, SVec_Sub(r->skeletonPositions[i], pp));
  }
}

// fmin and fmax return the other operand when one is NaN, so a NaN coordinate leaves that side of
// the box as it was.
void RagdollBoxAdd(Aabb* box, Vec4 p) {
  box->minX = std::fmin(box->minX, p.x);
  box->maxX = std::fmax(box->maxX, p.x);
  box->minY = std::fmin(box->minY, p.y);
  box->maxY = std::fmax(box->maxY, p.y);
  box->minZ = std::fmin(box->minZ, p.z);
  box->maxZ = std::fmax(box->maxZ, p.z);
}

// context is a pair on the stack of RagdollPool_Walk and is valid only while that walk runs.
void RagdollWalkThunk(void* element, int32_t, void* context) {
  auto* pair = static_cast<std::pair<void (*)(RagdollInstance*, void*), void*>*>(context);
  pair->first(static_cast<RagdollInstance*>(element), pair->second);
}
}  // namespace

// ---- math shared by the ragdoll files -------------------------------------------------

void RagdollMath_RowsFromColumns(const Matrix3& m, Vec4 rows[3]) {
  // Column k becomes row k, which makes each row a local axis in world space. A quarter turn about
  // z gives (0,1,0), (-1,0,0) and (0,0,1).
  for (int k = 0; k < 3; ++k) rows[k] = Vec4{m.m[0][k], m.m[1][k], m.m[2][k], 0.0f};
}

void RagdollMath_ColumnsFromRows(const Vec4 rows[3], Matrix3* m) {
  for (int k = 0; k < 3; ++k) {
    m->m[0][k] = rows[k].x;
    m->m[1][k] = rows[k].y;
    m->m[2][k] = rows[k].z;
  }
}

void RagdollMath_RowsFromQuat(const Quat& q, Vec4 rows[3]) {
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  RagdollMath_RowsFromColumns(m, rows);
}

Quat RagdollMath_QuatFromRows(const Vec4 rows[3]) {
  Matrix3 m;
  RagdollMath_ColumnsFromRows(rows, &m);
  Quat q;
  Matrix3_ToQuat(&q, m);
  // Rows that went through several compositions carry rounding error, so the quaternion is brought
  // back to unit length.
  Quat_Normalize(&q);
  return q;
}

void RagdollMath_RowsFromMatrix(const Matrix3& rowMatrix, Vec4 rows[3]) {
  // No transpose here, unlike RagdollMath_RowsFromColumns: the source matrix already has the axes
  // in its rows.
  for (int k = 0; k < 3; ++k) rows[k] = Vec4{rowMatrix.m[k][0], rowMatrix.m[k][1], rowMatrix.m[k][2], 0.0f};
}

// Local to world: the three axes weighted by v and summed, with w set to zero. With the rows of a
// quarter turn about z, (1,0,0) becomes (0,1,0).
Vec4 RagdollMath_Apply(const Vec4 rows[3], Vec4 v) {
  return Vec4{v.x * rows[0].x + v.y * rows[1].x + v.z * rows[2].x, v.x * rows[0].y + v.y * rows[1].y + v.z * rows[2].y,
              v.x * rows[0].z + v.y * rows[1].z + v.z * rows[2].z, 0.0f};
}

void RagdollMath_Compose(const Vec4 local[3], const Vec4 parent[3], Vec4 out[3]) {
  // The temporary allows out to be the same array as local or parent.
  Vec4 tmp[3];
  for (int k = 0; k < 3; ++k) tmp[k] = RagdollMath_Apply(parent, local[k]);
  for (int k = 0; k < 3; ++k) out[k] = tmp[k];
}

// Undoes RagdollMath_Compose as long as the parent's rows are orthonormal, since the transpose
// then equals the inverse.
void RagdollMath_Relative(const Vec4 world[3], const Vec4 parent[3], Vec4 out[3]) {
  Vec4 tmp[3];
  for (int k = 0; k < 3; ++k) tmp[k] = SVec_MulRows(parent, world[k]);
  for (int k = 0; k < 3; ++k) out[k] = tmp[k];
}

void RagdollMath_WorldInertia(const Vec4 rows[3], Vec4 localInverse, Vec4 out[3]) {
  // I = R^T diag(d) R with R's rows the local axes.
  const float d[3] = {localInverse.x, localInverse.y, localInverse.z};
  for (int i = 0; i < 3; ++i) {
    float row[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      // Indexing from x relies on x, y and z lying next to one another in Vec4. With rows (0,1,0),
      // (-1,0,0), (0,0,1) and d = (2,3,4) the result has the diagonal 3, 2, 4: the local x value
      // ends up on world y.
      const float* a = &rows[k].x;
      for (int j = 0; j < 3; ++j) row[j] += a[i] * d[k] * a[j];
    }
    out[i] = Vec4{row[0], row[1], row[2], 0.0f};
  }
}

// ---- pool and lifetime --------------------------------------------------------------

int32_t RagdollDef_Spawn(const RagdollDef* def, RagdollModel* model, Vec4 position, const Matrix3& rotation,
                         float blendDuration) {
  if (!def || !model || !model->HasSkeleton()) return -1;
  // The skeleton arrays and def->mappings hold mappingCount entries but are indexed by the model's
  // bone numbers, so the two counts must agree.
  if (model->BoneCount() != def->mappingCount) return -1;
  IdPool& pool = RagdollPoolInstance();
  const int32_t id = IdPool_Allocate(&pool);
  if (id < 0) return -1;
  RagdollInstance* r = static_cast<RagdollInstance*>(IdPool_Lookup(&pool, id));
  r->id = id;
  // Creation reports no failure: when it finds no memory the id is still returned, for an instance
  // with no bones.
  RagdollInstance_Create(r, model, def, position, rotation, blendDuration);
  return id;
}

RagdollInstance* RagdollPool_GetById(int32_t id) {
  return static_cast<RagdollInstance*>(IdPool_Lookup(&RagdollPoolInstance(), id));
}

void RagdollPool_Release(int32_t id) {
  RagdollInstance* r = RagdollPool_GetById(id);
  if (!r) return;
  // The instance gives up what it owns while its id still resolves. Pointers to it or to its
  // attachment constraints must not be used afterwards.
  RagdollInstance_Release(r);
  IdPool_Release(&RagdollPoolInstance(), id);
}

uint32_t RagdollPool_Count() {
  uint32_t n = 0;
  RagdollPool_Walk([](RagdollInstance*, void* c) { ++*static_cast<uint32_t*>(c); }, &n);
  return n;
}

void RagdollPool_Walk(void (*visit)(RagdollInstance*, void*), void* context) {
  std::pair<void (*)(RagdollInstance*, void*), void*> pair{visit, context};
  IdPool_Walk(&RagdollPoolInstance(), &RagdollWalkThunk, &pair);
}

void RagdollPool_Reset() {
  // The instances are released first, while the pool can still be walked.
  RagdollPool_Walk([](RagdollInstance* r, void*) { RagdollInstance_Release(r); }, nullptr);
  IdPool_Shutdown(&RagdollPoolInstance());
}

void RagdollInstance_Create(RagdollInstance* r, RagdollModel* model, const RagdollDef* def, Vec4 position,
                            const Matrix3& rotation, float blendDuration) {
  // Release looks at the carrier, attachment and array pointers, so these must be null or owned by
  // the instance on entry. A reused instance drops its old contents here.
  RagdollInstance_Release(r);
  r->model = model;
  r->def = def;
  r->carrier = nullptr;
  r->island = nullptr;
  r->flags = (r->flags & ~kRagdollClearedFlags) | kRagdollMadeFlags;
  r->ignoredBodyId = -1;
  r->collisionCategories = r->collisionMask = 0xFFFFFFFFu;
  r->blendDuration = blendDuration;
  r->blendTime = r->contactTime = r->age = r->restTime = 0.0f;
  r->owner = kPhysicsOwnerNone;
  r->touchingCount = 0;
  r->settledJoints[0] = r->settledJoints[1] = 0;
  r->impact = RagdollImpactRecord{};
  r->poseBox = r->box = Aabb_Empty();

  const uint32_t n = def->mappingCount;
  r->skeletonRows = RagdollAllocVec4(3 * n);
  r->skeletonPositions = RagdollAllocVec4(n);
  r->localRows = RagdollAllocVec4(3 * n);
  r->localPositions = RagdollAllocVec4(n);
  Vec4* second = RagdollAllocVec4(4 * n);
  void* boneMem = def->boneCount ? AlignedAlloc(uint64_t(def->boneCount) * sizeof(RagdollBone), 16) : nullptr;
  // A null pointer counts as failure only where something was asked for. r->bones is still null at
  // this point, so the cleanup runs no destructors on raw memory.
  if ((n && (!r->skeletonRows || !r->skeletonPositions || !r->localRows || !r->localPositions || !second)) ||
      (def->boneCount && !boneMem)) {
    // Without memory the instance stays without arrays (and without bones).
    AlignedFree(second);
    AlignedFree(boneMem);
    RagdollFreeArrays(r);
    return;
  }
  r->skeletonCount = n;

  const float h = kPhysicsStepLength;
  // The first pose fixes where the bones start, the second, one step later, how fast they move.
  // Both are evaluated from the same given transform, so the travel of the model itself is added
  // as a shift to the second.
  model->SetTransform(position, rotation);
  model->Update(0.0f);
  model->Evaluate();
  RagdollCaptureSkeleton(model, n, r->skeletonRows, r->skeletonPositions, Vec4{0, 0, 0, 0});
  RagdollCaptureLocals(r);
  model->SetTransform(position, rotation);
  model->Update(h);
  model->Evaluate();
  Vec4 velocity{0, 0, 0, 0};
  // The owner's velocity is preferred and the root's is the fallback. The reset gives zero
  // whatever a failed call left in the variable.
  if (!model->GetOwnerVelocity(&velocity) && !model->GetRootVelocity(&velocity)) velocity = Vec4{0, 0, 0, 0};
  Vec4* secondRows = second;
  Vec4* secondPositions = second + 3 * n;
  RagdollCaptureSkeleton(model, n, secondRows, secondPositions, SVec_Scale(velocity, h));

  const float s = Physics_GetTimeScale();
  r->bones = static_cast<RagdollBone*>(boneMem);
  r->boneCount = def->boneCount;
  for (uint32_t k = 0; k < def->boneCount; ++k) {
    RagdollBone* b = new (&r->bones[k]) RagdollBone();
    const RagdollBoneDef& bd = def->bones[k];
    b->def = &bd;
    b->manifolds = nullptr;
    b->flags = 0;
    // A bone number outside the skeleton falls back to the root, which keeps the array accesses
    // below in range.
    const uint32_t sk = bd.skeletonBone < n ? bd.skeletonBone : 0;
    Vec4 local[3];
    RagdollMath_RowsFromMatrix(bd.rotation, local);
    if (n) {
      RagdollMath_Compose(local, &r->skeletonRows[3 * sk], b->rows);
      // bd.position is an offset in the physics bone's own axes, so the rows must be composed
      // before it can be applied.
      b->position = SVec_Add(r->skeletonPositions[sk], RagdollMath_Apply(b->rows, bd.position));
      Vec4 rows2[3];
      RagdollMath_Compose(local, &secondRows[3 * sk], rows2);
      const Vec4 p2 = SVec_Add(secondPositions[sk], RagdollMath_Apply(rows2, bd.position));
      // The difference is not divided by h, because velocities are kept as displacement per step.
      // A bone that moves 0.1 units between the poses gets 0.1 times the spawn share.
      b->linearVelocity = SVec_Scale(SVec_Sub(p2, b->position), kRagdollSpawnMotionShare);
    } else {
      for (int i = 0; i < 3; ++i) b->rows[i] = local[i];
      b->position = position;
      b->linearVelocity = Vec4{0, 0, 0, 0};
    }
    b->angularVelocity = Vec4{0, 0, 0, 0};
    b->previousLinearVelocity = b->linearVelocity;
    b->previousAngularVelocity = b->angularVelocity;
    // Places the bone one scaled step back along its velocity. RagdollBone_UpdateBox reads this,
    // so it must be set before the box is built.
    b->previousPosition = SVec_Sub(b->position, SVec_Scale(b->linearVelocity, s));
    b->linearImpulse = b->angularImpulse = Vec4{0, 0, 0, 0};
    b->dampingBase = 1.0f - bd.linearDamping;
    b->dampingPower = 1.0f;
    b->dampingFactor = b->dampingBase;
    RagdollBone_UpdateInertia(b);
    RagdollBone_UpdateBox(b);
  }
  AlignedFree(second);
  if (blendDuration > 0.0f && n) {
    r->blendRows = RagdollAllocVec4(3 * n);
    r->blendPositions = RagdollAllocVec4(n);
    // The blend needs both copies; if either is missing the ragdoll goes on without one. They are
    // taken before the pose is written, because that overwrites the skeleton arrays.
    if (r->blendRows && r->blendPositions) {
      std::memcpy(r->blendRows, r->skeletonRows, sizeof(Vec4) * 3 * n);
      std::memcpy(r->blendPositions, r->skeletonPositions, sizeof(Vec4) * n);
    } else {
      AlignedFree(r->blendRows);
      AlignedFree(r->blendPositions);
      r->blendRows = r->blendPositions = nullptr;
    }
  }
  r->box = Aabb_Empty();
  for (uint32_t k = 0; k < r->boneCount; ++k) Aabb_AddBox(&r->box, r->bones[k].box);
  // RagdollInstance_WritePose may skip a sleeping ragdoll whose pose is marked as written, so both
  // flags are cleared before the first write.
  r->flags &= ~(kRagdollAsleep | kRagdollPoseWritten);
  r->restTime = 0.0f;
  RagdollInstance_WritePose(r);
}

// Pointers are cleared as their contents go, so a second call is harmless. The model and the
// definition are only forgotten, not freed.
void RagdollInstance_Release(RagdollInstance* r) {
  if (r->carrier) {
    CarrierFrame_DropUse(r->carrier);
    r->carrier = nullptr;
  }
  RagdollFreeAttachments(r);
  BodyList_Free(&r->touching);
  RagdollFreeArrays(r);
  r->model = nullptr;
  r->def = nullptr;
  r->island = nullptr;
}

// Stores a copy of c at the head of the list and returns a pointer to that copy, or null without
// memory. The instance keeps ownership, so the pointer ends with the instance's release.
OneBodyConstraint* RagdollInstance_AddAttachment(RagdollInstance* r, uint32_t bone, const OneBodyConstraint& c) {
  void* mem = Heap_Alloc(sizeof(RagdollAttachment));
  if (!mem) return nullptr;
  RagdollAttachment* a = new (mem) RagdollAttachment();
  a->bone = bone;
  a->constraint = c;
  a->next = r->attachments;
  r->attachments = a;
  return &a->constraint;
}

// ---- game operations ------------------------------------------------------------

void RagdollInstance_Wake(RagdollInstance* r) {
  r->flags &= ~(kRagdollAsleep | kRagdollPoseWritten);
  // With the rest time back at zero RagdollInstance_IsMoving answers true at once.
  r->restTime = 0.0f;
  r->touchingCount = 0;
}

// Compares squared distances to the bone positions; on a tie the lower index wins. Without bones
// it returns 0, which is not a valid index then, so the caller checks boneCount first.
uint32_t RagdollInstance_NearestBone(const RagdollInstance* r, Vec4 point) {
  uint32_t best = 0;
  float bestSq = 0.0f;
  for (uint32_t i = 0; i < r->boneCount; ++i) {
    const float d = SVec_LengthSq(SVec_Sub(r->bones[i].position, point));
    if (i == 0 || d < bestSq) {
      best = i;
      bestSq = d;
    }
  }
  return best;
}

void RagdollInstance_ApplyImpulse(RagdollInstance* r, Vec4 point, Vec4 impulse) {
  RagdollInstance_Wake(r);
  if (!r->boneCount) return;
  RagdollBone* b = &r->bones[RagdollInstance_NearestBone(r, point)];
  const float h = Physics_World()->stepLength;
  // Scaling by the step length turns the change into displacement per step. An impulse of 10 with
  // a step of 0.02 gives 0.2, and an inverse mass of 0.5 then adds 0.1 to the linear velocity.
  const Vec4 j = SVec_Scale(impulse, h);
  b->linearVelocity = SVec_MulAdd(b->linearVelocity, j, b->def->inverseMass);
  // The lever arm from the bone's position to the point gives the spin; an impulse through the
  // position itself adds none.
  const Vec4 rr = SVec_Sub(point, b->position);
  b->angularVelocity = SVec_Add(b->angularVelocity, SVec_MulRows(b->worldInverseInertia, SVec_Cross(rr, j)));
}

void RagdollInstance_AddVelocity(RagdollInstance* r, Vec4 velocity) {
  RagdollInstance_Wake(r);
  // Converted to displacement per step like the stored velocities: 5 units per second with a step
  // of 0.02 adds 0.1 to all bones alike, so the ragdoll gains no spin or stretch.
  const Vec4 step = SVec_Scale(velocity, Physics_World()->stepLength);
  for (uint32_t i = 0; i < r->boneCount; ++i) r->bones[i].linearVelocity = SVec_Add(r->bones[i].linearVelocity, step);
}

void RagdollInstance_Shift(RagdollInstance* r, Vec4 offset) {
  offset.w = 0.0f;
  for (uint32_t i = 0; i < r->boneCount; ++i) {
    RagdollBone* b = &r->bones[i];
    b->position = SVec_Add(b->position, offset);
    // The previous position moves along, otherwise the swept box would stretch from the old place
    // to the new one.
    b->previousPosition = SVec_Add(b->previousPosition, offset);
    RagdollBone_UpdateBox(b);
  }
  for (uint32_t i = 0; i < r->skeletonCount; ++i) {
    if (r->skeletonPositions) r->skeletonPositions[i] = SVec_Add(r->skeletonPositions[i], offset);
    // The start of a running blend moves too, or the pose would be drawn back towards the old
    // place.
    if (r->blendPositions) r->blendPositions[i] = SVec_Add(r->blendPositions[i], offset);
  }
  r->box = Aabb_Empty();
  for (uint32_t i = 0; i < r->boneCount; ++i) Aabb_AddBox(&r->box, r->bones[i].box);
  RagdollInstance_WritePose(r);
}

bool RagdollInstance_IsMoving(const RagdollInstance* r) {
  // The comparison with zero is exact: once some rest time has built up the ragdoll counts as not
  // moving, even while still awake.
  return !(r->flags & kRagdollAsleep) && r->restTime == 0.0f;
}

uint32_t Ragdolls_CountAwake() {
  uint32_t n = 0;
  RagdollPool_Walk(
      [](RagdollInstance* r, void* c) {
        if (!(r->flags & kRagdollAsleep)) ++*static_cast<uint32_t*>(c);
      },
      &n);
  return n;
}

void RagdollBone_UpdateInertia(RagdollBone* b) {
  // The result depends on the rows, so it has to be recomputed after they change.
  RagdollMath_WorldInertia(b->rows, b->def->localInverseInertia, b->worldInverseInertia);
}

void RagdollBone_UpdateBox(RagdollBone* b) {
  const Vec4 e = b->def->halfExtents;
  // The half extents rotated into world axes.
  const float ex = std::fabs(b->rows[0].x) * e.x + std::fabs(b->rows[1].x) * e.y + std::fabs(b->rows[2].x) * e.z;
  const float ey = std::fabs(b->rows[0].y) * e.x + std::fabs(b->rows[1].y) * e.y + std::fabs(b->rows[2].y) * e.z;
  const float ez = std::fabs(b->rows[0].z) * e.x + std::fabs(b->rows[1].z) * e.y + std::fabs(b->rows[2].z) * e.z;
  // Covers the way from the previous to the present position, using the present rotation for both
  // ends. Positions x 4 and 5 with an extent of 0.5 give 3.5 to 5.5.
  const Vec4 a = b->position, p = b->previousPosition;
  b->box = Aabb{std::fmin(a.x, p.x) - ex, std::fmax(a.x, p.x) + ex, std::fmin(a.y, p.y) - ey,
                std::fmax(a.y, p.y) + ey, std::fmin(a.z, p.z) - ez, std::fmax(a.z, p.z) + ez};
}

void RagdollInstance_WritePose(RagdollInstance* r) {
  RagdollModel* model = r->model;
  if (!model || !r->def || !r->skeletonCount) return;
  const bool asleep = (r->flags & kRagdollAsleep) != 0;
  float carrierMoveSq = 0.0f;
  if (r->carrier) carrierMoveSq = SVec_LengthSq(SVec_Sub(r->carrier->centre, r->carrier->previousCentre));
  // A sleeping ragdoll is written once and then skipped, unless its carrier's centre moved by
  // 0.001 units or more since its previous one; the limit is on the squared distance.
  if (asleep && carrierMoveSq < 1e-6f && (r->flags & kRagdollPoseWritten)) return;
  r->flags &= ~kRagdollPoseWritten;

  const RagdollDef* def = r->def;
  const uint32_t n = r->skeletonCount;
  float u = 1.0f;
  bool blending = r->blendRows && r->blendPositions;
  // The blend arrays exist only for a duration above zero, so the division below is never by zero.
  // Once the time is up they are freed, and later calls use the physics pose alone.
  if (blending && r->blendTime >= r->blendDuration) {
    AlignedFree(r->blendRows);
    AlignedFree(r->blendPositions);
    r->blendRows = r->blendPositions = nullptr;
    blending = false;
  }
  // Runs from 0, the skeleton captured at spawn, towards 1, the physics pose: 0.125 of a 0.5
  // duration gives 0.25.
  if (blending) u = r->blendTime / r->blendDuration;

  // The new skeleton: bones carried by physics bones first, then the others
  // under their parents in skeleton order.
  const bool poseLocal = !model->PoseIsModelSpace();
  Vec4 mr[3], mp;
  // Read before the model is moved further down, because bones without a usable parent hang from
  // the old frame.
  RagdollModelFrame(model, mr, &mp);
  for (uint32_t i = 0; i < n; ++i) {
    const RagdollBoneMapping& m = def->mappings[i];
    Vec4* rows = &r->skeletonRows[3 * i];
    // An index of boneCount or more means that no physics bone carries this skeleton bone, and it
    // is composed from a local transform instead.
    if (m.boneIndex < r->boneCount) {
      const RagdollBone& b = r->bones[m.boneIndex];
      Vec4 local[3];
      RagdollMath_RowsFromMatrix(m.localRotation, local);
      RagdollMath_Compose(local, b.rows, rows);
      // The offset is in the skeleton bone's own axes, so the new rows are used and not those of
      // the physics bone.
      r->skeletonPositions[i] = SVec_Add(b.position, RagdollMath_Apply(rows, m.localOffset));
      continue;
    }
    Vec4 local[3], lp;
    // A parent-relative pose refreshes the stored locals. Once the pose holds the world transforms
    // written below it can no longer supply locals, and the last stored ones are used.
    if (poseLocal) {
      Quat q;
      model->GetPoseBone(i, &lp, &q);
      RagdollMath_RowsFromQuat(q, local);
      for (int k = 0; k < 3; ++k) r->localRows[3 * i + k] = local[k];
      r->localPositions[i] = lp;
    } else {
      for (int k = 0; k < 3; ++k) local[k] = r->localRows[3 * i + k];
      lp = r->localPositions[i];
    }
    const int32_t parent = model->BoneParent(i);
    // This single pass in index order relies on a parent having the lower index; its new transform
    // is then already in the skeleton arrays.
    const bool onParent = i > 0 && parent >= 0 && uint32_t(parent) < i;
    const Vec4* pr = onParent ? &r->skeletonRows[3 * parent] : mr;
    const Vec4 pp = onParent ? r->skeletonPositions[parent] : mp;
    RagdollMath_Compose(local, pr, rows);
    r->skeletonPositions[i] = SVec_Add(pp, RagdollMath_Apply(pr, lp));
  }

  // The model goes to the root bone; every entry becomes relative to it.
  Matrix3 rootColumns;
  RagdollMath_ColumnsFromRows(&r->skeletonRows[0], &rootColumns);
  // skeletonCount was checked to be nonzero at the top, so entry 0 exists.
  model->SetTransform(r->skeletonPositions[0], rootColumns);
  const Vec4* root = &r->skeletonRows[0];
  const Vec4 rootPos = r->skeletonPositions[0];
  r->poseBox = Aabb_Empty();
  Aabb localBox = Aabb_Empty();
  // The pose holds each bone's world transform (the flag below says so to
  // every reader: the skinning takes bone 0 as the model's world matrix);
  // the bounds are kept relative to the root.
  for (uint32_t i = 0; i < n; ++i) {
    Vec4 ep = r->skeletonPositions[i];
    Quat q = RagdollMath_QuatFromRows(&r->skeletonRows[3 * i]);
    const uint32_t carrier = def->mappings[i].boneIndex;
    const bool overridden = carrier < r->boneCount || carrier == kRagdollBoneFollowsParent;
    if (blending && carrier < r->boneCount) {
      const Vec4 fromPos = r->blendPositions[i];
      const Quat fromQ = RagdollMath_QuatFromRows(&r->blendRows[3 * i]);
      Quat blended;
      // Only the values going to the pose are blended. The skeleton arrays keep the unblended
      // result, so the next call does not build on a blend.
      Quat_Slerp(&blended, fromQ, q, u);
      q = blended;
      ep = SVec_Add(fromPos, SVec_Scale(SVec_Sub(ep, fromPos), u));
    }
    model->SetPoseBone(i, ep, q);
    if (overridden) model->MarkBoneOverridden(i);
    // This box is in world space and takes the unblended positions; the local one takes the
    // written positions, turned into the root's axes. Both enclose bone origins only, without any
    // thickness.
    RagdollBoxAdd(&r->poseBox, r->skeletonPositions[i]);
    RagdollBoxAdd(&localBox, SVec_MulRows(root, SVec_Sub(ep, rootPos)));
  }
  // Set after the entries are stored and before the model is told of the change, so that what
  // reads the pose from then on takes them as they were written.
  model->SetPoseModelSpace(true);
  model->PushBoneTransforms();
  model->PoseChanged(localBox);
  // Marked only while asleep; an awake ragdoll is written again on the next call.
  if (asleep) r->flags |= kRagdollPoseWritten;
}

void Ragdolls_WriteAllPoses() {
  RagdollPool_Walk([](RagdollInstance* r, void*) { RagdollInstance_WritePose(r); }, nullptr);
}

void Ragdolls_PostStep() { Ragdolls_WriteAllPoses(); }

void RagdollDefinitions_Destroy() { RagdollDefs_Clear(); }

// The island is only referred to: release clears the pointer and frees nothing behind it.
void RagdollInstance_SetIsland(RagdollInstance* r, PhysicsIsland* island) { r->island = island; }
