// The passenger car's and the truck's answers of the game's vehicle service.
#include "animation/model/attach_node.h"
#include "game/vehicles/classes/wheeled_vehicles.h"
#include "game/vehicles/game_vehicle_service.h"

ModelInstance* GameVehicleService::Vehicle_Model(uint32_t id) {
  VehicleBody* b = VehicleBody_Find(id);
  return b && b->renderModel.modelInstance ? AttachNode_AsModelInstance(b->renderModel.modelInstance) : nullptr;
}

bool GameVehicleService::Vehicle_StopOnTarget(uint32_t id) {
  Truck* t = TruckRegistry_Find(id);
  return t && t->unloadWhenStopped;
}
