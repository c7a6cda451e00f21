// The game's rows of the two entity class registries.
#include "game/entities/base/game_entity_classes.h"

#include "entity/core/entity_registry.h"

void CorvaneEntityClasses_Register() {}
