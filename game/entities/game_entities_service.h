// The game entities' answers to what earlier subsystems ask of them
// (animation/services/game_entity_service.h). One implementation, grown
// topic by topic: each topic defines its overrides in a file of its own
// (damage/, messages/, ...) and declares them here in a block of its own.
#pragma once
#include "animation/services/game_entity_service.h"

class GameEntitiesService : public GameEntityService {
 public:
};
