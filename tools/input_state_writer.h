// Writes the player controller's saved input state, the body of the
// checkpoint chunk "inpt": version, the two look-at switches, the look-at
// target and cone, the count of block flags and one byte per flag. The
// count and the flag bytes are written as given, so tests and fuzz seeds
// can make bodies that disagree with themselves.
//
//   InputStateRecord r;
//   r.flags.assign(80, 0);
//   std::vector<uint8_t> body = InputStateWriter_Body(r);
#pragma once
#include <cstdint>
#include <vector>

struct InputStateRecord {
  uint32_t version = 0;
  uint8_t lookAtOn = 0;
  uint8_t forcedScope = 0;
  uint32_t lookAtTarget = 999;
  float lookAtCone = 0.0f;
  int64_t count = -1;  // -1: the number of flags
  std::vector<uint8_t> flags;
};

std::vector<uint8_t> InputStateWriter_Body(const InputStateRecord& record);
// The body inside a chunk "inpt" of version 0 (no file header).
std::vector<uint8_t> InputStateWriter_Chunk(const InputStateRecord& record);
std::vector<std::vector<uint8_t>> InputStateWriter_FuzzSeeds();
