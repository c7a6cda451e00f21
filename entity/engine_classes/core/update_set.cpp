/*
 * The flag is tested first and cleared after the removal, so a repeated call does nothing.
 */
#include "entity/engine_classes/core/update_set.h"

#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"

void EngineClass_LeaveUpdateSet(Entity* entity) {
  if (!(entity->regFlags & kEntityRegInUpdateSet)) return;
  EntitySet_RemoveEntityBoth(EntitySets_Update(), entity);
  entity->regFlags &= ~kEntityRegInUpdateSet;
}
