// The entity manager: the global passes the frame, the network frame and
// the level flow call at fixed points. Per frame: the delayed queue, the
// entity and runtime update sets, the flush of objects queued for
// destruction and the frame's housekeeping. At level start: blueprints,
// first state announcements and the start of the runtime objects. At level
// end and shutdown: every entity and runtime object is destroyed.
//
//   EntityManager_Update();      // bound to update-list stage 0xC4FF27A6
//   Entities_ApplyBlueprints(); Entities_InitialiseState(); RuntimeObjects_Start();
//   EntityManager_ResetLevel();  // level unload, restore of a saved game
//
// Objects are never deleted by their users: RequestDestroy queues them and
// the flush deletes them after a last OnDestroyNotice. Calls into later
// subsystems go through entity/manager/entity_manager_hooks.h.
#pragma once
#include <cstdint>

class Entity;

// The update-list stage the per-frame update is bound to.
constexpr uint32_t kEntityManagerUpdateStage = 0xC4FF27A6u;

// Delayed queue tick; Update of the running members of the entity update
// set (only while the network game object exists) and of the runtime update
// set; then EntityManager_PostUpdate.
void EntityManager_Update();
// The host's network pass over the replicated entities (the GUID table):
// full on a send tick, else the throttled share of the frame.
void EntityManager_SendNetStates(bool full);
// The destruction flush; in network play the recently-destroyed memory
// ages by the real frame time; the dynamic-light pass (hook).
void EntityManager_PostUpdate();
// Deletes every object queued for destruction, each after OnDestroyNotice
// (once). Objects queued by a notice are deleted in the same flush. Past
// the 16 places of the pending list the sets are scanned instead.
void EntityManager_FlushDestroyed();

// Level start, in this order: ApplyBlueprint on every live entity whose
// blueprint resolves; InitialiseState on every live entity; Start on every
// live runtime object, after which objects made later start at once.
void Entities_ApplyBlueprints();
void Entities_InitialiseState();
void RuntimeObjects_Start();

// Destroys every runtime object and entity (each after OnDestroyNotice)
// while the level-clear flag is set: no lookup finds anything meanwhile.
void EntityManager_ClearLevel();
// ClearLevel, then the level's trees and tables freed (hooks), dynamic GUIDs
// from 10,000,000 again, the recently-destroyed memory (network play), the
// GUID table and the announce windows reset.
void EntityManager_ResetLevel();
// Engine shutdown (the shell's EntityManager_Shutdown calls it, twice):
// ClearLevel and the per-level memory reset; safe to repeat.
void EntityManager_ShutdownPass();

// true: the entity leaves the entity update set; false: it joins it.
void Entity_SuspendUpdates(Entity* entity, bool suspend);

// The network's current player id as copied at the last level clear.
uint32_t EntityLevel_PlayerId();
