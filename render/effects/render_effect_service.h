// The post effects' answers to the earlier subsystems' effect calls: the one
// EffectService the program installs (RenderEffects_Install). Each module
// defines the operations it answers in its own folder.
#pragma once

#include "resources/services/render_service.h"

class RenderEffectService : public EffectService {
 public:
  bool Present() override { return true; }
  // ---- full-screen effect presets and mixes (fullscreen/fsfx_service.cpp)
  bool ReadFsfxPreset(ChunkReader* r, uint32_t version) override;
  void* FsfxPreset_Load(ChunkReader* r, uint32_t version) override;
  bool FsfxPreset_HasParameters(void* preset) override;
  void FsfxPreset_Blend(void* a, void* b, float t, void* into) override;
  void FsfxPreset_Destroy(void* preset) override;
  void Fsfx_SetOverride(void* preset, float weight) override;
  void* Fsfx_Override() override;
  bool FSFXPresetMix_Exists() override;
  void FSFXPresetMix_Remove(uint32_t presetId) override;
  void FSFXPresetMix_Activate(uint32_t presetId, float weight, float fadeSeconds) override;
  bool FSFXPresetMix_Create(int32_t key) override;
  void FSFXPresetMix_Destroy(int32_t key) override;
  void FSFXPresetMix_ClearAllEntries() override;
  void KillCamMarker_Set(uint32_t presetKey) override;
  GpuTexture* FSFX_CopySceneToPingPong() override;
  void FSFXPresetMix_AdvanceAll() override;
  void FSFX_RenderCutscenePreset() override;
  void FSFX_RenderMixes() override;
  // ---- decals (decals/decal_service.cpp)
  bool Decal_FindSet(uint32_t key, DecalSetInfo* out) override;
  bool Decal_Place(const DecalRequest& request) override;
  void Decals_InitGpu() override;
  void DecalNodes_Init() override;
  void DecalRenderer_Create() override;
  void DecalRenderer_Draw() override;
  void DecalDefs_Release() override;
  void Decals_Release() override;
  void StaticDecals_DeleteAll() override;
  // ---- teleports with their screen fade (render_effects_install.cpp)
  void PlayerTeleport_HandleMessage(const NetMessage* message) override;
  bool PlayerTeleport_MoveObject(uint32_t objectId, uint32_t destinationGuid) override;
  void TeleportFade_SetSlotEntity(uint32_t slot, uint32_t entity) override;
  // ---- particle effects' limit groups (render_effects_install.cpp)
  void Templates_Init() override;
  void ResetEffects() override;
  void FxGroups_Release() override;
  void Fx_ClearAssets() override;
  // A live effect moved to a point (render_effects_install.cpp).
  void SetEffectPosition(uint32_t effectId, const Vec3& position) override;
  // ---- glows (render_effects_install.cpp; coronas and light shafts in
  // glow/glow_install.cpp)
  void HdrBloom_Render(const HdrBloomSettings& bloom, const HdrRadialSettings& radial) override;
  void Corona_Init() override;
  void Corona_Release() override;
  void Corona_BeginFrame() override;
  void Corona_Queue(VisRecord* entry, uint32_t viewMask) override;
  void Corona_FlushBatch(uint32_t batch) override;
  void LightShaft_BeginFrame() override;
  void LightShaft_Draw(LightShaftObject* entry) override;
  void LightShaft_EndFrame() override;
};
RenderEffectService* RenderEffectService_Get();
