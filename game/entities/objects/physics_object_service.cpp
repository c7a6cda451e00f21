// The game entities' service answers of the physics objects and of the
// game objects' models.
#include "animation/model/attach_node.h"
#include "entity/objects/game_object.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/objects/physics_object.h"

bool GameEntitiesService::PhysObject_ContextMarkings(uint32_t guid, uint8_t markings[3]) {
  return CorvanePhysicsObject_ContextMarkings(guid, markings);
}

// The live game object of the GUID (those pending destruction are not
// found): a character's body, a vehicle's, a pickup's, a trap's.
ModelInstance* GameEntitiesService::ObjectTable_FindModelById(uint32_t guid) {
  GameObject* object = GameObject_FindByGuid(guid);
  return object ? AttachNode_AsModelInstance(object->GetModelInstance()) : nullptr;
}
