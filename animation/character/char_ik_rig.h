// The character's IK rig: the chain set made from the rig template
// 0x53E0C50C on the controller's model (legs planted, hands on the weapon or
// a turret's handles), hung on the model as its IK controller while
// attached.
#pragma once
#include <cstdint>

#include "animation/model/model_instance.h"
#include "foundation/ik/ik_chain.h"

struct IkChainSet;

constexpr uint32_t kCharIkRigTemplate = 0x53E0C50C;
constexpr uint32_t kCharIkLeftLeg = 55455911;
constexpr uint32_t kCharIkRightLeg = 0xAA675A72;
constexpr uint32_t kCharIkLeftArm = 55445749;
constexpr uint32_t kCharIkRightArm = 0xAA6732C0;

class CharIkRig : public ModelIkController, public IkModel {
 public:
  explicit CharIkRig(ModelInstance* m) : model(m) {}
  ~CharIkRig() override;
  CharIkRig(const CharIkRig&) = delete;
  CharIkRig& operator=(const CharIkRig&) = delete;

  // ModelIkController.
  void Apply(ModelInstance* instance, PoseBuffer* pose) override;
  float Weight() const override;
  Vec3 BodyOffset() const override;
  // IkModel.
  Vec3 Position() const override { return model->position; }
  void SetPosition(const Vec3& p) override { ModelInstance_SetTransform(model, p, model->rotation); }
  Quat Orientation() const override { return model->orientation; }
  void PushBoneTransforms() override { ModelInstance_PushBoneTransforms(model); }

  ModelInstance* model;
  IkChainSet* set = nullptr;
  // The arms' target models (the character's own, or the vehicle's) and the
  // left hand's target bone (the item's grip, -1 none).
  ModelInstance* armTarget[2] = {nullptr, nullptr};
  int32_t leftArmTargetBone = -1;
  uint32_t builds = 0;
};

// A chain switched on or off (off: the disabled bit); false without it.
bool CharIkRig_EnableChain(CharIkRig* rig, uint32_t key, bool on);
bool CharIkRig_ChainEnabled(const CharIkRig* rig, uint32_t key);
IkChain* CharIkRig_FindChain(const CharIkRig* rig, uint32_t key);
bool CharIkRig_HasChains(const CharIkRig* rig);
