// Where things are on a posed model: attachment points by name hash (through
// the point cache and the models hung on this one), bones by index, how fast
// a point moves, and rays against the bones' boxes and collision shapes.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/pose_buffer.h"
#include "foundation/time/clock.h"
#include "physics/geometry/collision_mesh.h"
#include "physics/geometry/ray_query.h"
#include "physics/geometry/ray_read_only.h"
#include "physics/geometry/ray_tests.h"
#include "resources/models/skinned_model.h"

namespace {
const BoneTransform& BoneQueryEntry(const PoseBuffer* pose, int32_t bone) {
  const uint32_t n = PoseBuffer_BoneCount(pose);
  return pose->bones[bone >= 0 && uint32_t(bone) < n ? bone : 0];
}

bool BoneQueryValidPose(const PoseBuffer* pose) {
  return pose && pose->bones && (pose->header & kPoseComplete) && PoseBuffer_BoneCount(pose) > 0;
}

// The model-space transform of bone b composed up to bone 0.
void BoneQueryCompose(const Skeleton* s, const PoseBuffer* pose, int32_t b, Vec3* p, Quat* q) {
  const BoneTransform& t = BoneQueryEntry(pose, b);
  *p = t.position;
  *q = t.rotation;
  for (int32_t steps = 0; b > 0 && steps < int32_t(kModelMaxBones); ++steps) {
    const int32_t parent = s->parents ? s->parents[b] : 0;
    if (parent < 0 || parent >= b) break;
    b = parent;
    const BoneTransform& u = BoneQueryEntry(pose, b);
    Vec3 r;
    Quat_RotateVec3(u.rotation, &r, *p);
    *p = Vec3_Add(u.position, r);
    Quat nq;
    Quat_Mul(u.rotation, &nq, *q);
    *q = nq;
  }
}

void BoneQueryToWorld(const ModelInstance* m, Vec3* p, Matrix3* r) {
  Vec3 t;
  Quat_RotateVec3(m->orientation, &t, *p);
  *p = Vec3_Add(m->position, t);
  Matrix3 w;
  Matrix3_Mul(m->rotation, &w, *r);
  *r = w;
}

bool BoneQueryFind(ModelInstance* m, uint32_t hash, Vec3* outPosition, Matrix3* outRotation, bool world,
                   int32_t attachId, bool cached, int32_t depth) {
  if (!m->skeletons[0]) return false;
  if (!cached) AnimSet_Evaluate(&m->animSet, m, 0);
  if (attachId == -1) {
    for (int32_t k = 0; k < 3; ++k) {
      const Skeleton* s = m->skeletons[k];
      if (!s || !s->locators) continue;
      for (int32_t i = 0; i < s->locatorCount; ++i) {
        if (s->locators[i].key != hash) continue;
        if (!cached) return ModelInstance_GetPointTransform(m, i, k, outPosition, outRotation, world);
        return ModelInstance_GetCachedBoneTransform(&m->boneCache, hash, outPosition, outRotation, m, world);
      }
    }
  }
  if (depth >= kModelAttachMaxDepth) return false;
  for (AttachNode* n = m->nodes; n; n = n->nextSibling) {
    if (attachId != -1 && n->attachId != attachId) continue;
    ModelInstance* child = AttachNode_AsModelInstance(n->ChildMesh());
    if (!child || child == m) continue;
    Vec3 cp;
    Matrix3 cr;
    if (!BoneQueryFind(child, hash, &cp, &cr, false, -1, cached, depth + 1)) continue;
    Vec3 np;
    Matrix3 nr;
    if (!AttachNode_GetModelTransform(n, &np, &nr)) continue;
    Vec3 p = Vec3_Add(np, Matrix3_MulVec3(nr, cp));
    Matrix3 r;
    Matrix3_Mul(nr, &r, cr);
    if (world) BoneQueryToWorld(m, &p, &r);
    if (outPosition) *outPosition = p;
    if (outRotation) *outRotation = r;
    return true;
  }
  return false;
}

bool BoneQueryHasPoint(ModelInstance* m, uint32_t hash, int32_t depth) {
  for (const Skeleton* s : m->skeletons) {
    if (!s || !s->locators) continue;
    for (int32_t i = 0; i < s->locatorCount; ++i)
      if (s->locators[i].key == hash) return true;
  }
  if (depth >= kModelAttachMaxDepth) return false;
  for (AttachNode* n = m->nodes; n; n = n->nextSibling) {
    ModelInstance* child = AttachNode_AsModelInstance(n->ChildMesh());
    if (child && child != m && BoneQueryHasPoint(child, hash, depth + 1)) return true;
  }
  return false;
}

void BoneQueryClearHitWords(RayHit* hit) {
  hit->materialFlags = 0;
  hit->materialId = 0;
}
}  // namespace

bool ModelInstance_GetPointTransform(ModelInstance* m, int32_t i, int32_t k, Vec3* outPosition, Matrix3* outRotation,
                                     bool world) {
  if (k < 0 || k > 2) return false;
  const Skeleton* s = m->skeletons[k];
  if (!s || !s->locators || i < 0 || i >= s->locatorCount) return false;
  const uint32_t hash = s->locators[i].key;
  ModelInstance_RefreshBoneCacheEntry(&m->boneCache, m, hash);
  return ModelInstance_GetCachedBoneTransform(&m->boneCache, hash, outPosition, outRotation, m, world);
}

bool ModelInstance_FindBoneByHash(ModelInstance* m, uint32_t hash, Vec3* outPosition, Matrix3* outRotation, bool world,
                                  int32_t attachId) {
  return BoneQueryFind(m, hash, outPosition, outRotation, world, attachId, false, 0);
}

bool ModelInstance_GetBoneTransformCached(ModelInstance* m, uint32_t hash, Vec3* outPosition, Matrix3* outRotation,
                                          bool world, int32_t attachId) {
  return BoneQueryFind(m, hash, outPosition, outRotation, world, attachId, true, 0);
}

bool ModelInstance_HasPoint(ModelInstance* m, uint32_t hash) { return BoneQueryHasPoint(m, hash, 0); }

bool ModelInstance_GetBoneTransformByIndex(ModelInstance* m, int32_t b, Vec3* outPosition, Matrix3* outRotation,
                                           bool world) {
  const Skeleton* s = m->skeletons[0];
  const PoseBuffer* pose = ModelInstance_Pose(m);
  if (!s || b < 0 || b >= s->boneCount || !BoneQueryValidPose(pose)) return false;
  const bool worldPose = (pose->header & kPoseWorldSpace) != 0;
  Vec3 p;
  Quat q;
  if (worldPose) {
    p = BoneQueryEntry(pose, b).position;
    q = BoneQueryEntry(pose, b).rotation;
  } else {
    BoneQueryCompose(s, pose, b, &p, &q);
  }
  Matrix3 r;
  Quat_ToMatrix3(q, &r);
  if (world && !worldPose) {
    BoneQueryToWorld(m, &p, &r);
  } else if (!world && worldPose) {
    const Matrix3 inv = Matrix3_Transpose(m->rotation);
    p = Matrix3_MulVec3(inv, Vec3_Sub(p, m->position));
    Matrix3 t;
    Matrix3_Mul(inv, &t, r);
    r = t;
  }
  if (outPosition) *outPosition = p;
  if (outRotation) *outRotation = r;
  return true;
}

bool ModelInstance_TransformByBone(ModelInstance* m, const Vec3& S, const Quat& R, int32_t b, Vec3* outPosition,
                                   Quat* outRotation) {
  const Skeleton* s = m->skeletons[0];
  const PoseBuffer* pose = ModelInstance_Pose(m);
  if (!s || b < 0 || b >= s->boneCount || !BoneQueryValidPose(pose)) return false;
  Vec3 p;
  Quat q;
  if (pose->header & kPoseWorldSpace) {
    const Quat inv = Quat_Conjugate(m->orientation);
    Quat_RotateVec3(inv, &p, Vec3_Sub(BoneQueryEntry(pose, b).position, m->position));
    Quat_Mul(inv, &q, BoneQueryEntry(pose, b).rotation);
  } else {
    BoneQueryCompose(s, pose, b, &p, &q);
  }
  const Quat qc = Quat_Conjugate(q);
  Vec3 lp;
  Quat_RotateVec3(qc, &lp, Vec3_Sub(S, p));
  Quat lq;
  Quat_Mul(qc, &lq, R);
  if (outPosition) *outPosition = lp;
  if (outRotation) *outRotation = lq;
  return true;
}

bool ModelInstance_GetBoneVelocity(ModelInstance* m, uint32_t hash, Vec3* out) {
  Vec3 p0;
  if (!m->skeletons[0] || !ModelInstance_FindBoneByHash(m, hash, &p0, nullptr, true, -1)) return false;
  AnimSet_Evaluate(&m->animSet, m, 0);
  Quat_ToMatrix3(m->orientation, &m->rotation);
  Vec3 base = m->position;
  const PoseBuffer* pose = ModelInstance_Pose(m);
  if (pose && (pose->header & kPoseHasTranslation)) {
    Vec3 v;
    Quat_RotateVec3(m->orientation, &v, pose->translation);
    base = Vec3_Add(base, Vec3_Scale(v, 1.0f / 90.0f));
  }
  // A full copy advanced one step: the events it crosses fire on the copy
  // and end with it.
  ModelInstance* probe = ModelInstance_Construct(m->skeletons[0]->nameHash);
  if (!probe) return false;
  probe->CopyFrom(m, true, 0, true);
  probe->animSet.poseCounter = 0;
  probe->bounds.revision[0] = probe->bounds.revision[1] = 0;
  probe->storedPose.revision = 0;
  probe->transformRevision = 0;
  for (AttachNode* n = probe->nodes; n; n = n->nextSibling) n->poseRevision = -2;
  ModelInstance_SetTransform(probe, base, m->rotation);
  ModelInstance_Update(probe, 1.0f / 90.0f);
  const uint32_t frame = FrameClock_Get().frameCounter;
  if (probe->lastEventFrame != frame) {
    ModelInstance_ProcessAnimEvents(probe);
    probe->lastEventFrame = frame;
  }
  Vec3 p1 = p0;
  const bool found = ModelInstance_FindBoneByHash(probe, hash, &p1, nullptr, true, -1);
  delete probe;
  if (!found) return false;
  if (out) *out = Vec3_Scale(Vec3_Sub(p1, p0), 90.0f);
  return true;
}

namespace {
// The last world transforms computed for a model, by slot of its address,
// with every input they were computed from: the skeleton's parents, the
// pose's entries and world-space flag, and the model's place. A model asked
// for again with bitwise the same inputs (a body that several sight rays
// cross in one frame) is answered from the copy; anything else recomputes.
struct BoneWorldCacheEntry {
  const ModelInstance* model = nullptr;
  const Skeleton* skeleton = nullptr;
  uint32_t header = 0;  // the pose's bone count and world-space flag
  int32_t count = 0;
  Vec3 position{0, 0, 0};
  Matrix3 rotation{};
  std::vector<int32_t> parents;
  std::vector<BoneTransform> pose;
  std::vector<Vec3> positions;
  std::vector<Matrix3> rotations;
};
constexpr uint32_t kBoneWorldCacheSlots = 256;

// A thread's scratch and cache: every bone's world position and rotation of
// the instance last tested, and the cache above. Each thread has its own,
// so that workers cast the sight rays' entity halves beside the main
// thread (a cache hit gives the same bits as the computation).
struct BoneQueryState {
  Vec3 positions[kModelMaxBones];
  Matrix3 rotations[kModelMaxBones];
  BoneWorldCacheEntry cache[kBoneWorldCacheSlots];
};

// Kept on the heap, made at a thread's first query: some 40 KB of
// thread-local storage would be laid into every thread's stack, and a thread
// started with a small stack (the sound device's) could then not be made.
BoneQueryState& BoneQuery() {
  static thread_local std::unique_ptr<BoneQueryState> state;
  if (!state) state = std::make_unique<BoneQueryState>();
  return *state;
}

BoneWorldCacheEntry& BoneWorldCacheSlot(BoneQueryState& q, const ModelInstance* m) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(m);
  return q.cache[uint32_t((a >> 4) ^ (a >> 12)) & (kBoneWorldCacheSlots - 1)];
}

uint32_t BoneWorldHeaderKey(const PoseBuffer* pose) {
  return PoseBuffer_BoneCount(pose) | (pose->header & kPoseWorldSpace);
}

bool BoneWorldCacheMatches(const BoneWorldCacheEntry& e, const ModelInstance* m, const Skeleton* s,
                           const PoseBuffer* pose, int32_t n, const Vec3& position, const Matrix3& rotation) {
  if (e.model != m || e.skeleton != s || e.count != n || e.header != BoneWorldHeaderKey(pose)) return false;
  if (std::memcmp(&e.position, &position, sizeof position) != 0 ||
      std::memcmp(&e.rotation, &rotation, sizeof rotation) != 0)
    return false;
  const size_t parents = s->parents ? size_t(n) : 0;
  if (e.parents.size() != parents || (parents && std::memcmp(e.parents.data(), s->parents, parents * sizeof(int32_t))))
    return false;
  const size_t bones = PoseBuffer_BoneCount(pose);
  return e.pose.size() == bones && std::memcmp(e.pose.data(), pose->bones, bones * sizeof(BoneTransform)) == 0;
}
}  // namespace

void ModelInstance_ComputeBoneWorldTransforms(ModelInstance* m, const PoseBuffer* pose, const Vec3& position,
                                              const Matrix3& rotation) {
  const Skeleton* s = m->skeletons[0];
  if (!s || !pose || !pose->bones || PoseBuffer_BoneCount(pose) == 0) return;
  const bool worldPose = (pose->header & kPoseWorldSpace) != 0;
  const int32_t n = s->boneCount < int32_t(kModelMaxBones) ? s->boneCount : int32_t(kModelMaxBones);
  if (n <= 0) return;
  BoneQueryState& q = BoneQuery();
  Vec3* const positions = q.positions;
  Matrix3* const rotations = q.rotations;
  BoneWorldCacheEntry& e = BoneWorldCacheSlot(q, m);
  if (BoneWorldCacheMatches(e, m, s, pose, n, position, rotation)) {
    std::memcpy(positions, e.positions.data(), size_t(n) * sizeof(Vec3));
    std::memcpy(rotations, e.rotations.data(), size_t(n) * sizeof(Matrix3));
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const BoneTransform& t = BoneQueryEntry(pose, i);
    Matrix3 q;
    Quat_ToMatrix3(t.rotation, &q);
    if (worldPose) {
      positions[i] = t.position;
      rotations[i] = q;
      continue;
    }
    const int32_t parent = s->parents ? s->parents[i] : -1;
    const bool root = i == 0 || parent < 0 || parent >= i;
    const Vec3& pp = root ? position : positions[parent];
    const Matrix3& pr = root ? rotation : rotations[parent];
    positions[i] = Vec3_Add(pp, Matrix3_MulVec3(pr, t.position));
    Matrix3_Mul(pr, &rotations[i], q);
  }
  e.model = m;
  e.skeleton = s;
  e.header = BoneWorldHeaderKey(pose);
  e.count = n;
  e.position = position;
  e.rotation = rotation;
  e.parents.assign(s->parents ? s->parents : nullptr, s->parents ? s->parents + n : nullptr);
  e.pose.assign(pose->bones, pose->bones + PoseBuffer_BoneCount(pose));
  e.positions.assign(positions, positions + n);
  e.rotations.assign(rotations, rotations + n);
}

bool ModelInstance_BoneQueryTransform(int32_t bone, Vec3* outPosition, Matrix3* outRotation) {
  if (bone < 0 || bone >= int32_t(kModelMaxBones)) return false;
  const BoneQueryState& q = BoneQuery();
  *outPosition = q.positions[bone];
  *outRotation = q.rotations[bone];
  return true;
}

namespace {
// A bone's box the ray cannot enter before `reach`: the part of the ray from
// its origin to `reach` passes farther from the box's centre than the sphere
// about its corners, with a margin well beyond the rounding of the box test
// (which works in the bone's frame), so that only boxes that test would miss
// are passed over. Most bones of a body a ray passes near are; a box test
// costs the ray's move into the bone's frame and three slabs.
constexpr float kBoneReachMargin = 0.05f;      // m
constexpr float kBoneReachMarginScale = 1e-4f;  // of the centre's distance from the origin

bool BoneBoxOutOfReach(const RayQuery& ray, float reach, const Vec3& bonePos, const Matrix3& boneRot,
                       const Aabb& box) {
  // A box test takes no hit at or past the reach (nor at a NaN one).
  if (!(reach > 0.0f)) return true;
  const float dd = Vec3_Dot(ray.direction, ray.direction);
  if (!(dd > 0.0f) || !std::isfinite(dd)) return false;
  const Vec3 half{0.5f * (box.maxX - box.minX), 0.5f * (box.maxY - box.minY), 0.5f * (box.maxZ - box.minZ)};
  const Vec3 mid{0.5f * (box.minX + box.maxX), 0.5f * (box.minY + box.maxY), 0.5f * (box.minZ + box.maxZ)};
  const float r2 = Vec3_Dot(half, half);
  if (!std::isfinite(r2)) return false;
  const Vec3 l = Vec3_Sub(Vec3_Add(bonePos, Matrix3_MulVec3(boneRot, mid)), ray.origin);
  const float ll = Vec3_Dot(l, l);
  if (!std::isfinite(ll)) return false;
  float t = Vec3_Dot(l, ray.direction) / dd;
  t = t < 0.0f ? 0.0f : (t > reach ? reach : t);
  const Vec3 off = Vec3_Sub(l, Vec3_Scale(ray.direction, t));
  const float r = std::sqrt(r2) + kBoneReachMargin + kBoneReachMarginScale * std::sqrt(ll);
  return Vec3_Dot(off, off) > r * r;
}
}  // namespace

bool ModelInstance_RayTest(ModelInstance* m, const Vec3& position, const Matrix3& rotation, const RayQuery& ray,
                           RayHit* hit) {
  const Skeleton* primary = m->skeletons[0];
  if (!primary || !primary->boneBoxes || !hit) return false;
  ModelInstance_SetTransform(m, position, rotation);
  if (ray.flags & RayQueryFlags::RefreshPose) {
    if (RayReadOnly_Active()) return RayReadOnly_GiveUp();
    AnimSet_Evaluate(&m->animSet, m, 0);
  }
  ModelBounds_Update(m);
  float t = 0.0f;
  if (m->bounds.radius < 0.0f ||
      !Ray_SphereTest(ray.origin, ray.direction, m->bounds.centre, m->bounds.radius, &t))
    return false;
  if (ray.flags & RayQueryFlags::SphereOnly) {
    if (!(t < hit->distance)) return false;
    hit->distance = t;
    hit->partIndex = -1;
    hit->subObjectId = -1;
    BoneQueryClearHitWords(hit);
    const Vec3 d = Vec3_Sub(Vec3_Add(ray.origin, Vec3_Scale(ray.direction, t)), m->bounds.centre);
    const float len = std::sqrt(Vec3_Dot(d, d));
    hit->normal = len > 0.0f ? Vec3_Scale(d, 1.0f / len) : Vec3{0, 0, 0};
    return true;
  }
  ModelInstance_ComputeBoneWorldTransforms(m, ModelInstance_Pose(m), m->position, m->rotation);
  const BoneQueryState& scratch = BoneQuery();
  bool any = false;
  const int32_t n = primary->boneCount < int32_t(kModelMaxBones) ? primary->boneCount : int32_t(kModelMaxBones);
  for (const Skeleton* s : m->skeletons) {
    if (!s) continue;
    for (int32_t i = 0; i < n && i < s->boneCount; ++i) {
      if ((m->rayIgnoreMask[i >> 5] >> (i & 31)) & 1u) continue;
      const Vec3& bp = scratch.positions[i];
      const Matrix3& br = scratch.rotations[i];
      if (s->boneMeshes && s->boneMeshes[i]) {
        if (static_cast<BoxVolume*>(s->boneMeshes[i])->RayCast(&bp, &br, ray, hit)) {
          hit->partIndex = i;
          hit->subObjectId = -1;
          any = true;
        }
        continue;
      }
      if (!s->boneBoxes || !(s->boneBoxes[i].flags & kBoneBoxUsed)) continue;
      Aabb box = s->boneBoxes[i].box;
      if (ray.flags & RayQueryFlags::ScaleBoxes)
        box = Aabb{box.minX * ray.boxScale.x, box.maxX * ray.boxScale.x, box.minY * ray.boxScale.y,
                   box.maxY * ray.boxScale.y, box.minZ * ray.boxScale.z, box.maxZ * ray.boxScale.z};
      if (BoneBoxOutOfReach(ray, hit->distance, bp, br, box)) continue;
      const Matrix3 inv = Matrix3_Transpose(br);
      const Vec3 lo = Matrix3_MulVec3(inv, Vec3_Sub(ray.origin, bp));
      const Vec3 ld = Matrix3_MulVec3(inv, ray.direction);
      float bt = 0.0f;
      uint8_t inside = 0;
      Vec3 normal{0, 0, 0};
      if (!Aabb_RayIntersect(lo, ld, box, &bt, nullptr, &inside, &normal) || !(bt < hit->distance)) continue;
      hit->distance = bt;
      hit->partIndex = i;
      hit->subObjectId = -1;
      BoneQueryClearHitWords(hit);
      hit->normal = Matrix3_MulVec3(br, normal);
      hit->startedInside = inside;
      any = true;
    }
  }
  for (AttachNode* node = m->nodes; node; node = node->nextSibling) {
    if (!(node->flags & kAttachRayTest)) continue;
    Vec3 p;
    Matrix3 r;
    if (!AttachNode_GetWorldTransform(node, &p, &r) || !node->RayTest(p, r, ray, hit)) continue;
    hit->partIndex = node->GetAnchorBone();
    if (hit->subObjectId == -1) hit->subObjectId = node->attachId;
    any = true;
  }
  return any;
}
