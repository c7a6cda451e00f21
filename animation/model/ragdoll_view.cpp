// ModelInstance as the ragdoll's view of an animated model: the skeleton of
// slot 0, the root buffer's bone entries and the owner's velocity.
#include <cmath>

#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/pose_buffer.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_physics.h"
#include "resources/models/skinned_model.h"

namespace {
// The pose is reached through pointers, so even a const instance yields a writable buffer. Null
// while the animation set has no root, which the callers test for.
PoseBuffer* RagdollViewPose(const ModelInstance* m) {
  return m->animSet.root ? m->animSet.root->pose : nullptr;
}
}  // namespace

bool ModelInstance::HasSkeleton() const { return skeletons[0] != nullptr && skeletons[0]->boneCount > 0; }

uint32_t ModelInstance::BoneCount() const {
  return skeletons[0] && skeletons[0]->boneCount > 0 ? uint32_t(skeletons[0]->boneCount) : 0;
}

int32_t ModelInstance::BoneParent(uint32_t bone) const {
  const Skeleton* s = skeletons[0];
  // The -1 for a missing table or an out-of-range bone is a plain "no parent", while a bone in
  // range returns its table entry unchanged.
  if (!s || !s->parents || bone >= BoneCount()) return -1;
  return s->parents[bone];
}

void ModelInstance::SetTransform(const Vec4& p, const Matrix3& r) {
  ModelInstance_SetTransform(this, Vec3{p.x, p.y, p.z}, r);
}

void ModelInstance::GetTransform(Vec4* p, Matrix3* r) const {
  *p = Vec4{position.x, position.y, position.z, 0.0f};
  *r = rotation;
}

void ModelInstance::Evaluate() { ModelInstance_SyncAnimSet(this); }

void ModelInstance::PushBoneTransforms() { ModelInstance_PushBoneTransforms(this); }

void ModelInstance::GetPoseBone(uint32_t bone, Vec4* p, Quat* q) const {
  const PoseBuffer* pose = RagdollViewPose(this);
  if (!pose || !pose->bones || bone >= PoseBuffer_BoneCount(pose)) {
    // No entry: the bind pose of the bone, or the identity.
    const Skeleton* s = skeletons[0];
    // The index is tested again, now against the skeleton's count, since the pose may hold fewer
    // entries than the skeleton has bones.
    if (s && s->local && bone < BoneCount()) {
      const BoneTransform& t = s->local[bone];
      *p = Vec4{t.position.x, t.position.y, t.position.z, 0.0f};
      *q = t.rotation;
    } else {
      *p = Vec4{0, 0, 0, 0};
      *q = Quat{0, 0, 0, 1};
    }
    return;
  }
  const BoneTransform& t = pose->bones[bone];
  *p = Vec4{t.position.x, t.position.y, t.position.z, 0.0f};
  *q = t.rotation;
}

void ModelInstance::SetPoseBone(uint32_t bone, const Vec4& p, const Quat& q) {
  PoseBuffer* pose = RagdollViewPose(this);
  if (!pose) return;
  // The first write into a pose without entries prepares it for slot 0's bone count. The next line
  // tests pointer and range again before anything is stored.
  if (!pose->bones && !PoseBuffer_Prepare(pose, BoneCount())) return;
  if (!pose->bones || bone >= PoseBuffer_BoneCount(pose)) return;
  pose->bones[bone].position = Vec3{p.x, p.y, p.z};
  pose->bones[bone].rotation = q;
}

bool ModelInstance::PoseIsModelSpace() const {
  const PoseBuffer* pose = RagdollViewPose(this);
  return pose && (pose->header & kPoseWorldSpace) != 0;
}

void ModelInstance::SetPoseModelSpace(bool on) {
  PoseBuffer* pose = RagdollViewPose(this);
  if (!pose) return;
  // Only the flag changes and no entry is converted, so the caller must write bones that match the
  // space it selects.
  if (on) pose->header |= kPoseWorldSpace;
  else pose->header &= ~kPoseWorldSpace;
}

void ModelInstance::MarkBoneOverridden(uint32_t bone) {
  PoseBuffer* pose = RagdollViewPose(this);
  if (!pose || bone >= kPoseBufferMaxBones) return;
  // Each word covers 32 bones: bone 37 is bit 5 of word 1. Setting the bit here and clearing it in
  // the additive mask leaves the bone marked as set and not as additive.
  pose->setMask[bone >> 5] |= 1u << (bone & 31);
  pose->additiveMask[bone >> 5] &= ~(1u << (bone & 31));
}

bool ModelInstance::GetOwnerVelocity(Vec4* v) const {
  // The "no owner" GUID skips the lookup and ends in the same false as an owner that is not found.
  Actor* owner = ownerGuid != kEntityGuidNone ? GameCharactersBodies_Get()->ActorSet_FindByGuid(ownerGuid) : nullptr;
  Vec3 w{0, 0, 0};
  // On failure the output is left untouched, so callers must check the result before reading it.
  if (!owner || !GameCharactersBodyPhysics_Get()->Actor_Velocity(owner, &w)) return false;
  *v = Vec4{w.x, w.y, w.z, 0.0f};
  return true;
}

bool ModelInstance::GetRootVelocity(Vec4* v) const {
  Vec3 local{0, 0, 0};
  // The cast is needed because the free function takes a mutable instance.
  if (!ModelInstance_GetRootVelocity(const_cast<ModelInstance*>(this), &local)) return false;
  // A NaN or infinite component is refused here, before it can reach the output and spread into
  // the ragdoll's motion.
  if (!std::isfinite(local.x) || !std::isfinite(local.y) || !std::isfinite(local.z)) return false;
  // The root velocity is in the model's frame; the instance's rotation turns it into world space.
  const Vec3 w = Matrix3_MulVec3(rotation, local);
  *v = Vec4{w.x, w.y, w.z, 0.0f};
  return true;
}

uint32_t ModelInstance::OwnerGuid() const { return ownerGuid; }

void ModelInstance::PoseChanged(const Aabb& box) {
  // The pose written from outside is current: the animation set does not
  // evaluate over it until its own tree changes again.
  ++animSet.changeCounter;
  // All three counters end equal: a change counter of 7 goes to 8, and the pose and root-bone
  // counters take 8 too. This must come before the box is stamped below.
  animSet.poseCounter = animSet.rootBoneCounter = animSet.changeCounter;
  ++storedPose.revision;
  bounds.box = box;
  // Stamping the box with the new root-bone counter marks the caller's box as the current one, so
  // it is not taken for a box of an older pose.
  bounds.revision[0] = animSet.rootBoneCounter;
  // Puts the radius back to the -1 that new bounds start with, dropping the sphere of the old box
  // before the update.
  bounds.radius = -1.0f;
  ModelBounds_Update(&bounds, this);
}
