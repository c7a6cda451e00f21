// The render world's per-frame and per-level steps of the effects and the
// model decals; the effect module answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/render_service.h"

class RenderEffectsWorldSteps {
 public:
  virtual ~RenderEffectsWorldSteps() = default;
  virtual void ModelDecalWorker_Drain() {}
  virtual void ModelDecals_DeleteReady() {}
  // Between levels: the static decals deleted, every effect reset and the
  // effect asset stores cleared.
  virtual void StaticDecals_DeleteAll() {}
  virtual void Fx_ResetAll() {}
  virtual void Fx_ClearAssets() {}
  // The frame: the preset mixes advanced and the model decals updated (the
  // update stage); the static decals, the effect layers (0 glows, 1 overlay,
  // 2 after the sky), the HDR bloom with the render world's two decisions,
  // the lens flares, the cutscene's preset and the preset mixes drawn.
  virtual void FSFXPresetMix_AdvanceAll() {}
  virtual void ModelDecals_Update() {}
  // The model decals' share of the scene renderer's model draws: the draw
  // state bound once before a batch of models, then each drawn model's
  // decals (with its current bones); and a model going away or rebuilt
  // detaches its decals.
  virtual void ModelDecals_BindDrawState() {}
  virtual void ModelDecals_DrawModel(ModelInstance* /*model*/) {}
  virtual void ModelDecals_DetachModel(ModelInstance* /*model*/) {}
};

RenderEffectsWorldSteps* RenderEffectsWorldSteps_Get();
void RenderEffectsWorldSteps_Install(RenderEffectsWorldSteps* service);
