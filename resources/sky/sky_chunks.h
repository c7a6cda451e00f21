// The sky settings of a level: one "SKYB" chunk or, in newer files, one
// "SKYS" chunk (both with a 28-byte header) fill the SkyState that the sky
// renderer draws from: eight name slots, the enable flag, the sky colour,
// the sky byte and, for "SKYS" from version 13, the sky settings block.
// The renderer resets the state (SkyState_Reset) with its own reset.
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"

class ChunkReader;
struct ChunkHeader;

constexpr uint32_t kSkyNameSlots = 8;

// The "SKYS" settings block as stored (groups of three, six, four bytes,
// six, two bytes, two, two and six values, then the sky switch).
struct SkySettingsBlock {
  uint32_t group1[3];
  uint32_t group2[6];
  uint8_t group3[4];
  uint32_t group4[6];
  uint8_t group5[2];
  uint32_t group6[2];
  uint32_t group7[2];
  uint32_t group8[6];
};

struct SkyState {
  String names[kSkyNameSlots];  // SkyNameSlots
  bool enabled = true;
  float colour[3] = {255.0f, 255.0f, 255.0f};
  uint8_t skyByte = 0;
  uint8_t skySwitch = 0;
  bool hasSettings = false;  // a "SKYS" block was read
  SkySettingsBlock settings{};
};

SkyState* Sky_State();
// The renderer's reset: empty slots and the defaults above.
void SkyState_Reset();

// Names a chunk version stores: 6 (v2), 7 (v3, v4), 8 (v5 to v14), else 0.
uint32_t Sky_NameCount(uint32_t version);

// "SKYB" and "SKYS". False when the chunk ends early (the state then holds
// what was read before).
bool SkyChunk_Load(const ChunkHeader& header, ChunkReader* stream);
bool SkySettingsChunk_Load(const ChunkHeader& header, ChunkReader* stream);
