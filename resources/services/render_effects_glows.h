// The scene's visible coronas, light shafts and lens flares handed to
// their renderers; the effect module answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/render_service.h"

class RenderEffectsGlows {
 public:
  virtual ~RenderEffectsGlows() = default;
  // ---- the scene's visible coronas and light shafts handed to their
  // renderers: the corona batcher's frame start, a visible corona queued for
  // the views of the mask, a batch drawn (0..7) and the module's release;
  // the light-shaft renderer's frame start and one visible shaft; an
  // anamorphic flare submitted at a world position.
  virtual void Corona_BeginFrame() {}
  virtual void Corona_Queue(VisRecord* /*entry*/, uint32_t /*viewMask*/) {}
  virtual void Corona_FlushBatch(uint32_t /*batch*/) {}
  virtual void Corona_Release() {}
  virtual void LightShaft_BeginFrame() {}
  virtual void LightShaft_Draw(LightShaftObject* /*entry*/) {}
  // After the visible shafts: the renderer's closing rasterizer state.
  virtual void LightShaft_EndFrame() {}
  virtual void LensFlare_Submit(const AnamorphicFlare* /*flare*/, const Vec3& /*position*/) {}
};

RenderEffectsGlows* RenderEffectsGlows_Get();
void RenderEffectsGlows_Install(RenderEffectsGlows* service);
