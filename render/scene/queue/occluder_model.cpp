// The occluder shapes of a drawn model instance from its captured pose.
#include "animation/model/model_instance.h"
#include "render/scene/queue/occluders.h"
#include "resources/models/skinned_model.h"

void ModelInstance_AddOccluderShapes(ModelInstance* instance) {
  const Skeleton* s = instance->skeletons[0];
  if (!s || (s->boneCount != 77 && s->boneCount != 78)) return;
  Pose_CaptureFromModel(instance);
  const PosePalette& pose = instance->storedPose;
  if (!pose.matrices || pose.count < uint32_t(s->boneCount)) return;
  // A bone's world matrix is its matrix relative to bone 0 times bone 0's
  // world matrix (row vectors: rows 0 to 2 the axes, row 3 the position).
  OccluderBone bones[78];
  for (int32_t i = 0; i < s->boneCount; ++i) {
    const Mat44 w = Mat44_Mul(pose.matrices[i], pose.world);
    for (int k = 0; k < 3; ++k) bones[i].axes[k] = Vec3{w.m[k][0], w.m[k][1], w.m[k][2]};
    bones[i].position = Vec3{w.m[3][0], w.m[3][1], w.m[3][2]};
  }
  const uint32_t hash62 = s->boneNameHashes && s->boneCount > 62 ? s->boneNameHashes[62] : 0;
  Occluders_AddSkeletonShapes(OccluderPose{bones, uint32_t(s->boneCount), hash62});
}
