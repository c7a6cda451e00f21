// The anamorphic flare block: a streak sprite drawn at a light source. Light
// shafts and the containers' light blocks carry it in their streams; the
// flare renderer reads the numbers unchanged.
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"
#include "foundation/math/vec.h"

class ChunkReader;
using ChunkWriter = ChunkReader;

struct AnamorphicFlare {
  uint32_t enabled = 0;
  uint32_t textureHash = 0;  // the owner gives it the flare texture's slot
  String textureName;
  float values[6] = {100.0f, 10.0f, 1500.0f, 500.0f, 0.75f, 1.0f};
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t flicker = 1;       // non-zero: the mask blur pulses
  float flickerSpeed = 3.0f;  // the pulse's rate (4 has no period)
  float maxDistance = 50.0f;
  Vec3 offset{0, 0, 0};
  float depthBias = 0.0f;  // added to scene depths in the visibility test
};

void AnamorphicFlare_Init(AnamorphicFlare* flare);
// The fields in order, the name as a chunk string; withLast false leaves out
// the final float, the depth bias (the older form of the block).
bool AnamorphicFlare_Write(const AnamorphicFlare& flare, ChunkWriter* writer, bool withLast = true);
// False, the flare unchanged, when the stream ran out.
bool AnamorphicFlare_Read(AnamorphicFlare* flare, ChunkReader* reader, bool withLast = true);
