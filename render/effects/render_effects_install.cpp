#include "render/effects/render_effects.h"

#include "app/engine.h"
#include "render/effects/fullscreen/fsfx_install.h"
#include "render/effects/glow/hdr_bloom.h"
#include "render/effects/base/effect_instance.h"
#include "render/effects/base/fx_groups.h"
#include "render/effects/particles/fx_worker.h"
#include "render/effects/particles/particle_effects_install.h"
#include "render/effects/particles/teleport_fade.h"
#include "render/effects/render_effect_service.h"
#include "resources/effects/fx_templates.h"
#include "resources/services/render_effects_answers.h"

namespace {
bool g_installed = false;
RenderEffectService g_effectService;
}  // namespace

RenderEffectService* RenderEffectService_Get() { return &g_effectService; }

// ---- teleports: system message 185 and the teleporter's single move.
void RenderEffectService::PlayerTeleport_HandleMessage(const NetMessage* message) {
  TeleportFade_HandleMessage(message);
}
bool RenderEffectService::PlayerTeleport_MoveObject(uint32_t objectId, uint32_t destinationGuid) {
  return Teleport_ToEntity(objectId, destinationGuid);
}
void RenderEffectService::TeleportFade_SetSlotEntity(uint32_t slot, uint32_t entity) {
  ::TeleportFade_SetSlotEntity(slot, entity);
}

// ---- particle effects: the in-game set-up builds the level's effect limit
// groups from the effect-groups blueprint; the tear-down and the render
// world's release let them go.
void RenderEffectService::Templates_Init() { ParticleEffects_LevelSetup(); }
void RenderEffectService::ResetEffects() {
  ::Fx_ResetAll();
  ::FxGroups_Release();
}
void RenderEffectService::FxGroups_Release() { ::FxGroups_Release(); }
// Between levels, when the game asks for it, every effect asset store.
void RenderEffectService::Fx_ClearAssets() { ::Fx_ClearAssets(); }

// ---- glows: the render world's HDR bloom with its two decisions.
void RenderEffectService::HdrBloom_Render(const HdrBloomSettings& bloom, const HdrRadialSettings& radial) {
  ::HdrBloom_Render(bloom, radial);
}

void RenderEffectsTeleport_Install();
void RenderEffectsGlow_Install();
void RenderEffectsDecals_Install();
void RenderEffectsPhotoMode_Install();

void RenderEffects_Install() {
  RenderEffectsAnswers_Install(&g_effectService);
  RenderEffectsTeleport_Install();  // teleports with their screen fade
  RenderEffectsGlow_Install();      // the HDR bloom and radial glow, coronas, light shafts
  RenderEffectsDecals_Install();    // decal definitions, static decals and their placement
  RenderEffectsFullscreen_Install();  // full-screen effect presets, mixes and passes
  RenderEffectsParticles_Install();  // effect records, limit groups and their trace
  RenderEffectsPhotoMode_Install();  // photo mode, its look and its capture
  g_installed = true;
}

bool RenderEffects_Installed() { return g_installed; }

// ---- teleports with their screen fade ------------------------------------------------

void RenderEffectsTeleport_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 1050, "Teleport fade steps", &TeleportFade_BindStages);
}
