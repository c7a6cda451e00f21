// Atlas rectangles from "WKXT" chunks: named rectangles of an atlas texture
// in texture coordinates, looked up by the name hash of the rectangle (the
// GUI and the HUD draw from them). 64 buckets.
//
// "WKXT" (20-byte header, extra word n = rectangle count, v = version):
//   padded string atlas name; v >= 2: u32 texture hash (else the name's
//   hash without extension); n x {f32 u0, v0, u1, v1, width, height}
//   (v < 3: half a texel is subtracted from each coordinate); then v < 2: a
//   padded name whose hash is the key; v >= 2: a padded string (dropped)
//   and u32 key.
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"

class ChunkReader;
struct ChunkHeader;

struct WkxtRecord {
  String textureName;
  int32_t slot;  // -1 when unknown
  float u0, v0, u1, v1;
  float width, height;  // texels
  uint32_t key;
  uint32_t textureHash;
  int32_t group;
  uint8_t active;
};

void WkxtTable_Init();
const WkxtRecord* WkxtTable_Find(uint32_t key);
// False when a record of the key exists; else stores a copy with the
// current texture group, active.
bool WkxtRecord_Add(const WkxtRecord& record);
uint32_t WkxtTable_Count();
// Removes the records of `group` and above, releasing their textures unless
// a remaining record uses the same slot.
void WkxtTable_ReleaseGroups(int32_t group);
bool Wkxt_ReadChunk(const ChunkHeader& header, ChunkReader* stream);
