/*
 * Thin accessors to one instance's record, so that code holding only the opaque type can reach its
 * flags, collision plane, path and time.
 */
#include "render/effects/base/effect_placement.h"

#include "render/effects/base/effect_instance.h"

uint32_t EffectInstance_Flags(const EffectInstance* instance) { return instance->flags; }
// Replaces the whole word, layer and update-list bits included, so start from
// EffectInstance_Flags.
void EffectInstance_SetFlags(EffectInstance* instance, uint32_t flags) { instance->flags = flags; }

void EffectInstance_SetCollisionPlane(EffectInstance* instance, const Vec3& point, const Vec3& normal) {
  instance->planePoint = point;
  instance->planeNormal = normal;
}

void EffectInstance_SetPath(EffectInstance* instance, const Spline* path) { instance->path = path; }

float EffectInstance_Time(const EffectInstance* instance) { return instance->phase; }
void EffectInstance_SetTime(EffectInstance* instance, float time) { instance->SetPhase(time); }

