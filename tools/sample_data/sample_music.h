// The sample level's music: one streamed track (a slow chord, 8 s, bars
// of 2 s, looping over its whole length), the music state that switches to
// it, and the dynamic music trigger that asks for the state once the level
// has begun; the wind of an ambience zone round the yard.
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

constexpr uint32_t kSampleMusicTrigger = 7995;
constexpr uint32_t kSampleMusicTimer = 7996;
constexpr const char* kSampleMusicState = "sample music yard";
// The yard's alert: the theme falls to 40% over two seconds from the next
// bar, and the mix snapshot "music alert" comes in half a second on; asked
// for by the music graph of zone 1, which a second dynamic music trigger
// selects 8 s into the level.
constexpr const char* kSampleMusicAlertState = "sample music alert";
constexpr uint32_t kSampleMusicZone = 1;
constexpr uint32_t kSampleMusicZoneTrigger = 7997;
constexpr uint32_t kSampleMusicZoneTimer = 7998;

// Into the game's sound bank: the track's stream and the music chunk.
void SampleMusic_WriteSounds(ChunkBuilder& b);
// The message script that triggers the music trigger, and the one that
// triggers the zone's trigger.
std::vector<uint8_t> SampleMusic_TriggerScript();
std::vector<uint8_t> SampleMusic_ZoneScript();
// The level's ambience: a wind zone round the yard.
void SampleMusic_WriteAmbience(ChunkBuilder& b);
// The music trigger and a one-shot timer that runs `script` 0.5 s in; the
// zone's trigger and its timer running `zoneScript`.
void SampleMusic_WriteLevel(ChunkBuilder& b, uint16_t script, uint16_t zoneScript);
// Seeds of the music state fuzz target.
std::vector<std::vector<uint8_t>> SampleMusic_FuzzSeeds();
