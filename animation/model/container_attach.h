// A container (an object assembled from blocks) riding on a model: the link
// owns the container's definition and runtime, rebuilds the runtime when
// its block list, type or visibility changes, pushes the node's transform
// to it, and keeps the container system's registry of its physical blocks.
// The runtime exists exactly while the id list is non-empty and the link is
// neither hidden nor detached.
//
//   auto* node = new ContainerAttach(type, ids, owner->guid);
//   if (!node->Attach(model, NameHash_Compute("back"), true)) { /* deleted itself */ }
#pragma once
#include <cstdint>

#include "animation/model/attach_node.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"

constexpr uint32_t kAttachTypeContainer = 0x61391646;
constexpr uint32_t kAttachTypeBlockObject = 0xee278c4b;
constexpr uint32_t kAttachTypeOffsetContainer = 0x6e7b1236;

// Ids 0 and this one count as empty entries of a block list.
constexpr uint32_t kContainerEmptyBlockId = 109935;
constexpr uint32_t kContainerMaxBlockIds = 8;

// ContainerLink::flags.
constexpr uint32_t kContainerLinkFirstKind = 0x1;     // parts drawn in every pass
constexpr uint32_t kContainerLinkHidden = 0x2;
constexpr uint32_t kContainerLinkCollision = 0x4;
constexpr uint32_t kContainerLinkNeverDrawn = 0x8;
constexpr uint32_t kContainerLinkAcceptFlagged = 0x10;  // transforms and passes flagged 0x2000000
constexpr uint32_t kContainerLinkDetached = 0x20;
constexpr uint32_t kContainerLinkBlocksOff = 0x40;

struct ContainerLink {
  ContainerDefinition* definition = nullptr;  // owned
  ContainerRuntime* runtime = nullptr;        // owned
  uint32_t containerType = 0;
  uint32_t blockCount = 0;
  uint32_t blockIds[kContainerMaxBlockIds] = {};
  EntityGuid ownerGuid = kEntityGuidNone;
  uint32_t flags = 0;
  Vec3 lastPosition{0, 0, 0};
  Matrix3 lastRotation{};
  uint32_t registeredBlocks = 0;
};

// Rebuilds or destroys the runtime for the current list, type and state;
// the link's flags.
uint32_t ContainerLink_Rebuild(ContainerLink* link, AttachNode* node);
// Keeps the first 8 ids of a longer list.
void ContainerLink_SetIdList(ContainerLink* link, uint32_t count, const uint32_t* ids, AttachNode* node);
void ContainerLink_SetHidden(ContainerLink* link, bool hidden, AttachNode* node);
void ContainerLink_SetDetached(ContainerLink* link, bool detached, AttachNode* node);
void ContainerLink_SetBlocksDisabled(ContainerLink* link, bool disabled);
void ContainerLink_SetTransform(ContainerLink* link, const Vec3& position, const Matrix3& rotation, uint32_t flags);
void ContainerLink_Unhook(ContainerLink* link);
void ContainerLink_DestroyDefinition(ContainerLink* link);

// The container on an attachment point.
class ContainerAttach : public PointAttachNode {
 public:
  ContainerAttach(uint32_t containerType, uint32_t count, const uint32_t* ids, EntityGuid owner);
  ~ContainerAttach() override;
  bool Attach(ObjectModel* owner, uint32_t pointHash, bool ownsSelf) override;
  bool Detach() override;
  bool Reattach(ObjectModel* owner, uint32_t pointHash, bool ownsSelf) override;
  void SetHidden(bool hidden) override;
  void SetWorldTransform(const Vec3& position, const Matrix3& rotation, uint32_t flags) override;
  bool RayTest(const Vec3& position, const Matrix3& rotation, const RayQuery& query, RayHit* hit) override;
  void VisitForRender(RenderVisitor* visitor, int32_t pass, uint32_t flags) override;
  ObjectModel* ChildMesh() override;
  bool GetBoundingSphere(Vec3* centre, float* radius) override;
  bool UpdateFromPose(const BoneTransform* transforms, const SkinnedModel* skeleton, bool worldSpace) override;
  AttachNode* Clone(ObjectModel* newOwner) override;

  ContainerLink link;
};

// The container on a bone with an offset.
class OffsetContainerAttach : public OffsetAttachNode {
 public:
  OffsetContainerAttach(uint32_t containerType, uint32_t count, const uint32_t* ids, EntityGuid owner);
  ~OffsetContainerAttach() override;
  bool AttachAtOffset(ObjectModel* owner, const Vec3& offset, const Quat& offsetRotation, int32_t anchorBone,
                      bool ownsSelf) override;
  bool Detach() override;
  void SetHidden(bool hidden) override;
  void SetWorldTransform(const Vec3& position, const Matrix3& rotation, uint32_t flags) override;
  bool RayTest(const Vec3& position, const Matrix3& rotation, const RayQuery& query, RayHit* hit) override;
  void VisitForRender(RenderVisitor* visitor, int32_t pass, uint32_t flags) override;
  ObjectModel* ChildMesh() override;
  bool GetBoundingSphere(Vec3* centre, float* radius) override;
  bool UpdateFromPose(const BoneTransform* transforms, const SkinnedModel* skeleton, bool worldSpace) override;
  AttachNode* Clone(ObjectModel* newOwner) override;

  ContainerLink link;
};

// A radial push handed to the runtime's physical blocks.
void ContainerAttach_ApplyPush(ContainerLink* link, const Vec3& point, float value, const void* pushDefinition);

// A container block object on an attachment point: its runtime target
// takes the node's transform (placed by the block definition) whenever it
// moved by 1e-6 or more.
class BlockObjectAttach : public PointAttachNode {
 public:
  explicit BlockObjectAttach(BlockObject* object);
  bool UpdateFromPose(const BoneTransform* transforms, const SkinnedModel* skeleton, bool worldSpace) override;
  void SetWorldTransform(const Vec3& position, const Matrix3& rotation, uint32_t flags) override;
  void VisitForRender(RenderVisitor* visitor, int32_t pass, uint32_t flags) override;
  bool GetBoundingSphere(Vec3* centre, float* radius) override;
  AttachNode* Clone(ObjectModel* newOwner) override;

  BlockObject* object;
  Vec3 lastPosition{0, 0, 0};
  Matrix3 lastRotation{};
};
