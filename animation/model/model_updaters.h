// Pose steps that model updaters share: bones pinned to points the owner
// computes (a trip wire's far end held on its anchor, a wire preview
// stretched to where it will be laid); and the placed models such owners
// keep beside their own.
//
//   // in a controller's ModifyPose, after the pose is built:
//   ModelUpdater_PinBoneToPoint(wire, endInWireFrame);
#pragma once
#include "animation/model/model_instance.h"

// Moves the model's last bone to a point given in the model's own frame;
// the bones before it keep their pose. False (nothing moved) without a
// skeleton and pose of 2 to 128 bones.
bool ModelUpdater_PinBoneToPoint(ModelInstance* instance, const Vec3& modelPoint);

// A model an owner keeps beside its own (a trip wire, its anchor, a
// preview): the skeleton of the hash placed at a point with the owner's
// GUID; null without the hash or its skeleton.
ModelInstance* ModelInstance_ConstructAt(uint32_t skeletonHash, const Vec3& at, const Matrix3& rotation,
                                         uint32_t ownerGuid);
