// A turret's level entity as the infantry squads read it through the
// vehicle service: its user (999 none), its position, whether it runs with
// health above 0, and the game time from which it may be manned again.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct TurretView {
  uint32_t id = 999;
  uint32_t user = 999;
  Vec3 position{0, 0, 0};
  bool running = false;
  float health = 0.0f;
  float reuseTime = 0.0f;
};
