// Writer of the trap record (class 32781) and the trip mine's (32789): a
// version word, the game entity record and the trap's fields in the form
// of each stored version (0 has a word more after the outer radius), for
// tests, sample levels and fuzz seeds.
//
//   TrapWriterRecord r; r.box[1] = 1.0f; r.armingDelay = 0.5f;
//   std::vector<uint8_t> body = TrapWriter_Record(r);
#pragma once
#include <cstdint>
#include <vector>

#include "tools/character_writer.h"

struct TrapWriterRecord {
  uint32_t version = 1;
  GameEntityWriterBlock entity;
  uint32_t owner = 999;
  uint32_t blastEffectKey = 0;
  uint32_t damageKind = 0;
  float box[6] = {0, 0, 0, 0, 0, 0};  // minX, maxX, minY, maxY, minZ, maxZ
  uint8_t hittable = 1, hasBox = 0, triggered = 0;
  float innerRadius = 0.0f, outerRadius = 0.0f;
  uint32_t version0Word = 0;  // the extra word of a version 0 record
  float blastDamage = 0.0f, armStartTime = 0.0f, armingDelay = 0.0f;
  uint32_t destroyerPlayerId = 999;
  int32_t mode = 3;
};
// streamOffset: where the record starts in its stream.
std::vector<uint8_t> TrapWriter_Record(const TrapWriterRecord& record, uint32_t streamOffset = 0);
