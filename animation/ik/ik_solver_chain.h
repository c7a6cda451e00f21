// The solving chains behind the IK chain sets: a list of joints bound to
// bones of the model's primary skeleton that captures the animated pose,
// finds a target, solves in up to five passes (analytic two-bone solve,
// extra pass, collision pass, Euler joint limits, bone-length fix), smooths
// against the last frame and writes the rotations back into the pose with a
// weight that fades in and out and with the distance from the camera.
//
//   IkGroundChain* leg = IkGroundChain_Create(bones, nullptr, Vec3{0, -1, 0});
//   IkChain_ComputeJointAxes(leg, skeleton);
//   // each frame, after the pose was built:
//   IkChain_Capture(leg, model, pose);
//   Vec3 t; Quat r;
//   IkChain_UpdateTargetAndWeights(leg, &t, &r, false);
//   IkChain_Solve(leg);
//   IkChain_Apply(leg, model, pose, 1.0f);
//
// Positions are in the world frame (the model's transform applied); a
// position whose x is at least 1e20 is unset. The flag byte a chain shares
// with the chain sets (IkChain::state) is the low byte of the chain flags:
// bit 0 target unreachable or capture failed, bit 2 switched off.
#pragma once
#include <cstdint>

#include "foundation/ik/ik_chain.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "physics/geometry/ray_query.h"
#include "physics/world/overlap_cache.h"

class ModelInstance;
struct PoseBuffer;
struct SkinnedModel;

constexpr float kIkUnset = 1e30f;
inline bool IkPos_IsSet(const Vec3& p) { return p.x < 1e20f; }
inline Vec3 IkPos_Unset() { return Vec3{kIkUnset, kIkUnset, kIkUnset}; }

// Chain flag bits above the shared low byte (in IkChain::flags).
constexpr uint32_t kIkFootChain = 0x100;
constexpr uint32_t kIkLimitsAndLengths = 0x200;
constexpr uint32_t kIkCollisionPass = 0x400;
constexpr uint32_t kIkTargetFound = 0x800;
constexpr uint32_t kIkNoJointSmoothing = 0x1000;
constexpr uint32_t kIkNoEndSmoothing = 0x2000;

// Type ids of the chain kinds (IkSolverChain::typeId); every kind is also
// an IkSolverChain.
constexpr uint32_t kIkTypeSolverChain = 0x494B5343;
constexpr uint32_t kIkTypeGround = 0x494B4730;
constexpr uint32_t kIkTypeBoneTarget = 0x494B4731;
constexpr uint32_t kIkTypeDangling = 0x494B4732;

struct IkJoint {
  Vec3 position{kIkUnset, kIkUnset, kIkUnset};
  Vec3 posePosition{kIkUnset, kIkUnset, kIkUnset};
  Vec3 previousPosition{kIkUnset, kIkUnset, kIkUnset};
  Vec3 previousPosePosition{kIkUnset, kIkUnset, kIkUnset};
  Vec3 velocity{0, 0, 0};
  Vec3 bendAxis{0, 1, 0};
  Vec3 referenceDirection{1, 0, 0};
  Quat rotation{0, 0, 0, 1};
  Quat poseRotation{0, 0, 0, 1};
  Quat previousRotation{0, 0, 0, 1};
  Quat previousPoseRotation{0, 0, 0, 1};
  int32_t boneIndex = 0;
  int32_t twistBoneIndex = -1;
  float lengthToNext = 0.0f;
  Vec3 minEuler{-1e30f, -1e30f, -1e30f};
  Vec3 maxEuler{1e30f, 1e30f, 1e30f};
};

void IkJoint_Construct(IkJoint* joint, int32_t boneIndex, int32_t twistBoneIndex);

// The frame values the chains use: the engine's frame clock unless a test
// or a tool set its own (IkFrame_Override; dt <= 0 restores the clock).
struct IkFrame {
  float dt;
  float frameRate;
  uint32_t frame;
};
IkFrame IkFrame_Get();
void IkFrame_Override(float dt, uint32_t frame);

class IkSolverChain : public IkChain {
 public:
  explicit IkSolverChain(uint32_t typeId);
  ~IkSolverChain() override;

  uint32_t TypeId() const override { return typeId; }
  bool IsA(uint32_t type) const override { return type == kIkTypeSolverChain || (type != 0 && type == typeId); }

  // The chain-set side (foundation/ik/ik_chain.h): a set captures, finds the
  // target, solves and applies through these.
  void BindSkeleton(IkModel* model) override;
  void Reset() override;
  void Prepare(IkModel* model, void* pose) override;
  bool FindTarget(Vec3* target) override;
  bool IsReachable() override;
  Vec3 ReferencePoint() override;
  void SetBodyOffset(const Vec3& offset) override;
  void Solve() override;
  void Apply(float weight) override;

  // The kinds' own operations.
  virtual bool CaptureOp(ModelInstance* model, PoseBuffer* pose);
  virtual bool ApplyOp(ModelInstance* model, PoseBuffer* pose, float amount);
  virtual void ComputeJointAxesOp(const SkinnedModel* bind);
  virtual bool UpdateTarget(const Vec3* camera, IkJoint* firstJoint, bool force) = 0;
  virtual bool ResetWorkingPose();
  virtual bool ExtraPass() { return false; }
  virtual bool SmoothOp();
  virtual bool CollisionPass();
  virtual bool SolveChain();

  uint32_t typeId;
  IkJoint* joints = nullptr;
  int32_t jointCount = 0;
  Vec3 poleVector{0, 0, 0};
  Vec3 targetPosition{kIkUnset, kIkUnset, kIkUnset};
  Quat targetRotation{0, 0, 0, 1};
  Vec3 modelPosition{0, 0, 0};
  Quat modelRotation{0, 0, 0, 1};
  Quat inverseModelRotation{0, 0, 0, 1};
  Quat rootParentRotation{0, 0, 0, 1};
  float endHeight = 0.0f;
  float endHeightMin = -1e30f;
  float endHeightMax = 1e30f;
  float totalLength = 0.0f;
  uint32_t animFlags = 0;
  uint32_t frameStamp = 0;
  uint32_t weightStamp = 0;
  float currentWeight = 1.0f;
  float weightGoal = 1.0f;
  float distanceWeight = 1.0f;
  float nearFactor = 15.0f;
  float farFactor = 30.0f;
  float distanceScale = 0.8150688f;
  float reachMargin = 0.05f;
  float maxTargetStep = 0.5f;
  float maxJointSpeed = 2.0f;
  float maxEndTurnRate = 3.1415927f;
  float collisionMargin = 0.05f;
  OverlapCache overlapCache;
  IkSolverChain* nextSibling = nullptr;
  IkSolverChain* firstChild = nullptr;
  // What the chain-set side captured with (not owned).
  ModelInstance* boundModel = nullptr;
  PoseBuffer* boundPose = nullptr;
};

// The chain flags as one word: the shared low byte and the high bits.
inline uint32_t IkChain_Flags(const IkSolverChain* c) { return (c->flags & ~0xFFu) | c->state; }

// Defaults, then one joint per bone up to the terminator -1 (twist bones of
// the same position, -1 without a list); a chain that has joints only gets
// its bone indices reassigned.
void IkChain_Construct(IkSolverChain* chain, const int32_t* boneIndices, const int32_t* twistBones);
void IkChain_BuildJoints(IkSolverChain* chain, const int32_t* boneIndices, const int32_t* twistBones);
void IkChain_Reset(IkSolverChain* chain);
void IkChain_AddChild(IkSolverChain* chain, IkSolverChain* child);

bool IkChain_Capture(IkSolverChain* chain, ModelInstance* model, PoseBuffer* pose);
bool IkChain_UpdateTargetAndWeights(IkSolverChain* chain, Vec3* outPosition, Quat* outRotation, bool force);
void IkChain_UpdateWeight(IkSolverChain* chain);
bool IkChain_IsActive(IkSolverChain* chain);
bool IkChain_Solve(IkSolverChain* chain);
bool IkChain_FixLengths(IkSolverChain* chain);
bool IkChain_SolveTwoBone(IkSolverChain* chain);
bool IkChain_CollisionPass(IkSolverChain* chain);
bool IkChain_SolveChildren(IkSolverChain* chain);
void IkChain_Offset(IkSolverChain* chain, const Vec3& dp, const Quat& dq, const Vec3& pivot);
bool IkChain_Smooth(IkSolverChain* chain);
// Keeps every joint's solved and captured transforms for the next frame's
// smoothing.
void IkChain_StorePrevious(IkSolverChain* chain);
bool IkChain_Apply(IkSolverChain* chain, ModelInstance* model, PoseBuffer* pose, float amount);
void IkChain_ComputeJointAxes(IkSolverChain* chain, const SkinnedModel* bind);
bool IkChain_ResetWorkingPose(IkSolverChain* chain);

void IkJoint_MoveTo(IkSolverChain* chain, int32_t joint, const Vec3& position, bool swingParent);
void IkJoint_RotateSubtree(IkSolverChain* chain, int32_t joint, const Quat& delta);
bool IkJoint_ApplyLimits(IkSolverChain* chain, int32_t joint);

// The model transform of a bone from a pose (parent-local entries composed
// up the skeleton, or the entry itself for a world-space pose) in the world
// frame of the model. False when the pose or bone is not usable.
bool IkPose_BoneWorld(ModelInstance* model, const PoseBuffer* pose, int32_t bone, Vec3* position, Quat* rotation);

// The IkModel a chain set drives for a model instance.
constexpr uint32_t kIkModelInstanceType = 0x494B4D49;
class IkModelBinding : public IkModel {
 public:
  explicit IkModelBinding(ModelInstance* model) : instance(model) {}
  uint32_t TypeId() const override { return kIkModelInstanceType; }
  Vec3 Position() const override;
  void SetPosition(const Vec3& position) override;
  Quat Orientation() const override;
  void PushBoneTransforms() override;
  ModelInstance* instance;
};
ModelInstance* IkModel_Instance(IkModel* model);
