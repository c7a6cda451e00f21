/*
 * Supplies the default behaviour of a single leaf block and the bookkeeping of the owner that
 * groups blocks under one runtime id. An owner keeps two maps keyed by path: one for its non-group
 * blocks, which the collect, texture, ray and handle functions walk, and one for groups waiting to
 * run their bindings. BlockOwner_AddBindingGroups fills that second map and
 * BlockOwner_RunBindingGroups drains it. Both maps hold plain pointers, so a block has to be taken
 * out before it is freed.
 */
#include "entity/containers/blocks/container_block.h"

#include <new>

#include "entity/containers/blocks/body_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/runtime/container_runtime.h"
#include "foundation/time/clock.h"

namespace {

// The last runtime id handed out; the first owner takes 0.
int32_t g_lastOwnerId = -1;

int32_t NextOwnerId() {
  // Stepping from -2 straight to 0 skips -1, the value an owner's id field holds before one is
  // assigned.
  g_lastOwnerId = g_lastOwnerId == -2 ? 0 : g_lastOwnerId + 1;
  return g_lastOwnerId;
}

}  // namespace

bool BlockTransform_Changed(const Vec3& oldPosition, const Matrix3& oldRotation, const Vec3& position,
                            const Matrix3& rotation) {
  return Vec3_DistanceSq(position, oldPosition) >= 1e-6f || Matrix3_Differs(oldRotation, rotation);
}

bool Aabb_Differs(const Aabb& a, const Aabb& b) {
  return a.minX != b.minX || a.maxX != b.maxX || a.minY != b.minY || a.maxY != b.maxY || a.minZ != b.minZ ||
         a.maxZ != b.maxZ;
}

// ---- ContainerBlock ------------------------------------------------------------

ContainerBlock::ContainerBlock(BlockDefinition* d, BlockOwner* owner)
    : definition(d),
      typeMask(1u << ((d ? d->typeId : 0) & 31)),
      blockOwner(owner),
      touchFrame(FrameClock_Get().frameCounter) {}

ContainerBlock::~ContainerBlock() = default;

void ContainerBlock::Destroy(uint32_t free) {
  // Bit 0 decides: 1 or 3 deletes the block, 0 or 2 leaves it allocated. An override must release
  // its own resources before calling this and touch no member afterwards.
  if (free & 1) delete this;
}

bool ContainerBlock::ApplyStates(const StateVector* /*states*/) { return true; }

void ContainerBlock::SetEnabled(bool on) {
  if (on) {
    flags |= kBlockEnabled;
  } else {
    flags &= ~kBlockEnabled;
  }
}

// Unlike SetTransformNotify, this marks the transform as set and leaves the parent's bounds alone.
void ContainerBlock::SetTransform(const Vec3& p, const Matrix3& r) {
  transformFrame = FrameClock_Get().frameCounter;
  position = p;
  rotation = r;
  flags |= kBlockTransformSet;
}

// The call is virtual, so a kind that overrides SetTransformNotify sees moves made through here as
// well.
void ContainerBlock::MoveTo(const Vec3& p, const Matrix3& r) { SetTransformNotify(p, r, true); }

void ContainerBlock::SetTransformNotify(const Vec3& p, const Matrix3& r, bool notify) {
  transformFrame = FrameClock_Get().frameCounter;
  position = p;
  rotation = r;
  // The cast takes the parent for a group without checking, so a kind that answers true to
  // AffectsParentBounds must sit directly under one.
  if (notify && parent && AffectsParentBounds()) GroupBlock_UpdateBounds(static_cast<GroupBlock*>(parent));
}

void ContainerBlock::Attach(ContainerBlock* p, EntityGuid guid) {
  parent = p;
  objectGuid = guid;
  flags |= kBlockAttached;
}

ContainerBlock* ContainerBlock::FindByPath(uint32_t code) {
  // All bits set stands for no path, and 0 for the block itself. A leaf has nothing below it, so
  // other codes find nothing.
  if (code == 0xFFFFFFFFu) return nullptr;
  return code == 0 ? this : nullptr;
}

ContainerBlock* ContainerBlock::FindById(uint32_t definitionId) {
  // A block without a definition reports id 0, so a search for 0 matches it.
  return DefinitionId() == definitionId ? this : nullptr;
}

// The filter is not applied here; a leaf hands itself to the visitor whatever the masks say.
void ContainerBlock::Walk(BlockVisitor* visitor, const BlockFilter* /*filter*/) { visitor->Visit(this); }
void ContainerBlock::WalkAll(BlockVisitor* visitor, const BlockFilter* /*filter*/) { visitor->Visit(this); }

void ContainerBlock::OnShown() { touchFrame = FrameClock_Get().frameCounter; }

uint32_t ContainerBlock::TypeId() const { return definition ? definition->typeId : 0; }
uint32_t ContainerBlock::DefinitionId() const { return definition ? definition->id : 0; }

bool ContainerBlock::Passes(const BlockFilter* f) const {
  if (!f) return true;
  // A mask rejects only when both the block (maskUse) and the filter (flags) take part in it. A
  // type 16 block has typeMask 0x10000, so a filter testing types with 0x800 (type 11) rejects it,
  // unless bit 1 of its maskUse is clear.
  const bool category = !(maskUse & 1) || !(f->flags & 1) || (f->categoryMask & categoryMask) != 0;
  const bool type = !(maskUse & 2) || !(f->flags & 2) || (f->typeMask & typeMask) != 0;
  return category && type;
}

ContainerBlock* ContainerBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  return new (std::nothrow) ContainerBlock(d, owner);
}

// ---- BlockOwner ----------------------------------------------------------------

BlockOwner::BlockOwner() {
  // Ids the registry turns down are passed over until one is accepted.
  ownerId = NextOwnerId();
  while (!BlockOwnerRegistry_Add(this, ownerId)) ownerId = NextOwnerId();
}

BlockOwner::~BlockOwner() {
  // The id stops resolving before the maps are emptied. The tree under `root` is not destroyed
  // here and has to be released separately.
  BlockOwnerRegistry_Remove(ownerId);
  TreeMap_Clear(&bindingGroups);
  TreeMap_Clear(&blocks);
}

void BlockOwner_SetIdCounter(int32_t last) { g_lastOwnerId = last; }

bool BlockOwner_AddBlock(BlockOwner* owner, ContainerBlock* block) {
  if (!owner || !block || block->TypeId() == kBlockType_Group) return false;
  // The path must be final before the block is added, since removal looks it up by the same key.
  const uint32_t key = uint32_t(block->path);
  if (TreeMapNode* n = TreeMap_Find(&owner->blocks, key)) return n->value == block;
  // A body joining an owner that is already held must take on that state, as it missed the moment
  // the others were held.
  if (owner->held && block->TypeId() == kBlockType_Body) BodyBlock_SetHeld(static_cast<BodyBlock*>(block), true);
  return TreeMap_Insert(&owner->blocks, key, block);
}

bool BlockOwner_RemoveBlock(BlockOwner* owner, ContainerBlock* block) {
  if (!owner || !block) return false;
  TreeMapNode* n = TreeMap_Find(&owner->blocks, uint32_t(block->path));
  // Another block registered under the same path is left in place.
  if (!n || n->value != block) return false;
  return TreeMap_Remove(&owner->blocks, uint32_t(block->path));
}

bool BlockOwner_AddBindingGroups(BlockOwner* owner, ContainerBlock* block, bool recurse, bool withChildren) {
  if (!owner || !block || block->TypeId() != kBlockType_Group) return false;
  auto* group = static_cast<GroupBlock*>(block);
  if (recurse && group->parent && group->parent->TypeId() == kBlockType_Group) {
    // Climbing with withChildren false queues the ancestors without drawing in their other
    // children.
    BlockOwner_AddBindingGroups(owner, group->parent, true, false);
  }
  // Children are queued before this group's own bindings are tested, so a false result can still
  // leave children and ancestors in the queue.
  if (withChildren && (GroupBlock_Definition(group)->groupFlags & 2u)) {
    for (uint32_t i = 0; i < group->children.count; ++i) {
      ContainerBlock* child = group->children.data[i];
      if (!child || !child->HasBindings()) continue;
      // An instance is looked through to the block it holds, which may be null, hence the second
      // test.
      if (child->TypeId() == kBlockType_Instance) child = static_cast<InstanceBlock*>(child)->child;
      if (child && child->TypeId() == kBlockType_Group) BlockOwner_AddBindingGroups(owner, child, false, false);
    }
  }
  if (!group->HasBindings()) return false;
  ContainerRuntime_QueueObjectBindings(group->objectGuid);
  const uint32_t key = uint32_t(group->path);
  if (TreeMapNode* n = TreeMap_Find(&owner->bindingGroups, key)) return n->value == group;
  return TreeMap_Insert(&owner->bindingGroups, key, group);
}

void BlockOwner_RunBindingGroups(BlockOwner* owner, void* valueTable) {
  if (!owner) return;
  TreeIterator it;
  for (TreeMap_Begin(&owner->bindingGroups, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it)) {
    GroupBlock_RunBindings(static_cast<GroupBlock*>(TreeIterator_Node(&it)->value), valueTable);
  }
  // Emptying the queue after the walk makes each queued group run once per queueing. Groups must
  // stay alive until then.
  TreeMap_Clear(&owner->bindingGroups);
}

void ContainerBlockTree_Collect(BlockOwner* owner, BlockVisitor* visitor) {
  if (!owner || !visitor) return;
  TreeIterator it;
  // Neither the visitor's filter nor its stop flag is consulted, and groups never appear because
  // they are kept out of this map.
  for (TreeMap_Begin(&owner->blocks, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it)) {
    visitor->Visit(static_cast<ContainerBlock*>(TreeIterator_Node(&it)->value));
  }
}

void BlockOwner_StreamTextures(BlockOwner* owner, float priority) {
  if (!owner) return;
  TreeIterator it;
  for (TreeMap_Begin(&owner->blocks, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it)) {
    static_cast<ContainerBlock*>(TreeIterator_Node(&it)->value)->StreamTextures(priority);
  }
}

bool BlockOwner_RayTest(BlockOwner* owner, const RayQuery& ray, RayHit* hit) {
  if (!owner) return false;
  bool any = false;
  TreeIterator it;
  for (TreeMap_Begin(&owner->blocks, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it)) {
    // The walk goes on after a hit, so every block sees the same hit record and a later one may
    // still update it.
    if (static_cast<ContainerBlock*>(TreeIterator_Node(&it)->value)->RayTest(ray, hit)) any = true;
  }
  return any;
}

ContainerBlock* Container_FindBlock(BlockOwner* owner, int32_t handleId) {
  // -1 means no body, so it is refused before a block without one could match it.
  if (!owner || handleId == -1) return nullptr;
  TreeIterator it;
  for (TreeMap_Begin(&owner->blocks, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it)) {
    auto* b = static_cast<ContainerBlock*>(TreeIterator_Node(&it)->value);
    if (ContainerBlock* found = b->FindByBodyHandle(handleId)) return found;
  }
  return nullptr;
}
