#include "ai/actors/brains/ai_vehicle_tasks.h"

#include <new>

#include "ai/actors/brains/ai_vehicle_brain.h"
#include "entity/core/entity_core.h"

AIVehicleDriveKind AIVehicleTasks_DriveKind(AIVehicleBrain* brain) {
  // A brain never outlives its vehicle; should the vehicle be gone, no task.
  Entity* vehicle = brain ? brain->Vehicle() : nullptr;
  if (!vehicle) return AIVehicleDriveKind::kNone;
  return vehicle->classId == kVehicleClassTank ? AIVehicleDriveKind::kTank : AIVehicleDriveKind::kVehicle;
}

uint32_t AIVehicleTasks_Size(uint32_t type) {
  switch (type) {
    case kAIVehicleGunTask: return sizeof(AIVehicleGunTask);
    default: return 0;
  }
}

BTNode* AIVehicleTasks_CreateAt(uint32_t type, void* memory, AIVehicleBrain* brain, bool* handled) {
  *handled = true;
  switch (type) {
    case kAIVehicleDriveTask:
      // The drive task of AIVehicleTasks_DriveKind's kind, once the route
      // driving is built; until then none.
      return nullptr;
    case 6: case 7: case 8: case 9:
      // Soldier tasks a vehicle never runs: none, and not the engine's.
      return nullptr;
    case kAIVehicleGunTask:
      return memory ? new (memory) AIVehicleGunTask(brain, type, brain) : nullptr;
    case 1022: case 1024: case 1033:
      return nullptr;
    default:
      *handled = false;
      return nullptr;
  }
}
