#include "game/vehicles/game_vehicles.h"

#include "game/entities/base/game_entity_classes.h"
#include "game/vehicles/classes/armed_vehicles.h"
#include "game/vehicles/classes/wheeled_vehicles.h"
#include "game/vehicles/game_vehicle_service.h"
#include "game/vehicles/turret/turret.h"
#include "game/vehicles/vehicle_test_hooks.h"

namespace {
GameVehicleService g_vehicleService;
}  // namespace

GameVehicleService* Vehicles_Service() { return &g_vehicleService; }

void Vehicles_RegisterClasses() {
  // Each vehicle class adds its two rows here, in a block naming its class.
  // ---- turrets
  Turret_RegisterClasses();
  // ---- passenger car (32797) and truck (32790)
  WheeledVehicles_RegisterClasses();
  // ---- end of passenger car and truck
  // ---- armoured car (32798) and tank (32791)
  ArmedVehicles_RegisterClasses();
  // ---- end of armoured car and tank
}

void Vehicles_Install() {
  VehicleService_Install(&g_vehicleService);
  CorvaneEntityClasses_AddRows(&Vehicles_RegisterClasses);
  // ---- passenger car and truck: the trace switch
  WheeledVehicles_Install();
  // ---- armoured car and tank: the trace switch
  ArmedVehicles_Install();
  // ---- the end-to-end runs' hit on a vehicle
  VehicleTestHooks_Register();
}
