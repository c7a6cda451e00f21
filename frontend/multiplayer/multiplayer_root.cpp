/*
 * Answers the multiplayer menus' console commands, runs the quick-match choices, opens and closes
 * the scoreboard and end-game pages, and loads matchmaking tuning and icon colours. The register
 * functions install the handlers, which share the state in g_mp. Quick-match list positions arrive
 * there through bound variables; QuickMatch_OnUpdate turns them into a game type and a map filter,
 * and the searching page's init copies those into the search keys before it opens the popup that
 * starts the search. Handlers that answer a question print the answer to the console, separately
 * from their return value.
 */
#include "frontend/multiplayer/multiplayer_root.h"

#include <cmath>
#include <cstring>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "frontend/controller/front_end.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_game_mode.h"
#include "frontend/controller/frontend_game_states.h"
#include "frontend/lobby/lobby_menus.h"
#include "frontend/popups/front_end_popups.h"
#include "frontend/popups/multiplayer_popups.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_outcome.h"
#include "game/flow/services/game_multiplayer_setup.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "gui/elements/menu_image.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_list.h"
#include "render/effects/photomode/photo_mode.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"
#include "resources/textures/wkxt_table.h"
#include "game/multiplayer/base/server_settings.h"

namespace {

MultiplayerRootState g_mp;

constexpr uint32_t kMrMenuTable = 0x0033155Fu;
constexpr uint32_t kMrAnyText = 0xC12B28D0u;
constexpr uint32_t kMrPortraitOdd = 0x7390CC5Fu;
constexpr uint32_t kMrPortraitEven = 0x7382B4DEu;
constexpr uint32_t kMrTuningGroup = 0xBDAD96AEu;
constexpr uint32_t kMrBandwidthSet = 0x8AD4C0B1u;
constexpr uint32_t kMrBandwidthKey = 0xB0A95B8Eu;
constexpr uint32_t kMrMatchmakingSet = 0x8D5C1130u;  // "Matchmaking"
constexpr uint32_t kMrHudGroup = 0x000194F7u;        // "hud"
constexpr uint32_t kMrHudTuning = 0x94FD5E8Fu;

NetService* MrNet() { return NetService_Get(); }
bool MrAdversarialGame() { return !GameType_IsSinglePlayer() && GameType_IsAdversarial(); }
// Hands the help flag back unchanged, so a handler can print its description and leave within one
// condition.
bool MrHelp(bool help, const char* text) {
  if (help && text) Console_PrintfNarrow("%s", text);
  return help;
}
// Yes/no answers travel as the printed text; the handler's own return value does not carry them.
void MrFlag(bool on) { Console_Print(on ? u"1" : u"0"); }
bool MrTeamType() {
  const int32_t type = ServerSettings_Active()->GameType;
  // The range test comes before the cast, so a negative game type answers false instead of turning
  // into a huge index.
  return type >= 0 && type <= 14 && GameType_IsTeamGame(uint32_t(type));
}

// ---- link commands
bool CmdConnect(int32_t type, bool noArgument, bool help) {
  if (help || noArgument) return true;
  // The unsigned cast rejects negative types with the same comparison: -1 becomes 4294967295.
  if (uint32_t(type) > 4) {
    Console_PrintfNarrow("Invalid NetLink type");
    return false;
  }
  FrontendGameMode_Get()->GameSettings_SetMultiplayerFrontEnd();
  NetService* net = MrNet();
  // The link always starts as the internet link, whatever valid type.
  if (!(net->NetLink_Status() == 2 && net->NetLink_Level() >= 1)) net->NetLink_Connect(0);
  return true;
}
// Looser than CmdIsConnectedFull: status 2 at level 0 prints 1 here and 0 there. Level 1 also
// counts during statuses 1 and 5, and during status 4 if the basic link flags are set.
bool CmdIsConnected(bool help) {
  if (help) return true;
  NetService* net = MrNet();
  const int32_t status = net->NetLink_Status(), level = net->NetLink_Level();
  MrFlag((status == 2 && level >= 0) || (level == 1 && (status == 1 || status == 5)) ||
         (level == 1 && status == 4 && net->NetLink_BasicLinkFlags()));
  return true;
}
bool CmdIsConnectedFull(bool help) {
  if (help) return true;
  MrFlag(MrNet()->NetLink_Status() == 2 && MrNet()->NetLink_Level() >= 1);
  return true;
}

// ---- the multiplayer page
bool CmdMpOnInit(bool help) {
  MrHelp(help, "Called when entering the adversarial menus.");
  return true;
}
bool CmdTrue(bool) { return true; }
bool CmdMpOnDeInit(bool help) {
  MrHelp(help, "Called when leaving the adversarial menus.");
  return true;
}

// ---- match answers
bool MrReadLobby(LobbyView* out) { return LobbyList_Read(out); }

bool CmdLocalKills(uint32_t value, bool noArgument, bool help) {
  // Only value 0 gets an answer. Help returns true; a missing argument or any other value returns
  // false without printing.
  if (help || noArgument || value != 0) return help;
  Console_Printf(u"%u", uint32_t(GameMultiplayerStats_Get()->Stats_LocalKills()));
  return true;
}
bool CmdRemoteKills(uint32_t, bool, bool help) {
  if (help) return true;
  LobbyView* lobby = new LobbyView;
  const bool present = MrReadLobby(lobby);
  if (present) {
    const uint32_t partner = Game_GetPartnerPlayerId();
    // The count is kept in g_mp, so when the partner is no longer among the members the last known
    // number is printed. With no lobby to read, nothing is printed and the command fails.
    for (uint32_t i = 0; i < lobby->memberCount; ++i)
      if (lobby->members[i].playerId == partner) g_mp.remoteKills = lobby->members[i].kills;
  }
  delete lobby;
  if (!present) return false;
  Console_Printf(u"%u", g_mp.remoteKills);
  return true;
}
bool CmdPlayerKills(uint32_t index, bool, bool help) {
  if (help) return true;
  LobbyView* lobby = new LobbyView;
  // An index past the last member prints nothing but still returns true.
  if (MrReadLobby(lobby) && index < lobby->memberCount) Console_Printf(u"%u", lobby->members[index].kills);
  delete lobby;
  return true;
}

// Portraits: the id's parity picks the image; the local one is mirrored
// for odd ids, the partner's for even ones, so the two face each other.
void MrPortrait(uint32_t id, bool local) {
  const bool odd = (id & 1) != 0;
  const WkxtRecord* r = WkxtTable_Find(odd ? kMrPortraitOdd : kMrPortraitEven);
  // Without a texture record the current image keeps what it had.
  if (!r) return;
  MenuImageParams p;
  p.applyUV = true;
  p.textureSlot = r->slot;
  // Swapping u0 and u1 flips the picture sideways. A local id of 7 gives {u1, v0, u0, v1}, and so
  // does a partner id of 12; a local id of 12 stays unflipped.
  const bool mirrored = local ? odd : !odd;
  p.uv[0] = mirrored ? r->u1 : r->u0;
  p.uv[1] = r->v0;
  p.uv[2] = mirrored ? r->u0 : r->u1;
  p.uv[3] = r->v1;
  MenuImageParams_ApplyToCurrent(p);
}
bool CmdLocalImage(uint32_t, bool, bool help) {
  if (help) return true;
  MrPortrait(Game_GetLocalPlayerId(), true);
  return true;
}
bool CmdRemoteImage(uint32_t, bool, bool help) {
  if (help) return true;
  uint32_t id = Game_GetPartnerPlayerId();
  // An answer of 999 is replaced by the id used last time, so the portrait stays the same; any
  // other answer is remembered for the next call.
  if (id == 999) id = g_mp.partnerPortraitId;
  g_mp.partnerPortraitId = id;
  MrPortrait(id, false);
  return true;
}
// A matchEndTime of 0 means that no end has been recorded and gives 0 elapsed seconds, so the
// countdown then shows its full length.
float MrSinceMatchEnd() { return g_mp.matchEndTime == 0.0f ? 0.0f : GameClock_Time() - g_mp.matchEndTime; }
bool CmdEndCountdownZero(bool help) {
  if (help) return true;
  MrFlag(MrSinceMatchEnd() >= kMpEndMatchSeconds);
  return true;
}
bool CmdMatchEndTimer(uint32_t value, bool noArgument, bool help) {
  if (help || noArgument || value != 0) return help;
  // Rounding up shows 4 while 3.2 seconds remain, and 0 is first printed at the moment
  // CmdEndCountdownZero begins to answer 1.
  Console_Printf(u"%d", int32_t(std::ceil(kMpEndMatchSeconds - MrSinceMatchEnd())));
  return true;
}
bool CmdTeamVictorious(bool help) {
  if (help || !MrTeamType()) return help;
  uint8_t side = 0;
  // If the player list has no side for the local player, the command fails and prints neither 1
  // nor 0.
  if (!GameMultiplayerSetup_Get()->PlayerList_Side(Game_GetLocalPlayerId(), &side)) return false;
  // A draw (no winning team) is no one's victory, a player without a team
  // included.
  const uint32_t winner = GameMultiplayerOutcome_Get()->Rules_WinningTeam();
  MrFlag(winner != 4 && uint32_t(side) == winner);
  return true;
}
bool CmdTeamDraw(bool help) {
  if (help || !MrTeamType()) return help;
  MrFlag(GameMultiplayerOutcome_Get()->Rules_WinningTeam() == 4);
  return true;
}
// Meant for game types without teams; in a team type it prints nothing and returns false. The
// place is counted from 1, so the local id at ranking index 2 prints 3. A player missing from the
// ranking makes the command fail.
bool CmdEndPosition(bool help) {
  if (help || MrTeamType()) return help;
  const uint32_t* ids = nullptr;
  uint32_t count = 0;
  if (!GameMultiplayerOutcome_Get()->Rules_Ranking(&ids, &count) || !ids) return false;
  const uint32_t local = Game_GetLocalPlayerId();
  for (uint32_t i = 0; i < count; ++i) {
    if (ids[i] != local) continue;
    Console_Printf(u"%d", int32_t(i + 1));
    return true;
  }
  return false;
}
bool CmdRestartValid(bool help) {
  if (help || GameType_IsSinglePlayer()) return help;
  NetService* net = MrNet();
  // Either of the two choices is enough, but the lobby state test and the other-player test must
  // both hold as well.
  MrFlag(net->LobbyState() != 16 && net->Lobby_HasOtherPlayerWithStatus11() &&
         (net->Lobby_IsChoiceTakenByOther(15) || net->Lobby_IsChoiceTakenByOther(17)));
  return true;
}
bool CmdScoreboardOpen(bool help) {
  if (help) return true;
  MrFlag(!GameType_IsSinglePlayer() && FrontendMP_IsOverlayPageOpen());
  return true;
}
bool CmdEndGameOpen(bool help) {
  if (help) return true;
  MrFlag(FrontendMP_IsEndGameMenuOpen());
  return true;
}

// ---- quick match
bool CmdQmOnInit(bool help) {
  if (MrHelp(help, "Initialise the quick match filters.")) return true;
  if (GameType_IsSinglePlayer() || GameType_IsFrontEndAdversarial()) return true;
  LobbyMenus_ResetServerSettings();
  // Both flags are raised by hand so that the update below does not return early. Its game-type
  // branch then runs, leaving gameType and mapFilter at -1, which stands for any.
  g_mp.mapIndexChanged = 1;
  g_mp.mapIndex = 0;
  g_mp.gameTypeIndex = 0;
  g_mp.gameTypeChanged = 1;
  return QuickMatch_OnUpdate();
}
bool CmdQmOnUpdate(bool help) {
  if (help) return true;
  return QuickMatch_OnUpdate();
}
bool CmdQmOnDeInit(bool help) {
  MrHelp(help, "On exiting the quick match menus forward or backwards.");
  return true;
}
// The co-op list of a game type (the whole co-op list for -1).
uint32_t MrCoopListCount(int32_t type) {
  static const uint32_t kLists[4] = {2, 5, 6, 4};
  // Any type outside 0..3 falls back to list 3, not just -1.
  return type < 0 || type > 3 ? LevelList_Count(3) : LevelList_Count(kLists[type]);
}
bool CmdPopulateMap(uint32_t row, bool noArgument, bool help) {
  if (help || noArgument) return true;
  if (row == 0) {
    const char16_t* any = TextTable_Find(kMrMenuTable, kMrAnyText);
    Console_Print(any ? any : u"");
    return true;
  }
  // Row 0 is the "any" entry, so list positions start at row 1: row 3 reads position 2.
  const uint32_t level = LevelList_CoopIdAt(row - 1, g_mp.gameType);
  const int32_t position = LevelList_IndexOf(level, true);
  if (level == 0 || position < 0) return false;
  // The unlock test applies only to game type 0. A level that is still locked prints nothing yet
  // returns true, unlike a row past the end of the list, which returns false.
  if (g_mp.gameType != 0 || uint32_t(position) <= Campaign_GetUnlockedLevelCount() || FrontEnd_UnlockLevels()) {
    const LevelDesc* d = LevelDescList_FindByLevelId(level);
    const char16_t* name = d ? TextTable_FindByRef(TextRef{d->textKey, d->textTable}) : nullptr;
    Console_Print(name ? name : u"");
  }
  return true;
}
bool CmdPopulateGameType(uint32_t row, bool noArgument, bool help) {
  if (help || noArgument) return false;
  if (row == 0) {
    const char16_t* any = TextTable_Find(kMrMenuTable, kMrAnyText);
    Console_Print(any ? any : u"");
    return true;
  }
  // Rows 1 to 4 name types 0 to 3, matching the index-minus-one rule in QuickMatch_OnUpdate. Later
  // rows print an empty text and return false.
  if (row <= 4) {
    Console_PrintfNarrow("%s", GameType_ShortName(int32_t(row) - 1));
    return true;
  }
  Console_Print(u"");
  return false;
}
// Sets the type directly and raises no changed flag; it holds until an update with a raised flag
// derives the type from gameTypeIndex again.
bool CmdQmGameType(int32_t value, bool noArgument, bool help) {
  if (help || noArgument) return true;
  g_mp.gameType = value;
  return true;
}

// ---- the search
bool CmdSgOnInit(bool help) {
  if (MrHelp(help, "On entering the quick match menus initialise the sniper lobby and set the match making filters."))
    return true;
  NetService* net = MrNet();
  // Without an active platform no search starts; a link that is up is dropped with error 512, and
  // the command fails.
  if (!net->NetPlatform_Active()) {
    if (net->NetLink_Status() == 2 && net->NetLink_Level() > 0) net->NetLink_DropWithError(512, true);
    return false;
  }
  LobbyMenus_Initialise();
  LobbyMenus_SetSessionKind();
  // The keys must be set before the popup opens, because opening it starts the search. A value of
  // -1 means any: the default LobbyMenus_BuildSearchFilters leaves such keys out.
  int32_t* keys = net->LobbySearch_Slots()->keys;
  keys[4] = g_mp.mapFilter;
  keys[1] = g_mp.gameType;
  // The searching popup begins the automatch as it opens.
  QuickMatchSearchPopup_Open();
  return true;
}
bool CmdSgOnBack(bool help) {
  if (MrHelp(help, "Clean up relevant systems when backing out from a quick match search.")) return true;
  // The check makes backing out harmless when the lobby was never initialised or has already been
  // shut down.
  if (LobbyMenus_State().initialised) LobbyMenus_Shutdown();
  return true;
}

void MrNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void MrUInt(const char16_t* name, ConsoleUIntArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}
void MrInt(const char16_t* name, ConsoleIntArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitIntArg(new ConsoleCommand, name, fn));
}

const AttribEntry* MrEntry(const AttribSet* set, uint32_t key) { return AttribSet_FindEntry(set, key, true); }

}  // namespace

MultiplayerRootState& MultiplayerRoot_State() { return g_mp; }
// Assigns over the same object, so the console variables bound to mapIndex and gameTypeIndex keep
// valid addresses.
void MultiplayerRoot_Reset() { g_mp = MultiplayerRootState{}; }

void FrontendMP_Register() {
  // Registered with a signed argument, so that a negative type reaches the range check in
  // CmdConnect as it was given.
  MrInt(u"Corvane.NetLink.Connect", &CmdConnect);
  MrNoArg(u"Corvane.NetLink.IsConnected", &CmdIsConnected);
  MrNoArg(u"Corvane.NetLink.IsConnectedFull", &CmdIsConnectedFull);
  MrNoArg(u"FrontEnd.Multiplayer.OnInit", &CmdMpOnInit);
  MrNoArg(u"FrontEnd.Multiplayer.OnUpdate", &CmdTrue);
  MrNoArg(u"FrontEnd.Multiplayer.OnDeInit", &CmdMpOnDeInit);
  MrUInt(u"Frontend.MP.LocalPlayerKills", &CmdLocalKills);
  MrUInt(u"Frontend.MP.RemotePlayerKills", &CmdRemoteKills);
  MrUInt(u"Frontend.MP.PlayerKills", &CmdPlayerKills);
  MrUInt(u"Frontend.MP.LocalPlayerImage", &CmdLocalImage);
  MrUInt(u"Frontend.MP.RemotePlayerImage", &CmdRemoteImage);
  MrNoArg(u"Frontend.MP.EndMatchCountdownZero", &CmdEndCountdownZero);
  MrUInt(u"Frontend.MP.PopulateMatchEndTimer", &CmdMatchEndTimer);
  MrNoArg(u"Frontend.MP.IsTeamVictorious", &CmdTeamVictorious);
  MrNoArg(u"Frontend.MP.IsTeamMatchADraw", &CmdTeamDraw);
  MrNoArg(u"Frontend.MP.MatchEndPosition", &CmdEndPosition);
  MrNoArg(u"Frontend.MP.Command.RestartOptionValid", &CmdRestartValid);
  MrNoArg(u"Frontend.MP.IsScoreboardOpen", &CmdScoreboardOpen);
  MrNoArg(u"Frontend.MP.IsEndGameMenuOpen", &CmdEndGameOpen);
}

void QuickMatch_Register() {
  MrNoArg(u"FrontEnd.QuickMatch.OnInit", &CmdQmOnInit);
  MrNoArg(u"FrontEnd.QuickMatch.OnUpdate", &CmdQmOnUpdate);
  MrNoArg(u"FrontEnd.QuickMatch.OnDeInit", &CmdQmOnDeInit);
  MrUInt(u"Frontend.QuickMatch.PopulateMapFilterName", &CmdPopulateMap);
  MrUInt(u"Frontend.QuickMatch.PopulateGameTypeFilterName", &CmdPopulateGameType);
  ConsoleVariable* map = Console_RegisterVariable(u"Frontend.QuickMatch.MapIndex", kConsoleVarInt,
                                                  ConsoleVarDesc_Int(&g_mp.mapIndex, 0, 100));
  // Ties the variable to the flag that QuickMatch_OnUpdate tests before doing any work and clears
  // when it is done. Without this link, a new map choice would go unnoticed.
  map->changedFlag = &g_mp.mapIndexChanged;
  ConsoleVariable* type = Console_RegisterVariable(u"Frontend.QuickMatch.GameTypeIndex", kConsoleVarInt,
                                                   ConsoleVarDesc_Int(&g_mp.gameTypeIndex, 0, 100));
  type->changedFlag = &g_mp.gameTypeChanged;
  MrInt(u"Frontend.QuickMatch.GameType", &CmdQmGameType);
}

void SearchingGame_Register() {
  MrNoArg(u"FrontEnd.SearchingGame.OnInit", &CmdSgOnInit);
  MrNoArg(u"FrontEnd.SearchingGame.OnUpdate", &CmdTrue);
  // Leaving the page does no clean-up by itself; the lobby is shut down only by the OnBack
  // command, so going forward into a match keeps it.
  MrNoArg(u"FrontEnd.SearchingGame.OnDeInit", &CmdTrue);
  MrNoArg(u"FrontEnd.SearchingGame.OnBack", &CmdSgOnBack);
}

bool QuickMatch_OnUpdate() {
  if (!g_mp.mapIndexChanged && !g_mp.gameTypeChanged) return true;
  // List index 0 is "any" and becomes -1; index 3 becomes type 2.
  g_mp.gameType = g_mp.gameTypeIndex >= 1 ? g_mp.gameTypeIndex - 1 : -1;
  // A type change wins over a map change made in the same update, since a map position has meaning
  // only within the list of its type.
  if (g_mp.gameTypeChanged) {
    // A new game type resets the map.
    g_mp.mapIndex = 0;
    g_mp.mapFilter = -1;
  } else {
    const int32_t e = g_mp.mapIndex;
    // A map can be chosen only together with a game type; while the type is "any", the map index
    // is forced back to 0.
    if (e < 1 || g_mp.gameTypeIndex < 1) {
      g_mp.mapIndex = 0;
      g_mp.mapFilter = -1;
    } else if (g_mp.gameType != 0) {
      g_mp.mapFilter = int32_t(LevelList_CoopIdAt(uint32_t(e - 1), g_mp.gameType));
    } else {
      const int32_t limit =
          int32_t(FrontEnd_UnlockLevels() ? MrCoopListCount(0) : Campaign_GetUnlockedLevelCount());
      // Makes the selection wrap within the unlocked levels. With a limit of 4 and an index of 6,
      // coming from map 4 returns to 0, while coming from 0 lands on 4, the last one available.
      if (limit < e) g_mp.mapIndex = g_mp.previousMapIndex != 0 ? 0 : limit;
      if (g_mp.mapIndex == 0) {
        g_mp.mapFilter = -1;
      } else {
        // The index counts from 1 and the list from 0, so map 4 reads position 3. A missing
        // description gives the filter 0, which is not the "any" value of -1.
        const LevelDesc* d = LevelList_DescAt(2, uint32_t(g_mp.mapIndex - 1));
        g_mp.mapFilter = d ? int32_t(LevelDesc_GetNameHash(d)) : 0;
      }
    }
  }
  MenuElement* e = GUIMenu_FindWidgetById(kQuickMatchMapList);
  // The type test guards the cast: another kind of widget under this id must not be treated as a
  // list box.
  if (e && e->typeId == 2010) {
    MenuListBox* list = static_cast<MenuListBox*>(e);
    // Copies the index back to the widget, because the steps above may have reset or wrapped what
    // the player chose.
    list->previousSelection = list->selection;
    list->selection = g_mp.mapIndex;
    if (!(list->listFlags & kListCentred)) MenuListBox_ScrollToSelection(list);
  }
  // Stored only after the wrap test above has used the old value. The flags are cleared last, so
  // the next call does nothing until a choice changes.
  g_mp.previousMapIndex = g_mp.mapIndex;
  g_mp.mapIndexChanged = 0;
  g_mp.gameTypeChanged = 0;
  return true;
}

bool FrontendMP_IsOverlayPageOpen() {
  return MrAdversarialGame() && GUIMenu_FindPage(kMpScoreboardPage) && GUIMenu_IsPageOpen(kMpScoreboardPage);
}

// Does nothing in photo mode, while a HUD screen is open, or outside an adversarial game. With
// closeIfOpen false it can only open the page, and a call while it is open changes nothing.
void FrontendMP_ToggleOverlayPage(bool closeIfOpen) {
  if (PhotoMode_IsActive() || FrontendGameStates_Get()->HudScreen_Open() || !MrAdversarialGame()) return;
  if (!GUIMenu_IsPageOpen(kMpScoreboardPage)) {
    GUIMenu_OpenPage(kMpScoreboardPage, 0, true, false);
  } else if (closeIfOpen) {
    GUIMenu_ClosePage(kMpScoreboardPage, true);
    if (GUIMenu_IsPageOpen(NameHash_Compute("PlayerCard"))) GUIMenu_ClosePage(NameHash_Compute("PlayerCard"), true);
  }
}

// Unlike the toggle, this also runs in photo mode and with a HUD screen open, and it closes the
// player card even if the scoreboard is already closed.
void FrontendMP_CloseOverlayPage() {
  if (!MrAdversarialGame()) return;
  if (GUIMenu_IsPageOpen(kMpScoreboardPage)) GUIMenu_ClosePage(kMpScoreboardPage, true);
  const uint32_t card = NameHash_Compute("PlayerCard");
  if (GUIMenu_FindPage(card) && GUIMenu_IsPageOpen(card)) GUIMenu_ClosePage(card, true);
}

void FrontendMP_ClosePageA(bool immediate) {
  if (GUIMenu_FindPage(kMpPageA) && GUIMenu_IsPageOpen(kMpPageA)) GUIMenu_ClosePage(kMpPageA, immediate);
}
void FrontendMP_ClosePageB(bool immediate) {
  if (GUIMenu_FindPage(kMpPageB) && GUIMenu_IsPageOpen(kMpPageB)) GUIMenu_ClosePage(kMpPageB, immediate);
}

void FrontendMP_OpenEndGameMenu() {
  // Outside single player, the menu opens only once matchInterrupted is set.
  if (GameType_IsSinglePlayer() || !g_mp.matchInterrupted) return;
  const bool adversarial = MrAdversarialGame();
  const uint32_t page = adversarial ? kMpEndGameAdversarial : kMpEndGameCoop;
  // Returning here when the page is already open also means that the lobby record below is written
  // once per opening, not on each call.
  if (GUIMenu_IsPageOpen(page)) return;
  GUIMenu_OpenPage(page, 0, true, false);
  if (!adversarial) return;
  LobbyView* lobby = new LobbyView;
  uint32_t index = 0;
  // Stays null if the lobby cannot be read or has no local member; the page is then open but no
  // record is written.
  const LobbyMemberView* local = LobbyList_Read(lobby) ? LobbyList_LocalMember(*lobby, &index) : nullptr;
  if (local) {
    // The lobby's copy of this player's record, with the in-match flag.
    uint8_t record[28];
    // The first 27 bytes are kept as they are and only the last of the 28 is set. The view is
    // deleted after this copy, since local may point into it.
    std::memcpy(record, local->gameData, 27);
    record[27] = 1;
    LobbyLocalData_Write(record);
  }
  delete lobby;
}

bool FrontendMP_IsEndGameMenuOpen() {
  return GUIMenu_IsPageOpen(MrAdversarialGame() ? kMpEndGameAdversarial : kMpEndGameCoop);
}

// Reads the tuning once. Each key is optional, and a missing or refused value leaves the current
// setting in place, so the service's own values act as defaults.
void FrontendMP_LoadMatchmakingTuning() {
  if (g_mp.tuningLoaded) return;
  MatchmakingTuning* t = MrNet()->Matchmaking_Tuning();
  if (const AttribSet* bw = Blueprint_FindProperty(kMrTuningGroup, kMrBandwidthSet))
    if (MrEntry(bw, kMrBandwidthKey)) t->minimumHostBandwidth = uint32_t(AttribSet_GetInt(bw, kMrBandwidthKey, 128000));
  if (const AttribSet* s = Blueprint_FindProperty(kMrTuningGroup, kMrMatchmakingSet)) {
    // Reads one float and stores it only if the given test accepts it; the test also sees the
    // tuning, so it can compare with values loaded earlier.
    const auto f = [s](uint32_t key, float* out, bool (*accept)(float, const MatchmakingTuning*), const MatchmakingTuning* tt) {
      if (!MrEntry(s, key)) return;
      const float v = AttribSet_GetFloat(s, key, *out);
      if (accept(v, tt)) *out = v;
    };
    // The upper bound goes first because each bound is tested against the other's current value.
    // Moving from 10..20 to 25..30 works this way; with the lower bound first, 25 would be refused
    // against the old 20.
    f(0xD917C266u, &t->rangeUpper, [](float v, const MatchmakingTuning* tt) { return v > tt->rangeLower; }, t);
    f(0x5FEF27BBu, &t->rangeLower, [](float v, const MatchmakingTuning* tt) { return v <= tt->rangeUpper; }, t);
    // The stored value is in seconds: 10 becomes 10000 milliseconds.
    if (MrEntry(s, 0x18213FC1u)) t->searchTimeoutMs = AttribSet_GetInt(s, 0x18213FC1u, 10) * 1000;
    const auto atLeast15 = [](float v, const MatchmakingTuning*) { return v >= 15.0f; };
    f(0xD9E3F52Eu, &t->intervals[0], atLeast15, t);
    f(0x5F88FEC9u, &t->intervals[1], atLeast15, t);
    f(0xA9E820B5u, &t->intervals[2], atLeast15, t);
    const auto positive = [](float v, const MatchmakingTuning*) { return v > 0.0f; };
    f(0xA6C6A69Bu, &t->weights[0], positive, t);
    f(0x22DD5B10u, &t->weights[1], [](float, const MatchmakingTuning*) { return true; }, t);
    f(0xEF8652D2u, &t->weights[2], positive, t);
    const auto unit = [](float v, const MatchmakingTuning*) { return v >= 0.0f && v <= 1.0f; };
    f(0x9FA16232u, &t->fractions[0], unit, t);
    f(0x77388155u, &t->fractions[1], unit, t);
    f(0x4E24E1F0u, &t->fractions[2], unit, t);
    // The two ping bounds are taken as a pair or not at all, so a new low never mixes with an old
    // high. Equal values, such as 50 and 50, are refused.
    if (MrEntry(s, 0xCC821E43u) && MrEntry(s, 0xC4EE1FFCu)) {
      const int32_t low = AttribSet_GetInt(s, 0xCC821E43u, t->pingLow);
      const int32_t high = AttribSet_GetInt(s, 0xC4EE1FFCu, t->pingHigh);
      if (low >= 0 && low < high) {
        t->pingLow = low;
        t->pingHigh = high;
      }
    }
    if (MrEntry(s, 0x2011583Cu)) {
      const int32_t v = AttribSet_GetInt(s, 0x2011583Cu, t->maxResults);
      // The unsigned comparison accepts 0 to 512 and refuses negatives, since -1 becomes
      // 4294967295. The count limit below uses the same test with 126.
      if (uint32_t(v) <= 512) t->maxResults = v;
    }
    if (MrEntry(s, 0x2428F791u)) {
      const int32_t v = AttribSet_GetInt(s, 0x2428F791u, t->countLimit);
      if (uint32_t(v) <= 126) t->countLimit = v;
    }
    if (MrEntry(s, 0x20041ACEu)) {
      const int32_t v = AttribSet_GetInt(s, 0x20041ACEu, t->countDecrement);
      if (v > 0) t->countDecrement = v;
    }
  }
  // Set even if a property set was not found, so later calls return at once and keep the current
  // values.
  g_mp.tuningLoaded = 1;
}

// Has no loaded flag, so each call reads the colours again. Without the tuning set the present
// colours stay; a missing key passes its own fallback colour. The casts to int32_t and back keep
// the same 32 bits, as both fallbacks exceed the signed range.
void HudText_LoadIconColours() {
  const AttribSet* s = Blueprint_FindProperty(kMrHudGroup, kMrHudTuning);
  if (!s) return;
  g_mp.iconColours[0] = uint32_t(AttribSet_GetInt(s, 0xBA98C7E2u, int32_t(0xFF0000FFu)));
  g_mp.iconColours[1] = uint32_t(AttribSet_GetInt(s, 0xA2351EAFu, int32_t(0xFFFF0000u)));
}
