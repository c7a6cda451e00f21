/*
 * Binds the fields of one static HudVars object to named console variables, so the console and the
 * code work on the same memory and no copying step runs between them. Small helpers pack a field's
 * address and range into a descriptor, register it and remember each accepted name.
 * Hud_RegisterVariables runs them over the fields and the stance bytes, and takes in the noise
 * meter, whose upper limit comes from a blueprint. Hud_UnregisterVariables walks the remembered
 * names to undo this. Game code goes through Hud_Vars and needs no console look-up.
 */
#include "hud/core/hud_vars.h"
#include "hud/prompts/hud_prompts.h"
#include "hud/threat/hud_threat.h"

#include <cfloat>
#include <vector>

#include "app/console_registry.h"
#include "foundation/streams/attrib_set.h"
#include "game/characters/actor/actor_control.h"
#include "resources/blueprint.h"

namespace {

// The console is given addresses inside this object, so it must stay where it is for as long as
// the variables are registered; static storage ensures that.
HudVars g_vars;
float g_noiseMaximum = 0.0f;
// Holds the name pointers without copying the text. The names passed in this file are string
// literals, which live as long as the program.
std::vector<const char16_t*> g_registeredVars;

constexpr uint32_t kNoiseBlueprintClass = 0x000194F7u;  // NameHash of "HUD"
constexpr uint32_t kNoiseMeterKey = 0x528BE4AFu;
constexpr uint32_t kNoiseMaximum = 0xDF8473E9u;
// Bounds the two direction variables to one full turn in radians, from -pi to pi.
constexpr float kVarPi = 3.14159265f;

// A rejected registration stays off the list, so Hud_UnregisterVariables takes away only names
// that were accepted through these helpers.
void Keep(const char16_t* name, ConsoleVariable* v) {
  if (!Console_IsRejected(v)) g_registeredVars.push_back(name);
}
// Hands the console's variable back so that a caller can set further fields on it, as the two
// bullet-drop read-outs do with readOnly.
ConsoleVariable* B(const char16_t* name, bool* storage) {
  ConsoleVariable* v = Console_RegisterVariable(name, kConsoleVarBool, ConsoleVarDesc_Bool(storage), 0, false);
  Keep(name, v);
  return v;
}
// The stance bytes of the `Actor` hold 0 or 1 and are read as bools.
void StanceB(const char16_t* name, uint8_t* byte) { B(name, reinterpret_cast<bool*>(byte)); }
// The range has no default here, so each integer variable must state its limits.
void I(const char16_t* name, int32_t* storage, int32_t min, int32_t max) {
  Keep(name, Console_RegisterVariable(name, kConsoleVarInt, ConsoleVarDesc_Int(storage, min, max), 0, false));
}
// Without limits the range is that of all finite floats. The lower default is -FLT_MAX because
// FLT_MIN is the smallest positive normal value, not the most negative one.
void F(const char16_t* name, float* storage, float min = -FLT_MAX, float max = FLT_MAX) {
  Keep(name, Console_RegisterVariable(name, kConsoleVarFloat, ConsoleVarDesc_Float(storage, min, max), 0, false));
}

}  // namespace

HudVars& Hud_Vars() { return g_vars; }
// Assigns over the object in place, so its address stays the same and registered variables remain
// bound. The stance bytes, the noise maximum and the list of names are not touched.
void HudVars_Reset() { g_vars = HudVars(); }
float HudNoiseMeter_Maximum() { return g_noiseMaximum; }


void HudNoiseMeter_Register() {
  HudVars& v = g_vars;
  // Read before the registrations below because it becomes the upper end of both noise levels'
  // ranges. It is taken once per call: a blueprint value changed later reaches neither the ranges
  // nor HudNoiseMeter_Maximum until this runs again. A maximum of 3 gives the ranges 0 to 3; the
  // default of 0 gives 0 to 0.
  g_noiseMaximum = AttribSet_GetFloat(Blueprint_FindProperty(kNoiseBlueprintClass, kNoiseMeterKey), kNoiseMaximum, 0.0f);
  const float max = g_noiseMaximum;
  F(u"Qel.HUD.AllowedNoiseLevel", &v.allowedNoiseLevel, 0, max);
  F(u"Qel.HUD.CurrentNoiseLevel", &v.currentNoiseLevel, 0, max);
  B(u"Qel.HUD.AllowNoise", &v.allowNoise);
  B(u"Qel.HUD.DisplayAllowedNoiseForTagsOnly", &v.displayAllowedNoiseForTagsOnly);
  B(u"Qel.HUD.NoiseLevelBreached", &v.noiseLevelBreached);
  B(u"Qel.HUD.PulseCurrentNoise", &v.pulseCurrentNoise);
  F(u"Qel.HUD.MaskSound", &v.maskSound, 0, 1);
}

void Hud_RegisterVariables() {
  HudVars& v = g_vars;
  // These bytes live outside HudVars and are bound by address, so they must outlast the
  // registration.
  ActorHudStanceFlags* stance = Actor_HudStanceFlags();
  // Posture, aiming and the HUD switch.
  B(u"Player.InScope", &v.inScope);
  B(u"Player.LookingThroughBins", &v.lookingThroughBins);
  B(u"Corvane.HUD.ShowNoStanceChangeIcon", &v.showNoStanceChangeIcon);
  B(u"Corvane.HUD.ShowExplosiveTimer", &v.showExplosiveTimer);
  // Both stance arrays use the same order: index 0 is crouch, 1 is prone and 2 is standing. A
  // change to that order in ActorHudStanceFlags must be matched in these six lines.
  StanceB(u"Corvane.HUD.CanNotCrouch", &stance->canNot[0]);
  StanceB(u"Corvane.HUD.CanNotProne", &stance->canNot[1]);
  StanceB(u"Corvane.HUD.CanNotStand", &stance->canNot[2]);
  StanceB(u"Corvane.HUD.PlayerIsCrouch", &stance->playerIs[0]);
  StanceB(u"Corvane.HUD.PlayerIsProne", &stance->playerIs[1]);
  StanceB(u"Corvane.HUD.PlayerIsStanding", &stance->playerIs[2]);
  B(u"Corvane.HUD.Enable", &v.enable);
  F(u"Corvane.HUD.ReticuleScalarY", &v.reticuleScalarY, 0, 1);
  F(u"Corvane.HUD.ReticuleScalarX", &v.reticuleScalarX, 0, 1);
  B(u"Corvane.HUD.ReticuleOnlyInADS", &v.reticuleOnlyInADS);
  B(u"Corvane.HUD.IsAiming", &v.isAiming);
  B(u"Corvane.HUD.HeartBeat", &v.heartBeat);
  B(u"Corvane.HUD.ShowAimReticule", &v.showAimReticule);
  B(u"Corvane.HUD.FadeReticuleOnWeaponUse", &v.fadeReticuleOnWeaponUse);
  I(u"Corvane.HUD.ShowGrenadeIndicator", &v.showGrenadeIndicator, 0, 4);
  // Breath, heart, health and wind.
  B(u"Qel.HUD.EmptyLungPossible", &v.emptyLungPossible);
  F(u"Qel.HUD.EmptyLungSaturateAtDuration", &v.emptyLungSaturateAtDuration, 0, 100);
  F(u"Qel.HUD.EmptyLungDurationParametric", &v.emptyLungDurationParametric);
  B(u"Qel.HUD.IsPlayerHitScope", &v.isPlayerHitScope);
  B(u"Qel.HUD.IsPlayerHit", &v.isPlayerHit);
  B(u"Qel.HUD.NearMissIndicatorActive", &v.nearMissIndicatorActive);
  F(u"Qel.HUD.PlayerDirection", &v.playerDirection, -kVarPi, kVarPi);
  F(u"Qel.HUD.WindStrength", &v.windStrength);
  // HudWind_Direction yields only 1, 0 or -1, which lies within this range.
  F(u"Qel.HUD.WindDirection", &v.windDirection, -kVarPi, kVarPi);
  F(u"Qel.HUD.RemainingHealth", &v.remainingHealth);
  F(u"Qel.HUD.FullHealthRechargeRate", &v.fullHealthRechargeRate);
  F(u"Qel.HUD.LowHealthRechargeRate", &v.lowHealthRechargeRate);
  B(u"Qel.HUD.DisplayFSFXForHealth", &v.displayFSFXForHealth);
  B(u"Qel.HUD.IsHealthRecharging", &v.isHealthRecharging);
  F(u"Qel.HUD.AimingAidAlpha", &v.aimingAidAlpha);
  B(u"Qel.HUD.HeartBeatOn", &v.heartBeatOn);
  F(u"Qel.HUD.HeartRateAnimTimer", &v.heartRateAnimTimer);
  F(u"Qel.HUD.ResuscitationProgress", &v.resuscitationProgress);
  B(u"Qel.HUD.TargetAssistPossible", &v.targetAssistPossible);
  B(u"Qel.HUD.FocusTimePossible", &v.focusTimePossible);
  B(u"Qel.HUD.EmptyLungActive", &v.emptyLungActive);
  B(u"Qel.HUD.FocusModeActive", &v.focusModeActive);
  F(u"Qel.HUD.HeartRateScale", &v.heartRateScale);
  F(u"Qel.HUD.BPMRateOfChange", &v.bpmRateOfChange);
  // Weapons, items and aids.
  B(u"Qel.HUD.DisplayWeaponsAndAmmo", &v.displayWeaponsAndAmmo);
  B(u"Qel.HUD.DisplayPetalGraph", &v.displayPetalGraph);
  B(u"Qel.HUD.NextItemPressedModifier", &v.nextItemPressedModifier);
  B(u"Qel.HUD.PreviousItemPressedModifier", &v.previousItemPressedModifier);
  B(u"Qel.HUD.RiflePressedModifier", &v.riflePressedModifier);
  B(u"Qel.HUD.NextWeaponPressedModifier", &v.nextWeaponPressedModifier);
  B(u"Qel.HUD.PlayerIsSearchingCorpse", &v.playerIsSearchingCorpse);
  F(u"Qel.HUD.ReloadingMetric", &v.reloadingMetric);
  F(u"Qel.HUD.CircularProgressMetric", &v.circularProgressMetric);
  // The upper limit is the largest int32_t, so the range excludes negative counts and nothing
  // else.
  I(u"Qel.HUD.RemainingAmmoInClipVar", &v.remainingAmmoInClipVar, 0, 2147483647);
  I(u"Qel.HUD.RemainingAmmoVar", &v.remainingAmmoVar, 0, 2147483647);
  B(u"Qel.HUD.LowAmmoVar", &v.lowAmmoVar);
  // The lower limit is -1 because that is the field's start value; a limit of 0 would put the
  // initial state outside the range.
  I(u"Qel.HUD.ScopeIndex", &v.scopeIndex, -1, 2147483647);
  B(u"Qel.HUD.AlwaysShowBulletDropMarker", &v.alwaysShowBulletDropMarker);
  // The flag is set on the console's variable, not on the storage, so code can still write the
  // bool through Hud_Vars. The null test covers a registration that gives no variable.
  // AlwaysShowBulletDropMarker, the switch that forces the marker, is left without the flag.
  if (ConsoleVariable* c = B(u"Qel.HUD.ShowBulletDropMarker", &v.showBulletDropMarker)) c->readOnly = 1;
  if (ConsoleVariable* c = B(u"Qel.HUD.BulletDropMarkerObscured", &v.bulletDropMarkerObscured)) c->readOnly = 1;
  I(u"Qel.HUD.RemainingItemCount", &v.remainingItemCount, 0, 100);
  B(u"Qel.HUD.RifleShotFired", &v.rifleShotFired);
  B(u"Qel.HUD.RifleZoomToggled", &v.rifleZoomToggled);
  // Layout, objectives and interactions; the noise meter after the scaling
  // switch.
  B(u"Qel.HUD.ScalingHUD", &v.scalingHUD);
  HudNoiseMeter_Register();
  B(u"Qel.HUD.DisplayAwarenessMeter", &v.displayAwarenessMeter);
  B(u"Qel.HUD.AwarenessRenderOverride", &v.awarenessRenderOverride);
  B(u"Qel.HUD.RotateAwarenessMeterWithCamera", &v.rotateAwarenessMeterWithCamera);
  B(u"Qel.HUD.IconRenderOverride", &v.iconRenderOverride);
  B(u"Qel.HUD.BuddyIsIncap", &v.buddyIsIncap);
  F(u"Qel.HUD.BuddyDistanceParametric", &v.buddyDistanceParametric);
  F(u"Qel.HUD.GlobalAlpha", &v.globalAlpha);
  F(u"Qel.HUD.ObjectiveOffset", &v.objectiveOffset, 0, 10);
  F(u"Qel.HUD.DeathFadeTimer", &v.deathFadeTimer);
  B(u"Qel.HUD.DisplaySearchProgressBar", &v.displaySearchProgressBar);
  F(u"Qel.HUD.SearchProgress", &v.searchProgress);
  B(u"Qel.HUD.CarryingPart", &v.carryingPart);
  B(u"Qel.HUD.DisplayPartCollectedMessage", &v.displayPartCollectedMessage);
  B(u"Qel.HUD.DisplayPlacePartWarningMessage", &v.displayPlacePartWarningMessage);
  B(u"Qel.HUD.DisplayBleedoutTimer", &v.displayBleedoutTimer);
  B(u"Qel.HUD.DisplayResusitationProgress", &v.displayResusitationProgress);
  // Multiplayer and mode displays.
  B(u"Qel.HUD.DisplayWaveDescription", &v.displayWaveDescription);
  B(u"Qel.HUD.DisplayRoundStats", &v.displayRoundStats);
  B(u"Qel.HUD.DisplayRemainingEnemies", &v.displayRemainingEnemies);
  B(u"Qel.HUD.DisplayWindMeter", &v.displayWindMeter);
  B(u"Qel.HUD.DisplayShotScore", &v.displayShotScore);
  B(u"Qel.HUD.DisplayShotScoreForLocalPlayerDeath", &v.displayShotScoreForLocalPlayerDeath);
  B(u"Qel.HUD.DisplayShotScoreForLocalPlayerTagAssist", &v.displayShotScoreForLocalPlayerTagAssist);
  I(u"Qel.HUD.WaveNumber", &v.waveNumber, 0, 9999);
  F(u"Qel.HUD.WaveCountdownTimer", &v.waveCountdownTimer, 0, 9999.9f);
  B(u"Qel.HUD.WaveComplete", &v.waveComplete);
  B(u"Qel.HUD.DisplayWaveCountDownTimer", &v.displayWaveCountDownTimer);
  B(u"Qel.HUD.DisplayPlayerStats", &v.displayPlayerStats);
  B(u"Qel.HUD.DisplaySPPlayerStats", &v.displaySPPlayerStats);
  B(u"Qel.HUD.DisplayPlayerKills", &v.displayPlayerKills);
  B(u"Qel.HUD.LocalPlayerKillsChanged", &v.localPlayerKillsChanged);
  B(u"Qel.HUD.DisplayDMLeaderChanged", &v.displayDMLeaderChanged);
  B(u"Qel.HUD.DisplayDMShotLeaderChanged", &v.displayDMShotLeaderChanged);
  B(u"Qel.HUD.AxisHaveTakenTheLead", &v.axisHaveTakenTheLead);
  B(u"Qel.HUD.AlliesHaveTakenTheLead", &v.alliesHaveTakenTheLead);
  B(u"Qel.HUD.FlagStatusChanged", &v.flagStatusChanged);
  B(u"Qel.HUD.DogTagStatusChanged", &v.dogTagStatusChanged);
  B(u"Qel.HUD.TagHarvestHandScoreChanged", &v.tagHarvestHandScoreChanged);
  B(u"Qel.HUD.TagHarvestBankedScoreChanged", &v.tagHarvestBankedScoreChanged);
  F(u"Qel.HUD.DomNewZonesCountdown", &v.domNewZonesCountdown, 0, 120);
  F(u"Qel.HUD.DomTotalDomCountdown", &v.domTotalDomCountdown, 0, 120);
  // g_registeredVars is private to this file, so the names these two calls register for themselves
  // are not added to it here.
  HudAwareness_RegisterVariables();
  HudPrompt_RegisterVariables();
}

// Works by name and leaves the values in HudVars as they are; HudVars_Reset restores those
// separately.
void Hud_UnregisterVariables() {
  for (const char16_t* name : g_registeredVars) Console_UnregisterVariable(name);
  // Emptying the list makes a second call do nothing, and lets a later Hud_RegisterVariables start
  // afresh, as test fixtures do when they register and unregister around each test.
  g_registeredVars.clear();
}
