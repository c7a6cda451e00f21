// Installation of the game's vehicles and turrets: the real VehicleService
// (game_vehicle_service.h) and the vehicle classes' rows appended to the
// entity class table (CorvaneEntityClasses_AddRows).
//
//   GameEntities_Install();
//   Vehicles_Install();
#pragma once

class GameVehicleService;

GameVehicleService* Vehicles_Service();
void Vehicles_Install();
// The vehicle classes' rows of the two entity class registries, run inside
// CorvaneEntityClasses_Register.
void Vehicles_RegisterClasses();
