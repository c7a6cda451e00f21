// The kinds of attachment node that hang things on a model instance: on an
// attachment point (found by name hash in the skeleton slots) or, for the
// offset kinds, on a bone with an offset. The owner drives every node each
// frame (update, pose hand-off, transform push, release); each kind forwards
// that to what it carries: another model instance, an effect or a
// visibility record. The node base and its chain live with the game
// objects' model facade (entity/objects/services/object_model.h).
//
//   auto* node = new ChildInstanceAttach(ModelInstance_Construct(gunHash), true);
//   if (!node->Attach(soldier, NameHash_Compute("hand_r"), true)) { /* deleted itself */ }
//   ModelInstance_Update(soldier, dt);       // updates the gun once per frame
//   ModelInstance_RefreshPose(soldier, 0, nullptr);
#pragma once
#include <cstdint>

#include "entity/objects/services/object_model.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class ModelInstance;

constexpr uint32_t kAttachTypeOffset = 0x1a2839d5;
constexpr uint32_t kAttachTypeChild = 0xec3d815f;
constexpr uint32_t kAttachTypeOffsetChild = 0xb0ce214f;
constexpr uint32_t kAttachTypeEffect = 0xc960575d;
constexpr uint32_t kAttachTypeOffsetEffect = 0xef23ab4d;
constexpr uint32_t kAttachTypeVisRecord = 0x4ca55721;

// The model instance behind a facade pointer, or null for another kind.
ModelInstance* AttachNode_AsModelInstance(ObjectModel* model);

bool AttachNode_GetWorldTransform(AttachNode* node, Vec3* outPosition, Matrix3* outRotation);
bool AttachNode_GetModelTransform(AttachNode* node, Vec3* outPosition, Matrix3* outRotation);
bool AttachNode_UpdateFromPoint(AttachNode* node, const BoneTransform* transforms, const SkinnedModel* skeleton,
                                bool worldSpace);
// A node hung by a point's name hash (a part of its owner's model): its
// transform from that point of the skeleton, the point's index kept.
bool AttachNode_UpdateFromPointHash(AttachNode* node, const BoneTransform* transforms, const SkinnedModel* skeleton,
                                    bool worldSpace);
bool AttachNode_UpdateFromAnchor(AttachNode* node, const BoneTransform* transforms, const SkinnedModel* skeleton,
                                 bool worldSpace);
void AttachNode_ApplyRootDisplacement(AttachNode* node, ModelInstance* child);
void AttachNode_GrowSphere(AttachNode* node, Vec3* centre, float* radius);
// Copies the shared fields (flag bit 2 cleared); owner and next stay null.
void AttachNode_CopyConstruct(AttachNode* node, const AttachNode* source);
// Detaches the node carrying `child` (depth first) after making it forget
// the child: used by a child instance that is being destroyed.
bool ModelInstance_ForgetInstance(ModelInstance* instance, ModelInstance* child);
// The bone an attachment point rides on, or -1.
int32_t AttachNode_PointBone(const AttachNode* node);

// The base kind on a point: follows the point's bone (GetAnchorBone and
// UpdateFromPose of the node base).
class PointAttachNode : public AttachNode {
 public:
  explicit PointAttachNode(uint32_t typeId) : AttachNode(typeId) {}
  int32_t GetAnchorBone() override { return AttachNode_PointBone(this); }
  bool UpdateFromPose(const BoneTransform* transforms, const SkinnedModel* skeleton, bool worldSpace) override {
    return AttachNode_UpdateFromPoint(this, transforms, skeleton, worldSpace);
  }
};

// The offset family: a transform on a bone (boneIndex, offset, rotation).
class OffsetAttachNode : public AttachNode {
 public:
  explicit OffsetAttachNode(uint32_t typeId) : AttachNode(typeId) {}
  bool AttachAtOffset(ObjectModel* owner, const Vec3& offset, const Quat& offsetRotation, int32_t anchorBone,
                      bool ownsSelf) override;
  int32_t GetAnchorBone() override { return boneIndex; }
  bool UpdateFromPose(const BoneTransform* transforms, const SkinnedModel* skeleton, bool worldSpace) override {
    return AttachNode_UpdateFromAnchor(this, transforms, skeleton, worldSpace);
  }
  const Vec3& GetOffset() const { return offset; }
  const Quat& GetOffsetRotation() const { return rotation; }
  void SetOffset(float x, float y, float z) { offset = Vec3{x, y, z}; }
  void SetOffsetRotation(const Quat& q) { rotation = q; }
};

// A model instance on an attachment point. The child follows the point,
// is updated once per frame by its owner and has its events processed.
class ChildInstanceAttach : public PointAttachNode {
 public:
  ChildInstanceAttach(ModelInstance* child, bool ownsChild);
  ~ChildInstanceAttach() override;
  bool Attach(ObjectModel* owner, uint32_t pointHash, bool ownsSelf) override;
  bool Detach() override;
  void Update(float dt, bool force) override;
  bool UpdateFromPose(const BoneTransform* transforms, const SkinnedModel* skeleton, bool worldSpace) override;
  void SetWorldTransform(const Vec3& position, const Matrix3& rotation, uint32_t flags) override;
  void SetHidden(bool hidden) override;
  void SyncOwnerTransform() override;
  bool RayTest(const Vec3& position, const Matrix3& rotation, const RayQuery& query, RayHit* hit) override;
  bool GetBoundingSphere(Vec3* centre, float* radius) override;
  void VisitForRender(RenderVisitor* visitor, int32_t pass, uint32_t flags) override;
  void SetRenderValue(float value, uint32_t flags) override;
  void SetTint(float r, float g, float b, bool recursive) override;
  void ReleaseContent() override;
  AttachNode* Clone(ObjectModel* newOwner) override;
  ObjectModel* ChildMesh() override;
  void SetChildModel(uint32_t hash);

  ModelInstance* child;
  bool ownsChild;
  bool applyRootDisplacement = false;
  float pendingDt = -1.0f;
};

constexpr uint32_t kAttachTypeRelativeChild = 0x683511ee;
constexpr uint32_t kRelativeRotationCaptured = 0x10000;
constexpr uint32_t kRelativeOffsetCaptured = 0x20000;

// A child instance held by one of its own bones at a world point: the
// first update captures the point in the bone's frame and the child's turn
// against the owner; from then on the child is placed so that its bone
// keeps that relation to the node's point.
class RelativeChildAttach : public ChildInstanceAttach {
 public:
  RelativeChildAttach(ModelInstance* child, bool ownsChild, const Vec3& worldPoint, int32_t childBone);
  void Update(float dt, bool force) override;
  bool UpdateFromPose(const BoneTransform* transforms, const SkinnedModel* skeleton, bool worldSpace) override;
  AttachNode* Clone(ObjectModel* newOwner) override;

  Vec3 relativeOffset;
  Quat relativeRotation = Quat_Identity();
  uint32_t relativeWord;  // child bone in the low 16 bits, the captured flags
};

// A model instance on a bone with an offset.
class OffsetChildAttach : public OffsetAttachNode {
 public:
  OffsetChildAttach(ModelInstance* child, bool ownsChild);
  ~OffsetChildAttach() override;
  bool AttachAtOffset(ObjectModel* owner, const Vec3& offset, const Quat& offsetRotation, int32_t anchorBone,
                      bool ownsSelf) override;
  bool Detach() override;
  void Update(float dt, bool force) override;
  bool UpdateFromPose(const BoneTransform* transforms, const SkinnedModel* skeleton, bool worldSpace) override;
  void SetWorldTransform(const Vec3& position, const Matrix3& rotation, uint32_t flags) override;
  bool RayTest(const Vec3& position, const Matrix3& rotation, const RayQuery& query, RayHit* hit) override;
  bool GetBoundingSphere(Vec3* centre, float* radius) override;
  void VisitForRender(RenderVisitor* visitor, int32_t pass, uint32_t flags) override;
  void SetRenderValue(float value, uint32_t flags) override;
  void SetTint(float r, float g, float b, bool recursive) override;
  void ReleaseContent() override;
  AttachNode* Clone(ObjectModel* newOwner) override;
  ObjectModel* ChildMesh() override;

  ModelInstance* child;
  bool ownsChild;
  float pendingDt = -1.0f;
};

// Effect own flags: bit 0 the node is finished once the effect is gone;
// bit 1 stop emitting at the next update.
constexpr uint32_t kEffectOwnRemoveWhenGone = 0x1;
constexpr uint32_t kEffectOwnStopPending = 0x2;

// An effect on an attachment point; it starts at construction.
class EffectAttach : public PointAttachNode {
 public:
  EffectAttach(uint32_t templateId, uint32_t startFlags);
  ~EffectAttach() override;
  void Update(float dt, bool force) override;
  bool UpdateFromPose(const BoneTransform* transforms, const SkinnedModel* skeleton, bool worldSpace) override;
  void SetWorldTransform(const Vec3& position, const Matrix3& rotation, uint32_t flags) override;
  void SetHidden(bool hidden) override;
  bool IsFinished() override;
  AttachNode* Clone(ObjectModel* newOwner) override;

  uint32_t effectId = 0;
  uint32_t ownFlags = 0;
};

// An effect on a bone with an offset.
class OffsetEffectAttach : public OffsetAttachNode {
 public:
  OffsetEffectAttach(uint32_t templateId, uint32_t startFlags);
  ~OffsetEffectAttach() override;
  void Update(float dt, bool force) override;
  void SetWorldTransform(const Vec3& position, const Matrix3& rotation, uint32_t flags) override;
  void SetHidden(bool hidden) override;
  bool IsFinished() override;
  AttachNode* Clone(ObjectModel* newOwner) override;

  uint32_t effectId = 0;
  uint32_t ownFlags = 0;
};

// A visibility record of the scene renderer on an attachment point: the
// record takes the node's position and the rotation's third column.
class VisRecordAttach : public PointAttachNode {
 public:
  explicit VisRecordAttach(int32_t recordId);
  bool UpdateFromPose(const BoneTransform* transforms, const SkinnedModel* skeleton, bool worldSpace) override;
  void SetWorldTransform(const Vec3& position, const Matrix3& rotation, uint32_t flags) override;
  void ReleaseContent() override;
  AttachNode* Clone(ObjectModel* newOwner) override;

  int32_t recordId;
};
