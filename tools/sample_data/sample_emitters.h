// The sample level's placed emitter: a generator's hum in the yard (a
// looped definition of a resident wave) heard within 20 m of it, switched
// off as the level loads and switched on by its sound controller, which a
// one-shot timer activates 12 s into the level; and the yard's reverb
// zone with its preset.
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

constexpr uint32_t kSamplePhonon = 7980;
constexpr uint32_t kSamplePhononController = 7981;
constexpr uint32_t kSamplePhononTimer = 7982;

// Into the game's sound bank: the yard's reverb preset, the hum's wave,
// sample leaf and definition.
void SampleEmitters_WriteSounds(ChunkBuilder& b);
// The message script that activates the controller.
std::vector<uint8_t> SampleEmitters_ActivateScript();
// The level's "SDPH" and "RVBV" chunks, the controller and the timer that
// runs `script`.
void SampleEmitters_WriteLevel(ChunkBuilder& b, uint16_t script);
