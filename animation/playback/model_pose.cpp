// What a model instance derives from its evaluated pose, each product
// rebuilt only when the counter it was built for moved: the bone matrix
// palette (and the skinning matrices made from it), the cache of
// attachment-point transforms, and the bounding box and sphere.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/pose_buffer.h"
#include "animation/services/camera_service.h"
#include "foundation/memory/heap.h"
#include "physics/geometry/ray_read_only.h"
#include "resources/models/skinned_model.h"

namespace {
// The model's world transform as a row-vector matrix (the rows are the
// rotated axes, i.e. the columns of the column-vector Matrix3).
Mat44 ModelPoseWorldMatrix(const ModelInstance* m) {
  Mat44 w = Mat44_Identity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) w.m[i][j] = m->rotation.m[j][i];
  w.m[3][0] = m->position.x;
  w.m[3][1] = m->position.y;
  w.m[3][2] = m->position.z;
  return w;
}

// An index outside the pose falls back to bone 0. The caller makes sure that bones is not null and
// holds at least that entry, which is used even for a bone count of 0.
const BoneTransform& ModelPoseEntry(const PoseBuffer* pose, int32_t bone) {
  const uint32_t n = PoseBuffer_BoneCount(pose);
  return pose->bones[bone >= 0 && uint32_t(bone) < n ? bone : 0];
}

// The size is computed in 64 bits so that a large count cannot wrap. The block must go back
// through AlignedFree.
Mat44* ModelPoseAllocMatrices(uint32_t count) {
  return static_cast<Mat44*>(AlignedAlloc(uint64_t(count) * sizeof(Mat44), 16));
}
}  // namespace

PosePalette::~PosePalette() { Pose_FreeMatrices(this); }

// Leaves world, inverseWorld and revision as they are. The null pointer is what makes the next
// capture rebuild, even if revision still matches.
void Pose_FreeMatrices(PosePalette* pose) {
  AlignedFree(pose->matrices);
  pose->matrices = nullptr;
  pose->count = 0;
}

bool Pose_CopyFrom(PosePalette* pose, const PosePalette* src) {
  if (pose == src) return true;
  Pose_FreeMatrices(pose);
  pose->world = src->world;
  pose->inverseWorld = src->inverseWorld;
  // The source's revision is not taken over: it counts the poses of the source's model and could
  // match another model's counter by chance.
  pose->revision = 0;
  if (!src->count || !src->matrices) return true;
  pose->matrices = ModelPoseAllocMatrices(src->count);
  // On failure the world matrices are already copied while the palette is empty. An empty source
  // counts as success.
  if (!pose->matrices) return false;
  std::memcpy(static_cast<void*>(pose->matrices), src->matrices, sizeof(Mat44) * src->count);
  pose->count = src->count;
  return true;
}

// Needs a unit quaternion. Rows are the rotated axes and the last row is the translation: a
// quarter turn about z, with z = w = 0.7071, makes row 0 (0, 1, 0), so x turns into y.
void BoneTransform_ToMatrix4(const BoneTransform& t, Mat44* out) {
  const float x = t.rotation.x, y = t.rotation.y, z = t.rotation.z, w = t.rotation.w;
  *out = Mat44{{{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0},
                {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0},
                {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0},
                {t.position.x, t.position.y, t.position.z, 1}}};
}

// Stores bone 0's world transform and the bones relative to bone 0. Without a primary skeleton, or
// a pose in which bone 0 is set, the palette stays as it was.
void Pose_CaptureFromModel(PosePalette* pose, ModelInstance* m) {
  const Skeleton* s = m->skeletons[0];
  if (!s) return;
  ModelInstance_SyncAnimSet(m);
  const PoseBuffer* buf = ModelInstance_Pose(m);
  if (!buf || !buf->bones || !PoseBuffer_IsSet(buf, 0)) return;
  const bool world = (buf->header & kPoseWorldSpace) != 0;
  Mat44 bone0;
  BoneTransform_ToMatrix4(buf->bones[0], &bone0);
  pose->world = world ? bone0 : Mat44_Mul(bone0, ModelPoseWorldMatrix(m));
  // The inverse of a rigid transform: the transposed rotation and the
  // translation taken back along each axis.
  Mat44 inv = Mat44_Identity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inv.m[i][j] = pose->world.m[j][i];
  for (int j = 0; j < 3; ++j)
    inv.m[3][j] = -(pose->world.m[3][0] * pose->world.m[j][0] + pose->world.m[3][1] * pose->world.m[j][1] +
                    pose->world.m[3][2] * pose->world.m[j][2]);
  pose->inverseWorld = inv;
  // world and inverseWorld are renewed before this test because the model can move while its pose
  // stays the same; the matrices are relative to bone 0 and remain valid.
  if (pose->revision == int32_t(m->animSet.poseCounter) && pose->matrices) return;
  const uint32_t n = s->boneCount > 0 ? uint32_t(s->boneCount) : 0;
  if (n > pose->count || !pose->matrices) {
    // A boneless skeleton still gets one matrix, because a null pointer reads as a palette not yet
    // built. If the allocation fails, the old block and revision stay, so the next call tries
    // again.
    Mat44* grown = ModelPoseAllocMatrices(n ? n : 1);
    if (!grown) return;
    AlignedFree(pose->matrices);
    pose->matrices = grown;
    pose->count = n;
  }
  pose->revision = int32_t(m->animSet.poseCounter);
  if (!n) return;
  pose->matrices[0] = Mat44_Identity();
  for (uint32_t i = 1; i < n; ++i) {
    Mat44 local;
    BoneTransform_ToMatrix4(ModelPoseEntry(buf, int32_t(i)), &local);
    const int32_t parent = s->parents ? s->parents[i] : 0;
    // World-space bones are brought back into bone 0's frame. Local ones are chained to the
    // parent's finished matrix, so a parent must come before its child; an index that breaks this
    // order hangs the bone on bone 0. Unrotated, a bone at (0, 1, 0) under one at (0, 2, 0) ends
    // at (0, 3, 0).
    const Mat44& base = world ? pose->inverseWorld
                              : pose->matrices[parent >= 0 && uint32_t(parent) < i ? uint32_t(parent) : 0];
    pose->matrices[i] = Mat44_Mul(local, base);
  }
}

// out needs room for the smaller of the skeleton's bone count and the palette's count. The inverse
// stands on the left because row vectors meet it first. The results are relative to bone 0,
// without pose->world.
void Pose_ToSkinningMatrices(const PosePalette* pose, const Skeleton* s, Mat44* out) {
  if (!s || !out || !pose->matrices) return;
  const uint32_t n = s->boneCount > 0 ? uint32_t(s->boneCount) : 0;
  for (uint32_t i = 0; i < n && i < pose->count; ++i)
    out[i] = s->inverseWorld ? Mat44_Mul(s->inverseWorld[i], pose->matrices[i]) : pose->matrices[i];
}

// ---- The attachment-point cache ------------------------------------------------------

bool ModelInstance_ComputeAttachTransform(ModelInstance* m, uint32_t hash, BoneCacheEntry* out) {
  const Skeleton* primary = m->skeletons[0];
  // The first locator with the key wins, in skeleton order. Its bone index is read against the
  // primary skeleton, whichever skeleton holds the locator; without a usable bone the locator's
  // own placement is returned unchanged.
  for (const Skeleton* s : m->skeletons) {
    if (!s || !s->locators) continue;
    for (int32_t i = 0; i < s->locatorCount; ++i) {
      const ModelLocator& pt = s->locators[i];
      if (pt.key != hash) continue;
      Quat q;
      Matrix3_ToQuat(&q, pt.orientation);
      Vec3 p = pt.position;
      const PoseBuffer* buf = ModelInstance_Pose(m);
      const bool hasBone = primary && pt.bone >= 0 && pt.bone < primary->boneCount && buf && buf->bones;
      const bool world = hasBone && (buf->header & kPoseWorldSpace);
      if (hasBone) {
        int32_t b = pt.bone;
        // Climbs towards bone 0, applying one transform per step; a world-space pose needs a
        // single step. A locator at (1, 0, 0) on an unrotated bone at (0, 2, 0), under an
        // unrotated bone 0 at (0, 0, 3), ends at (1, 2, 3).
        for (int32_t steps = 0; b >= 0 && steps < int32_t(kModelMaxBones); ++steps) {
          const BoneTransform& t = ModelPoseEntry(buf, b);
          Vec3 r;
          Quat_RotateVec3(t.rotation, &r, p);
          p = Vec3_Add(r, t.position);
          Quat nq;
          Quat_Mul(t.rotation, &nq, q);
          q = nq;
          if (world || b == 0) break;
          const int32_t parent = primary->parents ? primary->parents[b] : -1;
          if (parent >= b) break;  // parents precede their children
          b = parent;
        }
      }
      out->rotation = q;
      out->position = p;
      out->world = world ? 1 : 0;
      return true;
    }
  }
  return false;
}

namespace {
// The cache entry of `hash` for the model's current pose counter, rebuilt
// when it was built for another; null (and no stale entry kept) when the
// model has no such point or the table takes no new entry.
BoneCacheEntry* BoneCache_Current(HashTable* cache, ModelInstance* m, uint32_t hash) {
  const uint32_t counter = m->animSet.poseCounter;
  BoneCacheEntry* e = static_cast<BoneCacheEntry*>(HashTable_Find(cache, hash));
  if (e && e->revision == counter) return e;
  BoneCacheEntry fresh;
  if (!ModelInstance_ComputeAttachTransform(m, hash, &fresh)) {
    // If the entry stayed, a lookup with a null model, which compares no revision, would still
    // hand out the old transform.
    if (e) HashTable_RemoveKey(cache, hash);
    return nullptr;
  }
  fresh.revision = counter;
  if (!e) {
    void* slot = nullptr;
    if (HashTable_InsertSlot(cache, hash, &slot) >= cache->bucketCount || !slot) return nullptr;
    e = static_cast<BoneCacheEntry*>(slot);
  }
  *e = fresh;
  return e;
}
}  // namespace

void ModelInstance_RefreshBoneCacheEntry(HashTable* cache, ModelInstance* m, uint32_t hash) {
  // Evaluating first lets poseCounter move before BoneCache_Current compares it, so the entry
  // matches the new pose.
  AnimSet_Evaluate(&m->animSet, m, 0);
  BoneCache_Current(cache, m, hash);
}

// Without a model the stored entry is returned whatever its age, and a world-space request fails.
// Either output may be null.
bool ModelInstance_GetCachedBoneTransform(HashTable* cache, uint32_t hash, Vec3* outPosition, Matrix3* outRotation,
                                          ModelInstance* m, bool world) {
  if (world && !m) return false;
  BoneCacheEntry* e =
      m ? BoneCache_Current(cache, m, hash) : static_cast<BoneCacheEntry*>(HashTable_Find(cache, hash));
  if (!e) return false;
  Vec3 p = e->position;
  Quat q = e->rotation;
  // An entry made from a world-space pose must not get the model's transform a second time. Such
  // an entry is returned in world space even when world is false.
  if (world && !e->world) {
    Vec3 r;
    Quat_RotateVec3(m->orientation, &r, p);
    p = Vec3_Add(r, m->position);
    Quat nq;
    Quat_Mul(m->orientation, &nq, q);
    q = nq;
  }
  if (outPosition) *outPosition = p;
  if (outRotation) Quat_ToMatrix3(q, outRotation);
  return true;
}

// ---- Bounds ------------------------------------------------------------------------------

void ModelBounds_UpdateBox(ModelBounds* bounds, ModelInstance* m) {
  AnimSet& set = m->animSet;
  // Comes first because it can move rootBoneCounter, the number that tells whether the box is
  // stale.
  AnimSet_EvaluateRootBone(&set, m);
  if (bounds->revision[0] == set.rootBoneCounter) return;
  // Nothing is written or stamped in this state, so a later call still sees the box as stale and
  // rebuilds it.
  if (RayReadOnly_Active()) {
    RayReadOnly_GiveUp();
    return;
  }
  // Stamped before the checks below, so a model without an enabled root or a primary skeleton
  // keeps its earlier box until the counter moves again.
  bounds->revision[0] = set.rootBoneCounter;
  const Skeleton* primary = m->skeletons[0];
  if (!set.root || !(set.root->flags & kNodeEnabled) || !primary) return;
  Vec3 offset{0, 0, 0};
  const PoseBuffer* buf = set.root->pose;
  // The skeleton boxes follow bone 0 by translation only: if its y goes from 1.0 in the skeleton
  // to 1.5 in the pose, they rise by 0.5.
  if (buf && buf->bones && primary->local) offset = Vec3_Sub(buf->bones[0].position, primary->local[0].position);
  Aabb box = Aabb_Empty();
  for (const Skeleton* s : m->skeletons) {
    if (!s) break;
    const Aabb& b = s->bounds;
    Aabb_AddBox(&box, Aabb{b.minX + offset.x, b.maxX + offset.x, b.minY + offset.y, b.maxY + offset.y,
                           b.minZ + offset.z, b.maxZ + offset.z});
  }
  set.root->GetBounds(&box);
  // Done last, so that whatever GetBounds put into the box is shifted along with the skeleton
  // boxes.
  if (m->ikController && m->ikController->Weight() > 0.0f) {
    const Vec3 d = m->ikController->BodyOffset();
    box = Aabb{box.minX + d.x, box.maxX + d.x, box.minY + d.y, box.maxY + d.y, box.minZ + d.z, box.maxZ + d.z};
  }
  bounds->box = box;
}

// revision[1] holds the box revision the sphere was made from, and transformRevision the model's
// placement, so a new box or a moved model rebuilds it. A negative radius is not accepted as
// current.
void ModelBounds_Update(ModelBounds* bounds, ModelInstance* m) {
  ModelBounds_UpdateBox(bounds, m);
  if (bounds->revision[1] == bounds->revision[0] && bounds->transformRevision == m->transformRevision &&
      bounds->radius >= 0.0f)
    return;
  if (RayReadOnly_Active()) {
    RayReadOnly_GiveUp();
    return;
  }
  bounds->revision[1] = bounds->revision[0];
  bounds->transformRevision = m->transformRevision;
  const Aabb& b = bounds->box;
  // The negated test also catches NaN bounds. Radius -1 marks a sphere without extent and makes
  // the next call try again.
  if (!(b.minX <= b.maxX && b.minY <= b.maxY && b.minZ <= b.maxZ)) {
    bounds->centre = m->position;
    bounds->radius = -1.0f;
    return;
  }
  const Vec3 diag{b.maxX - b.minX, b.maxY - b.minY, b.maxZ - b.minZ};
  // Half the diagonal reaches the corners from the centre: sides 2, 2 and 1 give sqrt(9) / 2 =
  // 1.5. Rotation does not change this length, so only the centre is transformed.
  bounds->radius = 0.5f * std::sqrt(Vec3_Dot(diag, diag));
  const Vec3 c{0.5f * (b.minX + b.maxX), 0.5f * (b.minY + b.maxY), 0.5f * (b.minZ + b.maxZ)};
  bounds->centre = Vec3_Add(Matrix3_MulVec3(m->rotation, c), m->position);
  // The push comes before the loop so that the attachments have their current bone transforms when
  // the sphere is grown around them.
  ModelInstance_PushBoneTransforms(m);
  for (AttachNode* n = m->nodes; n; n = n->nextSibling) AttachNode_GrowSphere(n, &bounds->centre, &bounds->radius);
}

// ---- The skinning hand-off -------------------------------------------------------------

void ModelInstance_UpdateSkinning(ModelInstance* m, void* skinningArgument, uint32_t flags) {
  SceneService* scene = SceneService_Get();
  // The skinning argument is the pass mask.
  const uint32_t passMask = uint32_t(reinterpret_cast<uintptr_t>(skinningArgument));
  // An open render queue records the draw and makes it at its flush.
  if (scene->RenderQueue_Submit(m, passMask, flags)) return;
  SkinningSwitches* sw = scene->Skinning();
  if (!sw || !sw->enabled) return;
  // A deferred instance is handed over before the lighting and pose capture below, which this call
  // then skips.
  if (sw->deferred) {
    scene->SkinningQueueInstance(m, passMask, flags);
    scene->SkinningSubmitInstance(m);
    return;
  }
  // The instance's lighting for the materials of this draw.
  ModelInstance_UpdateAmbient(m, flags);
  Pose_CaptureFromModel(m);
  // The primary skeleton's auxiliary flag picks the path that builds
  // skinning matrices for the renderer.
  if (m->skeletons[0] && m->skeletons[0]->auxFlag) {
    scene->SkinningBuildMatrices(m, nullptr);
    if (!sw->statsPaused) ++sw->builtCount;
  } else {
    // A model without a primary skeleton takes this path too. The two paths have separate
    // counters, and both stand still while statsPaused is set.
    scene->SkinningDrawInstance(m, passMask);
    if (!sw->statsPaused) ++sw->drawnCount;
  }
}
