// A shoot-at point (class 32796) as the AI's gunners read it through the
// game entity service: its two activity bytes, position, whether it names a
// target entity or targets the player, and the target's id (999: none).
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

constexpr uint32_t kShootAtPointClass = 32796;

struct ShootAtView {
  uint32_t id = 999;
  uint8_t state[2] = {0, 0};
  Vec3 position{0, 0, 0};
  uint8_t hasTarget = 0;
  uint8_t targetsPlayer = 0;
  uint32_t target = 999;
};
