/*
 * Drives the lobby menus from start-up to leaving: console commands and hooks act on one shared
 * state, g_lobby, beside the lobby system's own record. LobbyMenus_Register collects the commands
 * and fixes their order; LobbyMenus_Initialise then installs the hooks and allocates the text
 * buffers, and LobbyMenus_Shutdown ends that stage. Menu commands and quick matches both host
 * through LobbyMenus_CreateLobby, which copies the edited settings into the live ones and passes
 * the slots, teams and game data to the net service. Leaving a lobby keeps the menus initialised,
 * while leaving multiplayer shuts them down and drops the link.
 */
#include "frontend/lobby/lobby_menus.h"
#include "animation/services/net_link_service.h"

#include <cstring>

#include "animation/services/net_service.h"
#include "animation/services/lobby_quick_match.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/text_format.h"
#include "foundation/time/clock.h"
#include "frontend/controller/front_end.h"
#include "frontend/controller/front_end_transitions.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_menu_pages.h"
#include "frontend/controller/frontend_popups.h"
#include "frontend/controller/frontend_profile.h"
#include "frontend/lobby/lobby_commands.h"
#include "frontend/lobby/lobby_game_data.h"
#include "frontend/menus/single_player_pages.h"
#include "frontend/multiplayer/lobby_menus_hooks.h"
#include "frontend/multiplayer/server_browser.h"
#include "frontend/multiplayer/server_settings_page.h"
#include "frontend/popups/front_end_popups.h"
#include "game/flow/game_flow.h"
#include "physics/characters/character_services.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/flow/services/game_multiplayer_social.h"
#include "game/multiplayer/base/server_settings.h"
#include "resources/blueprint.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/random.h"
#include "resources/text/text_table.h"

namespace {

// Owns the history and scratch buffers through plain pointers: LmAllocate and LmFree manage them,
// and a plain overwrite of the state would leak them.
LobbyMenuState g_lobby;
// Null stands for the frame clock; see LobbyMenus_Now.
LobbyClockFn g_lobbyClock = nullptr;
// Stay at -1 until LobbyMenus_Initialise finds the blueprint property that supplies them.
int32_t g_lobbyGlyphs[2] = {-1, -1};

constexpr uint32_t kLmMenuTable = 0x0033155Fu;
constexpr uint32_t kLmLeaveQuestion = 0x997D5E2Bu;
constexpr uint32_t kLmNoticeHostLeft = 0xEBE4CC86u;
constexpr uint32_t kLmNoticeRefused = 0xA600F502u;
constexpr uint32_t kLmTeamNames[4] = {0x90A9FFDDu, 0x0D81A6D2u, 0x5D66616Du, 0x5D66616Eu};
constexpr uint32_t kLmPlatformNone = 0xA2DAA650u;
constexpr uint32_t kLmPlatformStore = 0xA842A57Fu;
// The low part of search key 0. LobbyMenus_BuildSearchFilters adds flags at bits 16 and 17, so the
// value must stay below 65536.
constexpr uint32_t kLmProtocolKey = 1551;

NetService* LmNet() { return NetService_Get(); }
LobbySystemRecord* LmSys() { return NetService_Get()->LobbySystem_Record(); }
// Single player never counts as adversarial here, whatever the front end has selected.
bool LmAdversarialMenus() { return !GameType_IsSinglePlayer() && GameType_IsFrontEndAdversarial(); }
bool LmAutomatchActive() {
  const int32_t s = LmSys()->automatchState;
  return s != 0 && s != 10;
}
// Points at the live search keys, so writing through it changes the next search.
int32_t* LmKeys() { return LmNet()->LobbySearch_Slots()->keys; }

// Can be called repeatedly: existing buffers are kept, and so is the chat history. The counters
// are reset only together with a new history buffer.
void LmAllocate() {
  if (!g_lobby.history) {
    g_lobby.history = new char16_t[kLobbyHistorySlots][kLobbyHistoryLength]();
    g_lobby.historyNewest = 0;
    g_lobby.historyCount = 0;
  }
  if (!g_lobby.scratch) g_lobby.scratch = new char16_t[kLobbyScratchLength]();
}
// Nulling the pointers makes a second call harmless and lets LmAllocate notice that it has to
// allocate again.
void LmFree() {
  delete[] g_lobby.history;
  g_lobby.history = nullptr;
  delete[] g_lobby.scratch;
  g_lobby.scratch = nullptr;
}

void LmClearCountdown() {
  g_lobby.readyMajorityTime = 0.0f;
  g_lobby.joinGraceTime = 0.0f;
  g_lobby.matchStartTime = 0.0f;
  g_lobby.forcedStart = 0;
  // The cleared countdown also marks the game data as changed.
  g_lobby.gameDataDirty = 1;
}

// Wide text copy of at most capacity - 1 characters, terminated.
void LmCopy(char16_t* out, uint32_t capacity, const char16_t* text) {
  uint32_t n = 0;
  // A null text gives an empty string, and a capacity of 32 keeps 31 characters. The terminator is
  // written in every case, so the capacity must be at least 1.
  for (; text && text[n] && n + 1 < capacity; ++n) out[n] = text[n];
  out[n] = 0;
}

// ---- the answers the browser and the settings page ask of the controller
class LobbyMenusAnswers final : public LobbyMenusHooks {
 public:
  // The leading :: selects the free function; without it the call would find this method and
  // recurse.
  uint32_t LobbyMenus_GetLobbyLevelCount() override { return ::LobbyMenus_GetLobbyLevelCount(); }
  void LobbyMenus_ResetServerSettings() override { ::LobbyMenus_ResetServerSettings(); }
  void LobbyMenus_Initialise() override { ::LobbyMenus_Initialise(); }
  void LobbyMenus_SetSessionKind() override { ::LobbyMenus_SetSessionKind(); }
  void LobbyMenus_CreateLobby() override { ::LobbyMenus_CreateLobby(); }
  // The argument is the help flag, so false means really leave.
  void LobbyMenus_LeaveMultiplayer() override { ::LobbyMenus_LeaveMultiplayer(false); }
  uint32_t LobbyMenus_BuildSearchFilters(LobbySearchFilter* out, uint32_t capacity) override {
    return ::LobbyMenus_BuildSearchFilters(out, capacity);
  }
  void LobbyMenus_LeaveLobby() override { ::LobbyMenus_LeaveLobby(); }
  bool LobbyMenus_SettingsKnown() override { return LobbyMenus_State().settingsKnown != 0; }
  bool LobbyMenus_LaunchAbort() override { return LobbyMenus_State().launchAbort != 0; }
};
LobbyMenusAnswers g_lobbyAnswers;

// ---- create
enum class LmCreate { kPublic, kPrivate };

// The shared path of the two create commands. The checks run before any state is touched, so a
// busy link or too little bandwidth leaves the menus and settings as they were.
bool LmCreateProcedure(LmCreate kind) {
  NetService* net = LmNet();
  if (net->NetLink_Busy()) return true;
  const uint32_t measured = net->MeasuredBandwidth();
  // A bandwidth of 0 passes; only a nonzero measurement below the minimum opens the popup.
  if (measured != 0 && measured < net->MinimumHostBandwidth()) {
    FrontendPopups_Get()->FrontEndPopup_Open(kServerSettingsBandwidthText, kLmMenuTable, 1, nullptr, nullptr, 0);
    return true;
  }
  // Only a public lobby needs the platform to be active; a private one goes ahead without it.
  if (kind == LmCreate::kPublic && !net->NetPlatform_Active()) {
    if (net->NetLink_Status() == 2 && net->NetLink_Level() > 0) net->NetLink_DropWithError(512, true);
    return false;
  }
  // The create commands may run before the menus were entered, so the set-up is made up for here.
  if (!g_lobby.initialised) {
    LobbyMenus_Initialise();
    LobbyMenus_SetSessionKind();
  }
  LobbyMenus_ResetServerSettings();
  // LobbyMenus_CreateLobby copies this flag from the front-end settings to the live ones, so it
  // has to be set before that call.
  if (kind == LmCreate::kPrivate) ServerSettings_Frontend()->FriendsOnly = true;
  LobbyMenus_CreateLobby();
  return true;
}

// ---- life-cycle commands
bool LmHelp(bool help, const char* text) {
  if (help) Console_PrintfNarrow("%s", text);
  return help;
}

bool CmdInitialise(bool help) {
  if (LmHelp(help, "Called to initialise the lobby menus.")) return true;
  if (!g_lobby.initialised) LobbyMenus_Initialise();
  return true;
}
constexpr const char* kShutdownHelp =
    "Called when leaving the lobby/multiplayer menus, ensures the lobby and network are shutdown.";
bool CmdShutdown(bool help) {
  if (LmHelp(help, kShutdownHelp)) return true;
  return LobbyMenus_LeaveMultiplayer(false);
}
// The transition runs in both cases; with help the text takes the place of leaving multiplayer.
bool CmdShutdownAndBack(const char* transition, bool, bool help) {
  if (help) Console_PrintfNarrow("%s", kShutdownHelp);
  else LobbyMenus_LeaveMultiplayer(false);
  return FrontEnd_Transition(transition ? transition : "", false, false);
}
// Prepares the local player for the lobby page: chat channels, the player's state block, the
// host's difficulty and any notice still waiting.
bool CmdEnterLobby(bool help) {
  if (help) return true;
  NetService* net = LmNet();
  // Chat: channel 0 alone, both types.
  for (int32_t channel = 1; channel <= 4; ++channel)
    for (int32_t type = 0; type < 2; ++type) net->Chat_UnsubscribeChannel(type, channel);
  for (int32_t type = 0; type < 2; ++type) {
    // LobbyMenus_LeaveLobby drops this subscription again.
    net->Chat_SubscribeChannel(type, 0);
    net->Chat_SetActiveChannel(type, 0);
  }
  uint8_t data[28];
  // Reads the block first so that bytes not set below keep their values. LobbyLocalData_Write then
  // stores nothing if the result is unchanged.
  LobbyLocalData_Read(data);
  const int32_t reached = Campaign_FurthestPosition();
  // No campaign progress is reported as a negative position and is stored as 0, since the byte has
  // no sign.
  data[2] = uint8_t(reached < 0 ? 0 : reached);
  data[24] = 0xFF;
  data[25] = 0xFF;
  data[26] = 0;
  LobbyLocalData_Write(data);
  // Difficulty belongs to the host; a client leaves its settings alone here.
  if (net->LobbyActive() && net->Lobby_IsHost()) {
    ServerSettings* s = ServerSettings_Active();
    if (!LmAdversarialMenus()) {
      const ProfileDifficulty& d = Profile_Get().progress.coopDifficulty;
      GameMultiplayerDifficulty_Get()->Difficulty_Select(false, d.id);
      s->DifficultyId = d.id;
      // Difficulty id 0 means custom, and only then are the three separate weapon, tactical and AI
      // ids taken from the profile.
      if (s->DifficultyId == 0) {
        s->WeaponDifficultyId = d.customWeaponSettings;
        s->TacticalDifficultyId = d.customTacticalSettings;
        s->AiDifficultyId = d.customAiSettings;
      }
      ServerSettings_Apply(s);
    } else {
      GameMultiplayerDifficulty_Get()->Difficulty_Select(false, 3491);
    }
  }
  g_lobby.gameDataDirty = 1;
  const bool host = net->Lobby_IsHost();
  // Clearing the notice makes it appear once. Values other than 8 and 4 stay pending.
  if (g_lobby.pendingNotice == 8) {
    FrontendPopups_Get()->FrontEndPopup_Open(kLmNoticeHostLeft, kLmMenuTable, 1, nullptr, nullptr, 0);
    g_lobby.pendingNotice = kLobbyNoticeNone;
  } else if (g_lobby.pendingNotice == 4) {
    // The host and a player who joined by address get no popup, but the notice is cleared for them
    // too.
    if (!host && !LmSys()->joinedByAddress)
      FrontendPopups_Get()->FrontEndPopup_Open(kLmNoticeRefused, kLmMenuTable, 1, nullptr, nullptr, 0);
    g_lobby.pendingNotice = kLobbyNoticeNone;
  }
  return true;
}
// Closes the lobby pages that do not belong to the current game type, so that a change of type
// does not leave the old page open beside the new one.
bool CmdUpdateLobby(bool help) {
  if (LmHelp(help, "Called when in the lobby menu.")) return true;
  const uint32_t current = LobbyMenus_GetLobbyPageId();
  const uint32_t pages[4] = {kLobbyPageCoop, kLobbyPageTeams, kLobbyPageVariantA, kLobbyPageVariantB};
  for (uint32_t id : pages)
    if (id != current && FrontendMenuPages_Get()->GUIMenu_IsPageOpen(id))
      FrontendMenuPages_Get()->GUIMenu_ClosePage(id, true);
  return true;
}
bool CmdLeaveLobby(bool help) {
  if (LmHelp(help, "Called when leaving a lobby menu.")) return true;
  FrontendMenuPages_Get()->GUIMenu_ClosePage(LobbyMenus_GetLobbyPageId(), true);
  return true;
}
bool CmdCreatePrivate(bool help) {
  if (LmHelp(help, "Create Private Lobby from hosts settings.")) return true;
  return LmCreateProcedure(LmCreate::kPrivate);
}
bool CmdCreate(bool help) {
  if (LmHelp(help, "Create Lobby from hosts settings.")) return true;
  return LmCreateProcedure(LmCreate::kPublic);
}
bool CmdLeaveGameLobby(bool help) {
  // Nothing happens here beyond the help text; the lobby itself is left through LmConfirmLeave or
  // LobbyMenus_LeaveLobby.
  LmHelp(help, "Called when backing out of a lobby menu.");
  return true;
}
void LmConfirmLeave() { LobbyMenus_LeaveLobby(); }
// Only opens the question. The lobby is left when the popup calls LmConfirmLeave.
bool CmdBackKey(bool help) {
  if (help) return true;
  FrontendPopups_Get()->FrontEndPopup_Open(kLmLeaveQuestion, kLmMenuTable, 1, &LmConfirmLeave, nullptr, 8);
  return true;
}

// ---- the ordered registration
LobbyCommandOffer g_offers[kLobbyCommandOffers];
// Entries below this count belong to this table until LobbyMenus_Register hands them to the
// console or deletes them.
uint32_t g_offerCount = 0;

// The order in which the offered commands reach the console, whatever order they were offered in.
// A command whose name is not listed is deleted, and a listed name nobody offered is skipped.
const char16_t* const kLobbyCommandOrder[] = {
    u"Frontend.Lobby.Initialise", u"Frontend.Lobby.Shutdown", u"Frontend.Lobby.ShutdownAndOnBackCutscene",
    u"Frontend.Lobby.EnterLobby", u"Frontend.Lobby.UpdateLobby", u"Frontend.Lobby.LeaveLobby",
    u"Frontend.Lobby.CreatePrivateGame", u"Frontend.Lobby.CreateGame", u"Frontend.Lobby.LeaveGameLobby",
    u"Frontend.Lobby.IsReady", u"Frontend.Lobby.CanStartGame", u"Frontend.Lobby.ForceStartGame",
    u"Frontend.Lobby.HasForcedStartGame", u"Frontend.Lobby.CanPlayersUnready", u"Frontend.Lobby.CanInviteFriends",
    u"Frontend.Lobby.OnBackKeypress", u"Frontend.Lobby.IsMatchLaunching", u"Frontend.Lobby.PopulateCountdownTime",
    u"Frontend.Lobby.GetPlayerSlot", u"Frontend.Lobby.GetPlayerRole", u"Frontend.Lobby.ToggleLocalPlayerSlot",
    u"Frontend.Lobby.Team1.GetTeamName", u"Frontend.Lobby.Team1.GetPlayerName",
    u"Frontend.Lobby.Team1.GetPlayerLatency", u"Frontend.Lobby.Team1.IsPlayerHost",
    u"Frontend.Lobby.Team1.IsPlayerReady", u"Frontend.Lobby.Team2.GetTeamName",
    u"Frontend.Lobby.Team2.GetPlayerName", u"Frontend.Lobby.Team2.GetPlayerLatency",
    u"Frontend.Lobby.Team2.IsPlayerHost", u"Frontend.Lobby.Team2.IsPlayerReady",
    u"Frontend.Lobby.Team3.GetTeamName", u"Frontend.Lobby.Team3.GetPlayerName",
    u"Frontend.Lobby.Team3.GetPlayerLatency", u"Frontend.Lobby.Team3.IsPlayerHost",
    u"Frontend.Lobby.Team3.IsPlayerReady", u"Frontend.Lobby.Team4.GetTeamName",
    u"Frontend.Lobby.Team4.GetPlayerName", u"Frontend.Lobby.Team4.GetPlayerLatency",
    u"Frontend.Lobby.Team4.IsPlayerHost", u"Frontend.Lobby.Team4.IsPlayerReady", u"Frontend.Lobby.CanSelectRole",
    u"Frontend.Lobby.InvalidRoleSelection", u"Frontend.Lobby.GetPlayerName", u"Frontend.Lobby.GetLocalPlayerIndex",
    u"Frontend.Lobby.GetLocalPlayerTeam", u"Frontend.Lobby.GetLocalPlayerHasMic", u"Frontend.Lobby.JoinTeam",
    u"Frontend.Lobby.ChangeTeam", u"Frontend.Lobby.Pop.PlayerCount", u"Frontend.Lobby.TemplateLookup",
    u"FrontEnd.PlayerList.GetSelectedEntry", u"Frontend.Lobby.DoPlayerListAction", u"Frontend.Lobby.Pop.TeamName",
    u"Frontend.Lobby.Vis.TeamIsLocal", u"Frontend.Lobby.Vis.TeamIsRemote", u"Frontend.Lobby.Pop.PlayerDetails",
    u"Frontend.Lobby.Vis.PlayerReady", u"Frontend.Lobby.Vis.PlayerNotReady", u"Frontend.Lobby.Vis.IsPlayerInSlot",
    u"Frontend.Lobby.Vis.IsNoPlayerInSlot", u"Frontend.Lobby.Vis.IsMicAttached",
    u"Frontend.Lobby.Vis.IsPlayerTalking", u"Frontend.Lobby.Vis.IsPlayerMuted",
    u"Frontend.Lobby.Vis.IsPlayerInGame", u"Frontend.Lobby.Vis.IsPlayerAFriend",
    u"Frontend.Lobby.Cmd.TogglePlayerMute", u"Frontend.Lobby.IsFinishingGame", u"Frontend.Lobby.Pop.PlayerTalking",
    u"Frontend.Lobby.Vis.IsPopulatePlayerTalkingDetails", u"Frontend.Lobby.Vis.ChatRestricted",
    u"Frontend.Lobby.CanChangeTeam", u"Frontend.Lobby.OpenPlayerCard", u"Frontend.Lobby.OpenPlayerCardSetIndex",
    u"Frontend.Lobby.PlayerCard.ViewProfile", u"Frontend.Lobby.PlayerCard.ToggleMute",
    u"Frontend.Lobby.PlayerCard.KickPlayer", u"Frontend.Lobby.PlayerCard.IsPlayerMuted",
    u"Frontend.Lobby.PlayerCard.PopulatePlayerName", u"Frontend.Lobby.PlayerCard.PopulateViewProfileText",
    u"Frontend.Lobby.ShowBackOnly", u"Frontend.Lobby.CoopShowBackOnly", u"Frontend.Lobby.IsChatOpen",
    u"Frontend.Lobby.PlayerListAction",
};
// Stops the build when a name is added or removed without changing this number.
static_assert(sizeof(kLobbyCommandOrder) / sizeof(kLobbyCommandOrder[0]) == 84, "the lobby pages' commands");

bool LmSameName(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  // The loop stops at the first difference or at the end of a, so the names match only if both end
  // here. Case matters, hence the spelling must agree exactly with the list.
  return *a == *b;
}

void LmOfferLifeCycle() {
  LobbyCommand_Offer(ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.Initialise", &CmdInitialise));
  LobbyCommand_Offer(ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.Shutdown", &CmdShutdown));
  LobbyCommand_Offer(ConsoleCommand_InitStringArg(new ConsoleCommand, u"Frontend.Lobby.ShutdownAndOnBackCutscene",
                                                  &CmdShutdownAndBack));
  LobbyCommand_Offer(ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.EnterLobby", &CmdEnterLobby));
  LobbyCommand_Offer(ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.UpdateLobby", &CmdUpdateLobby));
  LobbyCommand_Offer(ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.LeaveLobby", &CmdLeaveLobby));
  LobbyCommand_Offer(
      ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.CreatePrivateGame", &CmdCreatePrivate));
  LobbyCommand_Offer(ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.CreateGame", &CmdCreate));
  LobbyCommand_Offer(
      ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.LeaveGameLobby", &CmdLeaveGameLobby));
  LobbyCommand_Offer(ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.OnBackKeypress", &CmdBackKey));
}

}  // namespace

// Takes ownership in every case: the command is kept for LobbyMenus_Register, or deleted at once
// when the table is full. Callers must not use the pointer afterwards.
void LobbyCommand_Offer(ConsoleCommand* command) {
  if (!command) return;
  if (g_offerCount >= kLobbyCommandOffers) {
    delete command;
    return;
  }
  g_offers[g_offerCount++] = {command};
}

LobbyMenuState& LobbyMenus_State() { return g_lobby; }

void LobbyMenus_Reset() {
  // Must come before the state is replaced, which would otherwise lose the buffer pointers.
  LmFree();
  g_lobby = LobbyMenuState{};
  g_lobbyGlyphs[0] = g_lobbyGlyphs[1] = -1;
}

void LobbyMenus_SetClock(LobbyClockFn clock) { g_lobbyClock = clock; }
float LobbyMenus_Now() { return g_lobbyClock ? g_lobbyClock() : FrameClock_Get().realTotal; }

// First lets each part offer its commands, then registers them in the fixed order, then adds the
// variables and the neighbouring pages.
void LobbyMenus_Register() {
  g_offerCount = 0;
  LmOfferLifeCycle();
  LobbyReadiness_Register();
  LobbyLists_Register();
  LobbyPlayerCard_Register();
  for (const char16_t* name : kLobbyCommandOrder) {
    for (uint32_t i = 0; i < g_offerCount; ++i) {
      if (!g_offers[i].command || !LmSameName(g_offers[i].command->name, name)) continue;
      Console_RegisterNewCommand(name, g_offers[i].command);
      // Marks the command as handed over, so the clean-up loop below does not delete it. If a name
      // was offered twice, the first one wins and the second is deleted there.
      g_offers[i].command = nullptr;
      break;
    }
  }
  // Anything offered outside the order is not registered.
  for (uint32_t i = 0; i < g_offerCount; ++i) delete g_offers[i].command;
  g_offerCount = 0;
  LobbyVoice_Register();
  ConsoleVariable* v = Console_RegisterVariable(u"Frontend.Lobby.IsInitalised", kConsoleVarBool,
                                                ConsoleVarDesc_Bool(&g_lobby.initialised));
  v->readOnly = 1;
  Console_RegisterVariable(u"Frontend.Lobby.MatchStartTime", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&g_lobby.matchStartTime, 0.0f, 1e30f));
  Console_RegisterVariable(u"Frontend.Lobby.CanViewProfile", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_lobby.canViewProfile));
  ServerBrowser_Register();
  ServerSettingsPage_Register();
  InviteFriends_Register();
  LobbyMenusHooks_Install(&g_lobbyAnswers);
}

// The set-up runs once until LobbyMenus_Shutdown clears the flag. The buffers are requested on
// every call, so they come back even if only they were freed.
bool LobbyMenus_Initialise() {
  NetService* net = LmNet();
  if (!g_lobby.initialised) {
    LobbyMenus_ResetState();
    // -1 marks an unset key, which LobbyMenus_BuildSearchFilters leaves out.
    for (uint32_t k = 0; k < kLobbySearchKeyCount; ++k) LmKeys()[k] = -1;
    // The menus may come up with a lobby already running. It is then kept, and its host refreshes
    // the countdown and team names; only without a lobby is the lobby system started.
    if (net->LobbyActive()) {
      if (net->Lobby_IsHost()) {
        g_lobby.automatchLobby = LmSys()->automatch ? 1 : 0;
        LmClearCountdown();
        LobbyMenus_SetTeamNames();
      }
    } else {
      net->LobbySystem_Start();
    }
    LobbySystemRecord* sys = LmSys();
    sys->menusActive = true;
    sys->searchMode = 1;
    net->Matchmaking_Initialise();
    sys->automatchHook = &LobbyMenus_OnAutomatchEvent;
    sys->hostMessageHook = &LobbyMenus_OnHostMessage;
    sys->peerMessageHook = &LobbyMenus_OnPeerMessage;
    sys->lobbyEventHook = &LobbyMenus_OnLobbyEvent;
    LobbyQuickMatchHooks& quick = LobbyQuickMatch_Hooks();
    // LobbyMenus_Shutdown puts these hooks back to their defaults.
    quick.searchFilters = &LobbyMenus_BuildSearchFilters;
    quick.create = &LobbyMenus_CreateFromMatchmaking;
    quick.statusLine = &LobbyMessages_Print;
    g_lobby.automatchLobby = sys->automatch ? 1 : 0;
    // The usual automatch size is exactly two; LobbyMenus_CreateLobby widens it for one game type.
    sys->automatchMin = 2;
    sys->automatchMax = 2;
    if (const AttribSet* hud = Blueprint_FindProperty(0x000194F7u, 0x94FD5E8Fu)) {
      g_lobbyGlyphs[0] = AttribSet_GetInt(hud, 0xBA98C44Du, -1);
      g_lobbyGlyphs[1] = AttribSet_GetInt(hud, 0xA3EC55ACu, -1);
    }
    GameMultiplayerSocial_Get()->ResetChat();
    // Replayed network characters are placed with the space test.
    LobbyCollisionTestSwitch_Set(1);
    g_lobby.initialised = true;
    // The host knows its settings from the start; a client starts with 0.
    g_lobby.settingsKnown = net->Lobby_IsHost() ? 1 : 0;
  }
  LmAllocate();
  return g_lobby.initialised;
}

bool LobbyMenus_SetSessionKind() {
  const bool adversarial = LmAdversarialMenus();
  NetService* net = LmNet();
  // An existing lobby keeps its matchmaking flag; only without one is it derived from the menus, 0
  // for adversarial and 1 otherwise.
  if (!net->LobbyExists()) g_lobby.matchmaking = adversarial ? 0 : 1;
  LobbySystemRecord* sys = LmSys();
  if (sys->hasMigrationPolicy) {
    sys->migrationInLobby = true;
    // Host migration in the lobby is switched on for both kinds, but during a match for
    // adversarial play only.
    sys->migrationInMatch = adversarial;
    sys->migrationWords[0] = sys->migrationWords[1] = 0;
  }
  return adversarial;
}

bool LobbyMenus_ResetServerSettings() {
  if (!LmAdversarialMenus()) ServerSettings_SetDefaults(ServerSettings_Active());
  else ServerSettings_SetAdversarialDefaults();
  ServerSettings_Apply(ServerSettings_Active());
  return true;
}

// Leaves matchStartTime, pendingNotice and the chat history alone; LmClearCountdown is what resets
// the start time.
void LobbyMenus_ResetState() {
  g_lobby.forcedStart = 0;
  g_lobby.readyMajorityTime = 0.0f;
  g_lobby.quitRequested = 0;
  g_lobby.launchAbort = 0;
  g_lobby.launched = 0;
  g_lobby.joinGraceTime = 0.0f;
  g_lobby.gameDataDirty = 0;
  g_lobby.lastPublishTime = 0.0f;
  g_lobby.settingsKnown = LmNet()->Lobby_IsHost() ? 1 : 0;
  g_lobby.cardMemberId = 0;
}

void LobbyMenus_Shutdown() {
  NetService* net = LmNet();
  g_lobby.initialised = false;
  g_lobby.settingsKnown = 0;
  g_lobby.cardMemberId = 0;
  LmSys()->menusActive = false;
  LobbyQuickMatch_Hooks() = LobbyQuickMatchHooks{};
  g_lobby.pendingNotice = kLobbyNoticeNone;
  net->Matchmaking_Shutdown();
  LobbyCollisionTestSwitch_Set(0);
  // The lobby system is stopped only when the player leaves multiplayer or quits the game; any
  // other shutdown of the menus keeps it running.
  if (g_lobby.quitRequested || GameFlow_Vars().quitFlag) {
    net->LobbySystem_Stop();
    // The profile changed: one request goes out with it.
    Profile_Get().changed = 1;
    FrontendProfile_Get()->ProfileOp_RequestSave();
  }
  // From here until the next LmAllocate, LobbyMenus_FormatText returns null.
  LmFree();
}

bool LobbyMenus_LeaveMultiplayer(bool help) {
  if (help) return true;
  if (g_lobby.initialised) {
    // Set before the shutdown, which reads it to decide whether to stop the lobby system.
    g_lobby.quitRequested = 1;
    LobbyMenus_Shutdown();
  }
  NetService* net = LmNet();
  const int32_t status = net->NetLink_Status();
  // The link goes down: disconnecting until the platform has let go.
  if (status == 2 || status == 4) {
    net->Network_Shutdown();
    NetLinkService_Get()->NetLink_SetStatus(4);
  }
  return true;
}

// Brings the live settings, the lobby system record and the local player's data into line, then
// creates the lobby from them. The settings are applied before the game data is built.
void LobbyMenus_CreateLobby() {
  NetService* net = LmNet();
  LobbySystemRecord* sys = LmSys();
  ServerSettings* live = ServerSettings_Active();
  const ServerSettings* edit = ServerSettings_Frontend();
  const bool haveLobby = net->LobbyExists();
  // The password is a secret: copied, never printed.
  LmCopy(live->LobbyPassword, 32, edit->LobbyPassword);
  // With a lobby already up, the system record keeps the password that lobby was created with.
  if (!haveLobby) {
    LmCopy(sys->password, 32, live->LobbyPassword);
    sys->friendsOnly = live->FriendsOnly;
  }
  live->FriendsOnly = edit->FriendsOnly;
  LmCopy(live->LobbyName, 40, edit->LobbyName);
  // Applied while the lobby name is still in place; the next line blanks it in the live settings.
  ServerSettings_Apply(live);
  live->LobbyName[0] = 0;
  g_lobby.readyMajorityTime = 0.0f;
  g_lobby.joinGraceTime = 0.0f;
  g_lobby.matchStartTime = 0.0f;
  g_lobby.forcedStart = 0;
  g_lobby.automatchLobby = sys->automatch ? 1 : 0;
  g_lobby.gameDataDirty = 1;
  g_lobby.matchmaking = LmAutomatchActive() ? 1 : 0;
  const int32_t type = live->GameType;
  // Joining a running match is allowed in adversarial play and for game type 0. The net service is
  // told only when the answer differs from the recorded one.
  const bool joinInProgress = LmAdversarialMenus() || type == 0;
  if (joinInProgress != sys->joinInProgress) {
    sys->joinInProgress = joinInProgress;
    net->Lobby_JoinInProgressChanged(joinInProgress);
  }
  // With 4 players this type sets the automatch range to 3..4; other types leave the range as it
  // stands.
  if (type == 13 && live->MaxPlayers > 2) {
    sys->automatchMin = 3;
    sys->automatchMax = live->MaxPlayers;
  }
  sys->preGameSettingsChanged = true;
  sys->inMatchSettingsChanged = false;
  uint8_t data[28];
  LobbyLocalData_Read(data);
  char name[17] = {};
  // The buffer holds 16 characters and a terminator. If the platform gives no name, the previous
  // host name stays.
  if (net->NetPlatform_UserName(name, sizeof name)) std::memcpy(sys->hostName, name, sizeof name);
  if (!GameType_IsSinglePlayer()) {
    if (!LmAdversarialMenus()) {
      net->Lobby_SetDescription(edit->LobbyName);
    } else {
      sys->descriptionSource = live->LobbyName;
      const uint32_t kind = net->NetPlatform_Kind();
      if (kind == kLmPlatformStore) net->StoreLobby_SetDescription(live->LobbyName);
      else if (kind != kLmPlatformNone) net->Lobby_SetDescription(edit->LobbyName);
    }
  }
  const bool noPrivate = LmAutomatchActive() || LmAdversarialMenus() || g_lobby.automatchLobby;
  // A negative player count becomes 0 first, since the unsigned conversion would turn it into a
  // huge number.
  const uint32_t maxPlayers = live->MaxPlayers < 0 ? 0u : uint32_t(live->MaxPlayers);
  // All slots are private or none: a co-op lobby for 2 outside the automatch gets 2, an
  // adversarial one for 16 gets 0.
  const uint32_t privateSlots = noPrivate ? 0 : maxPlayers;
  // Types outside 0..13 get no teams, a team game two and the rest one. The lists show a single
  // team without a header.
  const uint32_t teams = type >= 14 || type < 0 ? 0 : (GameType_IsTeamGame(uint32_t(type)) ? 2 : 1);
  // The lobby goes up with its game data, so that searches list it by its
  // keys at once.
  LobbyGameData game;
  LobbyMenus_BuildGameData(&game);
  net->Lobby_Create(maxPlayers, privateSlots, teams, data, game.bytes);
  LobbyMenus_SetTeamNames();
}

namespace {
// A number from 0 to range - 1. An empty range counts as 1, which avoids a division by zero and
// gives 0.
uint32_t LmDraw(uint32_t range) {
  if (range < 1) range = 1;
  return (Random_Next() >> 1) % range;
}
// The co-op list of a kind (the whole list for -1); its count.
uint32_t LmCoopCount(int32_t type) {
  // For type 0 the draw is limited to the levels unlocked so far, unless all levels are unlocked.
  if (type == 0 && !FrontEnd_UnlockLevels()) return Campaign_GetUnlockedLevelCount();
  // Indexed by type, so type 1 counts list 5; a type outside 0..3 counts list 3.
  static const uint32_t kLists[4] = {2, 5, 6, 4};
  return type < 0 || type > 3 ? LevelList_Count(3) : LevelList_Count(kLists[type]);
}
uint32_t LmAdversarialCount(int32_t type) {
  if (type == 4) return LevelList_Count(9);
  if (type == 5) return LevelList_Count(8);
  // For these types the caller takes entry 0 without a draw.
  if (type >= 11) return 1;
  return LevelList_Count(7);
}
}  // namespace

// Hosts a lobby that fits the search keys, filling in what they leave open at random. Level id 0
// means no level was found, so a position that names none ends in the same random draw as an unset
// one.
void LobbyMenus_CreateFromMatchmaking() {
  const int32_t* keys = LmKeys();
  // The key counts positions from 1, so 1 becomes index 0, and both 0 and the unset -1 turn
  // negative.
  const int32_t position = keys[4] - 1;
  int32_t type = keys[1];
  uint32_t level = 0;
  if (GameType_IsSinglePlayer() || !LmAdversarialMenus()) {
    if (position >= 0) level = LevelList_CoopIdAt(uint32_t(position), type);
    if (level == 0) {
      if (type < 0) type = int32_t(Random_Next() & 3);
      level = LevelList_CoopIdAt(LmDraw(LmCoopCount(type)), type);
    }
    if (const LevelDesc* d = LevelDescList_FindByLevelId(level)) {
      const int32_t mode = int32_t(LevelDesc_GetGameMode(d));
      // The level found decides the final type, with mode 14 stored as type 0. Without a
      // description the type stays as it was.
      type = mode == 14 ? 0 : mode;
    }
  } else {
    // The key counts adversarial types from 0 while the game counts them from 4: key 2 means type
    // 6.
    if (type >= 0) type += 4;
    // Types 4 and 5 have lists of their own; 6 to 13 and an unset type share the list of kind -1.
    const int32_t listKind = type < 0 || (type >= 6 && type <= 13) ? -1 : type;
    if (position >= 0) level = LevelList_IdAt(uint32_t(position), listKind);
    if (level == 0) {
      // Gives 4 to 13, the whole adversarial range.
      if (type < 0) type = int32_t(LmDraw(10)) + 4;
      const int32_t kind = type >= 6 ? -1 : type;
      level = LevelList_IdAt(type >= 11 ? 0 : LmDraw(LmAdversarialCount(type)), kind);
    }
  }
  ServerSettings* s = ServerSettings_Active();
  ServerSettings_SetGameType(s, type);
  s->LevelId = level;
  s->MaxPlayers = GameType_IsSinglePlayer() ? 1 : (LmAdversarialMenus() ? 16 : 2);
  LobbyMenus_CreateLobby();
  // The lobby goes up with its settings: the searches of other quick
  // matches compare them (the lobby step publishes nothing while the
  // automatch runs).
  ServerSettings_Copy(ServerSettings_Frontend(), s);
  // Creating may have failed, and without a lobby there is nothing to publish to.
  if (LmNet()->LobbyExists()) LobbyMenus_PublishGameData();
}

void LobbyMenus_LeaveLobby() {
  NetService* net = LmNet();
  for (int32_t type = 0; type < 2; ++type) net->Chat_UnsubscribeChannel(type, 0);
  const int32_t state = net->LobbyState();
  if (net->LobbyActive() && state != 0 && state != 19) net->Lobby_Leave(27);
}

// Returns 0 for a game type outside 0..13, which has no lobby page.
uint32_t LobbyMenus_GetLobbyPageId() {
  const int32_t type = ServerSettings_Active()->GameType;
  if (type < 0 || type >= 14) return 0;
  return GameType_IsTeamGame(uint32_t(type)) ? kLobbyPageTeams : kLobbyPageCoop;
}

// Works from a fresh read and does nothing with fewer than two teams. Otherwise all four names are
// set, even if only two teams are in use.
void LobbyMenus_SetTeamNames() {
  LobbyView* lobby = new LobbyView;
  if (LobbyList_Read(lobby) && lobby->teamCount >= 2)
    for (uint32_t t = 0; t < kLobbyViewTeams; ++t)
      LmNet()->Lobby_SetTeamName(t, TextTable_Find(kLmMenuTable, kLmTeamNames[t]));
  delete lobby;
}

uint32_t LobbyMenus_BuildSearchFilters(LobbySearchFilter* out, uint32_t capacity) {
  const int32_t* keys = LmKeys();
  int32_t key0 = int32_t(kLmProtocolKey);
  // With the automatch running, key 0 becomes 1551 + 131072 = 132623, so it differs from the key
  // of an ordinary search.
  if (LmAutomatchActive()) key0 |= 1 << 17;
  if (LmSys()->ranked) key0 |= 1 << 16;
  const int32_t values[kLobbySearchKeyCount] = {key0, keys[1], keys[2], keys[3], keys[4]};
  uint32_t n = 0;
  for (uint32_t k = 0; k < kLobbySearchKeyCount && n < capacity && n < 5; ++k) {
    // An unset key is left out and not sent as -1, so it does not restrict the search. The output
    // is packed: n counts the filters written, not the keys visited.
    if (values[k] == -1) continue;
    // Keys 2 and 3 take part only in co-op searches.
    if ((k == 2 || k == 3) && LmAdversarialMenus()) continue;
    out[n].key = int32_t(k);
    out[n].comparison = 0;
    out[n].value = values[k];
    ++n;
  }
  return n;
}

// The result lies in the shared scratch buffer and is overwritten by the next call, so print or
// copy it first. Null means no format or no buffer.
const char16_t* LobbyMenus_FormatText(const char16_t* format, int32_t a, int32_t b) {
  if (!g_lobby.scratch || !format) return nullptr;
  String_FormatWide(g_lobby.scratch, format, kLobbyScratchLength, 1, a, b);
  return g_lobby.scratch;
}

bool LobbyMenus_Active() { return LmSys()->menusActive; }

void LobbyLocalData_Read(uint8_t out[28]) {
  GameFlowVars& v = GameFlow_Vars();
  // When the net service has no block to give, the copy in the game flow variables answers
  // instead.
  if (!LmNet()->LobbyReadStateBlock(out)) std::memcpy(out, v.lobbyBlock, kLobbyStateBlockSize);
}

void LobbyLocalData_Write(const uint8_t data[28]) {
  GameFlowVars& v = GameFlow_Vars();
  uint8_t current[28];
  LobbyLocalData_Read(current);
  // Writing identical data would only raise the dirty flag for nothing, so it ends here.
  if (std::memcmp(current, data, sizeof current) == 0) return;
  std::memcpy(v.lobbyBlock, data, kLobbyStateBlockSize);
  v.lobbyBlockDirty = 1;
  // Both copies are written, so LobbyLocalData_Read finds the new data whichever one it falls back
  // on.
  LmNet()->LobbyStoreStateBlock(data);
}

void LobbyPrint_Flag(bool on) { Console_Print(on ? u"1" : u"0"); }
void LobbyPrint_Empty() { Console_Print(u""); }
