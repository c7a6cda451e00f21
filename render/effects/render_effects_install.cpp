#include "render/effects/render_effects.h"

#include "app/engine.h"
#include "render/effects/base/fx_groups.h"
#include "render/effects/particles/particle_effects_install.h"
#include "render/effects/particles/teleport_fade.h"
#include "resources/services/render_service.h"

namespace {

// The post effects' answers to the earlier subsystems.
class RenderEffectsService final : public EffectService {
 public:
  // ---- teleports: system message 185 and the teleporter's single move.
  void PlayerTeleport_HandleMessage(const NetMessage* message) override { TeleportFade_HandleMessage(message); }
  bool PlayerTeleport_MoveObject(uint32_t objectId, uint32_t destinationGuid) override {
    return Teleport_ToEntity(objectId, destinationGuid);
  }
  void TeleportFade_SetSlotEntity(uint32_t slot, uint32_t entity) override { ::TeleportFade_SetSlotEntity(slot, entity); }
  // ---- particle effects: the in-game set-up builds the level's effect
  // limit groups from the effect-groups blueprint; the tear-down releases
  // them with the level.
  void Templates_Init() override { ParticleEffects_LevelSetup(); }
  void ResetEffects() override { FxGroups_Release(); }
};
RenderEffectsService g_effectService;

bool g_installed = false;
}  // namespace

void RenderEffectsTeleport_Install();

void RenderEffects_Install() {
  EffectService_Set(&g_effectService);
  RenderEffectsTeleport_Install();   // teleports with their screen fade
  RenderEffectsParticles_Install();  // effect records, limit groups and their trace
  g_installed = true;
}

bool RenderEffects_Installed() { return g_installed; }

// ---- teleports with their screen fade ------------------------------------------------

void RenderEffectsTeleport_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 1050, "Teleport fade steps", &TeleportFade_BindStages);
}
