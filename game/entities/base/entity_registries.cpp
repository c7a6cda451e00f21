/*
 * Holds one process-wide group of ten id-keyed sets and hands out pointers to them. The accessors,
 * and through them the finds, go through Registries(), which builds the group on first use, so no
 * start-up call is needed. Adding and removing take the set as an argument, so the caller must
 * pair an object with the right registry.
 */
#include "game/entities/base/entity_registries.h"

#include <initializer_list>

namespace {

// Bucket counts as powers of two; the classes that do not set theirs take 16.
struct EntityRegistries {
  EntitySet turret, turretBody, vehicle, vehicleBody, sniperPoint, tacticalNode, anchorPoint, playerInfo, squad,
      shootAt;
  EntityRegistries() {
    // The last argument is an exponent: 3 gives 1 << 3 = 8 buckets, 2 gives 4 and 4 gives 16.
    EntitySet_InitEntities(&turret, 3);
    // Turret bodies are runtime objects (TurretBody_Find).
    EntitySet_InitRuntime(&turretBody, 3);
    EntitySet_InitEntities(&vehicle, 2);
    // The vehicles' in-world parts are runtime objects, not entities.
    EntitySet_InitRuntime(&vehicleBody, 2);
    EntitySet_InitEntities(&sniperPoint, 2);
    EntitySet_InitEntities(&tacticalNode, 3);
    EntitySet_InitEntities(&anchorPoint, 4);
    EntitySet_InitEntities(&playerInfo, 4);
    EntitySet_InitEntities(&squad, 4);
    EntitySet_InitEntities(&shootAt, 4);
  }
  ~EntityRegistries() {
    // A new set must be listed here as well as declared and initialised above, or it is never
    // passed to EntitySet_Destroy.
    for (EntitySet* s : {&turret, &turretBody, &vehicle, &vehicleBody, &sniperPoint, &tacticalNode, &anchorPoint,
                         &playerInfo, &squad, &shootAt})
      EntitySet_Destroy(s);
  }
};

// The function-local static is constructed on the first call, so static constructors in other
// source files can use the registries. It is destroyed at program exit, after which the pointers
// handed out must not be used.
EntityRegistries& Registries() {
  static EntityRegistries r;
  return r;
}

// The cast is unchecked: pass only sets set up with EntitySet_InitEntities. The two runtime sets
// are searched with EntitySet_FindRuntimeByGuid instead.
Entity* RegistryFind(EntitySet* set, uint32_t id, bool liveOnly = true) {
  return static_cast<Entity*>(EntitySet_FindMember(set, id, liveOnly));
}

}  // namespace

EntitySet* TurretRegistry() { return &Registries().turret; }
EntitySet* TurretBodyRegistry() { return &Registries().turretBody; }
EntitySet* VehicleRegistry() { return &Registries().vehicle; }
EntitySet* VehicleBodyRegistry() { return &Registries().vehicleBody; }
EntitySet* SniperPointRegistry() { return &Registries().sniperPoint; }
EntitySet* TacticalNodeRegistry() { return &Registries().tacticalNode; }
EntitySet* AnchorPointRegistry() { return &Registries().anchorPoint; }
EntitySet* PlayerInfoRegistry() { return &Registries().playerInfo; }
EntitySet* SquadRegistry() { return &Registries().squad; }
EntitySet* ShootAtRegistry() { return &Registries().shootAt; }

bool EntityRegistry_Add(EntitySet* registry, Entity* entity) { return EntitySet_InsertEntity(registry, entity); }
bool EntityRegistry_Remove(EntitySet* registry, Entity* entity) { return EntitySet_RemoveEntityBoth(registry, entity); }

Entity* TurretRegistry_Find(uint32_t id) { return RegistryFind(TurretRegistry(), id); }
RuntimeObject* TurretBodyRegistry_Find(uint32_t id) { return EntitySet_FindRuntimeByGuid(TurretBodyRegistry(), id); }
Entity* VehicleRegistry_Find(uint32_t id) { return RegistryFind(VehicleRegistry(), id); }
RuntimeObject* VehicleBodyRegistry_Find(uint32_t id) { return EntitySet_FindRuntimeByGuid(VehicleBodyRegistry(), id); }
Entity* SniperPointRegistry_Find(uint32_t id) { return RegistryFind(SniperPointRegistry(), id); }
Entity* TacticalNodeRegistry_Find(uint32_t id) { return RegistryFind(TacticalNodeRegistry(), id); }
Entity* AnchorPointRegistry_Find(uint32_t id) { return RegistryFind(AnchorPointRegistry(), id); }
// The caller chooses liveOnly here; the other Entity finds keep RegistryFind's default of true.
Entity* PlayerInfoRegistry_Find(uint32_t id, bool liveOnly) { return RegistryFind(PlayerInfoRegistry(), id, liveOnly); }
Entity* SquadRegistry_Find(uint32_t id) { return RegistryFind(SquadRegistry(), id); }
Entity* ShootAtRegistry_Find(uint32_t id) { return RegistryFind(ShootAtRegistry(), id); }
