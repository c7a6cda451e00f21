// The sample game's sound bank "Sounds\GmSnd.ovx": generated waves, their
// sample leaves and the definitions the sample level names (the rifle's
// shot, the dropped crate's landing) and the options page's previews.
#pragma once
#include <cstdint>
#include <vector>

// The rifle's shot: the name whose hash the weapon's shot-sound word holds.
constexpr const char* kSampleGunshotSound = "sample gunshot";
// A trap's blast: the sound of the blast effect's template.
constexpr const char* kSampleTrapBlastSound = "sample trap blast";

// The sound ids the Audio options page's effects and music sliders preview.
constexpr uint32_t kSampleSfxPreviewSound = 0xD5862C6Au;
constexpr uint32_t kSampleMusicPreviewSound = 0x8C5EF8CAu;

std::vector<uint8_t> SampleSounds_GameSoundFile();
// The gunshot's wave: 0.4 s of decaying noise, 48 kHz mono.
std::vector<uint8_t> SampleSounds_GunshotWave();
// The falling crate's landing: a quarter second of a low knock.
std::vector<uint8_t> SampleSounds_ThudWave();
// A trap's blast: 0.8 s of a low roar of noise, 48 kHz mono.
std::vector<uint8_t> SampleSounds_BlastWave();
