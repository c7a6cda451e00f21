// Writer of the game's pickup record (class 92): a version word, the engine
// pickup block, the game entity record and the class words each stored
// version (0 to 5) carries, and of a pickup definition for a blueprint of
// the pickup category, for tests, sample levels and fuzz seeds.
//
//   GamePickupWriterRecord r; r.version = 1; r.kind = 2;
//   std::vector<uint8_t> body = GamePickupWriter_Record(r);
#pragma once
#include <cstdint>
#include <vector>

#include "tools/blueprint_writer.h"
#include "tools/character_writer.h"
#include "tools/lift_pickup_writer.h"

struct GamePickupWriterRecord {
  uint32_t version = 5;
  PickupBlockRecord pickup;
  GameEntityWriterBlock entity;
  uint32_t weaponKey = 0, itemKey = 0, ammoKey = 0;
  int32_t kind = 0, valueA = 0, valueB = 0, quantity = 0;
  uint32_t ownerId = 999;          // from version 5
  int32_t collectibleIndex = -1;   // from version 3
  float spawnTime = 0.0f;          // from version 2
  uint32_t altPickupSound = 0;     // from version 1
  uint32_t pickupSound = 0;
};
std::vector<uint8_t> GamePickupWriter_Record(const GamePickupWriterRecord& record, uint32_t streamOffset = 0);

// A pickup definition: kind, the granted keys, quantity and its bounds.
struct GamePickupWriterDefinition {
  uint32_t key = 0;
  int32_t kind = 2;
  uint32_t weaponKey = 0, itemKey = 0, ammoKey = 0;
  int32_t quantity = 0;
  bool hasBounds = false;
  int32_t quantityLow = 1, quantityHigh = 1;
  std::vector<AttribWriterEntry> extra;  // further entries as they stand
};
// The pickup category's blueprint (0xdd8c4577) with these definitions.
BlueprintWriterBlueprint GamePickupWriter_Definitions(const std::vector<GamePickupWriterDefinition>& definitions);

// Seeds of the objects fuzz target's pickup half: a selector byte (3 a
// saved record, 4 a state message 153 for the body, 5 a state record 152
// for the body) and the bytes.
std::vector<std::vector<uint8_t>> GamePickupWriter_FuzzSeeds();
