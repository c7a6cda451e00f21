// Pose steps shared by model updaters.
#include "animation/model/model_updaters.h"

#include "animation/playback/pose_buffer.h"
#include "resources/models/skinned_model.h"

bool ModelUpdater_PinBoneToPoint(ModelInstance* instance, const Vec3& end) {
  const Skeleton* s = instance ? instance->skeletons[0] : nullptr;
  PoseBuffer* pose = instance ? ModelInstance_Pose(instance) : nullptr;
  if (!s || !pose || !pose->bones) return false;
  // The smaller count keeps both the pose entries and the parent table in range. A 40-entry pose
  // on a 45-bone skeleton gives last = 39, so the bone moved is then the last one the pose holds.
  const uint32_t count = PoseBuffer_BoneCount(pose) < uint32_t(s->boneCount) ? PoseBuffer_BoneCount(pose)
                                                                               : uint32_t(s->boneCount);
  if (count < 2 || count > kModelMaxBones) return false;
  const uint32_t last = count - 1;
  // Flagged entries are not relative to a parent, so the point can be stored as it is.
  if (pose->header & kPoseWorldSpace) {
    pose->bones[last].position = end;
    return true;
  }
  // The parent's model-space transform from the local pose, then the end in
  // its frame. Parents come before their children; a parent out of order
  // (from data) stands at the root.
  BoneTransform model[kModelMaxBones];
  // Ascending order matters: model[parent] must be filled before a child reads it. The last bone
  // is left out because its old place is not needed.
  for (uint32_t i = 0; i < last; ++i) {
    const int32_t parent = s->parents ? s->parents[i] : -1;
    if (parent < 0 || uint32_t(parent) >= i) {
      model[i] = pose->bones[i];
      continue;
    }
    model[i].position = Vec3_Add(model[parent].position, Quat_Rotated(model[parent].rotation, pose->bones[i].position));
    model[i].rotation = Quat_Product(model[parent].rotation, pose->bones[i].rotation);
  }
  const int32_t parent = s->parents ? s->parents[last] : -1;
  if (parent < 0 || uint32_t(parent) >= last) {
    pose->bones[last].position = end;
    return true;
  }
  const BoneTransform& p = model[parent];
  // This inverts the loop's step, so composing the result with the parent gives the point back. An
  // unrotated parent at (0, 1, 0) and an end of (0, 1, 5) store (0, 0, 5). The conjugate is an
  // inverse only for unit rotations.
  pose->bones[last].position = Quat_Rotated(Quat_Conjugate(p.rotation), Vec3_Sub(end, p.position));
  return true;
}

ModelInstance* ModelInstance_ConstructAt(uint32_t hash, const Vec3& at, const Matrix3& rotation, uint32_t owner) {
  // Tested up front because constructing with hash 0 would give an instance with nothing bound
  // rather than null.
  if (!hash || !Skeleton_FindByHash(hash)) return nullptr;
  ModelInstance* m = ModelInstance_Construct(hash);
  if (!m) return nullptr;
  m->ownerGuid = owner;
  ModelInstance_SetTransform(m, at, rotation);
  return m;
}
