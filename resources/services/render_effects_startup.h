// The render world's start-up and shutdown of the post effects; the effect
// module answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/render_service.h"

class RenderEffectsStartup {
 public:
  virtual ~RenderEffectsStartup() = default;
  // ---- the render world's calls into the post effects. Start-up: the
  // decals' GPU objects and nodes, the static-decal renderer object (when
  // none exists), the model-decal worker, coronas, lens flares and the
  // effects module.
  virtual void Decals_InitGpu() {}
  virtual void DecalNodes_Init() {}
  virtual void DecalRenderer_Create() {}
  virtual void ModelDecalWorker_Init() {}
  virtual void Corona_Init() {}
  virtual void LensFlare_Init() {}
  virtual void Fx_Init() {}
  // Shutdown: the decal definitions, the lens flares, the model-decal
  // worker (drained, its finished decals deleted, stopped), the decal
  // renderer, the effects module and the effect limit groups.
  virtual void DecalDefs_Release() {}
  virtual void LensFlare_Release() {}
  virtual void ModelDecalWorker_Release() {}
  virtual void Decals_Release() {}
  virtual void Fx_Release() {}
  virtual void FxGroups_Release() {}
};

RenderEffectsStartup* RenderEffectsStartup_Get();
void RenderEffectsStartup_Install(RenderEffectsStartup* service);
