// The game's answers to what the engine, the characters and the AI ask of
// vehicles and turrets. Each vehicle topic overrides its calls here, in a
// block naming the topic; calls not yet answered keep the null default.
#pragma once
#include "animation/services/vehicle_service.h"

class GameVehicleService : public VehicleService {
 public:
  // ---- turrets
  TurretBody* TurretBodyRegistry_Find(uint32_t id) override;
  void TurretBody_SetOccupant(TurretBody* turret, uint32_t id) override;
  uint32_t Turret_UserId(TurretBody* turret) override;
  Matrix3 Turret_Orientation(TurretBody* turret) override;
  float Turret_YawArc(TurretBody* turret) override;
  float Turret_PitchArc(TurretBody* turret) override;
  uint32_t Turret_Guid(TurretBody* turret) override;
  uint32_t Turret_BlueprintKey(TurretBody* turret) override;
  void Turret_LeaveUpdate(TurretBody* turret) override;
  uint32_t Turret_WeaponItem(TurretBody* turret, WeaponHolder** holder) override;
  bool TurretBody_CanAimAlong(TurretBody* turret, const Vec3& direction) override;
  Vec3 Turret_Position(TurretBody* turret) override;
  bool Turret_CanAimAt(TurretBody* turret, const Vec3& point, bool turnCheck, uint32_t userId) override;
  bool Turret_View(uint32_t turretId, TurretView* out) override;
  bool Turret_EntityCanAimAt(uint32_t turretId, const Vec3& point) override;
  uint32_t Turret_LiveIds(uint32_t* out, uint32_t capacity) override;
};
