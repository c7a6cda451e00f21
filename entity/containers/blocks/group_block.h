// The two kinds that give a container its tree.
//
// GroupBlock (type 3) holds its children in the order of its definition's
// child list (a slot is null while the child is not built), switches them by
// its state vector through its state table, keeps the union of their boxes,
// knows the child that drives it when a body is simulated and the
// positions of its colour-curve and physics-parameter children, stores the
// animation phases its bodies share and runs its event bindings.
//
// The event bindings that suit the block tree are turned into runtime pairs
// when the group is attached and run against the block owner's value table
// (the binding context the container object fills).
//
// InstanceBlock (type 4) holds one child made from another definition and
// places it at an offset from the container, at an attach point of a body
// block's model or at the pose of its group's driving body.
//
// Definitions refer to one another by id, so a group can list itself
// (directly or through instances): trees stop at kBlockTreeMaxDepth levels,
// where the child stays unbuilt and the console says so.
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"
#include "entity/containers/states/state_table.h"
#include "foundation/containers/array.h"

class Action;
class Condition;
class GroupDefinition;
class InstanceDefinition;
class BodyBlock;

constexpr uint32_t kBlockTreeMaxDepth = 8;
// Blocks one tree build makes at most: a group listing itself several
// times would otherwise grow its tree exponentially within that depth.
constexpr uint32_t kBlockTreeMaxBlocks = 4096;

// Group flag bits beside the shared ones.
constexpr uint32_t kGroupChildDrives = 0x10;
constexpr uint32_t kGroupHasToggleTimer = 0x10000;
constexpr uint32_t kGroupDriverPoseValid = 0x20000;
constexpr uint32_t kGroupDriverPoseTaken = 0x40000;
constexpr uint32_t kGroupWatches = 0x80000;
constexpr uint8_t kGroupNoChild = 255;

// A runtime binding of a group block: either part may be null.
struct GroupBlockBinding {
  Condition* check;
  Action* call;
};

struct BlockArray {
  ContainerBlock** data = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
};

struct AnimPhaseEntry {
  AnimPhaseEntry* next;
  AnimPhaseEntry* prev;
  uint32_t animation;
  uint32_t groupKey;
  float phase;
  uint32_t phaseFlags;
};
struct AnimPhaseList {
  AnimPhaseEntry* head = nullptr;
  uint32_t count = 0;
};
// Overwrites the entry of the group key, else pushes one at the front.
void AnimPhaseList_Set(AnimPhaseList* list, uint32_t animation, uint32_t groupKey, float phase, uint32_t flags);
const AnimPhaseEntry* AnimPhaseList_Find(const AnimPhaseList* list, uint32_t groupKey);
void AnimPhaseList_Clear(AnimPhaseList* list);

class GroupBlock : public ContainerBlock {
 public:
  GroupBlock(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* buildParent);
  ~GroupBlock() override;

  void Destroy(uint32_t free) override;
  bool ApplyStates(const StateVector* states) override;
  void SetEnabled(bool on) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  void MoveTo(const Vec3& position, const Matrix3& rotation) override;
  void Draw(uint32_t flags, const BlockFilter* filter) override;
  void Submit(bool excludeModelList, bool excludeRenderList) override;
  void ForEachModel(void (*callback)(ModelInstance*, void*), void* argument, bool checkWindow) override;
  void StreamTextures(float priority) override;
  bool GetBoundingSphere(float* radius, Vec3* centre) override;
  bool GetBounds(Aabb* out) override;
  bool RayTest(const RayQuery& ray, RayHit* hit) override;
  void Attach(ContainerBlock* parent, EntityGuid objectGuid) override;
  bool TryAttachBlock(ContainerBlock* block) override;
  ContainerBlock* FindAttachPoint(uint32_t key, bool* found) override;
  void Carry() override;
  bool GetColourRange(uint32_t key, TintRecord* low, TintRecord* high, bool endOnly) override;
  bool GetColour(TintRecord* out) override;
  ContainerBlock* AsLeaf() override { return nullptr; }
  ContainerBlock* FindByPath(uint32_t code) override;
  ContainerBlock* FindById(uint32_t definitionId) override;
  ContainerBlock* FindByBodyHandle(int32_t handleId) override;
  void Walk(BlockVisitor* visitor, const BlockFilter* filter) override;
  void WalkAll(BlockVisitor* visitor, const BlockFilter* filter) override;
  void OnHidden() override;
  void OnShown() override;
  void SetTransformNotify(const Vec3& position, const Matrix3& rotation, bool notify) override;
  void OnStructureChanged() override;
  bool HasBindings() override;
  bool AffectsParentBounds() override { return true; }
  void SetDriverPose(const DriverPose* pose) override;
  virtual void RecomputeMasks();

  // A channel is active when it is neither StateOff nor 0.
  bool IsActive() const;
  bool IsShown() const { return !(flags & kBlockHidden); }

  uint8_t depth = 0;  // levels above this block in its tree
  BlockArray children;
  Array<GroupBlockBinding> bindings;  // owned; built on the first attach
  uint8_t boundsValid = 0;
  Aabb bounds = Aabb_Empty();
  StateVector state;
  uint32_t lockMask = 0;
  uint8_t colourChildren[4] = {kGroupNoChild, kGroupNoChild, kGroupNoChild, kGroupNoChild};
  uint8_t colourCount = kGroupNoChild;
  uint8_t physicsParamsChild = kGroupNoChild;
  uint8_t driverChild = kGroupNoChild;
  uint8_t bodyChild = kGroupNoChild;
  AnimPhaseList phaseList;
  DriverPose driver;
};

ContainerBlock* GroupBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
const GroupDefinition* GroupBlock_Definition(const GroupBlock* group);
void GroupBlock_IndexChildren(GroupBlock* group);
void GroupBlock_UpdateBounds(GroupBlock* group);
void GroupBlock_FollowChild(GroupBlock* group, ContainerBlock* movedChild);
bool GroupBlock_GetDriverPose(GroupBlock* group);
BodyBlock* GroupBlock_GetDriver(GroupBlock* group);
ContainerBlock* GroupBlock_GetFirstHealth(GroupBlock* group, bool shownOnly);
// The attach step of the bindings: when the definition has bindings and the
// group none yet, each pair whose condition and action (either may be
// absent) suit the block tree becomes a runtime pair, in list order.
void GroupBlock_BuildBindings(GroupBlock* group);
void GroupBlock_DestroyBindings(GroupBlock* group);
// valueTable is the block owner's binding context (a ContextTable): its
// group path value takes the group's path, then each pair with an action
// runs it when it has no condition or its condition holds. Nothing without
// a table.
void GroupBlock_RunBindings(GroupBlock* group, void* valueTable);
bool GroupBlock_WatchesBlock(GroupBlock* group, ContainerBlock* block);
// For the group and each watching ancestor with bindings whose trigger list
// holds the block's definition: the owner's table's event source value
// becomes that id while the group's bindings run, then 0.
void GroupBlock_NotifyBindings(GroupBlock* group, ContainerBlock* block);
uint32_t GroupBlock_CountBodies(GroupBlock* group);
// The first blueprint link between the definition's first and last link
// positions whose blueprint key is `key` (any link for 0), or null.
const BlockDefinition* GroupBlock_FindBlueprintLink(const GroupBlock* group, uint32_t key);
// The body block at a path id below the group, or null.
BodyBlock* GroupBlock_FindBodyChild(GroupBlock* group, int32_t path);

class InstanceBlock : public ContainerBlock {
 public:
  InstanceBlock(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* buildParent);
  ~InstanceBlock() override;

  void Destroy(uint32_t free) override;
  bool ApplyStates(const StateVector* states) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  void MoveTo(const Vec3& position, const Matrix3& rotation) override;
  void Draw(uint32_t flags, const BlockFilter* filter) override;
  void Submit(bool excludeModelList, bool excludeRenderList) override;
  void ForEachModel(void (*callback)(ModelInstance*, void*), void* argument, bool checkWindow) override;
  bool GetBoundingSphere(float* radius, Vec3* centre) override;
  bool GetBounds(Aabb* out) override;
  void Attach(ContainerBlock* parent, EntityGuid objectGuid) override;
  bool TryAttachBlock(ContainerBlock* block) override;
  ContainerBlock* FindAttachPoint(uint32_t key, bool* found) override;
  void Carry() override;
  ContainerBlock* AsLeaf() override { return child ? child->AsLeaf() : nullptr; }
  ContainerBlock* FindByPath(uint32_t code) override { return child ? child->FindByPath(code) : nullptr; }
  ContainerBlock* FindById(uint32_t definitionId) override;
  ContainerBlock* FindByBodyHandle(int32_t handleId) override;
  void Walk(BlockVisitor* visitor, const BlockFilter* filter) override;
  void WalkAll(BlockVisitor* visitor, const BlockFilter* filter) override;
  void OnHidden() override;
  void OnShown() override;
  void SetTransformNotify(const Vec3& position, const Matrix3& rotation, bool notify) override;
  bool HasBindings() override { return child && child->HasBindings(); }
  void UpdateBounds() override {
    if (child) child->UpdateBounds();
  }
  bool AffectsParentBounds() override { return child && child->AffectsParentBounds(); }

  const InstanceDefinition* Definition() const;

  uint8_t depth = 0;
  ContainerBlock* child = nullptr;
  ContainerBlock* attachBlock = nullptr;  // the body whose point holds the child
  int32_t attachPoint = -1;
  int32_t attachSlot = 0;  // the skeleton slot that holds the point
  void* attachment = nullptr;
};

ContainerBlock* InstanceBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
void InstanceBlock_CreateChild(InstanceBlock* instance);
void InstanceBlock_ReleaseChild(InstanceBlock* instance);
bool InstanceBlock_GetAttachPose(InstanceBlock* instance, Vec3* position, Matrix3* rotation);
bool InstanceBlock_ResolvePose(InstanceBlock* instance, const Vec3& position, const Matrix3& rotation,
                               Vec3* outPosition, Matrix3* outRotation);

// Depth of the tree above a block being built under `parent` (groups and
// instances count their levels), and the refusal past the limit.
uint8_t Block_DepthUnder(const ContainerBlock* parent);
