// The game's answers to what the engine, the characters and the AI ask of
// vehicles and turrets. Each vehicle topic overrides its calls here, in a
// block naming the topic; calls not yet answered keep the null default.
#pragma once
#include "animation/services/vehicle_service.h"

class GameVehicleService : public VehicleService {
 public:
};
