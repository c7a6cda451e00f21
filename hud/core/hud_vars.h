// The HUD's console variables: one static instance for the program, which
// the "hud" pages' scripts test and show and the HUD object's frame update
// (and a few other subsystems) write. The console keeps the ranges; code
// writes the storage directly and may leave them.
//
//   Hud_RegisterVariables();             // once, at the end of start-up
//   if (Hud_Vars().enable) ...           // "Corvane.HUD.Enable"
//
// The stance flags ("Corvane.HUD.CanNot..." and "Corvane.HUD.PlayerIs...")
// are the bytes the `Actor` keeps (Actor_HudStanceFlags); the variables
// are bound to them.
#pragma once
#include <cstdint>

struct HudVars {
  // ---- posture, aiming and the HUD switch
  bool inScope = false, lookingThroughBins = false;
  bool showNoStanceChangeIcon = false, showExplosiveTimer = false;
  bool enable = false;
  float reticuleScalarY = 0, reticuleScalarX = 0;
  bool reticuleOnlyInADS = true, isAiming = false, heartBeat = false;
  bool showAimReticule = false, fadeReticuleOnWeaponUse = false;
  int32_t showGrenadeIndicator = 0;
  // ---- breath, heart, health and wind
  bool emptyLungPossible = false;
  float emptyLungSaturateAtDuration = 6.0f, emptyLungDurationParametric = 0;
  bool isPlayerHitScope = false, isPlayerHit = false, nearMissIndicatorActive = false;
  float playerDirection = 0, windStrength = 0, windDirection = 0, remainingHealth = 0;
  float fullHealthRechargeRate = 0, lowHealthRechargeRate = 0;
  bool displayFSFXForHealth = true, isHealthRecharging = false;
  float aimingAidAlpha = 0;
  bool heartBeatOn = true;
  float heartRateAnimTimer = 0, resuscitationProgress = 0;
  bool targetAssistPossible = false, focusTimePossible = false, emptyLungActive = false, focusModeActive = false;
  float heartRateScale = 0, bpmRateOfChange = 0;
  // ---- weapons, items and aids
  bool displayWeaponsAndAmmo = false, displayPetalGraph = false;
  bool nextItemPressedModifier = false, previousItemPressedModifier = false;
  bool riflePressedModifier = false, nextWeaponPressedModifier = false;
  bool playerIsSearchingCorpse = false;
  float reloadingMetric = 0, circularProgressMetric = 0;
  int32_t remainingAmmoInClipVar = 0, remainingAmmoVar = 0;
  bool lowAmmoVar = false;
  int32_t scopeIndex = -1;
  bool alwaysShowBulletDropMarker = false, showBulletDropMarker = false, bulletDropMarkerObscured = false;
  int32_t remainingItemCount = 0;
  bool rifleShotFired = false, rifleZoomToggled = false;
  // ---- layout, objectives and interactions
  bool scalingHUD = true, displayAwarenessMeter = true, awarenessRenderOverride = true;
  bool rotateAwarenessMeterWithCamera = true, iconRenderOverride = true, buddyIsIncap = false;
  float buddyDistanceParametric = 1.0f, globalAlpha = 0, objectiveOffset = 0, deathFadeTimer = 0;
  bool displaySearchProgressBar = false;
  float searchProgress = 0;
  bool carryingPart = false, displayPartCollectedMessage = false, displayPlacePartWarningMessage = false;
  bool displayBleedoutTimer = false, displayResusitationProgress = false;
  // ---- multiplayer and mode displays
  bool displayWaveDescription = false, displayRoundStats = false, displayRemainingEnemies = false;
  bool displayWindMeter = true;
  bool displayShotScore = false, displayShotScoreForLocalPlayerDeath = false;
  bool displayShotScoreForLocalPlayerTagAssist = false;
  int32_t waveNumber = 0;
  float waveCountdownTimer = 0;
  bool waveComplete = false, displayWaveCountDownTimer = false;
  bool displayPlayerStats = false, displaySPPlayerStats = false, displayPlayerKills = false;
  bool localPlayerKillsChanged = false;
  bool displayDMLeaderChanged = false, displayDMShotLeaderChanged = false;
  bool axisHaveTakenTheLead = false, alliesHaveTakenTheLead = false;
  bool flagStatusChanged = false, dogTagStatusChanged = false;
  bool tagHarvestHandScoreChanged = false, tagHarvestBankedScoreChanged = false;
  float domNewZonesCountdown = 0, domTotalDomCountdown = 0;
  // ---- the noise meter
  float allowedNoiseLevel = 1.0f, currentNoiseLevel = 0;
  bool allowNoise = true, displayAllowedNoiseForTagsOnly = false, noiseLevelBreached = false;
  bool pulseCurrentNoise = false;
  float maskSound = 0;
};

HudVars& Hud_Vars();
// The start values again (tests).
void HudVars_Reset();

// Registers every HUD variable (owner id of the running scope; an existing
// name is left alone): the "Corvane.HUD." and "Player." ones first, the
// noise meter's between "Qel.HUD.ScalingHUD" and
// "Qel.HUD.DisplayAwarenessMeter", the awareness meter's and the prompts'
// last.
void Hud_RegisterVariables();
// The noise-meter blueprint's maximum (class "HUD", key 0x528BE4AF, float
// 0xDF8473E9, default 0), then the seven noise variables.
void HudNoiseMeter_Register();
// The maximum noise level read by the last HudNoiseMeter_Register.
float HudNoiseMeter_Maximum();
// Takes every HUD variable away again (tests).
void Hud_UnregisterVariables();
