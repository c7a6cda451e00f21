// The material-row resource (typed render resource kind 12, version 2):
// rows of 1,024 floats (256 texels of four channels) that fill the next
// free rows of the materials texture.
#pragma once
#include <cstdint>

class ChunkReader;

constexpr uint32_t kMaterialRowsVersion = 2;
constexpr uint32_t kMaterialRowValues = 1024;

// One value of a row: 0..2 onto the full 16 bits.
uint16_t MaterialRows_Quantise(float v);
// False (nothing uploaded, the next free row unchanged) for another
// version, without the renderer or the materials texture, when the rows do
// not fit the resource's `bytes`, or when they would pass the texture's
// last row.
bool MaterialRows_Load(uint32_t version, ChunkReader* r, uint32_t bytes);
