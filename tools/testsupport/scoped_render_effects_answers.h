// Every seam of the effect module's answers as the scope found it, put back when the
// scope ends; the constructor installs one answers object (a test double)
// into all of them.
#pragma once
#include "resources/services/render_effects_answers.h"

// Replaces the effect module's answers for one scope by saving first and installing second. The
// saving happens in the field initializers, which C++ runs ahead of the constructor body, so what
// the destructor reinstalls is the state from before the swap. Guards in one block end in reverse
// order, which lets an inner one hand back the outer one's double before the outer one restores
// its own.
class ScopedRenderEffectsAnswers {
 public:
  explicit ScopedRenderEffectsAnswers(RenderEffectsAnswers* answers) { RenderEffectsAnswers_Install(answers); }
  // Each seam is restored by its own call because the scope may have found different objects in
  // them; one call with a single answers object could not bring such a mix back.
  ~ScopedRenderEffectsAnswers() {
    RenderEffectsFsfxPresets_Install(renderEffectsFsfxPresets_);
    RenderEffectsParticles_Install(renderEffectsParticles_);
    RenderEffectsTrails_Install(renderEffectsTrails_);
    RenderEffectsModule_Install(renderEffectsModule_);
    RenderEffectsDecals_Install(renderEffectsDecals_);
    RenderEffectsPhotoMode_Install(renderEffectsPhotoMode_);
    RenderEffectsTeleports_Install(renderEffectsTeleports_);
    RenderEffectsGlows_Install(renderEffectsGlows_);
    RenderEffectsStartup_Install(renderEffectsStartup_);
    RenderEffectsWorldSteps_Install(renderEffectsWorldSteps_);
    RenderEffectsPostPasses_Install(renderEffectsPostPasses_);
  }
  // Copying is barred so that one saved set of pointers is put back once.
  ScopedRenderEffectsAnswers(const ScopedRenderEffectsAnswers&) = delete;
  ScopedRenderEffectsAnswers& operator=(const ScopedRenderEffectsAnswers&) = delete;

 private:
  RenderEffectsFsfxPresets* renderEffectsFsfxPresets_ = RenderEffectsFsfxPresets_Get();
  RenderEffectsParticles* renderEffectsParticles_ = RenderEffectsParticles_Get();
  RenderEffectsTrails* renderEffectsTrails_ = RenderEffectsTrails_Get();
  RenderEffectsModule* renderEffectsModule_ = RenderEffectsModule_Get();
  RenderEffectsDecals* renderEffectsDecals_ = RenderEffectsDecals_Get();
  RenderEffectsPhotoMode* renderEffectsPhotoMode_ = RenderEffectsPhotoMode_Get();
  RenderEffectsTeleports* renderEffectsTeleports_ = RenderEffectsTeleports_Get();
  RenderEffectsGlows* renderEffectsGlows_ = RenderEffectsGlows_Get();
  RenderEffectsStartup* renderEffectsStartup_ = RenderEffectsStartup_Get();
  RenderEffectsWorldSteps* renderEffectsWorldSteps_ = RenderEffectsWorldSteps_Get();
  RenderEffectsPostPasses* renderEffectsPostPasses_ = RenderEffectsPostPasses_Get();
};
