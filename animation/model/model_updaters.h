// Pose steps that model updaters share: bones pinned to points the owner
// computes (a trip wire's far end held on its anchor, a wire preview
// stretched to where it will be laid).
//
//   // in a controller's ModifyPose, after the pose is built:
//   ModelUpdater_PinBoneToPoint(wire, endInWireFrame);
#pragma once
#include "animation/model/model_instance.h"

// Moves the model's last bone to a point given in the model's own frame;
// the bones before it keep their pose. False (nothing moved) without a
// skeleton and pose of 2 to 128 bones.
bool ModelUpdater_PinBoneToPoint(ModelInstance* instance, const Vec3& modelPoint);
