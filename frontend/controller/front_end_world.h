// FrontEndWorld: everything the front-end controller and its transitions
// ask of the rest of the game, in one place. The base class answers from
// the real game (the loader, the GUI, the network and game-flow services,
// the cutscene registry); tests derive a recording double and install it
// with FrontEndWorld_Install, and null puts the real one back.
//
//   class Double : public FrontEndWorld { int32_t NetLinkStatus() override { return 2; } };
//   Double d;
//   FrontEndWorld_Install(&d);
//   ...
//   FrontEndWorld_Install(nullptr);
#pragma once
#include <cstdint>

struct FrontEndScreenScene;

class FrontEndWorld {
 public:
  virtual ~FrontEndWorld() = default;

  // ---- the loader
  virtual int32_t Loader_State();  // LoaderState
  virtual bool Loader_AutoClose() { return false; }
  virtual void Loader_SetAutoClose(bool /*on*/) {}
  virtual void Loader_SetIdle();
  virtual void Loader_ClearQueue();
  virtual void Loader_QueueFile(const char* path);
  virtual bool Loader_Start(uint32_t context, uint32_t textureGroup);
  virtual void Loader_Update();
  virtual void Loader_OpenLoadingScreen(const char* file, uint32_t pageId, bool takesInput);
  virtual void Loader_CloseLoadingPages();
  virtual void Loader_SetReadyToContinue(bool ready);
  virtual void ResourceContext_Release(uint32_t context);
  // The cutscenes the front-end scene brings: noted before its load, and
  // those it added destroyed when the front end is left (the next visit
  // loads them again).
  virtual void Scene_NoteCutscenes();
  virtual void Scene_ReleaseCutscenes();
  // Runs a busy loader to its end, closes the loading pages and resets the
  // per-level game state.
  virtual void Game_StopLoading();

  // ---- the GUI
  virtual bool Gui_Initialised();
  virtual void GUIMenu_OpenPage(uint32_t pageId, uint32_t focus, bool takeFocus, bool backLink);
  virtual void GUIMenu_ClosePage(uint32_t pageId, bool immediately);
  virtual bool GUIMenu_IsPageOpen(uint32_t pageId);
  // The page has an entry in the open-page list whose shown flag is clear.
  virtual bool GUIMenu_IsPageOpenUnshown(uint32_t pageId);
  virtual bool GUIMenu_IsPageLoaded(uint32_t pageId);
  // Closes every open page that is not already closing, one by one.
  virtual void GUIMenu_CloseAllOpen();
  virtual void MessageBox_CloseAll();
  virtual void MessageBox_ClearTextInput() {}
  // The page the menu header names: the focused page, or the one focused
  // when the message box opened (0: none).
  virtual uint32_t GUIMenu_HeaderPage();
  virtual bool MessageBox_AnyQueued();
  virtual void GUIMenu_SetBackLink(uint32_t pageId, uint32_t backPage, uint32_t backFocus);
  virtual uint32_t MenuPage_GetReturnPageId(uint32_t pageId);
  // The GUI's input-polling flag: cleared while the camera moves (the
  // GUI's next update reads no input).
  virtual void Gui_ClearInputPolling();
  // True when a pointer page (drawn onto the in-world screen) is open.
  virtual bool GUIMenu_HasTopPointerPage();
  virtual void GUIMenu_Render();

  // ---- the network link and the lobby (null: no link, no lobby)
  virtual bool NetGame_Exists();
  virtual bool NetGame_Persists();
  virtual void NetGame_End();
  // Makes the network game object (the game flow's NetGame_Create).
  virtual void NetGame_Create();
  virtual void NetGame_SetLevelLoaded() {}
  virtual uint32_t NetGame_MachineOfPlayer(uint32_t /*playerId*/) { return 0; }
  virtual void NetGame_AppendPendingPlayer(uint32_t /*playerId*/) {}
  virtual void NetGame_AnnouncePlayer(uint32_t /*playerId*/) {}
  virtual int32_t NetLink_Status();
  virtual int32_t NetLink_Level();
  virtual int32_t NetLink_Mode();  // 0..4 a connection mode, 5 none
  virtual bool NetLink_Connect(int32_t mode);
  virtual int32_t NetLink_Error();
  virtual void NetLink_SetError(int32_t value);
  virtual int32_t Lobby_State();
  virtual bool Lobby_SessionExists();
  virtual bool Lobby_SessionJoined() { return false; }
  virtual int32_t Lobby_ErrorCode();
  virtual void Lobby_SetErrorCode(int32_t /*code*/) {}
  virtual bool Lobby_InvitePending();
  virtual bool Lobby_InvitedToGame();
  virtual void Lobby_LeaveIfActive(int32_t reason);
  virtual void Chat_UnsubscribeAll() {}
  virtual bool LobbySystem_Initialised();
  virtual bool LobbyMenus_Initialised();
  virtual bool LobbyMenus_Active();
  virtual void LobbyMenus_Shutdown();
  // The lobby step; true when the lobby menus are to be left.
  virtual bool LobbyMenus_Update();
  virtual bool LobbyMenus_QuitRequested();
  virtual void LobbyMenus_ResetState();
  virtual int32_t Game_DisconnectReason() { return 0; }
  virtual void Game_ClearDisconnectReason() {}
  // Set when the lobby's game ended under a running match.
  virtual bool Lobby_MatchInterrupted();
  virtual bool Rules_TeamsHavePlayers() { return false; }
  virtual int32_t Rules_OutcomeCode();
  virtual void Rules_SetOutcomeCode(int32_t code);
  virtual void MultiplayerRules_ResetMatch() {}
  // Byte 27 of the local game data record (written back and marked for
  // sending only when it changes).
  virtual void LocalGameData_SetFinishing(bool /*on*/) {}
  virtual bool NetLinkStatusPopup_Queued();
  // The invitation: the lobby search results, the first one offered, the
  // join password, the popup and the join.
  virtual int32_t Lobby_NumSearchResults();
  virtual bool Lobby_FirstResultOffered() { return false; }
  virtual void Lobby_MarkFirstResultOffered() {}
  virtual void Lobby_ClearJoinPassword();
  virtual void FrontEndPopup_Open(uint32_t text, uint32_t table, int32_t priority, void (*yes)(), void (*no)(),
                                  uint32_t style);
  virtual void ServerBrowser_JoinResult(int32_t index);
  // "FrontEnd.Main.LeaderboardsRequested" or the leaderboards page waits.
  virtual bool Leaderboards_Waiting();
  // Ends the network link ("Network.NetLink.Status" becomes 4).
  virtual void Network_Shutdown();
  virtual bool CampaignContinuePopup_Queued();
  // The lobby menus' launch-abort flag and the rules' match end time (0:
  // the match has not ended).
  virtual bool LobbyMenus_LaunchAbort();
  virtual float Rules_MatchEndTime();
  // The network layer's link-start state (5 once the link has started) and
  // a lobby join asked from outside the menus (an accepted invitation).
  virtual int32_t NetLink_StartState();
  virtual bool Lobby_OutsideJoinPending();
  // The link's type (0 internet, 2 local, 4 leaderboards, 5 none), its
  // status written, its two reconnect flags, and the lobby's friends-only
  // browsing switch.
  virtual int32_t NetLink_Type();
  virtual void NetLink_SetStatus(int32_t status);
  virtual bool NetLink_ReconnectFlags();
  virtual void Lobby_SetShowFriendsOnly(bool on);
  // Stops a full-screen fade of the scene.
  virtual void SceneFade_Stop() {}

  // ---- the profile and the game settings
  virtual uint32_t ProfileOp_Pending();
  virtual void ProfileStore_ScanSlots();
  virtual void ProfileOp_RequestSave();
  virtual bool Profile_SaveFound();
  virtual void Profile_SetFrontEndReady(bool on);
  virtual bool Profile_BrightnessAdjusted();
  virtual void Profile_SetBrightnessAdjusted();
  virtual void Profile_ClearNoSaveFound();
  virtual void Profile_ApplyStoredDifficulty() {}
  virtual void Player_ClearLocalName() {}
  virtual void Player_ReadLocalName() {}
  virtual bool Levels_ExtraHeadersLoaded();
  virtual void Levels_LoadExtraHeaders();
  virtual void Levels_FreeExtraHeaders();
  virtual bool Game_IsSinglePlayer();
  virtual void Game_SetSinglePlayer(bool on);
  virtual bool Game_IsAdversarial();
  virtual bool Game_IsFrontEndAdversarial();
  virtual void GameSettings_ClearMultiplayerFlags();
  virtual void GameSettings_SetMultiplayerFrontEnd() {}
  // The game settings for the current mode (the server settings' defaults).
  virtual void GameSettings_SetDefaults();
  virtual void Game_SetMainMenuReached() {}
  virtual void Game_SetTimeScale(float scale);
  virtual int32_t TopMode_Current();
  virtual int32_t TopMode_Requested();
  virtual void TopMode_Request(int32_t mode);
  virtual bool PhotoMode_Active() { return false; }
  virtual bool HudScreen_Open() { return false; }
  virtual bool ScreenFade_Running();
  virtual void HudText_LoadIconColours();
  // The Display options page's opening (the boot brightness page edits
  // the same working copy).
  virtual void DisplayOptions_OnInit(bool help);

  // ---- entities and the frame lists
  virtual void Entities_StartLevel();  // apply blueprints, start all
  virtual void Entities_StartAllObjects();
  // The game's frame handler list: the transition step inserted and
  // removed, and every enabled handler run in list order.
  virtual void FrameHandlers_Insert();
  virtual void FrameHandlers_Remove();
  virtual void FrameHandlers_Run();

  // ---- drawing
  virtual void Render_BlackFrame();
  virtual void Render_MenuFrame(bool clearOverlay);

  // ---- cutscenes and their controllers
  // Whether a cutscene player is registered under the name hash; and
  // whether it still plays.
  virtual bool Cutscene_Find(uint32_t nameHash, bool* playing);
  virtual void Cutscene_Skip(uint32_t nameHash);
  // The GUID of the first cutscene controller whose name equals the text
  // (ASCII case folded); false when there is none.
  virtual bool CutsceneController_FindByName(const char* name, uint32_t* guid);
  // Sends Activate (local entity message 3) to the GUID; false when no
  // message could be had.
  virtual bool CutsceneController_Activate(uint32_t guid);

  // ---- the in-world screen
  // The mouse, the current camera and the scene's candidate screen parts;
  // false when there is no camera or no hit.
  // The real scene: the mouse ray from the current camera against the
  // level's collision and the instanced scenery, and the scene renderer's
  // screen parts (each model's parts from the last).
  virtual bool Screen_Scene(FrontEndScreenScene* out);
  // The mouse's GUI cursor (the pixels the off-screen pages read) and the
  // GUI's pointer-off-screen flag.
  virtual void Gui_SetCursor(int32_t x, int32_t y);
  virtual void Gui_SetPointerOffScreen(bool off);

  // ---- what the multiplayer status popups and the records pages ask
  virtual bool GUIMenu_IsPageClosing(uint32_t pageId);
  // Goes back from the page along its back links (nothing when not loaded).
  virtual void GUIMenu_GoBack(uint32_t pageId);
  // The focused page (0: none) and a loaded page's state (0x2000 open; 0
  // when not loaded).
  virtual uint32_t GUIMenu_CurrentPageId();
  virtual uint32_t GUIMenu_PageState(uint32_t pageId);
  // The loader is busy: not idle, and busy or not finished.
  virtual bool Loader_Loading();
  virtual uint32_t Lobby_MemberCount();
  virtual uint8_t Lobby_FlagsByte();
  virtual bool Lobby_IsHost();
  virtual void MapRotation_Advance();
  // The automatch of quick match (0 idle, 10 finished, 6 asks to join).
  virtual int32_t Automatch_State();
  virtual void Automatch_Begin();
  virtual void Automatch_Cancel();
  virtual void Automatch_Accept();
  // The rules' least number of players of the running game.
  virtual uint32_t Rules_RequiredPlayers();
  // The lobby pages' controller: set up, its settings known, the session
  // kind taken from the front end's, and leaving the lobby.
  virtual void LobbyMenus_Initialise();
  virtual bool LobbyMenus_SettingsKnown();
  virtual void LobbyMenus_SetSessionKind();
  virtual void LobbyMenus_LeaveLobby();
  virtual void ServerBrowser_Refresh();
  // The game type of the shared session settings.
  virtual int32_t Session_GameType();
  // The link's flag that the last dropped link was not a basic one.
  virtual bool NetLink_FullLinkDropped();
  // The leave-reason text of a lobby error (null: none) and the newest line
  // of the lobby's message history (null: none).
  virtual const char16_t* LobbyMessages_FindReasonText(int32_t /*code*/) { return nullptr; }
  virtual const char16_t* LobbyMessages_NewestLine() { return nullptr; }
  virtual void FrontendMP_LoadMatchmakingTuning();
  // The game state machine's current and requested states, and a request.
  virtual int32_t GameState_Current();
  virtual int32_t GameState_Requested();
  virtual void GameState_Request(int32_t state);
  // The loadout page's confirmation and every player's.
  virtual bool Loadout_Confirmed();
  virtual bool Rules_AllLoadoutsConfirmed();
  virtual void GameSettings_SetFrontEndAdversarial(bool on);
  // "Corvane.FE.ProfileLoadAndSaveResult".
  virtual int32_t Profile_LoadAndSaveResult();
};

FrontEndWorld* FrontEndWorld_Get();
void FrontEndWorld_Install(FrontEndWorld* world);
// Draws the frame the last update chose (the real world's drawing calls
// only choose it); nothing when it chose none.
void FrontEndWorld_DrawPending();
