// The sample level's signal beacon: a tall orange flame rising from the
// yard's floor behind the player's start, its effect stepped on
// the drawing thread (the template's direct flag) rather than by the
// effect workers.
#pragma once
#include <cstdint>

class ChunkBuilder;

constexpr uint32_t kSampleBeaconEntity = 7845;
// Where the flame rises from (the level's y grows downwards).
constexpr float kSampleBeaconX = -6.0f, kSampleBeaconZ = -12.0f;

// The flame's particle and emitter definitions and its template "sample
// beacon" (after the spark texture it names).
void SampleBeacon_Records(ChunkBuilder& b);
// The placed effect that plays it.
void SampleBeacon_Level(ChunkBuilder& b);
