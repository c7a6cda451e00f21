// The wind-blown drift: a placed effect whose pale cyan motes ride the
// level's wind (+x) for three seconds, from a place left of the player's
// first view into it; the emitter's bounds, grown by the wind's extent, reach
// the view, so it is drawn although its own place lies outside.
#pragma once
#include <cstdint>

class ChunkBuilder;

constexpr uint32_t kSampleWindDriftEntity = 7846;
// Where the motes are born (x, height above the floor, z).
constexpr float kSampleWindDriftX = -22.0f, kSampleWindDriftHeight = 1.5f, kSampleWindDriftZ = 12.0f;

// The particle, emitter and template records and the placed effect (level
// data).
void SampleWindDrift_Write(ChunkBuilder& b);
