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
  uint32_t Turret_NameKey(TurretBody* turret) override;
  ModelInstance* Turret_Model(TurretBody* turret) override;
  uint32_t Turret_SkeletonHash(TurretBody* turret) override;
  bool RenderModel_SetMesh(TurretBody* turret, ModelInstance* model) override;
  void Turret_LeaveUpdate(TurretBody* turret) override;
  uint32_t Turret_WeaponItem(TurretBody* turret, WeaponHolder** holder) override;
  bool TurretBody_CanAimAlong(TurretBody* turret, const Vec3& direction) override;
  Vec3 Turret_Position(TurretBody* turret) override;
  bool Turret_CanAimAt(TurretBody* turret, const Vec3& point, bool turnCheck, uint32_t userId) override;
  bool Turret_View(uint32_t turretId, TurretView* out) override;
  bool Turret_EntityCanAimAt(uint32_t turretId, const Vec3& point) override;
  uint32_t Turret_LiveIds(uint32_t* out, uint32_t capacity) override;
  float Turret_Health(TurretBody* turret) override;
  Vec3 Turret_MountPosition(TurretBody* turret) override;
  Vec3 Turret_SeatPoint(TurretBody* turret) override;
  int32_t Turret_PhysicsBodyId(TurretBody* turret) override;
  TurretAnimCtrl* Turret_Rig(TurretBody* turret) override;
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
  // The truck's five unload orders, written at the AI's start.
  void SeatOrderTables_Fill() override;
  // ---- end of vehicle bases
  // ---- AI vehicles (game_vehicle_service_ai.cpp): the vehicle's blueprint.
  const AttribSet* Vehicle_BlueprintSet(uint32_t vehicleId) override;
  // The gun records, a tank's aim point (its turret bone, else 1.5 m along
  // its second axis) and the body's weapon holder.
  void Vehicle_SetGunRecord(uint32_t vehicleId, uint32_t gun, const VehicleGunRecord& record) override;
  void Vehicle_SetMachineGunAim(uint32_t vehicleId, const Vec3& direction) override;
  bool Tank_GetAimPoint(uint32_t tankId, Vec3* out) override;
  WeaponHolder* Vehicle_WeaponHolder(uint32_t vehicleId) override;
  // The drive state and the physics body of the obstacle collector.
  uint32_t Vehicle_DriveMode(uint32_t vehicleId) override;
  int32_t Vehicle_PhysicsBodyId(uint32_t vehicleId) override;
  // The oriented box of the vehicle's physics body where it stands now.
  bool Vehicle_OrientedBox(uint32_t vehicleId, OrientedBox* out) override;
  // ---- end of AI vehicles
  // ---- vehicle bodies' seat anim set and weak-spot key
  // (game_vehicle_service_bodies.cpp): the body's own answers.
  uint32_t VehicleBody_SeatAnimSet(uint32_t vehicleId, uint32_t characterId) override;
  uint32_t VehicleBody_WeakSpotShotKey(uint32_t vehicleId, uint32_t partHash) override;
  // ---- passenger car and truck (game_vehicle_service_wheeled.cpp): a
  // vehicle's model is its body's rig model; a truck stops on a target
  // when its level record asks it to unload when stopped.
  ModelInstance* Vehicle_Model(uint32_t vehicleId) override;
  void Vehicle_EndScriptedPlacement(uint32_t vehicleId) override;
  bool Vehicle_PlaceSeatAt(uint32_t vehicleId, uint32_t characterId, const Vec3& position,
                           const Matrix3& orientation) override;
  bool Vehicle_StopOnTarget(uint32_t vehicleId) override;
  // ---- end of passenger car and truck
  // ---- armoured car and tank (game_vehicle_service_armed.cpp): the id a
  // tank keeps out of its sight rays is its commander; the commander's
  // moves set whether he is up in the hatch.
  uint32_t Tank_KeptId(uint32_t vehicleId) override;
  bool TankBody_Exists(uint32_t id) override;
  bool Tank_SetCommanderUp(uint32_t tankId, bool up) override;
  bool Tank_HatchOpen(uint32_t tankId, bool* open) override;
  // A vehicle is disabled once destroyed or out of health; a tank engages
  // while its engage byte (its saved kept flag) is set, an armoured car
  // always, until either is disabled; the others never.
  bool Vehicle_Disabled(uint32_t vehicleId) override;
  bool Vehicle_Engages(uint32_t vehicleId) override;
  // ---- end of armoured car and tank
};
