// The tasks of the vehicle brain's factory: the move node (5) is the tank's
// or the wheeled vehicle's route driving (TankMoveTask, VehicleMoveTask),
// chosen by the brain's vehicle; the drive task 1018 and the gunnery tasks
// 1022, 1024 and 1033 are in ai/actors/tasks/vehicle_gun_tasks.h.
#pragma once
#include <cstdint>

#include "ai/actors/tasks/ai_actor_tasks.h"

class AIVehicleBrain;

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
