// Chunk handlers of animations: "HANM" (keyframed tracks), "HCAN"
// (compressed tracks the animation system decodes) and "HSND" (sound events
// of an animation or a skinned model). Counts are checked against the chunk
// before anything is allocated; an animation is published (registry and tag
// index) only once its whole chunk was read.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/angle.h"
#include "foundation/math/mat44.h"
#include "foundation/math/quat.h"

struct ChunkHeader;
class ChunkReader;

bool AnimationChunk_Load(const ChunkHeader& header, ChunkReader* reader);
bool CompressedAnimationChunk_Load(const ChunkHeader& header, ChunkReader* reader);
bool AnimSoundChunk_Load(const ChunkHeader& header, ChunkReader* reader);

// An old compressed rotation word ("HCAN" below version 5).
Quat OldCompressedRotation_Decode(uint32_t word);

constexpr uint32_t kAnimationMaxVersion = 22;
constexpr uint32_t kCompressedAnimationMaxVersion = 11;
constexpr uint32_t kAnimSoundMaxVersion = 6;
