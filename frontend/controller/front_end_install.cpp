#include "frontend/lobby/lobby_commands_net.h"
#include "frontend/controller/front_end_install.h"

#include "app/engine.h"
#include "frontend/controller/front_end.h"
#include "frontend/controller/front_end_transitions.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/menus/difficulty_page.h"
#include "frontend/ingame/map_objectives_page.h"
#include "frontend/ingame/mission_pages.h"
#include "frontend/menus/front_end_menus.h"
#include "frontend/menus/single_player_pages.h"
#include "frontend/popups/front_end_popups.h"
#include "frontend/popups/multiplayer_popups.h"
#include "gui/gui_menu_service.h"
#include "frontend/options/display_options.h"
#include "frontend/options/options_pages.h"
#include "frontend/lobby/lobby_menus.h"
#include "frontend/multiplayer/lobby_filters.h"
#include "frontend/multiplayer/multiplayer_root.h"
#include "frontend/multiplayer/server_browser.h"
#include "frontend/multiplayer/server_settings_page.h"
#include "frontend/loading/loading_screen.h"
#include "frontend/loading/objective_info.h"
#include "game/flow/profile/profile_store.h"
#include "game/flow/services/frontend_service.h"
#include "hud/loadout/loadout_data.h"
#include "hud/pages/in_game_pages.h"
#include "gui/widgets/menu_button.h"

namespace {

// The game flow's questions answered by the controller; the entries the
// controller does not own keep the null answers.
class FrontEndControllerService final : public FrontEndService {
 public:
  void FrontEnd_Enter() override { ::FrontEnd_Enter(); }
  void FrontEnd_Exit() override { ::FrontEnd_Exit(); }
  // The save slots are scanned on the first front-end frame as well as by
  // the boot checks: a level started from the title page by a script or
  // the console ("Core.StartGame") then saves over the profile it read,
  // never over one it did not load.
  void FrontEnd_Update() override {
    ProfileStoreState& store = ProfileStore_Get();
    if (!store.frontEndScanned && store.storeEnabled) ProfileStore_ScanSlots();
    ::FrontEnd_Update();
  }
  // The state whose enter action last ran.
  int32_t State() override { return FrontEnd_Record().previousState; }
  bool PassedTitleScreen() override { return FrontEnd_Record().startPressed != 0; }
  bool Busy() override { return FrontEnd_Record().busy != 0; }
  bool Blocking() override { return FrontEnd_Record().blocking != 0; }
  bool AdversarialShown() override { return FrontEnd_Record().adversarialShown != 0; }
  void ClearLevelSelected() override { FrontEnd_Record().levelSelected = 0; }
  void SetGameEntered() override { FrontEnd_Record().returnedFromGame = 1; }
  void SetRotationRequested() override { FrontEnd_Record().rotationRequested = 1; }
  void ClearMessageBoxPages() override {}
  // An in-game page's element acted upon: a button of it is pressed as its
  // accept input presses it (the window's minimise closes the page it
  // names the way its own button does).
  void InGamePage_ActOn(int32_t page, uint32_t element) override {
    if (page < 0) return;
    MenuElement* e = InGamePage_GetCachedElement(element, uint32_t(page), true);
    if (e && e->typeId == kMenuButtonTypeId) MenuButton_Press(static_cast<MenuButton*>(e), kMenuInputAccept);
  }
  bool AllWeaponsUnlocked() override { return FrontEnd_UnlockLevels(); }
  void LoadOwnFiles() override { FrontEnd_QueueSceneLoad(false, false); }
  void FrontEnd_DrawFrame() override { FrontEndWorld_DrawPending(); }
  // The questions and the level selection the game flow hands over.
  void ShowMessage(uint32_t textKey, uint32_t tableId, int32_t style, int32_t priority) override {
    FrontEndPopup_Open(textKey, tableId, priority, nullptr, nullptr, uint32_t(style));
  }
  void SelectMission(int32_t index) override { MissionSelect_SelectLevel(index); }
  bool FrontEnd_YesNoChoice() override { return DifficultyPage_State().tutorialAnswer != 0; }
  // The lobby pages register the browser and server settings too; the
  // lobby system's own commands fill only the names no page took.
  void RegisterLobbyPages() override {
    LobbyMenus_Register();
    LobbyCommandsNet_Register();
  }
  bool LobbyPagesUp() override { return LobbyMenus_State().initialised; }
  void ShutdownLobbyPages() override { LobbyMenus_Shutdown(); }
  bool FrontendMP_IsOverlayPageOpen() override { return ::FrontendMP_IsOverlayPageOpen(); }
  void FrontendMP_CloseOverlayPage() override { ::FrontendMP_CloseOverlayPage(); }
  // The inline-icon colours U+E901 and U+E902 as the single-player start
  // loaded them; U+E900 and U+E903 white.
  void HighlightColours(uint32_t out[4]) override {
    out[0] = out[3] = 0xFFFFFFFFu;
    out[1] = MultiplayerRoot_State().iconColours[0];
    out[2] = MultiplayerRoot_State().iconColours[1];
  }
  // The lobby search filters kept in the profile.
  void QuickMatchFilters_Write(ChunkWriter* writer) override { LobbyFilter_Write(LobbyFilter_Live(), writer); }
  void QuickMatchFilters_Read(ChunkReader* reader) override { LobbyFilter_Read(LobbyFilter_Live(), reader); }
  void QuickMatchFilters_SetDefaults() override { LobbyFilter_SetDefaults(LobbyFilter_Live()); }
  // ---- the loading screen and its loadout page: the choice is made once
  // confirmed, or while no page has asked for one since the last level.
  bool LoadoutChosen() override { return Loadout_State().confirmed != 0 || LoadingScreen_State().needsInit; }
  LoadoutSelection* LoadoutPage_Selection() override {
    Loadout_FillSelectionMirror();
    return Loadout_SelectionMirror();
  }
  void CloseLoadingExtras() override { LoadingScreen_Reset(); }
  void MarkLoadingPageFirstUpdate() override { LoadingScreen_State().needsInit = true; }
  void RegisterLoadingScreenPage() override {
    LoadingScreen_RegisterLoadoutVariables();
    LoadingScreenPage_Register();
  }
  bool DisplayOptions_Pending(DisplayOptionsPending* out) override { return ::DisplayOptions_Pending(out); }
  // Photo mode's entry: the Display page's opening, which takes the
  // profile's settings as the working copy and applies them (skipped while
  // the boot brightness page is up over a Display page).
  void FrontendOptions_ApplyDisplay(bool help) override {
    if (!help) ::DisplayOptions_OnInit();
  }
  void ObjectInfo_ReadChunk(ChunkReader* stream, uint32_t version) override { ObjectiveInfo_Read(stream, version); }
  void ObjectInfo_LevelWords(uint32_t* current, uint32_t* completed) override {
    *current = GameObjective_State().current;
    *completed = GameObjective_State().completed;
  }
  // The requester's side of the restart handshake.
  bool RestartWait_Show(int32_t reason) override {
    RestartRequestPopup_Open(kRestartWaitForPartner, reason);
    return true;
  }
  void ObjectInfo_SetLevelWords(uint32_t current, uint32_t completed) override {
    GameObjective_State().current = current;
    GameObjective_State().completed = completed;
  }
};

FrontEndControllerService g_service;

// The GUI's answers with the front end's notice box: the partner's restart
// request (its sender checked by the player record) asks this machine.
class FrontEndGuiService final : public GuiMenuService {
 public:
  bool NoticeBox_Push(uint8_t code, float, float) override { return RestartRequestPopup_PartnerAsks(code); }
};
FrontEndGuiService g_gui;
bool g_installed = false;

void FrontEndInitStep() {
  DisplayOptions_InstallWindowServices();
  FrontEnd_RegisterVariables();
  FrontEnd_RegisterCommands();
  FrontEnd_RegisterTransitionCommands();
  FrontEndMenus_Register();
  OptionsMenu_Register();
  MapAndObjectivesPage_Register();
  GameOverPage_Register();
  MissionCompletePage_Register();
  PausePage_Register();
  FrontendMP_Register();
  QuickMatch_Register();
  SearchingGame_Register();
  CoopPage_Register();
}

}  // namespace

void FrontEnd_Install() {
  // After the GUI's start-up steps and the game's own.
  Engine_AddStep(kEnginePhaseInitSecond, 12095, "FrontEnd_Init", &FrontEndInitStep);
  FrontEndService_Install(&g_service);
  GuiService_Install(&g_gui);
  DisplayOptions_InstallServices();
  FrontEndPopups_Construct();
  g_installed = true;
}

bool FrontEnd_Installed() { return g_installed; }
FrontEndService* FrontEnd_ControllerService() { return &g_service; }
GuiService* FrontEnd_GuiService() { return &g_gui; }
