// Writers of the sound data chunks ("RVBP", "ADSP", "SDSM", "SDEV", "SDMX",
// "SDPH") and of the dialogue and music chunks ("DLEV", "DLET", "DLLT",
// "DLLN", "DYMU", "DYMC") in the layout of each version, for tests, fuzz
// seeds and sample data. Blocks in the audio system's own format (DSP
// blocks, master and global effects, cues, graphs, message scripts, volumes)
// are written as opaque words the tests' doubles read back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ChunkBuilder;

struct ReverbWriterPreset {
  std::string name;
  uint32_t words[11] = {};
};
void ReverbPresetWriter_Write(ChunkBuilder& b, const std::vector<ReverbWriterPreset>& presets,
                              int64_t storedCount = -1);

struct SoundSampleWriter {
  uint32_t version = 6;  // 0..6
  std::string name = "sample";
  uint32_t wordA = 0;
  float factors[3] = {0.1f, 0.9f, 0.7f};  // lost, pitch, volume
  bool flag1 = false;
  uint32_t skippedPairs = 0;
  uint32_t wordB = 0;
  bool flag2 = false;
};
void SoundSampleWriter_Write(ChunkBuilder& b, const SoundSampleWriter& s);

struct SoundDefWriter {
  uint32_t version = 22;  // 8..22
  std::string name = "def";
  uint32_t id = 0;  // stored from version 15
  uint32_t words[23] = {};  // definition words 1..22
  uint32_t kind = 0;
  uint32_t kindWords[6] = {};
  uint32_t flags = 0;  // as stored (old layout before version 20)
  bool looped = false;
  uint32_t mode = 0;  // before version 20
  float rangeStart = 0.0f, rangeEnd = 10.0f;
  std::vector<std::pair<uint32_t, uint32_t>> members;  // id, kind
  int64_t storedMemberCount = -1;
  std::string category = "master";
  float maxDistance = 50.0f;
  uint32_t maxVoices = 0;
  uint32_t voiceGroup = 0;
  uint8_t byte1 = 0;
  uint32_t stealPolicy = 0;
  uint32_t w21 = 0, w22 = 0;
  // When flags bit 7 (old bit 8): from version 21 a sound curve of
  // `curvePoints` (none given: the points (i, curve[i])); before, an engine
  // curve of `curveKeys` (value, time pairs; none given: constant curve[0]).
  float curve[8] = {};
  std::vector<std::pair<float, float>> curvePoints;
  std::vector<float> curveKeys;
  uint32_t modeWords[3] = {};  // version 20 and later
  float minRetrigger = 0.0f;
};
void SoundDefWriter_Write(ChunkBuilder& b, const SoundDefWriter& d);

struct SoundMixerWriterCategory {
  std::string name, parent;
  uint32_t words[3] = {};  // volume (a float's bits) and the two values the mixer does not keep
  uint8_t flags[7] = {1, 0, 1, 1, 0, 1, 0};  // not kept, mute, solo, ignores pause, muffling, doppler, obstruction
  float reverbSend = 0.5f;       // version 3 and later (a byte before 13)
  float environmentSend = 3.0f;  // version 7 and later (a byte before 13)
};
// One category setting of a snapshot.
struct SoundMixerWriterEntry {
  std::string category;  // stored as its name hash
  float volume = 1.0f;
  uint8_t mute = 0, solo = 0, ignoresPause = 0;
  float reverbSend = 1.0f, environmentSend = 1.0f;
};
struct SoundMixerWriterSnapshot {
  std::string name = "snap";
  uint32_t word = 0;
  uint32_t entries = 1;  // fixed entries written when `list` is empty
  std::vector<SoundMixerWriterEntry> list;
  uint8_t priority = 1;  // version 2 and later
  float fadeIn = 1.0f, fadeOut = 1.0f, duration = 0.0f;
  uint32_t environmentChain = 4;  // version 6 and later
  uint8_t ducking = 1;            // version 11 and later
};
struct SoundMixerWriter {
  uint32_t version = 14;  // 0..14
  uint32_t word = 0;
  float master[4] = {1, 2, 3, 4};  // version 9 and later: four floats (the test double's format)
  // The game's format instead: the master effect as a type-7 block and, from
  // version 10, the ducking set as a type-4 block {flag, threshold, ratio,
  // attack ms, release ms, key gain}, each in its stream layout.
  bool effectBlocks = false;
  float ducking[6] = {0.0f, 1.0f, 0.0f, 1.0f, 500.0f, 1.0f};
  std::vector<SoundMixerWriterCategory> categories;
  std::vector<SoundMixerWriterSnapshot> snapshots;
  uint32_t globals[4] = {};
};
void SoundMixerWriter_Write(ChunkBuilder& b, const SoundMixerWriter& m);

struct PhononWriter {
  uint32_t guid = 0;
  uint32_t soundId = 0;
  uint32_t flags = 0;  // version 4 and later; earlier spread over bytes
  float position[3] = {};
  float orientation[4] = {0, 0, 0, 1};
  float minDistance = 0.0f;
  float maxDistance = 2.0f;
  float innerExtents[3] = {};
  float outerExtents[3] = {3, 4, 0};
  float triggerRadius = 0.0f;
  float triggerBox[6] = {};
  float keepRange = 0.0f;       // version 4 and later
  float zoneFalloff = 0.0f;     // version 6 and later
  float repeatInterval = 0.0f;  // version 7
  uint32_t volumeWord = 0x766F6C31u;  // version 2 and later: one word the test double reads
};
// "SDPH" with header flags; records in the layout of the version.
void PhononWriter_Write(ChunkBuilder& b, uint32_t version, uint32_t headerFlags, const std::vector<PhononWriter>& e,
                        int64_t storedCount = -1);

// ---- dialogue and music ----------------------------------------------------------

struct DialogueEventWriter {
  uint32_t version = 9;  // 0..9
  std::string name = "event";
  uint32_t kind = 0, word2 = 0;
  uint8_t byte1 = 100, byte2 = 100;
  bool flag = false;
  uint32_t scripts = 0;  // versions 1..6: opaque one-word scripts
  std::vector<uint32_t> lines;  // line ids
  int64_t storedLineCount = -1;
  uint32_t soundId = 0;  // version 6 and later
  uint32_t word3 = 0, word4 = 0;
};
void DialogueEventWriter_Write(ChunkBuilder& b, const DialogueEventWriter& e);

struct DialogueSettingsWriter {
  uint32_t version = 2;  // "DLET" 0..2, "DLLT" 0..9
  std::string name = "settings", second = "other";
  uint32_t words[11] = {};
  uint8_t bits[3] = {};  // "DLLT" 0..6: the three flag bytes of word 5
  bool first = false, secondFlag = false;
};
void DialogueSettingsWriter_Write(ChunkBuilder& b, const DialogueSettingsWriter& s);
void DialogueSettingsLegacyWriter_Write(ChunkBuilder& b, const DialogueSettingsWriter& s);

struct DialogueLineWriter {
  uint32_t version = 4;  // 0..4
  std::string name = "line";
  uint32_t word1 = 0, soundId = 0, waveId = 0;
  bool flag = false;
  uint32_t word3 = 0, word4 = 0, word5 = 0;
  std::u16string subtitle;
  int64_t storedLength = -1;
};
void DialogueLineWriter_Write(ChunkBuilder& b, const DialogueLineWriter& l);

struct MusicStateWriter {
  uint32_t version = 11;  // its own version word
  std::string name = "state";
  std::vector<std::string> layers;
  uint32_t words[8] = {};
  uint32_t modes[4] = {};  // stored order: modes 3, 4, 1, 2
  bool flag = false;
  uint32_t nameHashWord = 0;
  std::vector<float> volumes;  // per layer
};
void MusicStateWriter_Write(ChunkBuilder& b, const MusicStateWriter& s);
struct MusicWriter {
  uint32_t version = 2;
  std::vector<std::string> names;
  std::vector<MusicStateWriter> states;
  uint32_t cues = 0;  // opaque one-word cues
  std::vector<std::vector<uint8_t>> cueRecords;  // when not empty: these records instead
  std::vector<std::pair<uint32_t, uint32_t>> graphs;  // "DYMC" 2+: id, word w (0: an opaque graph word follows)
  // When not empty, in place of `graphs`: zone ids with whole graph records.
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> graphRecords;
};
void MusicWriter_Write(ChunkBuilder& b, const char* tag4, const MusicWriter& m);

// Seeds of fuzz_sound_chunks_fuzz: chunk files with every sound, dialogue
// and music chunk.
std::vector<std::vector<uint8_t>> SoundChunkWriter_FuzzSeeds();
