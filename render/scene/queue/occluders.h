// Character occluder shapes: each frame the drawn characters whose skeleton
// has one of the two known layouts (77 or 78 bones) add ellipsoids between
// bone pairs and one sphere to the frame's occluder list, which the tiled
// occluder pass reads and empties.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

constexpr uint32_t kOccluderCapacity = 1023;
constexpr uint32_t kOccluderBoneHash62 = 0xDA2F3C34u;

// 52 bytes: the centre, the three axes divided by their semi-axis lengths
// stored by world coordinate (x of axes 0, 1, 2, then y, then z), and the
// reach, 16 times the largest semi-axis.
struct OccluderShape {
  float centre[3];
  float scaledAxes[9];
  float reach;
};
static_assert(sizeof(OccluderShape) == 52, "occluder shapes are 52 bytes");

struct OccluderList {
  OccluderShape shapes[kOccluderCapacity];
  uint32_t count = 0;
};
OccluderList* Occluders_Get();
void Occluders_Reset();

// A bone's world position and its three world axes.
struct OccluderBone {
  Vec3 position;
  Vec3 axes[3];
};
// The world-space bones of one posed skeleton.
struct OccluderPose {
  const OccluderBone* bones;
  uint32_t boneCount;
  uint32_t bone62Hash;  // the name hash of bone 62 (0 when there is none)
};

void Occluders_AddBoneEllipsoid(uint32_t fromBone, uint32_t toBone, const OccluderPose& pose, float radius,
                                bool longAxisFirst);
void Occluders_AddBoneSphere(uint32_t bone, const OccluderPose& pose);
// The shapes of the matching table in table order, then the sphere;
// nothing for other bone counts.
void Occluders_AddSkeletonShapes(const OccluderPose& pose);

class ModelInstance;
// Called for every model instance submitted to the render queue: nothing
// without skinning data or for other bone counts; otherwise the current
// pose's world bones give the skeleton's shapes.
void ModelInstance_AddOccluderShapes(ModelInstance* instance);
