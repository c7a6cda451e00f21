// Play nodes: the running slots of a definition tree. A node plays one
// child of its container at a time; a sample child owns one device voice,
// a container child owns sub-nodes. Nodes come from one pool of 128 shared
// by every voice and carry the parameter block down the tree, each
// container multiplying in its random volume and pitch and adding its
// random delay.
//
//   SoundNode* n = SoundNode_Take();          // null when the pool is empty
//   SoundNode_Init(n, child, true, container, voice);
//   each frame: active = SoundNode_Update(n, false);
//   SoundNode_Free(n); SoundNode_Return(n);
#pragma once
#include <cstdint>

#include "audio/voices/sound_def.h"
#include "foundation/math/vec.h"

struct SoundVoice;

constexpr uint32_t kSoundNodePoolSize = 128;
constexpr uint32_t kSoundNodeChildren = 8;

// Node states and flags.
enum : int32_t { kSoundNodeDelaying, kSoundNodeFadingIn, kSoundNodePlaying, kSoundNodeFadingOut, kSoundNodeStopped };
constexpr uint32_t kSoundNodeLoops = 1u << 0;
constexpr uint32_t kSoundNodePositioned = 1u << 1;
constexpr uint32_t kSoundNodeActive = 1u << 2;
constexpr uint32_t kSoundNodeDuration = 1u << 3;
constexpr uint32_t kSoundNodePlayTime = 1u << 4;

struct SoundModulation {
  float currentVolume = 1.0f, currentPitch = 1.0f, targetVolume = 1.0f, targetPitch = 1.0f;
  float volumeTimer = 0.0f, pitchTimer = 0.0f, volumeRate = 0.0f, pitchRate = 0.0f;
  float baseVolume = 1.0f, basePitch = 1.0f;
};

struct SoundNode {
  SoundNode* nextFree = nullptr;
  SoundDef* container = nullptr;
  SoundVoice* voice = nullptr;
  int32_t state = kSoundNodeDelaying;
  uint32_t flags = 0;
  float delayLeft = 0.0f, durationLeft = 0.0f, playTimeLeft = 0.0f;
  float currentVolume = 0.0f, currentPitch = 0.0f;
  float fadeLength = 0.0f, fadeProgress = 0.0f;
  uint32_t childIndex = 0;
  SoundParams params, saved;
  Vec3 randomDirection{0, 0, 1};
  SoundModulation* modulation = nullptr;
  int32_t deviceVoice = -1;
  SoundNode* sub[kSoundNodeChildren] = {};
};

void SoundNodePool_Init();
void SoundNodePool_Shutdown();
uint32_t SoundNodePool_InUse();
SoundNode* SoundNode_Take();
// Frees the node's tree and puts the node back in the pool.
void SoundNode_Release(SoundNode* node);
// Takes a node into the first free slot of a list of eight.
bool SoundNode_TakeFirst(SoundNode** list);

void SoundNode_Reset(SoundNode* node);
void SoundNode_Init(SoundNode* node, const SoundChild* child, bool first, SoundDef* container, SoundVoice* voice);
bool SoundNode_Update(SoundNode* node, bool refresh);
void SoundNode_Free(SoundNode* node);
void SoundNode_Next(SoundNode* node);
void SoundNode_Begin(SoundNode* node);
void SoundNode_BeginFadeOut(SoundNode* node);
bool SoundNode_IsSourcePlaying(SoundNode* node);
void SoundNode_ApplyVolume(SoundNode* node, bool refresh);
void SoundNode_CreateSource(SoundNode* node, const SoundSample* sample, bool loop, const SoundParams& p);
void SoundNode_SetupModulation(SoundNode* node, const SoundParams& p, const SoundSample* sample);
// The effective level of a node's category (without one: the master
// volume, 0 under the master mute).
float SoundNode_CategoryVolume(const SoundNode* node);
