// The character's IK rig: the chain set made from the rig template
// 0x53E0C50C on the controller's model (legs planted, hands on the weapon or
// a turret's handles), hung on the model as its IK controller while
// attached.
#pragma once
#include <cstdint>

#include "animation/ik/ik_solver_chain.h"
#include "animation/model/model_instance.h"
#include "foundation/ik/ik_chain.h"

class AnimNode;
class CharAnimCtrl;
struct IkChainSet;

constexpr uint32_t kCharIkRigTemplate = 0x53E0C50C;
constexpr uint32_t kCharIkLeftLeg = 55455911;
constexpr uint32_t kCharIkRightLeg = 0xAA675A72;
constexpr uint32_t kCharIkLeftArm = 55445749;
constexpr uint32_t kCharIkRightArm = 0xAA6732C0;
// The bit of the user value by which the locomotion cell group and its two
// side nodes are told that the arm IK is on.
constexpr uint64_t kCharArmIkUserBit = 0x1;

// The rig is the IkModel its chains move: as a binding of the controller's
// model instance, chains made by the chain factory reach the instance
// (IkModel_Instance) for their skeleton, pose and transform.
class CharIkRig : public ModelIkController, public IkModelBinding {
 public:
  explicit CharIkRig(ModelInstance* m) : IkModelBinding(m), model(m) {}
  ~CharIkRig() override;
  CharIkRig(const CharIkRig&) = delete;
  CharIkRig& operator=(const CharIkRig&) = delete;

  // ModelIkController.
  void Apply(ModelInstance* instance, PoseBuffer* pose) override;
  float Weight() const override;
  Vec3 BodyOffset() const override;

  ModelInstance* model;
  IkChainSet* set = nullptr;
  // The arms' target models (the character's own, or the vehicle's) and the
  // left hand's target bone (the item's grip, -1 none).
  ModelInstance* armTarget[2] = {nullptr, nullptr};
  int32_t leftArmTargetBone = -1;
  uint32_t builds = 0;
};

// A chain switched on or off (off: the disabled bit, and a solving chain's
// weight drops to 0 at once; on: it fades back in); false without it.
bool CharIkRig_EnableChain(CharIkRig* rig, uint32_t key, bool on);
// Binds a ground chain to the controller: its probe never hits the
// controller's owner. False without the chain or for another kind.
bool CharIkRig_BindChain(CharIkRig* rig, const CharAnimCtrl* controller, uint32_t key);
// The model a bone-target chain follows, and the target bone index (the
// attachment its bone is searched on, -1 any). False without the chain or
// for another kind.
bool CharIkRig_SetTargetModel(CharIkRig* rig, uint32_t key, ModelInstance* target);
bool CharIkRig_SetTargetBone(CharIkRig* rig, uint32_t key, int32_t bone);
// Whether a node was told that the arm IK is on.
bool CharIkRig_NodeArmIkOn(const AnimNode* node);
bool CharIkRig_ChainEnabled(const CharIkRig* rig, uint32_t key);
IkChain* CharIkRig_FindChain(const CharIkRig* rig, uint32_t key);
bool CharIkRig_HasChains(const CharIkRig* rig);
