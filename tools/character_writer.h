// Writer of the game entity record (versions 1 to 9), the Character's class
// data (versions 3 to 27) and the loadout block (versions 0 to 4 and
// beyond, for refusal tests), for tests, sample levels and fuzz seeds.
//
//   CharacterWriterBlock c; c.version = 17; c.stateFlags = 0x2011;
//   std::vector<uint8_t> body = CharacterWriter_Block(c);
//   TableChunkWriter_Entity(b, 0, guid, 32769, body);
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/physical_object_writer.h"

struct GameEntityWriterBlock {
  uint32_t version = 9;
  PhysicalObjectWriterBlock physical;
  uint32_t gameFlags = 0;
  uint32_t contactDefinitionKey = 0;  // from version 2
  uint32_t contactTableKey = 0;
  uint32_t faction = 0x6DEE1DC7u;     // from version 3
  uint32_t scriptValue = 0;           // from version 5
  uint32_t lastAttacker = 999;        // from version 7
  uint8_t tagged = 0;                 // from version 6
  uint32_t carriedId = 999;           // from version 9
};
// streamOffset: where the record starts in its stream (the physical-object
// block inside pads by stream position).
std::vector<uint8_t> GameEntityWriter_Block(const GameEntityWriterBlock& block, uint32_t streamOffset = 0);

struct LoadoutWriterBlock {
  uint32_t version = 4;
  uint32_t blueprintKey = 0;
  uint32_t weapons[4] = {0, 0, 0, 0};
  uint32_t extraItem = 0;
  uint8_t explicitChoice = 0;
  std::vector<std::pair<int32_t, int32_t>> items;  // {id, count}
  int64_t countOverride = -1;                      // a stored count other than items.size()
};
std::vector<uint8_t> LoadoutWriter_Block(const LoadoutWriterBlock& block);

struct CharacterWriterBlock {
  uint32_t version = 27;
  GameEntityWriterBlock entity;  // first, or last for versions 6 to 10
  uint32_t stateFlags = 0x2001u;
  uint32_t playerInfoId = 999;   // from version 5
  uint32_t activeMask = 0;
  float homePosition[3] = {0, 0, 0};                    // from version 7
  float homeOrientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  uint32_t deadPoseAnim = 0xC54190CBu;                  // from version 8
  uint8_t holderPresent = 0;                            // version 9
  std::vector<uint8_t> holderBlock = {0, 0, 0, 0};      // the empty holder
  uint32_t squadId = 999;                               // from version 12
  uint32_t linkedNodeId = 999;                          // from version 14
  LoadoutWriterBlock loadout;                           // from version 16
  uint32_t postureType = 2;                             // from version 17
  uint32_t vehicleId = 999;                             // from version 18
  uint32_t spawnerId = 999;                             // from version 19
  uint32_t seatFlags = 0;                               // from version 22
  uint8_t homeFromBody = 0;                             // from version 24
  uint8_t deathAnnounced = 0;                           // from version 25
  uint32_t partnerId = 999, carrierId = 999;            // from version 26
  uint32_t seatVehicleId = 999;                         // version 27
};
std::vector<uint8_t> CharacterWriter_Block(const CharacterWriterBlock& block);

// Seeds of the fuzz targets: "character", "game_entity", "loadout" and
// "body_state" (a u32 byte count and state bits).
std::vector<std::vector<uint8_t>> CharacterWriter_FuzzSeeds(const char* kind);
