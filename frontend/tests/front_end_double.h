// A recording front-end world for the controller's and the transitions'
// tests: the link, lobby, loader and profile answers are fields, and what
// the controller does is recorded as lines ("open 45eb29d6", "queue
// GUIMenu\Frontend.gui", "activate start-mainmenu"). The fixture installs
// it and puts everything back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "frontend/controller/front_end.h"
#include "frontend/controller/front_end_transitions.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_answers.h"
#include "frontend/lobby/lobby_menus.h"

// Answers the controller's questions from plain fields that a test sets, and turns many of the
// controller's commands into lines appended to `log`. The fixture installs its instance as the
// current answers, so calls made while a test runs frames land here. Some commands feed back into
// later answers: opening and closing pages edits `openPages`, skipping a cutscene clears its
// playing flag, and the single-player and brightness setters overwrite their fields. Plain queries
// add no line, so a comparison of the log sees actions alone.
class RecordingWorld : public FrontendAnswers {
 public:
  // Lines stand in call order, so comparing the whole vector checks the order of actions too. The
  // double does not empty it; a test interested in one step clears it first.
  std::vector<std::string> log;
  // Loader_Start and Loader_SetIdle log but do not change this, so a test moves the loader's state
  // on by hand.
  int32_t loaderState = 0;
  // Answers both the current and the requested mode, so the two agree at each query.
  // TopMode_Request logs and leaves this value as it was.
  int32_t topMode = 4;
  // NetLink_Connect does not touch these; a link comes up when a test writes the new values.
  int32_t linkStatus = 0, linkLevel = 0, linkMode = 5, linkError = 0;
  int32_t lobbyState = 0, lobbyError = 0, disconnectReason = 0;
  bool sessionExists = false, sessionJoined = false, lobbySystem = false;
  bool singlePlayer = true, adversarial = false, frontEndAdversarial = false;
  uint32_t profilePending = 0;
  bool saveFound = true, brightnessAdjusted = true;
  bool teamsHavePlayers = false;
  bool readyToContinue = false;
  // A test may insert an id directly to have a page count as open without an "open" line and
  // without the onOpen call.
  std::set<uint32_t> openPages;
  // Independent of openPages: opening a page does not add it here.
  std::set<uint32_t> loadedPages;
  // Controllers by name (GUID = index + 100) and cutscene players by name
  // hash with whether they play.
  std::vector<std::string> controllers;
  // A missing key means there is no such player; a key with false is a player that exists but is
  // not playing.
  std::map<uint32_t, bool> players;
  // Called when a page opens (a page's init command).
  void (*onOpen)(uint32_t pageId) = nullptr;

  // The format must hold one conversion for an unsigned int. %x prints lower-case hex without
  // prefix or leading zeros, so id 0xABCD gives "open abcd". snprintf cuts a line at 95
  // characters.
  void Say(const char* format, uint32_t value) {
    char line[96];
    std::snprintf(line, sizeof line, format, value);
    log.push_back(line);
  }
  // Matches a whole line: "open 12" does not match a logged "open 123".
  bool Logged(const std::string& line) const {
    for (const std::string& l : log)
      if (l == line) return true;
    return false;
  }
  // The comparison is true for a line that begins with the prefix, and the bool adds 0 or 1. "top
  // mode" therefore counts requests for whichever mode, and an empty prefix counts every line.
  size_t Count(const std::string& prefix) const {
    size_t n = 0;
    for (const std::string& l : log) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
  }

  int32_t Loader_State() override { return loaderState; }
  void Loader_SetIdle() override { log.push_back("loader idle"); }
  void Loader_ClearQueue() override { log.push_back("clear queue"); }
  void Loader_QueueFile(const char* path) override { log.push_back(std::string("queue ") + path); }
  // Reports success at once while loaderState stays as it is.
  bool Loader_Start(uint32_t context, uint32_t group) override {
    Say("start %x", context);
    (void)group;
    return true;
  }
  void Loader_Update() override { log.push_back("loader step"); }
  void Loader_OpenLoadingScreen(const char* file, uint32_t, bool) override {
    log.push_back(std::string("loading screen ") + file);
  }
  void Loader_CloseLoadingPages() override {}
  void Loader_SetReadyToContinue(bool ready) override { readyToContinue = ready; }
  void ResourceContext_Release(uint32_t context) override { Say("release %x", context); }
  void Game_StopLoading() override {}
  void Scene_NoteCutscenes() override {}
  void Scene_ReleaseCutscenes() override { log.push_back("release cutscenes"); }

  bool Gui_Initialised() override { return true; }
  // The id goes in before onOpen runs, so a hook that asks about its own page finds it open, and
  // whatever the hook opens is logged after this line.
  void GUIMenu_OpenPage(uint32_t id, uint32_t, bool, bool) override {
    Say("open %x", id);
    openPages.insert(id);
    if (onOpen) onOpen(id);
  }
  // Logs the call even when the page was not open; erasing an absent id changes nothing.
  void GUIMenu_ClosePage(uint32_t id, bool) override {
    Say("close %x", id);
    openPages.erase(id);
  }
  bool GUIMenu_IsPageOpen(uint32_t id) override { return openPages.count(id) != 0; }
  bool GUIMenu_IsPageOpenUnshown(uint32_t) override { return false; }
  bool GUIMenu_IsPageLoaded(uint32_t id) override { return loadedPages.count(id) != 0; }
  // Gives one line however many pages were open, with no "close" line for the single pages.
  void GUIMenu_CloseAllOpen() override {
    log.push_back("close all");
    openPages.clear();
  }
  void MessageBox_CloseAll() override {}
  bool MessageBox_AnyQueued() override { return false; }
  uint32_t GUIMenu_HeaderPage() override { return 0; }
  void GUIMenu_SetBackLink(uint32_t id, uint32_t back, uint32_t) override {
    char line[64];
    std::snprintf(line, sizeof line, "back %x %x", id, back);
    log.push_back(line);
  }
  uint32_t MenuPage_GetReturnPageId(uint32_t) override { return 0; }
  bool GUIMenu_HasTopPointerPage() override { return false; }
  void GUIMenu_Render() override {}

  bool NetGame_Exists() override { return true; }
  void NetGame_End() override {}
  void NetGame_Create() override {}
  void NetGame_AnnouncePlayer(uint32_t id) override { Say("announce %u", id); }
  int32_t NetLink_Status() override { return linkStatus; }
  int32_t NetLink_Level() override { return linkLevel; }
  int32_t NetLink_Mode() override { return linkMode; }
  // Answers false and leaves the link fields alone, so the line with the mode is what a test sees
  // of an attempt.
  bool NetLink_Connect(int32_t mode) override {
    Say("connect %u", uint32_t(mode));
    return false;
  }
  int32_t NetLink_Error() override { return linkError; }
  int32_t Lobby_State() override { return lobbyState; }
  bool Lobby_SessionExists() override { return sessionExists; }
  bool Lobby_SessionJoined() override { return sessionJoined; }
  int32_t Lobby_ErrorCode() override { return lobbyError; }
  bool Lobby_InvitePending() override { return false; }
  void Lobby_LeaveIfActive(int32_t reason) override { Say("leave lobby %u", uint32_t(reason)); }
  bool LobbySystem_Initialised() override { return lobbySystem; }
  bool lobbyMenus = false, lobbyHost = false;
  bool LobbyMenus_Initialised() override { return lobbyMenus; }
  void LobbyMenus_ResetState() override {}
  bool Lobby_IsHost() override { return lobbyHost; }
  void MapRotation_Advance() override { log.push_back("advance rotation"); }
  void LobbyMenus_Shutdown() override {}
  int32_t Game_DisconnectReason() override { return disconnectReason; }
  bool Rules_TeamsHavePlayers() override { return teamsHavePlayers; }

  uint32_t ProfileOp_Pending() override { return profilePending; }
  void ProfileStore_ScanSlots() override { log.push_back("scan slots"); }
  void ProfileOp_RequestSave() override { log.push_back("save profile"); }
  bool Profile_SaveFound() override { return saveFound; }
  void Profile_SetFrontEndReady(bool) override {}
  bool Profile_BrightnessAdjusted() override { return brightnessAdjusted; }
  void Profile_SetBrightnessAdjusted() override { brightnessAdjusted = true; }
  void Profile_ClearNoSaveFound() override {}
  bool Levels_ExtraHeadersLoaded() override { return false; }
  void Levels_LoadExtraHeaders() override {}
  void Levels_FreeExtraHeaders() override {}
  bool Game_IsSinglePlayer() override { return singlePlayer; }
  void Game_SetSinglePlayer(bool on) override { singlePlayer = on; }
  bool Game_IsAdversarial() override { return adversarial; }
  bool Game_IsFrontEndAdversarial() override { return frontEndAdversarial; }
  void GameSettings_ClearMultiplayerFlags() override {}
  int32_t TopMode_Current() override { return topMode; }
  int32_t TopMode_Requested() override { return topMode; }
  void TopMode_Request(int32_t mode) override { Say("top mode %u", uint32_t(mode)); }
  bool ScreenFade_Running() override { return false; }

  void Game_SetTimeScale(float) override {}
  void Entities_StartLevel() override { log.push_back("start entities"); }
  void Entities_StartAllObjects() override {}
  void FrameHandlers_Insert() override { log.push_back("insert step"); }
  void FrameHandlers_Remove() override { log.push_back("remove step"); }
  // Runs the real transitions' update directly. It does not depend on the insert and remove calls,
  // which do no more than log.
  void FrameHandlers_Run() override { FrontEnd_UpdateTransitions(); }
  void Render_BlackFrame() override { log.push_back("black frame"); }
  void Render_MenuFrame(bool) override {}

  // The return says whether the hash is known, *playing whether that player runs. *playing is
  // written on both paths, and the iterator is tested before it is read.
  bool Cutscene_Find(uint32_t hash, bool* playing) override {
    auto it = players.find(hash);
    *playing = it != players.end() && it->second;
    return it != players.end();
  }
  // operator[] adds an unknown hash, so after a skip Cutscene_Find reports a player that exists
  // and is not playing.
  void Cutscene_Skip(uint32_t hash) override {
    Say("skip %x", hash);
    players[hash] = false;
  }
  // Lowers copies of both names, so letter case is ignored: 'A' is 65, and 65 + 32 is 'a'. The
  // first match wins. A miss leaves *guid unwritten.
  bool CutsceneController_FindByName(const char* name, uint32_t* guid) override {
    for (size_t i = 0; i < controllers.size(); ++i) {
      std::string a = controllers[i], b = name;
      for (char& c : a) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
      for (char& c : b) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
      if (a == b) {
        *guid = uint32_t(100 + i);
        return true;
      }
    }
    return false;
  }
  // Expects a guid from CutsceneController_FindByName: guid 101 is index 1. The log shows the name
  // as spelled in `controllers`, not as it was asked for.
  bool CutsceneController_Activate(uint32_t guid) override {
    log.push_back("activate " + controllers[guid - 100]);
    return true;
  }
};

// The record and the transitions' state outlive a test, so both are reset before and after it.
// gtest builds a new fixture for each test, which gives each a fresh world.
class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FrontEnd_ResetRecord();
    FrontEnd_ResetTransitions();
    FrontendAnswers_Install(&world);
  }
  // The answers are uninstalled while `world` still exists: it is destroyed with the fixture after
  // TearDown, and the installed pointer would then dangle.
  void TearDown() override {
    FrontendAnswers_Install(nullptr);
    FrontEnd_ResetRecord();
    FrontEnd_ResetTransitions();
    // The online state's frames run the real lobby pages' update, which
    // asks the lobby to quit while no link is up.
    LobbyMenus_Reset();
  }
  // Runs frames until the state whose enter ran is `state` (at most 20).
  bool RunTo(int32_t state) {
    // The check follows the update, so one frame runs even when the record already holds the
    // state. The bound turns a state that is not reached into false instead of an endless loop.
    for (int i = 0; i < 20; ++i) {
      FrontEnd_Update();
      if (FrontEnd_Record().previousState == state) return true;
    }
    return false;
  }
  RecordingWorld world;
};
