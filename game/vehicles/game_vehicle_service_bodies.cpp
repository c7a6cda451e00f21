// The vehicle bodies' answers to the seated characters and the bullet
// camera, asked by vehicle id.
#include "game/vehicles/bases/vehicle.h"
#include "game/vehicles/game_vehicle_service.h"

uint32_t GameVehicleService::VehicleBody_SeatAnimSet(uint32_t vehicleId, uint32_t characterId) {
  VehicleBody* b = VehicleBody_Find(vehicleId);
  return b ? b->GetSeatAnimSet(characterId) : 0;
}

uint32_t GameVehicleService::VehicleBody_WeakSpotShotKey(uint32_t vehicleId, uint32_t partHash) {
  VehicleBody* b = VehicleBody_Find(vehicleId);
  return b ? b->GetWeakSpotShotKey(partHash) : 0;
}
