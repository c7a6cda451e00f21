// Shared by the ragdoll benchmark programs: a model whose skeleton is given
// by two tables (each bone's parent, -1 for the root, and its pose offset
// from the parent, identity rotations), held by the caller for the model's
// lifetime. Animation calls do nothing; the transform is kept.
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "physics/ragdolls/ragdoll_model.h"

class BenchRagdollModel : public RagdollModel {
 public:
  BenchRagdollModel(uint32_t bones, const int32_t* parents, const Vec4* offsets)
      : count_(bones), parents_(parents), offsets_(offsets) {}
  bool HasSkeleton() const override { return true; }
  uint32_t BoneCount() const override { return count_; }
  int32_t BoneParent(uint32_t bone) const override { return parents_[bone]; }
  void SetTransform(const Vec4& position, const Matrix3& rotation) override {
    position_ = position;
    rotation_ = rotation;
  }
  void GetTransform(Vec4* position, Matrix3* rotation) const override {
    *position = position_;
    *rotation = rotation_;
  }
  void Update(float) override {}
  void Evaluate() override {}
  void PushBoneTransforms() override {}
  void GetPoseBone(uint32_t bone, Vec4* position, Quat* rotation) const override {
    *position = offsets_[bone];
    *rotation = Quat_Identity();
  }
  void SetPoseBone(uint32_t, const Vec4&, const Quat&) override {}
  bool PoseIsModelSpace() const override { return false; }
  void SetPoseModelSpace(bool) override {}
  void MarkBoneOverridden(uint32_t) override {}
  bool GetOwnerVelocity(Vec4*) const override { return false; }
  bool GetRootVelocity(Vec4*) const override { return false; }
  uint32_t OwnerGuid() const override { return 999; }
  void PoseChanged(const Aabb&) override {}

 private:
  uint32_t count_;
  const int32_t* parents_;
  const Vec4* offsets_;
  Vec4 position_{0, 0, 0, 0};
  Matrix3 rotation_ = Matrix3_Identity();
};
