// The null defaults of the effect module's seams and the installed pointers.
#include "resources/services/render_effects_answers.h"

namespace {
// Pairs each seam's default object with the pointer callers go through. The pointer starts at its
// own default, so a call made before anything is installed reaches a real object, not null. A copy
// of this struct would still point into the source's defaults, so keep it a single instance.
struct RenderEffectsSeams {
  RenderEffectsFsfxPresets defaultRenderEffectsFsfxPresets;
  RenderEffectsFsfxPresets* renderEffectsFsfxPresets = &defaultRenderEffectsFsfxPresets;
  RenderEffectsParticles defaultRenderEffectsParticles;
  RenderEffectsParticles* renderEffectsParticles = &defaultRenderEffectsParticles;
  RenderEffectsTrails defaultRenderEffectsTrails;
  RenderEffectsTrails* renderEffectsTrails = &defaultRenderEffectsTrails;
  RenderEffectsModule defaultRenderEffectsModule;
  RenderEffectsModule* renderEffectsModule = &defaultRenderEffectsModule;
  RenderEffectsDecals defaultRenderEffectsDecals;
  RenderEffectsDecals* renderEffectsDecals = &defaultRenderEffectsDecals;
  RenderEffectsPhotoMode defaultRenderEffectsPhotoMode;
  RenderEffectsPhotoMode* renderEffectsPhotoMode = &defaultRenderEffectsPhotoMode;
  RenderEffectsTeleports defaultRenderEffectsTeleports;
  RenderEffectsTeleports* renderEffectsTeleports = &defaultRenderEffectsTeleports;
  RenderEffectsGlows defaultRenderEffectsGlows;
  RenderEffectsGlows* renderEffectsGlows = &defaultRenderEffectsGlows;
  RenderEffectsStartup defaultRenderEffectsStartup;
  RenderEffectsStartup* renderEffectsStartup = &defaultRenderEffectsStartup;
  RenderEffectsWorldSteps defaultRenderEffectsWorldSteps;
  RenderEffectsWorldSteps* renderEffectsWorldSteps = &defaultRenderEffectsWorldSteps;
  RenderEffectsPostPasses defaultRenderEffectsPostPasses;
  RenderEffectsPostPasses* renderEffectsPostPasses = &defaultRenderEffectsPostPasses;
};
// The pointers are plain, not atomic: an install must not run while another thread may be calling
// the matching Get function.
RenderEffectsSeams g_renderEffectsSeams;
}  // namespace

// The result is not null: the pointer starts at the default, and the install below swaps null for
// that default. A caller that keeps the result does not see a later install.
RenderEffectsFsfxPresets* RenderEffectsFsfxPresets_Get() { return g_renderEffectsSeams.renderEffectsFsfxPresets; }
// Borrows the service: nothing here deletes it or the one it replaces. Its owner must install null
// or another service before destroying it, or the Get function would hand out a dangling pointer.
void RenderEffectsFsfxPresets_Install(RenderEffectsFsfxPresets* service) {
  g_renderEffectsSeams.renderEffectsFsfxPresets =
      service ? service : &g_renderEffectsSeams.defaultRenderEffectsFsfxPresets;
}
RenderEffectsParticles* RenderEffectsParticles_Get() { return g_renderEffectsSeams.renderEffectsParticles; }
void RenderEffectsParticles_Install(RenderEffectsParticles* service) {
  g_renderEffectsSeams.renderEffectsParticles = service ? service : &g_renderEffectsSeams.defaultRenderEffectsParticles;
}
RenderEffectsTrails* RenderEffectsTrails_Get() { return g_renderEffectsSeams.renderEffectsTrails; }
// With the default in place QueueCommand answers true, so a caller sees no full ring although
// nothing is queued.
void RenderEffectsTrails_Install(RenderEffectsTrails* service) {
  g_renderEffectsSeams.renderEffectsTrails = service ? service : &g_renderEffectsSeams.defaultRenderEffectsTrails;
}
RenderEffectsModule* RenderEffectsModule_Get() { return g_renderEffectsSeams.renderEffectsModule; }
void RenderEffectsModule_Install(RenderEffectsModule* service) {
  g_renderEffectsSeams.renderEffectsModule = service ? service : &g_renderEffectsSeams.defaultRenderEffectsModule;
}
RenderEffectsDecals* RenderEffectsDecals_Get() { return g_renderEffectsSeams.renderEffectsDecals; }
void RenderEffectsDecals_Install(RenderEffectsDecals* service) {
  g_renderEffectsSeams.renderEffectsDecals = service ? service : &g_renderEffectsSeams.defaultRenderEffectsDecals;
}
RenderEffectsPhotoMode* RenderEffectsPhotoMode_Get() { return g_renderEffectsSeams.renderEffectsPhotoMode; }
// Null brings back a time factor of 1.0, so a time scale of 0.5 multiplied by it stays 0.5.
void RenderEffectsPhotoMode_Install(RenderEffectsPhotoMode* service) {
  g_renderEffectsSeams.renderEffectsPhotoMode = service ? service : &g_renderEffectsSeams.defaultRenderEffectsPhotoMode;
}
RenderEffectsTeleports* RenderEffectsTeleports_Get() { return g_renderEffectsSeams.renderEffectsTeleports; }
void RenderEffectsTeleports_Install(RenderEffectsTeleports* service) {
  g_renderEffectsSeams.renderEffectsTeleports = service ? service : &g_renderEffectsSeams.defaultRenderEffectsTeleports;
}
RenderEffectsGlows* RenderEffectsGlows_Get() { return g_renderEffectsSeams.renderEffectsGlows; }
void RenderEffectsGlows_Install(RenderEffectsGlows* service) {
  g_renderEffectsSeams.renderEffectsGlows = service ? service : &g_renderEffectsSeams.defaultRenderEffectsGlows;
}
RenderEffectsStartup* RenderEffectsStartup_Get() { return g_renderEffectsSeams.renderEffectsStartup; }
void RenderEffectsStartup_Install(RenderEffectsStartup* service) {
  g_renderEffectsSeams.renderEffectsStartup = service ? service : &g_renderEffectsSeams.defaultRenderEffectsStartup;
}
RenderEffectsWorldSteps* RenderEffectsWorldSteps_Get() { return g_renderEffectsSeams.renderEffectsWorldSteps; }
void RenderEffectsWorldSteps_Install(RenderEffectsWorldSteps* service) {
  g_renderEffectsSeams.renderEffectsWorldSteps =
      service ? service : &g_renderEffectsSeams.defaultRenderEffectsWorldSteps;
}
RenderEffectsPostPasses* RenderEffectsPostPasses_Get() { return g_renderEffectsSeams.renderEffectsPostPasses; }
// The default's MotionBlur_LastFrame returns false without writing the frame, and its scene copy
// is null, so callers must test both results before using them.
void RenderEffectsPostPasses_Install(RenderEffectsPostPasses* service) {
  g_renderEffectsSeams.renderEffectsPostPasses =
      service ? service : &g_renderEffectsSeams.defaultRenderEffectsPostPasses;
}

// Puts one object behind all eleven seams above. Each call converts the pointer to that seam's
// base class, which may change the address; null stays null through the conversion, so passing
// null restores all the defaults. The seams change one after another, and a later install of a
// single seam overrides just that one. A seam added to the struct needs its own call here, or it
// keeps its earlier service.
void RenderEffectsAnswers_Install(RenderEffectsAnswers* service) {
  RenderEffectsFsfxPresets_Install(service);
  RenderEffectsParticles_Install(service);
  RenderEffectsTrails_Install(service);
  RenderEffectsModule_Install(service);
  RenderEffectsDecals_Install(service);
  RenderEffectsPhotoMode_Install(service);
  RenderEffectsTeleports_Install(service);
  RenderEffectsGlows_Install(service);
  RenderEffectsStartup_Install(service);
  RenderEffectsWorldSteps_Install(service);
  RenderEffectsPostPasses_Install(service);
}
