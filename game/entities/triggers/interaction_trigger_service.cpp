// The game entities' answer to the player controller's interaction step:
// the first interaction runtime object (search places are asked by their
// own step) that takes the interaction, requested when interact is held.
#include "entity/core/entity_set.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/triggers/interaction_trigger.h"

bool GameEntitiesService::InteractionTriggers_Update(Actor* /*body*/, bool interact) {
  EntitySetListWalk walk(InteractionTriggerRuntimeRegistry(), true);
  while (void* m = walk.Next()) {
    auto* o = static_cast<InteractionTriggerRuntime*>(static_cast<RuntimeObject*>(m));
    if (o->classId != kInteractionTriggerClassId || !InteractionTriggerRuntime_Offer(o)) continue;
    if (interact) o->requested = 1;
    return true;
  }
  return false;
}
