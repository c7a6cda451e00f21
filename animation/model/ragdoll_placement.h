// The placement a captured ragdoll pose is played back with: the model goes
// to the pose's root, turned to the heading the root's y axis points along
// on the ground plane, and lifted to the level or scenery surface a short
// probe along the reference axis finds.
//
//   RagdollPlacement place;               // probe 1.0, both flags clear
//   AnimSet_PlayStoredPose(&model->animSet, link, model, &p, &q, &place);
#pragma once
#include "animation/playback/anim_node.h"

class RagdollPlacement : public PosePlacement {
 public:
  // False unless the pose is in world space.
  bool Place(const PoseBuffer* pose, Vec3* outPosition, Quat* outRotation) override;
  float probeDistance = 1.0f;
  bool flipHeading = false;
  bool faceUp = false;
};

// The physics reference axis the placement probes along.
constexpr Vec3 kRagdollReferenceAxis{0, 1, 0};
