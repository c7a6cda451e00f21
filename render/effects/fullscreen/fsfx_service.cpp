// The effect service's answers for the full-screen effect presets: the
// "FSX2" records, the cutscene's override, the game mix, the kill-camera
// marker, the renderer's scene copy and the render world's mixes.
#include "render/effects/fullscreen/fsfx_frame.h"
#include "render/effects/fullscreen/fsfx_mix.h"
#include "render/effects/fullscreen/fsfx_pass_modules.h"
#include "render/effects/fullscreen/fsfx_preset.h"
#include "render/effects/render_effect_service.h"

// Answers the effect service's preset questions by passing them to the preset, mix and frame
// functions. Presets travel through this interface as untyped pointers and are cast back here. A
// preset made through it belongs to the caller until it is destroyed through it, while one read as
// a chunk goes into the shared table. The cutscene override holds a bare pointer, so destroying a
// preset has to go through this service to take it off the screen first. Calls written with a
// leading :: reach the free function, because the member of the same name would hide it.
bool RenderEffectService::ReadFsfxPreset(ChunkReader* r, uint32_t version) { return FSFXChunk_Read(r, version); }

// Unlike the chunk reader, this enters nothing in the table. A half-read preset is destroyed
// rather than returned, so the caller sees either a complete load or null.
void* RenderEffectService::FsfxPreset_Load(ChunkReader* r, uint32_t version) {
  FSFXPreset* p = FSFXPreset_Create();
  if (p && !FSFXPreset_Load(p, r, version)) {
    FSFXPreset_Destroy(p);
    p = nullptr;
  }
  return p;
}

// Null and a preset without effects give the same answer, false.
bool RenderEffectService::FsfxPreset_HasParameters(void* preset) {
  return preset && !static_cast<FSFXPreset*>(preset)->effects.empty();
}

// The target comes last here but first in the function called, hence the changed order of
// arguments.
void RenderEffectService::FsfxPreset_Blend(void* a, void* b, float t, void* into) {
  FSFXPreset_Blend(static_cast<FSFXPreset*>(into), static_cast<FSFXPreset*>(a), static_cast<FSFXPreset*>(b), t);
}

void RenderEffectService::FsfxPreset_Destroy(void* preset) {
  // A preset destroyed while it is still the cutscene's is no longer drawn.
  if (preset && FSFX_CutscenePreset() == preset) FSFX_SetCutscenePreset(nullptr, 0.0f);
  FSFXPreset_Destroy(static_cast<FSFXPreset*>(preset));
}

void RenderEffectService::Fsfx_SetOverride(void* preset, float weight) {
  FSFX_SetCutscenePreset(static_cast<FSFXPreset*>(preset), weight);
}

void* RenderEffectService::Fsfx_Override() { return FSFX_CutscenePreset(); }

bool RenderEffectService::FSFXPresetMix_Exists() { return FSFXPresetMix_Find(kFsfxGameMixKey) != nullptr; }

void RenderEffectService::FSFXPresetMix_Remove(uint32_t presetId) { FSFXPresetMix_ResetGameEntry(presetId); }

void RenderEffectService::FSFXPresetMix_Activate(uint32_t presetId, float weight, float fadeSeconds) {
  ::FSFXPresetMix_Activate(FSFXPresetMix_Find(kFsfxGameMixKey), presetId, weight, fadeSeconds);
}

// Reports false, changing nothing, when the engine mix does not exist or the preset is not loaded.
// The fade time is 0 seconds.
bool RenderEffectService::EnvironmentMix_Activate(uint32_t presetId, float weight) {
  FSFXPresetMix* mix = FSFXPresetMix_Find(kFsfxEngineMixKey);
  if (!mix || !FSFX_FindPreset(presetId)) return false;
  ::FSFXPresetMix_Activate(mix, presetId, weight, 0.0f);
  return true;
}

bool RenderEffectService::FSFXPresetMix_Create(int32_t key) { return ::FSFXPresetMix_Create(key) != nullptr; }

void RenderEffectService::FSFXPresetMix_Destroy(int32_t key) { ::FSFXPresetMix_Destroy(FSFXPresetMix_Find(key)); }

void RenderEffectService::FSFXPresetMix_ClearAllEntries() { FSFXPresetMix_ClearAll(); }

void RenderEffectService::KillCamMarker_Set(uint32_t presetKey) { ::KillCamMarker_Set(presetKey); }

GpuTexture* RenderEffectService::FSFX_CopySceneToPingPong() { return ::FSFX_CopySceneToPingPong(); }

// ---- the render world's update and post stages.
void RenderEffectService::FSFXPresetMix_AdvanceAll() { FSFX_AdvanceMixes(); }
void RenderEffectService::FSFX_RenderCutscenePreset() { ::FSFX_RenderCutscenePreset(); }
void RenderEffectService::FSFX_RenderMixes() { ::FSFX_RenderMixes(); }

// ---- the renderer's resize and the render world's anti-aliasing rule.
void RenderEffectService::FSFX_RecreateTargets() {
  // Before the frame's effects are initialised a resize has no targets to remake here.
  if (FsfxFrame_Get()->initialised) BokehDof_CreateTargets();
}
bool RenderEffectService::MotionBlur_LastFrame(uint32_t* frame) { return ::MotionBlur_LastFrame(frame); }
