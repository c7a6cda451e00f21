// The effect module as the game drives it: its worker, templates, switch
// and reset, the registry, the kill-camera marker, layer overrides and the
// character-event hook; the effect module answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/render_service.h"

class RenderEffectsModule {
 public:
  virtual ~RenderEffectsModule() = default;
  virtual void WaitForWorker() {}
  // The level's effect templates, the enable byte and the reset.
  virtual void Templates_Init() {}
  virtual void SetEnabled(bool /*enabled*/) {}
  virtual void ResetEffects() {}
  // A non-empty entry of the key in the effect registry of a category.
  virtual bool RegistryHasEntry(uint32_t /*category*/, uint32_t /*key*/) { return false; }
  // The global kill-camera marker (a full-screen preset name hash; 0 clear).
  virtual void KillCamMarker_Set(uint32_t /*presetKey*/) {}
  // The effect layer override hook (the global object whose wanted effect
  // instances draw in layer 3) deleted and its global pointer cleared, when
  // one exists; the end of a bullet-camera shot asks for it.
  virtual void EffectLayerOverride_Destroy() {}
  // The effect events' character hook (entity id, two values, a float);
  // null removes it.
  virtual void SetCharacterEventHook(bool (* /*hook*/)(uint32_t, uint32_t, uint32_t, float)) {}
};

RenderEffectsModule* RenderEffectsModule_Get();
void RenderEffectsModule_Install(RenderEffectsModule* service);
