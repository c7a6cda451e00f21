// Particle effects of objects: spawned, attached, found, moved, shown,
// stopped and removed, and placed effects; the effect module answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/render_service.h"

class RenderEffectsParticles {
 public:
  virtual ~RenderEffectsParticles() = default;
  virtual void PrecompileParticleShader(uint64_t /*key*/, const uint8_t* /*data*/, uint32_t /*size*/) {}
  // Effects started by objects: the effect id, or 0 (effects switched off,
  // 1024 alive, no template). `owner` is the owning entity GUID.
  virtual uint32_t Spawn(const Vec3& /*position*/, const Matrix3& /*orientation*/, uint32_t /*templateId*/,
                         uint32_t /*kind*/, uint32_t /*owner*/) {
    return 0;
  }
  virtual void QueueSetActive(uint32_t /*effectId*/, bool /*active*/) {}
  // Effects hung on models: whether a new one may start (effects on, fewer
  // than 1024 alive), an instance of kind 271 started at the origin (its
  // id, 0 when it failed), whether an id is alive (directly updated or
  // queued), the transform (moved at once or queued), hide, stop emitting
  // and removal.
  virtual bool CanStartEffect() { return false; }
  virtual uint32_t StartAttached(uint32_t /*templateId*/, uint32_t /*kind*/, uint32_t /*startFlags*/) { return 0; }
  virtual bool FindEffect(uint32_t /*effectId*/) { return false; }
  virtual void SetEffectTransform(uint32_t /*effectId*/, const Vec3& /*position*/, const Matrix3& /*rotation*/,
                                  uint32_t /*flags*/) {}
  virtual void QueueSetHidden(uint32_t /*effectId*/, bool /*hidden*/) {}
  virtual void QueueStop(uint32_t /*effectId*/) {}
  virtual void QueueRemove(uint32_t* effectId) { *effectId = 0; }
  // ---- placed particle effects: a spawn aimed at a target (null: none)
  // that hands the new instance to the listener before it runs (its id, 0
  // when none was made), and the live instance of an id (null: gone).
  virtual uint32_t SpawnPlaced(const Vec3& /*position*/, const Matrix3& /*orientation*/, uint32_t /*templateId*/,
                               const FxTarget* /*target*/, uint32_t /*kind*/, uint32_t /*owner*/,
                               FxSpawnListener* /*listener*/) {
    return 0;
  }
  virtual EffectInstance* FindInstance(uint32_t /*effectId*/) { return nullptr; }
  // The state of an effect by id for the weather: 0 running, 1 stopping, 2
  // idle, kEffectStateGone when no such effect lives.
  virtual int32_t EffectState(uint32_t /*effectId*/) { return 3; }
};

RenderEffectsParticles* RenderEffectsParticles_Get();
void RenderEffectsParticles_Install(RenderEffectsParticles* service);
