// The group component: children, state resolution at the group's health,
// masks, transforms, writers, visits and the group's event bindings.
#include <new>

#include "entity/containers/bindings/binding_context.h"
#include "entity/containers/components/container_component.h"
#include "entity/containers/components/leaf_components.h"
#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/definitions/definition_types.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"

namespace {
// Groups being constructed, outermost first: the nesting comes from data.
uint32_t g_constructDepth = 0;
// Children made by the current tree build (the top group starts it).
uint32_t g_constructCount = 0;
// Limits the depth message to one per tree; the outermost group's constructor resets it.
bool g_depthReported = false;

// An instance child is made from the definition it refers to, so the component's own definition id
// can differ from the id in the group's child list. Id 0 or an unknown id gives null, which the
// constructor stores as an empty slot.
ContainerComponent* CreateChild(uint32_t id, ComponentOwner* owner) {
  BlockDefinition* d = id ? BlockDefinitionTable_Find(id) : nullptr;
  if (!d) return nullptr;
  if (d->typeId == kBlockType_Instance)
    return BlockDefinitionTable_CreateComponent(static_cast<InstanceDefinition*>(d)->referencedId, owner, 0);
  return BlockDefinition_CreateComponent(d, owner, 0);
}

void WriteVec3(ChunkWriter* w, const Vec3& v) {
  ChunkWriter_WriteF32(w, v.x);
  ChunkWriter_WriteF32(w, v.y);
  ChunkWriter_WriteF32(w, v.z);
}
void WriteQuat(ChunkWriter* w, const Quat& q) {
  ChunkWriter_WriteF32(w, q.x);
  ChunkWriter_WriteF32(w, q.y);
  ChunkWriter_WriteF32(w, q.z);
  ChunkWriter_WriteF32(w, q.w);
}
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A mask is tested only when both the component and the filter use it: bit 0 for categories, bit 1
// for types. With maskUse 3 and filter flags 2, only the type masks have to share a bit.
bool FilterEnters(const ContainerComponent* c, const ComponentFilter& f) {
  const bool categories = !(c->maskUse & 1) || !(f.flags & 1) || (c->categoryMask & f.categoryMask);
  const bool types = !(c->maskUse & 2) || !(f.flags & 2) || (c->typeMask & f.typeMask);
  return categories && types;
}
}  // namespace

// ---- transform records (shared with the body component) ----------------------------

void TransformRecord_Init(TransformRecord* r) { *r = TransformRecord{{0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0}}; }

void TransformRecord_FromBody(TransformRecord* r, PhysicsHandle* body) {
  r->position = PhysicsHandle_GetPosition(body);
  Matrix3_ToQuat(&r->rotation, PhysicsHandle_GetOrientation(body));
  r->linearVelocity = Vec3{0, 0, 0};
  r->angularVelocity = Vec3{0, 0, 0};
  // Velocities stay zero for a sleeping or non-dynamic body. A handle without a body does not
  // count as asleep.
  const bool asleep = body->body && (body->body->flags & kBodyAsleep);
  if (body->type == kPhysicsBodyDynamic && !asleep)
    PhysicsHandle_GetVelocities(body, &r->linearVelocity, &r->angularVelocity);
}

// True means that this call made the record. Refreshing an existing record and failing to allocate
// one both return false, so false alone does not tell whether a record is there. Without a body, a
// new record keeps the identity values.
bool TransformRecord_Capture(TransformRecord** record, PhysicsHandle* body) {
  bool created = false;
  if (!*record) {
    void* mem = Heap_Alloc(sizeof(TransformRecord));
    if (!mem) return false;
    *record = static_cast<TransformRecord*>(mem);
    TransformRecord_Init(*record);
    created = true;
  }
  if (body) TransformRecord_FromBody(*record, body);
  return created;
}

// The box stores a minimum and a maximum per axis, x first. With v[0] = 0 and v[1] = 10, an x of
// 12 becomes 10.
void TransformRecord_Clamp(TransformRecord* r, const ComponentBox& box) {
  if (!r) return;
  r->position.x = Clamp(r->position.x, box.v[0], box.v[1]);
  r->position.y = Clamp(r->position.y, box.v[2], box.v[3]);
  r->position.z = Clamp(r->position.z, box.v[4], box.v[5]);
}

void TransformRecord_Free(TransformRecord** record) {
  Heap_Free(*record);
  *record = nullptr;
}

// A record is the path id, three position floats and four rotation floats; velocities are not
// written. The count rises only for records actually written, so it matches the stream.
void TransformRecord_Write(const TransformRecord* r, int32_t pathId, ComponentWriter* w) {
  if (!r) return;
  ChunkWriter_WriteU32(w->stream, uint32_t(pathId));
  WriteVec3(w->stream, r->position);
  WriteQuat(w->stream, r->rotation);
  ++w->count;
}

// `cursor` and `remaining` move together and are shared by the whole walk, so writing stops when
// the caller's space is used up.
void TransformRecord_Collect(const TransformRecord* r, int32_t pathId, TransformSnapshot** cursor,
                             uint32_t* remaining) {
  if (!r || *remaining == 0) return;
  **cursor = TransformSnapshot{r->position, r->rotation, pathId};
  ++*cursor;
  --*remaining;
}

// ---- construction --------------------------------------------------------------

ComponentGroup::ComponentGroup(GroupDefinition* d, ComponentOwner* o) : ContainerComponent(d, o, kBlockType_Group) {
  state.count = 1;
  state.values[0] = 0;
  const uint32_t n = d->children.count;
  // Children are built inside their parent's constructor, so depth 0 marks the outermost group and
  // the counters cover its whole tree. They are file-wide, so trees have to be built one at a
  // time.
  if (g_constructDepth == 0) g_constructCount = 0, g_depthReported = false;
  if (n && Array_Reserve(children, n)) {
    // The nesting comes from data and may loop back to the same group; this limit ends the
    // recursion.
    if (g_constructDepth >= kComponentDepthLimit) {
      if (!g_depthReported)
        Log_Printf("Containers: group %u nests deeper than %u levels; its children are left out\n", d->id,
                   kComponentDepthLimit);
      g_depthReported = true;
    } else {
      ++g_constructDepth;
      for (uint32_t k = 0; k < n; ++k) {
        // Past the limit the child stays empty, keeping its position.
        ContainerComponent* child = nullptr;
        // The counter also counts slots that end up empty and keeps rising past the limit, so the
        // message below appears only at limit + 1. Empty slots are still appended because paths
        // and child states go by index.
        if (++g_constructCount <= kComponentTreeMaxComponents) {
          child = CreateChild(uint32_t(d->children[k]), o);
        } else if (g_constructCount == kComponentTreeMaxComponents + 1) {
          Log_Printf("Containers: group %u's tree has more than %u components; the rest is left out\n", d->id,
                     kComponentTreeMaxComponents);
        }
        // A child that could not be stored has no other owner, so it is deleted here.
        if (!Array_Append(children, child)) delete child;
      }
      --g_constructDepth;
    }
  }
  ComponentGroup_UpdateMasks(this);
}

ContainerComponent* ComponentGroup_Create(BlockDefinition* d, void* owner, uint32_t) {
  // The type check is what makes the cast to GroupDefinition valid.
  if (!d || d->typeId != kBlockType_Group) return nullptr;
  return new (std::nothrow) ComponentGroup(static_cast<GroupDefinition*>(d), static_cast<ComponentOwner*>(owner));
}

ComponentGroup::~ComponentGroup() {
  // The children and bindings are deleted through the arrays, so the arrays themselves are freed
  // last.
  ComponentGroup_DestroyChildren(this);
  ComponentGroup_DestroyBindings(this);
  TransformRecord_Free(&transform);
  Heap_Free(driverPose);
  driverPose = nullptr;
  Array_Free(children);
  Array_Free(bindings);
}

GroupDefinition* ComponentGroup::Group() const { return static_cast<GroupDefinition*>(definition); }

void ComponentGroup_DestroyChildren(ComponentGroup* g) {
  for (ContainerComponent*& child : g->children) {
    delete child;
    // Cleared at once, so code that walks the children while later ones are being deleted finds
    // null here.
    child = nullptr;
  }
  g->children.count = 0;
}

void ComponentGroup_DestroyBindings(ComponentGroup* g) {
  for (ComponentBinding& b : g->bindings) {
    delete b.check;
    delete b.call;
  }
  g->bindings.count = 0;
  if (g->owner) {
    void** slot = AvlMap_Find(&g->owner->dirty, uint32_t(g->pathId));
    // The dirty map is keyed by path, so the entry is removed only if it still points to this
    // group and not to another component at the same path.
    if (slot && *slot == g) AvlMap_Remove(&g->owner->dirty, uint32_t(g->pathId));
  }
}

// ---- attaching ---------------------------------------------------------------------

void ComponentGroup::Attach(ContainerComponent* p, ComponentAttachContext* context) {
  parent = p;
  ownerGuid = context->guid;
  GroupDefinition* d = Group();
  // The flag is inherited: a group with triggers marks itself, and the groups below pick the flag
  // up from their parent as the attach goes down.
  if (d->triggers.count || (p && (p->flags & kComponentEventsClimb))) flags |= kComponentEventsClimb;
  for (uint32_t k = 0; k < children.count; ++k) {
    if (!children[k]) continue;
    // The path has to be set before the child's Attach, because a child group derives its own
    // children's paths from it.
    children[k]->pathId = PathId_Child(pathId, k);
    children[k]->Attach(this, context);
  }
  // Dropping the old bindings first makes a repeated attach replace them instead of adding a
  // second set.
  ComponentGroup_DestroyBindings(this);
  if (d->bindings.count) {
    ContextTable* attach = BindingContext_Create(kBindingTreeComponents);
    if (attach && Array_Reserve(bindings, d->bindings.count)) {
      for (uint32_t i = 0; i < d->bindings.count; ++i) {
        const EventBindingPair& pair = d->bindings.pairs[i];
        // Both halves are tested before either is bound, so a pair is taken whole or skipped. A
        // missing condition or action is allowed and becomes a null member.
        if (pair.condition && !pair.condition->Test(attach)) continue;
        if (pair.action && !pair.action->Test(attach)) continue;
        ComponentBinding b{pair.condition ? pair.condition->Bind(attach) : nullptr,
                           pair.action ? pair.action->Bind(attach) : nullptr};
        if (!Array_Append(bindings, b)) {
          delete b.check;
          delete b.call;
        }
      }
    }
    ContextTable_Delete(attach);
  }
  // The constructor's masks were made without bindings, and attaching may have changed the
  // children's, so they are gathered again.
  ComponentGroup_UpdateMasks(this);
}

// A group's masks cover itself and its children's masks, which lets a filtered visit skip a whole
// subtree with one test. Having bindings sets category bit 0. Children at rest add nothing, so a
// change of that flag requires a new gathering.
void ComponentGroup_UpdateMasks(ComponentGroup* g) {
  g->maskUse = 3;
  g->typeMask = 1u << kBlockType_Group;
  g->categoryMask = g->bindings.count ? 1u : 0u;
  for (ContainerComponent* c : g->children) {
    if (!c || (c->flags & kComponentAtRest)) continue;
    g->maskUse |= c->maskUse;
    g->typeMask |= c->typeMask;
    g->categoryMask |= c->categoryMask;
  }
}

// ---- states ----------------------------------------------------------------------

float ComponentGroup_HealthPercent(ComponentGroup* g) {
  GroupDefinition* d = g->Group();
  // -2 means the children have not been indexed yet, so the index is looked up on first use. A
  // negative or outdated index, an empty slot or a child of another type counts as full health,
  // 100.
  if (d->healthChild == -2) GroupDefinition_IndexChildren(d);
  const int32_t k = d->healthChild;
  if (k < 0 || uint32_t(k) >= g->children.count) return 100.0f;
  ContainerComponent* c = g->children[uint32_t(k)];
  if (!c || c->Type() != kBlockType_Health) return 100.0f;
  return HealthComponent_GetPercent(static_cast<HealthComponent*>(c));
}

bool ComponentGroup::ApplyState(const StateVector& vector, ComponentVisitor* listener, uint32_t argument) {
  // The incoming vector is merged into the group's own state under the lock mask, and the merged
  // state, not the incoming one, is what gets resolved and passed on.
  const bool merged = StateVector_Merge(&state, &lockMask, &vector);
  const bool restChanged = ContainerComponent_ApplyState(this, state, listener, argument);
  GroupDefinition* d = Group();
  const StateRecord* resolved[kStateChannels] = {};
  // States are resolved at the current health, so the same state vector can give the children
  // different states as the health changes.
  StateTable_Resolve(&d->states, &state, ComponentGroup_HealthPercent(this), resolved);
  bool childChanged = false;
  for (uint32_t k = 0; k < children.count; ++k) {
    if (!children[k]) continue;
    // The id comes from the definition's list and not from the child, whose definition id differs
    // when the entry is an instance.
    const uint32_t id = k < d->children.count ? uint32_t(d->children[k]) : 0;
    StateVector childVector;
    StateMap_ChildState(resolved, state.count, id, &childVector);
    // The call stands alone in the condition, so every child gets its state even after one has
    // reported a change.
    if (children[k]->ApplyState(childVector, listener, argument)) childChanged = true;
  }
  // Runs after the children have their states, since those may have changed which of them are at
  // rest.
  ComponentGroup_UpdateMasks(this);
  const bool result = restChanged || merged || childChanged;
  if (result) ComponentOwner_MarkDirty(owner, this, true, true);
  return result;
}

void ComponentGroup::Mark() {
  if (flags & kComponentMarked) return;
  // Set before the state is applied, so a Mark reached again during the change returns at once.
  flags |= kComponentMarked;
  StateVector off;
  off.count = state.count;
  // Only channels in use are switched off. With a count of 1 the vector is kStateOff followed by
  // zeros.
  for (uint32_t i = 0; i < kStateChannels; ++i) off.values[i] = i < off.count ? kStateOff : 0;
  ApplyState(off, nullptr, 0);
}

bool ComponentGroup::AcceptsDirtyFromParent() { return (Group()->groupFlags & 1u) != 0; }

// ---- lookups --------------------------------------------------------------------

ContainerComponent* ComponentGroup::FindChild(uint32_t code) {
  if (code == 0xFFFFFFFFu) return nullptr;
  if (code == 0) return this;
  // The top byte is the next step, counted from 1, and the shift brings up the one after it. Code
  // 0x02010000 leads to children[1] and, when that is a group, on to its children[0]. A zero step
  // with lower bits still set matches nothing.
  const uint32_t step = code >> 24;
  if (step == 0 || step - 1 >= children.count || !children[step - 1]) return nullptr;
  return children[step - 1]->FindChild(code << 8);
}

// Searches depth first in child order, starting with the group itself, so with duplicate ids the
// first one met wins. It compares the components' own definitions, so the id of an instance entry
// is not found by way of its child.
ContainerComponent* ComponentGroup_FindById(ComponentGroup* g, uint32_t definitionId) {
  if (g->definition->id == definitionId) return g;
  for (ContainerComponent* c : g->children) {
    if (!c) continue;
    if (c->definition && c->definition->id == definitionId) return c;
    if (ComponentGroup* child = Component_AsGroup(c))
      if (ContainerComponent* found = ComponentGroup_FindById(child, definitionId)) return found;
  }
  return nullptr;
}

void ComponentGroup_EvaluateBindings(ComponentGroup* g, ContextTable* context) {
  // The path is filled in only when the context already has a value under this key.
  if (ContextTable_Get(context, kGroupPathKey)) BindingContext_SetValue(context, kGroupPathKey, uint32_t(g->pathId));
  for (uint32_t i = 0; i < g->bindings.count; ++i) {
    // The binding is copied and the count read again on each pass, because an action may change
    // the array while it runs.
    ComponentBinding b = g->bindings[i];
    if (!b.call) continue;
    // A binding without a check runs its action unconditionally.
    if (!b.check || b.check->Evaluate(context)) b.call->Invoke(context);
  }
}

// ---- transforms and writers -----------------------------------------------------------

bool ComponentGroup::CaptureTransform(PhysicsHandle* body) { return TransformRecord_Capture(&transform, body); }

void ComponentGroup::ClampPosition(const ComponentBox& box) {
  // Works without a record too, since the helper returns on null; the children are clamped either
  // way.
  TransformRecord_Clamp(transform, box);
  for (ContainerComponent* c : children)
    if (c) c->ClampPosition(box);
}

void ComponentGroup::FreeTransforms() {
  TransformRecord_Free(&transform);
  for (ContainerComponent* c : children)
    if (c) c->FreeTransforms();
}

bool ComponentGroup::GetVelocities(Vec3* linear, Vec3* angular) {
  // On false, the two outputs are left untouched.
  if (!transform) return false;
  *linear = transform->linearVelocity;
  *angular = transform->angularVelocity;
  return true;
}

void ComponentGroup::CollectTransforms(TransformSnapshot** cursor, uint32_t* remaining) {
  if (*remaining == 0) return;
  TransformRecord_Collect(transform, pathId, cursor, remaining);
  // The space is tested again before each child, because the one before may have used the last of
  // it.
  for (ContainerComponent* c : children)
    if (c && *remaining) c->CollectTransforms(cursor, remaining);
}

void ComponentGroup::WriteTransforms(ComponentWriter* w) {
  TransformRecord_Write(transform, pathId, w);
  for (ContainerComponent* c : children)
    if (c) c->WriteTransforms(w);
}

void ComponentGroup::WriteValues(ComponentWriter* w) {
  // The group has no values of its own to write and only passes the writer down.
  for (ContainerComponent* c : children)
    if (c) c->WriteValues(w);
}

void ComponentGroup::WriteMarked(ComponentWriter* w) {
  ContainerComponent_WriteIfMarked(this, w);
  for (ContainerComponent* c : children)
    if (c) c->WriteMarked(w);
}

void ComponentGroup::WriteStates(ComponentWriter* w) {
  // Locks that touch only bits 15 and 31 do not produce a record.
  if (lockMask & 0x7FFF7FFFu) {
    ChunkWriter_WriteU32(w->stream, uint32_t(pathId));
    ChunkWriter_WriteU32(w->stream, lockMask);
    for (uint32_t k = 0; k < kStateChannels; ++k) {
      // Channel k counts as locked through bit k or bit 16 + k. A mask of 0x00020001 locks
      // channels 0 and 1; the others are written as 0, so each record has the same length.
      const bool locked = (lockMask & (1u << k)) || (lockMask & (1u << (16 + k)));
      ChunkWriter_WriteU32(w->stream, (k < state.count && locked) ? state.values[k] : 0u);
    }
    ++w->count;
  }
  for (ContainerComponent* c : children)
    if (c) c->WriteStates(w);
}

void ComponentGroup::WriteDriverPoses(ComponentWriter* w) {
  // The pose carries its own path id, which is written in place of the group's.
  if (driverPose) {
    ChunkWriter_WriteU32(w->stream, uint32_t(driverPose->pathId));
    WriteQuat(w->stream, driverPose->rotation);
    WriteVec3(w->stream, driverPose->centre);
    WriteVec3(w->stream, driverPose->position);
    ++w->count;
  }
  for (ContainerComponent* c : children)
    if (c) c->WriteDriverPoses(w);
}

// ---- visits ------------------------------------------------------------------------

void ComponentGroup::VisitAll(ComponentVisitor* v) {
  // The group is visited before its children, so what the visitor does to the group is in place
  // when they are reached.
  v->Visit(this);
  for (ContainerComponent* c : children)
    if (c) c->VisitAll(v);
}

void ComponentGroup::VisitAll2(ComponentVisitor* v) {
  v->Visit(this);
  for (ContainerComponent* c : children)
    if (c) c->VisitAll2(v);
}

void ComponentGroup::VisitFiltered(ComponentVisitor* v, const ComponentFilter& f) {
  // The group itself is not tested here. Its parent tested it before entering, and the group where
  // the walk starts is visited whatever the filter says.
  v->Visit(this);
  for (ContainerComponent* c : children)
    if (c && FilterEnters(c, f)) c->VisitFiltered(v, f);
}

void ComponentGroup::VisitFiltered2(ComponentVisitor* v, const ComponentFilter& f) {
  v->Visit(this);
  for (ContainerComponent* c : children)
    if (c && FilterEnters(c, f)) c->VisitFiltered2(v, f);
}
