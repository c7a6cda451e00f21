// Writer of the 80-byte replicated object state (message 152 payload) by
// field, little-endian: fixtures and fuzz seeds of the state application.
//
//   ObjectStateWriterRecord r;
//   r.position[0] = 4.0f;
//   r.stateFlags = 0x2;
//   std::vector<uint8_t> bytes = ObjectStateWriter_Bytes(r);
#pragma once
#include <cstdint>
#include <vector>

struct ObjectStateWriterRecord {
  float rotation[4] = {0, 0, 0, 1};
  float position[3] = {0, 0, 0};
  float health = 1.0f;
  uint32_t models[3] = {0, 0, 0};
  uint32_t animId = 0;
  uint32_t animFlags = 0;
  float elapsed = 0.0f;
  float animEnd = 1.0f;
  uint32_t stateFlags = 0;
  uint32_t parent = 999;
  uint32_t parentBone = 0;
  uint32_t blueprint = 0;
  uint16_t texSpeedPercent = 100;
  uint8_t texIndex = 0;
};

std::vector<uint8_t> ObjectStateWriter_Bytes(const ObjectStateWriterRecord& record);
// Seeds of the state fuzz target: a selector byte, then records of 80 bytes.
std::vector<std::vector<uint8_t>> ObjectStateWriter_FuzzSeeds();
