/*
 * Runs the per-frame update of entities and runtime objects, deletes those queued for destruction,
 * and starts and clears levels. Destruction has two steps, a notice and then the delete, so
 * objects are not freed in the middle of an update walk. The frame's flush works from the short
 * pending list, or scans the whole sets when that list has overflowed. Clearing a level flushes
 * the queue first and then tears down both sets under the clearing flag, which also stops update
 * walks.
 */
#include "entity/manager/entity_manager.h"

#include "entity/core/entity_core.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/manager/entity_manager_hooks.h"
#include "entity/scripts/delayed_queue.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"

namespace {
// Written only by a level clear that finds a network game. It is 0 until then, and keeps its old
// value through clears without one.
uint32_t g_entityLevelPlayerId = 0;

void EntityManagerUpdateSet(EntitySet* set) {
  EntitySetListWalk walk(set, true);
  while (void* member = walk.Next()) {
    // Tested before each member and not once up front, so a clear that begins during the walk
    // stops it before another object is updated.
    if (EntityLevel_IsClearing()) return;
    EntityCore* core = EntitySet_CoreOf(set, member);
    if (!EntityCore_IsPending(core) && EntityCore_IsRunning(core)) core->Update();
  }
}

// Both flush paths test this bit before deleting, so an object that had its notice in the first
// pass does not get a second one.
bool EntityManagerNoticeDone(const EntityCore* core) { return (core->coreFlags & kCoreFlagDestroyNoticeDone) != 0; }

// Overflow flush, first scan: the notice of every pending member (of every
// member while the level is cleared).
void EntityManagerNoticeScan(EntitySet* set) {
  const bool clearing = EntityLevel_IsClearing();
  EntitySetListWalk walk(set, false);
  while (void* member = walk.Next()) {
    EntityCore* core = EntitySet_CoreOf(set, member);
    if (clearing || EntityCore_IsPending(core)) core->OnDestroyNotice();
  }
}

// Overflow flush, second scan: pending members deleted. The walk defers the
// unlinking of deleted members, so its next node stays valid.
void EntityManagerDeleteScan(EntitySet* set) {
  EntitySetListWalk walk(set, false);
  while (void* member = walk.Next()) {
    EntityCore* core = EntitySet_CoreOf(set, member);
    if (!EntityCore_IsPending(core)) continue;
    // A notice in the first scan can make a member pending after the scan has already passed it.
    // Such a member gets its notice here, just before it is deleted.
    if (!EntityManagerNoticeDone(core)) core->OnDestroyNotice();
    delete core;
  }
}

// Level clear: notices to every member in list order, then every member
// deleted in list order. While the set is marked as torn down, destructors
// leave its list alone, so the nodes stay valid until they are freed here.
void EntityManagerTearDown(EntitySet* set) {
  set->setFlags |= kEntitySetTearingDown;
  // Every notice goes out before the first delete, so a notice can still reach the other members
  // of this set.
  for (SetNode* node = set->listHead; node; node = node->next)
    if (!node->removed) EntitySet_CoreOf(set, node->member)->OnDestroyNotice();
  for (SetNode* node = set->listHead; node;) {
    SetNode* next = node->next;
    if (!node->removed) delete EntitySet_CoreOf(set, node->member);
    node = next;
  }
  EntitySet_Clear(set);
  set->setFlags &= ~kEntitySetTearingDown;
}

// Empties an update set without deleting its members; the teardown of the owning set has already
// done that. A set that counts zero but still has a node on its list is cleared too.
void EntityManagerClearIfFilled(EntitySet* set) {
  if (EntitySet_Count(set) > 0 || set->listHead) EntitySet_Clear(set);
}
}  // namespace

void EntityManager_Update() {
  DelayedQueue_Tick(DelayedQueue_Global());
  // Entities are updated only while a network game exists; runtime objects are updated either way.
  // The flush comes after both walks, so objects queued during an update are deleted once the
  // walks are over.
  if (NetGame_Get()) EntityManagerUpdateSet(EntitySets_Update());
  EntityManagerUpdateSet(EntitySets_RuntimeUpdate());
  EntityManager_PostUpdate();
}

void EntityManager_SendNetStates(bool full) { EntityGuidTable_NetUpdate(full); }

void EntityManager_PostUpdate() {
  EntityManager_FlushDestroyed();
  if (NetGame_IsNetworked()) RecentlyDestroyed_Tick(FrameClock_Get().frameDelta);
  EntityManager_CallHook(kEntityManagerHookLightPass);
  EntityManager_CallHook(kEntityManagerHookEffectVolumePass);
}

void EntityManager_FlushDestroyed() {
  PendingDestroyList* list = PendingDestroy_Get();
  // A flush asked for from inside a notice is the running flush's work.
  if (list->flushing) return;
  list->flushing = true;
  if (!list->overflow) {
    // Runs from the newest entry to the oldest over the count at the start. With three queued it
    // visits 2, 1 and 0; if one of those notices queues a fourth at index 3, the loop below gives
    // that one its notice.
    for (uint32_t i = list->count; i-- > 0;) list->items[i]->OnDestroyNotice();
    // Objects queued by the notices are appended and handled here too.
    while (list->count > 0) {
      // The entry leaves the list before its notice and delete, so an object queued meanwhile can
      // take over the slot while the local pointer still holds this one.
      EntityCore* object = list->items[--list->count];
      if (!EntityManagerNoticeDone(object)) object->OnDestroyNotice();
      delete object;
    }
  } else {
    list->overflow = false;
    // Both sets get their notices before anything in either is deleted, so an entity's notice can
    // still reach a runtime object and the other way round.
    EntityManagerNoticeScan(EntitySets_All());
    EntityManagerNoticeScan(EntitySets_Runtime());
    EntityManagerDeleteScan(EntitySets_All());
    EntityManagerDeleteScan(EntitySets_Runtime());
  }
  list->flushing = false;
  // After an overflow the list still holds pointers to objects the scans have deleted; setting the
  // count to zero discards them.
  list->count = 0;
}

void Entities_ApplyBlueprints() {
  EntitySet* set = EntitySets_All();
  EntitySetListWalk walk(set, true);
  while (void* member = walk.Next()) EntityCore_ApplyOwnBlueprint(EntitySet_CoreOf(set, member));
}

void Entities_InitialiseState() {
  EntitySet* set = EntitySets_All();
  EntitySetListWalk walk(set, true);
  while (void* member = walk.Next()) EntitySet_CoreOf(set, member)->InitialiseState();
}

void RuntimeObjects_Start() {
  EntitySet* set = EntitySets_Runtime();
  {
    EntitySetListWalk walk(set, true);
    while (void* member = walk.Next()) EntitySet_CoreOf(set, member)->Start();
  }
  // Set only after the walk has ended, so objects made while the others are starting still find
  // the level marked as not started.
  EntityLevel_SetRuntimeStarted(true);
}

void EntityManager_ClearLevel() {
  EntityLevel_SetClearing(true);
  EntityManager_CallHook(kEntityManagerHookClearBroadphase);
  // Flushing before the teardown empties the pending list, which would otherwise keep pointers to
  // objects the teardown deletes.
  EntityManager_FlushDestroyed();
  EntityManagerTearDown(EntitySets_Runtime());
  EntityManagerClearIfFilled(EntitySets_RuntimeUpdate());
  EntityManagerTearDown(EntitySets_All());
  EntityManagerClearIfFilled(EntitySets_Update());
  if (const NetGame* game = NetGame_Get()) g_entityLevelPlayerId = game->currentPlayerId;
  EntityLevel_SetClearing(false);
}

void EntityManager_ResetLevel() {
  // Must come first: the GUID counter and table are reset only once the old objects are gone, so
  // new dynamic GUIDs cannot clash with theirs.
  EntityManager_ClearLevel();
  EntityLevel_SetRuntimeStarted(false);
  EntityManager_CallHook(kEntityManagerHookFreeQueryTree);
  EntityManager_CallHook(kEntityManagerHookFreePickupTree);
  EntityManager_CallHook(kEntityManagerHookFreeEngineClassTable);
  EntityGuid_SetNextDynamic(kEntityGuidFirstDynamic);
  Delivery_SetPendingGuid(kEntityGuidNone);
  if (NetGame_IsNetworked()) RecentlyDestroyed_Reset();
  EntityGuidTable_Reset();
  Delivery_ResetAnnounceWindows();
}

void EntityManager_ShutdownPass() {
  EntityManager_ClearLevel();
  // Unlike the level reset, this does not ask whether the game is networked, and it leaves the
  // tree hooks and the GUID counter alone.
  RecentlyDestroyed_Reset();
  EntityGuidTable_Reset();
  EntityLevel_SetRuntimeStarted(false);
}

// The registration flag mirrors membership of the update set and is tested first, so suspending
// twice removes the entity once and resuming twice inserts it once. Flag and set must change
// together, or later calls would skip work that is still needed.
void Entity_SuspendUpdates(Entity* entity, bool suspend) {
  if (suspend) {
    if (!(entity->regFlags & kEntityRegInUpdateSet)) return;
    EntitySet_RemoveEntityBoth(EntitySets_Update(), entity);
    entity->regFlags &= ~kEntityRegInUpdateSet;
    return;
  }
  if (entity->regFlags & kEntityRegInUpdateSet) return;
  EntitySet_InsertEntity(EntitySets_Update(), entity);
  entity->regFlags |= kEntityRegInUpdateSet;
}

uint32_t EntityLevel_PlayerId() { return g_entityLevelPlayerId; }
