// Preset mixes: the presets currently switched on, each with a weight that
// fades over real time. Two exist: the engine mix (key 1, environment sets
// and network messages) and the game mix (key 999, the bullet camera, game
// commands, HUD and front-end pages, photo mode). Every frame each mix is
// advanced and rendered in creation order.
//
//   FSFXPresetMix* game = FSFXPresetMix_Create(kFsfxGameMixKey);
//   float before = FSFXPresetMix_Activate(game, presetId, 1.0f, 0.5f);  // fade in over 0.5 s
//   FSFXPresetMix_AdvanceAll(game);     // once per frame, real time
//   FSFX_RenderMixes();                 // once per frame, inside the frame
//
// Main thread. An entry keeps a preset id, never a pointer: entries whose
// preset is gone are skipped and cannot be activated.
#pragma once
#include <cstdint>

#include "foundation/containers/avl_map.h"

struct FSFXPreset;

constexpr int32_t kFsfxEngineMixKey = 1;
constexpr int32_t kFsfxGameMixKey = 999;

struct FSFXMixEntry {
  uint32_t presetId = 0;
  float elapsed = 0.0f;
  float weight = 0.0f;
  float startWeight = 0.0f, midWeight = 0.0f, endWeight = 0.0f;
  float rampEnd = 0.0f, holdEnd = 0.0f, fadeEnd = 0.0f;
  float regionX = 0.0f, regionY = 0.0f, regionW = 1.0f, regionH = 1.0f;
};

struct FSFXPresetMix {
  int32_t key = 0;
  AvlMap entries;  // preset id -> FSFXMixEntry*
  FSFXPresetMix* prev = nullptr;
  FSFXPresetMix* next = nullptr;
};

// Null when the key is taken.
FSFXPresetMix* FSFXPresetMix_Create(int32_t key);
void FSFXPresetMix_Destroy(FSFXPresetMix* mix);
FSFXPresetMix* FSFXPresetMix_Find(int32_t key);
// The first mix in creation order (the list's head), or null.
FSFXPresetMix* FSFXPresetMix_First();
FSFXMixEntry* FSFXPresetMix_FindEntry(const FSFXPresetMix* mix, uint32_t presetId);

// The entry's weight before the call; 0 (nothing changed) for an unknown
// preset or when no entry can be made. The weight moves on the next advance.
float FSFXPresetMix_Activate(FSFXPresetMix* mix, uint32_t presetId, float target, float fadeSeconds);
// Resets the preset's entry of the game mix (off at once, region from the preset).
void FSFXPresetMix_ResetGameEntry(uint32_t presetId);
void FSFXPresetMix_ClearEntries(FSFXPresetMix* mix);
// Every mix's entries (the game-state reset before a restore).
void FSFXPresetMix_ClearAll();
// Advances every entry by `dt` seconds along its fade envelope.
void FSFXMixEntry_Advance(FSFXMixEntry* entry, float dt);
// Advances every entry of the mix by the frame's real time.
void FSFXPresetMix_AdvanceAll(FSFXPresetMix* mix);
// FSFXPresetMix_AdvanceAll of every mix (the render world's update).
void FSFX_AdvanceMixes();
void FSFXPresetMix_Render(FSFXPresetMix* mix);
// Begin the effect frame, render every mix, end the frame.
void FSFX_RenderMixes();

// The cutscene's current preset with its weight, drawn just before the mixes.
void FSFX_SetCutscenePreset(FSFXPreset* preset, float weight);
FSFXPreset* FSFX_CutscenePreset();
void FSFX_RenderCutscenePreset();

// Renders the enabled effects of the preset at the weight (nothing at 0).
void FSFXPreset_RenderEffects(const FSFXPreset* preset, float weight);

// The engine reset between levels: the motion-blur variables are
// unregistered (their owner registers them again), the engine mix is
// cleared and the depth-of-field and bloom targets are made again.
void FSFX_Reset();

// The global kill-camera marker (a preset name hash, 0 none).
void KillCamMarker_Set(uint32_t presetKey);
uint32_t KillCamMarker_Get();
