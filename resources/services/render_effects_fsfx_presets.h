// Full-screen effect presets and preset mixes: read, loaded, blended,
// overridden, made, activated and removed; the effect module answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/render_service.h"

class RenderEffectsFsfxPresets {
 public:
  virtual ~RenderEffectsFsfxPresets() = default;
  virtual bool Present() { return false; }
  // Reads one preset of the chunk's version; a duplicate id keeps the
  // loaded preset. False: refused (the default).
  virtual bool ReadFsfxPreset(ChunkReader* /*r*/, uint32_t /*version*/) { return false; }
  // ---- a full-screen effect preset carried by other data (a cutscene's
  // event): read from the stream in the layout of the version (null: not
  // read, the rest of that body is not read either), whether it has
  // parameters, written as the blend of two at t, and destroyed; and the
  // override the full-screen effect renderer draws (preset and weight; a
  // null preset clears it) with the preset it holds (null: none).
  virtual void* FsfxPreset_Load(ChunkReader* /*r*/, uint32_t /*version*/) { return nullptr; }
  virtual bool FsfxPreset_HasParameters(void* /*preset*/) { return false; }
  virtual void FsfxPreset_Blend(void* /*a*/, void* /*b*/, float /*t*/, void* /*into*/) {}
  virtual void FsfxPreset_Destroy(void* /*preset*/) {}
  virtual void Fsfx_SetOverride(void* /*preset*/, float /*weight*/) {}
  virtual void* Fsfx_Override() { return nullptr; }
  // The game's full-screen effect mix: whether it exists, removing a
  // preset and adding one (or updating its weight) with a fade time.
  virtual bool FSFXPresetMix_Exists() { return false; }
  virtual void FSFXPresetMix_Remove(uint32_t /*presetId*/) {}
  virtual void FSFXPresetMix_Activate(uint32_t /*presetId*/, float /*weight*/, float /*fadeSeconds*/) {}
  // The preset mix of a key made (false: the key is taken, or no effects)
  // and destroyed: the game's initialisation and shutdown make and destroy
  // the game mix (key 999).
  virtual bool FSFXPresetMix_Create(int32_t /*key*/) { return false; }
  virtual void FSFXPresetMix_Destroy(int32_t /*key*/) {}
  // The entries of every preset mix freed (the game-state reset before a
  // checkpoint restore).
  virtual void FSFXPresetMix_ClearAllEntries() {}
  // The environment's preset: activated in the engine's preset mix with a
  // weight and no fade when the preset is loaded and the mix exists.
  virtual bool EnvironmentMix_Activate(uint32_t /*presetId*/, float /*weight*/) { return false; }
};

RenderEffectsFsfxPresets* RenderEffectsFsfxPresets_Get();
void RenderEffectsFsfxPresets_Install(RenderEffectsFsfxPresets* service);
