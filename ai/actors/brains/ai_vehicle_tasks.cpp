/*
 * Sizes and builds the vehicle brain's task nodes in memory the caller supplies. The size is asked
 * by type alone and creation then runs placement new in that buffer, so a type built here needs
 * its size here too. Type 5 is the only one whose class depends on the brain's vehicle.
 */
#include "ai/actors/brains/ai_vehicle_tasks.h"

#include <new>

#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/actors/movement/tank_move_task.h"
#include "ai/actors/movement/vehicle_move_task.h"
#include "ai/actors/tasks/vehicle_gun_tasks.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "entity/core/entity_core.h"

AIVehicleDriveKind AIVehicleTasks_DriveKind(AIVehicleBrain* brain) {
  // A brain never outlives its vehicle; should the vehicle be gone, no task.
  Entity* vehicle = brain ? brain->Vehicle() : nullptr;
  if (!vehicle) return AIVehicleDriveKind::kNone;
  // Every class but the tank's 32791 drives as a wheeled vehicle, so a truck, 32790, gets
  // kVehicle.
  return vehicle->classId == kVehicleClassTank ? AIVehicleDriveKind::kTank : AIVehicleDriveKind::kVehicle;
}

uint32_t AIVehicleTasks_Size(uint32_t type) {
  switch (type) {
    case kVehicleDriveTask: return sizeof(BTVehicleDriveNode);
    // No brain is at hand to tell which of the two will be built, so the larger size fits either.
    case kAIVehicleDriveTask: return sizeof(TankMoveTask) > sizeof(VehicleMoveTask) ? sizeof(TankMoveTask) : sizeof(VehicleMoveTask);
    // ---- the gunnery tasks
    case kVehicleMainGunTask: case kVehicleSecondGunTask: return sizeof(BTVehicleGunNode);
    case kVehicleMachineGunTask: return sizeof(BTVehicleMachineGunNode);
    default: return 0;
  }
}

// Null has two meanings: with handled true there is no task, with handled false the type is not
// this factory's. Type 7 gives null and true, type 701 null and false.
BTNode* AIVehicleTasks_CreateAt(uint32_t type, void* memory, AIVehicleBrain* brain, bool* handled) {
  *handled = true;
  switch (type) {
    case kAIVehicleDriveTask:
      if (!memory) return nullptr;
      switch (AIVehicleTasks_DriveKind(brain)) {
        case AIVehicleDriveKind::kTank: return new (memory) TankMoveTask(brain, type, brain);
        case AIVehicleDriveKind::kVehicle: return new (memory) VehicleMoveTask(brain, type, brain);
        default: return nullptr;
      }
    case 6: case 7: case 8: case 9:
      // Soldier tasks a vehicle never runs: none, and not the engine's.
      return nullptr;
    case kVehicleDriveTask:
      return memory ? new (memory) BTVehicleDriveNode(brain, type, brain) : nullptr;
    case kVehicleMainGunTask: case kVehicleSecondGunTask:
      return memory ? new (memory) BTVehicleGunNode(brain, type, brain) : nullptr;
    case kVehicleMachineGunTask:
      return memory ? new (memory) BTVehicleMachineGunNode(brain, type, brain) : nullptr;
    default:
      *handled = false;
      return nullptr;
  }
}
