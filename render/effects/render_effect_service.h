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
};
RenderEffectService* RenderEffectService_Get();
