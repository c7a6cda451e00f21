// The three chain kinds: a ground chain that probes the world below its end
// joint (feet), a bone-target chain that follows a bone of another model
// (hands), and a dangling chain that swings with a damped spring and stays
// out of the static collision (straps, tails). IkChainKinds_Install puts the
// factory the IK templates make chains with in place.
//
//   const int32_t bones[] = {1, 2, 3, -1};
//   IkGroundChain* leg = IkGroundChain_Create(bones, nullptr, Vec3{0, -1, 0});
#pragma once
#include <cstdint>

#include "animation/ik/ik_solver_chain.h"

struct BvhTree;

// An object ray test a ground chain may own instead of the world's objects.
class IkRayCaster {
 public:
  virtual ~IkRayCaster() = default;
  // Lowers hit->distance on a nearer hit; true when it hit.
  virtual bool Cast(const RayQuery& query, RayHit* hit) = 0;
};

// Objects a probe ignores: class ids and GUIDs.
struct IkProbeFilter {
  static constexpr uint32_t kMax = 8;
  uint16_t classes[kMax] = {};
  uint32_t classCount = 0;
  uint32_t guids[kMax] = {};
  uint32_t guidCount = 0;
  uint32_t context = 0;
};

class IkGroundChain : public IkSolverChain {
 public:
  IkGroundChain() : IkSolverChain(kIkTypeGround) {}
  ~IkGroundChain() override;
  bool UpdateTarget(const Vec3* camera, IkJoint* firstJoint, bool force) override;

  Vec3 probeVector{0, -1, 0};
  bool probeInModelFrame = true;
  uint32_t probeEnable = 1;
  uint32_t animFlagMask = 0;
  RayQuery ray{};
  RayHit hit{};
  Vec3 lastStart{1e15f, 1e15f, 1e15f};
  Vec3 lastModelPosition{0, 0, 0};
  float lastDistance = 1e30f;
  float minNormalDot = -1.0f;
  IkRayCaster* rayCaster = nullptr;  // owned
  IkProbeFilter filter;
};

class IkBoneTargetChain : public IkSolverChain {
 public:
  IkBoneTargetChain() : IkSolverChain(kIkTypeBoneTarget) {}
  bool UpdateTarget(const Vec3* camera, IkJoint* firstJoint, bool force) override;

  ModelInstance* targetModel = nullptr;
  uint32_t boneHash = 0;
  // The attachment the bone is searched on (the target bone index its owner
  // gives, such as the bone an item hangs on); -1 any.
  int32_t attachSlot = -1;
  Matrix3 offset = Matrix3_Identity();
  bool hasOffset = false;
  bool takeRotation = false;
};

class IkDanglingChain : public IkSolverChain {
 public:
  IkDanglingChain() : IkSolverChain(kIkTypeDangling) {}
  void ComputeJointAxesOp(const SkinnedModel*) override {}
  bool UpdateTarget(const Vec3*, IkJoint*, bool) override { return true; }
  bool ExtraPass() override;
  bool SmoothOp() override;
  bool SolveChain() override { return false; }

  float spring = 0.5f;
  float damping = 0.65f;
  float gravityOffset = 0.01f;
  float stiffness = 0.2f;
  float parentStiffness = 0.5f;
};

// The chain as one of the kinds after an IsA test; null for other chains.
inline IkGroundChain* IkChain_AsGround(IkChain* c) {
  return c && c->IsA(kIkTypeGround) ? static_cast<IkGroundChain*>(c) : nullptr;
}
inline IkBoneTargetChain* IkChain_AsBoneTarget(IkChain* c) {
  return c && c->IsA(kIkTypeBoneTarget) ? static_cast<IkBoneTargetChain*>(c) : nullptr;
}

IkGroundChain* IkGroundChain_Create(const int32_t* bones, const int32_t* twistBones, const Vec3& probeVector);
IkBoneTargetChain* IkBoneTargetChain_Create(const int32_t* bones, const int32_t* twistBones, ModelInstance* target,
                                            uint32_t boneHash, bool takeRotation);
IkDanglingChain* IkDanglingChain_Create(const int32_t* bones, const int32_t* twistBones, const float five[5],
                                        float collisionMargin, bool collide);

bool IkGroundChain_UpdateTarget(IkGroundChain* chain, bool force);
bool IkBoneTargetChain_UpdateTarget(IkBoneTargetChain* chain);
bool IkDanglingChain_Relax(IkDanglingChain* chain);
bool IkDanglingChain_Spring(IkDanglingChain* chain);

// Skips the filtered objects, else the object's own ray test.
bool IkProbeFilter_Accept(const IkProbeFilter* filter, uint16_t classId, uint32_t guid);
// The ray against the objects of a box tree (leaves hold PlacedObjects),
// nearer child first, with a stack of 32 nodes: when it is full, further
// nodes are not visited. True when an object was hit nearer.
bool IkProbe_CastEntities(const BvhTree* tree, const RayQuery& query, const IkProbeFilter* filter, RayHit* hit);

// The factory of the IK templates (foundation/ik): chains of the three kinds.
void IkChainKinds_Install();
