/*
 * Implements the conditions and actions that containers attach to their events, in two layers.
 * Descriptions are read from chunks, say through Test which tree they suit, and make a runtime
 * object in Bind; that object keeps a pointer to its description, which must therefore outlive it.
 * StateCheck and EventSourceCheck are then evaluated, and BindingCall invoked, against a
 * ContextTable that supplies the tree word, the roots, the GUIDs and the group path. Runtime
 * objects remember the paths they have resolved, with -1 or an empty list meaning not resolved
 * yet. The factories at the end let the registries create and clone both layers.
 */
#include "entity/containers/bindings/event_bindings.h"

#include <new>

#include "entity/containers/bindings/binding_context.h"
#include "entity/containers/bindings/block_tree.h"
#include "entity/containers/blocks/container_block.h"
#include "entity/containers/components/container_component.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/core/entity_set.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/streams/array_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"
#include "foundation/time/random.h"
#include "physics/bodies/physics_handle.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_particles.h"
#include "resources/chunk_body.h"

namespace {

// Effects started by objects.
constexpr uint32_t kBindingEffectKind = 15;

// A stream that ends early fails silently; only a version that was read and is not 1 gets logged.
// The name passed in serves the log line alone.
bool ReadVersion1(ChunkReader* s, const char* what) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version == 1) return true;
  Log_Printf("Event bindings: %s version %u refused\n", what, version);
  return false;
}

bool Value(const ContextTable* c, uint32_t key, uint64_t* out) { return BindingContext_GetValue(c, key, out); }

// The roots travel in the table as plain pointers widened to 64 bits. The table does not keep them
// alive, so whoever fills the context must make sure they outlast its use.
ContainerComponent* ComponentRoot(const ContextTable* c) {
  uint64_t v = 0;
  return Value(c, kComponentRootKey, &v) ? reinterpret_cast<ContainerComponent*>(uintptr_t(v)) : nullptr;
}
ContainerBlock* BlockRoot(const ContextTable* c) {
  uint64_t v = 0;
  return Value(c, kBlockRootKey, &v) ? reinterpret_cast<ContainerBlock*>(uintptr_t(v)) : nullptr;
}
// The context carries the container's GUID, not its pointer, so the entity is looked up again at
// each use. Callers take null as nothing to do.
Entity* ContainerOf(const ContextTable* c) {
  uint64_t guid = 0;
  if (!Value(c, kEntityGuidKey, &guid)) return nullptr;
  return ContainerEntity_FindByGuid(EntityGuid(guid), true);
}
// Only the low 32 bits count, so a stored 0xFFFFFFFF comes back as -1, the value the callers treat
// as no path.
bool GroupPath(const ContextTable* c, int32_t* out) {
  uint64_t v = 0;
  if (!Value(c, kGroupPathKey, &v)) return false;
  *out = int32_t(uint32_t(v));
  return true;
}

}  // namespace

// ---- state conditions ---------------------------------------------------------------

uint32_t StateConditionDef::Target() const { return type_ == kParentStateConditionType ? words[0] : words[1]; }

// Both words are read whatever the type, so the three kinds share one layout. The words are stored
// before the last stream check, so after a failure their contents are not to be used.
bool StateConditionDef::Read(ChunkReader* s) {
  if (!ReadVersion1(s, "state condition")) return false;
  words[0] = ChunkBody_U32(s);
  words[1] = ChunkBody_U32(s);
  return ChunkBody_Ok(s);
}

bool StateConditionDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, words[0]);
  ChunkWriter_WriteU32(w, words[1]);
  return true;
}

// 3 is the component bit and the block bit together: a state condition suits either tree, and a
// tree word of 0 suits none.
bool StateConditionDef::Test(const ContextTable* c) const { return (BindingContext_Flags(c) & 3u) != 0; }

// The description's type picks the matching check type, and a type that is neither group nor
// parent becomes a child check. The result is null without memory.
Condition* StateConditionDef::Bind(const ContextTable*) const {
  const uint32_t check = type_ == kGroupStateConditionType    ? kGroupStateCheckType
                         : type_ == kParentStateConditionType ? kParentStateCheckType
                                                              : kChildStateCheckType;
  return new (std::nothrow) StateCheck(check, this);
}

// The target is copied out once here. The registry's factory passes a null description, which
// leaves the target at 0.
StateCheck::StateCheck(uint32_t type, const StateConditionDef* d)
    : description(d), target(d ? d->Target() : 0), type_(type) {}

namespace {

// The watched group in either tree: its path, vector, definition and the
// health percent it resolves at.
struct WatchedGroup {
  // Points into the live group, so it is good only for the evaluation that found it.
  const StateVector* vector = nullptr;
  GroupDefinition* definition = nullptr;
  // Stays at 100 in the block tree when the group has no health child.
  float health = 100.0f;
};

// Fills out from the component tree when that bit is set, even if the block bit is set too. False
// means there is no group to watch now, and the caller reports no change.
bool FindWatched(const ContextTable* c, uint32_t flags, int32_t path, WatchedGroup* out) {
  if (path == -1) return false;
  if (flags & kBindingTreeComponents) {
    ComponentGroup* g = Component_FindGroup(ComponentRoot(c), path);
    if (!g) return false;
    out->vector = &g->state;
    out->definition = g->Group();
    out->health = ComponentGroup_HealthPercent(g);
    return true;
  }
  if (!(flags & kBindingTreeBlocks)) return false;
  ContainerBlockTree* tree = ContainerBlockTree_Get();
  // BindingContext_GetValue leaves its output alone when the key is missing, so 999 stands as the
  // GUID to search for.
  uint64_t guid = 999;
  Value(c, kObjectGuidKey, &guid);
  ContainerBlock* root = tree->ObjectRoot(uint32_t(guid));
  ContainerBlock* block = root ? tree->FindByPath(root, PathId_ToCode(path)) : nullptr;
  // The type has to be tested before the definition is cast to GroupDefinition below.
  if (!block || !block->definition || block->definition->typeId != kBlockType_Group) return false;
  out->vector = tree->GroupState(block);
  if (!out->vector) return false;
  out->definition = static_cast<GroupDefinition*>(block->definition);
  // A healthChild of -2 marks a definition whose children have not been indexed. After indexing, 0
  // or more is the position of the health child, and a negative number means the 100 percent
  // default is kept.
  if (out->definition->healthChild == -2) GroupDefinition_IndexChildren(out->definition);
  const int32_t k = out->definition->healthChild;
  ContainerBlock* health = k >= 0 ? tree->GroupChild(block, uint32_t(k)) : nullptr;
  if (health && health->definition && health->definition->typeId == kBlockType_Health)
    out->health = tree->HealthPercent(health);
  return true;
}

// The path of the child group of `childId` inside the group at `path`.
int32_t ResolveChild(const ContextTable* c, uint32_t flags, int32_t path, uint32_t childId) {
  // Each way of failing gives -1, which the caller stores as its path, so the search is tried
  // again at the next evaluation.
  if (path == -1) return -1;
  if (flags & kBindingTreeComponents) {
    ComponentGroup* g = Component_FindGroup(ComponentRoot(c), path);
    ComponentGroup* child = g ? Component_AsGroup(ComponentGroup_FindById(g, childId)) : nullptr;
    return child ? child->pathId : -1;
  }
  ContainerBlockTree* tree = ContainerBlockTree_Get();
  uint64_t guid = 999;
  Value(c, kObjectGuidKey, &guid);
  ContainerBlock* root = tree->ObjectRoot(uint32_t(guid));
  ContainerBlock* group = root ? tree->FindByPath(root, PathId_ToCode(path)) : nullptr;
  ContainerBlock* child = group ? tree->GroupFindById(group, childId) : nullptr;
  // A child that exists but is not a group has no state vector to watch, so it counts as not
  // found.
  return (child && child->definition && child->definition->typeId == kBlockType_Group) ? child->path : -1;
}

}  // namespace

// Reports changes, not states: true only when a channel's effective state differs from the one
// last seen and the new state is the target. With target 3, a channel going from 1 to 3 gives true
// once; the next evaluation finds 3 already recorded and gives false.
bool StateCheck::Evaluate(const ContextTable* c) {
  const uint32_t flags = BindingContext_Flags(c);
  if (!(flags & 3u)) return false;
  // The path is worked out from the context's group once and then kept, so later evaluations watch
  // the same group even if the context names another. A path still at -1 is resolved again next
  // time.
  if (pathId == -1) {
    int32_t group = 0;
    if (!GroupPath(c, &group)) return false;
    if (type_ == kGroupStateCheckType) pathId = group;
    else if (type_ == kParentStateCheckType) pathId = PathId_Parent(group);
    else pathId = ResolveChild(c, flags, group, description ? description->ChildId() : 0);
  }
  WatchedGroup w;
  if (!FindWatched(c, flags, pathId, &w)) return false;
  const uint32_t n = w.vector->count < kStateChannels ? w.vector->count : kStateChannels;
  // New channels start as zero. A group first seen in state 2 therefore counts as having changed
  // to 2, while one first seen in state 0 does not count as a change to 0. Without memory, the
  // loop below covers just the channels already held.
  if (lastSeen.count < n && Array_Reserve(lastSeen, n)) Array_AppendZeroed(lastSeen, n - lastSeen.count);
  for (uint32_t i = 0; i < n && i < lastSeen.count; ++i) {
    const uint32_t s = StateTable_EffectiveState(&w.definition->states, w.vector, w.health, i);
    if (s == lastSeen[i]) continue;
    // Recorded before the comparison, so a change is used up whether or not it matches. The early
    // return leaves later channels unrecorded: if channels 0 and 1 both move to the target, this
    // call reports channel 0 and the next one reports channel 1.
    lastSeen[i] = s;
    if (s == target) return true;
  }
  return false;
}

// ---- event source ----------------------------------------------------------------

bool EventSourceConditionDef::Read(ChunkReader* s) {
  if (!ReadVersion1(s, "event source condition")) return false;
  sourceId = ChunkBody_U32(s);
  return ChunkBody_Ok(s);
}

bool EventSourceConditionDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, sourceId);
  return true;
}

bool EventSourceConditionDef::Test(const ContextTable* c) const { return (BindingContext_Flags(c) & 3u) != 0; }

Condition* EventSourceConditionDef::Bind(const ContextTable*) const {
  return new (std::nothrow) EventSourceCheck(this);
}

// A source of 0 means no source and never matches, even when the description's id is 0. The
// comparison is made on the full 64 bits, so a source with any high bit set cannot equal an id
// read as 32 bits.
bool EventSourceCheck::Evaluate(const ContextTable* c) {
  uint64_t source = 0;
  if (!Value(c, kEventSourceKey, &source) || source == 0) return false;
  return description && source == description->sourceId;
}

// ---- action descriptions -------------------------------------------------------------

bool BindingActionDef::Test(const ContextTable* c) const { return (BindingContext_Flags(c) & kBindingTreeComponents) != 0; }

bool FireEventLinksActionDef::Read(ChunkReader* s) {
  if (!ReadVersion1(s, "event link action")) return false;
  eventKey = ChunkBody_U32(s);
  return ChunkBody_Ok(s);
}
bool FireEventLinksActionDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, eventKey);
  return true;
}
Action* FireEventLinksActionDef::Bind(const ContextTable*) const {
  return new (std::nothrow) BindingCall(kFireEventLinksCallType, this);
}

// Version 1 ends after the state vector, so replicate keeps the value it had. Version 2 adds a
// word of which only bit 0 counts. Write produces version 2 only.
bool SetStateActionDef::Read(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version != 1 && version != 2) {
    Log_Printf("Event bindings: state action version %u refused\n", version);
    return false;
  }
  if (!StateVector_Read(&vector, s)) return false;
  if (version == 2) replicate = (ChunkBody_U32(s) & 1u) != 0;
  return ChunkBody_Ok(s);
}
bool SetStateActionDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 2);
  StateVector_Write(&vector, w);
  ChunkWriter_WriteU32(w, replicate ? 1u : 0u);
  return true;
}
Action* SetStateActionDef::Bind(const ContextTable*) const {
  return new (std::nothrow) BindingCall(kSetStateCallType, this);
}

// Version 1 held a single child id where version 2 holds a list; both end with the two damage
// bounds. Everything is read into locals first, so a stream that fails partway leaves ids, minimum
// and maximum as they were.
bool DamageChildrenActionDef::Read(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version != 1 && version != 2) {
    Log_Printf("Event bindings: damage action version %u refused\n", version);
    return false;
  }
  IntArray read;
  if (version == 1) {
    const int32_t id = int32_t(ChunkBody_U32(s));
    // The stream is checked before the id is kept, so a short chunk does not add a made-up id.
    if (!ChunkBody_Ok(s) || !Array_Reserve(read, 1) || !Array_Append(read, id)) return false;
  } else if (!IntArray_Read(read, s)) {
    return false;
  }
  const float lo = ChunkBody_F32(s);
  const float hi = ChunkBody_F32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (!Array_Assign(ids, read)) return false;
  minimum = lo;
  maximum = hi;
  return true;
}
// The bounds are written even if the id list fails; the return value tells the caller about the
// list.
bool DamageChildrenActionDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 2);
  const bool ok = IntArray_Write(ids, w);
  ChunkWriter_WriteF32(w, minimum);
  ChunkWriter_WriteF32(w, maximum);
  return ok;
}
Action* DamageChildrenActionDef::Bind(const ContextTable*) const {
  return new (std::nothrow) BindingCall(kDamageChildrenCallType, this);
}

bool InstanceEffectActionDef::Read(ChunkReader* s) {
  if (!ReadVersion1(s, "instance effect action")) return false;
  instanceId = ChunkBody_U32(s);
  effectId = ChunkBody_U32(s);
  // A single byte, unlike the flag words of the other actions. The whole body is 13 bytes:
  // version, two ids and this byte, and Write must keep to the same sizes.
  aimDown = ChunkBody_U8(s) != 0;
  return ChunkBody_Ok(s);
}
bool InstanceEffectActionDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, instanceId);
  ChunkWriter_WriteU32(w, effectId);
  ChunkWriter_WriteU8(w, aimDown ? 1 : 0);
  return true;
}
// Instances exist only in the block tree, so this action is not bound for a component tree.
bool InstanceEffectActionDef::Test(const ContextTable* c) const {
  return (BindingContext_Flags(c) & kBindingTreeBlocks) != 0;
}
Action* InstanceEffectActionDef::Bind(const ContextTable*) const {
  return new (std::nothrow) BindingCall(kInstanceEffectCallType, this);
}

bool DamageActionDef::Read(ChunkReader* s) {
  if (!ReadVersion1(s, "damage action")) return false;
  // Only the self kind carries this extra word, so its body is 16 bytes against 12 for the parent
  // kind. It is kept so that Write can put it back in the same place; the damage itself does not
  // use it.
  if (type_ == kDamageSelfActionType) spare = ChunkBody_U32(s);
  minimum = ChunkBody_F32(s);
  maximum = ChunkBody_F32(s);
  return ChunkBody_Ok(s);
}
bool DamageActionDef::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  if (type_ == kDamageSelfActionType) ChunkWriter_WriteU32(w, spare);
  ChunkWriter_WriteF32(w, minimum);
  ChunkWriter_WriteF32(w, maximum);
  return true;
}
Action* DamageActionDef::Bind(const ContextTable*) const {
  return new (std::nothrow) BindingCall(type_ == kDamageSelfActionType ? kDamageSelfCallType : kDamageParentCallType,
                                        this);
}

// ---- calls -----------------------------------------------------------------------

float BindingDamage_Amount(float minimum, float maximum) { return minimum + (maximum - minimum) * Random_Float01(); }

namespace {

// Deals one hit to the block at the path. With atBody the hit is placed at the block's physics
// body, or failing that at the block's position, or failing that at the container's own; otherwise
// it is the block's world position. The container must not be null, which the callers check.
void DamagePath(Entity* container, int32_t path, float amount, bool atBody) {
  ContainerHit hit;
  hit.amount = amount;
  if (!atBody) {
    hit.position = Container_GetBlockWorldPosition(container, path);
  } else if (PhysicsHandle* body = Container_GetBlockBody(container, path)) {
    hit.position = PhysicsHandle_GetPosition(body);
  } else if (!Container_GetBlockPosition(container, path, &hit.position)) {
    hit.position = ContainerOperations_Get()->GetPosition(container);
  }
  ContainerDamageResult result;
  Container_DamageBlock(container, &result, hit, path, true, nullptr, nullptr, nullptr);
}

// Starts an effect where an instance block stands. The block is remembered as its parent's path
// and a child index rather than as a pointer, so each run finds it afresh in the tree. When a step
// finds nothing, the effect is simply not started.
void InvokeInstanceEffect(BindingCall* call, const InstanceEffectActionDef* d, const ContextTable* c) {
  ContainerBlock* root = BlockRoot(c);
  if (!root) return;
  ContainerBlockTree* tree = ContainerBlockTree_Get();
  if (call->pathId == -1) {
    int32_t group = -1;
    if (!GroupPath(c, &group) || group == -1) return;
    ContainerBlock* g = tree->FindByPath(root, PathId_ToCode(group));
    ContainerBlock* child = g ? tree->GroupFindById(g, d->instanceId) : nullptr;
    // A path of 0 or less has no parent and child byte to split, so it is turned away with the
    // wrong types.
    if (!child || !child->definition || child->definition->typeId != kBlockType_Instance || child->path <= 0) return;
    // Each path level is one byte holding a child number counted from 1. Path 0x010203 splits into
    // parent 0x0102 and last byte 3, which is child index 2. A path of 0x05 gives parent 0, a
    // valid value distinct from the unresolved -1.
    call->pathId = int32_t(uint32_t(child->path) >> 8);
    call->childIndex = (uint32_t(child->path) & 0xFFu) - 1;
  }
  ContainerBlock* parent = tree->FindByPath(root, PathId_ToCode(call->pathId));
  if (!parent) {
    // The parent is no longer there, so the remembered place is dropped and the next run resolves
    // it from the context's group again.
    call->pathId = -1;
    return;
  }
  ContainerBlock* child = tree->GroupChild(parent, call->childIndex);
  // Checked again because the block now at the remembered place need not be the one first found.
  if (!child || !child->definition || child->definition->typeId != kBlockType_Instance) return;
  // Bit 16 (0x10000) of the block's flags must be set for the effect to start. A tree that keeps
  // the base class's answer of 0 therefore starts none.
  if (!(tree->BlockFlags(child) & (1u << 16))) return;
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  if (!tree->WorldTransform(child, &position, &rotation)) return;
  // The effect faces along (0, -1, 0) whatever the instance's rotation, and only its position is
  // used.
  if (d->aimDown) {
    Matrix3 down;
    Matrix3_FromDirection(&down, Vec3{0, -1, 0});
    RenderEffectsParticles_Get()->Spawn(position, down, d->effectId, kBindingEffectKind, kComponentGuidNone);
    return;
  }
  // Reached only by effects that take the instance's own rotation: an id of 0 means no effect, and
  // the render service may decline to start one now.
  if (d->effectId == 0 || !RenderEffectsParticles_Get()->CanStartEffect()) return;
  RenderEffectsParticles_Get()->Spawn(position, rotation, d->effectId, kBindingEffectKind, kComponentGuidNone);
}

}  // namespace

// Returns true in every case, including when there was nothing to act on, so the result does not
// tell whether the action had an effect.
bool BindingCall::Invoke(const ContextTable* c) {
  // Handled ahead of the test below, which would turn it away: instance effects run with the block
  // tree's bit, the other calls with the component tree's.
  if (type_ == kInstanceEffectCallType) {
    InvokeInstanceEffect(this, static_cast<const InstanceEffectActionDef*>(description), c);
    return true;
  }
  if (!(BindingContext_Flags(c) & kBindingTreeComponents) || !description) return true;
  switch (type_) {
    case kFireEventLinksCallType: {
      // The key is stored as 32 bits but fired as 16: 0x00012345 fires 0x2345.
      if (Entity* e = ContainerOf(c))
        Entity_FireEventLinks(e, uint16_t(static_cast<const FireEventLinksActionDef*>(description)->eventKey));
      break;
    }
    case kSetStateCallType: {
      // GroupPath writes straight into pathId, so the first group is remembered for later runs. A
      // context without a path leaves it at -1, and the next run tries again.
      if (pathId == -1 && !GroupPath(c, &pathId)) break;
      const SetStateActionDef* d = static_cast<const SetStateActionDef*>(description);
      if (Entity* e = ContainerOf(c)) Container_SendGroupState(e, pathId, d->vector, d->replicate);
      break;
    }
    case kDamageChildrenCallType: {
      const DamageChildrenActionDef* d = static_cast<const DamageChildrenActionDef*>(description);
      int32_t group = -1;
      // The ids are turned into paths once. Ids not found are skipped, and the list is not
      // searched again as long as it holds at least one path; an empty list is tried again on the
      // next run. An id listed twice gives two paths and so two hits.
      if (paths.count == 0 && GroupPath(c, &group)) {
        ComponentGroup* g = Component_FindGroup(ComponentRoot(c), group);
        // Room for all the ids is made first, so the appends in the loop do not have to grow the
        // array.
        if (g && Array_Reserve(paths, d->ids.count)) {
          for (int32_t id : d->ids)
            if (ContainerComponent* found = ComponentGroup_FindById(g, uint32_t(id))) Array_Append(paths, found->pathId);
        }
      }
      Entity* e = paths.count ? ContainerOf(c) : nullptr;
      if (!e) break;
      // The amount is drawn anew for each path, so children hit by the same run can take different
      // damage.
      for (int32_t path : paths) DamagePath(e, path, BindingDamage_Amount(d->minimum, d->maximum), true);
      break;
    }
    case kDamageSelfCallType: {
      // As with the state call, the group is remembered after the first run that finds it.
      if (pathId == -1 && !GroupPath(c, &pathId)) break;
      const DamageActionDef* d = static_cast<const DamageActionDef*>(description);
      if (Entity* e = ContainerOf(c)) DamagePath(e, pathId, BindingDamage_Amount(d->minimum, d->maximum), false);
      break;
    }
    case kDamageParentCallType: {
      int32_t group = -1;
      // Unlike the self call, the group is read from the context on every run and nothing is
      // remembered, so the parent follows the context.
      if (!GroupPath(c, &group) || group == -1) break;
      const DamageActionDef* d = static_cast<const DamageActionDef*>(description);
      if (Entity* e = ContainerOf(c))
        DamagePath(e, PathId_Parent(group), BindingDamage_Amount(d->minimum, d->maximum), false);
      break;
    }
    default:
      break;
  }
  return true;
}

// ---- registrations -------------------------------------------------------------------

namespace {

// The caller vouches for the type: the cast is not checked, so a factory must be given only
// objects of the class it was registered for.
template <class T>
T* CopyOf(const RegistryObject* p) {
  return new (std::nothrow) T(*static_cast<const T*>(p));
}

// One class serves three registered types, so the factory carries the type and hands it to each
// new object.
class StateConditionFactory final : public RegistryFactory {
 public:
  explicit StateConditionFactory(uint32_t type) : type_(type) {}
  RegistryObject* Create() override { return new (std::nothrow) StateConditionDef(type_); }
  RegistryObject* CloneFrom(const RegistryObject* p) override { return CopyOf<StateConditionDef>(p); }

 private:
  uint32_t type_;
};

class StateCheckFactory final : public RegistryFactory {
 public:
  explicit StateCheckFactory(uint32_t type) : type_(type) {}
  RegistryObject* Create() override { return new (std::nothrow) StateCheck(type_, nullptr); }
  // The copy shares the description and takes over the resolved path and the states last seen, so
  // it does not report again what the original has already reported. If the array cannot be
  // copied, the half-made copy is deleted and null returned.
  RegistryObject* CloneFrom(const RegistryObject* p) override {
    const StateCheck* src = static_cast<const StateCheck*>(p);
    StateCheck* c = new (std::nothrow) StateCheck(src->TypeKey(), src->description);
    if (!c) return nullptr;
    c->pathId = src->pathId;
    c->target = src->target;
    if (!Array_Assign(c->lastSeen, src->lastSeen)) {
      delete c;
      return nullptr;
    }
    return c;
  }

 private:
  uint32_t type_;
};

// For classes that need nothing but a default constructor and a copy constructor; the factories
// around it cover those that take a type or description, or that copy an array which can fail.
template <class T>
class PlainFactory final : public RegistryFactory {
 public:
  RegistryObject* Create() override { return new (std::nothrow) T(); }
  RegistryObject* CloneFrom(const RegistryObject* p) override { return CopyOf<T>(p); }
};

class DamageChildrenFactory final : public RegistryFactory {
 public:
  RegistryObject* Create() override { return new (std::nothrow) DamageChildrenActionDef(); }
  RegistryObject* CloneFrom(const RegistryObject* p) override {
    const DamageChildrenActionDef* src = static_cast<const DamageChildrenActionDef*>(p);
    DamageChildrenActionDef* d = new (std::nothrow) DamageChildrenActionDef();
    if (!d) return nullptr;
    d->minimum = src->minimum;
    d->maximum = src->maximum;
    // The id list needs memory of its own, and a copy without it would damage nothing, so a
    // failure gives null instead.
    if (!Array_Assign(d->ids, src->ids)) {
      delete d;
      return nullptr;
    }
    return d;
  }
};

class DamageActionFactory final : public RegistryFactory {
 public:
  explicit DamageActionFactory(uint32_t type) : type_(type) {}
  RegistryObject* Create() override { return new (std::nothrow) DamageActionDef(type_); }
  RegistryObject* CloneFrom(const RegistryObject* p) override { return CopyOf<DamageActionDef>(p); }

 private:
  uint32_t type_;
};

// EventSourceCheck is built from a description, so PlainFactory cannot make it. One created here
// has none, and its Evaluate stays false until a description is set.
class EventSourceCheckFactory final : public RegistryFactory {
 public:
  RegistryObject* Create() override { return new (std::nothrow) EventSourceCheck(nullptr); }
  RegistryObject* CloneFrom(const RegistryObject* p) override { return CopyOf<EventSourceCheck>(p); }
};

class CallFactory final : public RegistryFactory {
 public:
  explicit CallFactory(uint32_t type) : type_(type) {}
  RegistryObject* Create() override { return new (std::nothrow) BindingCall(type_, nullptr); }
  // The copy shares the description and keeps the paths and child index already resolved, so it
  // acts on the same blocks as the original without looking them up again.
  RegistryObject* CloneFrom(const RegistryObject* p) override {
    const BindingCall* src = static_cast<const BindingCall*>(p);
    BindingCall* c = new (std::nothrow) BindingCall(src->TypeKey(), src->description);
    if (!c) return nullptr;
    c->pathId = src->pathId;
    c->childIndex = src->childIndex;
    if (!Array_Assign(c->paths, src->paths)) {
      delete c;
      return nullptr;
    }
    return c;
  }

 private:
  uint32_t type_;
};

// The factories stand above the registrations because objects in one source file are constructed
// from top to bottom, so each factory is complete before its address is handed to a registry.
StateConditionFactory g_groupStateCondition(kGroupStateConditionType), g_parentStateCondition(kParentStateConditionType),
    g_childStateCondition(kChildStateConditionType);
PlainFactory<EventSourceConditionDef> g_eventSourceCondition;
StateCheckFactory g_groupStateCheck(kGroupStateCheckType), g_parentStateCheck(kParentStateCheckType),
    g_childStateCheck(kChildStateCheckType);
EventSourceCheckFactory g_eventSourceCheck;
PlainFactory<FireEventLinksActionDef> g_fireLinksAction;
PlainFactory<SetStateActionDef> g_setStateAction;
DamageChildrenFactory g_damageChildrenAction;
PlainFactory<InstanceEffectActionDef> g_instanceEffectAction;
DamageActionFactory g_damageSelfAction(kDamageSelfActionType), g_damageParentAction(kDamageParentActionType);
CallFactory g_fireLinksCall(kFireEventLinksCallType), g_setStateCall(kSetStateCallType),
    g_damageChildrenCall(kDamageChildrenCallType), g_instanceEffectCall(kInstanceEffectCallType),
    g_damageSelfCall(kDamageSelfCallType), g_damageParentCall(kDamageParentCallType);

// Descriptions and runtime objects go to separate registries, for conditions and for actions. The
// type given here must match the one its factory was built with, or a lookup would return an
// object that reports another type. A new kind needs an entry in both layers.
RegistryRegistration g_r1(ConditionDefRegistry, kGroupStateConditionType, &g_groupStateCondition);
RegistryRegistration g_r2(ConditionDefRegistry, kParentStateConditionType, &g_parentStateCondition);
RegistryRegistration g_r3(ConditionDefRegistry, kChildStateConditionType, &g_childStateCondition);
RegistryRegistration g_r4(ConditionDefRegistry, kEventSourceConditionType, &g_eventSourceCondition);
RegistryRegistration g_r5(ConditionRegistry, kGroupStateCheckType, &g_groupStateCheck);
RegistryRegistration g_r6(ConditionRegistry, kParentStateCheckType, &g_parentStateCheck);
RegistryRegistration g_r7(ConditionRegistry, kChildStateCheckType, &g_childStateCheck);
RegistryRegistration g_r8(ConditionRegistry, kEventSourceCheckType, &g_eventSourceCheck);
RegistryRegistration g_r9(ActionDefRegistry, kFireEventLinksActionType, &g_fireLinksAction);
RegistryRegistration g_r10(ActionDefRegistry, kSetStateActionType, &g_setStateAction);
RegistryRegistration g_r11(ActionDefRegistry, kDamageChildrenActionType, &g_damageChildrenAction);
RegistryRegistration g_r12(ActionDefRegistry, kInstanceEffectActionType, &g_instanceEffectAction);
RegistryRegistration g_r13(ActionDefRegistry, kDamageSelfActionType, &g_damageSelfAction);
RegistryRegistration g_r14(ActionDefRegistry, kDamageParentActionType, &g_damageParentAction);
RegistryRegistration g_r15(ActionRegistry, kFireEventLinksCallType, &g_fireLinksCall);
RegistryRegistration g_r16(ActionRegistry, kSetStateCallType, &g_setStateCall);
RegistryRegistration g_r17(ActionRegistry, kDamageChildrenCallType, &g_damageChildrenCall);
RegistryRegistration g_r18(ActionRegistry, kInstanceEffectCallType, &g_instanceEffectCall);
RegistryRegistration g_r19(ActionRegistry, kDamageSelfCallType, &g_damageSelfCall);
RegistryRegistration g_r20(ActionRegistry, kDamageParentCallType, &g_damageParentCall);

}  // namespace
