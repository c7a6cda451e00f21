// HudObject: the in-game HUD of the local player's body. The `Actor` builds
// it when it becomes the local player's body and updates it once a frame;
// the object holds little of its own, and its frame update recomputes the
// HUD's console variables (hud_vars.h), which the "hud" pages' scripts read.
// Exactly one object is current; the shared services (threat tracker,
// prompt queue) outlive an object replaced before it dies.
//
//   HudObject* hud = HudObject_Create(actor);   // construct, now current
//   HudObject_Update(hud);                      // once a frame
//   HudObject_Delete(hud);                      // destruct and free
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct Actor;
class ObjectiveRuntime;
struct ObjectiveMarkerRuntime;

struct HudDamageDirection {
  uint32_t sourceId;
  float angle;
  float secondsLeft;
};

class HudObject {
 public:
  virtual ~HudObject();  // HudObject_Destruct
  float screenWidth = 0, screenHeight = 0, left = 0, top = 0;
  float lateralWind = 0;
  Actor* actor = nullptr;
  uint32_t playerId = 0;
  float rewardPopupTimer = 0;
  // The popup's title: a text table and key, looked up when printed (a
  // reload or a language change leaves no stale text).
  uint32_t rewardPopupTitleTable = 0, rewardPopupTitleKey = 0;
  // Or a title given as text (an achievement's store name): used when set.
  char16_t rewardPopupTitleText[64] = {};
  char16_t rewardPopupProgress[32] = {};
  float healthEffect[6] = {};
  void* awarenessModel = nullptr;  // the awareness model holder
  float damageDirectionLifetime = 1.0f;
  uint32_t lastHeartRate = 0;
  Vec3 damageDirection{0, 0, 0};
  float nearMissTimer = 0;
  uint32_t progressBarImage[2] = {};
  void* ownedBuffer = nullptr;
  uint32_t waveCounters[2] = {};
  uint8_t heartBlink = 0;
  HudDamageDirection* damageDirections = nullptr;
  uint32_t damageDirectionCount = 0, damageDirectionCapacity = 0;
};

// The HUD tuning blueprint's values (class "HUD", key 0x94FD5E8F).
struct HudTuning {
  float weaponDisplayHold = 6.0f;
  float awarenessDrop[3] = {0.5f, 0.3f, 1.0f};  // by posture 0, 1, 2
  float awarenessMaxTilt = 10.0f, awarenessTiltTime = 1.0f;
  float tiltPitchUp = 14.0f, tiltPitchDown = 12.5f;
  float ammoMarkerRange = 20.0f, ammoMarkerFade = 5.0f;
  float referenceSpread = 0.3491f;
  float waveDescriptionTime = 5.0f, roundStatsTime = 2.0f;
  float partCollectedTime = 4.0f, placePartWarningTime = 4.0f;
  int32_t remainingEnemiesThreshold = 10;
  float objectiveMarkerRange = 100.0f;
  uint32_t incapSounds[3] = {};
  float runningOutTime = 60.0f;
  float shotScoreDistance = 100.0f, shotScoreBonus = 2.0f, shotScoreMinimum = 10.0f;
  float windFull = 50.0f;
  float teamFadeStart = 10.0f, teamFadeLength = 100.0f;
  float teamNameHalfAngle = 0.27925268f;  // half of 32 degrees, in radians
};

// The HUD's static state beside the variables.
struct HudState {
  HudObject* current = nullptr;
  void* threatTracker = nullptr;
  void* promptQueue = nullptr;
  uint32_t effectPreset = 0;
  HudTuning tuning;
  float weaponHoldTimer = 0, waveDescriptionTimer = 0, roundStatsTimer = 0;
  float partCollectedTimer = 0, placePartWarningTimer = 0, weaponHighlightTimer = 0;
  float alphaFadeTimer = 0, awarenessTiltTimer = 0;
  // Where the current firearm's round would land, while the bullet-drop
  // marker shows.
  Vec3 bulletDropPoint{0, 0, 0};
  int32_t remainingLast = 0;
  float remainingTimer = 0;
  int32_t lastKills = 0;
  int32_t lastHandScore = 0, lastBankedScore = 0;
  uint32_t currentObjective = 0;
  int32_t shownSequence = -1;
  float objectiveMarkerBaseAlpha = 1.0f;
  uint8_t rewardPopupPending = 0;
  uint8_t suppressedByCutscene = 0;
  uint8_t showAll = 0;
  // Objective information: its settings (read once), the shown flags and
  // the timer T.
  uint8_t listsReserved = 0;
  int32_t listCount = 8;
  float objectiveInfoTime = 5.0f, objectiveMarkerTime = 1.0f;
  uint8_t infoShown = 0, listShown = 0;
  float infoTimer = 0;
  // The flags the bodies raise: footstep, pickup (byte, timer), ammunition,
  // the two hit-indicator suppressions, the overlay lock, the scope byte
  // and fade, the bullet camera's suppression and the saved state.
  uint8_t footstepFlag = 0, pickupFlag = 0, ammunitionFlag = 0;
  float pickupTimer = 0;
  uint8_t hitSuppressed[2] = {};
  uint8_t hitIndicator = 0;
  uint8_t overlayLocked = 0;
  uint8_t scopeOverlay = 0;
  float scopeFade = 0;
  uint8_t suppressedAfterShot = 0, savedEnable = 0;
  uint8_t localSearcher = 0, searchPlacing = 0;
  uint32_t unavailableWeapon = 0;
  uint8_t scopeHintHidden = 0, scopeZoomRaised = 0;
  float binocularZoomTimer = 0;
  float scopeStanceTimer = 0, scopeAmmoTimer = 0;
  uint8_t scopeDisplayStance = 0, scopeDisplayAmmo = 0;
  uint32_t teamCalls = 0;
  // Step 25's timed actions: start and end times.
  float actionStart[6] = {}, actionEnd[6] = {};
  // Which of them runs: four actions of the body, the hit-scope flash and
  // the fifth action.
  uint8_t timedAction[6] = {};
};
HudState& Hud_State();
// The static state and the variables back to their start values (tests).
void HudState_Reset();

// The current HUD object, or null.
inline HudObject* Hud_Current() { return Hud_State().current; }

void HudObject_Construct(HudObject* hud, Actor* actor);
void HudObject_Destruct(HudObject* hud);
// The virtual destructor's entry: destructs, and frees when flags bit 0 is
// set.
void HudObject_Destroy(HudObject* hud, uint32_t flags);
HudObject* HudObject_Create(Actor* actor);
inline void HudObject_Delete(HudObject* hud) { HudObject_Destroy(hud, 1); }
void HudObject_Update(HudObject* hud);

// Reads the tuning blueprint into the static tuning (absent: defaults).
void HudTuning_Read(HudTuning* out, bool adversarial);

void Hud_SetEnabled(bool enable, uint32_t pageIndex);

// The objective hooks of the game flow, and the objective-info display.
void HudObjective_OnObjectiveEvent(ObjectiveRuntime* objective, bool fromUpdate, uint32_t eventType, bool flag,
                                   uint32_t valueA, uint32_t valueB);
void HudObjective_OnObjectiveShown(ObjectiveRuntime* objective, bool show);
void HudObjective_RefreshInfo(bool resetList);
// The objective the HUD follows (step 8.4 of the update; 0 before any).
uint32_t HudObjective_CurrentId();
// "Corvane.Test.HudObjective": prints that objective (test tooling).
void HudObjective_RegisterTestHook();
void HudObjective_ShowAllInfo();
// The order of two objective notification keys: a's sort key minus b's
// (1 when either is missing).
struct HudObjectiveSortKey {
  int32_t sortKey;
};
int32_t HudObjectiveInfo_Compare(const HudObjectiveSortKey* a, const HudObjectiveSortKey* b);
// Objective markers follow their target object's own position.
void HudObject_EntityPositionHook(ObjectiveMarkerRuntime* marker);

// The objective notifications posted so far (their module keeps them):
// objective id, kind, update flag.
struct HudNotificationPost {
  uint32_t objectiveId;
  uint32_t kind;
  bool update;
};
uint32_t HudObjective_PostCount();
const HudNotificationPost* HudObjective_PostAt(uint32_t index);
// Forgets the posts and clears the notification queue.
void HudObjective_ClearPosts();

// The in-game pages by index (0 the "hud" page, 2 the scope page); the
// "hud" page closed with or without its reset.
void InGamePage_Request(uint32_t pageIndex, int32_t argument);
void Hud_CloseHudPage(bool reset);
constexpr uint32_t kHudPageId = 0x000194F7u;           // "hud"
constexpr uint32_t kHudMpPageId = 0x881555E2u;

// The weapon and item read-outs of the frame update: rounds in the clip,
// reserve (10000 unlimited), the low-ammunition flag.
void HudReadouts_Update(HudObject* hud);

// Seconds the scope's stance and ammunition displays stay after a restart.
constexpr float kHudScopeDisplayTime = 3.0f;
// The weapon choice with a weapon that cannot be taken: the selection wheel
// shows it, its highlight timer restarts.
void Hud_ShowWeaponChoice(uint32_t weaponId);
// The player's weapon choice: the selection wheel shows for 2 s and its
// place of the item's weapon class on the "hud" page (element slots 48
// rifle, 50 pistol, 49 the others) is lit, the other two plain; the rifle
// and the others raise their pressed modifiers, which the controller
// clears in frames without a choice (`Hud_ClearWeaponChoice`).
void Hud_HighlightWeaponSlot(uint32_t itemId);
void Hud_ClearWeaponChoice();
// The weapons-and-ammo display shown with a fresh hold timer.
void Hud_RevealWeapons();
