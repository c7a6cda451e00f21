// The tasks of the vehicle brain's factory: the drive node (1018) hands the
// driving to a movement child; the drive task (5) is the tank's or the
// wheeled vehicle's route driving (TankMoveTask, VehicleMoveTask), chosen by
// the brain's vehicle; the gunnery tasks 1022, 1024 and 1033 are the gun and
// machine-gun tasks (ai/actors/tasks/vehicle_gun_tasks.h).
#pragma once
#include <cstdint>

#include "ai/actors/tasks/ai_actor_tasks.h"

class AIVehicleBrain;

// Start adds a movement child (type 5), kept in the tank link for a tank,
// else in the other link; a tank's child takes the drive definition's flag
// (1 without one) as its halt-immediately switch. A child left from an
// earlier start is dropped first, so one drive task runs at a time.
class BTVehicleDriveNode final : public BTGameTaskNode {
 public:
  BTVehicleDriveNode(BTInstance* instance, uint32_t type, AIVehicleBrain* brain)
      : BTGameTaskNode(instance, type, 'A'), brain(brain) {}
  bool Start() override;
  AIVehicleBrain* brain;
  BTNode* tankMove = nullptr;
  BTNode* otherMove = nullptr;
};

// Which drive task type 5 makes for the brain: none (no vehicle), the
// tank's or the wheeled vehicle's.
enum class AIVehicleDriveKind : uint8_t { kNone, kTank, kVehicle };
AIVehicleDriveKind AIVehicleTasks_DriveKind(AIVehicleBrain* brain);

// The size of a vehicle task type (0: none made here) and a new task in
// memory (null: none). `handled` tells whether the type is the vehicle
// factory's own (6 to 9 included, which give none).
uint32_t AIVehicleTasks_Size(uint32_t type);
BTNode* AIVehicleTasks_CreateAt(uint32_t type, void* memory, AIVehicleBrain* brain, bool* handled);

constexpr uint32_t kAIVehicleDriveTask = 5;
constexpr uint32_t kAIVehicleDriveNode = 1018;
