// What the owners of placed effects do with a live instance: find it by id
// (any live instance), read and set its
// flags, collision plane, path and normalised time, and recompute its
// bounds after its path changed. The instance stays opaque here, so that
// owners need not see the effect system's own records.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class EffectInstance;
class Spline;

// Instance flags the placed effects set.
constexpr uint32_t kEffectFlagPlaneCollision = 0x2;
constexpr uint32_t kEffectFlagOwnBounds = 0x0200;

// The stop (immediate: at once, its sound stopped) and restart commands of
// fx_system.h, for owners that see only this header.
bool Fx_QueueFinish(uint32_t effectId, bool immediate);
bool Fx_QueueRestart(uint32_t effectId);
// Null for 0 and for an effect that is gone.
EffectInstance* Fx_FindEffect(uint32_t effectId);
uint32_t EffectInstance_Flags(const EffectInstance* instance);
void EffectInstance_SetFlags(EffectInstance* instance, uint32_t flags);
void EffectInstance_SetCollisionPlane(EffectInstance* instance, const Vec3& point, const Vec3& normal);
// The path the effect runs along (not owned; null: none).
void EffectInstance_SetPath(EffectInstance* instance, const Spline* path);
// The instance's normalised time (its phase, 0..1); setting it moves each
// emitter with it.
float EffectInstance_Time(const EffectInstance* instance);
void EffectInstance_SetTime(EffectInstance* instance, float time);
// The bounds again: with a path, the path's inner points widened by the
// reach of the template's trails and particles; else every emitter's.
void EffectInstance_ComputeBounds(EffectInstance* instance);
