// The game's answers to what the engine, the characters and the AI ask of
// vehicles and turrets. Each vehicle topic overrides its calls here, in a
// block naming the topic; calls not yet answered keep the null default.
#pragma once
#include "animation/services/vehicle_service.h"

class GameVehicleService : public VehicleService {
 public:
  // ---- vehicle bases (game_vehicle_service_bases.cpp): the vehicle entities
  // of the vehicle registry answer; unknown ids keep the null answers.
  float Vehicle_Speed(uint32_t vehicleId) override;
  uint32_t Vehicle_BlueprintKey(uint32_t vehicleId) override;
  bool Vehicle_Exists(uint32_t vehicleId) override;
  bool Vehicle_Transform(uint32_t vehicleId, Vec3* position, Matrix3* basis) override;
  void Vehicle_SetTransform(uint32_t vehicleId, const Vec3& position, const Matrix3& basis) override;
  void Vehicle_SetSteering(uint32_t vehicleId, float angle) override;
  void Vehicle_SetDriveMode(uint32_t vehicleId, uint32_t mode) override;
  void Vehicle_SetSpeedField(uint32_t vehicleId, float speed) override;
  uint32_t Vehicle_DriverId(uint32_t vehicleId) override;
  float Vehicle_BlueprintFloat(uint32_t vehicleId, uint32_t key, float fallback) override;
  bool Vehicle_GroundNormal(uint32_t vehicleId, Vec3* normal) override;
  // The seats released for getting out (the seat release of the bases).
  bool Vehicle_AttachOccupantsToSeats(uint32_t vehicleId, const uint8_t* seatMask8) override;
  bool Vehicle_Team(uint32_t vehicleId, uint32_t* team) override;
  bool Vehicles_AnySeatOccupied() override;
  uint32_t Vehicle_SeatOccupant(uint32_t vehicleId, uint32_t seat) override;
  bool Vehicle_IsDestroyed(uint32_t vehicleId) override;
  uint32_t Vehicle_WreckId(uint32_t vehicleId) override;
  bool Vehicle_CastGroundRay(uint32_t vehicleId, Vec3* point) override;
  // ---- end of vehicle bases
  // ---- passenger car and truck (game_vehicle_service_wheeled.cpp): a
  // vehicle's model is its body's rig model; a truck stops on a target
  // when its level record asks it to unload when stopped.
  ModelInstance* Vehicle_Model(uint32_t vehicleId) override;
  bool Vehicle_StopOnTarget(uint32_t vehicleId) override;
  // ---- end of passenger car and truck
};
