// The game entities' service answers of the physics objects.
#include "game/entities/game_entities_service.h"
#include "game/entities/objects/physics_object.h"

bool GameEntitiesService::PhysObject_ContextMarkings(uint32_t guid, uint8_t markings[3]) {
  return CorvanePhysicsObject_ContextMarkings(guid, markings);
}
