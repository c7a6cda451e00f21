// Voices: the fixed table of 300 playing instances of sound definitions.
// Game code starts, moves, re-levels and stops them by handle (the table
// index, -1 = none). A start passes the admission gates (play chance,
// audible range, retrigger interval, voice-limit groups with stealing);
// the sound-heard hook lets the AI hear every sound with an owner.
//
//   int32_t voice = -1;
//   Sound_Play(SoundDef_Find(id), &voice, &where, 1.0f, ownerGuid);
//   each frame: Sound_ForEachVoice(&Sound_UpdateVoice);   // the audio stage
//   Sound_StopVoice(&voice, -1.0f, 1);                     // fade, end sound
#pragma once
#include "foundation/ids/entity_ids.h"
#include <cstdint>

#include "audio/voices/sound_def.h"
#include "foundation/math/vec.h"

struct SoundNode;
struct PhononRecord;

constexpr int32_t kSoundVoiceCount = 300;
constexpr uint32_t kSoundOwnerNone = kEntityGuidNone;

struct SoundVoice {
  SoundNode* top[8] = {};
  SoundNode* leaves[8] = {};
  Vec3 position{0, 0, 0};
  uint32_t owner = kSoundOwnerNone;
  int32_t linked = -1;
  uint32_t groupKey = 0;
  uint32_t carriedSnapshot = 0;
  SoundDef* def = nullptr;
  void* phonon = nullptr;
  uint32_t leafCount = 0;
  int32_t reportCounter = 0;
  float startTime = 0.0f;
  float volume = 1.0f;
  float pitch = 1.0f;
  float fadeRate = 0.0f;
  float fadeLevel = 1.0f;
  float audibleRange = 0.0f;
  bool releasePending = false;
  bool selfReleasing = true;
  bool playing = false;
  bool started = false;
  bool looped = false;
  bool rangeManaged = false;
  bool hasPosition = false;
  bool fadingOut = false;
};

// The sound-heard hook: (owner, position, stimulus kind, radius).
using SoundHeardHook = void (*)(uint32_t owner, const Vec3& position, uint32_t kind, float radius);
void Sound_SetHeardHook(SoundHeardHook hook);
void Sound_SetHeardHookReportsRefused(bool on);

void Sound_InitVoices();
void Sound_ShutdownVoices();
// Level change: self-releasing voices stop first, then every other.
void Sound_ResetVoices();
bool Sound_VoicesReady();
SoundVoice* Sound_Voice(int32_t index);
int32_t Sound_UsedVoiceCount();

void Sound_Play(SoundDef* def, int32_t* handle, const Vec3* position, float volume, uint32_t owner);
void Sound_StopVoice(int32_t* handle, float fade, uint32_t flags);
void Sound_DetachVoice(int32_t* handle);
void Sound_ReleaseVoice(int32_t index);
void Sound_SetVoicePosition(int32_t index, const Vec3& position);
void Sound_SetVoiceVolume(int32_t index, float volume);
void Sound_SetVoicePitch(int32_t index, float pitch);
bool Sound_IsVoicePlaying(int32_t index);
bool Sound_IsVoiceLooped(int32_t index);
float Sound_GetVoicePitch(int32_t index);
float Sound_GetVoiceVolume(int32_t index);
uint32_t Sound_GetGroupVoiceCount(uint32_t key);
bool Sound_IsListenerWithin(const Vec3& position, float distance);
void Sound_StopOwner(uint32_t owner);
bool Sound_OwnerPlaying(uint32_t owner);

// The voices of placed emitters: a held voice (not self-releasing) at the
// phonon's position, -1 without a phonon, definition, table or free voice;
// its start passes the play chance, the heard hook, a full voice-limit
// group (refused, nothing stolen) and the retrigger interval, and its play
// nodes take their place and shape from the phonon.
int32_t Phonon_AllocVoice(PhononRecord* phonon);
void Phonon_PlayVoice(int32_t index, PhononRecord* phonon);

void SoundVoice_Start(SoundVoice* v, SoundDef* def, const Vec3* position, float volume, float pitch);
void SoundVoice_Activate(SoundVoice* v, bool playIntro);
void SoundVoice_PlayIntro(SoundVoice* v);
void SoundVoice_BuildNodes(SoundVoice* v);
void SoundVoice_PlayEndSound(SoundVoice* v);
void SoundVoice_CheckRange(SoundVoice* v, bool playIntro);
void SoundVoice_Update(SoundVoice* v, bool volumesChanged);
void SoundVoice_Stop(SoundVoice* v, float fade, uint32_t flags);
void SoundVoice_StopNow(SoundVoice* v);
void SoundVoice_Finish(SoundVoice* v);
void SoundVoice_Reset(SoundVoice* v);
void SoundVoice_SetVolume(SoundVoice* v, float volume);
void SoundVoice_SetPitch(SoundVoice* v, float pitch);
void SoundVoice_SetPosition(SoundVoice* v, const Vec3& position);

void Sound_StealOldest(uint32_t key);
void Sound_StealFarthest(uint32_t key);
void SoundGroup_Add(uint32_t key);
void SoundGroup_Remove(uint32_t key);

void Sound_ForEachVoice(void (*callback)(int32_t index));
void Sound_UpdateVoice(int32_t index);
void Sound_StopDetachedVoice(int32_t index);
void Sound_StopAnyVoice(int32_t index);
// The frame's voice walk (the audio stage's voice step).
void Sound_UpdateVoices();
