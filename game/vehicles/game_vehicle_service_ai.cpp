// The AI vehicles' answers of the game's vehicle service: what the vehicle
// sight and the gun tasks ask of a vehicle.
#include "game/vehicles/bases/vehicle.h"
#include "game/vehicles/game_vehicle_service.h"

const AttribSet* GameVehicleService::Vehicle_BlueprintSet(uint32_t id) { return Vehicle_Blueprint(Vehicle_Find(id)); }
