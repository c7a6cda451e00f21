// The effect service's answers about effect instances: spawning, the queued
// commands and moves, lookups, the worker and the layers.
#include "foundation/spatial/spline.h"
#include "render/effects/base/effect_placement.h"
#include "render/effects/particles/fx_worker.h"
#include "render/effects/particles/particle_renderer.h"
#include "render/effects/render_effect_service.h"

// Plain spawn: no target shape and no listener. The kind is narrowed to 16 bits on the way, so
// higher bits are lost.
uint32_t RenderEffectService::Spawn(const Vec3& position, const Matrix3& orientation, uint32_t templateId,
                                    uint32_t kind, uint32_t owner) {
  return Fx_SpawnEffect(position, orientation, templateId, nullptr, uint16_t(kind), owner, nullptr);
}

uint32_t RenderEffectService::SpawnPlaced(const Vec3& position, const Matrix3& orientation, uint32_t templateId,
                                          const FxTarget* target, uint32_t kind, uint32_t owner,
                                          FxSpawnListener* listener) {
  return Fx_SpawnEffect(position, orientation, templateId, target, uint16_t(kind), owner, listener);
}

// Active here means "at once": the stop of an effect whose owner goes.
void RenderEffectService::QueueSetActive(uint32_t effectId, bool active) { Fx_QueueFinish(effectId, active); }

// Answers for this moment and reserves nothing, so the caller still has to handle a spawn that
// fails afterwards.
bool RenderEffectService::CanStartEffect() { return Fx_CanStartEffect(); }

// An effect hung on a model starts at the origin; the model's attachment
// moves it from its first update on. The start flags join the kind's spawn
// flags.
uint32_t RenderEffectService::StartAttached(uint32_t templateId, uint32_t kind, uint32_t startFlags) {
  // Kind and start flags are merged before the narrowing, so a start flag above bit 15 would be
  // dropped.
  return Fx_SpawnEffect(Vec3{0, 0, 0}, Matrix3_Identity(), templateId, nullptr, uint16_t(kind | startFlags), 999,
                        nullptr);
}

// Reduces the lookup to a yes or no, for callers that should not hold the instance pointer.
bool RenderEffectService::FindEffect(uint32_t effectId) { return Fx_FindEffect(effectId) != nullptr; }

void RenderEffectService::SetEffectTransform(uint32_t effectId, const Vec3& position, const Matrix3& rotation,
                                             uint32_t flags) {
  // Only bit 0 of the flags is passed on. The id goes by the address of this function's own copy,
  // so the caller's id stays as it was.
  Fx_SetEffectTransform(&effectId, position, &rotation, (flags & 1) != 0);
}

void RenderEffectService::QueueSetHidden(uint32_t effectId, bool hidden) { Fx_QueueSetHidden(effectId, hidden); }
// The same queued finish as QueueSetActive, with the at-once argument off.
void RenderEffectService::QueueStop(uint32_t effectId) { Fx_QueueFinish(effectId, false); }
// Hands over the caller's own id variable, not a copy, so the pointer must be valid for the call.
void RenderEffectService::QueueRemove(uint32_t* effectId) { Fx_QueueRemove(effectId); }
void RenderEffectService::WaitForWorker() { ::Fx_WaitForWorker(); }
void RenderEffectService::SetEnabled(bool enabled) { Fx_SetEnabled(enabled); }
bool RenderEffectService::RegistryHasEntry(uint32_t category, uint32_t key) { return Fx_RegistryHas(category, key); }
// The leading :: is needed: without it the name finds this member first and the call would recurse
// without end. The Fx_ forwarders further down rely on the same.
void RenderEffectService::EffectLayerOverride_Destroy() { ::EffectLayerOverride_Destroy(); }

void RenderEffectService::SetEffectPath(uint32_t effectId, const Spline* path) {
  // An unknown id is ignored. For a known one the order matters: the own-bounds flag is cleared
  // and the path set before the bounds are computed, so that the computation sees both.
  EffectInstance* fx = Fx_FindEffect(effectId);
  if (!fx) return;
  EffectInstance_SetFlags(fx, EffectInstance_Flags(fx) & ~kEffectFlagOwnBounds);
  EffectInstance_SetPath(fx, path);
  EffectInstance_ComputeBounds(fx);
}

void RenderEffectService::SetEffectPosition(uint32_t effectId, const Vec3& position) {
  Fx_SetEffectPosition(&effectId, position);
}

bool RenderEffectService::EffectEnding(uint32_t effectId) {
  const EffectInstance* fx = Fx_FindEffect(effectId);
  // False for an id that is no longer found as well as for a running effect; EffectState tells the
  // two apart.
  return fx && fx->state == kEffectEnding;
}

bool RenderEffectService::QueueCommand(uint32_t effectId, uint32_t command) {
  // The command is put on the ring and not applied here; the result is the push's own, so a false
  // must not be taken as queued.
  return FxRing_Push(Fx_CommandRing(), FxCommand_Make(effectId, command));
}

EffectInstance* RenderEffectService::FindInstance(uint32_t effectId) { return Fx_FindEffect(effectId); }

int32_t RenderEffectService::EffectState(uint32_t effectId) {
  const EffectInstance* e = Fx_FindEffect(effectId);
  return e ? int32_t(e->state) : kEffectStateGone;
}
void RenderEffectService::Fx_Init() { ::Fx_Init(); }
void RenderEffectService::Fx_Release() { ::Fx_Release(); }
void RenderEffectService::Fx_ResetAll() { ::Fx_ResetAll(); }
void RenderEffectService::Fx_DrawLayer(int32_t layer) { ::Fx_DrawLayer(layer); }

void RenderEffectService::PrecompileParticleShader(uint64_t key, const uint8_t* data, uint32_t size) {
  // Size and data change places between the two signatures.
  Pfx_PrecompileShader(key, size, data);
}

void RenderEffectService::SetRibbonPoints(uint32_t effectId, const Vec3* points, uint32_t count, float fade) {
  EffectInstance* fx = Fx_FindEffect(effectId);
  if (!fx) return;
  EffectInstance_SetTrailPoints(fx, points, count);
  // The arc's fade goes into the first emitter's elements.
  if (!fx->emitters.empty() && fx->emitters[0]) fx->emitters[0]->SetElementsAlpha(fade);
}
