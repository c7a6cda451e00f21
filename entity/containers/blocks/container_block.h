// ContainerBlock: the base of every block of a container's block tree. A
// block is made by the block creator of its definition's factory kind and
// lives in a tree: groups hold children, instances hold one child, every
// other kind is a leaf. The base keeps what every block has (definition,
// path, selection masks, owning object, block owner, parent, transform and
// frame stamps) and gives the default answer of every operation through
// which the container object, the runtime and the parent group drive a
// block; the kinds override what they do differently.
//
//   ContainerBlock* b = BlockDefinitionTable_Instantiate(id, &owner, nullptr);
//   b->ApplyStates(&vector);
//   b->Attach(nullptr, objectGuid);
//   b->SetTransform(position, rotation);
//   BlockDefinitionTable_ReleaseInstance(b);     // not delete
//
// BlockOwner holds one top-level block tree under a runtime id that the
// runtime's owner registry resolves, with a map of the tree's non-group
// blocks and the queue of groups whose bindings are to run, both by path.
#pragma once
#include <cstdint>

#include "entity/containers/path_id.h"
#include "foundation/containers/tree_map.h"
#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class BlockDefinition;
class BlockOwner;
class BlockVisitor;
class ModelInstance;
struct BlockFilter;
struct RayHit;
struct RayQuery;
struct StateVector;
struct TintRecord;

using EntityGuid = uint32_t;


// Flag bits every kind shares.
constexpr uint32_t kBlockCarried = 0x1;
constexpr uint32_t kBlockEnabled = 0x4;
constexpr uint32_t kBlockColourFromParent = 0x8;
constexpr uint32_t kBlockHidden = 0x20;
constexpr uint32_t kBlockRemoved = 0x80;
constexpr uint32_t kBlockAttached = 0x100;
constexpr uint32_t kBlockTransformSet = 0x200;

// Selection of a block walk: a block passes when every tested mask that the
// block takes part in shares a bit with its own.
struct BlockFilter {
  uint32_t categoryMask = 0;
  uint32_t typeMask = 0;
  uint8_t flags = 0;  // bit 0 test the category mask, bit 1 the type mask
};

class BlockVisitor {
 public:
  virtual void GetFilter(BlockFilter* out) { *out = BlockFilter{}; }
  virtual ~BlockVisitor() = default;
  virtual void Visit(class ContainerBlock* block) = 0;
  uint8_t stop = 0;  // set: the walk descends no further
};

class ContainerBlock {
 public:
  ContainerBlock(BlockDefinition* definition, BlockOwner* owner);
  virtual ~ContainerBlock();

  // Releases what the block holds (children, model, body) and frees it when
  // bit 0 of `free` is set. BlockDefinitionTable_ReleaseInstance calls it.
  virtual void Destroy(uint32_t free);
  virtual bool ApplyStates(const StateVector* states);
  virtual void SetEnabled(bool on);
  virtual void SetTransform(const Vec3& position, const Matrix3& rotation);
  virtual void MoveTo(const Vec3& position, const Matrix3& rotation);
  virtual void Draw(uint32_t /*flags*/, const BlockFilter* /*filter*/) {}
  virtual void Submit(bool /*excludeModelList*/, bool /*excludeRenderList*/) {}
  virtual void ForEachModel(void (*/*callback*/)(ModelInstance*, void*), void* /*argument*/, bool /*checkWindow*/) {}
  virtual void StreamTextures(float /*priority*/) {}
  virtual bool GetBoundingSphere(float* /*radius*/, Vec3* /*centre*/) { return false; }
  virtual bool GetBounds(Aabb* /*out*/) { return false; }
  virtual bool RayTest(const RayQuery& /*ray*/, RayHit* /*hit*/) { return false; }
  virtual ModelInstance* GetModel() { return nullptr; }
  virtual void Attach(ContainerBlock* parent, EntityGuid objectGuid);
  virtual bool TryAttachBlock(ContainerBlock* /*block*/) { return false; }
  virtual ContainerBlock* FindAttachPoint(uint32_t /*key*/, bool* /*found*/) { return nullptr; }
  virtual void Carry() { flags |= kBlockCarried; }
  virtual void RequestUpdate() {}
  virtual bool GetColourRange(uint32_t /*key*/, TintRecord* /*low*/, TintRecord* /*high*/, bool /*endOnly*/) {
    return false;
  }
  virtual bool GetColour(TintRecord* /*out*/) { return false; }
  // The leaf behind the block: itself, an instance's child, null for groups.
  virtual ContainerBlock* AsLeaf() { return this; }
  // `code` is a path code relative to this block.
  virtual ContainerBlock* FindByPath(uint32_t code);
  virtual ContainerBlock* FindById(uint32_t definitionId);
  virtual ContainerBlock* FindByBodyHandle(int32_t /*handleId*/) { return nullptr; }
  virtual void Walk(BlockVisitor* visitor, const BlockFilter* filter);
  virtual void WalkAll(BlockVisitor* visitor, const BlockFilter* filter);
  virtual void OnHidden() {}
  virtual void SyncFromPhysics() {}
  virtual void OnShown();
  virtual void SetTransformNotify(const Vec3& position, const Matrix3& rotation, bool notify);
  virtual void OnStructureChanged() {}
  virtual void Update(float /*dt*/) {}
  virtual void OnEvent(uint32_t /*eventId*/) {}
  virtual bool HasBindings() { return false; }
  virtual void UpdateBounds() {}
  virtual bool AffectsParentBounds() { return false; }
  virtual void SetValue(float /*value*/) {}
  virtual void SetDriverPose(const struct DriverPose* /*pose*/) {}

  uint32_t TypeId() const;
  uint32_t DefinitionId() const;
  bool Passes(const BlockFilter* filter) const;

  BlockDefinition* definition;
  uint32_t flags = kBlockEnabled;
  int32_t path = kBlockPathNone;
  uint32_t categoryMask = 0;  // bit 1: the block has a drawable model
  uint32_t typeMask;
  uint32_t maskUse = 3;
  EntityGuid objectGuid = 999;
  BlockOwner* blockOwner;
  ContainerBlock* parent = nullptr;
  uint32_t touchFrame;
  uint32_t transformFrame = 0;
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
};

// The colour a group hands its render and light blocks: intensity and a
// colour with alpha, all 1 unless a colour block of the group says
// otherwise.
struct TintRecord {
  float intensity = 1.0f;
  float red = 1.0f;
  float green = 1.0f;
  float blue = 1.0f;
  float alpha = 1.0f;
};

// The pose a group keeps of its driving body.
struct DriverPose {
  uint32_t word = 0;
  Quat quaternion{0, 0, 0, 1};
  Vec3 centre{0, 0, 0};
  Vec3 position{0, 0, 0};
};

// A new transform counts as a change when the position moved by at least
// 0.001 (squared distance 1e-6) or any rotation entry differs.
bool BlockTransform_Changed(const Vec3& oldPosition, const Matrix3& oldRotation, const Vec3& position,
                            const Matrix3& rotation);
bool Aabb_Differs(const Aabb& a, const Aabb& b);
// The plain block of types 13 and 14 (data their parent group reads).
ContainerBlock* ContainerBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);

class BlockOwner {
 public:
  BlockOwner();
  ~BlockOwner();
  BlockOwner(const BlockOwner&) = delete;
  BlockOwner& operator=(const BlockOwner&) = delete;

  ContainerBlock* root = nullptr;
  void* valueTable = nullptr;  // the named values bindings read and write
  void* owningObject = nullptr;
  int32_t ownerId = -1;
  TreeMap bindingGroups;  // path -> group block queued for its bindings
  TreeMap blocks;         // path -> non-group block
  uint8_t held = 0;       // every body of the tree is held
  uint8_t second = 0;
  // What the blocks count into while a container object's tree attaches
  // (null otherwise).
  struct ContainerAttachRecord* attachRecord = nullptr;
};

// False for groups. A path already present answers whether it holds this
// block.
bool BlockOwner_AddBlock(BlockOwner* owner, ContainerBlock* block);
bool BlockOwner_RemoveBlock(BlockOwner* owner, ContainerBlock* block);
bool BlockOwner_AddBindingGroups(BlockOwner* owner, ContainerBlock* group, bool recurse, bool withChildren);
void BlockOwner_RunBindingGroups(BlockOwner* owner, void* valueTable);
// Every block of the block map in increasing path order.
void ContainerBlockTree_Collect(BlockOwner* owner, BlockVisitor* visitor);
void BlockOwner_StreamTextures(BlockOwner* owner, float priority);
bool BlockOwner_RayTest(BlockOwner* owner, const RayQuery& ray, RayHit* hit);
ContainerBlock* Container_FindBlock(BlockOwner* owner, int32_t handleId);

// The runtime ids the next owner takes from (tests set it to reach the
// wrap): the counter holds the last id handed out.
void BlockOwner_SetIdCounter(int32_t last);

