// The render world's drawing passes of the post effects, their resize and
// the scene copy; the effect module answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/render_service.h"

class RenderEffectsPostPasses {
 public:
  virtual ~RenderEffectsPostPasses() = default;
  virtual void DecalRenderer_Draw() {}
  virtual void Fx_DrawLayer(int32_t /*layer*/) {}
  virtual void HdrBloom_Render(const HdrBloomSettings& /*bloom*/, const HdrRadialSettings& /*radial*/) {}
  virtual void LensFlare_RenderAll() {}
  virtual void FSFX_RenderCutscenePreset() {}
  virtual void FSFX_RenderMixes() {}
  // The frame counter of the camera motion blur's last run; false when it
  // never ran.
  virtual bool MotionBlur_LastFrame(uint32_t* /*frame*/) { return false; }
  // ---- the renderer's resize: the effect module's size-dependent targets
  // are rebuilt.
  virtual void FSFX_RecreateTargets() {}
  // ---- the renderer's scene copy: the effect module copies the scene into
  // its ping-pong target and answers it (null: no copy).
  virtual GpuTexture* FSFX_CopySceneToPingPong() { return nullptr; }
};

RenderEffectsPostPasses* RenderEffectsPostPasses_Get();
void RenderEffectsPostPasses_Install(RenderEffectsPostPasses* service);
