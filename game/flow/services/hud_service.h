// What the game flow needs of the HUD: the in-game HUD pages, the inventory
// HUD and the current HUD screen. The null default has no HUD. Tests install
// recording doubles; null restores the default.
#pragma once
#include <cstdint>

// The HUD's game-mode notice: its text buffer (freed through `release`
// when set, else with std::free), length, capacity and six flags.
struct MpNoticeState {
  char16_t* text = nullptr;
  uint32_t length = 0;
  uint32_t capacity = 0;
  void (*release)(void*) = nullptr;
  uint8_t flags[6] = {};
};

struct HudMarker;
struct NetMessage;

struct AttribSet;

class HudService {
 public:
  virtual ~HudService() = default;
  // Removes the prompt of a kind shown for an entity (61: the turret).
  virtual void HudPrompt_Remove(uint32_t /*prompt*/, uint32_t /*entityId*/) {}
  // A game event for the HUD's prompts (21: a turret was mounted).
  virtual void HudPrompt_OnGameEvent(uint32_t /*event*/, uint32_t /*entityId*/) {}
  // Raises the global footstep flag for this frame.
  virtual void RaiseFootstepFlag() {}
  // The HUD world marker of an entity in the marker registry (null: none;
  // 999 only when the registry allows it).
  virtual HudMarker* MarkerRegistry_Find(uint32_t /*entityId*/) { return nullptr; }
  // Whether the marker code runs its trajectory probe now (the global flag
  // it raises around the probe); without a HUD it never does.
  virtual bool MarkerTrajectoryProbe_Active() { return false; }
  // Whether the in-game HUD object exists.
  virtual bool HudExists() { return false; }
  // The local character's reward pop-up: idle while a HUD exists and no
  // pop-up shows (its timer not positive); a progress pop-up with a title,
  // in float or integer form (false: refused, or no HUD).
  virtual bool Hud_ProgressPopupIdle() { return false; }
  virtual bool Hud_ShowProgressPopup(const char16_t* /*title*/, bool /*isFloat*/, float /*value*/,
                                     float /*maximum*/) {
    return false;
  }
  virtual void HideInGamePages() {}
  virtual void ClearInventory() {}
  virtual void HudScreen_CloseCurrent() {}
  // The end pages of a single-player level (success: mission complete,
  // page `pageId`; failure: game over) with their subtitle text key.
  virtual void ShowEndPage(uint32_t /*pageId*/, uint32_t /*subtitleKey*/) {}
  // Whether the end page shown is left to its player (its continue moves
  // the game on); a HUD without its end pages yet answers false, and the
  // won level then moves on by itself as without a HUD.
  virtual bool EndPage_LeftToPlayer() { return true; }
  // The HUD's answer to "Frontend.IsCurrentMissionTutorial".
  virtual void SetTutorialLevel(bool /*tutorial*/) {}
  // The game-mode notice state (null: none); the level timer value.
  virtual MpNoticeState* NoticeState() { return nullptr; }
  virtual uint32_t LevelTimerValue() { return 0; }
  // The inventory HUD's add-item operation on the loadout page's selection.
  virtual void Inventory_AddItem(uint32_t /*itemId*/, uint32_t /*count*/) {}
  virtual void RefreshIcons() {}
  virtual void ClearLevelByte() {}
  virtual void ClearPendingMarker() {}
  virtual void ClearInGamePageTables() {}
  // The in-game screen (the pause page's state) and the page requests back
  // to a level's start: called as a level starts (its intro, also after a
  // restart) and as it is torn down.
  virtual void InGameScreen_Reset() {}
  // The page id of the current in-game page index; 0 without one.
  virtual uint32_t InGamePage_CurrentPageId() { return 0; }
  // The HUD's handlers of system messages 32910 and 32911 (the shot
  // scores of a kill: to its victim, to the player who tagged the victim).
  virtual void HandleMessageA(const NetMessage* /*message*/) {}
  virtual void HandleMessageB(const NetMessage* /*message*/) {}
  // The objective notices.
  virtual void ObjectiveNoticeA(uint32_t /*a*/, uint32_t /*b*/) {}
  virtual void ObjectiveNoticeB(uint32_t /*a*/, uint32_t /*b*/) {}
  // ---- start-up loading: the registrations of the end of start-up
  virtual void RegisterStateQueries() {}
  virtual void RegisterHud() {}
  virtual void RegisterMarkers() {}
  virtual void RegisterScopePages() {}
  // ---- the bodies' HUD calls: a team call (force, flag, player id)
  virtual void TeamCall_Post(bool /*force*/, bool /*flag*/, uint32_t /*playerId*/) {}
  // Raises the hit indicator of the local player's HUD unless one of the
  // HUD's suppression flags is set.
  virtual void HitIndicator_Raise() {}
  // Lowers it ("Qel.HUD.IsPlayerHit"): the player manager's pre-update, each
  // frame, so the flag says the player was hit since the last frame.
  virtual void HitIndicator_Clear() {}
  // ---- the HUD object of the local player's body (null while the HUD is
  // absent) and the two flags that suppress the hit indicator.
  virtual void* Hud_Create(uint32_t /*bodyGuid*/) { return nullptr; }
  virtual void Hud_Destroy(void* /*hud*/) {}
  // The HUD object's frame update, once a frame from its body's update.
  virtual void Hud_Update(void* /*hud*/) {}
  virtual bool HitIndicator_Suppressed() { return false; }
  // ---- the multiplayer tag markers: whether the local player object has
  // its marker list, and a body's marker added (owner 999: none).
  virtual bool LocalPlayer_HasMarkerList() { return false; }
  virtual void TagMarker_Add(uint32_t /*bodyGuid*/, uint32_t /*owner*/, bool /*extra*/, bool /*shown*/) {}
  // ---- pickup and loot notices: the pickup flag, a weapon's notice with a
  // count and prompt (63 taken, 64 full), an item's notice on a notice line
  // (66..70), an item's full notice, nothing found, and the damage
  // direction of the player's body from an attacker.
  virtual void RaisePickupFlag() {}
  virtual void ShowWeaponNotice(int32_t /*count*/, uint32_t /*weaponId*/, uint32_t /*prompt*/) {}
  virtual void ShowItemNotice(int32_t /*count*/, uint32_t /*line*/, uint32_t /*key*/) {}
  virtual void ShowItemFull(uint32_t /*key*/) {}
  virtual void ShowNothingFound() {}
  virtual void ShowDamageDirection(uint32_t /*bodyId*/, uint32_t /*attackerId*/) {}
  // What the player manager's draw step draws of the local player's HUD:
  // the bullet-drop marker where the current firearm's round would land and
  // the damage-direction indicators.
  virtual void RenderPlayerOverlays() {}
  // The interaction prompts: a prompt offered for an action (refreshed when
  // on screen, left when queued, else queued with the value), a weapon's
  // unavailable notice, its use prompt and its notice at a crate, and the
  // ammunition flag.
  virtual void OfferActionPrompt(uint32_t /*prompt*/, uint32_t /*action*/, uint32_t /*value*/) {}
  virtual void ShowWeaponUnavailable(uint32_t /*weaponId*/) {}
  // The player's pending weapon choice, each frame it is pending: the
  // weapons display wakes and the choice's place on the wheel is lit; in a
  // frame without one the two weapon-choice indicators clear.
  virtual void Hud_HighlightWeaponSlot(uint32_t /*itemId*/) {}
  // The window losing the focus asks for the pause page: in a level,
  // outside photo mode, with no in-game page showing.
  virtual bool ShouldPauseOnFocusLoss() { return false; }
  virtual void Hud_ClearWeaponChoice() {}
  virtual void ShowWeaponPrompt(uint32_t /*weaponId*/) {}
  virtual void ShowCrateWeapon(uint32_t /*weaponId*/) {}
  virtual void RaiseAmmunitionFlag() {}
  // The first free item notice line 66..70; -1 when all five are taken.
  virtual int32_t FirstFreeItemNoticeLine() { return 66; }
  // ---- what the player controller asks of the HUD: the screen requests
  // flushed each frame, the HUD revealed, an in-game page requested, the
  // prompts (active, pushed), the multiplayer overlay locked, whether the
  // HUD state lets photo mode toggle (above 4, no blocking overlay), and the
  // scope and binocular notices (the scope hint hidden once the zoom is in,
  // the binocular zoom timer reset, the scope zoom indicator raised or
  // lowered).
  virtual void HudScreen_FlushRequests() {}
  // The current HUD screen's per-frame tracking (its pause and resume), and
  // the pause screen requested; without a HUD the request sets the game
  // flow's pause flag.
  virtual void HudScreen_Update() {}
  virtual void InGamePage_RequestPause();
  // The in-game page index of the HUD screen that is up (-1 none), and
  // whether an in-game page holds the element of a slot.
  virtual int32_t HudScreen_CurrentIndex() { return -1; }
  virtual bool InGamePage_HasElement(uint32_t /*pageIndex*/, uint32_t /*slot*/) { return false; }
  virtual void Hud_Reveal() {}
  virtual void InGamePage_Request(uint32_t /*page*/, int32_t /*argument*/) {}
  // ---- the end of a bullet-camera shot: the HUD-suppression flag (set:
  // the HUD stays hidden after the shot), and the HUD's saved state given
  // back once the HUD is shown again.
  virtual bool Hud_SuppressedAfterShot() { return false; }
  virtual void Hud_RestoreSavedState() {}
  virtual bool HudPrompt_IsActive(uint32_t /*prompt*/) { return false; }
  virtual void HudPrompt_Push(uint32_t /*prompt*/) {}
  // Last frame's prompts that no entity owns go (the player manager's
  // step before the entity update).
  virtual void HudPrompt_RetireOwnerless(bool /*cutscenePlaying*/, bool /*pausePageOpen*/) {}
  // ---- the host's prompt broadcast (32797) to the local player's manager:
  // the prompt with its priority and timed flags and its text (key, table);
  // and a tag message (32878) the manager accepted for the markers (false:
  // dropped by the tagging's own checks).
  virtual void HudPrompt_ShowFromMessage(uint32_t /*prompt*/, bool /*priority*/, bool /*timed*/, uint32_t /*textKey*/,
                                         uint32_t /*textTable*/) {}
  virtual bool Tagging_OnTagMessage(const uint8_t* /*payload*/, uint32_t /*size*/, uint32_t /*sender*/) {
    return false;
  }
  virtual bool HudOverlayLocked() { return false; }
  // Without a HUD nothing stands in the way of photo mode.
  virtual bool Hud_PhotoModeAllowed() { return true; }
  // ---- photo mode: the sniper-scope and binoculars pages closed (the HUD
  // page reopened when asked and possible).
  virtual void HudScope_Close(bool /*reopenHud*/) {}
  virtual void HudBinoculars_Close(bool /*reopenHud*/) {}
  virtual void Hud_HideScopeHint() {}
  virtual void Hud_BinocularZoomChanged() {}
  virtual void Hud_ScopeZoomIndicator(bool /*raised*/) {}
  // ---- the global table of marks on bodies, as a body's death counts them:
  // whether a player placed a mark on a body, and how many of the body's
  // marks are not yet resolved.
  virtual bool Marks_PlacedBy(uint32_t /*bodyGuid*/, uint32_t /*playerId*/) { return false; }
  virtual uint32_t Marks_CountUnresolved(uint32_t /*bodyGuid*/) { return 0; }
  // ---- a replicated player body: the scope overlay of its HUD object (the
  // scope byte, the scope fade 1.0 with prompt 4 shown at once, or 0.0), and
  // the game-mode notice of a body placed as a corpse or raised again (dead,
  // two zero words, the player id, the time, a zero word).
  virtual void Hud_SetScopeOverlay(void* /*hud*/, bool /*on*/) {}
  // ---- the mode notice of game type 12 at a player body's start: whether
  // one is pending, the mode countdown (below 0: none running), and ending
  // the pending one (its overlay reset: state 2, both factors 0.5, level
  // 255, colour 0xFF000000, offset 0; countdown -1; nothing pending).
  virtual bool ModeNotice_Pending() { return false; }
  virtual float ModeNotice_Countdown() { return -1.0f; }
  virtual void ModeNotice_EndPending() {}
  virtual void Notice_PostModeEvent(bool /*dead*/, uint32_t /*a*/, uint32_t /*b*/, uint32_t /*playerId*/,
                                    float /*time*/, uint32_t /*c*/) {}
  // ---- a prompt shown at once for an entity (1: the automatic reload of
  // the player's firearm, entity 999).
  virtual void HudPrompt_ShowImmediate(uint32_t /*prompt*/, uint32_t /*entityId*/) {}
  // ---- the scope's stance display restarted by a stance change while the
  // player looks through the scope: "Qel.HUD.Scope.DisplayStanceIcons" on
  // with its timer at the scope display time, and the ammunition display's
  // timer too while "Qel.HUD.Scope.DisplayAmmo" is on.
  virtual void Hud_RestartScopeStanceDisplay() {}
  // ---- Damage volumes, zones, sudden death and camera volumes: the zone
  // notice of a zone's GUID (one zone notice at a time).
  virtual void Hud_PostZoneNotice(uint32_t /*zoneGuid*/) {}
  // ---- game triggers: a prompt queued with its text and value for an
  // entity (nothing when the prompt is up already), and whether an input
  // action is enabled (the null HUD queues nothing and enables every action).
  virtual void HudPrompt_Queue(uint32_t /*prompt*/, const char16_t* /*text*/, uint32_t /*value*/,
                               uint32_t /*entityId*/) {}
  virtual bool HudPrompt_IsActionEnabled(uint32_t /*action*/) { return true; }
  // The search places' variables: the progress bar ("Qel.HUD.DisplaySearchProgressBar",
  // "Qel.HUD.SearchProgress" 0..1, the placing text of "Qel.HUD.ProgressBarText"),
  // the carried part ("Qel.HUD.CarryingPart"), the part-collected message
  // ("Qel.HUD.DisplayPartCollectedMessage"; when shown the place-part warning
  // goes, its timer restarts and whether the local player searched is kept)
  // and the place-part warning ("Qel.HUD.DisplayPlacePartWarningMessage", its
  // timer restarted; not while the collected message is up).
  virtual void HudSearch_Progress(bool /*shown*/, float /*progress*/, bool /*placing*/) {}
  virtual void HudSearch_CarryingPart(bool /*carrying*/) {}
  virtual void HudSearch_PartCollected(bool /*shown*/, bool /*localSearcher*/) {}
  virtual void HudSearch_PlacePartWarning() {}
  // ---- pickups: a notice record queued on the HUD's notice table (false:
  // the table does not exist), as a flag placed after the start countdown
  // posts {player 999, kind 5, sub-kind 6, value 1}.
  virtual bool Notice_Queue(uint32_t /*playerId*/, uint32_t /*kind*/, uint32_t /*subKind*/, int32_t /*value*/) {
    return false;
  }
  // ---- the last shot of the local player that killed: its kind (1 a
  // headshot, 2 an upper-spine hit, 3 an item hit; -1 keeps the kind),
  // distance term and the victim's speed; the kill count of the shot; and
  // the shot shown with its score (the shooter's player id, the shot id).
  virtual void LastShot_SetHit(int32_t /*kind*/, float /*distanceTerm*/, float /*targetSpeed*/) {}
  virtual void LastShot_SetKillCount(uint32_t /*kills*/) {}
  virtual void LastShot_SetShot(uint32_t /*playerId*/, uint32_t /*shotId*/, float /*score*/) {}
  // ---- the tag table: whether a body is listed (its entry's flag byte and
  // the player who tagged it), and the last shot's victim (its player id
  // and the tagging player's, 999 none).
  virtual bool TagTable_Find(uint32_t /*guid*/, uint8_t* /*flag*/, uint32_t* /*taggerId*/) { return false; }
  virtual void LastShot_SetVictim(uint32_t /*playerId*/, uint32_t /*taggerId*/) {}
  // The last shot's victim is a vehicle (its flag for the HUD).
  virtual void LastShot_SetVehicleVictim() {}
  // ---- a body's shown world marker: how long ago it was set (false: none
  // shown), and the tag window (the HUD setting 0xc9f67c21, 10 s).
  virtual bool Marker_ShownAge(uint32_t /*bodyGuid*/, float* /*age*/) { return false; }
  virtual float TagWindow() { return 10.0f; }
};

HudService* HudService_Get();
void HudService_Install(HudService* service);
