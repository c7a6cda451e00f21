// The lobby's player lists: the combined list of team headers and member
// rows, the per-team lists and the member and local-player queries.
#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "frontend/lobby/lobby_commands.h"
#include "frontend/lobby/lobby_menus.h"
#include "resources/text/text_table.h"

namespace {

// The same table id as kLmMenuTable in lobby_menus.cpp; the three keys below are all looked up in
// this table.
constexpr uint32_t kLlMenuTable = 0x0033155Fu;
constexpr uint32_t kLlSlotSpotter = 0xEB6CBB1Du;
constexpr uint32_t kLlSlotSniper = 0xD5ECC9F1u;
constexpr uint32_t kLlPlayerCount = 0xE3B0F8F5u;

NetService* LlNet() { return NetService_Get(); }

// A snapshot of the lobby for the length of one command. The view lives on the heap and is freed
// with this object, so member pointers taken from it must not outlive it. Copying is deleted
// because two owners would free the same view twice.
struct LlLobby {
  LobbyView* view = new LobbyView;
  // False when the lobby could not be read; the view is then still allocated but holds only
  // defaults, so the helpers test this flag before they use it.
  bool present = false;
  LlLobby() { present = LobbyList_Read(view); }
  ~LlLobby() { delete view; }
  LlLobby(const LlLobby&) = delete;
  LlLobby& operator=(const LlLobby&) = delete;
};

// One row of the combined list.
struct LlRow {
  bool inRange = false;
  bool header = false;
  uint32_t team = 0;
  // Null for a header, for an empty position and for a list entry that names no member. Otherwise
  // it points into the LlLobby the row was decoded from.
  const LobbyMemberView* member = nullptr;
};
// Turns a list row into a team header or a member. A missing lobby and a row past the end both
// come back with inRange false, while an empty position is in range with a null member.
LlRow LlDecode(const LlLobby& l, uint32_t row) {
  LlRow r;
  uint32_t position = 0;
  if (!l.present || !LobbyList_DecodeRow(*l.view, row, &r.team, &r.header, &position)) return r;
  r.inRange = true;
  if (!r.header) r.member = LobbyList_GetTeamPlayer(*l.view, r.team, position);
  return r;
}

// True means the call was answered with the help text and the command must stop there. A call
// without its argument counts as a request for help.
bool LlHelp(const char* text, bool noArgument, bool help) {
  if (!help && !noArgument) return false;
  if (text) Console_PrintfNarrow("%s", text);
  return true;
}

// Falls back to team 0 when no member is local, so the first team's header then answers as the
// local one.
uint8_t LlLocalTeam(const LlLobby& l) {
  uint32_t index = 0;
  const LobbyMemberView* local = LobbyList_LocalMember(*l.view, &index);
  return local ? local->team : 0;
}
// The local member's state comes from the lobby system record and not from the snapshot; everybody
// else's comes from the snapshot. The pointer is not tested here, so callers rule out null first.
bool LlReady(const LobbyMemberView* m) {
  return (m->flags & kLobbyMemberLocal) ? LlNet()->LobbySystem_Record()->localReady : m->ready != 0;
}

// ---- the row-indexed family: each answers a flag or a text per row kind
enum class LlCell { kTemplate, kTeamName, kTeamIsLocal, kTeamIsRemote, kDetails, kReady, kNotReady, kInSlot,
                    kNoneInSlot, kMic, kTalking, kMuted, kInGame, kFriend, kChatRestricted, kAction };
struct LlCellDesc {
  const char16_t* name;
  const char* help;
  LlCell cell;
  bool text;  // answers a text (empty when out of range), else a flag
};
// LobbyLists_Register hands the address of each entry to its command as context, so the table has
// to live as long as the commands do.
const LlCellDesc kLlCells[] = {
    {u"Frontend.Lobby.TemplateLookup", "Return the entry to use for each lobby player list index.", LlCell::kTemplate, false},
    {u"Frontend.Lobby.Pop.TeamName", "Populate lobby listbox with team name.", LlCell::kTeamName, true},
    {u"Frontend.Lobby.Vis.TeamIsLocal", "Visibility function to return true if team is local players team.",
     LlCell::kTeamIsLocal, false},
    {u"Frontend.Lobby.Vis.TeamIsRemote", "Visibility function to return true if team is not local players team.",
     LlCell::kTeamIsRemote, false},
    {u"Frontend.Lobby.Pop.PlayerDetails", "Populate lobby listbox with players name and stats.", LlCell::kDetails, true},
    {u"Frontend.Lobby.Vis.PlayerReady", "Visibility function to return true if player is ready.", LlCell::kReady, false},
    {u"Frontend.Lobby.Vis.PlayerNotReady", "Visibility function to return true if player is not ready.",
     LlCell::kNotReady, false},
    {u"Frontend.Lobby.Vis.IsPlayerInSlot", "Visibility function to return true if a players is in the index slot.",
     LlCell::kInSlot, false},
    {u"Frontend.Lobby.Vis.IsNoPlayerInSlot", "Visibility function to return true if no player is in the index slot.",
     LlCell::kNoneInSlot, false},
    {u"Frontend.Lobby.Vis.IsMicAttached", "Visibility function to return true if players mic is attached.",
     LlCell::kMic, false},
    {u"Frontend.Lobby.Vis.IsPlayerTalking", "Visibility function to return true if player is talking is attached.",
     LlCell::kTalking, false},
    {u"Frontend.Lobby.Vis.IsPlayerMuted", "Visibility function to return true if player is muted is attached.",
     LlCell::kMuted, false},
    {u"Frontend.Lobby.Vis.IsPlayerInGame", "Visibility function to return true if player is in game is attached.",
     LlCell::kInGame, false},
    {u"Frontend.Lobby.Vis.IsPlayerAFriend", "Visibility function to return true if player is a friend is attached.",
     LlCell::kFriend, false},
    {u"Frontend.Lobby.Vis.ChatRestricted", "Visibility function to return true if players mic is attached.",
     LlCell::kChatRestricted, false},
    {u"Frontend.Lobby.DoPlayerListAction", "Trigger selected player list action.", LlCell::kAction, false},
};

// The member's flag for a member row (m may be null: an empty position).
bool LlMemberFlag(LlCell cell, const LobbyMemberView* m, const LlLobby& l) {
  NetService* net = LlNet();
  switch (cell) {
    // True for any member row, even an empty one. The comparison with the local team is made for
    // header rows only, in LlCellCommand.
    case LlCell::kTeamIsRemote: return true;
    case LlCell::kReady: return m && LlReady(m);
    case LlCell::kNotReady: return m && !LlReady(m);
    case LlCell::kInSlot: return m != nullptr;
    case LlCell::kNoneInSlot: return m == nullptr;
    // The platform's voice-block test answers false.
    case LlCell::kMic: return m && m->micAttached;
    case LlCell::kTalking: return m && net->Voice_Enabled() && net->Voice_IsTalking(m->platformUser);
    case LlCell::kMuted:
      if (!m || !net->Voice_Enabled()) return false;
      // Looks the member up again by platform user, and the first match decides. Two members with
      // the same platform user would therefore both show the first one's mute flag.
      for (uint32_t i = 0; i < l.view->memberCount; ++i)
        if (l.view->members[i].platformUser == m->platformUser) return (l.view->members[i].flags & kLobbyMemberMuted) != 0;
      return false;
    case LlCell::kInGame: return m && m->inGame;
    case LlCell::kFriend: return false;  // the platform's friend test answers false
    case LlCell::kChatRestricted: return m && m->chatRestricted;
    // The template and local-team cells end here for member rows. The template lookup thus answers
    // 0 for a player row and 1 for a header.
    default: return false;
  }
}

// One handler for the whole table: the context tells which cell is asked for. It decodes the row
// from a fresh snapshot, then runs the action, prints a text or prints a flag. The return value
// reports whether the row exists, not whether the flag is on.
bool LlCellCommand(void* context, uint32_t row, bool noArgument, bool help) {
  const LlCellDesc& d = *static_cast<const LlCellDesc*>(context);
  if (LlHelp(d.help, noArgument, help)) return true;
  LlLobby l;
  const LlRow r = LlDecode(l, row);
  if (d.cell == LlCell::kAction) {
    if (!r.inRange) return false;
    // Only a remote member is activated. A header, an empty position or the local player's own row
    // does nothing but still counts as handled.
    if (r.member && !(r.member->flags & kLobbyMemberLocal)) LlNet()->LobbyMember_Activate(r.member->platformUser);
    return true;
  }
  // Something is printed even for a row past the end, an empty text or a 0 depending on the cell.
  if (!r.inRange) {
    if (d.text) LobbyPrint_Empty();
    else LobbyPrint_Flag(false);
    return false;
  }
  // A text cell asked of the wrong kind of row, such as a team name of a player row, prints an
  // empty text and still returns true.
  if (d.text) {
    const char16_t* text = nullptr;
    if (d.cell == LlCell::kTeamName && r.header) text = l.view->teams[r.team].name;
    if (d.cell == LlCell::kDetails && r.member) text = r.member->name;
    Console_Print(text ? text : u"");
    return true;
  }
  bool on = false;
  // On a header only the three cells named here can be on; a player cell such as PlayerReady stays
  // 0.
  if (r.header) {
    if (d.cell == LlCell::kTemplate) on = true;
    else if (d.cell == LlCell::kTeamIsLocal) on = r.team == LlLocalTeam(l);
    else if (d.cell == LlCell::kTeamIsRemote) on = r.team != LlLocalTeam(l);
  } else {
    on = LlMemberFlag(d.cell, r.member, l);
  }
  LobbyPrint_Flag(on);
  return true;
}

// ---- the team families: context = team list index
enum class LlTeamCell { kName, kPlayerName, kLatency, kHost, kReady };
struct LlTeamDesc {
  uint32_t team;
  LlTeamCell cell;
};
// Filled by LobbyLists_Register, which passes the address of each element as a command's context.
// The storage is static so that those addresses stay good.
LlTeamDesc g_llTeams[kLobbyViewTeams][5];

bool LlTeamCommand(void* context, uint32_t position, bool noArgument, bool help) {
  const LlTeamDesc& d = *static_cast<const LlTeamDesc*>(context);
  // Indexed by the value of LlTeamCell, so the order of the texts must follow the enum.
  static const char* const kHelps[5] = {"Populate listbox with players name.", "Populate listbox with players name.",
                                        "Populate listbox with players latency.", "Return if player is host.",
                                        "Return if player is ready."};
  if (LlHelp(kHelps[uint32_t(d.cell)], noArgument, help)) return true;
  LlLobby l;
  if (d.cell == LlTeamCell::kName) {
    // A team has one name, so only position 0 answers. With a lobby present the command succeeds
    // even when the team does not exist, and then prints nothing.
    if (position != 0 || !l.present) return false;
    if (l.view->teamCount > d.team) Console_Print(l.view->teams[d.team].name);
    return true;
  }
  const LobbyMemberView* m = l.present ? LobbyList_GetTeamPlayer(*l.view, d.team, position) : nullptr;
  switch (d.cell) {
    case LlTeamCell::kPlayerName:
      if (!m) return false;
      Console_Print(m->name);
      return true;
    case LlTeamCell::kLatency:
      // An unknown latency (negative) prints empty and fails, a latency of 0 prints empty but
      // succeeds, and 35 prints "35 ms".
      if (!m || m->latency < 0) {
        LobbyPrint_Empty();
        return false;
      }
      if (m->latency == 0) LobbyPrint_Empty();
      else Console_Printf(u"%d ms", int32_t(m->latency));
      return true;
    case LlTeamCell::kHost:
      if (!m) return false;
      LobbyPrint_Flag(m->memberId == l.view->hostMemberId);
      return true;
    case LlTeamCell::kReady:
      if (!m) return false;
      LobbyPrint_Flag(LlReady(m));
      return true;
    default: return false;
  }
}

// ---- member-indexed and local queries
const LobbyMemberView* LlMemberAt(const LlLobby& l, uint32_t index) {
  // The index counts along the lobby's member array, not along the rows of the combined list,
  // which also hold headers and empty positions.
  return l.present && index < l.view->memberCount ? &l.view->members[index] : nullptr;
}

// Unlike its neighbours this one returns false after its help text, and an index without a member
// prints an empty text and returns true.
bool CmdPlayerName(uint32_t index, bool noArgument, bool help) {
  if (help || noArgument) {
    Console_PrintfNarrow("Project version of GetPlayerName, updating always");
    return false;
  }
  LlLobby l;
  const LobbyMemberView* m = LlMemberAt(l, index);
  Console_Print(m ? m->name : u"");
  return true;
}
bool CmdPlayerSlot(uint32_t index, bool noArgument, bool help) {
  if (LlHelp("Populate list box with player slot", noArgument, help)) return true;
  LlLobby l;
  const LobbyMemberView* m = LlMemberAt(l, index);
  if (!m) return false;
  // The first byte of the member's game data is the role, 0 for sniper and 1 for spotter. It
  // counts only on a role level.
  const uint8_t role = m->gameData[0];
  const bool roles = LobbyMenus_IsRoleLevel();
  uint32_t key = 0;
  // Without roles everybody gets the sniper text, whatever the byte holds. On a role level any
  // value but 0 and 1 leaves the key at 0, and an empty text is printed.
  if (roles && role == 1) key = kLlSlotSpotter;
  else if (!roles || role == 0) key = kLlSlotSniper;
  const char16_t* text = key ? TextTable_Find(kLlMenuTable, key) : nullptr;
  Console_Print(text ? text : u"");
  return true;
}
bool CmdPlayerRole(uint32_t index, bool noArgument, bool help) {
  if (LlHelp("Returns player role, Sniper=0, Spotter=1", noArgument, help)) return true;
  LlLobby l;
  const LobbyMemberView* m = LlMemberAt(l, index);
  if (!m) return false;
  Console_Printf(u"%d", LobbyMenus_IsRoleLevel() ? int32_t(m->gameData[0]) : 0);
  return true;
}
// Answers for value 0 only; the missing-argument flag is ignored, so such a call does not bring up
// the help.
bool CmdPlayerCount(uint32_t value, bool, bool help) {
  if (help) {
    Console_PrintfNarrow("Display the current and max player count for the lobby.");
    return true;
  }
  LlLobby l;
  const char16_t* format = TextTable_Find(kLlMenuTable, kLlPlayerCount);
  // LobbyMenus_FormatText gives null while the lobby menus hold no scratch buffer, so the text can
  // be missing even with a lobby and a format present.
  const char16_t* text =
      value == 0 && l.present && format
          ? LobbyMenus_FormatText(format, int32_t(l.view->memberCount), int32_t(l.view->maxPlayers))
          : nullptr;
  if (!text) {
    LobbyPrint_Empty();
    return false;
  }
  Console_Print(text);
  return true;
}
// The member a talker slot names, or null.
const LobbyMemberView* LlTalker(const LlLobby& l, uint32_t slot) {
  NetService* net = LlNet();
  // The slot is checked before the voice service is asked for it. With voice disabled or suspended
  // nobody counts as talking.
  if (slot >= 16 || !net->Voice_Enabled() || net->Voice_Suspended()) return nullptr;
  const int32_t index = net->Voice_Talker(slot);
  return index < 0 ? nullptr : LlMemberAt(l, uint32_t(index));
}
constexpr const char* kLlTalkingHelp = "Populate Player Talking Details - Returns true when player index is talking";
bool CmdPlayerTalking(uint32_t slot, bool noArgument, bool help) {
  if (LlHelp(kLlTalkingHelp, noArgument, help)) return true;
  LlLobby l;
  const LobbyMemberView* m = LlTalker(l, slot);
  Console_Print(m ? m->name : u"");
  // The result follows the talker, so an idle slot prints an empty name and returns false.
  return m != nullptr;
}
bool CmdIsTalkingDetails(uint32_t slot, bool noArgument, bool help) {
  if (LlHelp(kLlTalkingHelp, noArgument, help)) return true;
  LlLobby l;
  const bool on = LlTalker(l, slot) != nullptr;
  LobbyPrint_Flag(on);
  return on;
}
bool CmdLocalIndex(bool help) {
  if (help) {
    Console_PrintfNarrow("Get local player index");
    return true;
  }
  LlLobby l;
  if (!l.present) return false;
  uint32_t index = 0;
  const LobbyMemberView* local = LobbyList_LocalMember(*l.view, &index);
  // Prints 0 when no member is local, which reads the same as a local player at index 0.
  Console_PrintfNarrow("%d", local ? int32_t(index) : 0);
  return true;
}
bool CmdLocalTeam(bool help) {
  if (help) return true;
  LlLobby l;
  if (!l.present) return false;
  uint32_t index = 0;
  const LobbyMemberView* local = LobbyList_LocalMember(*l.view, &index);
  Console_PrintfNarrow("%d", local ? int32_t(local->team) : 0);
  return true;
}
bool CmdLocalMic(bool help) {
  if (!help) LobbyPrint_Flag(LlNet()->Voice_LocalMic());
  return true;
}

}  // namespace

// Fills a snapshot that the rest of this code can index without further checks on the counts. The
// output is wiped first and again after a failed read, so a caller never sees a half-filled lobby.
bool LobbyList_Read(LobbyView* out) {
  *out = LobbyView{};
  if (!LlNet()->Lobby_Read(out)) {
    *out = LobbyView{};
    return false;
  }
  // The counts come from the host: at most four teams, sixteen members and
  // sixteen entries a list; entries naming no member are skipped on use.
  if (out->teamCount > kLobbyViewTeams) out->teamCount = uint8_t(kLobbyViewTeams);
  if (out->memberCount > kLobbyViewMembers) out->memberCount = kLobbyViewMembers;
  // Runs over all the team lists and not just the first teamCount, because LobbyList_GetTeamPlayer
  // accepts any team below kLobbyViewTeams.
  for (LobbyTeamView& t : out->teams) {
    if (t.count > kLobbyViewMembers) t.count = kLobbyViewMembers;
    // The names are printed as terminated strings, so the last character is forced to zero.
    t.name[kLobbyViewNameLength - 1] = 0;
  }
  for (LobbyMemberView& m : out->members) m.name[kLobbyViewNameLength - 1] = 0;
  return true;
}

// A lobby with a single team is shown as one with none: no header row, only players.
uint32_t LobbyList_TeamsShown(const LobbyView& lobby) { return lobby.teamCount >= 2 ? lobby.teamCount : 0; }

uint32_t LobbyList_RowsPerTeam(const LobbyView& lobby) {
  const uint32_t t = LobbyList_TeamsShown(lobby);
  // Rounds up so that every player finds a row: 16 players in 2 teams give 8 rows each, 5 players
  // in 2 teams give (5 + 1) / 2 = 3.
  return t ? (uint32_t(lobby.maxPlayers) + t - 1) / t : lobby.maxPlayers;
}

// Each team takes one header row followed by its player rows. With 2 teams and 8 players a block
// is 5 rows long: row 5 is the second header, and row 7 is team 1, position 7 - 5 - 1 = 1. The
// outputs are zeroed even when the row is refused.
bool LobbyList_DecodeRow(const LobbyView& lobby, uint32_t row, uint32_t* team, bool* header, uint32_t* position) {
  const uint32_t t = LobbyList_TeamsShown(lobby);
  *team = 0;
  *header = false;
  *position = 0;
  // The list holds one row per header and one per possible player, so with an uneven split the
  // last team shows fewer rows.
  if (row >= t + lobby.maxPlayers) return false;
  if (t == 0) {
    *position = row;
    return true;
  }
  const uint32_t p = LobbyList_RowsPerTeam(lobby);
  for (uint32_t i = 0; i < t; ++i) {
    const uint32_t start = i * (p + 1);
    // Skips a team whose last row, start + p, lies before the wanted one.
    if (start + p < row) continue;
    *team = i;
    *header = row == start;
    *position = *header ? 0 : row - start - 1;
    return true;
  }
  return false;
}

bool LobbyList_IsTeamHeader(const LobbyView& lobby, uint32_t row) {
  uint32_t team = 0, position = 0;
  bool header = false;
  return LobbyList_DecodeRow(lobby, row, &team, &header, &position) && header;
}

// A team list holds indexes into the member array. Both the position and the index found there are
// checked, and null covers a bad team, an empty position and a stale index alike. The pointer
// lives as long as the view.
const LobbyMemberView* LobbyList_GetTeamPlayer(const LobbyView& lobby, uint32_t team, uint32_t position) {
  if (team >= kLobbyViewTeams) return nullptr;
  const LobbyTeamView& list = lobby.teams[team];
  if (position >= list.count || position >= kLobbyViewMembers) return nullptr;
  const uint32_t index = list.members[position];
  return index < lobby.memberCount ? &lobby.members[index] : nullptr;
}

const char16_t* LobbyList_GetTeamPlayerName(const LobbyView& lobby, uint32_t team, uint32_t position) {
  const LobbyMemberView* m = LobbyList_GetTeamPlayer(lobby, team, position);
  return m ? m->name : nullptr;
}

bool LobbyList_IsTeamPlayerHost(const LobbyView& lobby, uint32_t team, uint32_t position) {
  const LobbyMemberView* m = LobbyList_GetTeamPlayer(lobby, team, position);
  return m && m->memberId == lobby.hostMemberId;
}

bool LobbyList_IsTeamPlayerReady(const LobbyView& lobby, uint32_t team, uint32_t position) {
  const LobbyMemberView* m = LobbyList_GetTeamPlayer(lobby, team, position);
  return m && LlReady(m);
}

// Writes the index only when a local member is found, so callers set it beforehand.
const LobbyMemberView* LobbyList_LocalMember(const LobbyView& lobby, uint32_t* index) {
  for (uint32_t i = 0; i < lobby.memberCount && i < kLobbyViewMembers; ++i) {
    if (lobby.members[i].flags & kLobbyMemberLocal) {
      *index = i;
      return &lobby.members[i];
    }
  }
  return nullptr;
}

// Only offers the commands. LobbyMenus_Register decides their order and drops those its list does
// not name, so a new command needs an entry there too.
void LobbyLists_Register() {
  for (const LlCellDesc& d : kLlCells)
    LobbyCommand_Offer(ConsoleCommand_InitUIntArg(new ConsoleCommand, d.name, &LlCellCommand,
                                                  const_cast<LlCellDesc*>(&d)));
  // The columns follow LlTeamCell, since the column number is cast to it below; swapping two names
  // would swap their answers.
  static const char16_t* const kTeamNames[kLobbyViewTeams][5] = {
      {u"Frontend.Lobby.Team1.GetTeamName", u"Frontend.Lobby.Team1.GetPlayerName",
       u"Frontend.Lobby.Team1.GetPlayerLatency", u"Frontend.Lobby.Team1.IsPlayerHost",
       u"Frontend.Lobby.Team1.IsPlayerReady"},
      {u"Frontend.Lobby.Team2.GetTeamName", u"Frontend.Lobby.Team2.GetPlayerName",
       u"Frontend.Lobby.Team2.GetPlayerLatency", u"Frontend.Lobby.Team2.IsPlayerHost",
       u"Frontend.Lobby.Team2.IsPlayerReady"},
      {u"Frontend.Lobby.Team3.GetTeamName", u"Frontend.Lobby.Team3.GetPlayerName",
       u"Frontend.Lobby.Team3.GetPlayerLatency", u"Frontend.Lobby.Team3.IsPlayerHost",
       u"Frontend.Lobby.Team3.IsPlayerReady"},
      {u"Frontend.Lobby.Team4.GetTeamName", u"Frontend.Lobby.Team4.GetPlayerName",
       u"Frontend.Lobby.Team4.GetPlayerLatency", u"Frontend.Lobby.Team4.IsPlayerHost",
       u"Frontend.Lobby.Team4.IsPlayerReady"},
  };
  for (uint32_t t = 0; t < kLobbyViewTeams; ++t)
    for (uint32_t c = 0; c < 5; ++c) {
      g_llTeams[t][c] = {t, LlTeamCell(c)};
      LobbyCommand_Offer(
          ConsoleCommand_InitUIntArg(new ConsoleCommand, kTeamNames[t][c], &LlTeamCommand, &g_llTeams[t][c]));
    }
  LobbyCommand_Offer(ConsoleCommand_InitUIntArg(new ConsoleCommand, u"Frontend.Lobby.GetPlayerName", &CmdPlayerName));
  LobbyCommand_Offer(ConsoleCommand_InitUIntArg(new ConsoleCommand, u"Frontend.Lobby.GetPlayerSlot", &CmdPlayerSlot));
  LobbyCommand_Offer(ConsoleCommand_InitUIntArg(new ConsoleCommand, u"Frontend.Lobby.GetPlayerRole", &CmdPlayerRole));
  LobbyCommand_Offer(
      ConsoleCommand_InitUIntArg(new ConsoleCommand, u"Frontend.Lobby.Pop.PlayerCount", &CmdPlayerCount));
  LobbyCommand_Offer(
      ConsoleCommand_InitUIntArg(new ConsoleCommand, u"Frontend.Lobby.Pop.PlayerTalking", &CmdPlayerTalking));
  LobbyCommand_Offer(ConsoleCommand_InitUIntArg(
      new ConsoleCommand, u"Frontend.Lobby.Vis.IsPopulatePlayerTalkingDetails", &CmdIsTalkingDetails));
  LobbyCommand_Offer(
      ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.GetLocalPlayerIndex", &CmdLocalIndex));
  LobbyCommand_Offer(ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.GetLocalPlayerTeam", &CmdLocalTeam));
  LobbyCommand_Offer(
      ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.GetLocalPlayerHasMic", &CmdLocalMic));
}
