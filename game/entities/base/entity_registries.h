// The instance registries of the game's entity classes that AI code and other
// subsystems look up by entity id: each class adds its objects when they are
// made and removes them when they go (EntityRegistry_Add / _Remove), and the
// finds answer borrowed pointers, never an object pending destruction or
// anything while the level is cleared.
//
//   Entity* t = TurretRegistry_Find(id);          // null for 999 and unknown ids
//   {
//     EntitySetBucketWalk walk(TacticalNodeRegistry(), true);
//     while (void* n = walk.Next()) ...;          // removals deferred to the end
//   }
#pragma once
#include <cstdint>

#include "entity/core/entity_set.h"

EntitySet* TurretRegistry();
EntitySet* TurretBodyRegistry();
EntitySet* VehicleRegistry();
EntitySet* VehicleBodyRegistry();
EntitySet* SniperPointRegistry();
EntitySet* TacticalNodeRegistry();
EntitySet* AnchorPointRegistry();
EntitySet* PlayerInfoRegistry();
EntitySet* SquadRegistry();
EntitySet* ShootAtRegistry();

bool EntityRegistry_Add(EntitySet* registry, Entity* entity);
bool EntityRegistry_Remove(EntitySet* registry, Entity* entity);

Entity* TurretRegistry_Find(uint32_t id);
RuntimeObject* TurretBodyRegistry_Find(uint32_t id);
Entity* VehicleRegistry_Find(uint32_t id);
// The in-world part of a vehicle (a runtime object; null: none).
RuntimeObject* VehicleBodyRegistry_Find(uint32_t id);
Entity* SniperPointRegistry_Find(uint32_t id);
Entity* TacticalNodeRegistry_Find(uint32_t id);
Entity* AnchorPointRegistry_Find(uint32_t id);
// With liveOnly false the first entry not removed is answered, pending or
// not, even while the level is cleared.
Entity* PlayerInfoRegistry_Find(uint32_t id, bool liveOnly);
Entity* SquadRegistry_Find(uint32_t id);
Entity* ShootAtRegistry_Find(uint32_t id);
