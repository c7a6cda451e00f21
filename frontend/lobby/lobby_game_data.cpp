// The lobby game data the host publishes and the members adopt, and the
// per-frame lobby step that keeps the settings in step, runs the host's
// countdown and publishes.
#include "frontend/lobby/lobby_game_data.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "foundation/containers/string.h"
#include "foundation/text/text_util.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_menu_pages.h"
#include "frontend/controller/frontend_net_game.h"
#include "frontend/controller/frontend_popups.h"
#include "frontend/lobby/lobby_menus.h"
#include "frontend/menus/single_player_pages.h"
#include "frontend/multiplayer/multiplayer_root.h"
#include "frontend/multiplayer/server_settings_page.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_teams.h"
#include "game/multiplayer/base/server_settings.h"
#include "gui/manager/message_box.h"

namespace {

// Carries the match settings from the host to the members and takes the lobby into a match. On the
// host, LobbyMenus_SyncSettings copies edited settings to the live ones and marks them dirty, and
// LobbyMenus_Update publishes them as a packed record; on a member the same call reads that record
// and applies it. Update then watches the lobby state, prepares the network game and waits for the
// machines to meet. Launch progress lives in LobbyMenuState: launchPending means waiting, and
// launchAbort means the wait is over and the menus can be left.
constexpr uint32_t kGdProtocol = 0x060Fu;
// The leave reason of a lobby whose host names no level this machine has.
constexpr int32_t kGdUnknownLevelLeave = 1;

constexpr uint32_t kGdMenuTable = 0x0033155Fu;  // the "Menu" texts
NetService* GdNet() { return NetService_Get(); }
LobbySystemRecord* GdSys() { return NetService_Get()->LobbySystem_Record(); }
bool GdAdversarialMenus() { return !GameType_IsSinglePlayer() && GameType_IsFrontEndAdversarial(); }

// Bytes are put together by hand, lowest first, so the record does not depend on the machine's
// byte order or on alignment.
uint32_t GdGet(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void GdPut(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}

// Packing works on the active settings only, so each side is loaded there in turn and the old
// contents are put back. The first argument may be the active record itself, as in
// LobbyMenus_SyncSettings; the second may not, because loading the first would overwrite it.
bool GdSettingsDiffer(const ServerSettings* a, const ServerSettings* b) {
  PackedServerSettings pa = {}, pb = {};
  ServerSettings saved;
  ServerSettings_Copy(&saved, ServerSettings_Active());
  saved.GameType = ServerSettings_Active()->GameType;
  ServerSettings_Copy(ServerSettings_Active(), a);
  ServerSettings_SetGameType(ServerSettings_Active(), a->GameType);
  ServerSettings_Pack(&pa);
  ServerSettings_Copy(ServerSettings_Active(), b);
  ServerSettings_SetGameType(ServerSettings_Active(), b->GameType);
  ServerSettings_Pack(&pb);
  // The restore has to come before the name comparison: when `a` is the active record, it holds
  // the values of `b` until here.
  ServerSettings_Copy(ServerSettings_Active(), &saved);
  ServerSettings_SetGameType(ServerSettings_Active(), saved.GameType);
  return std::memcmp(pa.bytes, pb.bytes, sizeof pa.bytes) != 0 || WString_Compare(a->LobbyName, b->LobbyName) != 0;
}

}  // namespace

void LobbyMenus_BuildGameData(LobbyGameData* out) {
  const LobbyMenuState& s = LobbyMenus_State();
  const ServerSettings* live = ServerSettings_Active();
  // Zeroed first so that equal settings give equal bytes; the publish step compares whole records.
  std::memset(out->bytes, 0, sizeof out->bytes);
  // The low half is the protocol and the flags sit above it: ranked alone gives 0x0001060F, ranked
  // with matchmaking 0x0003060F.
  uint32_t word0 = kGdProtocol;
  if (GdSys()->ranked) word0 |= 1u << 16;
  if (s.matchmaking) word0 |= 1u << 17;
  GdPut(out->bytes + 0, word0);
  GdPut(out->bytes + 4, uint32_t(live->GameType));
  uint32_t keys = 0;
  if (!GdAdversarialMenus()) {
    const int32_t* k = GdNet()->LobbySearch_Slots()->keys;
    // The first key is stored plus one in the top byte and the second in the low 24 bits, with -1
    // stored as 0. Keys 2 and -1 give 0x03000000.
    keys = uint32_t(k[1] + 1) << 24 | (k[4] == -1 ? 0u : uint32_t(k[4]) & 0xFFFFFFu);
  }
  GdPut(out->bytes + 8, keys);
  GdPut(out->bytes + 12, uint32_t(live->MaxPlayers));
  GdPut(out->bytes + 16, live->LevelId);
  PackedServerSettings packed = {};
  ServerSettings_Pack(&packed);
  std::memcpy(out->bytes + 20, packed.bytes + 12, 32);
  // The word at 48 lies inside the 32 bytes just copied to 20 to 51, so this must follow the copy.
  // Its two low bits are given over to flags: 0x17 with only launched set becomes 0x16.
  uint32_t last = GdGet(out->bytes + 48) & ~0x3u;
  if (s.automatchLobby) last |= 0x1u;
  if (s.launched) last |= 0x2u;
  GdPut(out->bytes + 48, last);
}

// Answers true only when the level is known here and has been made current. A false answer does
// not mean nothing changed: past the unpack, the settings, flags and difficulty are already taken
// over even if the level is missing.
bool LobbyMenus_ApplyGameData(const LobbyGameData& record) {
  const uint8_t* b = record.bytes;
  const uint32_t word0 = GdGet(b);
  const uint32_t type = GdGet(b + 4);
  const uint32_t maxPlayers = GdGet(b + 12);
  // The record comes from the lobby's host: another protocol, a game type
  // past the last or a player count no lobby has refuse it whole.
  if ((word0 & 0xFFFFu) != kGdProtocol || type > 14 || maxPlayers < 2 || maxPlayers > 16) {
    Console_PrintfNarrow("Lobby: game data with protocol %u, game type %u and %u players refused", word0 & 0xFFFFu,
                         type, maxPlayers);
    return false;
  }
  PackedServerSettings packed = {};
  // Rebuilds the packed form from the record: player count, type and level move to their packed
  // places, and the 32-byte block goes back to offset 12.
  GdPut(packed.bytes + 0, maxPlayers);
  packed.bytes[4] = uint8_t(type);
  GdPut(packed.bytes + 8, GdGet(b + 16));
  std::memcpy(packed.bytes + 12, b + 20, 32);
  if (!ServerSettings_Unpack(packed)) return false;
  // The page's settings follow the host's too: a member that takes over
  // the lobby in a host migration goes on publishing what it adopted.
  ServerSettings_Copy(ServerSettings_Frontend(), ServerSettings_Active());
  LobbyMenuState& s = LobbyMenus_State();
  s.matchmaking = (word0 >> 17) & 1u;
  const uint32_t last = GdGet(b + 48);
  s.automatchLobby = last & 1u;
  s.launched = (last >> 1) & 1u;
  const ServerSettings* live = ServerSettings_Active();
  if (!GameType_IsSinglePlayer() && !GdAdversarialMenus()) {
    ProfileDifficulty& d = Profile_Get().progress.coopDifficulty;
    d.id = live->DifficultyId;
    d.customWeaponSettings = live->WeaponDifficultyId;
    d.customTacticalSettings = live->TacticalDifficultyId;
    d.customAiSettings = live->AiDifficultyId;
  }
  // A team game's teams go by this machine's names for them (the host's
  // are its own): named when the record or the lobby's team count changes.
  if (GameType_IsTeamGame(uint32_t(live->GameType))) {
    const uint32_t teams = GdNet()->Lobby_TeamCount();
    // Members apply the record on every sync, so the names are redone only when something differs
    // from the last naming.
    if (!s.teamsNamed || s.namedTeamCount != teams || std::memcmp(s.namedGameData.bytes, b, kLobbyGameDataSize) != 0) {
      LobbyMenus_SetTeamNames();
      // (Without two teams nothing was named: the count's change names them.)
      s.teamsNamed = 1;
      s.namedTeamCount = uint8_t(teams);
      std::memcpy(s.namedGameData.bytes, b, kLobbyGameDataSize);
    }
  }
  // Level 0: the host has not chosen one yet; the settings wait for it.
  if (live->LevelId == 0) return false;
  String path;
  if (!LevelPath_FromLevelId(live->LevelId, &path)) {
    // A level this machine does not have: no launch of an empty path.
    Console_PrintfNarrow("Lobby: the host's level %08x is not known here; leaving the lobby", live->LevelId);
    const int32_t state = GdNet()->LobbyState();
    // Leaving is asked for only while the lobby is active and not in state 0 or 19.
    if (GdNet()->LobbyActive() && state != 0 && state != 19) GdNet()->Lobby_Leave(kGdUnknownLevelLeave);
    return false;
  }
  Level_SetCurrent(String_Text(&path));
  const int32_t position = LevelList_PositionIn(2, live->LevelId);
  // The list position counts from 0 and the selection from 1; a level outside this list leaves the
  // selection alone.
  if (position >= 0) MissionSelect_SelectLevel(position + 1);
  s.settingsKnown = 1;
  return true;
}

void LobbyMenus_PublishGameData() {
  LobbyGameData record;
  LobbyMenus_BuildGameData(&record);
  uint8_t stored[kLobbyGameDataSize] = {};
  // An unchanged record is not stored again. The time and the dirty flag are updated either way,
  // since the published data is then current.
  if (!GdNet()->Lobby_ReadGameData(stored) || std::memcmp(stored, record.bytes, sizeof stored) != 0)
    GdNet()->Lobby_StoreGameData(record.bytes);
  LobbyMenuState& s = LobbyMenus_State();
  s.lastPublishTime = LobbyMenus_Now();
  s.gameDataDirty = 0;
}

void LobbyMenus_SyncSettings() {
  NetService* net = GdNet();
  // A member in a lobby only follows the host and returns here; what comes after is for the host
  // or a machine without a lobby.
  if (!net->Lobby_IsHost() && net->LobbyExists()) {
    LobbyGameData record;
    if (net->Lobby_ReadGameData(record.bytes) && LobbyMenus_ApplyGameData(record))
      ServerSettings_Apply(ServerSettings_Active());
    return;
  }
  // The next lobby this machine joins is named afresh.
  LobbyMenus_State().teamsNamed = 0;
  ServerSettingsPage_ApplyIndexChanges();
  FrontendMenuPages* w = FrontendMenuPages_Get();
  // While either settings page is open, edits stay in the page's copy, so half-made changes are
  // not published.
  if (w->GUIMenu_IsPageOpen(kLobbySettingsPages[0]) || w->GUIMenu_IsPageOpen(kLobbySettingsPages[1])) return;
  ServerSettings* live = ServerSettings_Active();
  const ServerSettings* edit = ServerSettings_Frontend();
  if (!GdSettingsDiffer(live, edit)) return;
  ServerSettings_Copy(live, edit);
  ServerSettings_SetGameType(live, edit->GameType);
  LobbyMenus_State().gameDataDirty = 1;
  if (live->GameType == 0) MissionSelect_SelectLevel(SinglePlayerPages_State().selectedLevel + 1);
  // The team count is read from the live settings, so this has to come after the copy above.
  if (net->Lobby_SetTeamCount(ServerSettings_GetTeamCount(live))) LobbyMenus_SetTeamNames();
}

float LobbyMenus_RemainingCountdown() {
  const float d = LobbyMenus_State().matchStartTime;
  // A start time of 0 stands for no countdown, and one already past also gives 0. With a start of
  // 130, a clock at 127.5 leaves 2.5 seconds.
  if (d == 0.0f) return 0.0f;
  const float left = d - LobbyMenus_Now();
  return left > 0.0f ? left : 0.0f;
}

bool LobbyMenus_ReceiveStartTime(const uint8_t* body, uint32_t size) {
  if (!body || size < 4) return false;
  float remaining = 0.0f;
  std::memcpy(&remaining, body, 4);
  // A short, infinite or NaN value is refused and the earlier start time stays.
  if (!std::isfinite(remaining)) return false;
  // The seconds left become a time on this machine's clock; zero or less cancels the countdown.
  LobbyMenus_State().matchStartTime = remaining > 0.0f ? LobbyMenus_Now() + remaining : 0.0f;
  return true;
}

void LobbyMenus_PrepareLaunch() {
  NetService* net = GdNet();
  GameFlowVars& v = GameFlow_Vars();
  LobbyView* lobby = new LobbyView;
  if (LobbyList_Read(lobby)) v.playerCapacity = lobby->maxPlayers;
  delete lobby;
  LobbyGameData record;
  // The record is applied once more so that the match starts from the latest settings; without
  // one, the current settings stay.
  if (net->Lobby_ReadGameData(record.bytes)) LobbyMenus_ApplyGameData(record);
  v.networked = 1;
  // Set before the address is filled in, which depends on it.
  v.host = net->Lobby_IsHost() ? 1 : 0;
  // A member's network game joins the host the lobby names.
  if (!v.host && GdSys()->sessionReady) {
    const char* address = net->LobbyHostAddress();
    // A missing address becomes an empty string, and a long one is cut to the buffer.
    std::snprintf(v.hostAddress, sizeof v.hostAddress, "%s", address ? address : "");
  }
  GameMultiplayerTeams_Get()->TeamRules_ApplyLobbyTeams();
}

// Answers true when the lobby may go on, which includes the cases where no judgement is made: no
// lobby, states 7 to 9, a lobby already being left, certain link errors or a message box showing.
bool LobbyMenus_CheckHostBandwidth() {
  NetService* net = GdNet();
  FrontendPopups* w = FrontendPopups_Get();
  if (!net->LobbyExists()) return true;
  const int32_t state = net->LobbyState();
  if ((state >= 7 && state <= 9) || GdSys()->leaveReason != 0 || (net->NetLink_ErrorBits() & 0x600u)) return true;
  if (w->MessageBox_AnyQueued() || FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kMessageBoxPageId)) return true;
  const uint32_t measured = net->MeasuredBandwidth();
  // Zero means there is no measurement yet, so it does not count as too slow.
  if (measured == 0 || measured >= net->MinimumHostBandwidth()) return true;
  w->FrontEndPopup_Open(0xBDDEC948u, kGdMenuTable, 1, nullptr, nullptr, 0);
  LobbyMenus_LeaveLobby();
  return false;
}

namespace {

// Clears what an earlier round left behind. The dirty flag makes the host publish again, and
// clearing sidesDealt lets sides be dealt once for this launch.
void GdResetForLaunch() {
  LobbyMenuState& s = LobbyMenus_State();
  s.automatchLobby = GdSys()->automatch ? 1 : 0;
  s.readyMajorityTime = s.joinGraceTime = s.matchStartTime = 0.0f;
  s.forcedStart = 0;
  s.gameDataDirty = 1;
  s.sidesDealt = 0;
  // The match about to start has not been cut short.
  MultiplayerRoot_State().matchInterrupted = false;
  MultiplayerRoot_State().matchEndTime = 0.0f;
}

// Both launch paths call this after LobbyMenus_PrepareLaunch, so the networked and host flags are
// set before the new game is created.
void GdRebuildNetGame() {
  FrontendNetGame* w = FrontendNetGame_Get();
  if (w->NetGame_Exists()) w->NetGame_End();
  w->NetGame_Create();
}

// Returns to a local game that this machine hosts. The host ends the lobby's game but stays in the
// lobby, while a member leaves with the reason; reason 0 skips the leaving, as when the lobby
// already has a leave reason.
void GdFailLaunch(int32_t reason) {
  NetService* net = GdNet();
  LobbyMenuState& s = LobbyMenus_State();
  FrontendNetGame* w = FrontendNetGame_Get();
  if (w->NetGame_Exists()) w->NetGame_End();
  GameFlowVars& v = GameFlow_Vars();
  v.networked = 0;
  v.host = 1;
  w->NetGame_Create();
  s.launchWait = 0.0f;
  s.launchAbort = 0;
  s.launchPending = 0;
  if (net->Lobby_IsHost()) {
    if (net->LobbyExists() && net->LobbyState() != 2) net->Lobby_EndGame();
  } else if (reason != 0 && net->LobbyActive()) {
    net->Lobby_Leave(reason);
  }
  net->NetGame_FlushChannels();
}

// The launch wait: true while it goes on.
void GdLaunchWait() {
  // The outcome is left in the state: launchPending stays 1 while waiting, success clears it and
  // sets launchAbort, and failure clears both.
  NetService* net = GdNet();
  LobbyMenuState& s = LobbyMenus_State();
  s.launchWait = LobbyMenus_Now() - s.launchStart;
  if (GdSys()->leaveReason != 0) {
    GdFailLaunch(0);
    return;
  }
  if (const int32_t reason = FrontendNetGame_Get()->Game_DisconnectReason()) {
    GdFailLaunch(reason);
    return;
  }
  const int32_t state = net->LobbyState();
  const int32_t failure = net->Lobby_IsHost() ? 100 : 11;
  // The match's network game meets its machines while the front end waits:
  // the host accepts the members, each member joins the host.
  net->NetGame_UpdateConnections();
  // Until the lobby reaches state 14 or 15 the wait goes on, for at most 25 seconds.
  if (net->LobbyActive() && state != 14 && state != 15) {
    net->NetGame_FlushChannels();
    if (s.launchWait > 25.0f) GdFailLaunch(failure);
    return;
  }
  LobbyView* lobby = new LobbyView;
  const bool present = LobbyList_Read(lobby);
  const int32_t members = present ? int32_t(lobby->memberCount) : 0;
  delete lobby;
  const int32_t type = ServerSettings_Active()->GameType;
  // An automatch lobby starts even with fewer members than the game type asks for.
  if (members >= LobbyMenus_MinimumPlayers(type) || s.automatchLobby) {
    s.launchPending = 0;
    s.launchWait = 0.0f;
    s.launchAbort = 1;
    net->NetGame_FlushChannels();
    return;
  }
  // Too few members: state 14 waits another frame, while 0, 2 and 15 fail at once unless
  // launchAbort is already set.
  if (s.launchAbort || (state != 0 && state != 2 && state != 15)) {
    net->NetGame_FlushChannels();
    return;
  }
  GdFailLaunch(failure);
}

bool GdLaunchState(int32_t state) {
  // State 13 counts only when the session is ready; 14 and 15 count by themselves.
  return state == 14 || state == 15 || (state == 13 && GdSys()->sessionReady);
}

}  // namespace

// Answers true when the lobby menus are to be left, whether to quit or because the match starts;
// the caller can tell the two apart by quitRequested.
bool LobbyMenus_Update() {
  NetService* net = GdNet();
  LobbyMenuState& s = LobbyMenus_State();
  // During the wait nothing else runs, so settings cannot change or be published under the launch.
  if (s.launchPending) {
    GdLaunchWait();
    return false;
  }
  if (!(net->NetLink_Status() == 2 && net->NetLink_Level() >= 1)) {
    s.quitRequested = 1;
    return true;
  }
  if (GdSys()->automatchState != 0 && !LobbyMenus_UpdateAutomatch()) return s.quitRequested != 0;
  // Comes before the publishing so that an edit noticed in this frame can go out in it.
  LobbyMenus_SyncSettings();
  LobbyMenus_UpdateCountdown();
  if (GdAdversarialMenus() && net->LobbySearch_Slots()->state == 2) net->LobbySearch_SortResults();
  const bool host = net->Lobby_IsHost();
  if (host && !LobbyMenus_CheckHostBandwidth()) return s.quitRequested != 0;
  // At most one publish each quarter second; the dirty flag stays set meanwhile, so a change is
  // delayed, not lost.
  if (host && s.gameDataDirty && LobbyMenus_Now() - s.lastPublishTime > 0.25f) {
    LobbyMenus_PublishGameData();
    if (net->LobbyExists()) {
      // The countdown goes as the seconds left: the members' clocks are
      // their own.
      const float remaining = LobbyMenus_RemainingCountdown();
      uint8_t body[4];
      std::memcpy(body, &remaining, 4);
      net->Lobby_SendData(14, body, 4);
    }
  }
  const int32_t state = net->LobbyState();
  if (GdSys()->leaveReason == 0) {
    // A member joining a match already running: it skips the launch wait and sets launchAbort
    // directly, so the check at the end leaves the menus in this same frame.
    const bool joinPath = !host && GdSys()->joinInProgress && GdSys()->sameRound && net->LobbyExists() &&
                          GdSys()->gamePhase != 0 && !(state >= 16 && state <= 18);
    if (joinPath) {
      if (state == 2) net->Lobby_StartGame();
      if (GdLaunchState(state)) {
        GdResetForLaunch();
        LobbyMenus_PrepareLaunch();
        GdRebuildNetGame();
        s.launchWait = 0.0f;
        s.launchAbort = 1;
      }
    } else if (!s.launchAbort && GdLaunchState(state) && GdSys()->stateSeconds > 1.0f) {
      // A launch whose wait has succeeded is not started again: the next
      // frame leaves the lobby menus below.
      GdResetForLaunch();
      LobbyMenus_PrepareLaunch();
      s.launchPending = 1;
      s.launchWait = 0.0f;
      s.launchStart = LobbyMenus_Now();
      GdRebuildNetGame();
      return false;
    }
  }
  if (s.launchAbort) {
    if (host) {
      s.launched = 1;
      // Sides are dealt once per launch, and the record goes out at once, past the quarter-second
      // limit, because the menus are left after this call.
      if (!s.sidesDealt) GameMultiplayerTeams_Get()->TeamRules_PickRandomSide();
      s.sidesDealt = 1;
      LobbyMenus_PublishGameData();
    }
    return true;
  }
  return s.quitRequested != 0;
}
