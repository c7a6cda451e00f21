// Writers of the saved blocks of lifts (versions 2 to 4) and pickup
// entities (the pickup block of versions up to 1003, with or without the
// leading word), and the fuzz seeds of their readers.
//
//   ChunkBuilder b;
//   LiftBlockRecord lift;
//   lift.flags = 0x80;
//   LiftBlockWriter_Write(b, lift);
//   PickupBlockRecord pickup;
//   PickupBlockWriter_Write(b, pickup);
#pragma once
#include <cstdint>
#include <vector>

#include "tools/character_writer.h"

class ChunkBuilder;

struct LiftBlockRecord {
  uint32_t version = 4;  // 2: no sounds; other versions: the word alone
  uint32_t flags = 0;
  float pathTime = 0.0f;
  uint32_t spline = 999;
  uint32_t target = 999;
  uint32_t shapeKind = 0;
  uint32_t startSound = 0;
  uint32_t stopSound = 0;
};
void LiftBlockWriter_Write(ChunkBuilder& b, const LiftBlockRecord& record);

// The game's lift record (class 21): a leading word (written 0, read
// unchecked), the lift block, then the game entity record.
struct GameLiftWriterRecord {
  uint32_t leading = 0;
  LiftBlockRecord lift;
  GameEntityWriterBlock entity;
};
std::vector<uint8_t> GameLiftWriter_Record(const GameLiftWriterRecord& record);

struct PickupBlockRecord {
  uint32_t version = 1003;  // field 8 above 1001, field 9 from 1003
  float spawn[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float respawnTimer = 0.0f;
  float lifeTimer = 0.0f;
  int32_t value = 0;
  uint32_t flags = 0;
  int32_t respawnCount = 1;
  float destroyCountdown = 0.0f;
};
// The version word and the fields the version carries (a physical-object
// block, when the layout has one, is written by the caller before the
// fields: after the word from 1000, before it below 1000).
void PickupBlockWriter_WriteVersion(ChunkBuilder& b, const PickupBlockRecord& record);
void PickupBlockWriter_WriteFields(ChunkBuilder& b, const PickupBlockRecord& record);
inline void PickupBlockWriter_Write(ChunkBuilder& b, const PickupBlockRecord& record) {
  PickupBlockWriter_WriteVersion(b, record);
  PickupBlockWriter_WriteFields(b, record);
}

// Bare blocks (no chunk around them) of every version, and cut ones.
std::vector<std::vector<uint8_t>> LiftBlockWriter_FuzzSeeds();
std::vector<std::vector<uint8_t>> PickupBlockWriter_FuzzSeeds();
