// The shapes of emitter spawn volumes: a random point inside (or, with the
// Surface flag, on) each shape, and each shape's volume, surface area and
// extent around the emitter. Emitters scale their rate and particle limit
// by the area or the volume, and bound the effect by the extent.
//
//   Vec3 p = FxTarget_SamplePoint(entry.spawnVolume, Random_ForThisThread());
//   float perVolume = rate * FxTarget_Volume(entry.spawnVolume);
//
// Points are relative to the emitter and not yet turned by its rotation
// (the Oriented flag is the emitter's to apply).
#pragma once
#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"
#include "resources/effects/fx_target.h"

struct Random;

// Draws points in the cube [-1, 1]^3 until the squared length is at most 1.
Vec3 Random_PointInBall(Random* generator);

// A random point by kind; the origin for a point (kind 0 or outside 1..5).
// Draws from `generator` (the calling thread's when null).
Vec3 FxTarget_SamplePoint(const FxTarget& target, Random* generator);
float FxTarget_Volume(const FxTarget& target);
float FxTarget_Area(const FxTarget& target);
// The box around the emitter the shape spans; false (box untouched) for a
// point, which spans nothing.
bool FxTarget_Extent(const FxTarget& target, Aabb* box);
