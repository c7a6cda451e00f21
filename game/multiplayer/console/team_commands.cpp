/*
 * Answers console queries about the rows of two team rosters, such as names, scores, latency and
 * who is dead. One table of suffixes yields the names for both teams, and each name is bound to a
 * small record of team and query kind. The console hands that record back as the context; TC_Run
 * deals with help and TC_RowCommand takes the answer from the roster, the lobby or the player's
 * body. The lobby queries share TC_g_view, so TC_ReadLobby must succeed before a member is looked
 * up.
 */
#include "game/multiplayer/console/team_commands.h"

#include <cstdio>

#include "animation/services/lobby_view.h"
#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "game/characters/character/character.h"
#include "game/entities/players/player_info.h"
#include "game/flow/game_flow.h"
#include "game/flow/services/gui_service.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "game/multiplayer/rules/team_roster.h"
#include "network/base/net_game.h"
#include "network/online/online_services.h"

namespace {

// The values double as indexes into TC_kRows, so both lists must keep the same order and length. A
// kind added in the middle of one only would shift the meaning of every name after it.
enum TC_Kind {
  kTeamSize,
  kIsLocalPlayerTeam,
  kTeamPoints,
  kPlayerName,
  kPlayerScore,
  kPlayerKills,
  kPlayerDeaths,
  kTagsCollected,
  kTagsLost,
  kLatency,
  kTagAssists,
  kPopulateIcon,
  kIsLongestShot,
  kLongestShot,
  kMarkerInScreen,
  kLookingAt,
  kMicAttached,
  kTalking,
  kMuted,
  kDead,
  kLocal,
  kDefault,
  kTemplateLookup,
  kCardOpen,
};

struct TC_CommandRow {
  const char* suffix;
  const char* prefix;      // help: prefix, team index, suffix
  const char* helpSuffix;  // null: `prefix` is the whole help text
};

// A row's position is its query kind: ".GetPlayerName" stands at index 3, the value of
// kPlayerName. The last row has no help text at all.
const TC_CommandRow TC_kRows[kTeamCommandCount] = {
    {".GetTeamSize", "List team", " size."},
    {".IsLocalPlayerTeam", "Return true if team", " is local players team."},
    {".GetTeamPoints", "List team points", " size."},
    {".GetPlayerName", "List player name in team", " of current game"},
    {".GetPlayerScore", "List player score in team", " of current game"},
    {".GetPlayerKills", "List player kills in team", " of current game"},
    {".GetPlayerDeaths", "List player deaths in team", " of current game"},
    {".GetPlayerTagsCollected", "List player tags collected in team", " of current game"},
    {".GetPlayerTagsLost", "List player tags lost in team", " of current game"},
    {".GetPlayerLatency", "List player latency", " of current game"},
    {".GetPlayerTagAssists", "List player tag assist kills in team", " of current game"},
    {".PopulatePlayerIcon", "Populate players icon in team", " of current game"},
    {".IsPlayerLongestShot", "Return true if players longest shot in team",
     " is the greatest of all players, regardless of teams."},
    {".GetPlayerLongestShot", "List player longest shot in team", " of current game"},
    {".IsPlayerMarkerInScreen", "List if player is in local players view on team ", " of current game"},
    {".IsLocalPlayerLookingAtPlayer", "List if local player is in looking at the player on team ", " of current game"},
    {".IsMicAttached", "Visibility function to return true if players mic is attached.", nullptr},
    {".IsPlayerTalking", "Visibility function to return true if player is talking is attached.", nullptr},
    {".IsPlayerMuted", "Visibility function to return true if player is muted is attached.", nullptr},
    {".IsPlayerDead", "Is the player dead ", " of current game"},
    {".IsLocalPlayer", "Is the player local ", " of current game"},
    {".IsDefault", "Is the player neither dead or local ", " of current game"},
    {".ScoreboardTemplateLookup", "Template look up for local team ", " of current game"},
    {".ScoreboardPlayerCardOpen", nullptr, nullptr},
};

struct TC_Binding {
  uint32_t team;
  uint32_t kind;
};
// Static storage, because each registered command carries a pointer into this array as its
// context.
TC_Binding TC_g_bindings[2][kTeamCommandCount];

void TC_PrintFlag(bool on) { Console_Print(on ? u"1" : u"0"); }

// The lobby as the lobby system shows it (false: no lobby).
LobbyView TC_g_view;
// On failure the view may still hold an older reading, so callers must not use it after false.
bool TC_ReadLobby() { return NetService_Get()->LobbyExists() && NetService_Get()->Lobby_Read(&TC_g_view); }
// The pointer leads into TC_g_view, so the next reading changes what it shows. The count is cut to
// the array size before the search.
const LobbyMemberView* TC_MemberOfPlayer(uint32_t playerId) {
  const uint32_t n = TC_g_view.memberCount < kLobbyViewMembers ? TC_g_view.memberCount : kLobbyViewMembers;
  for (uint32_t i = 0; i < n; ++i)
    if (TC_g_view.members[i].playerId == playerId) return &TC_g_view.members[i];
  return nullptr;
}

// Null covers three cases: no record, a record without a player, and a player without a registered
// character.
Character* TC_BodyOf(const PlayerInfo* info) {
  return !info || info->playerId == kMpPlayerNone ? nullptr : CharacterRegistry_Find(info->playerId);
}

void TC_PrintHelp(const TC_Binding& b) {
  const TC_CommandRow& row = TC_kRows[b.kind];
  if (!row.prefix) return;
  // The number printed is the stored index, which starts at 0: the first team's size query prints
  // "List team0 size."
  if (row.helpSuffix) Console_PrintfNarrow("%s%d%s", row.prefix, int32_t(b.team), row.helpSuffix);
  else Console_PrintfNarrow("%s", row.prefix);
}

// Does not check the row; the caller has to compare it with the roster's count first.
const TeamRosterEntry* TC_ShownEntry(const TeamRoster* r, uint32_t row) {
  const TeamRosterEntry* shown = TeamRoster_Shown(r);
  return shown ? &shown[row] : nullptr;
}

// The three body queries: no lobby or a player without a record or a body
// succeed silently; no player prints "0".
bool TC_BodyQuery(uint32_t kind, uint32_t player) {
  if (!TC_ReadLobby()) return true;
  if (player == kMpPlayerNone) {
    TC_PrintFlag(false);
    return true;
  }
  PlayerInfo* info = PlayerInfo_FindById(player);
  Character* body = TC_BodyOf(info);
  if (!body) return true;
  const bool dead = body->GetHealth() <= 0.0f;
  const bool local = Game_IsLocalPlayerEntity(info->playerId);
  // The three answers are not exclusive. A dead local player gets 1 for both dead and local, and
  // default is 1 only when neither holds.
  TC_PrintFlag(kind == kDead ? dead : kind == kLocal ? local : (!local && !dead));
  return true;
}

// Picks a row template: "2" for a local player, "1" for a dead one, otherwise "0". Local is tested
// first, so a dead local player still gets "2". An unused row also answers "0" and does not fail.
bool TC_TemplateLookup(const TeamRoster* r, uint32_t row) {
  const char16_t* answer = u"0";
  const uint32_t player = r && row < TeamRoster_GetCount(r) ? TeamRoster_GetPlayerAt(r, row) : kMpPlayerNone;
  if (player != kMpPlayerNone && TC_ReadLobby()) {
    if (PlayerInfo* info = PlayerInfo_FindById(player)) {
      Character* body = TC_BodyOf(info);
      if (Game_IsLocalPlayerEntity(info->playerId)) answer = u"2";
      else if (body && body->GetHealth() <= 0.0f && !GuiService_Get()->GUIMenu_IsPageOpen(kScoreboardDeadTemplatePage))
        answer = u"1";
    }
  }
  Console_Print(answer);
  return true;
}

bool TC_OpenCard(uint32_t player) {
  // Refuses unless the link type is 0, before the lobby is even read.
  if (NetService_Get()->NetLink_Type() != 0) return false;
  if (player == kMpPlayerNone || !TC_ReadLobby()) return false;
  const LobbyMemberView* m = TC_MemberOfPlayer(player);
  // No card opens for a player outside the lobby or for a local one.
  if (!m || (m->flags & kLobbyMemberLocal)) return false;
  MpRulesState& s = MpRules_State();
  s.CanViewProfile = NetService_Get()->LobbyMember_ProfileAvailable(m->platformUser);
  // Both fields are written before the page opens, since the card's own commands find their member
  // through CardPlayerId.
  s.CardPlayerId = player;
  GuiService_Get()->GUIMenu_OpenPage(kPlayerCardPage, 0, 1, true);
  return true;
}

bool TC_RowCommand(const TC_Binding& b, uint32_t row) {
  const TeamRoster* r = TeamRoster_Get(b.team);
  if (b.kind == kTeamSize || b.kind == kTeamPoints) {
    // Size and points belong to the team and not to a row, so only row 0 is answered. A missing
    // roster prints 0.
    if (row != 0) return false;
    Console_Printf(u"%u", !r ? 0u : b.kind == kTeamSize ? TeamRoster_GetCount(r) : r->Points);
    return true;
  }
  // Comes before the range check below, because this query answers "0" even for rows past the end.
  if (b.kind == kTemplateLookup) return TC_TemplateLookup(r, row);
  // False tells the console that the row does not exist. With three players, rows 0 to 2 pass and
  // row 3 fails.
  if (!r || row >= TeamRoster_GetCount(r)) return false;
  const uint32_t player = TeamRoster_GetPlayerAt(r, row);
  const TeamRosterEntry* e = TC_ShownEntry(r, row);
  // The rank array may be absent, and it is read only below the live count, so both are checked
  // before Ranks is indexed.
  const bool rankRow = row < r->LiveCount && r->Ranks;
  switch (b.kind) {
    case kPlayerName:
    case kPlayerScore:
    case kPlayerKills:
    case kPlayerDeaths:
    case kTagsCollected:
    case kTagsLost:
    case kLongestShot:
      // A row without a player succeeds and prints nothing.
      if (player == kMpPlayerNone || !e) return true;
      if (b.kind == kPlayerName) Console_Print(e->Name ? e->Name : u"");
      else if (b.kind == kLongestShot) Console_Printf(u"%.1f", e->LongestShot);
      else
        Console_Printf(u"%d", b.kind == kPlayerScore    ? e->Score
                              : b.kind == kPlayerKills  ? e->Kills
                              : b.kind == kPlayerDeaths ? e->Deaths
                              : b.kind == kTagsCollected ? e->TagsCollected
                                                         : e->TagsLost);
      return true;
    case kLatency: {
      if (!TC_ReadLobby()) {
        // A match without a lobby (on a LAN): the round trip that the host
        // measured of the player's machine, as its ping table gave it.
        uint32_t ms = 0;
        if (MpLobby_IsLanTable() && NetGame_PlayerPingMs(player, &ms)) Console_Printf(u"%d", int32_t(ms));
        return true;
      }
      const LobbyMemberView* m = TC_MemberOfPlayer(player);
      // A negative latency is shown as 999.
      if (m) Console_Printf(u"%d", m->latency < 0 ? 999 : int32_t(m->latency));
      return true;
    }
    case kTagAssists: {
      // Besides belonging to the lobby, the player must stand in a row below the lobby's member
      // count.
      if (!TC_ReadLobby() || row >= TC_g_view.memberCount || !TC_MemberOfPlayer(player)) return true;
      MpPlayerStats st;
      // The stats are read only when the call reports success, as they are not filled in
      // beforehand.
      if (MpLobby_Stats(player, &st)) Console_Printf(u"%u", st.TagAssistKills);
      return true;
    }
    case kPopulateIcon:
      // The list box's image comes from the player's icon; nothing prints.
      return true;
    case kIsLongestShot:
      if (!TC_ReadLobby()) return true;
      // The test for kMpPlayerNone matters while no longest shot is recorded: an empty row would
      // otherwise equal the empty record and print 1.
      TC_PrintFlag(player != kMpPlayerNone && player == MpRules_State().LongestShotPlayerId);
      return true;
    case kMarkerInScreen:
      TC_PrintFlag(rankRow && r->Ranks[row].MarkerVisible);
      return true;
    case kLookingAt:
      TC_PrintFlag(rankRow && r->Ranks[row].LookedAt);
      return true;
    case kMicAttached:
    case kTalking:
    case kMuted: {
      // Unlike the queries above, these three fail when there is no player, lobby or member.
      if (player == kMpPlayerNone || !TC_ReadLobby()) return false;
      const LobbyMemberView* m = TC_MemberOfPlayer(player);
      if (!m) return false;
      if (b.kind == kMicAttached) {
        FriendsService* friends = FriendsService_Get();
        // Prints 1 only for an attached microphone whose player is not muted in the friends
        // service. Without that service nobody counts as muted here, while the muted query below
        // uses the lobby's own flag.
        TC_PrintFlag(m->micAttached && !(friends && friends->IsMuted(player)));
      } else if (b.kind == kMuted) {
        TC_PrintFlag((m->flags & kLobbyMemberMuted) != 0);
      } else {
        // Voice is not carried: nobody is heard talking.
        TC_PrintFlag(false);
      }
      return true;
    }
    case kDead:
    case kLocal:
    case kDefault:
      return TC_BodyQuery(b.kind, player);
    case kCardOpen:
      return TC_OpenCard(player);
    // Reached by kIsLocalPlayerTeam, which is registered with a handler of its own, and by any
    // kind added without a case here.
    default:
      return false;
  }
}

bool TC_Run(void* context, uint32_t row, bool noArgument, bool help) {
  // The cast is right only because TC_Register passes a TC_Binding as the context.
  const TC_Binding& b = *static_cast<const TC_Binding*>(context);
  // A call without a row gets the help text, since there is no default row.
  if (help || noArgument) {
    TC_PrintHelp(b);
    return true;
  }
  return TC_RowCommand(b, row);
}

bool TC_IsLocalTeam(void* context, bool help) {
  const TC_Binding& b = *static_cast<const TC_Binding*>(context);
  if (help) {
    TC_PrintHelp(b);
    return true;
  }
  bool same = false;
  if (TC_ReadLobby()) {
    const uint32_t n = TC_g_view.memberCount < kLobbyViewMembers ? TC_g_view.memberCount : kLobbyViewMembers;
    for (uint32_t i = 0; i < n; ++i) {
      if (!(TC_g_view.members[i].flags & kLobbyMemberLocal)) continue;
      const TeamRoster* r = TeamRoster_Get(b.team);
      // Compares with the team stored in the roster, not with the index in the binding.
      same = r && TC_g_view.members[i].team == r->Team;
      // The first local member decides, even if this machine has several.
      break;
    }
  }
  TC_PrintFlag(same);
  return true;
}

void TC_Register(uint32_t team) {
  char16_t name[256];
  // The name at index 0 stands for the whole set: if it exists, the team is already registered and
  // nothing is added.
  TeamCommands_Name(team, 0, name, 256);
  if (Console_FindCommand(name)) return;
  for (uint32_t i = 0; i < kTeamCommandCount; ++i) {
    TC_Binding& b = TC_g_bindings[team][i];
    // Filled in before its address goes to the command, so the context is complete from the start.
    b = TC_Binding{team, i};
    TeamCommands_Name(team, i, name, 256);
    // Whether a team is the local one needs no row, so this is the only name registered without an
    // index argument.
    ConsoleCommand* c = i == kIsLocalPlayerTeam ? ConsoleCommand_InitNoArg(new ConsoleCommand, name, &TC_IsLocalTeam, &b)
                                                : ConsoleCommand_InitUIntArg(new ConsoleCommand, name, &TC_Run, &b);
    Console_RegisterNewCommand(name, c);
  }
}

void TC_Unregister(uint32_t team) {
  char16_t name[256];
  for (uint32_t i = 0; i < kTeamCommandCount; ++i) {
    TeamCommands_Name(team, i, name, 256);
    // Looks each name up first, so names that are not registered are passed over and a second call
    // finds nothing to do.
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  }
}

}  // namespace

// Builds the name from the team number, counted from 1, and the suffix: team 0 with index 3 gives
// "Corvane.MP.Team1.GetPlayerName". An index past the table gives the name without a suffix.
// Registering and unregistering both use this function, so they agree on the names.
void TeamCommands_Name(uint32_t team, uint32_t index, char16_t* out, uint32_t capacity) {
  if (!out || capacity == 0) return;
  char text[256];
  std::snprintf(text, sizeof text, "Corvane.MP.Team%u%s", team + 1, index < kTeamCommandCount ? TC_kRows[index].suffix : "");
  uint32_t i = 0;
  // Stops one short of the capacity to leave room for the terminator: with a capacity of 8, seven
  // characters are copied. A name that is too long is cut without notice.
  for (; text[i] && i + 1 < capacity; ++i) out[i] = char16_t(static_cast<unsigned char>(text[i]));
  out[i] = 0;
}

// The function names count teams from 1, the rosters and bindings from 0.
void TeamCommands_RegisterTeam1() { TC_Register(0); }
void TeamCommands_RegisterTeam2() { TC_Register(1); }
void TeamCommands_UnregisterTeam1() { TC_Unregister(0); }
void TeamCommands_UnregisterTeam2() { TC_Unregister(1); }
