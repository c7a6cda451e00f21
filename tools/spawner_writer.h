// Writer of the "ENTI" bodies of the game's spawners: the spawn point
// (class 90, marker version 1002) and spawn controller (class 89, 1006),
// each the engine record followed by the game's fields. For tests and the
// sample level.
//
//   SpawnerWriterController c; c.anchorPoint = 7400;
//   std::vector<uint8_t> body = SpawnerWriter_Controller(c);
#pragma once
#include <cstdint>
#include <vector>

#include "tools/engine_class_writer.h"

struct SpawnerWriterPoint {
  EngineClassWriterSpawnPoint engine;
  uint32_t squad = 999, anchorPoint = 999;
};

struct SpawnerWriterController {
  EngineClassWriterSpawnController engine;
  uint32_t squad = 999, anchorPoint = 999;
  int32_t altMaxInPlay = 3, altMaxToSpawn = 6, altBatch = 1;
  uint8_t useAlternateCounts = 0;
  float minPause = 0.0f, maxPause = 0.0f, pauseLeft = 0.0f;
  uint8_t checkAllPlayers = 0;
};

std::vector<uint8_t> SpawnerWriter_Point(const SpawnerWriterPoint& p);
std::vector<uint8_t> SpawnerWriter_Controller(const SpawnerWriterController& c);
