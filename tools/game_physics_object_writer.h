// Writer of the game's physics object record (class 7): a version word, the
// physics block, the game entity record and the class fields in the form of
// each stored version (0 to 6, and beyond for the newer-reader case), for
// tests, sample levels and fuzz seeds.
//
//   GamePhysicsObjectWriterRecord r; r.version = 4; r.surfaceB = 7;
//   std::vector<uint8_t> body = GamePhysicsObjectWriter_Record(r);
#pragma once
#include <cstdint>
#include <vector>

#include "tools/character_writer.h"

struct GamePhysicsObjectWriterRecord {
  uint32_t version = 6;
  PhysicsObjectWriterBlock physics;
  GameEntityWriterBlock entity;
  // Versions 1 to 4 store A (and B in 4) as words: the values are written
  // as they stand.
  uint32_t surfaceA = 0;
  uint32_t surfaceB = 0;
  uint8_t destroyWhenBroken = 1;
  uint8_t aiPointOfInterest = 0;
  uint8_t surfaceC = 1;
};
// streamOffset: where the record starts in its stream.
std::vector<uint8_t> GamePhysicsObjectWriter_Record(const GamePhysicsObjectWriterRecord& record,
                                                    uint32_t streamOffset = 0);

// Seeds of the objects fuzz target: a selector byte (0 a saved record, 1 a
// state message 153 for the body, 2 a state record 152 for the body) and
// the bytes.
std::vector<std::vector<uint8_t>> GamePhysicsObjectWriter_FuzzSeeds();
