/*
 * Keeps one tuning record per optic and turns it, once a frame, into four focus distances written
 * into a depth-of-field preset. An OnInit handler restarts the blend clock and reads the record
 * from blueprint attributes, so it has to run before the updates that use them. Both updates share
 * UpdateBlend, and the scope's then drives its entry effect and the read-out timers held in the
 * HUD state. The OnDeInit handlers set the weights of the same presets back to zero. Console
 * commands reach the handlers through one table, and the update commands take their step from the
 * game clock.
 */
#include "hud/pages/optics_pages.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/curve.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/flow/services/gui_service.h"
#include "game/player/manager/local_player_manager.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "hud/threat/hud_threat.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_mix.h"
#include "render/effects/fullscreen/fsfx_preset.h"
#include "resources/blueprint.h"



namespace {

constexpr uint32_t kOpticGroup = 0xC53E9AE1u;
constexpr uint32_t kOpticBinoculars = 0xA440C355u;
constexpr uint32_t kOpticScope = 0xA4A1F279u;
constexpr uint32_t kOpticPreset = 0x7A1617D9u;
constexpr uint32_t kOpticNearStart = 0x9A29F9ADu, kOpticNearEnd = 0x2969797Fu;
constexpr uint32_t kOpticFarStart = 0x08D95FCEu, kOpticFarEnd = 0x390C3CFEu;
constexpr uint32_t kOpticLimit = 0x07E48D9Du;
// With this fallback, OpticTuning_Values shifts the distances only once the near end drops below
// -10000, far under its own default of -10.
constexpr float kOpticDefaultLimit = -10000.0f;
constexpr uint32_t kOpticEntryPreset = 0x85B7E2A2u, kOpticEntryDuration = 0xF9583C57u;
constexpr uint32_t kOpticEntryCurve = 0xA37EC9C0u;
constexpr uint32_t kOpticHudGroup = 0x000194F7u, kOpticHudTuning = 0x94FD5E8Fu;
constexpr uint32_t kOpticDisplayTime = 0x059B10FDu;

OpticTuning g_opticBins, g_opticScope;
bool g_opticHeartBeat = true;

void ReadTuning(OpticTuning& t, uint32_t blueprint) {
  // Without the property group the record keeps what it held, either the struct's defaults or the
  // values of an earlier opening.
  const AttribSet* s = Blueprint_FindProperty(kOpticGroup, blueprint);
  if (!s) return;
  t.presetId = AttribSet_GetHash(s, kOpticPreset, 0);
  t.nearStart = AttribSet_GetFloat(s, kOpticNearStart, -9999.9f);
  t.nearEnd = AttribSet_GetFloat(s, kOpticNearEnd, -10.0f);
  t.farStart = AttribSet_GetFloat(s, kOpticFarStart, 20.0f);
  t.farEnd = AttribSet_GetFloat(s, kOpticFarEnd, 50.0f);
}

// Read again on each update rather than stored in OpticTuning like the distances.
float OpticLimit(uint32_t blueprint) {
  return AttribSet_GetFloat(Blueprint_FindProperty(kOpticGroup, blueprint), kOpticLimit, kOpticDefaultLimit);
}

FSFXPresetMix* GameMix() { return FSFXPresetMix_Find(kFsfxGameMixKey); }

// The preset goes in at full weight from the first frame; the gradual blend comes from the scaled
// distances, not from the weight. Preset id 0 means no preset.
void ApplyPreset(const OpticTuning& t, const float v[4]) {
  if (t.presetId == 0) return;
  if (FSFXPreset* p = FSFX_FindPreset(t.presetId))
    for (FSFXEffect* e : p->effects)
      if (e && e->GetTypeId() == kFsfxGaussianDof) {
        // The type id check above is what makes this downcast valid. The order of focus is near
        // start, near end, far start, far end.
        FSFXGaussianDof* dof = static_cast<FSFXGaussianDof*>(e);
        for (int i = 0; i < 4; ++i) dof->focus[i] = v[i];
      }
  if (FSFXPresetMix* mix = GameMix()) FSFXPresetMix_Activate(mix, t.presetId, 1.0f, 0.0f);
}

void Deactivate(uint32_t presetId) {
  FSFXPresetMix* mix = GameMix();
  if (mix && presetId != 0) FSFXPresetMix_Activate(mix, presetId, 0.0f, 0.0f);
}

// The local player's body.
Actor* LocalCharacter() {
  LocalPlayerManager* m = LocalPlayerManager_Get();
  return m && m->bodyId != kEntityGuidNone ? ActorRegistry_Find(m->bodyId) : nullptr;
}

// Steps 1 to 6 of both pages' update: false without a local character.
bool UpdateBlend(OpticTuning& t, uint32_t blueprint, float dt) {
  const Actor* body = LocalCharacter();
  // Returning before blendTime advances freezes the blend and leaves the last written distances in
  // the effect.
  if (!body) return false;
  // The blend runs while the optic is held up.
  t.blendTime += dt;
  float v[4];
  OpticTuning_Values(t, body->opticFocusNear, body->opticFocusFar, OpticLimit(blueprint), v);
  ApplyPreset(t, v);
  return true;
}

// A negative timer is idle. The flag is cleared once, on the step that crosses zero, so a flag set
// while its timer is idle stays set. A timer landing exactly on 0 keeps the flag for one more
// step.
void ScopeTimer(float& timer, uint8_t& flag, float dt) {
  if (timer < 0.0f) return;
  timer -= dt;
  if (timer < 0.0f) flag = 0;
}

void BinsUpdate() { BinocularsPage_OnUpdate(GameClock_Step()); }
void ScopeUpdate() { ScopePage_OnUpdate(GameClock_Step()); }

struct OpticCommand {
  const char16_t* name;
  void (*run)();
};
// Register picks entries by position, so the order matters: 0 to 2 are the binoculars, 3 to 6 the
// scope. Each command also keeps a pointer to its entry as context, which the array's static
// storage keeps valid.
const OpticCommand kOpticCommands[] = {
    {u"HUD.Binoculars.OnInit", &BinocularsPage_OnInit},
    {u"HUD.Binoculars.OnUpdate", &BinsUpdate},
    {u"HUD.Binoculars.OnDeInit", &BinocularsPage_OnDeInit},
    {u"HUD.Scope.OnInit", &ScopePage_OnInit},
    {u"HUD.Scope.OnUpdate", &ScopeUpdate},
    {u"HUD.Scope.OnDeInit", &ScopePage_OnDeInit},
    {u"HUD.Scope.RenderAwarenessMeter2D", &ScopePage_RenderAwarenessMeter2D},
};

bool OpticRun(void* context, bool help) {
  if (!help) static_cast<const OpticCommand*>(context)->run();
  return true;
}

void Register(uint32_t first, uint32_t count) {
  for (uint32_t i = first; i < first + count; ++i) {
    const OpticCommand& c = kOpticCommands[i];
    // A name that already exists keeps its command, so registering twice adds nothing.
    if (Console_FindCommand(c.name)) continue;
    Console_RegisterNewCommand(
        c.name, ConsoleCommand_InitNoArg(new ConsoleCommand, c.name, &OpticRun, const_cast<OpticCommand*>(&c)));
  }
}

}  // namespace

OpticTuning& BinocularsPage_Tuning() { return g_opticBins; }
OpticTuning& ScopePage_Tuning() { return g_opticScope; }
bool& ScopePage_DisplayHeartBeat() { return g_opticHeartBeat; }

void OpticTuning_Values(const OpticTuning& t, float nearOffset, float farOffset, float limit, float out[4]) {
  out[0] = t.nearStart + nearOffset;
  out[1] = t.nearEnd + nearOffset;
  out[2] = t.farStart + farOffset;
  out[3] = t.farEnd + farOffset;
  // The scale reaches 1 at a quarter second: a distance of 40 at 0.1 s gives s = 0.4 and 16.
  // Offsets are added first, so they are scaled in too.
  if (t.blendTime <= 0.25f) {
    const float s = 4.0f * t.blendTime;
    for (int i = 0; i < 4; ++i) {
      if (out[i] == 0.0f) continue;
      out[i] = s <= 0.0f ? 0.0f : s < 1.0f ? out[i] * s : out[i];
    }
  }
  // The near end alone decides, after scaling. With a limit of -10000 and a near end of -20000,
  // all four move up by 10000, so -5000 becomes 5000 and 100 becomes 10100. Results still negative
  // become 0; without a shift, negative distances pass through unchanged.
  if (out[1] >= limit) return;
  const float shift = limit - out[1];
  for (int i = 0; i < 4; ++i) {
    out[i] += shift;
    if (out[i] < 0.0f) out[i] = 0.0f;
  }
}

void BinocularsPage_OnInit() {
  Hud_Vars().lookingThroughBins = true;
  GuiService* gui = GuiService_Get();
  if (gui->GUIMenu_IsPageOpen(kHudPageId)) gui->GUIMenu_ClosePage(kHudPageId, true);
  // The two optics exclude each other: whichever opens closes the other's page.
  if (gui->GUIMenu_IsPageOpen(kScopePageId)) gui->GUIMenu_ClosePage(kScopePageId, true);
  g_opticBins.blendTime = 0.0f;
  ReadTuning(g_opticBins, kOpticBinoculars);
}

void ScopePage_OnInit() {
  Hud_Vars().inScope = true;
  Hud_CloseHudPage(true);
  GuiService* gui = GuiService_Get();
  if (gui->GUIMenu_IsPageOpen(kBinocularsPageId)) gui->GUIMenu_ClosePage(kBinocularsPageId, true);
  OpticTuning& t = g_opticScope;
  t.blendTime = 0.0f;
  ReadTuning(t, kOpticScope);
  // ReadTuning covers only what both optics share, so the scope's entry fields are read here.
  if (const AttribSet* s = Blueprint_FindProperty(kOpticGroup, kOpticScope)) {
    t.entryPresetId = AttribSet_GetHash(s, kOpticEntryPreset, 0);
    t.entryDuration = AttribSet_GetFloat(s, kOpticEntryDuration, 1.0f);
    t.entryCurve = Blueprint_FindCurve(kOpticGroup, AttribSet_GetHash(s, kOpticEntryCurve, 0));
  }
  // The entry effect stays off until the player controller restarts it.
  t.entryTimer = t.entryDuration;
  if (const AttribSet* h = Blueprint_FindProperty(kOpticHudGroup, kOpticHudTuning))
    t.displayTime = AttribSet_GetFloat(h, kOpticDisplayTime, 3.0f);
}

void ScopePage_RestartEntry() {
  // A timer at 0 lets the next update run the entry effect, and the zeroed blend time scales the
  // distances in again from the start.
  g_opticScope.entryTimer = 0.0f;
  g_opticScope.blendTime = 0.0f;
}

void BinocularsPage_OnUpdate(float dt) { UpdateBlend(g_opticBins, kOpticBinoculars, dt); }

void ScopePage_OnUpdate(float dt) {
  OpticTuning& t = g_opticScope;
  // UpdateBlend comes first in the condition so the distances update even without an entry preset.
  // Without a local body the entry effect stands still.
  if (UpdateBlend(t, kOpticScope, dt) && t.entryPresetId != 0) {
    FSFXPresetMix* mix = GameMix();
    // A duration of 0 or less has no run: the effect is off at once.
    if (t.entryDuration > 0.0f && t.entryTimer < t.entryDuration) {
      t.entryTimer += dt;
      if (mix && t.entryCurve) {
        // The step that passes the end is clamped to 1, so the curve's last value is applied once:
        // duration 1, timer 0.95 and a step of 0.1 give u = 1. The next update sets the weight to
        // 0.
        const float u = t.entryTimer < t.entryDuration ? t.entryTimer / t.entryDuration : 1.0f;
        FSFXPresetMix_Activate(mix, t.entryPresetId, Curve_Evaluate(t.entryCurve, u), 0.0f);
      }
    } else if (mix) {
      FSFXPresetMix_Activate(mix, t.entryPresetId, 0.0f, 0.0f);
    }
  }
  // The read-outs age even when there is no local body.
  HudState& s = Hud_State();
  ScopeTimer(s.scopeAmmoTimer, s.scopeDisplayAmmo, dt);
  ScopeTimer(s.scopeStanceTimer, s.scopeDisplayStance, dt);
}

void BinocularsPage_OnDeInit() {
  Hud_Vars().lookingThroughBins = false;
  // The weight is zeroed before the mix is advanced, so that advance already works with the new
  // weight.
  Deactivate(g_opticBins.presetId);
  if (FSFXPresetMix* mix = GameMix()) FSFXPresetMix_AdvanceAll(mix);
}

void ScopePage_OnDeInit() {
  Hud_Vars().inScope = false;
  Deactivate(g_opticScope.presetId);
  Deactivate(g_opticScope.entryPresetId);
  if (FSFXPresetMix* mix = GameMix()) FSFXPresetMix_AdvanceAll(mix);
}

void ScopePage_RenderAwarenessMeter2D() {
  if (Hud_Vars().displayAwarenessMeter) HudAwareness_RenderScope();
}

void ScopePage_RegisterVariables() {
  HudState& s = Hud_State();
  // The HUD keeps the two flags as bytes of 0 or 1.
  Console_RegisterVariable(u"Qel.HUD.Scope.DisplayAmmo", kConsoleVarBool,
                           ConsoleVarDesc_Bool(reinterpret_cast<bool*>(&s.scopeDisplayAmmo)), 0, false);
  Console_RegisterVariable(u"Qel.HUD.Scope.DisplayStanceIcons", kConsoleVarBool,
                           ConsoleVarDesc_Bool(reinterpret_cast<bool*>(&s.scopeDisplayStance)), 0, false);
  Console_RegisterVariable(u"Qel.HUD.Scope.DisplayHeartBeat", kConsoleVarBool, ConsoleVarDesc_Bool(&g_opticHeartBeat),
                           0, false);
}

void BinocularsPage_Register() { Register(0, 3); }
void ScopePage_Register() { Register(3, 4); }
