// Writer of the turret's state stream (message 153's payload): the
// game-entity state bits with their byte count, the two arcs, the mount
// position, the weapon holder's state with its byte count and the entity's
// physics handle id. For tests and the turret_state_fuzz seeds; counts are
// written as given.
//
//   TurretStateWriter w; w.yawArc = 1.0f;
//   std::vector<uint8_t> payload = TurretWriter_State(w);
#pragma once
#include <cstdint>
#include <vector>

struct TurretStateWriter {
  std::vector<uint8_t> bits;  // the game-entity state bits
  int64_t bitCountOverride = -1;
  float yawArc = 1.5707964f, pitchArc = 0.5235988f;
  float mountPosition[3] = {0, 0, 0};
  std::vector<uint8_t> holder;  // the weapon holder's state
  int64_t holderCountOverride = -1;
  int32_t handleId = -1;
};

std::vector<uint8_t> TurretWriter_State(const TurretStateWriter& w);
// Seeds of turret_state_fuzz: a selector byte (0: the state 153 to a new
// body, 1: a message 152 to a body that read one), then the payload.
std::vector<std::vector<uint8_t>> TurretWriter_FuzzSeeds();
