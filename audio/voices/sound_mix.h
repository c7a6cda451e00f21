// Volume categories, the master mute and the stack of mix snapshots. A
// category is a node of the volume tree (its parent precedes it in the
// list); a snapshot is a set of category settings that, while it stands on
// top of the stack, the categories fade to. The default snapshot lies at the
// bottom of the stack for good.
//
//   Sound_InitMixer();                      // sound start-up
//   SoundMixer_LoadRecord(record);          // the mixer chunk
//   SoundMix_Activate(NameHash("combat"), -1.0f);
//   each frame: SoundMix_Update();          // expiry, fades, effective volumes
//   volume = category ? category->effective : SoundMixer_MasterVolume();
//
// Main thread only.
#pragma once
#include <cstdint>

#include "resources/services/audio_service.h"

constexpr uint32_t kSoundMixDefault = 0x5C13D641u;  // NameHash("default")
constexpr uint32_t kSoundMixStackEntries = 10;

struct SoundCategorySetting {
  float volume = 1.0f;
  float environmentSend = 1.0f;
  float reverbSend = 1.0f;
  bool mute = false, solo = false, ignoresPause = false;
  bool allowsMuffling = true, allowsDoppler = true, allowsObstruction = true;
  uint32_t categoryId = 0;
};

struct SoundCategory {
  float volume = 1.0f;
  float environmentSend = 1.0f, reverbSend = 1.0f;
  bool muted = false, soloed = false, ignoresPause = false;
  bool allowsMuffling = true, allowsDoppler = true, allowsObstruction = true;
  SoundCategory* parent = nullptr;
  bool code = false;  // "code_" categories: snapshots leave them alone
  float effective = 1.0f;
  uint32_t generation = 0;
  bool soloTarget = false, muteTarget = false;
  float soloLevel = 1.0f, muteLevel = 1.0f;
  float volumeFrom = 1.0f, volumeTo = 1.0f;
  float environmentFrom = 1.0f, environmentTo = 1.0f;
  float reverbFrom = 1.0f, reverbTo = 1.0f;
  float progress = 1.0f;
  float fadeTime = 0.0f;
  uint32_t id = 0;
  bool frontEndPreview = false;  // the options' Audio page is open over it
};

struct SoundMix {
  SoundCategorySetting* settings = nullptr;
  uint32_t settingCount = 0;
  uint32_t id = 0;
  uint8_t priority = 1;
  float fadeIn = 1.0f, fadeOut = 1.0f;
  float duration = 0.0f;  // 0: stays until deactivated
  uint32_t environmentChain = 0;
  bool ducking = true;
};

void Sound_InitMixer();
void Sound_ShutdownMixer();
bool SoundMixer_Exists();

// Categories and snapshots of a mixer record (the categories' own settings
// applied at once, then the default snapshot); false while categories exist.
bool SoundMixer_LoadRecord(const SoundMixerRecord& record);
SoundCategory* SoundCategory_Construct(const char* name, uint32_t id);
SoundMix* SoundMix_Construct(uint32_t id);
uint32_t SoundCategory_Count();
SoundCategory* SoundCategory_At(uint32_t index);

SoundCategory* SoundCategory_Find(uint32_t id);
bool SoundCategory_IgnoresPause(const SoundCategory* c);
bool SoundCategory_AllowsMuffling(const SoundCategory* c);
bool SoundCategory_AllowsObstruction(const SoundCategory* c);
bool SoundCategory_AllowsDoppler(const SoundCategory* c);
float SoundCategory_EnvironmentSend(const SoundCategory* c);
float SoundCategory_ReverbSend(const SoundCategory* c);
// The level a sound of the category plays at: its effective volume, or the
// master volume without a category (0 under the master mute).
float SoundCategory_Level(const SoundCategory* c);
void SoundCategory_ApplySetting(SoundCategory* c, const SoundCategorySetting& t, float fade);
void SoundCategory_StepFade(SoundCategory* c);
void SoundCategory_RecomputeAll();
// Options: volume, its fade target and a finished fade; mixer dirty.
bool SoundCategory_SetVolume(uint32_t id, float volume);
// The Audio options page's preview mark; mixer dirty. False without the
// category.
bool SoundCategory_SetFrontEndPreview(uint32_t id, bool on);

SoundMix* SoundMix_Find(uint32_t id);
bool SoundMix_Activate(uint32_t id, float fade);
bool SoundMix_Deactivate(uint32_t id, float fade);
bool SoundMix_IsActive(uint32_t id);
bool SoundMix_ApplyCategories(uint32_t id, float fade);
void SoundMix_ApplyDuckingAndEnvironment(uint32_t id, float fade);
void SoundMix_ResetStack();
void SoundMix_Update();
// Stack entry i (0 = empty) and its expiry; the top index.
uint32_t SoundMix_StackEntry(uint32_t index);
float SoundMix_StackExpiry(uint32_t index);
uint32_t SoundMix_StackTop();
// Whether the top snapshot asks for ducking (its voices' duck sources count).
bool SoundMix_TopDucks();

// The master level and mute. "Mute" toggles the mute; the window's focus
// mutes on loss and unmutes on gain unless "Mute" muted.
float SoundMixer_MasterVolume();
void SoundMixer_SetMasterVolume(float volume);
bool SoundMixer_MasterMuted();
void SoundMixer_ToggleMute();
void SoundMixer_SetFocusMuted(bool muted);
bool SoundMixer_Recomputed();
uint32_t SoundMixer_DefaultCategory(uint32_t which);  // 0 cutscene, 1 music, 2 ambience, 3 movie
// The ducking set a snapshot with its flag selects (the mixer chunk's).
void SoundMixer_SetLoadedDucking(const float values[6]);

// Saved games' "SMXG": the stack's entries, its reset and the restore's
// activations answered over the saved-state services installed before.
void SoundMix_InstallSavedState();
void SoundMix_RemoveSavedState();
