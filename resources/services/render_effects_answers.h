// The effect module's answers to the effect chunks, the game and the render
// world: one object that answers every effect seam (the effect module's, and
// the recording doubles of tests), installed into all of them at once.
#pragma once
#include "resources/services/render_effects_fsfx_presets.h"
#include "resources/services/render_effects_particles.h"
#include "resources/services/render_effects_trails.h"
#include "resources/services/render_effects_module.h"
#include "resources/services/render_effects_decals.h"
#include "resources/services/render_effects_photo_mode.h"
#include "resources/services/render_effects_teleports.h"
#include "resources/services/render_effects_glows.h"
#include "resources/services/render_effects_startup.h"
#include "resources/services/render_effects_world_steps.h"
#include "resources/services/render_effects_post_passes.h"

class RenderEffectsAnswers : public RenderEffectsFsfxPresets,
                             public RenderEffectsParticles,
                             public RenderEffectsTrails,
                             public RenderEffectsModule,
                             public RenderEffectsDecals,
                             public RenderEffectsPhotoMode,
                             public RenderEffectsTeleports,
                             public RenderEffectsGlows,
                             public RenderEffectsStartup,
                             public RenderEffectsWorldSteps,
                             public RenderEffectsPostPasses {};

// Installs one object into every seam above (null: the null defaults).
void RenderEffectsAnswers_Install(RenderEffectsAnswers* service);
