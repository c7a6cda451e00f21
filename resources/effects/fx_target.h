// The spawn volume of an emitter: the shape in (or on) which a particle
// emitter places new particles, relative to the emitter. Every entry of an
// effect template carries one, and so does a placed particle effect, whose
// loader, saver and replication use the forms here.
//
//   FxTarget t;                       // kind 0: a point at the emitter
//   t.kind = kFxTargetSphere;  t.values[0] = 2.0f;  t.flags = kFxTargetSurface;
//   FxTarget_Write(t, w);              // chunk form: kind, flags, the kind's floats
//   FxTarget_WritePacked(t, w);        // network form: kind, n, n bytes of bits
//
// Sampling, volume, area and extent are the particle emitters' (see
// render/effects/particles/fx_target_shape.h).
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;

enum FxTargetKind : uint32_t {
  kFxTargetPoint = 0,  // and every kind outside 1..5
  kFxTargetBox = 1,              // min x, max x, min y, max y, min z, max z
  kFxTargetSphere = 2,           // radius
  kFxTargetEllipsoid = 3,        // radii along x, y, z
  kFxTargetRingTorus = 4,        // ring radius R, tube radius r (ring in the x-y plane)
  kFxTargetEllipticalTorus = 5,  // semi-axes a (x) and b (y), tube radius r
};

// Flag bits.
constexpr uint32_t kFxTargetSurface = 0x1;   // points on the surface instead of inside
constexpr uint32_t kFxTargetOriented = 0x2;  // turned by the emitter's rotation

// 32 bytes, copied as a whole between template entry, entity and emitter.
// Values a kind does not use stay as read.
struct FxTarget {
  uint32_t kind = 0;
  float values[6] = {};
  uint32_t flags = 0;
};
static_assert(sizeof(FxTarget) == 32, "the spawn volume is 32 bytes");

// The number of values a kind carries in both forms (0 for a point).
uint32_t FxTarget_ValueCount(uint32_t kind);

// Longest bit block of the network form: two flag bits and six packed
// floats of at most 23 bits.
constexpr uint32_t kFxTargetPackedBytes = 18;

// Chunk form: u32 kind, u32 flags, then the kind's values as floats. False
// when the stream ran out.
bool FxTarget_Read(FxTarget* target, ChunkReader* r);
bool FxTarget_Write(const FxTarget& target, ChunkWriter* w);
// Network form: u32 kind, u32 byte count n, n bytes of bits (Surface,
// Oriented, then the kind's values as packed floats). Reading sets the kind;
// n = 0 leaves flags and values as they were. False, the target unchanged,
// for a block longer than what is left or than kFxTargetPackedBytes.
bool FxTarget_WritePacked(const FxTarget& target, ChunkWriter* w);
bool FxTarget_ReadPacked(FxTarget* target, ChunkReader* r);
