#include "hud/core/hud_install.h"

#include "animation/services/game_characters_bodies.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "game/flow/services/hud_service.h"
#include "hud/core/hud_commands.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "hud/loadout/loadout_data.h"
#include "render/effects/photomode/photo_mode.h"

namespace {

bool g_installed = false;

class HudServiceImpl final : public HudService {
 public:
  void* Hud_Create(uint32_t bodyGuid) override {
    Actor* body = GameCharactersBodies_Get()->ActorSet_FindByGuid(bodyGuid);
    return body ? HudObject_Create(body) : nullptr;
  }
  void Hud_Destroy(void* hud) override { HudObject_Delete(static_cast<HudObject*>(hud)); }
  void Hud_Update(void* hud) override { HudObject_Update(static_cast<HudObject*>(hud)); }
  bool HudExists() override { return Hud_Current() != nullptr; }
  // ---- the loadout lists of the loading screen
  void ClearInventory() override { LoadoutLists_Clear(); }
  void Inventory_AddItem(uint32_t itemId, uint32_t count) override { Loadout_SetItemCount(itemId, count); }
  // The end-of-mission pages are not the HUD's yet: the level's end
  // moves on by itself.
  bool EndPage_LeftToPlayer() override { return false; }
  void RegisterHud() override {
    Hud_RegisterVariables();
    Hud_RegisterCommands();
    // Photo mode's console names (registered once, by the first caller).
    PhotoMode_RegisterConsole();
  }
  // The change notice gives the new and the old state: every listed
  // objective now in the new state is posted as changed.
  void ObjectiveNoticeA(uint32_t newState, uint32_t oldState) override {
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
    v.searchProgress = progress < 0.0f ? 0.0f : progress > 1.0f ? 1.0f : progress;
    Hud_State().searchPlacing = placing ? 1 : 0;
  }
  void HudSearch_CarryingPart(bool carrying) override { Hud_Vars().carryingPart = carrying; }
  void HudSearch_PartCollected(bool shown, bool localSearcher) override {
    HudVars& v = Hud_Vars();
    v.displayPartCollectedMessage = shown;
    if (!shown) return;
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
    if (s.scopeDisplayAmmo) s.scopeAmmoTimer = kHudScopeDisplayTime;
  }
  void Hud_SetScopeOverlay(void* hud, bool on) override {
    if (!hud) return;
    Hud_State().scopeOverlay = on ? 1 : 0;
    Hud_State().scopeFade = on ? 1.0f : 0.0f;
  }
  void Hud_HideScopeHint() override { Hud_State().scopeHintHidden = 1; }
  void Hud_BinocularZoomChanged() override { Hud_State().binocularZoomTimer = 0.0f; }
  void Hud_ScopeZoomIndicator(bool raised) override { Hud_State().scopeZoomRaised = raised ? 1 : 0; }
  // ---- the bodies' flags
  void RaiseFootstepFlag() override { Hud_State().footstepFlag = 1; }
  void RaisePickupFlag() override {
    Hud_State().pickupFlag = 1;
    Hud_State().pickupTimer = 0.0f;
  }
  void RaiseAmmunitionFlag() override { Hud_State().ammunitionFlag = 1; }
  void ShowWeaponUnavailable(uint32_t weaponId) override { Hud_ShowWeaponChoice(weaponId); }
  bool HudOverlayLocked() override { return Hud_State().overlayLocked != 0; }
  bool Hud_PhotoModeAllowed() override { return Hud_State().overlayLocked == 0; }
  void Hud_Reveal() override { Hud_RevealWeapons(); }
  void HitIndicator_Raise() override {
    if (!HitIndicator_Suppressed()) Hud_Vars().isPlayerHit = true;
  }
  bool HitIndicator_Suppressed() override {
    const HudState& s = Hud_State();
    return s.hitSuppressed[0] || s.hitSuppressed[1];
  }
  void TeamCall_Post(bool, bool, uint32_t) override { ++Hud_State().teamCalls; }
  bool Hud_SuppressedAfterShot() override { return Hud_State().suppressedAfterShot != 0; }
  void Hud_RestoreSavedState() override {
    HudState& s = Hud_State();
    if (s.savedEnable) Hud_SetEnabled(true, 16);
    s.savedEnable = 0;
  }
};

HudServiceImpl g_service;

}  // namespace

void Hud_Install() {
  HudService_Install(&g_service);
  g_installed = true;
}

bool Hud_Installed() { return g_installed; }
