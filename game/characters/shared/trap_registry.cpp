/*
 * Holds one shared entity set and filters its GUID lookups by class.
 */
#include "game/characters/shared/trap_registry.h"

#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"

EntitySet* TrapRegistry_Get() {
  static EntitySet set;
  // The static's initialiser makes EntitySet_Init run once, on the first call.
  static bool made = (EntitySet_Init(&set, 4), true);
  (void)made;
  return &set;
}

EntityCore* TrapRegistry_Find(uint32_t entityId) {
  EntityCore* e = EntitySet_FindByGuid(TrapRegistry_Get(), entityId);
  if (!e || (e->classId != kTrapClassId && e->classId != kTripMineClassId)) return nullptr;
  return e;
}
