// The AI vehicle brain: the behaviour-tree instance that drives and fires
// an AI vehicle. Its gun tasks read the forced shoot-at markers, the fire
// pauses and the targeting memories held here; its drive task hands the
// driving to a movement child with the drive flag.
#pragma once
#include <cstdint>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/behaviour/core/bt_instance.h"

class AIVehicleBrain : public BTInstance {
 public:
  explicit AIVehicleBrain(BTOwner* owner) : BTInstance(owner) {}

  // Shoot-at markers that override the targeting (999: none): the main and
  // second guns', the machine gun's.
  uint32_t forcedTargetId = 999;
  uint32_t forcedMgTargetId = 999;
  // The pause before each main-gun shot lies in [min, max) seconds.
  float minFirePause = 0.0f;
  float maxFirePause = 0.0f;
  // The targeting's current target memory and the machine gun's (source
  // 999: none; kind 1 a seen target).
  AIPerceptionMemory target;
  AIPerceptionMemory mgTarget;
  // Set when the targeting chose another target; the gun tasks clear it
  // once they announced the new one.
  uint8_t targetChanged = 0;
  // The drive flag the movement child (kind 5) of a tank's drive task gets.
  uint8_t driveFlag = 1;
};
