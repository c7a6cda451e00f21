/*
 * Keeps the child blocks of a container group in step with the group's state values. New states
 * are resolved against the definition, children are then built, released, shown or hidden, and the
 * index of special children is rebuilt. Child slots run parallel to the definition's child list,
 * so a slot may be null and its position also determines the child's path. Transforms and drawing
 * reach the children only while the group is active and shown. Bounds updates and trigger notices
 * travel the other way, from a group up through its parent groups.
 */
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/blocks/health_block.h"

#include <cmath>
#include <new>

#include "app/console.h"
#include "entity/containers/bindings/binding_context.h"
#include "entity/containers/blocks/body_block.h"
#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/definitions/definition_types.h"
#include "foundation/logic/logic.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"

namespace {

// Grows from 0 to 4 and then doubles. If memory runs out the array stays as it was and the caller
// still owns the block. A null block is a valid entry and stands for an empty slot.
bool Array_Push(BlockArray* a, ContainerBlock* b) {
  if (a->count == a->capacity) {
    const uint32_t capacity = a->capacity ? a->capacity * 2 : 4;
    auto** data = new (std::nothrow) ContainerBlock*[capacity];
    if (!data) return false;
    for (uint32_t i = 0; i < a->count; ++i) data[i] = a->data[i];
    delete[] a->data;
    a->data = data;
    a->capacity = capacity;
  }
  a->data[a->count++] = b;
  return true;
}

// Frees the pointer storage, not the blocks. The array is reset to empty, so Destroy and the
// destructor can both call this.
void Array_Free(BlockArray* a) {
  delete[] a->data;
  *a = BlockArray{};
}

// The type a child stands for: an instance counts as what it references.
uint32_t SwitchType(const BlockDefinition* d) {
  if (!d) return 0;
  if (d->typeId == kBlockType_Instance) {
    return InstanceDefinition_ReferencedType(static_cast<const InstanceDefinition*>(d));
  }
  return d->typeId;
}

// These types stay alive while their state is at rest and are only hidden; ApplyStates releases
// children of other types and builds them again when needed.
bool IsSwitched(uint32_t type) {
  return type == kBlockType_Group || type == kBlockType_Health || type == kBlockType_Volume;
}

// A position past the end gives null, so callers can pass a stored index without a range check of
// their own.
ContainerBlock* ChildAt(GroupBlock* g, uint8_t position) {
  return position < g->children.count ? g->children.data[position] : nullptr;
}

// Children that report no box are left out, and if none reports one the group's bounds become
// invalid. With updateFirst each child refreshes its box before it is read; without it the boxes
// the children already hold are taken.
void MergeChildBounds(GroupBlock* g, bool updateFirst) {
  g->bounds = Aabb_Empty();
  bool any = false;
  for (uint32_t i = 0; i < g->children.count; ++i) {
    ContainerBlock* c = g->children.data[i];
    if (!c) continue;
    if (updateFirst) c->UpdateBounds();
    Aabb box;
    if (c->GetBounds(&box)) {
      Aabb_AddBox(&g->bounds, box);
      any = true;
    }
  }
  g->boundsValid = any ? 1 : 0;
}

// Marks the block and its direct parent only; ancestors further up are not touched here.
void Stamp(ContainerBlock* b) {
  const uint32_t frame = FrameClock_Get().frameCounter;
  b->touchFrame = frame;
  if (b->parent) b->parent->touchFrame = frame;
}

void ReleaseChild(ContainerBlock* owner, ContainerBlock** slot, int32_t pathIfNone) {
  ContainerBlock* c = *slot;
  if (!c) return;
  // A child that was never attached has no path yet, so it gets the one its slot implies before it
  // is released.
  if (c->path == kBlockPathNone) c->path = pathIfNone;
  (void)owner;
  BlockDefinitionTable_ReleaseInstance(c);
  *slot = nullptr;
}

}  // namespace

// ---- phase list ------------------------------------------------------------------

void AnimPhaseList_Set(AnimPhaseList* list, uint32_t animation, uint32_t groupKey, float phase, uint32_t flags) {
  // The list holds one entry per group key: a known key is overwritten in place, a new one goes in
  // at the head. If memory runs out the list is unchanged.
  for (AnimPhaseEntry* e = list->head; e; e = e->next) {
    if (e->groupKey != groupKey) continue;
    e->animation = animation;
    e->phase = phase;
    e->phaseFlags = flags;
    return;
  }
  auto* e = new (std::nothrow) AnimPhaseEntry{list->head, nullptr, animation, groupKey, phase, flags};
  if (!e) return;
  if (list->head) list->head->prev = e;
  list->head = e;
  ++list->count;
}

const AnimPhaseEntry* AnimPhaseList_Find(const AnimPhaseList* list, uint32_t groupKey) {
  for (const AnimPhaseEntry* e = list->head; e; e = e->next) {
    if (e->groupKey == groupKey) return e;
  }
  return nullptr;
}

void AnimPhaseList_Clear(AnimPhaseList* list) {
  while (list->head) {
    // The link is read before its entry is deleted.
    AnimPhaseEntry* next = list->head->next;
    delete list->head;
    list->head = next;
  }
  list->count = 0;
}

// ---- depth -------------------------------------------------------------------------

uint8_t Block_DepthUnder(const ContainerBlock* parent) {
  // Groups and instances each add a level, so a child of a group at depth 2 gets 3. No parent, or
  // a parent of another type, gives 0.
  if (!parent) return 0;
  if (parent->TypeId() == kBlockType_Group) return uint8_t(static_cast<const GroupBlock*>(parent)->depth + 1);
  if (parent->TypeId() == kBlockType_Instance) return uint8_t(static_cast<const InstanceBlock*>(parent)->depth + 1);
  return 0;
}

// ---- GroupBlock ------------------------------------------------------------------

GroupBlock::GroupBlock(BlockDefinition* d, BlockOwner* owner, ContainerBlock* buildParent)
    : ContainerBlock(d, owner), depth(Block_DepthUnder(buildParent)) {}

// Destroy runs these same steps; after it they find nothing left to free.
GroupBlock::~GroupBlock() {
  GroupBlock_DestroyBindings(this);
  Array_Free(bindings);
  AnimPhaseList_Clear(&phaseList);
  Array_Free(&children);
}

// Makes one slot for each child in the definition. A child that could not be built still takes its
// slot as null, because later code matches slots to definition entries by position.
ContainerBlock* GroupBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* parent) {
  auto* g = new (std::nothrow) GroupBlock(d, owner, parent);
  if (!g) return nullptr;
  const GroupDefinition* def = GroupBlock_Definition(g);
  for (uint32_t i = 0; i < def->children.count; ++i) {
    // The child is built under this group, so that its depth counts.
    ContainerBlock* c = BlockDefinitionTable_InstantiateRoot(uint32_t(def->children[i]), owner, g);
    if (!Array_Push(&g->children, c)) {
      // This child never reached the array, so Destroy would not find it and it is released here.
      if (c) BlockDefinitionTable_ReleaseInstance(c);
      g->Destroy(1);
      return nullptr;
    }
  }
  return g;
}

const GroupDefinition* GroupBlock_Definition(const GroupBlock* group) {
  return static_cast<const GroupDefinition*>(group->definition);
}

// Active means that at least one state channel is away from rest. Values beyond kStateChannels are
// not looked at, and an empty vector counts as inactive.
bool GroupBlock::IsActive() const {
  for (uint32_t i = 0; i < state.count && i < kStateChannels; ++i) {
    if (!State_IsRest(state.values[i])) return true;
  }
  return false;
}

void GroupBlock::Destroy(uint32_t free) {
  for (uint32_t i = children.count; i-- > 0;) ReleaseChild(this, &children.data[i], PathId_Child(path, i));
  // The slots are null by now, so the index and the masks are reset to those of a group without
  // children.
  GroupBlock_IndexChildren(this);
  RecomputeMasks();
  GroupBlock_DestroyBindings(this);
  Array_Free(bindings);
  if (blockOwner) {
    TreeMapNode* n = TreeMap_Find(&blockOwner->bindingGroups, uint32_t(path));
    // The entry is removed only if it still names this group, as another group may be registered
    // under the same path.
    if (n && n->value == this) TreeMap_Remove(&blockOwner->bindingGroups, uint32_t(path));
  }
  AnimPhaseList_Clear(&phaseList);
  Array_Free(&children);
  ContainerBlock::Destroy(free);
}

// Returns true if the group's own state or something in its children changed, and only then is the
// structure change announced. Children are settled from the last slot to the first, each with the
// state that the resolved records give for its definition id.
bool GroupBlock::ApplyStates(const StateVector* incoming) {
  bool changed = StateVector_Merge(&state, &lockMask, incoming);
  // A removed group has its channels forced off, whatever the merge brought in.
  if (flags & kBlockRemoved) {
    for (uint32_t i = 0; i < state.count && i < kStateChannels; ++i) state.values[i] = kStateOff;
  }
  const GroupDefinition* def = GroupBlock_Definition(this);
  if (children.count > 0) {
    GroupDefinition* groupDef = const_cast<GroupDefinition*>(def);
    // A value of -2 asks for the definition to be indexed. This comes before the health lookup
    // below, which reads healthChild.
    if (groupDef->healthChild == -2) GroupDefinition_IndexChildren(groupDef);
    ContainerBlock* healthChild = GroupBlock_GetFirstHealth(this, false);
    // Without a health child the states are resolved as if at full health, 100 percent.
    const float health = healthChild ? HealthBlock_GetPercent(static_cast<HealthBlock*>(healthChild)) : 100.0f;
    const StateRecord* resolved[kStateChannels] = {};
    StateTable_Resolve(&def->states, &state, health, resolved);
    for (uint32_t i = children.count; i-- > 0;) {
      const uint32_t childId = i < def->children.count ? uint32_t(def->children[i]) : 0;
      StateVector v;
      StateMap_ChildState(resolved, state.count, childId, &v);
      const bool atRest = StateVector_AtRest(v);
      ContainerBlock* c = children.data[i];
      if (c) {
        // An instance is judged by the type it references, so an instance of a group is hidden and
        // kept just like a group.
        if (IsSwitched(SwitchType(c->definition))) {
          if (!atRest) {
            if (c->flags & kBlockHidden) {
              c->flags &= ~kBlockHidden;
              // Showing comes before the new states: a group's OnShown also reveals children that
              // should be at rest, and the ApplyStates call that follows hides those again.
              c->OnShown();
            }
            if (c->ApplyStates(&v)) changed = true;
          } else {
            if (!(c->flags & kBlockHidden)) {
              c->flags |= kBlockHidden;
              c->OnHidden();
              changed = true;
            }
            // The resting state is passed on to the hidden child too, but its result does not
            // count as a change.
            c->ApplyStates(&v);
          }
        } else if (atRest) {
          // Released at rest, the child leaves a null slot. A later state away from rest builds it
          // anew in the same position, so its path does not shift.
          ReleaseChild(this, &children.data[i], PathId_Child(path, i));
          changed = true;
        } else if (c->ApplyStates(&v)) {
          changed = true;
        }
      } else if (!atRest) {
        // If the build fails the slot stays null, and the next ApplyStates that finds it away from
        // rest tries again.
        c = BlockDefinitionTable_Instantiate(childId, blockOwner, this);
        children.data[i] = c;
        if (c) {
          changed = true;
          c->ApplyStates(&v);
        }
      }
    }
    // Slots may have been emptied or filled, so positions stored earlier can no longer be relied
    // on.
    GroupBlock_IndexChildren(this);
  }
  if (!changed) return false;
  OnStructureChanged();
  return true;
}

// Rebuilds the stored positions from the live children. The driver and body positions are only
// cleared here; Attach is what sets them. Of several physics parameter children the last one wins.
// An inactive group ends with a colour count of 0, so that colour queries ask nobody.
void GroupBlock_IndexChildren(GroupBlock* g) {
  for (uint8_t& c : g->colourChildren) c = kGroupNoChild;
  g->colourCount = kGroupNoChild;
  g->physicsParamsChild = g->driverChild = g->bodyChild = kGroupNoChild;
  g->flags &= ~kGroupHasToggleTimer;
  if (!g->IsActive()) {
    g->colourCount = 0;
    return;
  }
  uint32_t listed = 0;
  bool all = false;
  for (uint32_t position = 0; position < g->children.count; ++position) {
    ContainerBlock* c = g->children.data[position];
    ContainerBlock* leaf = c ? c->AsLeaf() : nullptr;
    if (!leaf) continue;
    const uint32_t type = leaf->TypeId();
    if (type == kBlockType_ColourCurve && !all) {
      // The list has room for four one-byte positions. With curves in slots 0 to 4 the fifth does
      // not fit, so the list is dropped and the count is set to kGroupNoChild, which tells colour
      // queries to ask every child.
      if (position >= 255 || listed == 4) {
        all = true;
      } else {
        g->colourChildren[listed++] = uint8_t(position);
      }
    } else if (type == kBlockType_PhysicsParams && position < 255) {
      g->physicsParamsChild = uint8_t(position);
    } else if (type == kBlockType_ToggleTimer) {
      g->flags |= kGroupHasToggleTimer;
    }
  }
  if (all) {
    for (uint8_t& c : g->colourChildren) c = kGroupNoChild;
    g->colourCount = kGroupNoChild;
  } else {
    g->colourCount = uint8_t(listed);
  }
}

// Sets the parent, object and path for the whole subtree and finds the driving child. The watch
// flag is inherited from the parent, so it has to be set before the children attach and read it
// from this group.
void GroupBlock::Attach(ContainerBlock* p, EntityGuid guid) {
  parent = p;
  objectGuid = guid;
  flags &= ~kGroupChildDrives;
  if (GroupBlock_Definition(this)->triggers.count > 0 || (p && (p->flags & kGroupWatches))) flags |= kGroupWatches;
  if (!p) path = 0;
  for (uint32_t j = 0; j < children.count; ++j) {
    ContainerBlock* c = children.data[j];
    if (!c) continue;
    // The path must be set before the child attaches, because a child group derives its own
    // children's paths from it.
    c->path = PathId_Child(path, j);
    c->Attach(this, guid);
    // A child that drives the group takes both roles, and a later one replaces an earlier one. A
    // child that merely owns its pose becomes the body child only while there is none.
    if (c->TypeId() != kBlockType_Group && (c->flags & kBodyDrivesGroup) && j < 255) {
      flags |= kGroupChildDrives;
      driverChild = bodyChild = uint8_t(j);
    }
    if ((c->flags & kBodyOwnsPose) && bodyChild == kGroupNoChild && j < 255) bodyChild = uint8_t(j);
  }
  // Bindings are built once the children are attached, since they are tested against the block
  // tree. The masks follow, because the category mask depends on the number of bindings.
  GroupBlock_BuildBindings(this);
  RecomputeMasks();
  flags |= kBlockAttached;
}

// Does nothing if the group already has bindings, so attaching again does not double them. The
// context table serves only for testing and binding and is deleted at the end.
void GroupBlock_BuildBindings(GroupBlock* g) {
  const GroupDefinition* d = GroupBlock_Definition(g);
  if (d->bindings.count == 0 || g->bindings.count > 0) return;
  // The attach context: the block tree, with this group as its root value.
  ContextTable* attach = BindingContext_Create(kBindingTreeBlocks);
  if (!attach) return;
  if (BindingContext_SetValue(attach, kBlockRootKey, uint64_t(reinterpret_cast<uintptr_t>(g))) &&
      Array_Reserve(g->bindings, d->bindings.count)) {
    for (uint32_t i = 0; i < d->bindings.count; ++i) {
      const EventBindingPair& pair = d->bindings.pairs[i];
      // Either half of a pair may be absent, but if a half that is present fails its test, the
      // whole pair is skipped.
      if (pair.condition && !pair.condition->Test(attach)) continue;
      if (pair.action && !pair.action->Test(attach)) continue;
      GroupBlockBinding b{pair.condition ? pair.condition->Bind(attach) : nullptr,
                          pair.action ? pair.action->Bind(attach) : nullptr};
      // A pair that was not stored has no owner, so both halves are deleted here.
      if (!Array_Append(g->bindings, b)) {
        delete b.check;
        delete b.call;
      }
    }
  }
  ContextTable_Delete(attach);
}

// The group owns both halves of each pair; deleting a null half does nothing. The count drops to 0
// but the storage stays until Array_Free.
void GroupBlock_DestroyBindings(GroupBlock* g) {
  for (GroupBlockBinding& b : g->bindings) {
    delete b.check;
    delete b.call;
  }
  g->bindings.count = 0;
}

// Starts from the group's own bits and adds those of its direct children. Parent groups are not
// refreshed, so a change deep in the tree does not reach their masks through this call.
void GroupBlock::RecomputeMasks() {
  maskUse = 3;
  typeMask = 8;
  categoryMask = bindings.count > 0 ? 1 : 0;
  for (uint32_t i = 0; i < children.count; ++i) {
    if (ContainerBlock* c = children.data[i]) {
      maskUse |= c->maskUse;
      typeMask |= c->typeMask;
      categoryMask |= c->categoryMask;
    }
  }
}

void GroupBlock::SetEnabled(bool on) {
  ContainerBlock::SetEnabled(on);
  for (uint32_t i = 0; i < children.count; ++i) {
    ContainerBlock* c = children.data[i];
    if (c && c->AsLeaf()) c->SetEnabled(on);
  }
}

// Children move first so that the merged bounds use their new places. The base call is made even
// for a resting or hidden group, which keeps its transform current until it is shown.
void GroupBlock::SetTransform(const Vec3& p, const Matrix3& r) {
  if (IsActive() && IsShown()) {
    for (uint32_t i = 0; i < children.count; ++i) {
      if (children.data[i]) children.data[i]->SetTransform(p, r);
    }
    MergeChildBounds(this, true);
    if (GroupBlock_GetDriverPose(this)) flags |= kGroupDriverPoseValid;
  }
  ContainerBlock::SetTransform(p, r);
}

void GroupBlock::MoveTo(const Vec3& p, const Matrix3& r) {
  if (IsActive() && IsShown()) {
    for (uint32_t i = 0; i < children.count; ++i) {
      if (children.data[i]) children.data[i]->MoveTo(p, r);
    }
  }
  // This passes the transform to the children a second time, now without notice, and then merges
  // the bounds.
  SetTransformNotify(p, r, true);
}

void GroupBlock::SetTransformNotify(const Vec3& p, const Matrix3& r, bool notify) {
  if (IsActive() && IsShown()) {
    // The driving child, or failing that the body child, is placed ahead of the others and then
    // skipped in the loop. Only the group's own base call carries the caller's notify value.
    const uint8_t driver = driverChild != kGroupNoChild ? driverChild : bodyChild;
    ContainerBlock* first = ChildAt(this, driver);
    if (first) first->SetTransformNotify(p, r, false);
    for (uint32_t i = 0; i < children.count; ++i) {
      ContainerBlock* c = children.data[i];
      if (c && c != first) c->SetTransformNotify(p, r, false);
    }
    MergeChildBounds(this, false);
    if (GroupBlock_GetDriverPose(this)) flags |= kGroupDriverPoseValid;
  }
  ContainerBlock::SetTransformNotify(p, r, notify);
}

// Brings instances along after one child has moved. An instance is placed again if it is attached
// to the moved block, or if its definition has flag 2 and the moved block is the driver; other
// children stay where they are.
void GroupBlock_FollowChild(GroupBlock* g, ContainerBlock* moved) {
  if (!g || !g->IsActive() || !g->IsShown()) return;
  const uint8_t driver = g->driverChild != kGroupNoChild ? g->driverChild : g->bodyChild;
  ContainerBlock* d = ChildAt(g, driver);
  const bool movedDrives = d && d->AsLeaf() == moved;
  if (movedDrives && GroupBlock_GetDriverPose(g)) g->flags |= kGroupDriverPoseValid;
  for (uint32_t i = 0; i < g->children.count; ++i) {
    ContainerBlock* c = g->children.data[i];
    if (!c || c->TypeId() != kBlockType_Instance) continue;
    auto* instance = static_cast<InstanceBlock*>(c);
    const bool byDriver = (instance->Definition()->instanceFlags & 2u) && movedDrives;
    if (instance->attachBlock == moved || byDriver) instance->SetTransformNotify(g->position, g->rotation, false);
  }
}

// Works upward from the innermost group, so each parent merges a box that is already fresh. A
// resting or hidden group is left with invalid bounds, and the climb ends at the first parent that
// is not a group.
void GroupBlock_UpdateBounds(GroupBlock* group) {
  for (ContainerBlock* b = group; b && b->TypeId() == kBlockType_Group; b = b->parent) {
    auto* g = static_cast<GroupBlock*>(b);
    g->boundsValid = 0;
    if (g->IsActive() && g->IsShown()) MergeChildBounds(g, false);
  }
}

// Reads from bodyChild, which may be a body that does not drive the group, whereas
// GroupBlock_GetDriver accepts only driverChild. Callers set the valid flag only when this returns
// true.
bool GroupBlock_GetDriverPose(GroupBlock* g) {
  ContainerBlock* c = ChildAt(g, g->bodyChild);
  ContainerBlock* leaf = c ? c->AsLeaf() : nullptr;
  if (!leaf || leaf->TypeId() != kBlockType_Body) return false;
  return BodyBlock_GetBodyTransform(static_cast<BodyBlock*>(leaf), &g->driver.centre, &g->driver.position,
                                    &g->driver.quaternion);
}

BodyBlock* GroupBlock_GetDriver(GroupBlock* g) {
  ContainerBlock* c = ChildAt(g, g->driverChild);
  ContainerBlock* leaf = c ? c->AsLeaf() : nullptr;
  return leaf && leaf->TypeId() == kBlockType_Body ? static_cast<BodyBlock*>(leaf) : nullptr;
}

// Supplies a pose only while there is none: one already marked valid, whether read from a body or
// given earlier, is kept.
void GroupBlock::SetDriverPose(const DriverPose* pose) {
  if ((flags & kGroupDriverPoseValid) || !pose) return;
  driver.quaternion = pose->quaternion;
  driver.centre = pose->centre;
  driver.position = pose->position;
  flags |= kGroupDriverPoseValid;
}

void GroupBlock::Draw(uint32_t drawFlags, const BlockFilter* filter) {
  if (!IsActive() || !IsShown() || !boundsValid || !Camera_IsBoxInFrustum(bounds)) return;
  // Stamped after the tests, so a group that is culled or hidden does not count as touched in this
  // frame.
  Stamp(this);
  for (uint32_t i = 0; i < children.count; ++i) {
    ContainerBlock* c = children.data[i];
    if (c && c->Passes(filter)) c->Draw(drawFlags, filter);
  }
}

void GroupBlock::Submit(bool excludeModelList, bool excludeRenderList) {
  if (!IsActive() || !IsShown()) return;
  for (uint32_t i = 0; i < children.count; ++i) {
    ContainerBlock* c = children.data[i];
    // A child with bit 1 in maskUse needs bit 2 in its category mask. RecomputeMasks starts
    // maskUse at 3, so a nested group is passed on only if something below it brings that category
    // bit.
    if (c && (!(c->maskUse & 1) || (c->categoryMask & 2))) c->Submit(excludeModelList, excludeRenderList);
  }
}

void GroupBlock::ForEachModel(void (*callback)(ModelInstance*, void*), void* argument, bool checkWindow) {
  if (!IsActive() || !IsShown()) return;
  for (uint32_t i = 0; i < children.count; ++i) {
    if (children.data[i]) children.data[i]->ForEachModel(callback, argument, checkWindow);
  }
}

void GroupBlock::StreamTextures(float priority) { BlockOwner_StreamTextures(blockOwner, priority); }
bool GroupBlock::RayTest(const RayQuery& ray, RayHit* hit) { return BlockOwner_RayTest(blockOwner, ray, hit); }

// The first child sphere is taken as it is and later ones are merged into it in turn. The outputs
// are written only when at least one child reported a sphere.
bool GroupBlock::GetBoundingSphere(float* radius, Vec3* centre) {
  if (!IsActive() || !IsShown()) return false;
  bool any = false;
  float R = 0;
  Vec3 C{0, 0, 0};
  for (uint32_t i = 0; i < children.count; ++i) {
    ContainerBlock* c = children.data[i];
    float r;
    Vec3 cc;
    if (!c || !c->GetBoundingSphere(&r, &cc)) continue;
    if (!any) {
      R = r;
      C = cc;
      any = true;
      continue;
    }
    const Vec3 delta{cc.x - C.x, cc.y - C.y, cc.z - C.z};
    float d = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
    // Centres this close count as one point, which avoids dividing by a tiny distance below.
    if (d < 0.001f) d = 0;
    // A sphere that lies wholly inside the present one changes nothing: with R 5, distance 2 and r
    // 1, the reach is 3.
    if (R < d + r) {
      const float shift = (d + r - R) / 2;
      if (d > 0) C = Vec3{C.x + delta.x / d * shift, C.y + delta.y / d * shift, C.z + delta.z / d * shift};
      R = (d + r + R) / 2;
    }
  }
  if (any) {
    *radius = R;
    *centre = C;
  }
  return any;
}

// The caller's box is left untouched when the result is false.
bool GroupBlock::GetBounds(Aabb* out) {
  if (!boundsValid || !IsActive() || !IsShown()) return false;
  *out = bounds;
  return true;
}

bool GroupBlock::TryAttachBlock(ContainerBlock* block) {
  if (!IsActive()) return false;
  for (uint32_t i = 0; i < children.count; ++i) {
    if (children.data[i] && children.data[i]->TryAttachBlock(block)) return true;
  }
  return false;
}

ContainerBlock* GroupBlock::FindAttachPoint(uint32_t key, bool* found) {
  if (!IsActive()) return nullptr;
  for (uint32_t i = 0; i < children.count; ++i) {
    if (!children.data[i]) continue;
    if (ContainerBlock* b = children.data[i]->FindAttachPoint(key, found)) return b;
  }
  return nullptr;
}

void GroupBlock::Carry() {
  flags |= kBlockCarried;
  for (uint32_t i = 0; i < children.count; ++i) {
    if (children.data[i]) children.data[i]->Carry();
  }
}

ContainerBlock* GroupBlock::FindByBodyHandle(int32_t handleId) {
  if (handleId == -1) return nullptr;
  for (uint32_t i = 0; i < children.count; ++i) {
    if (!children.data[i]) continue;
    if (ContainerBlock* b = children.data[i]->FindByBodyHandle(handleId)) return b;
  }
  return nullptr;
}

namespace {
// The children a colour query asks: none at rest, the listed ones, or all
// when more than four (or one beyond position 254) are colour curves.
uint32_t ColourAskCount(const GroupBlock* g) {
  // The count goes with ColourLeaf, which reads the same index as a place in the short list or as
  // a child slot, depending on colourCount.
  if (!g->IsActive() || g->colourCount == 0) return 0;
  return g->colourCount == kGroupNoChild ? g->children.count : g->colourCount;
}
ContainerBlock* ColourLeaf(GroupBlock* g, uint32_t i) {
  ContainerBlock* c = g->colourCount == kGroupNoChild ? g->children.data[i] : ChildAt(g, g->colourChildren[i]);
  return c ? c->AsLeaf() : nullptr;
}
}  // namespace

// Does not stop at the first answer: the same two records are handed to each child asked, in
// order.
bool GroupBlock::GetColourRange(uint32_t key, TintRecord* low, TintRecord* high, bool endOnly) {
  bool any = false;
  for (uint32_t i = 0, n = ColourAskCount(this); i < n; ++i) {
    ContainerBlock* leaf = ColourLeaf(this, i);
    if (leaf && leaf->GetColourRange(key, low, high, endOnly)) any = true;
  }
  return any;
}

bool GroupBlock::GetColour(TintRecord* out) {
  bool any = false;
  for (uint32_t i = 0, n = ColourAskCount(this); i < n; ++i) {
    ContainerBlock* leaf = ColourLeaf(this, i);
    if (leaf && leaf->GetColour(out)) any = true;
  }
  return any;
}

// The top byte holds the child's position plus one, and 0 means this block. For 0x02010000 the
// child in slot 1 is asked for 0x01000000, and if that is a group, its slot 0 is asked for 0. A
// zero top byte with lower bytes set wraps to a huge index and gives null.
ContainerBlock* GroupBlock::FindByPath(uint32_t code) {
  if (code == 0xFFFFFFFFu) return nullptr;
  if (code == 0) return this;
  const uint32_t index = (code >> 24) - 1;
  if (index >= children.count || !children.data[index]) return nullptr;
  return children.data[index]->FindByPath(code << 8);
}

// Tests the group itself first and then searches depth first, so with duplicate ids the earliest
// in child order is returned.
ContainerBlock* GroupBlock::FindById(uint32_t definitionId) {
  if (DefinitionId() == definitionId) return this;
  for (uint32_t i = 0; i < children.count; ++i) {
    if (!children.data[i]) continue;
    if (ContainerBlock* b = children.data[i]->FindById(definitionId)) return b;
  }
  return nullptr;
}

namespace {
// Walk and WalkAll behave alike; each goes on through its own operation.
void WalkGroup(GroupBlock* g, BlockVisitor* visitor, const BlockFilter* filter, bool all) {
  // The group is visited without a filter test, since the filter applies to children as they are
  // entered. The stop flag is checked before each child, so a visitor can end the walk from inside
  // a visit.
  visitor->Visit(g);
  for (uint32_t i = 0; i < g->children.count && !visitor->stop; ++i) {
    ContainerBlock* c = g->children.data[i];
    if (!c || !c->Passes(filter)) continue;
    if (all) {
      c->WalkAll(visitor, filter);
    } else {
      c->Walk(visitor, filter);
    }
  }
}
}  // namespace

void GroupBlock::Walk(BlockVisitor* visitor, const BlockFilter* filter) { WalkGroup(this, visitor, filter, false); }
void GroupBlock::WalkAll(BlockVisitor* visitor, const BlockFilter* filter) { WalkGroup(this, visitor, filter, true); }

void GroupBlock::OnHidden() {
  for (uint32_t i = 0; i < children.count; ++i) {
    ContainerBlock* c = children.data[i];
    // A child that is already hidden is not told again.
    if (c && !(c->flags & kBlockHidden)) {
      c->flags |= kBlockHidden;
      c->OnHidden();
    }
  }
}

// Shows every hidden child, including those hidden for being at rest; the states applied
// afterwards have to sort them out again.
void GroupBlock::OnShown() {
  ContainerBlock::OnShown();
  for (uint32_t i = 0; i < children.count; ++i) {
    ContainerBlock* c = children.data[i];
    if (c && (c->flags & kBlockHidden)) {
      c->flags &= ~kBlockHidden;
      c->OnShown();
    }
  }
}

void GroupBlock::OnStructureChanged() {
  // A group without a path has no place in the tree yet, so there is nothing to register it under.
  if (path != kBlockPathNone) BlockOwner_AddBindingGroups(blockOwner, this, true, true);
}

bool GroupBlock::HasBindings() { return (GroupBlock_Definition(this)->groupFlags & 1u) != 0; }

ContainerBlock* GroupBlock_GetFirstHealth(GroupBlock* g, bool shownOnly) {
  const int16_t at = GroupBlock_Definition(g)->healthChild;
  if (at < 0) return nullptr;
  // Large positions are capped because ChildAt takes one byte: 256 would wrap to 0 and pick the
  // wrong child. The type test then covers whatever is in the slot.
  ContainerBlock* c = ChildAt(g, uint8_t(at < 255 ? at : 255));
  if (!c || c->TypeId() != kBlockType_Health) return nullptr;
  if (shownOnly && (c->flags & kBlockHidden)) return nullptr;
  return c;
}

void GroupBlock_RunBindings(GroupBlock* g, void* valueTable) {
  auto* context = static_cast<ContextTable*>(valueTable);
  if (!context) return;
  BindingContext_SetValue(context, kGroupPathKey, uint32_t(g->path));
  // A pair's call may change the tree; the pairs themselves stay until the
  // group goes, which no call does while they run.
  for (uint32_t i = 0; i < g->bindings.count; ++i) {
    // The pair is copied, so its pointers stay at hand while the call runs. A pair without a check
    // always fires, and one without a call is skipped before its check is evaluated.
    const GroupBlockBinding b = g->bindings[i];
    if (!b.call) continue;
    if (!b.check || b.check->Evaluate(context)) b.call->Invoke(context);
  }
}

namespace {
bool ListsTrigger(const GroupBlock* g, uint32_t id) {
  const IntArray& t = GroupBlock_Definition(g)->triggers;
  for (uint32_t i = 0; i < t.count; ++i) {
    if (uint32_t(t[i]) == id) return true;
  }
  return false;
}
}  // namespace

// Attach hands the watch flag down, so the climb can end at the first group without it. A parent
// that is not a group ends it too.
bool GroupBlock_WatchesBlock(GroupBlock* g, ContainerBlock* block) {
  for (ContainerBlock* b = g; b && b->TypeId() == kBlockType_Group && (b->flags & kGroupWatches); b = b->parent) {
    if (ListsTrigger(static_cast<GroupBlock*>(b), block->DefinitionId())) return true;
  }
  return false;
}

// Runs the bindings of each group on the way up that lists the block as a trigger. A group without
// bindings or a value table is passed over, but its parents are still asked.
void GroupBlock_NotifyBindings(GroupBlock* g, ContainerBlock* block) {
  for (ContainerBlock* b = g; b && b->TypeId() == kBlockType_Group && (b->flags & kGroupWatches); b = b->parent) {
    auto* group = static_cast<GroupBlock*>(b);
    if (!group->HasBindings() || !ListsTrigger(group, block->DefinitionId())) continue;
    auto* table = static_cast<ContextTable*>(group->blockOwner ? group->blockOwner->valueTable : nullptr);
    if (!table) continue;
    BindingContext_SetValue(table, kEventSourceKey, block->DefinitionId());
    GroupBlock_RunBindings(group, table);
    // The source is cleared after each run, so that later runs on the same table do not see a
    // stale event.
    BindingContext_SetValue(table, kEventSourceKey, 0);
  }
}

// Counting has a side effect: each body found is asked to wake, and only those for which that call
// returns true are counted. An instance is looked through to its child, and nested groups are
// counted recursively.
uint32_t GroupBlock_CountBodies(GroupBlock* g) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < g->children.count; ++i) {
    ContainerBlock* c = g->children.data[i];
    if (c && c->TypeId() == kBlockType_Instance) c = static_cast<InstanceBlock*>(c)->child;
    if (!c) continue;
    if (c->TypeId() == kBlockType_Group) {
      n += GroupBlock_CountBodies(static_cast<GroupBlock*>(c));
    } else if (c->TypeId() == kBlockType_Body) {
      n += BodyBlock_WakeIfDynamic(static_cast<BodyBlock*>(c)) ? 1 : 0;
    }
  }
  return n;
}

// Searches the definitions and not the live children, so a link is found even when its slot is
// empty. Other types may lie within the range and are skipped, and a key of 0 accepts the first
// link.
const BlockDefinition* GroupBlock_FindBlueprintLink(const GroupBlock* g, uint32_t key) {
  const GroupDefinition* def = GroupBlock_Definition(g);
  if (def->firstLinkChild < 0 || def->lastLinkChild < def->firstLinkChild) return nullptr;
  for (int32_t i = def->firstLinkChild; i <= def->lastLinkChild && uint32_t(i) < def->children.count; ++i) {
    const BlockDefinition* d = BlockDefinitionTable_Find(uint32_t(def->children[uint32_t(i)]));
    if (!d || d->typeId != kBlockType_BlueprintLink) continue;
    if (key == 0 || d->GetSettingsBlueprint() == key) return d;
  }
  return nullptr;
}

// The path is turned into the code form that FindByPath consumes byte by byte. A path that leads
// to a block other than a body gives null.
BodyBlock* GroupBlock_FindBodyChild(GroupBlock* g, int32_t path) {
  if (!g || path == kBlockPathNone) return nullptr;
  ContainerBlock* b = g->FindByPath(PathId_ToCode(path));
  return b && b->TypeId() == kBlockType_Body ? static_cast<BodyBlock*>(b) : nullptr;
}
