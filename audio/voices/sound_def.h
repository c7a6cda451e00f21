// Sound definitions and sample leaves: the trees that voices play. A
// definition is a container of further definitions and samples with the
// random ranges, fades, distances, voice-limit group and admission gates of
// its sound; a sample leaf names a resident (or streamed) wave. Both live in
// resource registries keyed by id, so a resource context releases what only
// it loaded.
//
//   bool existed = false;
//   SoundDef* d = SoundDef_FindOrCreate("gun_shot", &existed, 0);
//   if (!existed) { d->maxDistance = 60; SoundDef_AddChild(d, nullptr, sample); }
//   ... Sound_Play(SoundDef_Find(id), nullptr, &where, 1.0f, owner);
#pragma once
#include <cstdint>

#include "foundation/time/random.h"
#include "resources/services/audio_service.h"

struct SoundDef;

struct SoundSample {
  uint32_t id = 0;
  uint32_t waveId = 0;
  float volume = 1.0f;
  float pitch = 1.0f;
  float maxPlayTime = 0.0f;  // seconds, 0 = none
  bool looping = false;
  bool streamed = false;
};

// One child of a container: a definition or a sample.
struct SoundChild {
  SoundDef* def = nullptr;
  SoundSample* sample = nullptr;
};

// Definition flags.
constexpr uint32_t kSoundDefLoop = 1u << 0;
constexpr uint32_t kSoundDefWaitForIntro = 1u << 6;
constexpr uint32_t kSoundDefUseCurve = 1u << 7;
constexpr uint32_t kSoundDefDistanceDelay = 1u << 8;
constexpr uint32_t kSoundDefDefaultFlags = 0x434;

// The landed record is its head: hash = id, maxDistance = audible range,
// groupMode = steal policy, groupLimit, groupKey.
struct SoundDef : AudioSoundDefinition {
  uint32_t kind = 2;
  SoundChild* children = nullptr;
  uint32_t childCount = 0;
  RandomSequence* shuffle = nullptr;
  uint32_t lastChild = 0;
  float panX = 0.5f, panY = 1.0f;
  float volumeMin = 1.0f, volumeMax = 1.0f, pitchMin = 1.0f, pitchMax = 1.0f;
  float delayMin = 0.0f, delayMax = 0.0f, durationMin = 0.0f, durationMax = 0.0f;
  float fadeIn = 0.0f, fadeOut = 0.1f;
  void* category = nullptr;  // its SoundCategory; null: the one of categoryHash
  // The category's name hash as loaded, found when the sound plays (the
  // definitions are read on the loader thread, the mixer is the main
  // thread's); none, or none of that hash: the master volume.
  uint32_t categoryHash = 0;
  uint32_t effectChain = 0;
  float* modulation = nullptr;  // kind 5: interval, volume glide, pitch glide (min, max each)
  uint32_t twoD = 0, panMode = 0, twoDOption = 0;
  float minDistance = 5.0f, maxDistance3D = 30.0f;
  SoundCurve* curve = nullptr;
  uint32_t stealPolicy = 1;
  float retrigger = 0.0f;
  float lastStartTime = 0.0f;
  bool everStarted = false;
  uint32_t refCount = 0;
  uint32_t stimulusKind = 0;
  uint8_t chance = 100;
  uint32_t flags = kSoundDefDefaultFlags;
  uint32_t introId = 0, endId = 0;
  uint32_t snapshotId = 0;
  float snapshotFade = 0.0f;

  SoundDef() : AudioSoundDefinition{0, false, 1e30f, 1, 0, 0} {}
  ~SoundDef();
  SoundDef(const SoundDef&) = delete;
  SoundDef& operator=(const SoundDef&) = delete;
};

// The play nodes' parameter block.
struct SoundParams {
  float panX = 0.5f, panY = 1.0f;
  void* category = nullptr;
  const SoundCurve* curve = nullptr;
  float volume = 1.0f, pitch = 1.0f, delay = 0.0f;
  uint32_t flags = 0xFE;  // bits 1..7
};

SoundDef* SoundDef_Find(uint32_t id);
SoundDef* SoundDef_FindOrCreate(const char* name, bool* existed, uint32_t hash);
SoundSample* SoundSample_Find(uint32_t id);
SoundSample* SoundSample_FindOrCreate(const char* name, bool* existed);
SoundSample* SoundSample_FindOrCreateHash(uint32_t hash, bool* existed);
void SoundDef_AddAlias(uint32_t aliasId, uint32_t targetId);
bool SoundDef_AddChild(SoundDef* def, SoundDef* childDef, SoundSample* sample);
void SoundDef_SetKind(SoundDef* def, uint32_t kind);
// The child a container of kinds 1 to 4 plays next (null without children).
const SoundChild* SoundDef_SelectChild(SoundDef* def);
void SoundDef_ApplyParams(const SoundDef* def, SoundParams* p);
void SoundSample_ApplyParams(const SoundSample* sample, SoundParams* p);
// The group limit (the definition's, else the default) and key.
uint32_t SoundDef_GroupLimit(const SoundDef* def);
uint32_t SoundDef_GroupKey(const SoundDef* def);
// The audio's own two-word generator: the sounds' draws (chance, ranges,
// choices, directions) leave the game's sequence as it is, so the game
// plays the same with sound and without.
Random* Sound_Random();
void Sound_SeedRandom(uint32_t s0, uint32_t s1);
// Play chance through the audio's generator.
bool SoundDef_RollChance(const SoundDef* def);
// A draw in [0, 1) and in a range, from the audio's generator.
float Sound_RandomDraw();
float Sound_RandomRange(float lo, float hi);

// Definitions and samples from the chunk readers' records; false refuses.
bool SoundDef_FromRecord(const SoundDefRecord& record);
bool SoundSample_FromRecord(const SoundSampleRecord& record);

void SoundDefTable_ReleaseContext(int32_t context);
void SoundDefTable_Clear();
uint32_t SoundDefTable_Count();
