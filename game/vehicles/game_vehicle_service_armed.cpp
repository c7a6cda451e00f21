// The armed vehicles' answers of the game's vehicle service.
#include "game/vehicles/classes/armed_vehicles.h"
#include "game/vehicles/game_vehicle_service.h"

uint32_t GameVehicleService::Tank_KeptId(uint32_t id) {
  Tank* t = TankRegistry_Find(id);
  // An id that is not a registered tank answers 999, not 0.
  return t ? t->commanderId : 999;
}

bool GameVehicleService::TankBody_Exists(uint32_t id) { return TankBodyRegistry_Find(id) != nullptr; }

bool GameVehicleService::Tank_SetCommanderUp(uint32_t id, bool up) {
  Tank* t = TankRegistry_Find(id);
  if (!t) return false;
  // This is the byte that Tank_HatchOpen reads back.
  t->commanderExposed = up ? 1 : 0;
  return true;
}

// The characters' damage rules ask it of a seated commander's tank.
bool GameVehicleService::Tank_HatchOpen(uint32_t id, bool* open) {
  Tank* t = TankRegistry_Find(id);
  if (!t) return false;
  // The pointer may be null when the caller just wants to know whether the id is a tank.
  if (open) *open = t->commanderExposed != 0;
  return true;
}

bool GameVehicleService::Vehicle_Disabled(uint32_t id) {
  Vehicle* v = Vehicle_Find(id);
  // An unknown id counts as not disabled, which is why Vehicle_Engages tests the vehicle itself
  // first.
  return v && (v->destroyed || v->health <= 0.0f);
}

bool GameVehicleService::Vehicle_Engages(uint32_t id) {
  Vehicle* v = Vehicle_Find(id);
  if (!v || Vehicle_Disabled(id)) return false;
  if (v->classId == kVehicleClassTank) {
    Tank* t = TankRegistry_Find(id);
    // A tank engages while its keptFlag is set; an armoured car needs no more than not being
    // disabled.
    return t && t->keptFlag != 0;
  }
  return v->classId == kVehicleClassArmouredCar;
}
