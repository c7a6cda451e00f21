/*
 * Takes messages to the runtime object or level entity whose GUID they carry, and decides what
 * becomes of those that find no receiver. The network layer calls in through the route hooks, and
 * each path looks up the receiver, applies the peer rule to the sender and then runs the handler
 * under one shared depth counter. A message whose target does not exist goes down the orphan path,
 * where class factories, a game filter and built-in cases try it in turn. Two-generation tables
 * remember destroyed GUIDs and announce requests, so late messages do not revive objects and
 * requests are not repeated in quick succession. The tables rely on RecentlyDestroyed_Tick and on
 * the level resets to forget old entries.
 */
#include "entity/core/entity_delivery.h"

#include "app/console.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "foundation/containers/hash_set.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

// Number of deliveries now nested inside one another. It is tested with > before the increment, so
// depths 0 to kDeliveryMaxDepth may enter and at most kDeliveryMaxDepth + 1 handlers nest. Each
// increment needs its decrement on the way out, or later messages would be refused.
uint32_t g_deliveryDepth = 0;
// Holds a GUID only while Entity_SendMessage handles an orphan, so that an object built meanwhile
// can take the GUID the message was meant for.
EntityGuid g_deliveryPendingGuid = kEntityGuidNone;
DeliveryClaimHook g_deliveryGameHook = nullptr;
DeliveryClaimHook g_deliveryOrphanFilter = nullptr;
OrphanPlacedFactory g_deliveryCutsceneFactory = nullptr;

// Heap record owned by the table below. The time is that of the destroy message, so it compares
// directly with the time of later messages.
struct RecentlyDestroyedRecord {
  EntityGuid guid;
  float time;
};
uint32_t DeliveryRecordKey(const void* item) { return static_cast<const RecentlyDestroyedRecord*>(item)->guid; }

// Two generations of records: additions go to sets[current], lookups read both, and the older one
// is emptied as a whole when they swap. No record needs a timer of its own.
struct RecentlyDestroyedTable {
  HashSet sets[2];
  uint32_t current = 0;
  float accumulator = 0.0f;
  RecentlyDestroyedTable() {
    HashSet_Init(&sets[0], 32, &DeliveryRecordKey);
    HashSet_Init(&sets[1], 32, &DeliveryRecordKey);
    sets[0].option = sets[1].option = 1;
  }
};
RecentlyDestroyedTable& DeliveryRecent() {
  static RecentlyDestroyedTable table;
  return table;
}

constexpr uint32_t kAnnounceWindowGuids = 512;
constexpr uint32_t kAnnounceWindowMs = 1000;
struct AnnounceWindow {
  EntityGuid guids[kAnnounceWindowGuids];
  uint32_t count;
  uint32_t expiry;
};
// Zeroed windows have expiry 0, so the first request finds the current one expired, switches to
// the other and gives it a real expiry.
AnnounceWindow g_deliveryWindows[2] = {};
uint32_t g_deliveryWindowCurrent = 0;

// The set is initialised by the second static, once, on the first call. Every access must
// therefore come through this function.
EntitySet& DeliveryDestinations() {
  static EntitySet set;
  static bool made = (EntitySet_InitRuntime(&set, 2), true);
  (void)made;
  return set;
}

// The peer rules for messages that came from another machine: entity state
// changes only from the host or the owner of the entity that receives them
// (never of a GUID the sender names elsewhere in the message); messages that
// create objects and area effects only from the host.
bool DeliveryFromHostOrOwner(const NetMessage* m, EntityGuid receiver) {
  const NetGame* game = NetGame_Get();
  // Without a game object there are no peers to judge, so everything passes.
  if (!game || m->sender == kNetMachineLocal) return true;
  return m->sender == game->hostPlayerId || NetGame_SenderOwns(m, receiver);
}
bool DeliveryFromHost(const NetMessage* m) {
  const NetGame* game = NetGame_Get();
  return !game || m->sender == kNetMachineLocal || m->sender == game->hostPlayerId;
}
// The result is always false, so callers can log and refuse in one expression.
bool DeliveryRefusePeer(const NetMessage* m, EntityGuid guid) {
  Console_PrintfNarrow("Entity message %u for %u from machine %u refused", uint32_t(m->type), guid, m->sender);
  return false;
}
// The (class, type) peer table: a few rows per engine class, searched
// linearly (it is consulted only for messages from other machines).
constexpr uint32_t kDeliveryPeerRows = 256;
DeliveryPeerRow g_deliveryPeerRows[kDeliveryPeerRows];
uint32_t g_deliveryPeerRowCount = 0;

// The GUID matters only to the host-or-owner rule. A value outside the known ones refuses the
// message.
bool DeliveryPeerWho(const NetMessage* m, EntityGuid guid, uint8_t who) {
  switch (who) {
    case kDeliveryPeerAnyMember: return true;
    case kDeliveryPeerHost: return DeliveryFromHost(m);
    case kDeliveryPeerHostOrOwner: return DeliveryFromHostOrOwner(m, guid);
    default: return false;
  }
}

// Whether the sender may have the message handled by the receiver `guid`
// (`receiver` its core when known, of the given receiver kind).
bool DeliveryPeerRule(const NetMessage* m, EntityGuid guid, const EntityCore* receiver, uint8_t kind) {
  if (m->sender == kNetMachineLocal) return true;
  uint8_t who = 0;
  // A row for the receiver's class overrides the built-in rules by type below. Without a known
  // receiver there is no class to look up, and only the built-in rules apply.
  if (receiver && Delivery_FindPeerRow(receiver->classId, m->type, kind, &who)) return DeliveryPeerWho(m, guid, who);
  switch (m->type) {
    case kMessageDestroy: case kMessageActivate: case kMessageDeactivate: case kMessageFreeze: case kMessageUnfreeze: case kMessageEvaluateExpression:
      return DeliveryFromHostOrOwner(m, guid);
    case kMessageExplode: case 201:
      return DeliveryFromHost(m);
    case 156:
      // This case asks about the receiving machine and not the sender: announce requests from
      // other machines are accepted only where the host runs.
      return NetGame_IsHost();
    default:
      return true;
  }
}
bool DeliveryPeerAllowed(const NetMessage* m, EntityGuid guid, const EntityCore* receiver, uint8_t kind) {
  return DeliveryPeerRule(m, guid, receiver, kind) || DeliveryRefusePeer(m, guid);
}

// False means only that the depth limit was reached. What the handler itself answers is dropped.
bool DeliveryHandleInDepth(EntityCore* receiver, NetMessage* m) {
  if (g_deliveryDepth > kDeliveryMaxDepth) return false;
  ++g_deliveryDepth;
  receiver->HandleMessage(m);
  --g_deliveryDepth;
  return true;
}

// The target field carries the local player's id, so the GUID being asked about has to travel as
// the destination.
void DeliveryPostAnnounce(EntityGuid guid, uint32_t classId) {
  NetMessage* m = NetMessage_Alloc(156, 0, classId, nullptr);
  if (!m) return;
  m->destination = guid;
  m->target = NetGame_LocalPlayerId();
  m->flags = 0;
  NetMessage_Route(m, true, true);
}

// Accepts null so that a factory's result can be passed on unchecked. Before the level runtime has
// started, the object is left unstarted.
void DeliveryStartCreated(RuntimeObject* object) {
  if (object && EntityLevel_RuntimeStarted()) object->Core()->Start();
}

// Each member reached is a receiver of its own: the peer rule is applied to
// it, and members the sender may not reach are skipped (one console line for
// the broadcast).
bool DeliveryBroadcast(NetMessage* m, bool skipTarget) {
  EntitySet& set = DeliveryDestinations();
  EntitySetBucketWalk walk(&set, true);
  uint32_t refused = 0;
  bool complete = true;
  while (void* member = walk.Next()) {
    // The set hands out untyped pointers and the core is a virtual base, which may lie at another
    // address. The cast must go to RuntimeObject first and leave the conversion to Core().
    EntityCore* core = static_cast<RuntimeObject*>(member)->Core();
    if (skipTarget && core->guid == m->target) continue;
    if (!DeliveryPeerRule(m, core->guid, core, kDeliveryToRuntime)) {
      ++refused;
      continue;
    }
    // The depth is the same again after each handler, so a member refused for depth means the rest
    // would be too, and the walk stops. Members refused by the peer rule do not make the result
    // false.
    if (!DeliveryHandleInDepth(core, m)) {
      complete = false;
      break;
    }
  }
  if (refused)
    Console_PrintfNarrow("Entity message %u broadcast from machine %u refused for %u receivers", uint32_t(m->type),
                         m->sender, refused);
  return complete;
}

class DeliveryRouteHooks : public NetDeliveryHooks {
 public:
  bool SendMessage(NetMessage* m) override { return Entity_SendMessage(m); }
  bool DeliverToDestination(NetMessage* m) override { return Entity_DeliverToDestination(m); }
  bool BroadcastToDestinations(NetMessage* m) override { return Entity_BroadcastToDestinations(m); }
  bool BroadcastToOthers(NetMessage* m) override { return Entity_BroadcastToOtherDestinations(m); }
  bool DeliverToEntity(NetMessage* m) override { return Entity_DeliverToEntity(m); }
};
DeliveryRouteHooks g_deliveryRouteHooks;

uint32_t DeliveryEngineNow() { return uint32_t(EngineClock_NowMs()); }
uint32_t (*g_deliveryNow)() = &DeliveryEngineNow;
}  // namespace

// Answers whether the sender would be let through, without delivering. A runtime object under the
// GUID takes precedence over an entity, which decides the kind of row consulted.
bool Delivery_PeerAllowed(const NetMessage* message, EntityGuid guid) {
  if (RuntimeObject* object = EntitySet_FindRuntimeAny(EntitySets_Runtime(), guid))
    return DeliveryPeerAllowed(message, guid, object->Core(), kDeliveryToRuntime);
  return DeliveryPeerAllowed(message, guid, Entity_FindByGuid(guid), kDeliveryToEntity);
}

// A row with the same class, type and receiver kind is overwritten in place, so each key occurs
// once. False means a new key found the table full.
bool Delivery_SetPeerRow(const DeliveryPeerRow& row) {
  for (uint32_t i = 0; i < g_deliveryPeerRowCount; ++i) {
    DeliveryPeerRow& r = g_deliveryPeerRows[i];
    if (r.classId == row.classId && r.type == row.type && r.receiver == row.receiver) {
      r.who = row.who;
      return true;
    }
  }
  if (g_deliveryPeerRowCount >= kDeliveryPeerRows) return false;
  g_deliveryPeerRows[g_deliveryPeerRowCount++] = row;
  return true;
}

void Delivery_ClearPeerRows() { g_deliveryPeerRowCount = 0; }

bool Delivery_FindPeerRow(uint16_t classId, uint16_t type, uint8_t receiver, uint8_t* who) {
  const DeliveryPeerRow* any = nullptr;
  for (uint32_t i = 0; i < g_deliveryPeerRowCount; ++i) {
    const DeliveryPeerRow& r = g_deliveryPeerRows[i];
    if (r.classId != classId || r.receiver != receiver) continue;
    if (r.type == type) {
      *who = r.who;
      return true;
    }
    // An any-type row is only remembered, because an exact row may still follow. With an any-type
    // row at index 0 and an exact one at index 5, the exact one wins.
    if (r.type == kDeliveryAnyType) any = &r;
  }
  if (!any) return false;
  *who = any->who;
  return true;
}
// Null restores the engine clock.
void Delivery_SetClock(uint32_t (*nowMs)()) { g_deliveryNow = nowMs ? nowMs : &DeliveryEngineNow; }
uint32_t Delivery_Depth() { return g_deliveryDepth; }
EntityGuid Delivery_PendingGuid() { return g_deliveryPendingGuid; }
void Delivery_SetPendingGuid(EntityGuid guid) { g_deliveryPendingGuid = guid; }
void Delivery_SetGameHooks(DeliveryClaimHook deliveryHook, DeliveryClaimHook orphanFilter) {
  g_deliveryGameHook = deliveryHook;
  g_deliveryOrphanFilter = orphanFilter;
}
DeliveryClaimHook Delivery_GameHook() { return g_deliveryGameHook; }
DeliveryClaimHook Delivery_GameOrphanFilter() { return g_deliveryOrphanFilter; }
void Delivery_SetCutsceneFactory(OrphanPlacedFactory factory) { g_deliveryCutsceneFactory = factory; }
void Delivery_InstallRouteHooks() { NetDeliveryHooks_Install(&g_deliveryRouteHooks); }

bool Entity_SendMessage(NetMessage* m) {
  if (!m) return false;
  float destroyedAt = 0.0f;
  // A late message must not reach or recreate an object that was just destroyed. Only a 153 newer
  // than the destruction passes: with destruction at 10.0, a 153 stamped 12.0 goes through, while
  // one stamped 10.0 or any other type is dropped.
  if (NetGame_IsNetworked() && RecentlyDestroyed_Find(m->target, &destroyedAt) &&
      !(m->type == 153 && destroyedAt < m->time))
    return false;
  if (g_deliveryDepth > kDeliveryMaxDepth) return false;
  RuntimeObject* object = EntitySet_FindRuntimeAny(EntitySets_Runtime(), m->target);
  if (!DeliveryPeerAllowed(m, m->target, object ? object->Core() : nullptr, kDeliveryToRuntime)) return false;
  ++g_deliveryDepth;
  bool result = true;
  if (object) {
    // An object awaiting destruction, or a level being cleared, swallows the message, and the
    // result is still true. The handler's own answer is not passed on either.
    if (!EntityCore_IsPending(object->Core()) && !EntityLevel_IsClearing()) object->Core()->HandleMessage(m);
  } else if (EntityLevel_IsClearing()) {
    result = false;
  } else {
    // Must be set before the orphan path runs, since constructors called from there read it, and
    // cleared afterwards so that unrelated objects do not pick it up.
    g_deliveryPendingGuid = m->target;
    result = Entity_HandleOrphanMessage(m);
    g_deliveryPendingGuid = kEntityGuidNone;
  }
  --g_deliveryDepth;
  return result;
}

bool Entity_DeliverToEntity(NetMessage* m) {
  if (!m || !NetGame_Get()) return false;
  Entity* entity = Entity_FindByGuid(m->destination);
  if (!DeliveryPeerAllowed(m, m->destination, entity, kDeliveryToEntity)) return false;
  // The game hook runs after the peer rule, so it sees only permitted messages, and before the
  // null test, so it can claim one whose entity does not exist here.
  if (g_deliveryGameHook && g_deliveryGameHook(m)) return true;
  return entity && DeliveryHandleInDepth(entity, m);
}

bool Entity_DeliverToDestination(NetMessage* m) {
  if (!m || !NetGame_Get()) return false;
  RuntimeObject* object = DestinationObject_FindByGuid(m->destination);
  if (!DeliveryPeerAllowed(m, m->destination, object ? object->Core() : nullptr, kDeliveryToRuntime)) return false;
  return object && DeliveryHandleInDepth(object->Core(), m);
}

bool Entity_BroadcastToDestinations(NetMessage* m) { return m && DeliveryBroadcast(m, false); }
bool Entity_BroadcastToOtherDestinations(NetMessage* m) { return m && DeliveryBroadcast(m, true); }

bool Entity_HandleOrphanMessage(NetMessage* m) {
  // Orphans that make objects come only from the host.
  const bool creates = m->type == 152 || m->type == 153 || m->type == 161 || m->type == 162;
  // RuntimeClass_CreateFromMessage does not look at the sender, so this test has to come before
  // it.
  if (creates && !DeliveryFromHost(m)) return DeliveryRefusePeer(m, m->target);
  if (RuntimeClass_CreateFromMessage(m)) return true;
  if (g_deliveryOrphanFilter && g_deliveryOrphanFilter(m)) return true;
  if ((m->type == 152 || m->type == 196 || m->type == 197) && (m->subtype == 35 || m->subtype == 83)) {
    // True even when the request is skipped for a low GUID: the message counts as dealt with.
    Entity_RequestAnnounce(m->target, m->subtype);
    return true;
  }
  switch (m->type) {
    case kMessageDestroy:
      // The object is unknown here, but its destruction is noted so that messages arriving late
      // for it are dropped by Entity_SendMessage.
      if (NetGame_IsNetworked()) RecentlyDestroyed_Add(m->target, m->time);
      return true;
    case kMessageHide: case kMessageUnhide: case 164:
      return true;
    case 152: case 153:
      return RuntimeClass_CreateFromMessage(m);
    case 161: case 162:
      if (g_deliveryCutsceneFactory) {
        // The factory gets no message, so the new object receives its data by handling this one.
        // The direct call is fine for depth, as Entity_SendMessage has already counted this level.
        if (RuntimeObject* placed = g_deliveryCutsceneFactory()) placed->Core()->HandleMessage(m);
      }
      return true;
    default:
      return false;
  }
}

// False tells the orphan path to go on trying. True does not always mean that an object exists: a
// 152 that cannot create one may only have led to an announce request.
bool RuntimeClass_CreateFromMessage(NetMessage* m) {
  const RuntimeClassEntry* entry = EntityRegistry_FindRuntime(m->subtype);
  if (!entry) return false;
  if (m->type == 152) {
    RuntimeObject* object = entry->createOn152 ? entry->createOn152(m) : nullptr;
    if (object) {
      DeliveryStartCreated(object);
      return true;
    }
    // Asking for an announcement helps only if the class can build an object from the 153.
    if (!entry->createOn153) return false;
    RuntimeClass_RequestAnnounce(m->target, m->subtype);
    return true;
  }
  if (m->type == 153) {
    RuntimeObject* object = entry->createOn153 ? entry->createOn153(m) : nullptr;
    DeliveryStartCreated(object);
    return object != nullptr;
  }
  return false;
}

// Returns false when the GUID was already asked for recently. Suppose the current window expires
// at 1000 and a GUID is asked for at 900. A request at 1100 opens the other window until 2100 but
// still finds the GUID in the old list, and one at 2100 clears that list and asks again.
bool RuntimeClass_RequestAnnounce(EntityGuid guid, uint32_t classId) {
  const uint32_t now = g_deliveryNow();
  AnnounceWindow* current = &g_deliveryWindows[g_deliveryWindowCurrent];
  if (now >= current->expiry) {
    g_deliveryWindowCurrent ^= 1u;
    current = &g_deliveryWindows[g_deliveryWindowCurrent];
    current->count = 0;
    current->expiry = now + kAnnounceWindowMs;
  }
  // Both windows are searched whatever their expiry, otherwise a GUID asked for just before a
  // switch could be repeated at once.
  for (const AnnounceWindow& w : g_deliveryWindows)
    for (uint32_t i = 0; i < w.count; ++i)
      if (w.guids[i] == guid) return false;
  // When the window is full the request is still posted but not remembered, so a repeat would not
  // be held back.
  if (current->count < kAnnounceWindowGuids) current->guids[current->count++] = guid;
  DeliveryPostAnnounce(guid, classId);
  return true;
}

// Unlike RuntimeClass_RequestAnnounce this keeps no record, so each call for a GUID of 1000 or
// more posts again.
void Entity_RequestAnnounce(EntityGuid guid, uint32_t classId) {
  if (guid < 1000) return;
  DeliveryPostAnnounce(guid, classId);
}

bool RecentlyDestroyed_Find(EntityGuid guid, float* outTime) {
  RecentlyDestroyedTable& t = DeliveryRecent();
  // With k = 0 the current generation is read first, so its time wins if both hold the GUID.
  for (uint32_t k = 0; k < 2; ++k) {
    const auto* rec = static_cast<const RecentlyDestroyedRecord*>(HashSet_Find(&t.sets[t.current ^ k], guid));
    if (rec) {
      if (outTime) *outTime = rec->time;
      return true;
    }
  }
  return false;
}

void RecentlyDestroyed_Add(EntityGuid guid, float time) {
  RecentlyDestroyedTable& t = DeliveryRecent();
  if (auto* rec = static_cast<RecentlyDestroyedRecord*>(HashSet_Find(&t.sets[t.current], guid))) {
    // Messages may arrive out of order, so only a later time replaces the stored one.
    if (time > rec->time) rec->time = time;
    return;
  }
  auto* rec = static_cast<RecentlyDestroyedRecord*>(Heap_Alloc(sizeof(RecentlyDestroyedRecord)));
  if (!rec) return;
  *rec = RecentlyDestroyedRecord{guid, time};
  if (!HashSet_Add(&t.sets[t.current], rec)) Heap_Free(rec);
}

void Entity_MarkReplicaPresent(EntityGuid guid) {
  RecentlyDestroyedTable& t = DeliveryRecent();
  for (HashSet& set : t.sets) {
    if (void* rec = HashSet_Find(&set, guid)) {
      // The set finds its keys by reading the records, so the record has to leave the set before
      // it is freed.
      HashSet_Remove(&set, rec);
      Heap_Free(rec);
      return;
    }
  }
}

// The set does not own its records, so they are freed one by one before it is emptied.
void RecentlyDestroyed_Clear(uint32_t setIndex) {
  RecentlyDestroyedTable& t = DeliveryRecent();
  HashSet& set = t.sets[setIndex & 1u];
  {
    HashSetWalk walk(&set);
    while (void* rec = walk.Next()) Heap_Free(rec);
  }
  HashSet_Clear(&set);
}

void RecentlyDestroyed_Tick(float realSeconds) {
  RecentlyDestroyedTable& t = DeliveryRecent();
  t.accumulator += realSeconds;
  // A swap comes once more than 5 seconds have added up. A record added just before a swap lasts
  // about 5 more seconds, and one added just after it about 10.
  if (t.accumulator <= 5.0f) return;
  t.accumulator = 0.0f;
  // The switch comes first, so the set cleared next is the older generation, which then takes the
  // new records.
  t.current ^= 1u;
  RecentlyDestroyed_Clear(t.current);
}

void RecentlyDestroyed_Reset() {
  RecentlyDestroyed_Clear(0);
  RecentlyDestroyed_Clear(1);
  DeliveryRecent().accumulator = 0.0f;
}

void Delivery_ResetAnnounceWindows() {
  // The expiry lies ahead, so requests in the next second stay in window 0. Delivery_ResetLevel
  // leaves it at 0 instead, and the next request switches windows at once.
  const uint32_t expiry = g_deliveryNow() + kAnnounceWindowMs;
  for (AnnounceWindow& w : g_deliveryWindows) {
    w.count = 0;
    w.expiry = expiry;
  }
  g_deliveryWindowCurrent = 0;
}

void Delivery_ResetLevel() {
  RecentlyDestroyed_Reset();
  for (AnnounceWindow& w : g_deliveryWindows) w = AnnounceWindow{};
  g_deliveryWindowCurrent = 0;
  g_deliveryPendingGuid = kEntityGuidNone;
}

// This set is separate from the one Entity_SendMessage searches. An object is reached by
// destination or broadcast only while it is listed here.
bool DestinationObjects_Insert(RuntimeObject* object) { return EntitySet_InsertRuntime(&DeliveryDestinations(), object); }
bool DestinationObjects_Remove(RuntimeObject* object) {
  return EntitySet_RemoveRuntimeBoth(&DeliveryDestinations(), object);
}
void DestinationObjects_Clear() { EntitySet_Clear(&DeliveryDestinations()); }
RuntimeObject* DestinationObject_FindByGuid(EntityGuid guid) {
  return EntitySet_FindRuntimeByGuid(&DeliveryDestinations(), guid);
}
