// The component base, path addressing, lookups from a root, the owner's
// dirty map and event delivery.
#include "entity/containers/components/container_component.h"

#include "entity/containers/bindings/binding_context.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/core/entity_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"

// Components keep a raw pointer to their owner, and joint components look themselves up in the
// joints map while being destroyed, so the component tree has to be deleted before its owner.
ComponentOwner::~ComponentOwner() {
  AvlMap_Destroy(&dirty);
  AvlMap_Destroy(&joints);
}

// ---- the base -------------------------------------------------------------------

ContainerComponent::ContainerComponent(BlockDefinition* d, ComponentOwner* o, uint32_t type)
    : definition(d), typeMask(type < 32 ? 1u << type : 0u), owner(o), activationTime(GameClock_Time()) {}

// The flag is set only once the container accepted the blocking, so a component that never blocked
// makes no call here.
ContainerComponent::~ContainerComponent() {
  if (flags & kComponentNavBlocking) ContainerComponent_SetNavBlocking(this, false);
}

uint32_t ContainerComponent::Type() const { return definition ? definition->typeId : 0; }

void ContainerComponent::WriteMarked(ComponentWriter* w) { ContainerComponent_WriteIfMarked(this, w); }
void ContainerComponent::Mark() { ContainerComponent_Mark(this); }
bool ContainerComponent::ApplyState(const StateVector& v, ComponentVisitor* listener, uint32_t argument) {
  return ContainerComponent_ApplyState(this, v, listener, argument);
}
StateVector ContainerComponent::GetState() { return ContainerComponent_GetState(this); }

namespace {
}  // namespace

// Returns whether the at-rest flag changed, not whether the vector differs from the last one. The
// listener is called either way, after the flags are updated, so it sees the new state.
bool ContainerComponent_ApplyState(ContainerComponent* c, const StateVector& v, ComponentVisitor* listener,
                                   uint32_t) {
  const bool rest = StateVector_AtRest(v);
  // Blocking should be on exactly while the component is not at rest, so a flag equal to `rest` is
  // out of step: at rest and still blocking releases, active and not blocking applies. A refused
  // change leaves the flag as it was, and the next call tries again.
  if (BlockDefinition_BlocksNavigation(c->definition) && ((c->flags & kComponentNavBlocking) != 0) == rest)
    ContainerComponent_SetNavBlocking(c, !rest);
  const uint32_t oldRest = c->flags & kComponentAtRest;
  if (!rest) {
    c->flags &= ~kComponentAtRest;
    // Only the step from rest to active restarts the time; repeated active states keep the earlier
    // one.
    if (oldRest) c->activationTime = GameClock_Time();
  } else {
    c->flags |= kComponentAtRest;
  }
  if (listener) listener->Visit(c);
  return (c->flags & kComponentAtRest) != oldRest;
}

// The flag is set before the state is applied, so a repeated or nested call returns at once. The
// virtual ApplyState is used so that a derived component's own handling runs.
void ContainerComponent_Mark(ContainerComponent* c) {
  if (c->flags & kComponentMarked) return;
  c->flags |= kComponentMarked;
  c->ApplyState(StateVector_Rest(), nullptr, 0);
}

StateVector ContainerComponent_GetState(const ContainerComponent* c) {
  return (c->flags & kComponentAtRest) ? StateVector_Rest() : StateVector_Active();
}

void ContainerComponent_SetNavBlocking(ContainerComponent* c, bool on) {
  if (!BlockDefinition_BlocksNavigation(c->definition)) return;
  Entity* container = ContainerEntity_FindByGuid(c->ownerGuid, true);
  if (!container) return;
  // Only switching on needs a running, active container; a release must still get through when the
  // container has stopped.
  if (on && !ContainerOperations_Get()->IsRunningAndActive(container)) return;
  // The flag follows what the container accepted, not what was asked for, because ApplyState and
  // the destructor rely on it.
  if (!Container_SetNavBlocking(container, c->pathId, c->definition, on)) return;
  if (on)
    c->flags |= kComponentNavBlocking;
  else
    c->flags &= ~kComponentNavBlocking;
}

void ContainerComponent_WriteIfMarked(ContainerComponent* c, ComponentWriter* w) {
  if (!(c->flags & kComponentMarked)) return;
  ChunkWriter_WriteU32(w->stream, uint32_t(c->pathId));
  ++w->count;
}

void ContainerComponent_Visit(ContainerComponent* c, ComponentVisitor* v) { v->Visit(c); }

void ContainerComponent_Delete(ContainerComponent* c) { delete c; }

// ---- lookups ----------------------------------------------------------------------

ComponentGroup* Component_AsGroup(ContainerComponent* c) {
  return (c && c->Type() == kBlockType_Group) ? static_cast<ComponentGroup*>(c) : nullptr;
}

// Path id 0x0102, the second child of the root's first child, becomes code 0x01020000, and
// FindChild then takes step 1 before step 2.
ContainerComponent* Component_FindByPathId(ContainerComponent* root, int32_t pathId) {
  return root ? root->FindChild(PathId_ToCode(pathId)) : nullptr;
}

ComponentGroup* Component_FindGroup(ContainerComponent* root, int32_t pathIdOrCode) {
  return Component_AsGroup(Component_FindByPathId(root, pathIdOrCode));
}

ContainerComponent* Component_FindBody(ContainerComponent* root, int32_t pathIdOrCode) {
  ContainerComponent* c = Component_FindByPathId(root, pathIdOrCode);
  return (c && c->Type() == kBlockType_Body) ? c : nullptr;
}

ComponentGroup* Component_FindGroupByRef(ContainerComponent* root, int32_t reference) {
  // A low byte of 0 names the group itself, so the reference is looked up unshifted:
  // left-justified, 0x0200 and 0x02 both put step 2 in the top byte.
  if (reference == -1 || (reference & 0xFF) == 0) return Component_FindGroup(root, reference);
  // The shift is unsigned so that a path with its top bit set is not sign-extended. Reference
  // 0x0203 gives group path 2 and child index 2, its third child.
  ComponentGroup* group = Component_FindGroup(root, int32_t(uint32_t(reference) >> 8));
  if (!group) return nullptr;
  const uint32_t index = uint32_t(reference & 0xFF) - 1;
  ComponentGroup* child = index < group->children.count ? Component_AsGroup(group->children[index]) : nullptr;
  // An index past the end, an empty position or a child that is no group falls back to the
  // containing group.
  return child ? child : group;
}

// ---- the dirty map and events -------------------------------------------------------

bool ComponentOwner_MarkDirty(ComponentOwner* owner, ContainerComponent* component, bool toParent, bool toChildren) {
  if (!owner || !component) return false;
  // Ancestors are marked before the group test, so a body or joint can dirty the groups above it.
  // Passing false for toChildren keeps the climb from descending again.
  if (toParent && component->parent) ComponentOwner_MarkDirty(owner, component->parent, true, false);
  ComponentGroup* group = Component_AsGroup(component);
  if (!group) return false;
  if (toChildren && (group->Group()->groupFlags & 2u)) {
    for (ContainerComponent* child : group->children) {
      ComponentGroup* g = Component_AsGroup(child);
      // Both directions are off here, so marking reaches direct children only and cannot return to
      // this group.
      if (g && g->AcceptsDirtyFromParent()) ComponentOwner_MarkDirty(owner, g, false, false);
    }
  }
  if (group->bindings.count == 0) return false;
  ContainerOperations_Get()->DeferBindings(component->ownerGuid);
  void** slot = AvlMap_Find(&owner->dirty, uint32_t(component->pathId));
  // The first component stored under a path keeps it; marking the same one again succeeds, a
  // different one gets false.
  if (slot) return *slot == component;
  return AvlMap_Insert(&owner->dirty, uint32_t(component->pathId), component) != nullptr;
}

void ComponentOwner_EvaluateDirty(ComponentOwner* owner, ContextTable* context) {
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, &owner->dirty);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap))
    ComponentGroup_EvaluateBindings(static_cast<ComponentGroup*>(n->value), context);
  AvlMapSnapshot_Release(&snap);
  AvlMap_Destroy(&owner->dirty);
}

void Component_FireEvent(ContainerComponent* component, uint32_t sourceId) {
  for (ContainerComponent* c = component; c;) {
    ComponentGroup* g = Component_AsGroup(c);
    if (g && g->bindings.count && g->owner) {
      const IntArray& triggers = g->Group()->triggers;
      bool listed = false;
      for (int32_t id : triggers) listed = listed || uint32_t(id) == sourceId;
      if (listed) {
        ComponentOwner* owner = g->owner;
        // The table is filled on first need only, and tested again below because filling it may
        // still leave no context.
        if (BindingContext_IsEmpty(owner->context)) Container_FillContextTable(owner->entity);
        if (owner->context) {
          BindingContext_SetValue(owner->context, kEventSourceKey, sourceId);
          ComponentGroup_EvaluateBindings(g, owner->context);
          // The source id is meant for this evaluation alone; resetting it keeps later evaluations
          // with the same table from seeing a stale event.
          BindingContext_SetValue(owner->context, kEventSourceKey, 0);
        }
      }
    }
    ContainerComponent* next = c->parent;
    // The climb ends at the first ancestor without the flag, even if one above it has it. A group
    // that does not list the source does not stop it.
    c = (next && (next->flags & kComponentEventsClimb)) ? next : nullptr;
  }
}
