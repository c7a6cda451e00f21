// The AI vehicles' gun tasks, made by the vehicle brain's factory: the
// main gun (1033) and the second gun (1022) turn towards the brain's
// target and fire when the barrel is on it, the main gun with a random
// pause between shots; the machine gun (1024) follows the machine-gun
// target with its own bones. A forced shoot-at point (marker A for the
// guns, marker B for the machine gun) overrides the targeting. Each task
// runs until stopped. The drive task (1018) hands the driving to the
// brain's move node (kind 5), a tank's with the definition's drive flag.
//
//   BTNode* gun = BTInstance_CreateNode(vehicleBrain, 1033);
//   gun->Start();  gun->Update(dt);          // aims, fires, announces 10001
#pragma once
#include <cstdint>

#include "ai/actors/tasks/ai_actor_tasks.h"
#include "animation/services/vehicle_service.h"

class AIVehicleBrain;
class TankMoveTask;
class VehicleMoveTask;
struct AIKnownTarget;

constexpr uint32_t kVehicleMainGunTask = 1033;
constexpr uint32_t kVehicleSecondGunTask = 1022;
constexpr uint32_t kVehicleMachineGunTask = 1024;
constexpr uint32_t kVehicleDriveTask = 1018;
constexpr uint16_t kVehicleGunFireMessage = 0x8020;
constexpr uint16_t kVehicleGunAnnounceEvent = 10001;
constexpr uint32_t kVehicleGunStreamVersion = 3;
// Bones and weapon slots.
constexpr uint32_t kVehicleBarrelBone = 0xACC75FA6u;
constexpr uint32_t kVehicleTurretBone = 0x11147152u;
constexpr uint32_t kVehicleMachineGunBone = 0x3AF3ADEBu;
constexpr uint32_t kVehicleMountBone = 0x2BFA215Du;
constexpr uint32_t kVehicleMainSlot = 0xD0CDC21Cu;
constexpr uint32_t kVehicleCoaxialSlot = 0xA4EE0986u;

// 1033 and 1022: one shape; the main gun writes gun record 0 and fires
// both slots, the second gun writes record 1 and fires the coaxial slot.
class BTVehicleGunNode final : public BTGameTaskNode {
 public:
  BTVehicleGunNode(BTInstance* instance, uint32_t type, AIVehicleBrain* brain)
      : BTGameTaskNode(instance, type, 'A'), brain(brain) {}
  // Version 3 written ({3, 0, bound state, aimOnly}); up to 3 read, a
  // version 2 stream carrying one byte more.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool Start() override;
  void Update(float dt) override;
  // 0x8020 fires (also in aim-only mode).
  bool HandleMessage(NetMessage* message) override;

  bool Refresh();
  bool Acquire();
  void Aim();
  void AimForward();
  bool Aligned();
  bool OnTarget();
  void Fire();
  void WriteRecord();

  AIVehicleBrain* brain;
  uint32_t vehicleId = 999;
  Vec3 barrel{0, 0, 0}, barrelForward{0, 0, 0}, barrelSecond{0, 0, 0};
  Vec3 turret{0, 0, 0}, turretForward{0, 0, 0}, turretAxis{0, 0, 0};
  Vec3 target{0, 0, 0};
  float yawFraction = 0.0f;
  uint8_t aimOnly = 0;
  uint8_t hasTarget = 0;
  uint8_t announced = 0;
  uint8_t waitingForIdle = 0;
  // The main gun's shell was asked for and has not left: the aim holds.
  uint8_t shellPending = 0;
  // The hold was traced for the shell that waits.
  uint8_t holdTraced = 0;
  // The main item's loaded rounds when the shell was asked for.
  int32_t shellRounds = 0;
  float pauseTimer = 0.0f;
  VehicleGunRecord record;
};

class BTVehicleMachineGunNode final : public BTGameTaskNode {
 public:
  BTVehicleMachineGunNode(BTInstance* instance, uint32_t type, AIVehicleBrain* brain)
      : BTGameTaskNode(instance, type, 'A'), brain(brain) {}
  bool Start() override;
  void Update(float dt) override;

  bool Refresh();
  bool Acquire();

  AIVehicleBrain* brain;
  uint32_t vehicleId = 999;
  Vec3 gun{0, 0, 0}, gunForward{0, 0, 0}, gunSecond{0, 0, 0}, gunAxis{0, 0, 0};
  Vec3 mount{0, 0, 0}, mountForward{0, 0, 0}, mountAxis{0, 0, 0};
  Vec3 target{0, 0, 0};
  uint8_t waitingForIdle = 0;
  float pauseTimer = 0.0f;
};

// Whether a shoot-at marker is a usable forced target (a plain point that
// names neither an entity nor the player) and where it is.
bool VehicleGun_ForcedMarker(uint32_t markerId, Vec3* position);
// The targeting's current target record for the guns (marker A's, else the
// passenger target; null: none) and the machine gun's (marker B's).
AIKnownTarget* VehicleGun_CurrentTarget(AIVehicleBrain* brain);
AIKnownTarget* VehicleGun_MachineGunTarget(AIVehicleBrain* brain);
// The main slot's pause rule: fires when idle once the pause since the
// last shot ran out; true when it asked the gun to fire.
bool VehicleGun_FireMain(AIVehicleBrain* brain, uint32_t vehicleId, uint8_t* waitingForIdle, float* pauseTimer);
// The main slot's loaded rounds (-1: no main item).
int32_t VehicleGun_MainRounds(uint32_t vehicleId);
// Whether the main slot's round asked for has not left yet: its item is in
// its firing sequence short of the recovery and still holds the rounds it
// held when the round was asked for.
bool VehicleGun_ShellPending(uint32_t vehicleId, int32_t roundsAtRequest);

// 1018: adds the move child (the tank's route driving with the drive flag,
// else the wheeled vehicle's); false when none could be made.
class BTVehicleDriveNode final : public BTGameTaskNode {
 public:
  BTVehicleDriveNode(BTInstance* instance, uint32_t type, AIVehicleBrain* brain)
      : BTGameTaskNode(instance, type, 'A'), brain(brain) {}
  bool Start() override;
  AIVehicleBrain* brain;
  TankMoveTask* tankMove = nullptr;
  VehicleMoveTask* vehicleMove = nullptr;
};
