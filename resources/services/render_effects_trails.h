// Effects that run along a path: bullet trails and ribbons; the effect
// module answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/render_service.h"

class RenderEffectsTrails {
 public:
  virtual ~RenderEffectsTrails() = default;
  // ---- bullet trails: an effect given a path to run along (its flag 0x200
  // cleared and its bounds recomputed over the path), placed at a point,
  // whether it is already ending, and a command on the non-blocking effect
  // ring (2 end, 4 stop; false when the ring is full and nothing was queued).
  virtual void SetEffectPath(uint32_t /*effectId*/, const Spline* /*path*/) {}
  virtual void SetEffectPosition(uint32_t /*effectId*/, const Vec3& /*position*/) {}
  virtual bool EffectEnding(uint32_t /*effectId*/) { return false; }
  virtual bool QueueCommand(uint32_t /*effectId*/, uint32_t /*command*/) { return true; }
  // ---- ribbons (a thrown item's predicted arc): the points an effect's
  // ribbon runs through, and the fade value written into every element of
  // its first emitter.
  virtual void SetRibbonPoints(uint32_t /*effectId*/, const Vec3* /*points*/, uint32_t /*count*/, float /*fade*/) {}
};

RenderEffectsTrails* RenderEffectsTrails_Get();
void RenderEffectsTrails_Install(RenderEffectsTrails* service);
