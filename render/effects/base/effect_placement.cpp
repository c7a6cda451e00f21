#include "render/effects/base/effect_placement.h"

#include "foundation/spatial/spline.h"
#include "render/effects/base/effect_instance.h"
#include "resources/services/render_service.h"

EffectInstance* Fx_FindEffect(uint32_t effectId) {
  if (effectId == 0) return nullptr;
  if (EffectInstance* e = Fx_FindDirectEffect(effectId)) return e;
  return EffectService_Get()->FindInstance(effectId);
}

uint32_t EffectInstance_Flags(const EffectInstance* instance) { return instance->flags; }
void EffectInstance_SetFlags(EffectInstance* instance, uint32_t flags) { instance->flags = flags; }

void EffectInstance_SetCollisionPlane(EffectInstance* instance, const Vec3& point, const Vec3& normal) {
  instance->planePoint = point;
  instance->planeNormal = normal;
}

void EffectInstance_SetPath(EffectInstance* instance, const Spline* path) { instance->path = path; }

float EffectInstance_Time(const EffectInstance* instance) { return instance->phase; }
void EffectInstance_SetTime(EffectInstance* instance, float time) { instance->SetPhase(time); }

void EffectInstance_ComputeBounds(EffectInstance* instance) {
  Aabb box = Aabb_Empty();
  Aabb_AddPoint(&box, instance->position);
  if (const Spline* path = instance->path) {
    const uint32_t n = path->controlPointCount < path->points.count ? path->controlPointCount : path->points.count;
    for (uint32_t i = 0; i < n; ++i) Aabb_AddPoint(&box, path->points.items[i]);
  }
  instance->bounds = box;
}
