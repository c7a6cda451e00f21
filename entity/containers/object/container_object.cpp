/*
 * Keeps a container's models and bodies in step with its replicated state. Messages change states,
 * health, group locks or removal marks; ContainerObject_Rebuild then makes, keeps or drops the
 * block tree and attaches it, and ContainerObject_SyncBodies puts the bodies where the body map
 * says. Health and constraint values and block transforms are held outside the tree, so they
 * outlast it and are applied to the next one. Objects are found by GUID in an entity set, their
 * body maps in a separate tree. Times carried with the values let newer ones win over late
 * arrivals.
 */
#include "entity/containers/object/container_object.h"
#include "entity/containers/object/object_attachments.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "app/console_registry.h"
#include "entity/containers/bindings/binding_context.h"
#include "entity/containers/runtime/container_runtime.h"
#include "entity/containers/blocks/block_service.h"
#include "entity/containers/blocks/body_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/blocks/health_block.h"
#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/components/container_component.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/containers/replication/container_records.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_set.h"
#include "entity/placed/transform_history.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/memory_stream.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/ray_query.h"
#include "physics/geometry/ray_read_only.h"

namespace {

bool g_containerObjectTrace = false;

// Message types the object handles.
enum : uint16_t {
  kObjMsgRestore = 104,
  kObjMsgState = 152,
  kObjMsgFullState = 153,
  kObjMsgTransform = 184,
  kObjMsgHealth = 195,
  kObjMsgStateOne = 196,
  kObjMsgStateMany = 197,
  kObjMsgGroupState = 198,
  kObjMsgHold = 199,
  kObjMsgRelease = 200,
  kObjMsgSwitchOff = 211,
};
// Drives the delivery rows in ContainerObject_InstallPeerRules. A type added to the enum and to
// the message switch needs an entry here too, or that function installs no row for it.
constexpr uint16_t kContainerObjectMessages[] = {104, 152, 153, 184, 195, 196, 197, 198, 199, 200, 211};

EntitySet& ContainerObjectSet() {
  static EntitySet set;
  // The static's initialiser sets up the set on the first call and not again, so no install step
  // has to run before the first object is made.
  static bool made = (EntitySet_InitRuntime(&set, 6), true);
  (void)made;
  return set;
}
TreeMap& ContainerObjectBodyMaps() {
  static TreeMap map;
  return map;
}

void ContainerObjectRefuse(const ContainerObject* o, const NetMessage* m, const char* why) {
  Console_PrintfNarrow("Containers: message %u for container object %u from machine %u dropped: %s",
                       uint32_t(m->type), o->guid, m->sender, why);
}

// Both root pointers are cleared before the tree is released, so code that runs during the release
// finds no half-destroyed tree through the object. Bodies are detached from the map in any case,
// but their records stay and keep poses and histories for the next tree.
void ContainerObjectReleaseTree(ContainerObject* o) {
  if (o->root) {
    ContainerBlocks_SetRebuilding(true);
    ContainerBlock* root = o->root;
    o->root = nullptr;
    o->owner.root = nullptr;
    BlockDefinitionTable_ReleaseInstance(root);
    ContainerBlocks_SetRebuilding(false);
  }
  BlockBodyMap_DetachAll(&o->bodyMap);
}

// The in-set flag is raised just when the insertion succeeded and is what decides about the
// removal, so the flag and the membership in the update set agree.
void ContainerObjectSetWantsUpdates(ContainerObject* o, bool want) {
  if (want == (o->wantsUpdates != 0)) return;
  o->wantsUpdates = want ? 1 : 0;
  if (want) {
    o->runtimeFlags |= kRuntimeWantsUpdates;
    if (!(o->runtimeFlags & kRuntimeInUpdateSet) &&
        EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), o))
      o->runtimeFlags |= kRuntimeInUpdateSet;
  } else {
    o->runtimeFlags &= ~kRuntimeWantsUpdates;
    if (o->runtimeFlags & kRuntimeInUpdateSet) {
      EntitySet_RemoveRuntimeBoth(EntitySets_RuntimeUpdate(), o);
      o->runtimeFlags &= ~kRuntimeInUpdateSet;
    }
  }
}

// Has an effect just on a simulated object; ContainerObject_Rebuild raises the SyncB flag for one
// without simulated bodies, and there it stays.
void ContainerObjectClearBit3(ContainerObject* o) {
  if (o->objectFlags & kContainerObjectSimulated) o->objectFlags &= ~kContainerObjectSyncB;
}

// Reads `n` bytes of the payload at `offset` (the caller checked the length).
template <typename T>
T ContainerObjectField(const NetMessage* m, uint32_t offset) {
  // Copied byte by byte because a payload field need not be aligned for its type.
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(m->payload) + offset, sizeof(T));
  return v;
}

}  // namespace

// A group takes the count from its definition, which is right even before a state has arrived;
// other types fall back on the count of the state held now.
uint32_t ContainerObject_ChannelCount(const ContainerObject* o) {
  const BlockDefinition* d = BlockDefinitionTable_Find(o->definitionId);
  if (d && d->typeId == kBlockType_Group) return static_cast<const GroupDefinition*>(d)->states.channelCount;
  return o->state.count;
}

// ---- construction ----------------------------------------------------------------

ContainerObject::ContainerObject() : EntityCore(kContainerClassId, kEntityGuidNone), PlacedObject(kEntityGuidNone) {
  state.count = 1;
  state.values[0] = 0;
  ContainerObjectTable_Add(this);
  bodyMap.guid = guid;
  bodyMap.ownerId = owner.ownerId;
  ContainerObjectMap_Add(guid, &bodyMap);
  owner.owningObject = this;
  contextTable = BindingContext_Create(kBindingTreeBlocks);
  owner.valueTable = contextTable;
  // The object keeps a history per block instead of its own.
  if (history) {
    TransformHistory_Free(history);
    Heap_Free(history);
    history = nullptr;
  }
}

// The object leaves the table first, so lookups no longer find it while it is taken apart. The
// tree goes before the body map, because releasing it still detaches bodies through that map.
ContainerObject::~ContainerObject() {
  ContainerObjectTable_Remove(this);
  ContainerObjectReleaseTree(this);
  OnRootReleased();
  ContainerObjectSetWantsUpdates(this, false);
  HealthValueList_Reset(&healthValues, 0);
  ConstraintStateList_Reset(&constraintStates, 0);
  ContainerObject_ClearAttachments(this);
  // Another object's map may be registered under this GUID; it must not be removed with this one.
  if (ContainerObjectMap_Find(guid) == &bodyMap) ContainerObjectMap_Remove(guid);
  BlockBodyMap_Clear(&bodyMap);
  // The owner shares the table without owning it, so its pointer is cleared before the table is
  // deleted.
  owner.valueTable = nullptr;
  ContextTable_Delete(contextTable);
  contextTable = nullptr;
}

RuntimeObject* ContainerObject_CreateDefault() { return new (std::nothrow) ContainerObject; }

// Fills the table just while it is empty, so values set earlier are kept. Group path and event
// source get zero as their start value.
void ContainerObject_FillContextTable(ContainerObject* o) {
  ContextTable* t = o ? o->contextTable : nullptr;
  if (!t || !BindingContext_IsEmpty(t)) return;
  BindingContext_SetValue(t, kObjectGuidKey, o->guid);
  BindingContext_SetValue(t, kBlockRootKey, uint64_t(reinterpret_cast<uintptr_t>(o->root)));
  if (!ContextTable_Get(t, kGroupPathKey)) BindingContext_SetValue(t, kGroupPathKey, 0);
  if (!ContextTable_Get(t, kEventSourceKey)) BindingContext_SetValue(t, kEventSourceKey, 0);
}

// Takes a GUID instead of a pointer because it is installed as a runtime link; an object that is
// gone, or has no tree, is passed over.
void ContainerObject_RunBindings(EntityGuid guid) {
  ContainerObject* o = ContainerObjectTable_Find(guid, true);
  if (!o || !o->root) return;
  ContainerObject_FillContextTable(o);
  BlockOwner_RunBindingGroups(&o->owner, o->contextTable);
}

bool ContainerObject_IsRunning(const ContainerObject* o) { return o && EntityCore_IsRunning(o); }

// ---- tables ----------------------------------------------------------------------

ContainerObject* ContainerObjectTable_Find(EntityGuid guid, bool liveOnly) {
  if (guid == kEntityGuidNone) return nullptr;
  return static_cast<ContainerObject*>(
      static_cast<RuntimeObject*>(EntitySet_FindMember(&ContainerObjectSet(), guid, liveOnly)));
}
bool ContainerObjectTable_Add(ContainerObject* o) { return o && EntitySet_InsertRuntimeUnique(&ContainerObjectSet(), o); }
bool ContainerObjectTable_Remove(ContainerObject* o) {
  return o && EntitySet_RemoveRuntimeBoth(&ContainerObjectSet(), o);
}
void ContainerObjectTable_Clear() { EntitySet_Clear(&ContainerObjectSet()); }

bool ContainerObjectMap_Add(EntityGuid guid, BlockBodyMap* map) {
  return map && TreeMap_Insert(&ContainerObjectBodyMaps(), guid, map);
}
bool ContainerObjectMap_Remove(EntityGuid guid) { return TreeMap_Remove(&ContainerObjectBodyMaps(), guid); }
BlockBodyMap* ContainerObjectMap_Find(EntityGuid guid) {
  TreeMapNode* n = TreeMap_Find(&ContainerObjectBodyMaps(), guid);
  return n ? static_cast<BlockBodyMap*>(n->value) : nullptr;
}
void ContainerObjectMap_Clear() { TreeMap_Clear(&ContainerObjectBodyMaps()); }

// Appends behind the entries already counted, so the caller must set the count first. Once
// capacity is reached nothing more is written, yet the policy is still asked about each remaining
// body: with capacity 4 and a count of 3, one more accepted body is stored.
void ContainerObjectMap_WalkBudget(PhysicsBudgetPolicy* policy, PhysicsBudgetCandidate* out, uint32_t* count,
                                   uint32_t capacity) {
  if (!policy || !out || !count) return;
  TreeIterator maps;
  for (TreeMap_Begin(&ContainerObjectBodyMaps(), &maps); !TreeIterator_AtEnd(&maps); TreeIterator_Advance(&maps)) {
    auto* map = static_cast<BlockBodyMap*>(TreeIterator_Node(&maps)->value);
    const EntityGuid guid = EntityGuid(TreeIterator_Node(&maps)->key);
    TreeIterator it;
    for (TreeMap_Begin(&map->records, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it)) {
      auto* r = static_cast<BlockBodyRecord*>(TreeIterator_Node(&it)->value);
      if (!r || !r->body) continue;
      uint32_t key = 0;
      uint8_t force = 0;
      if (policy->Evaluate(guid, r, &key, &force) && *count < capacity)
        out[(*count)++] = PhysicsBudgetCandidate{guid, r->pathCode, key, force};
    }
  }
}

// ---- install ---------------------------------------------------------------------

void ContainerObject_InstallPeerRules() {
  for (uint16_t type : kContainerObjectMessages)
    Delivery_SetPeerRow({uint16_t(kContainerClassId), type, kDeliveryToRuntime, kDeliveryPeerHost});
}

void ContainerObjects_Install() {
  ContainerFactory* f = ContainerFactory_Get();
  // An override the game has put in earlier is kept.
  if (!f->objectCreator) f->objectCreator = &ContainerObject_CreateDefault;
  ContainerObject_InstallPeerRules();
  ContainerObjectLink_InstallObjects();
  // The links are read, changed and written back as a whole, so the ones installed by other code
  // survive.
  ContainerRuntimeLinks links = ContainerRuntime_GetLinks();
  links.runObjectBindings = &ContainerObject_RunBindings;
  links.walkBodies = &ContainerObjectMap_WalkBudget;
  ContainerRuntime_SetLinks(links);
  Console_RegisterVariable(u"Containers.TraceObjects", kConsoleVarBool, ConsoleVarDesc_Bool(&g_containerObjectTrace));
}
bool ContainerObjects_Tracing() { return g_containerObjectTrace; }
void ContainerObjects_SetTracing(bool on) { g_containerObjectTrace = on; }

// ---- placed-object operations ------------------------------------------------------

bool ContainerObject::HandleMessage(NetMessage* m) { return ContainerObject_HandleMessage(this, m); }

void ContainerObject::Update() {
  // With a network game present the update does nothing, which is why ContainerObject_Rebuild asks
  // for updates just without one.
  if (!NetGame_Get()) BlockBodyMap_SyncBodies(&bodyMap);
}

void ContainerObject::EnableUpdates() {
  PlacedObject_EnableUpdates(this);
  // Enabling in the base class need not leave the object running; the tree is built just when it
  // does.
  if (!ContainerObject_IsRunning(this)) return;
  ContainerObject_Rebuild(this);
  ContainerObject_SyncBodies(this);
}

void ContainerObject::DisableUpdates() {
  RuntimeObject::DisableUpdates();
  // Has to be worked out before the suppress bit is set, since afterwards suppression is never
  // zero. An object suppressed for another reason has no query set to leave here.
  const bool wasIn = (placedFlags & kPlacedInQuerySet) && suppression == 0;
  suppression |= kPlacedSuppressUpdates;
  if (wasIn) PlacedObject_LeaveQuerySet(this);
  placedFlags &= uint8_t(~kPlacedQueryVisible);
  objectFlags = 0;
  ContainerObjectReleaseTree(this);
  OnRootReleased();
  OnStateChanged();
}

void ContainerObject::SetTransform(const Vec3& p, const Matrix3& r) {
  PlacedObject::SetTransform(p, r);
  // The placed object's own transform is set first; the tree, if there is one, follows it.
  if (root) root->MoveTo(p, r);
}

void ContainerObject::SyncModel() {
  if (suppression || !root) return;
  // A root that uses its category mask is drawn just when the mask holds category 2, the value the
  // filter below starts with.
  if ((root->maskUse & 1) && !(root->categoryMask & 2)) return;
  const BlockFilter filter{2, 0, 1};
  root->Draw(renderFlags, &filter);
}

bool ContainerObject::IsVisible() {
  // The two high render bits hide the object just when both are set. One alone leaves it visible,
  // and SubmitForRender passes each on separately.
  return (renderFlags & 0x60000000u) != 0x60000000u && (objectFlags & kContainerObjectDrawable) && root &&
         suppression == 0;
}

void ContainerObject::SubmitForRender() {
  if (!IsVisible()) return;
  root->Submit((renderFlags & 0x40000000u) != 0, (renderFlags & 0x20000000u) != 0);
}

void ContainerObject::UpdateTextureStreaming(float priority) {
  if (suppression == 0 && root) BlockOwner_StreamTextures(&owner, priority);
}

void ContainerObject::GetBounds(Aabb* out) {
  if (root && root->GetBounds(out)) return;
  // Without a tree, or with one that has no bounds, the box shrinks to the object's position, so
  // the caller still gets a valid box.
  const Vec3 p = position;
  *out = Aabb_FromMinMax(p, p);
}

bool ContainerObject::TestQuery(const RayQuery& q, RayHit* hit) {
  if (suppression || q.ignoreGuid == guid || !(objectFlags & kContainerObjectRayTestable) || !hit || !root) return false;
  // The blocks' tests are not known to write nothing: a read-only cast
  // leaves them to the main thread.
  if (RayReadOnly_Active()) return RayReadOnly_GiveUp();
  if (!BlockOwner_RayTest(&owner, q, hit)) return false;
  // The owner is written just on a hit, so a miss does not claim an earlier hit for this object.
  hit->ownerGuid = guid;
  return true;
}

// ---- messages --------------------------------------------------------------------

bool ContainerObject_HandleMessage(ContainerObject* o, NetMessage* m) {
  if (!o || !m) return false;
  // A null payload counts as zero bytes, so the length tests below refuse it as well. A refused
  // message still returns true: it was meant for this object and must not go on to another
  // handler.
  const uint32_t n = m->payload ? m->payloadLength : 0u;
  switch (m->type) {
    case kObjMsgRestore:
      ContainerObject_Restore(o, m->time);
      return true;
    case kObjMsgState: {
      if (n < kContainerChannelBytes) {
        ContainerObjectRefuse(o, m, "short payload");
        return true;
      }
      StateVector v;
      // The definition and channel count decide how the bytes are read, so both come from the
      // object and not from the message.
      StateVector_Decode(static_cast<const uint8_t*>(m->payload), BlockDefinitionTable_Find(o->definitionId),
                         ContainerObject_ChannelCount(o), &v);
      if (ContainerObject_SetStateVector(o, &v, m->time)) ContainerObject_AfterStateChange(o);
      return true;
    }
    case kObjMsgFullState: {
      if (n < sizeof(ContainerSnapshot)) {
        ContainerObjectRefuse(o, m, "short payload");
        return true;
      }
      ContainerSnapshot snapshot;
      std::memcpy(&snapshot, m->payload, sizeof snapshot);
      // The length test above keeps this subtraction from wrapping. Just the bytes behind the
      // fixed snapshot go into the stream: a payload of 100 bytes leaves 100 minus the snapshot's
      // size.
      const uint32_t rest = n - uint32_t(sizeof snapshot);
      MemReadStream in(static_cast<const uint8_t*>(m->payload) + sizeof snapshot, rest);
      ChunkReader_EnterBody(&in, rest);
      if (!ContainerSnapshot_Apply(&snapshot, &in, o, m->time)) ContainerObjectRefuse(o, m, "bad full state");
      return true;
    }
    case kObjMsgTransform: {
      // Twelve bytes of position followed by sixteen of quaternion.
      if (n < 28) {
        ContainerObjectRefuse(o, m, "short payload");
        return true;
      }
      const Vec3 p = ContainerObjectField<Vec3>(m, 0);
      Quat q = ContainerObjectField<Quat>(m, 12);
      if (!ContainerObject_Finite(p) || !ContainerObject_Finite(q)) {
        ContainerObjectRefuse(o, m, "non-finite transform");
        return true;
      }
      // Normalized after the finite test, because a NaN or infinity would survive the division and
      // reach the matrix.
      Quat_Normalize(&q);
      Matrix3 r;
      Quat_ToMatrix3(q, &r);
      o->SetTransform(p, r);
      return true;
    }
    case kObjMsgHealth: {
      if (n < 8) {
        ContainerObjectRefuse(o, m, "short payload");
        return true;
      }
      // The path id is in bytes 0 to 3 and the health in bytes 4 to 7.
      const float health = ContainerObjectField<float>(m, 4);
      if (!ContainerObject_Finite(health)) {
        ContainerObjectRefuse(o, m, "non-finite health");
        return true;
      }
      ContainerObject_SetHealth(o, ContainerObjectField<int32_t>(m, 0), health, m->time);
      return true;
    }
    case kObjMsgStateOne: {
      if (n < sizeof(ContainerStateUpdate)) {
        ContainerObjectRefuse(o, m, "short payload");
        return true;
      }
      ContainerStateUpdate u;
      std::memcpy(&u, m->payload, sizeof u);
      ContainerStateUpdate_Apply(&u, o, m->time);
      return true;
    }
    case kObjMsgStateMany: {
      if (n < sizeof(ContainerMultiUpdate)) {
        ContainerObjectRefuse(o, m, "short payload");
        return true;
      }
      ContainerMultiUpdate u;
      std::memcpy(&u, m->payload, sizeof u);
      ContainerMultiUpdate_Apply(&u, o, m->time);
      return true;
    }
    case kObjMsgGroupState: {
      // Four bytes of path id, four of lock bits and eight values of four bytes make 40.
      if (n < 40) {
        ContainerObjectRefuse(o, m, "short payload");
        return true;
      }
      // Group states live in the blocks themselves, so without a tree there is nowhere to keep
      // them and the message ends here.
      if (!o->root) return true;
      uint32_t values[8];
      std::memcpy(values, static_cast<const uint8_t*>(m->payload) + 8, sizeof values);
      const bool changed = ContainerObject_ApplyGroupState(o, ContainerObjectField<int32_t>(m, 0), values,
                                                           ContainerObjectField<uint32_t>(m, 4));
      if (changed && ContainerObject_IsRunning(o)) {
        ContainerObject_Rebuild(o);
        ContainerObject_SyncBodies(o);
      }
      return true;
    }
    case kObjMsgHold:
    case kObjMsgRelease:
      ContainerObject_SetHeld(o, m->type == kObjMsgHold);
      return true;
    case kObjMsgSwitchOff:
      if (n < 4) {
        ContainerObjectRefuse(o, m, "short payload");
        return true;
      }
      ContainerObject_MarkBlock(o, ContainerObjectField<int32_t>(m, 0));
      return true;
    default:
      return RuntimeObject_HandleMessage(o, m);
  }
}

// ---- rebuild ---------------------------------------------------------------------

ContainerAttachRecord* ContainerObject_AttachRecordOf(BlockOwner* owner) { return owner ? owner->attachRecord : nullptr; }

// Brings the tree in line with the definition id and the state. A tree of another definition, or
// one whose state is at rest, is released; a missing one is made unless at rest; then states,
// health and constraints are applied and the tree is attached anew. Callers follow it with a body
// sync, since attaching does not place every body.
void ContainerObject_Rebuild(ContainerObject* o) {
  // Attaching hands the bodies in again, so the old links are dropped first. Poses and histories
  // stay in the records and place the new bodies.
  BlockBodyMap_DetachAll(&o->bodyMap);
  const bool atRest = StateVector_AtRest(o->state);
  if (o->root && (o->root->DefinitionId() != o->definitionId || atRest)) {
    ContainerObjectReleaseTree(o);
    o->OnRootReleased();
  }
  if (!o->root && !atRest) {
    o->root = BlockDefinitionTable_Instantiate(o->definitionId, &o->owner, nullptr);
    // A new tree starts with its blocks' own health, so the held values go in before the states
    // are applied; the second pass below covers the tree as the states leave it.
    if (o->root) HealthValueList_Apply(&o->healthValues, o->root);
  }
  o->owner.root = o->root;
  ContainerAttachRecord record;
  if (o->root) {
    ContainerBlocks_SetRebuilding(true);
    o->root->ApplyStates(&o->state);
    HealthValueList_Apply(&o->healthValues, o->root);
    ConstraintStateList_Apply(&o->constraintStates, o->root);
    ContainerBlocks_SetRebuilding(false);
    record.object = o;
    record.guid = o->guid;
    // The record is a local variable, so the owner may point to it just for the length of the
    // Attach call; the pointer is cleared straight after.
    o->owner.attachRecord = &record;
    o->root->Attach(nullptr, o->guid);
    o->owner.attachRecord = nullptr;
    o->root->SetTransform(o->GetPosition(), o->GetOrientation());
    ContainerObject_ReattachAll(o);
    // These three flags are worked out afresh from what the attach counted; the other flags carry
    // over from the last build.
    uint32_t f = o->objectFlags & ~(kContainerObjectDrawable | kContainerObjectRayTestable | kContainerObjectSimulated);
    if (record.a > 0) f |= kContainerObjectDrawable;
    if (record.d > 0) f |= kContainerObjectRayTestable;
    if (record.e > 0) {
      f |= kContainerObjectSimulated;
    } else {
      f = (f & ~kContainerObjectSyncA) | kContainerObjectSyncB;
    }
    o->objectFlags = f;
    // Query visibility follows the ray-test flag, so queries do not visit an object that TestQuery
    // would turn away.
    if (f & kContainerObjectRayTestable) {
      o->placedFlags |= kPlacedQueryVisible;
    } else {
      o->placedFlags &= uint8_t(~kPlacedQueryVisible);
    }
    if (g_containerObjectTrace)
      Console_PrintfNarrow(
          "Containers.TraceObjects: object %u built the tree of block %u: %d models, %d bodies, %d simulated",
          o->guid, o->definitionId, record.a, record.b, record.e);
  } else {
    o->placedFlags &= uint8_t(~kPlacedQueryVisible);
    o->objectFlags = 0;
  }
  ContainerObjectSetWantsUpdates(o, !NetGame_Get() && record.c > 0);
  // Runs on every rebuild, also after a tree was built, and a second time when the old tree was
  // released above, so an override has to bear repeated calls.
  o->OnRootReleased();
}

void ContainerObject_ReleaseRoot(ContainerObject* o) {
  ContainerObjectReleaseTree(o);
  o->OnRootReleased();
}

// Bodies are placed first, then the SyncB flag is cleared on simulated objects, and the state hook
// sees the finished result.
void ContainerObject_SyncBodies(ContainerObject* o) {
  BlockBodyMap_SyncBodies(&o->bodyMap);
  ContainerObjectClearBit3(o);
  o->OnStateChanged();
}

void ContainerObject_AfterStateChange(ContainerObject* o) { ContainerObject_SyncBodies(o); }

// ---- state -----------------------------------------------------------------------

bool ContainerObject_SetStateVector(ContainerObject* o, const StateVector* v, float time) {
  // Older states are dropped and equal times accepted: with 12.0 held, a state of 11.9 is refused
  // and another of 12.0 is taken.
  if (!o || !v || !ContainerObject_Finite(time) || time < o->stateTime) return false;
  o->stateTime = time;
  StateVector incoming = *v;
  // The count is brought into 1 to kStateChannels before it is used as a length, so the comparison
  // and later loops stay inside the values array.
  if (incoming.count < 1) incoming.count = 1;
  if (incoming.count > kStateChannels) incoming.count = kStateChannels;
  if (incoming.count == o->state.count &&
      std::memcmp(incoming.values, o->state.values, incoming.count * sizeof(uint32_t)) == 0)
    return false;
  o->state = incoming;
  if (ContainerObject_IsRunning(o)) {
    ContainerObject_Rebuild(o);
  } else {
    // An object that is not running keeps the new state without a tree; EnableUpdates builds one
    // from it later.
    ContainerObject_ReleaseRoot(o);
  }
  return true;
}

// Works on copies of the group's state and lock mask and writes them back just when something
// changed, so the result tells the caller whether a rebuild is due. A value of 0 leaves its
// channel alone.
bool ContainerObject_ApplyGroupState(ContainerObject* o, int32_t pathId, const uint32_t values[8], uint32_t lock) {
  if (!o || pathId == -1 || !o->root) return false;
  ContainerBlock* b = o->root->FindByPath(PathId_ToCode(pathId));
  if (!b || b->TypeId() != kBlockType_Group) return false;
  auto* g = static_cast<GroupBlock*>(b);
  uint32_t n = g->state.count;
  if (n < 1) n = 1;
  if (n > kStateChannels) n = kStateChannels;
  StateVector next = g->state;
  uint32_t mask = g->lockMask;
  bool changed = false;
  for (uint32_t i = 0; i < n; ++i) {
    if (values[i] == 0) continue;
    // Each channel has a bit in the lower and one in the upper half of the mask: channel 2 uses
    // 0x4 and 0x40000. When a message sets both, the lower one wins.
    const uint32_t L = 1u << i, U = 1u << (i + 16);
    if (!(lock & (L | U))) continue;
    uint32_t newMask;
    bool maskChanges;
    if (lock & L) {
      // The two bits of a channel exclude each other, so setting one clears the other: mask
      // 0x40000 with lock 0x4 becomes 0x4.
      newMask = (mask | L) & ~U;
      maskChanges = !(mask & L);
    } else {
      newMask = (mask & ~L) | U;
      maskChanges = !(mask & U);
    }
    if (values[i] != next.values[i]) {
      next.values[i] = values[i];
      mask = newMask;
      // A new value counts as a change and brings its lock along; an equal value counts just when
      // the lock bit is new.
      changed = true;
    } else if (maskChanges) {
      mask = newMask;
      changed = true;
    }
  }
  if (lock & kStateLockWide) {
    if (!(mask & kStateLockWide)) changed = true;
    mask |= kStateLockWide;
  }
  if (changed) {
    g->state = next;
    g->lockMask = mask;
  }
  return changed;
}

namespace {
// The first free entry or the one of the path; null when the list is full.
HealthValueEntry* ContainerHealthSlot(HealthValueList* l, int32_t pathId) {
  // The list fills from the front and entries are not freed singly, so the first -1 ends the used
  // part and no match can lie behind it.
  for (uint32_t i = 0; i < l->count; ++i)
    if (l->entries[i].pathId == -1 || l->entries[i].pathId == pathId) return &l->entries[i];
  return nullptr;
}
ConstraintStateEntry* ContainerConstraintSlot(ConstraintStateList* l, int32_t pathId) {
  for (uint32_t i = 0; i < l->count; ++i)
    if (l->entries[i].pathId == -1 || l->entries[i].pathId == pathId) return &l->entries[i];
  return nullptr;
}
}  // namespace

void ContainerObject_SetHealth(ContainerObject* o, int32_t pathId, float health, float time) {
  if (!o || pathId == -1 || o->healthValues.count == 0 || !ContainerObject_Finite(health)) return;
  HealthValueEntry* e = ContainerHealthSlot(&o->healthValues, pathId);
  if (!e) return;
  // A held value with a later time stays, and the block is left alone too; equal times overwrite.
  if (e->pathId != -1 && e->time > time) return;
  *e = HealthValueEntry{pathId, time, health};
  if (o->root) {
    ContainerBlock* b = o->root->FindByPath(PathId_ToCode(pathId));
    if (b && b->TypeId() == kBlockType_Health) {
      auto* block = static_cast<HealthBlock*>(b);
      // Both percentages come from the block itself, before and after the change, so the crossing
      // test sees what the block made of the value and not the raw number from the message.
      const float before = HealthBlock_GetPercent(block);
      HealthBlock_SetValue(block, health);
      const float after = HealthBlock_GetPercent(block);
      // A change across a threshold of the group's state table marks the
      // group changed and rebuilds the tree with the states it now takes.
      ContainerBlock* parent = b->parent;
      if (parent && parent->TypeId() == kBlockType_Group) {
        auto* group = static_cast<GroupBlock*>(parent);
        const GroupDefinition* d = GroupBlock_Definition(group);
        if (d && StateTable_HealthCrossing(&d->states, &group->state, before, after)) {
          // Bit 31 lies outside the bits ContainerObject_Restore clears, so the mark survives a
          // restore.
          group->lockMask |= 0x80000000u;
          // The rebuild may release this tree, so the block and group pointers must not be used
          // after it.
          ContainerObject_Rebuild(o);
          ContainerObject_SyncBodies(o);
        }
      }
    }
  }
  ContainerObjectClearBit3(o);
}

void ContainerObject_Restore(ContainerObject* o, float time) {
  if (!o) return;
  if (!o->root) {
    // The walk below needs blocks to visit, so a missing tree is made even for a state at rest;
    // the rebuild afterwards drops it again in that case.
    o->root = BlockDefinitionTable_Instantiate(o->definitionId, &o->owner, nullptr);
    o->owner.root = o->root;
    if (!o->root) return;
  }
  // Health blocks go back to their initial health (kept in the health list
  // for blocks made later); groups drop their locks.
  struct RestoreVisitor : BlockVisitor {
    void Visit(ContainerBlock* b) override {
      if (b->TypeId() == kBlockType_Group) {
        // Clears bits 0 to 14 and 16 to 30 and leaves 15 and 31: a mask of 0x80040004 becomes
        // 0x80000000.
        static_cast<GroupBlock*>(b)->lockMask &= ~0x7FFF7FFFu;
        return;
      }
      if (b->TypeId() != kBlockType_Health) return;
      auto* h = static_cast<HealthBlock*>(b);
      const float initial = HealthBlock_Initial(h);
      if (h->health == initial) return;
      HealthValueEntry* e = ContainerHealthSlot(&object->healthValues, b->path);
      // With no free entry, or one newer than the restore, the block keeps its health. Otherwise
      // the rebuild would put the listed value back and undo the change.
      if (!e || (e->pathId != -1 && e->time > time)) return;
      *e = HealthValueEntry{b->path, time, initial};
      HealthBlock_SetValue(h, initial);
    }
    ContainerObject* object = nullptr;
    float time = 0.0f;
  } visitor;
  visitor.object = o;
  visitor.time = time;
  o->root->WalkAll(&visitor, nullptr);
  ContainerObject_Rebuild(o);
  BlockBodyMap_SyncBodies(&o->bodyMap);
  ContainerObjectClearBit3(o);
  o->OnStateChanged();
  // Runs after the rebuild and the sync, when the bodies in use are attached again; pruning
  // earlier could drop records that the new tree is about to need.
  BlockBodyMap_PruneUnused(&o->bodyMap);
  ContainerObjectClearBit3(o);
}

bool ContainerObject_MarkBlock(ContainerObject* o, int32_t pathId) {
  if (!o || !o->root || pathId == -1) return false;
  ContainerBlock* b = o->root->FindByPath(PathId_ToCode(pathId));
  // A block marked already gives false, so a repeated message causes no second rebuild.
  if (!b || (b->flags & kBlockRemoved)) return false;
  b->flags |= kBlockRemoved;
  if (ContainerObject_IsRunning(o)) {
    ContainerObject_Rebuild(o);
    ContainerObject_SyncBodies(o);
  }
  return true;
}

void ContainerObject_SetHeld(ContainerObject* o, bool held) {
  // The owner remembers the held state, so a repeated hold or release does not visit the bodies
  // twice.
  if (!o || (o->owner.held != 0) == held) return;
  SetBodyHeldVisitor visitor(held);
  ContainerBlockTree_Collect(&o->owner, &visitor);
  o->owner.held = held ? 1 : 0;
}

// ---- pending values --------------------------------------------------------------

void HealthValueList_Reset(HealthValueList* l, uint32_t count) {
  delete[] l->entries;
  l->entries = nullptr;
  l->count = 0;
  if (count == 0) return;
  l->entries = new (std::nothrow) HealthValueEntry[count];
  if (!l->entries) return;
  // The count is set just after the allocation succeeded, so it always matches the array; after a
  // failure the list is empty and SetHealth ignores values.
  l->count = count;
  for (uint32_t i = 0; i < count; ++i) l->entries[i] = HealthValueEntry{-1, 0.0f, 0.0f};
}

void ConstraintStateList_Reset(ConstraintStateList* l, uint32_t count) {
  delete[] l->entries;
  l->entries = nullptr;
  l->count = 0;
  if (count == 0) return;
  l->entries = new (std::nothrow) ConstraintStateEntry[count];
  if (!l->entries) return;
  l->count = count;
  for (uint32_t i = 0; i < count; ++i) {
    l->entries[i].pathId = -1;
    l->entries[i].time = 0.0f;
    l->entries[i].pose = DriverPose{};
    // ContainerObject_ReadConstraintStates fills in rotation, centre and position but leaves this
    // word, so it keeps the value given here.
    l->entries[i].pose.word = 0xFFFFFFFFu;
  }
}

void HealthValueList_Apply(const HealthValueList* l, ContainerBlock* root) {
  if (!root) return;
  // Stops at the first free entry, which is enough because the list fills from the front. Entries
  // whose block is not in this tree are skipped and kept for a later one.
  for (uint32_t i = 0; i < l->count && l->entries[i].pathId != -1; ++i)
    if (ContainerBlock* b = root->FindByPath(PathId_ToCode(l->entries[i].pathId))) b->SetValue(l->entries[i].health);
}

void ConstraintStateList_Apply(const ConstraintStateList* l, ContainerBlock* root) {
  if (!root) return;
  for (uint32_t i = 0; i < l->count && l->entries[i].pathId != -1; ++i)
    if (ContainerBlock* b = root->FindByPath(PathId_ToCode(l->entries[i].pathId))) b->SetDriverPose(&l->entries[i].pose);
}

// ---- the full state's stream -----------------------------------------------------

namespace {
bool ContainerReadWords(ChunkReader* r, void* out, uint32_t bytes) { return ChunkReader_ReadChecked(r, out, bytes); }
}  // namespace

// Each record is 32 bytes: a path code and seven floats. On a short read false comes back, but the
// transforms read before it stay applied.
bool ContainerObject_ReadTransforms(ContainerObject* o, uint32_t count, ChunkReader* r, float time) {
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t path;
    float f[7];
    if (!ContainerReadWords(r, &path, 4) || !ContainerReadWords(r, f, sizeof f)) return false;
    ContainerObject_SetBlockTransform(o, path, Vec3{f[0], f[1], f[2]}, Quat{f[3], f[4], f[5], f[6]}, time);
  }
  return true;
}

bool ContainerObject_ReadHealthValues(ContainerObject* o, uint32_t listSize, uint32_t count, ChunkReader* r,
                                      float time) {
  // The list's size and the number of records are separate: a size of 8 with 3 records leaves five
  // free entries for later health messages. A new size throws away the held values; the same size
  // keeps them.
  if (o->healthValues.count != listSize) HealthValueList_Reset(&o->healthValues, listSize);
  for (uint32_t i = 0; i < count; ++i) {
    struct {
      int32_t path;
      float value;
    } e;
    if (!ContainerReadWords(r, &e, 8)) return false;
    // A bad record is skipped after it was read in full, so the stream stands at the next one.
    if (e.path == -1 || !ContainerObject_Finite(e.value)) continue;
    HealthValueEntry* slot = ContainerHealthSlot(&o->healthValues, e.path);
    if (slot && (slot->pathId == -1 || slot->time <= time)) *slot = HealthValueEntry{e.path, time, e.value};
  }
  return true;
}

bool ContainerObject_ReadConstraintStates(ContainerObject* o, uint32_t count, ChunkReader* r, float time) {
  // Here the list is exactly as long as the records sent; a different count discards what was
  // held.
  if (o->constraintStates.count != count) ConstraintStateList_Reset(&o->constraintStates, count);
  for (uint32_t i = 0; i < count; ++i) {
    DriverPoseRecord e;
    if (!ContainerReadWords(r, &e, sizeof e)) return false;
    if (e.pathId == -1 || !ContainerObject_Finite(e.rotation) || !ContainerObject_Finite(e.centre) ||
        !ContainerObject_Finite(e.position))
      continue;
    ConstraintStateEntry* slot = ContainerConstraintSlot(&o->constraintStates, e.pathId);
    // Like the health values, a pose of the same time replaces the held one. The poses reach the
    // blocks at the next rebuild.
    if (!slot || (slot->pathId != -1 && slot->time > time)) continue;
    slot->pathId = e.pathId;
    slot->time = time;
    slot->pose.quaternion = e.rotation;
    slot->pose.centre = e.centre;
    slot->pose.position = e.position;
  }
  return true;
}

bool ContainerObject_ReadGroupStates(ContainerObject* o, uint32_t count, ChunkReader* r, float /*time*/) {
  bool any = false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t e[10];
    if (!ContainerReadWords(r, e, sizeof e)) return false;
    // Word 0 is the path id, word 1 the lock bits and words 2 to 9 the values, as in the group
    // state message. The wide lock bit is added to each record here.
    if (ContainerObject_ApplyGroupState(o, int32_t(e[0]), &e[2], e[1] | kStateLockWide)) any = true;
  }
  // One rebuild after the loop serves all changed groups.
  if (any && ContainerObject_IsRunning(o) && o->root) {
    ContainerObject_Rebuild(o);
    ContainerObject_SyncBodies(o);
  }
  return true;
}

bool ContainerObject_ReadMarkedBlocks(ContainerObject* o, uint32_t count, ChunkReader* r, float /*time*/) {
  bool any = false;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t path;
    if (!ContainerReadWords(r, &path, 4)) return false;
    if (!o->root || path == -1) continue;
    ContainerBlock* b = o->root->FindByPath(PathId_ToCode(path));
    // Marks already present do not count as a change, so a full state that repeats them causes no
    // rebuild.
    if (!b || (b->flags & kBlockRemoved)) continue;
    b->flags |= kBlockRemoved;
    any = true;
  }
  if (any && ContainerObject_IsRunning(o)) {
    ContainerObject_Rebuild(o);
    ContainerObject_SyncBodies(o);
  }
  return true;
}

void ContainerObject_SetMotion(ContainerObject* o, const uint8_t packed[4], float speed) {
  BitReader reader;
  BitReader_Init(&reader, packed, 32);
  // Straight down is the value before reading and the fallback for a direction that is not finite.
  // With a speed of 5 that gives a velocity of 0, -5, 0.
  float d[3] = {0, -1, 0};
  BitReader_ReadUnitVector(&reader, d);
  Vec3 direction{d[0], d[1], d[2]};
  if (!ContainerObject_Finite(direction)) direction = Vec3{0, -1, 0};
  if (!ContainerObject_Finite(speed)) speed = 0.0f;
  o->moveDirection = direction;
  o->moveVelocity = Vec3_Scale(direction, speed);
}

// ---- transforms and bodies -------------------------------------------------------

void ContainerObject_SetBlockTransform(ContainerObject* o, uint32_t pathCode, const Vec3& p, const Quat& q,
                                       float time) {
  if (!o || pathCode == 0xFFFFFFFFu || !ContainerObject_Finite(p) || !ContainerObject_Finite(q)) return;
  BlockBodyRecord* r = BlockBodyMap_FindOrAdd(&o->bodyMap, pathCode, nullptr);
  if (!r) return;
  // In a network game just the latest pose is kept and the time is not used; without one the
  // samples go into a history that can be read between them.
  if (NetGame_Get()) {
    if (!r->pose) r->pose = new (std::nothrow) BlockPose;
    if (!r->pose) return;
    r->pose->position = p;
    r->pose->rotation = q;
    return;
  }
  if (!r->history) {
    void* memory = Heap_Alloc(sizeof(TransformHistory));
    if (!memory) return;
    // Built in heap memory, which BodyMapFreeRecord gives back to the heap. A failed construction
    // frees it at once and leaves the record without a history.
    r->history = new (memory) TransformHistory;
    if (!TransformHistory_Construct(r->history)) {
      Heap_Free(memory);
      r->history = nullptr;
      return;
    }
  }
  TransformHistory* h = r->history;
  if (h->samples && h->newest != kTransformHistoryEmpty) {
    // Sample times include the delay, so it is taken off before comparing. With a newest sample of
    // 5.1 and a delay of 0.1, a transform for 5.03 is dropped and one for 5.05 is added. The
    // negated test also drops a time that is NaN.
    const float newest = h->samples[h->newest < 0 ? 0 : h->newest].time - h->delay;
    const float gap = newest > time ? newest - time : time - newest;
    if (!(gap > 0.04f)) return;
  }
  TransformHistory_AddSample(h, p, q, time, nullptr);
}

void ContainerObject_ApplyTransformArray(ContainerObject* o, uint32_t count, const TransformSnapshot* s, float time) {
  for (uint32_t i = 0; i < count; ++i)
    ContainerObject_SetBlockTransform(o, uint32_t(s[i].pathId), s[i].position, s[i].rotation, time);
}

// The result tells whether the body was put at a known transform. A record that existed places it
// directly; a new one may borrow the parent's transform; failing that, just the stored velocity is
// applied and the position stays as the caller made it.
bool ContainerObject_AttachBody(ContainerObject* o, PhysicsHandle* body, uint32_t key, int32_t blockPath,
                                bool placeFromParent, uint32_t bodyFlag) {
  if (!o || key == 0xFFFFFFFFu || blockPath == -1) return false;
  bool existed = false;
  BlockBodyRecord* r = BlockBodyMap_FindOrAdd(&o->bodyMap, key, &existed);
  if (!r) return false;
  r->bodyFlag = bodyFlag;
  BlockBodyMap_AttachBody(&o->bodyMap, r, body, blockPath);
  if (existed) return BlockBodyRecord_PlaceBody(r);
  if (placeFromParent) {
    // A path code holds one level per byte with the deepest in the lowest, so a shift by eight
    // names the parent: 0x010203 gives 0x0102.
    if (BlockBodyRecord* parent = BlockBodyMap_Find(&o->bodyMap, key >> 8))
      return BlockBodyMap_PlaceFromParent(&o->bodyMap, r, parent, o);
  }
  BlockBodyMap_ApplyStoredVelocity(&o->bodyMap, body, int32_t(key), true);
  return false;
}

// ---- queries ---------------------------------------------------------------------

ContainerBlock* ContainerObject_FindBlock(ContainerObject* o, int32_t pathId) {
  if (!o || !o->root || pathId == -1) return nullptr;
  return o->root->FindByPath(PathId_ToCode(pathId));
}

ModelInstance* ContainerObject_GetBlockModel(ContainerObject* o, int32_t pathId) {
  ContainerBlock* b = ContainerObject_FindBlock(o, pathId);
  return b ? b->GetModel() : nullptr;
}

PhysicsHandle* ContainerObject_GetBlockBodyHandle(ContainerObject* o, int32_t pathId) {
  ContainerBlock* b = ContainerObject_FindBlock(o, pathId);
  // The type test must come before the cast, because other block types have no body member to
  // read.
  return b && b->TypeId() == kBlockType_Body ? static_cast<BodyBlock*>(b)->body : nullptr;
}

int32_t ContainerObject_GetBodyId(ContainerObject* o, uint32_t key) {
  if (!o || !o->root) return -1;
  bool found = false;
  // The key names an attach point; the block found there gives the path id with which its body is
  // looked up. A failure at any step gives -1.
  ContainerBlock* b = o->root->FindAttachPoint(key, &found);
  if (!b) return -1;
  PhysicsHandle* h = ContainerObject_GetBlockBodyHandle(o, b->path);
  return h ? h->handleId : -1;
}

void ContainerObject_WakeBodies(EntityGuid guid) {
  ContainerObject* o = ContainerObjectTable_Find(guid, true);
  if (!o) return;
  TreeIterator it;
  for (TreeMap_Begin(&o->bodyMap.records, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it)) {
    auto* r = static_cast<BlockBodyRecord*>(TreeIterator_Node(&it)->value);
    if (!r->body || r->body->type != kPhysicsBodyDynamic || !r->body->body) continue;
    // Disabled bodies stay asleep, and the SyncA flag is raised just when at least one body was
    // woken.
    if (r->body->body->flags & kBodyDisabled) continue;
    PhysicsHandle_Wake(r->body);
    o->objectFlags |= kContainerObjectSyncA;
  }
}

void Container_SetPartsIgnoreHandle(EntityGuid guid, int32_t handleId) {
  ContainerObject* o = ContainerObjectTable_Find(guid, true);
  if (!o) return;
  TreeIterator it;
  for (TreeMap_Begin(&o->bodyMap.records, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it)) {
    auto* r = static_cast<BlockBodyRecord*>(TreeIterator_Node(&it)->value);
    // The id is kept on the body and not in the record, so a body attached after this call does
    // not have it until the function is called again.
    if (r->body && r->body->body) r->body->body->ignoredBodyId = handleId;
  }
}
