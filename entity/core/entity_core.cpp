/*
 * Manages the lifetime, state and messages of game objects: a common core, entities with a saved
 * base record, and runtime objects. State changes go through EntityCoreChangeState, which compares
 * the effective state before and after and calls virtual hooks; these move the object in and out
 * of the update sets and post messages about it. Destruction is only requested here: the object is
 * flagged and put on a shared pending list, and stays alive until it is deleted elsewhere.
 * Constructors register objects in shared sets and destructors take them out. Many virtual methods
 * forward to free functions, so an override can still call the base behaviour.
 */
#include "entity/core/entity_core.h"

#include <cstring>

#include "entity/core/entity_delivery.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "network/base/net_desc_calls.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"
#include "resources/saves/saved_state.h"

namespace {
EntityGuid g_entityNextDynamic = kEntityGuidFirstDynamic;
bool g_entityLevelClearing = false;
bool g_entityRuntimeStarted = false;
PendingDestroyList g_entityPendingDestroy{};
EntityEventLinkHook g_entityEventLinkHook = nullptr;
EntityExpressionHook g_entityExpressionHook = nullptr;

EntityPendingWatcher g_entityPendingWatcher = nullptr;

// The pending flag stops a repeated request from listing the object twice. When the array is full
// the object keeps its flag and only overflow is set, so the list alone no longer names every
// object waiting for destruction.
void EntityCoreQueueDestroy(EntityCore* object) {
  if (object->coreFlags & kCoreFlagPendingDestroy) return;
  EntityCore_SetPending(object, true);
  PendingDestroyList& list = g_entityPendingDestroy;
  if (list.count < kPendingDestroyCapacity) list.items[list.count++] = object;
  else list.overflow = true;
}

// The bit changes in ownState, but the hooks hear of the effective state. Activating an object
// whose inherited active bit is clear goes from 0 to 0 and calls nothing. While the state is still
// unannounced, the call sends the initial state instead, whether or not anything changed.
void EntityCoreChangeState(EntityCore* object, uint8_t bit, bool set) {
  const uint8_t before = EntityCore_EffectiveState(object);
  if (set) object->ownState |= bit;
  else object->ownState &= uint8_t(~bit);
  const uint8_t after = EntityCore_EffectiveState(object);
  if (object->coreFlags & kCoreFlagStateAnnounced) {
    if (before != after) object->OnStateTransition(before, after);
    return;
  }
  object->SendInitialState(after);
  object->coreFlags |= kCoreFlagStateAnnounced;
}

// Posts a bodiless entity message about `entity` to its own GUID.
void EntityPostStateMessage(Entity* entity, uint16_t type) {
  NetMessage* m = NetMessage_Alloc(type, 0, entity->classId, nullptr);
  if (!m) return;
  m->flags |= kNetMessageReliable;
  Entity_PostMessage(entity, m, kNetDestLocalObject);
}

// The destroy request, the destroy message and the destructor all come through here. The flag lets
// only the first of them record the GUID, so the first time given is the one kept.
void EntityRuntimeNoteDestroyed(RuntimeObject* object, float time) {
  if (!NetGame_IsNetworked() || (object->runtimeFlags & kRuntimeRemovalAnnounced)) return;
  object->runtimeFlags |= kRuntimeRemovalAnnounced;
  RecentlyDestroyed_Add(object->Core()->guid, time);
}

bool EntityReadLinks(ChunkReader* reader, uint32_t version, uint32_t count, EventLink** links) {
  // A link takes four bytes, so the count is held against the rest of the body before anything is
  // allocated. The product is 64-bit because 0x40000001 * 4 would wrap to 4 in 32 bits.
  if (count > kEntityBaseMaxLinks || uint64_t(count) * 4u > ChunkReader_BytesAvailable(reader)) return false;
  auto* fresh = static_cast<EventLink*>(Heap_AllocArray(sizeof(EventLink), count));
  if (!fresh) return false;
  for (uint32_t i = 0; i < count; ++i) {
    fresh[i].scriptIndex = kEventLinkNoScript;
    uint16_t index = kEventLinkNoScript;
    ChunkReader_ReadU16(reader, &fresh[i].eventKey);
    ChunkReader_ReadU16(reader, &index);
    // Before version 4 the second word is still read, to keep the stream position, but its value
    // is dropped and the link has no script.
    if (version >= 4) fresh[i].scriptIndex = index;
  }
  *links = fresh;
  return true;
}

// The fields before the link count; false for versions 0 and 1 (nothing
// more is stored).
bool EntityReadBaseHead(ChunkReader* reader, uint32_t version, EntityBaseRecord* rec, uint32_t* coreFlags) {
  if (version < 2) return false;
  ChunkReader_ReadU32(reader, &rec->blueprintEntry);
  ChunkReader_ReadU32(reader, &rec->blueprintKey);
  // Version 5 stores both state bytes whole. The freezable byte comes with version 6, and a
  // version 5 record counts as freezable.
  if (version >= 5) {
    ChunkReader_ReadU8(reader, &rec->ownState);
    ChunkReader_ReadU8(reader, &rec->inheritedState);
    uint8_t freezable = 1;
    if (version >= 6) ChunkReader_ReadU8(reader, &freezable);
    rec->freezable = freezable != 0;
    if (rec->freezable) *coreFlags |= kCoreFlagFreezable;
    else *coreFlags &= ~kCoreFlagFreezable;
  } else if (version >= 3) {
    // Versions 3 and 4 store four bytes and use two. Any nonzero value becomes bit 0 alone, so no
    // frozen bit comes from these versions, and the freezable setting stays as it was.
    uint8_t active = 0, inherited = 0, ignored[2];
    ChunkReader_ReadU8(reader, &active);
    ChunkReader_ReadU8(reader, &inherited);
    ChunkReader_ReadU8(reader, &ignored[0]);
    ChunkReader_ReadU8(reader, &ignored[1]);
    rec->ownState = active ? 1 : 0;
    rec->inheritedState = inherited ? 1 : 0;
  } else {
    // Version 2 has a single active word. The inherited state keeps what the caller put in the
    // record.
    uint32_t active = 0;
    ChunkReader_ReadU32(reader, &active);
    rec->ownState = active ? 1 : 0;
  }
  return true;
}
}  // namespace

EntityGuid EntityGuid_TakeDynamic() { return g_entityNextDynamic++; }
EntityGuid EntityGuid_NextDynamic() { return g_entityNextDynamic; }
// Numbering resumes at this value with no check for GUIDs in use, so it must not lead back to ones
// that live objects still hold.
void EntityGuid_SetNextDynamic(EntityGuid next) { g_entityNextDynamic = next; }
bool EntityLevel_IsClearing() { return g_entityLevelClearing; }
void EntityLevel_SetClearing(bool clearing) { g_entityLevelClearing = clearing; }
bool EntityLevel_RuntimeStarted() { return g_entityRuntimeStarted; }
void EntityLevel_SetRuntimeStarted(bool started) { g_entityRuntimeStarted = started; }
PendingDestroyList* PendingDestroy_Get() { return &g_entityPendingDestroy; }
void EntityEventLinkHook_Install(EntityEventLinkHook hook) { g_entityEventLinkHook = hook; }
void EntityExpressionHook_Install(EntityExpressionHook hook) { g_entityExpressionHook = hook; }

// ---- EntityCore --------------------------------------------------------------

EntityCore::EntityCore() = default;
EntityCore::EntityCore(uint16_t cls, EntityGuid id) : classId(cls), guid(id) {}

EntityCore::~EntityCore() {
  PendingDestroyList& list = g_entityPendingDestroy;
  if (list.flushing || list.overflow) return;
  for (uint32_t i = 0; i < list.count; ++i) {
    if (list.items[i] != this) continue;
    // An object deleted while listed must not leave a dangling pointer behind. The last item fills
    // its slot, so the order of the list is not kept.
    list.items[i] = list.items[--list.count];
    break;
  }
}

void EntityCore::RequestDestroy() { EntityCore_RequestDestroy(this); }
void EntityCore::OnDestroyNotice() { coreFlags |= kCoreFlagDestroyNoticeDone; }
bool EntityCore::HandleMessage(NetMessage* message) { return EntityCore_HandleMessage(this, message); }
bool EntityCore::GetProperty(uint32_t h, VariantPtr* out, const VariantPtr* arg) {
  return EntityCore_GetProperty(this, h, out, arg);
}
bool EntityCore::SetProperty(uint32_t h, const VariantPtr* value) { return EntityCore_SetProperty(this, h, value); }
void EntityCore::SendInitialState(uint8_t s) { EntityCore_SendInitialState(this, s); }
void EntityCore::OnStateTransition(uint8_t o, uint8_t n) { EntityCore_OnStateTransition(this, o, n); }

// Bit 0 is active and bit 1 frozen. Active needs both the own and the inherited bit, while frozen
// needs either: own 1 with inherited 3 gives 3, and own 3 with inherited 0 gives 2. The hooks
// below enable updates only for the value 1, active and not frozen.
uint8_t EntityCore_EffectiveState(const EntityCore* o) {
  uint8_t own = o->ownState;
  if (!(o->inheritedState & 1)) own &= uint8_t(~1u);
  return uint8_t(own | (o->inheritedState & 2));
}

void EntityCore_SetActive(EntityCore* object, bool active) { EntityCoreChangeState(object, 1, active); }

void EntityCore_SetFrozen(EntityCore* object, bool frozen) {
  // Only freezing needs the freezable flag. Unfreezing goes through without it, so an object that
  // lost the flag while frozen can still be released.
  if (frozen && !(object->coreFlags & kCoreFlagFreezable)) return;
  EntityCoreChangeState(object, 2, frozen);
}

// A first state only sets updates on or off; OnActivated and OnDeactivated are left for real
// transitions.
void EntityCore_SendInitialState(EntityCore* object, uint8_t newState) {
  if (newState == 1) object->EnableUpdates();
  else object->DisableUpdates();
}

void EntityCore_OnStateTransition(EntityCore* object, uint8_t oldState, uint8_t newState) {
  // Updates go on before OnActivated and off after OnDeactivated, so both run while the object is
  // registered. Entity::OnActivated looks itself up in the GUID table and needs the entry restored
  // by then. A move between two states other than 1, such as 0 to 2, does nothing.
  if (newState == 1 && oldState != 1) {
    object->EnableUpdates();
    object->OnActivated();
  } else if (oldState == 1 && newState != 1) {
    object->OnDeactivated();
    object->DisableUpdates();
  }
}

void EntityCore_RequestDestroy(EntityCore* object) { EntityCoreQueueDestroy(object); }

void EntityCore_SetPending(EntityCore* object, bool pending) {
  const uint32_t flags =
      pending ? object->coreFlags | kCoreFlagPendingDestroy : object->coreFlags & ~kCoreFlagPendingDestroy;
  // The watcher hears only of real changes, and the new flag is already stored when it is called.
  if (flags == object->coreFlags) return;
  object->coreFlags = flags;
  if (g_entityPendingWatcher) g_entityPendingWatcher(object);
}

void EntityCore_SetPendingWatcher(EntityPendingWatcher watcher) { g_entityPendingWatcher = watcher; }

bool EntityCore_HandleMessage(EntityCore* object, NetMessage* message) {
  if (!message) return false;
  switch (message->type) {
    // The call is virtual, so a derived class's own way of requesting destruction is used.
    case kMessageDestroy: object->RequestDestroy(); return true;
    case kMessageActivate: EntityCore_SetActive(object, true); return true;
    case kMessageDeactivate: EntityCore_SetActive(object, false); return true;
    case kMessageFreeze: EntityCore_SetFrozen(object, true); return true;
    case kMessageUnfreeze: EntityCore_SetFrozen(object, false); return true;
    default: return false;
  }
}

bool EntityCore_GetProperty(EntityCore* object, uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  switch (nameHash) {
    case kEntityPropBlueprintRef:
      VariantPtr_SetBlueprintRef(out, object->blueprintKey, object->blueprintEntry);
      return true;
    case kEntityPropRunning: VariantPtr_SetBool(out, EntityCore_IsRunning(object)); return true;
    case kEntityPropFrozen:
      VariantPtr_SetBool(out, ((object->ownState | object->inheritedState) & 2) != 0);
      return true;
    case kEntityPropGuid: VariantPtr_SetUInt32(out, object->guid); return true;
    case kEntityPropClassId: VariantPtr_SetInt(out, object->classId); return true;
    case kEntityPropBlueprintLookup: {
      const VariantBlueprintAttribRef* ref =
          argument ? Variant_Cast<VariantBlueprintAttribRef>(argument->value) : nullptr;
      // A reference with any part zero is refused before a lookup is tried.
      if (!ref || !ref->payload.a || !ref->payload.b || !ref->payload.c) return false;
      AttribValue found{};
      bool ok = false;
      // For a reference into the object's own blueprint, the object's current entry is tried
      // before the named one. An object on entry 3 that is asked about entry 7 answers with entry
      // 3's value if it has the property.
      if (ref->payload.a == object->blueprintKey) {
        const AttribSet* own = Blueprint_FindProperty(object->blueprintKey, object->blueprintEntry);
        ok = own && AttribSet_Find(own, ref->payload.c, &found);
      }
      if (!ok) {
        const AttribSet* named = Blueprint_FindProperty(ref->payload.a, ref->payload.b);
        ok = named && AttribSet_Find(named, ref->payload.c, &found);
      }
      if (ok) ok = AttribValue_ToVariant(&found, out);
      return ok;
    }
    default: return false;
  }
}

bool EntityCore_SetProperty(EntityCore* object, uint32_t nameHash, const VariantPtr* value) {
  const Variant* v = value ? value->value : nullptr;
  switch (nameHash) {
    case kEntityPropBlueprintRef:
      // Only the reference changes here; EntityCore_ApplyOwnBlueprint is the step that applies the
      // blueprint's values. A value of another type leaves the object untouched and returns false.
      if (const VariantBlueprintRef* ref = Variant_Cast<VariantBlueprintRef>(v)) {
        object->blueprintKey = ref->payload.a;
        object->blueprintEntry = ref->payload.b;
        return true;
      }
      return false;
    case kEntityPropRunning:
      if (const VariantBool* b = Variant_Cast<VariantBool>(v)) {
        // Using the setter rather than writing ownState lets the transition hooks run.
        EntityCore_SetActive(object, b->payload != 0);
        return true;
      }
      return false;
    case kEntityPropFrozen:
      if (const VariantBool* b = Variant_Cast<VariantBool>(v)) {
        EntityCore_SetFrozen(object, b->payload != 0);
        return true;
      }
      return false;
    default: return false;
  }
}

void EntityCore_ApplyOwnBlueprint(EntityCore* object) {
  if (const AttribSet* set = Blueprint_FindProperty(object->blueprintKey, object->blueprintEntry))
    object->ApplyBlueprint(set);
}

// ---- Entity ------------------------------------------------------------------

Entity::Entity(uint16_t cls, EntityGuid id) {
  classId = cls;
  // The GUID has to be settled before the registrations below, because the entity is later looked
  // up by it.
  guid = id == kEntityGuidNone ? EntityGuid_TakeDynamic() : id;
  EntitySet_InsertEntity(EntitySets_All(), this);
  EntityGuidTable_PushContinuous(this);
  EntitySet_InsertEntity(EntitySets_Update(), this);
  regFlags |= kEntityRegInUpdateSet;
}

Entity::~Entity() {
  NetMsgDesc_ForgetObject(guid);
  Entity_RemoveFromGuidTable(this);
  Heap_Free(links);
  links = nullptr;
  linkCount = 0;
  // DisableUpdates may already have taken the entity out of the update set, so the flag decides.
  // The set of all entities holds it until this point.
  if (regFlags & kEntityRegInUpdateSet) EntitySet_RemoveEntityBoth(EntitySets_Update(), this);
  EntitySet_RemoveEntityBoth(EntitySets_All(), this);
}

// Writes back the bit the entity already has. The value does not change, but while the state is
// unannounced, as after a load, this call is what sends it.
void Entity::InitialiseState() { EntityCore_SetActive(this, (ownState & 1) != 0); }
bool Entity::HandleMessage(NetMessage* message) { return Entity_HandleMessage(this, message); }

// Restores what DisableUpdates remembered and no more: an entity that was outside the update set
// when it was disabled stays outside.
void Entity::EnableUpdates() {
  if ((regFlags & kEntityRegWantsUpdates) && !(regFlags & kEntityRegInUpdateSet)) {
    EntitySet_InsertEntity(EntitySets_Update(), this);
    regFlags |= kEntityRegInUpdateSet;
  }
  if (regFlags & kEntityRegWasInGuidTable) EntityGuidTable_Add(this, (regFlags & kEntityRegGuidTableContinuous) != 0);
}

// The flags record where the entity was at the moment of the call. Calls have to alternate with
// EnableUpdates, because a second one in a row finds the entity already out and forgets its place
// in both the update set and the GUID table.
void Entity::DisableUpdates() {
  if (regFlags & kEntityRegInUpdateSet) {
    regFlags |= kEntityRegWantsUpdates;
    EntitySet_RemoveEntityBoth(EntitySets_Update(), this);
    regFlags &= ~kEntityRegInUpdateSet;
  } else {
    regFlags &= ~kEntityRegWantsUpdates;
  }
  if (GuidTableNode* node = EntityGuidTable_Find(guid)) {
    regFlags |= kEntityRegWasInGuidTable;
    // State 0 means a continuous entry. It has to be noted before the removal below takes the node
    // away.
    if (node->state == 0) regFlags |= kEntityRegGuidTableContinuous;
    else regFlags &= ~kEntityRegGuidTableContinuous;
    Entity_RemoveFromGuidTable(this);
  } else {
    regFlags &= ~kEntityRegWasInGuidTable;
  }
}

void Entity::OnActivated() {
  // The hook runs before the replication test, so it also hears of entities that are not
  // replicated. It gets 0 for activation and 1 for deactivation.
  if (g_entityEventLinkHook) g_entityEventLinkHook(this, 0);
  if (!IsReplicated()) return;
  if (HasRuntimeClass()) {
    const GuidTableNode* node = EntityGuidTable_Find(guid);
    SendRuntimeCreate(kEntityGuidNone, !(node && node->state >= 0));
  } else {
    EntityPostStateMessage(this, 3);
  }
}

void Entity::OnDeactivated() {
  if (g_entityEventLinkHook) g_entityEventLinkHook(this, 1);
  if (!IsReplicated()) return;
  EntityPostStateMessage(this, HasRuntimeClass() ? 2 : 4);
}

void Entity::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  EntityBaseRecord rec;
  // Older versions do not store every field, so the record starts from the entity's current state
  // and keeps it where nothing is read.
  rec.ownState = ownState;
  rec.inheritedState = inheritedState;
  if (!EntityReadBaseHead(reader, version, &rec, &coreFlags)) return;
  // The loaded state has not been announced yet, so the next state call sends it as an initial
  // state rather than a transition.
  coreFlags &= ~kCoreFlagStateAnnounced;
  blueprintEntry = rec.blueprintEntry;
  blueprintKey = rec.blueprintKey;
  ownState = rec.ownState;
  inheritedState = rec.inheritedState;
  // The lookup uses the key and entry just loaded, so it has to follow their assignment.
  if (SavedState_IsRestoring()) EntityCore_ApplyOwnBlueprint(this);
  uint32_t count = 0;
  ChunkReader_ReadU32(reader, &count);
  if (count == 0) {
    // The count alone empties the list. The old array stays allocated until a later load replaces
    // it or the destructor frees it.
    linkCount = 0;
    return;
  }
  EventLink* fresh = nullptr;
  if (!EntityReadLinks(reader, version, count, &fresh)) {
    // An impossible count reads no links; the rest of the body is not trusted.
    linkCount = 0;
    return;
  }
  // The old links are freed only once the new array has been built.
  Heap_Free(links);
  links = fresh;
  linkCount = int32_t(count);
}

// Order and widths must match what EntityReadBaseHead reads from version 6 on, followed by the
// links as EntityReadLinks takes them. A new field needs a higher version and a branch in the
// reader, or older data would be misread.
void Entity::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kEntityBaseVersion);
  ChunkWriter_WriteU32(writer, blueprintEntry);
  ChunkWriter_WriteU32(writer, blueprintKey);
  ChunkWriter_WriteU8(writer, ownState);
  ChunkWriter_WriteU8(writer, inheritedState);
  ChunkWriter_WriteU8(writer, (coreFlags & kCoreFlagFreezable) ? 1 : 0);
  ChunkWriter_WriteU32(writer, uint32_t(linkCount));
  for (int32_t i = 0; i < linkCount; ++i) {
    ChunkWriter_WriteU16(writer, links[i].eventKey);
    ChunkWriter_WriteU16(writer, links[i].scriptIndex);
  }
}

bool Entity::HasRuntimeClass() { return Entity_HasRuntimeClass(this); }

bool Entity_HasRuntimeClass(const Entity* entity) {
  const RuntimeClassEntry* entry = EntityRegistry_FindRuntime(entity->classId);
  return entry && entry->createOn153;
}

bool Entity_IsGuidInUse(const Entity* entity) { return EntityGuidTable_Find(entity->guid) != nullptr; }

Entity* Entity_FindByGuid(EntityGuid guid) {
  return EntitySet_FindEntityByGuid(EntitySets_All(), guid);
}

// The base RequestDestroy only queues the entity, so it still exists when the message about it is
// posted.
void Entity_DestroyAndReplicate(Entity* entity) {
  entity->RequestDestroy();
  EntityPostStateMessage(entity, 2);
}

// Fills in what the caller left open: no destination means the entity's own GUID, and subtype 0
// becomes its class id. The target is set to the entity's GUID whatever the destination, replacing
// any earlier value.
bool Entity_PostMessage(Entity* entity, NetMessage* message, uint32_t destination) {
  if (!message) return false;
  if (destination == kEntityGuidNone) destination = entity->guid;
  if (message->subtype == 0) message->subtype = entity->classId;
  message->destination = destination;
  message->target = entity->guid;
  return NetMessage_Route(message, true, true);
}

bool Entity_HandleMessage(Entity* entity, NetMessage* message) {
  if (!message) return false;
  switch (message->type) {
    case kMessageDestroy:
      Entity_DestroyAndReplicate(entity);
      return true;
    case kMessageEvaluateExpression: {
      MemReadStream reader(message->payload, message->payload ? message->payloadLength : 0);
      // Starting at 1 makes a failed read look like an unsupported version, as only 0 is
      // evaluated. The message counts as handled even when there is no root or no hook.
      uint32_t version = 1;
      uint8_t hasRoot = 0;
      ChunkReader_ReadU32(&reader, &version);
      if (version != 0 || !message->payload) return true;
      ChunkReader_ReadU8(&reader, &hasRoot);
      if (!hasRoot || !g_entityExpressionHook) return true;
      VariantPtr context{};
      VariantPtr* contextArg = nullptr;
      // A context of another type is not passed on, but the expression still runs, with null in
      // its place. The context is released once the hook returns, so the pointer is meant for the
      // length of the call.
      if (entity->GetProperty(kEntityPropContextObject, &context, nullptr) && context.value &&
          context.value->TypeId() == 19)
        contextArg = &context;
      g_entityExpressionHook(&reader, entity->guid, contextArg);
      VariantPtr_Release(&context);
      return true;
    }
    case 156:
      // An entity with a runtime class answers with its create message; others leave the message
      // to the core.
      if (entity->HasRuntimeClass()) {
        entity->SendRuntimeCreate(message->target, !Entity_IsGuidInUse(entity));
        return true;
      }
      return EntityCore_HandleMessage(entity, message);
    default: return EntityCore_HandleMessage(entity, message);
  }
}

// Reads the record that Entity::Load reads, but into a plain struct. Versions 0 and 1 succeed with
// no further fields, while an unreadable version or a link count that cannot fit gives false.
bool EntityCore_ReadBase(ChunkReader* reader, EntityBaseRecord* target) {
  uint32_t version = 0;
  uint32_t flags = target->freezable ? kCoreFlagFreezable : 0;
  if (!ChunkReader_ReadU32(reader, &version)) return false;
  if (!EntityReadBaseHead(reader, version, target, &flags)) return true;
  target->freezable = (flags & kCoreFlagFreezable) != 0;
  uint32_t count = 0;
  ChunkReader_ReadU32(reader, &count);
  if (count > kEntityBaseMaxLinks || uint64_t(count) * 4u > ChunkReader_BytesAvailable(reader)) return false;
  target->linkCount = count;
  // Unwanted links are still skipped, so the reader ends up behind the record, and linkCount is
  // set either way. The check above keeps this product from wrapping.
  if (!target->wantLinks) {
    return ChunkReader_SkipChecked(reader, count * 4u);
  }
  return count == 0 || EntityReadLinks(reader, version, count, &target->links);
}

// Frees the links that EntityCore_ReadBase allocates when wantLinks is set. Clearing the pointer
// keeps a second call from freeing the same array.
void EntityBaseRecord_Free(EntityBaseRecord* record) {
  Heap_Free(record->links);
  record->links = nullptr;
}

// ---- RuntimeObject -----------------------------------------------------------

RuntimeObject::RuntimeObject(EntityGuid id) {
  // A GUID that is already set wins, then the id passed in, then the pending one. The pending GUID
  // is cleared once taken, so the next object cannot claim it too.
  if (id == kEntityGuidNone && guid == kEntityGuidNone) {
    guid = Delivery_PendingGuid();
    Delivery_SetPendingGuid(kEntityGuidNone);
  } else if (guid == kEntityGuidNone) {
    guid = id;
  }
  EntitySet_InsertRuntime(EntitySets_Runtime(), this);
  // The object starts active and already announced, so no initial state is sent and its first
  // effective change goes to OnStateTransition.
  coreFlags |= kCoreFlagStateAnnounced;
  ownState = 1;
  if (NetGame_IsNetworked()) Entity_MarkReplicaPresent(guid);
}

RuntimeObject::~RuntimeObject() {
  EntitySet_RemoveRuntimeBoth(EntitySets_Runtime(), this);
  if (runtimeFlags & kRuntimeInUpdateSet) EntitySet_RemoveRuntimeBoth(EntitySets_RuntimeUpdate(), this);
  NetMsgDesc_ForgetObject(guid);
  // Covers an object deleted without a request. If its removal was noted earlier, this adds
  // nothing.
  EntityRuntimeNoteDestroyed(this, GameClock_Time());
}

void RuntimeObject::RequestDestroy() { RuntimeObject_RequestDestroy(this); }
bool RuntimeObject::HandleMessage(NetMessage* message) { return RuntimeObject_HandleMessage(this, message); }

void RuntimeObject::EnableUpdates() {
  if ((runtimeFlags & kRuntimeWantsUpdates) && !(runtimeFlags & kRuntimeInUpdateSet)) {
    EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), this);
    runtimeFlags |= kRuntimeInUpdateSet;
  }
}

// Remembers membership as Entity does, so a second call in a row clears the wish to return to the
// update set.
void RuntimeObject::DisableUpdates() {
  if (runtimeFlags & kRuntimeInUpdateSet) {
    runtimeFlags |= kRuntimeWantsUpdates;
    EntitySet_RemoveRuntimeBoth(EntitySets_RuntimeUpdate(), this);
    runtimeFlags &= ~kRuntimeInUpdateSet;
  } else {
    runtimeFlags &= ~kRuntimeWantsUpdates;
  }
}

void RuntimeObject_RequestDestroy(RuntimeObject* object) {
  EntityCoreQueueDestroy(object->Core());
  EntityRuntimeNoteDestroyed(object, GameClock_Time());
}

bool RuntimeObject_HandleMessage(RuntimeObject* object, NetMessage* message) {
  // Noted before the core handles the message, so the recorded time is the message's own.
  // RequestDestroy, called from the core, would otherwise record the local clock first.
  if (message && message->type == kMessageDestroy) EntityRuntimeNoteDestroyed(object, message->time);
  return EntityCore_HandleMessage(object->Core(), message);
}
