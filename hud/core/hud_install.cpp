/*
 * Gives the rest of the game one object through which it drives and queries the HUD. The class has
 * no data of its own: its members forward to the prompt, marker, notice, shot-score and page
 * modules, or read and write shared state such as Hud_Vars, Hud_State and HudMp_State. Hud_Install
 * hands over the single static instance and ties the page element cache to the menu's unloading.
 * Installing runs none of the Register members; those are separate calls for the user of the
 * service.
 */
#include "hud/core/hud_install.h"

#include "gui/manager/gui_menu.h"
#include "animation/services/game_characters_bodies.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "hud/core/hud_commands.h"
#include "hud/core/hud_feedback.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "hud/pages/in_game_pages.h"
#include "app/platform_glue/platform_glue.h"
#include "game/flow/game_flow.h"
#include "hud/pages/optics_pages.h"
#include "hud/prompts/hud_prompts.h"
#include "hud/shotscore/shot_score.h"
#include "hud/indicators/hud_indicators.h"
#include "hud/indicators/hud_mode_notices.h"
#include "hud/loadout/loadout_data.h"
#include "hud/markers/hud_marker.h"
#include "hud/markers/tagging.h"
#include "network/base/net_game.h"
#include "render/effects/photomode/photo_mode.h"

namespace {

bool g_installed = false;

// Many members bear the name of the free function they call. The leading :: in those calls is
// needed, since a plain name would find the member itself and not the function.
class HudServiceImpl final : public HudAnswers {
 public:
  // The caller gets an untyped pointer to a HudObject, or null when no body has this guid. It
  // belongs back in Hud_Update and Hud_Destroy, which cast it without a check.
  void* Hud_Create(uint32_t bodyGuid) override {
    Actor* body = GameCharactersBodies_Get()->ActorSet_FindByGuid(bodyGuid);
    return body ? HudObject_Create(body) : nullptr;
  }
  void Hud_Destroy(void* hud) override { HudObject_Delete(static_cast<HudObject*>(hud)); }
  // Tagging takes its frame step from here, after the HUD object's update, so it advances once per
  // call of this member.
  void Hud_Update(void* hud) override {
    HudObject_Update(static_cast<HudObject*>(hud));
    Tagging_FrameStep();
  }
  // ---- world markers and tagging
  HudMarker* MarkerRegistry_Find(uint32_t entityId) override { return ::MarkerRegistry_Find(entityId); }
  void RegisterMarkers() override { Tagging_RegisterVariables(); }
  void ClearPendingMarker() override { Tagging_ReleaseHookManager(); }
  bool LocalPlayer_HasMarkerList() override { return Tagging_Manager() != nullptr; }
  bool MarkerTrajectoryProbe_Active() override { return Tagging_ProbeActive(); }
  void TagMarker_Add(uint32_t bodyGuid, uint32_t owner, bool remote, bool keep) override {
    Tagging_TagEntityById(Tagging_Manager(), bodyGuid, owner, remote, keep);
  }
  bool TagTable_Find(uint32_t guid, uint8_t* flag, uint32_t* taggerId) override {
    return Tagging_FindTag(guid, flag, taggerId);
  }
  // False both for a body without a marker and for one whose marker has another owner.
  bool Marks_PlacedBy(uint32_t bodyGuid, uint32_t playerId) override {
    const HudMarker* m = ::MarkerRegistry_Find(bodyGuid);
    return m && m->owner == playerId;
  }
  // The registry is asked for one marker per body, so the count is 0 or 1.
  uint32_t Marks_CountUnresolved(uint32_t bodyGuid) override { return ::MarkerRegistry_Find(bodyGuid) ? 1 : 0; }
  bool Marker_ShownAge(uint32_t bodyGuid, float* age) override { return Tagging_MarkerAge(bodyGuid, age); }
  // Without a tagging manager the window is 10.0, so callers get a usable value before tagging is
  // set up.
  float TagWindow() override { return Tagging_Manager() ? Tagging_Manager()->tagWindow : 10.0f; }
  bool HudExists() override { return Hud_Current() != nullptr; }
  // No HUD counts as not idle, so a true answer also tells that there is a HUD to show the popup
  // on.
  bool Hud_ProgressPopupIdle() override { return Hud_Current() && !(Hud_Current()->rewardPopupTimer > 0.0f); }
  bool Hud_ShowProgressPopup(const char16_t* title, bool isFloat, float value, float maximum) override {
    return HudRewardPopup_ShowProgressTitled(Hud_Current(), title, isFloat, value, maximum);
  }
  // ---- the loadout lists of the loading screen
  void ClearInventory() override { LoadoutLists_Clear(); }
  void Inventory_AddItem(uint32_t itemId, uint32_t count) override { Loadout_SetItemCount(itemId, count); }
  // A won level waits on its mission-complete page while that page is up
  // (its continue goes on); without the page the level's end moves on by
  // itself.
  bool EndPage_LeftToPlayer() override {
    return GUIMenu_IsPageOpen(kEndPageComplete) || GUIMenu_IsPageOpen(kEndPageFinal);
  }
  void RegisterHud() override {
    Hud_RegisterVariables();
    Hud_RegisterCommands();
    // Photo mode's console names (registered once, by the first caller).
    PhotoMode_RegisterConsole();
    HudObjective_RegisterTestHook();
  }
  // The change notice gives the new and the old state: every listed
  // objective now in the new state is posted as changed.
  void ObjectiveNoticeA(uint32_t newState, uint32_t oldState) override {
    // The notice names no objective, so the list is matched by state: with objectives in states 1,
    // 2 and 2 and a new state of 2, the last two are posted.
    for (uint32_t i = 0; i < ObjectiveList_Count(); ++i) {
      ObjectiveRuntime* o = ObjectiveList_At(i);
      if (o && o->state == newState) HudObjective_OnObjectiveEvent(o, false, 2, false, newState, oldState);
    }
  }
  void ObjectiveNoticeB(uint32_t guid, uint32_t shown) override {
    HudObjective_OnObjectiveShown(ObjectiveRuntime_FindByGuid(guid), shown != 0);
  }
  // ---- the search places
  void HudSearch_Progress(bool shown, float progress, bool placing) override {
    HudVars& v = Hud_Vars();
    v.displaySearchProgressBar = shown;
    // Clamped to 0..1 for the bar: 1.3 becomes 1 and -0.2 becomes 0.
    v.searchProgress = progress < 0.0f ? 0.0f : progress > 1.0f ? 1.0f : progress;
    Hud_State().searchPlacing = placing ? 1 : 0;
  }
  void HudSearch_CarryingPart(bool carrying) override { Hud_Vars().carryingPart = carrying; }
  void HudSearch_PartCollected(bool shown, bool localSearcher) override {
    HudVars& v = Hud_Vars();
    v.displayPartCollectedMessage = shown;
    // Hiding only lowers the message flag; the timer and the searcher are set when it is shown.
    if (!shown) return;
    // The collected message replaces the place-part warning, and HudSearch_PlacePartWarning
    // refuses to raise the warning while the message is up. Together they keep the two from
    // showing at once.
    v.displayPlacePartWarningMessage = false;
    Hud_State().partCollectedTimer = 0.0f;
    Hud_State().localSearcher = localSearcher ? 1 : 0;
  }
  void HudSearch_PlacePartWarning() override {
    HudVars& v = Hud_Vars();
    if (v.displayPartCollectedMessage) return;
    v.displayPlacePartWarningMessage = true;
    Hud_State().placePartWarningTimer = 0.0f;
  }
  // ---- the scope
  void Hud_RestartScopeStanceDisplay() override {
    HudState& s = Hud_State();
    s.scopeDisplayStance = 1;
    s.scopeStanceTimer = kHudScopeDisplayTime;
    // Ammunition is only given more time if it is already displayed; unlike the stance it is not
    // switched on here.
    if (s.scopeDisplayAmmo) s.scopeAmmoTimer = kHudScopeDisplayTime;
  }
  void Hud_SetScopeOverlay(void* hud, bool on) override {
    // The pointer serves only as a test that a HUD exists. The overlay itself is in the shared
    // Hud_State, and the fade jumps straight to 1 or 0.
    if (!hud) return;
    Hud_State().scopeOverlay = on ? 1 : 0;
    Hud_State().scopeFade = on ? 1.0f : 0.0f;
  }
  void Hud_HideScopeHint() override { Hud_State().scopeHintHidden = 1; }
  void Hud_BinocularZoomChanged() override { Hud_State().binocularZoomTimer = 0.0f; }
  void Hud_ScopeZoomIndicator(bool raised) override { Hud_State().scopeZoomRaised = raised ? 1 : 0; }
  // ---- the prompts
  void HudPrompt_Remove(uint32_t prompt, uint32_t value) override { ::HudPrompt_Remove(prompt, int32_t(value)); }
  void HudPrompt_OnGameEvent(uint32_t event, uint32_t value) override { ::HudPrompt_OnGameEvent(event, int32_t(value)); }
  // A prompt queued for an entity carries the entity as its value, so that
  // the entity's own removal finds it.
  void HudPrompt_Queue(uint32_t prompt, const char16_t* text, uint32_t value, uint32_t entityId) override {
    // 999 means no entity. Entity 42 with value 7 queues the prompt under 42, while entity 999
    // with value 7 queues it under 7.
    HudPrompt_QueueAction(prompt, text, int32_t(entityId != 999 ? entityId : value));
  }
  bool HudPrompt_IsActionEnabled(uint32_t action) override { return ::HudPrompt_IsActionEnabled(action); }
  bool HudPrompt_IsActive(uint32_t prompt) override { return ::HudPrompt_IsActive(prompt); }
  void HudPrompt_ShowFromMessage(uint32_t prompt, bool priority, bool timed, uint32_t textKey,
                                 uint32_t textTable) override {
    ::HudPrompt_ShowFromMessage(prompt, priority, timed, textKey, textTable);
  }
  bool Tagging_OnTagMessage(const uint8_t* payload, uint32_t size, uint32_t sender) override {
    const NetGame* g = NetGame_Get();
    TagAcceptance rules;
    // Without a network game this machine counts as the host, with 0 as the host's player id.
    rules.host = !g || g->host;
    rules.hostPlayerId = g ? g->hostPlayerId : 0;
    // The two functions take their arguments in opposite order: the rule is asked with player then
    // machine, the network query wants machine then player.
    rules.sameMachine = [](uint32_t player, uint32_t machine) { return NetGame_SenderHostsPlayer(machine, player); };
    return Tagging_OnMessage(payload, size, sender, rules);
  }
  // Queues with no text and the value 999, the number that stands for no entity elsewhere in this
  // service.
  void HudPrompt_Push(uint32_t prompt) override { HudPrompt_QueueAction(prompt, nullptr, 999); }
  void HudPrompt_RetireOwnerless(bool cutscene, bool pausePage) override {
    ::HudPrompt_RetireOwnerless(cutscene, pausePage);
  }
  void HudPrompt_ShowImmediate(uint32_t prompt, uint32_t value) override {
    ::HudPrompt_ShowImmediate(prompt, int32_t(value));
  }
  void OfferActionPrompt(uint32_t prompt, uint32_t action, uint32_t value) override {
    // A disabled action stops the offer before anything is shown or queued.
    if (!::HudPrompt_IsActionEnabled(action)) return;
    // Prompts below 9 are shown at once and queued as well; the others are only queued. Prompt 4
    // takes both steps, prompt 12 just the second.
    if (prompt < 9) ::HudPrompt_ShowImmediate(prompt, int32_t(value));
    HudPrompt_QueueAction(prompt, nullptr, int32_t(value));
  }
  void ShowWeaponNotice(int32_t count, uint32_t weaponId, uint32_t prompt) override {
    HudPrompt_PushItemInfo(count, weaponId, prompt);
  }
  void ShowItemNotice(int32_t count, uint32_t line, uint32_t key) override {
    HudPrompt_PushItemCountInfo(count, line, key);
  }
  int32_t FirstFreeItemNoticeLine() override { return HudPrompt_FirstFreeItemLine(); }
  void ShowItemFull(uint32_t key) override { HudPrompt_RaiseItemInfo(key); }
  void ShowNothingFound() override { HudPrompt_PushInfo55(); }
  void ShowWeaponPrompt(uint32_t weaponId) override { HudPrompt_PushWeaponAction(weaponId); }
  void ShowCrateWeapon(uint32_t weaponId) override { HudPrompt_PushWeaponAction25(weaponId); }
  // ---- the binoculars and scope pages
  void RegisterScopePages() override {
    ScopePage_RegisterVariables();
    ScopePage_Register();
    BinocularsPage_Register();
  }
  // ---- the bodies' flags
  void RaiseFootstepFlag() override { Hud_State().footstepFlag = 1; }
  void RaisePickupFlag() override {
    Hud_State().pickupFlag = 1;
    // Restarting the timer gives a pickup made while the flag is still up its full time again.
    Hud_State().pickupTimer = 0.0f;
  }
  void RaiseAmmunitionFlag() override { Hud_State().ammunitionFlag = 1; }
  void ShowWeaponUnavailable(uint32_t weaponId) override { Hud_ShowWeaponChoice(weaponId); }
  void Hud_HighlightWeaponSlot(uint32_t itemId) override {
    Hud_RevealWeapons();
    ::Hud_HighlightWeaponSlot(itemId);
  }
  void Hud_ClearWeaponChoice() override { ::Hud_ClearWeaponChoice(); }
  bool HudOverlayLocked() override { return Hud_State().overlayLocked != 0; }
  // The exact opposite of HudOverlayLocked, read from the same field; a change to one must be made
  // to the other.
  bool Hud_PhotoModeAllowed() override { return Hud_State().overlayLocked == 0; }
  void Hud_Reveal() override { Hud_RevealWeapons(); }
  void HitIndicator_Raise() override {
    // Suppression blocks only the raising of the flag. One already up stays until it is cleared.
    if (!HitIndicator_Suppressed()) Hud_Vars().isPlayerHit = true;
  }
  void HitIndicator_Clear() override { Hud_Vars().isPlayerHit = false; }
  bool HitIndicator_Suppressed() override {
    const HudState& s = Hud_State();
    // Two independent holds: either one suppresses the indicator, and both must be released before
    // it can be raised here.
    return s.hitSuppressed[0] || s.hitSuppressed[1];
  }
  // Only the number of calls is kept; the arguments are not used.
  void TeamCall_Post(bool, bool, uint32_t) override { ++Hud_State().teamCalls; }
  bool Hud_SuppressedAfterShot() override { return Hud_State().suppressedAfterShot != 0; }
  // ---- the in-game pages and the HUD screen
  void InGamePage_Request(uint32_t page, int32_t value) override { ::InGamePage_Request(page, value); }
  void InGamePage_RequestPause() override { ::InGamePages_RequestPause(); }
  void HudScreen_FlushRequests() override { ::HudScreen_FlushRequests(); }
  bool ShouldPauseOnFocusLoss() override {
    // Losing focus pauses only plain play: the flow must be in its in-game mode, with photo mode
    // inactive and no HUD screen up.
    return GameFlow_Vars().mode.current == kTopModeInGame && !PhotoMode_IsActive() && !HudScreen_IsUp(false, false);
  }
  void HudScreen_Update() override { ::HudScreen_Update(); }
  int32_t HudScreen_CurrentIndex() override {
    // The current index is handed out only while a screen is up; otherwise the answer is -1,
    // whatever the state still holds.
    return HudScreen_IsUp(false, false) ? int32_t(HudScreen_State().current) : -1;
  }
  bool InGamePage_HasElement(uint32_t page, uint32_t slot) override {
    // The cache lookup takes the slot first and the page second, the reverse of this member's
    // parameters. Both are plain numbers, so the compiler would not notice a swap.
    return InGamePage_GetCachedElement(slot, page, true) != nullptr;
  }
  void HudScreen_CloseCurrent() override { ::HudScreen_CloseCurrent(false); }
  uint32_t InGamePage_CurrentPageId() override { return ::InGamePage_CurrentPageId(); }
  void HideInGamePages() override { InGamePage_CloseLoadingPages(); }
  // The game flow picks the page and asks for the failure's music itself.
  void ShowEndPage(uint32_t pageId, uint32_t value) override {
    // Set before the page is opened, so the page finds it in place. Only the final page marks the
    // last level; every other page resets the mark to 0.
    HudScreen_State().lastLevel = pageId == kEndPageFinal ? 1 : 0;
    // Success is whatever is not the failure page, so both the complete and the final page open as
    // won.
    MissionEndPage_Open(pageId != kEndPageFailed, value, 5);
  }
  // A tutorial level: the prompts' queue and the in-game pages both ask.
  void SetTutorialLevel(bool tutorial) override {
    HudPrompt_SetTutorialMission(tutorial);
    InGamePages_SetTutorialMission(tutorial);
  }
  void RegisterStateQueries() override {
    InGamePages_RegisterQueries();
    PausePage_RegisterCommands();
  }
  void ClearInGamePageTables() override { InGamePage_ClearElementCache(); }
  void InGameScreen_Reset() override { InGamePages_ResetScreen(); }
  void HudScope_Close(bool reopenHud) override { InGamePage_CloseScope(reopenHud); }
  void HudBinoculars_Close(bool reopenHud) override { InGamePage_CloseBinoculars(reopenHud); }
  // ---- feedback: damage directions of the HUD's own body, notices
  void ShowDamageDirection(uint32_t bodyId, uint32_t attackerId) override {
    HudObject* hud = Hud_Current();
    // Damage to other bodies is ignored, as the indicator belongs to the one body the current HUD
    // was made for.
    if (hud && hud->playerId == bodyId) HudDamageIndicator_Add(hud, attackerId);
  }
  void RenderPlayerOverlays() override {
    HudBulletDrop_RenderMarker(Hud_Current());
    HudIndicator_RenderDamageDirections();
    HudAwarenessModel_Render(Hud_Current());
  }
  bool Notice_Queue(uint32_t playerId, uint32_t kind, uint32_t subKind, int32_t) override {
    HudNoticeEntry e;
    e.subjectId = playerId;
    e.kind = kind;
    e.variant = subKind;
    e.requestedState = 1;
    // Inserting at the count appends. The result is false when the queue is full or not yet
    // created, so a fifth notice behind four is refused. Unlike the zone notice this one plays no
    // sound and does not look for duplicates.
    return HudNoticeQueue_InsertAt(HudNoticeQueue_Count(), e);
  }
  void Hud_PostZoneNotice(uint32_t zoneGuid) override { HudNotice_PostZoneStatus(zoneGuid); }
  // ---- mode notices and the multiplayer notice state
  void Notice_PostModeEvent(bool carrierDied, uint32_t flagReset, uint32_t flagCaptured, uint32_t id, float value,
                            uint32_t silentReset) override {
    // The numeric arguments are truth values: any number other than 0 counts as set.
    HudNotice_PostModeEvent(carrierDied, flagReset != 0, flagCaptured != 0, id, value, silentReset != 0);
  }
  void Notice_SetOneFlagTime(float time) override { HudMp_State().oneFlagNoticeTime = time; }
  float Notice_OneFlagTime() override { return HudMp_State().oneFlagNoticeTime; }
  bool ModeNotice_Pending() override { return HudMp_State().noticePending; }
  float ModeNotice_Countdown() override { return HudMp_State().noticeCountdown; }
  void ModeNotice_EndPending() override { HudMp_EndPendingNotice(); }
  // Hands out the address of the shared notice itself, so a caller's writes take effect at once.
  MpNoticeState* NoticeState() override { return &HudMp_State().notice; }
  // ---- shot scores: the weapons' last shot and the messages of a kill
  void HandleMessageA(const NetMessage* m) override { HudShotScore_OnVictimMessage(m); }
  void HandleMessageB(const NetMessage* m) override { HudShotScore_OnAssistMessage(m); }
  // The LastShot members fill one shared candidate record piece by piece, and each leaves the
  // fields of the others as they were.
  void LastShot_SetKillCount(uint32_t kills) override { HudShotScore_Candidate().count = kills; }
  void LastShot_SetVictim(uint32_t playerId, uint32_t tagger) override {
    HudShotScore_Candidate().victim = playerId;
    HudShotScore_Candidate().assist = tagger;
  }
  void LastShot_SetVehicleVictim() override { HudShotScore_Candidate().vehicle = 1; }
  void LastShot_SetShot(uint32_t playerId, uint32_t shotId, float score) override {
    HudShotScore_Candidate().key = shotId;
    HudShotScore_Candidate().shooter = playerId;
    // Pushed last, when the candidate already holds the shot's key and its shooter.
    HudShotScore_PushRounded(score);
  }
  void Hud_RestoreSavedState() override {
    HudState& s = Hud_State();
    // The HUD is switched back on only if a saved state asks for it. Clearing the mark afterwards
    // makes a second call do nothing.
    if (s.savedEnable) Hud_SetEnabled(true, 16);
    s.savedEnable = 0;
  }
};

// Static storage keeps the instance alive for the whole run, as its address is handed out by
// Hud_Install.
HudServiceImpl g_service;

}  // namespace

void Hud_Install() {
  HudAnswers_Install(&g_service);
  // Elements are cached by page and slot. Clearing the cache at unload keeps later lookups from
  // being answered with elements of pages that are gone.
  GUIMenu_SetUnloadHook(&InGamePage_ClearElementCache);
  g_installed = true;
}

// Tells only that Hud_Install has run; nothing here sets it back to false.
bool Hud_Installed() { return g_installed; }
