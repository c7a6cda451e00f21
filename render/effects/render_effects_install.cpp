#include "render/effects/render_effects.h"

#include <new>

#include "render/effects/fullscreen/fsfx_frame.h"
#include "render/effects/fullscreen/fsfx_install.h"
#include "render/effects/fullscreen/fsfx_mix.h"
#include "render/effects/fullscreen/fsfx_preset.h"
#include "resources/services/render_service.h"

namespace {
bool g_installed = false;

// What the earlier subsystems ask of the post effects.
class RenderEffectsService final : public EffectService {
 public:
  bool Present() override { return true; }

  // ---- full-screen effect presets ------------------------------------------------
  bool ReadFsfxPreset(ChunkReader* r, uint32_t version) override { return FSFXChunk_Read(r, version); }
  void* FsfxPreset_Load(ChunkReader* r, uint32_t version) override {
    FSFXPreset* p = FSFXPreset_Create();
    if (p && !FSFXPreset_Load(p, r, version)) {
      FSFXPreset_Destroy(p);
      p = nullptr;
    }
    return p;
  }
  bool FsfxPreset_HasParameters(void* preset) override {
    return preset && !static_cast<FSFXPreset*>(preset)->effects.empty();
  }
  void FsfxPreset_Blend(void* a, void* b, float t, void* into) override {
    FSFXPreset_Blend(static_cast<FSFXPreset*>(into), static_cast<FSFXPreset*>(a), static_cast<FSFXPreset*>(b), t);
  }
  void FsfxPreset_Destroy(void* preset) override {
    // A preset destroyed while it is still the cutscene's is no longer drawn.
    if (preset && FSFX_CutscenePreset() == preset) FSFX_SetCutscenePreset(nullptr, 0.0f);
    FSFXPreset_Destroy(static_cast<FSFXPreset*>(preset));
  }
  void Fsfx_SetOverride(void* preset, float weight) override {
    FSFX_SetCutscenePreset(static_cast<FSFXPreset*>(preset), weight);
  }
  void* Fsfx_Override() override { return FSFX_CutscenePreset(); }

  // ---- the game mix -------------------------------------------------------------------
  bool FSFXPresetMix_Exists() override { return FSFXPresetMix_Find(kFsfxGameMixKey) != nullptr; }
  void FSFXPresetMix_Remove(uint32_t presetId) override { FSFXPresetMix_ResetGameEntry(presetId); }
  void FSFXPresetMix_Activate(uint32_t presetId, float weight, float fadeSeconds) override {
    ::FSFXPresetMix_Activate(FSFXPresetMix_Find(kFsfxGameMixKey), presetId, weight, fadeSeconds);
  }
  bool FSFXPresetMix_Create(int32_t key) override { return ::FSFXPresetMix_Create(key) != nullptr; }
  void FSFXPresetMix_Destroy(int32_t key) override { ::FSFXPresetMix_Destroy(FSFXPresetMix_Find(key)); }
  void FSFXPresetMix_ClearAllEntries() override { FSFXPresetMix_ClearAll(); }
  void KillCamMarker_Set(uint32_t presetKey) override { ::KillCamMarker_Set(presetKey); }

  // ---- the renderer's scene copy ----------------------------------------------------
  GpuTexture* FSFX_CopySceneToPingPong() override { return ::FSFX_CopySceneToPingPong(); }
};
RenderEffectsService g_service;
}  // namespace

void RenderEffects_Install() {
  EffectService_Set(&g_service);
  RenderEffectsFullscreen_Install();
  g_installed = true;
}

bool RenderEffects_Installed() { return g_installed; }
