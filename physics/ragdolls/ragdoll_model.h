// The ragdoll's view of an animated model: its skeleton, its pose and the
// few operations a ragdoll calls on it. The animation model implements it;
// tests use a small skeleton of their own.
//
// Pose entries are a position and a rotation per skeleton bone, relative to
// the bone's parent (bone 0 to the model transform) unless the pose is
// flagged as holding model-space transforms, in which case every entry is
// relative to the model transform. Rotations are quaternions of the usual
// column convention (world = R v).
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class RagdollModel {
 public:
  virtual ~RagdollModel();
  // False when the model has no skeleton bound.
  virtual bool HasSkeleton() const = 0;
  virtual uint32_t BoneCount() const = 0;
  // The parent bone index, or -1 for a root.
  virtual int32_t BoneParent(uint32_t bone) const = 0;
  // The world transform: position and a column rotation matrix. Setting it
  // changes nothing when both are unchanged within 1e-6.
  virtual void SetTransform(const Vec4& position, const Matrix3& rotation) = 0;
  virtual void GetTransform(Vec4* position, Matrix3* rotation) const = 0;
  // Advances the clock, player and attachments by dt seconds (0 and 1/90 here).
  virtual void Update(float dt) = 0;
  // Brings the pose up to date after an update.
  virtual void Evaluate() = 0;
  // Rebuilds the model-space bone transforms after the pose changed.
  virtual void PushBoneTransforms() = 0;
  // Pose entries and their flags.
  virtual void GetPoseBone(uint32_t bone, Vec4* position, Quat* rotation) const = 0;
  virtual void SetPoseBone(uint32_t bone, const Vec4& position, const Quat& rotation) = 0;
  virtual bool PoseIsModelSpace() const = 0;
  virtual void SetPoseModelSpace(bool modelSpace) = 0;
  // Sets the bone's bit in the pose's override masks.
  virtual void MarkBoneOverridden(uint32_t bone) = 0;
  // The velocity (per second, world axes) of the object that owns the model,
  // already turned by that object's rotation; false when there is none.
  virtual bool GetOwnerVelocity(Vec4* velocity) const = 0;
  // The animation controller's root velocity (per second, world axes) when
  // it provides a valid one.
  virtual bool GetRootVelocity(Vec4* velocity) const = 0;
  // The owner GUID of the model (999 when none).
  virtual uint32_t OwnerGuid() const = 0;
  // The pose changed: bump the change counters and recompute the bounds,
  // given the pose box relative to the model's position.
  virtual void PoseChanged(const Aabb& localPoseBox) = 0;
};
