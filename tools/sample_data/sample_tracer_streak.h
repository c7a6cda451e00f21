// The tracer's streak: a thin bright ribbon laid along the bullet's path,
// its own texture bright along the ribbon's length and fading across it, so
// that it shows whole whatever the path's length.
#pragma once
#include <cstdint>

class ChunkBuilder;

// Writes the streak's texture and trail definition (level data, before the
// tracer's template) and returns the trail definition's hash.
uint32_t SampleTracerStreak_Write(ChunkBuilder& b);
// The throw arc's line (after the streak, whose texture it takes): a thin
// cyan ribbon through the points the thrown item predicts; returns its
// trail definition's hash.
uint32_t SampleTracerStreak_WriteThrowArc(ChunkBuilder& b);
