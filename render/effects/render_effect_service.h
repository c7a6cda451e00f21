// The post effects' answers to the earlier subsystems' effect calls: the one
// EffectService the program installs (RenderEffects_Install). Each module
// defines the operations it answers in its own folder.
#pragma once

#include "resources/services/render_service.h"

class RenderEffectService : public EffectService {
 public:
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
