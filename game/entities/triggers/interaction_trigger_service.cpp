// The game entities' answers to the player controller's interaction and
// search steps: the first interaction runtime object (search places are
// asked by their own step) that takes the interaction, requested when
// interact is held; then the search places.
#include "entity/core/entity_set.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/triggers/interaction_trigger.h"
#include "game/entities/triggers/search_trigger.h"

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

// The search step: the search places in turn until one takes the search.
bool GameEntitiesService::SearchTriggers_Update(Actor* /*body*/, bool search) {
  EntitySetListWalk walk(SearchTriggerRuntimeRegistry(), true);
  while (void* m = walk.Next()) {
    auto* o = static_cast<SearchTriggerRuntime*>(static_cast<RuntimeObject*>(m));
    if (SearchTriggerRuntime_Update(o, search)) return true;
  }
  return false;
}
