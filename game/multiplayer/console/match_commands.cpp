/*
 * Prints a match's standings, end texts and player card details to the console, from the state
 * behind MpRules_State and from lobby readings. A handler's return value only says whether the
 * request was accepted; the answer itself goes out through the print calls. The card handlers
 * share McCardMember, which refreshes g_mcView and returns an index into it, so an index is good
 * only until the next reading. MatchCommands_Register ties names to handlers and gives the console
 * pointers into the rules' state, which must therefore stay where it is.
 */
#include "game/multiplayer/console/match_commands.h"

#include "animation/services/lobby_view.h"
#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/time/clock.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_outcome.h"
#include "game/multiplayer/messages/mp_game_messages.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "game/multiplayer/rules/mp_teams.h"
#include "game/multiplayer/rules/team_roster.h"
#include "resources/text/text_table.h"

namespace {

// The keys below are looked up in this one text table, so the wording can change without touching
// the code.
constexpr uint32_t kMcTextTable = 0x0033155Fu;
constexpr uint32_t kMcTeam0Won = 0xB66CD120u;
constexpr uint32_t kMcTeam1Won = 0x7C983DCBu;
constexpr uint32_t kMcDraw = 0x643B5AE0u;
constexpr uint32_t kMcLocalLeads = 0x9DFC0090u;
constexpr uint32_t kMcLocalNotLeading = 0x6264E5DBu;

bool McTeamGame() { return GameType_IsTeamGame(GameType_Current()); }
void McFlag(bool on) { Console_Print(on ? u"1" : u"0"); }
// Prints nothing at all when the text is not found, and the callers still report success.
void McText(uint32_t key) {
  if (const char16_t* t = TextTable_Find(kMcTextTable, key)) Console_Print(t);
}
// LocalTeamLeads alone is not a win, because it also holds while no team leads. With the flag set,
// a leading team means a win and kMpTeamNone a draw; with the flag clear it is a loss. So exactly
// one of the three visibility commands prints 1.
bool McLocalWinning() { return MpRules_State().LocalTeamLeads && MpRules_State().LeadingTeam != kMpTeamNone; }

// Index commands: nothing without an argument or with help, the value at
// index 0, false past it.
bool McResultsMessage(uint32_t index, bool noArgument, bool help) {
  if (noArgument || help) return true;
  if (index != 0) return false;
  // Without teams there is no winning side to name, so the answer is an empty text and not a
  // failure.
  if (!McTeamGame()) {
    Console_Print(u"");
    return true;
  }
  const uint32_t team = MpRules_State().LeadingTeam;
  // Anything other than team 0 or 1 counts as a draw, kMpTeamNone included.
  McText(team == 0 ? kMcTeam0Won : team == 1 ? kMcTeam1Won : kMcDraw);
  return true;
}

bool McTimeoutRemaining(uint32_t index, bool noArgument, bool help) {
  if (noArgument || help) return true;
  if (index != 0) return false;
  // Checked before the clock, so a skip takes effect at once, even if the match end time was never
  // set.
  if (MpRules_State().MatchEndTimeoutSkipped) {
    Console_Print(u"0");
    return true;
  }
  const float endTime = GameMultiplayerOutcome_Get()->Rules_MatchEndTime();
  // An end time of exactly 0 means the match has not ended, which gives the full 30. If it ended
  // at 100 and the clock shows 112.5, then 30 - 12.5 = 17.5 remain.
  const float left = endTime == 0.0f ? kMatchEndTimeoutSeconds : kMatchEndTimeoutSeconds - (GameClock_Time() - endTime);
  // The cast drops the fraction, so 17.5 prints as 17.
  Console_Printf(u"%d", int32_t(left));
  return true;
}

bool McTimeoutSkip(bool help) {
  // Only raises a flag that McTimeoutRemaining reads. None of these commands lowers it again.
  if (!help) MpRules_State().MatchEndTimeoutSkipped = true;
  return true;
}

// Ignores the index and the missing argument, so a bare call prints too, unlike the index commands
// above.
bool McLocalScore(uint32_t, bool, bool help) {
  if (help) return true;
  const MpRulesState& s = MpRules_State();
  // LocalScore is signed; the cast gives both branches the unsigned type that %u expects.
  Console_Printf(u"%u", McTeamGame() ? uint32_t(s.LocalScore) : s.LocalKills);
  return true;
}
bool McOpposingScore(uint32_t, bool, bool help) {
  if (help) return true;
  const MpRulesState& s = MpRules_State();
  // Outside team games there is no opposing team, and CoopScoreHigh takes its place.
  Console_Printf(u"%u", McTeamGame() ? uint32_t(s.OpposingScore) : s.CoopScoreHigh);
  return true;
}

bool McIsWinning(bool help) {
  if (!help) McFlag(McLocalWinning());
  return true;
}
bool McIsDrawing(bool help) {
  // At 0 : 0 no team leads while the local flag is set, so this prints 1.
  if (!help) McFlag(MpRules_State().LocalTeamLeads && MpRules_State().LeadingTeam == kMpTeamNone);
  return true;
}
bool McIsLosing(bool help) {
  if (!help) McFlag(!MpRules_State().LocalTeamLeads);
  return true;
}

bool McWinLoseState(uint32_t index, bool noArgument, bool help) {
  if (noArgument || help) return true;
  if (index != 0) return false;
  if (!McTeamGame()) Console_Print(u"");
  else McText(McLocalWinning() ? kMcLocalLeads : kMcLocalNotLeading);
  return true;
}

bool McMvpName(uint32_t index, bool noArgument, bool help) {
  if (noArgument || help) return true;
  if (index != 0) return false;
  Console_Print(MpRules_State().MvpName);
  return true;
}
bool McMvpScore(uint32_t index, bool noArgument, bool help) {
  if (noArgument || help) return true;
  if (index != 0) return false;
  // Two decimals: a score of 3.5 prints as 3.50.
  Console_PrintfNarrow("%.2f", double(MpRules_State().MvpScore));
  return true;
}

// Kept apart from g_mcView, so asking for the leader does not overwrite the reading that the card
// handlers index.
LobbyView g_mcLeaderView;
// Non-team games: the first ranked player of roster 0 once it scored (its
// lobby name); team games: the leading team's name in the lobby.
bool McLeaderName(uint32_t index, bool noArgument, bool help) {
  if (noArgument || help) return true;
  if (index != 0) return false;
  NetService* net = NetService_Get();
  // When there is no lobby or the read fails, the view may still hold an older reading. Each use
  // of it below therefore depends on this flag.
  const bool lobby = net->LobbyExists() && net->Lobby_Read(&g_mcLeaderView);
  const char16_t* name = u"";
  if (!McTeamGame()) {
    const TeamRoster* roster = TeamRoster_Get(0);
    // Row 0 of the roster is the leader. A missing or empty roster gives kMpPlayerNone, which
    // keeps the name empty.
    const uint32_t player = roster && TeamRoster_GetCount(roster) > 0 ? TeamRoster_GetPlayerAt(roster, 0) : kMpPlayerNone;
    int32_t score = 0;
    // Looks the score up by player id and stays within both the live count and the capacity of the
    // array.
    for (uint32_t i = 0; roster && i < roster->LiveCount && i < roster->Capacity; ++i)
      if (roster->Live[i].PlayerId == player) score = roster->Live[i].Score;
    // The member count is cut to the size of the view's array, so a larger count cannot lead the
    // loop past its end.
    const uint32_t n = lobby ? (g_mcLeaderView.memberCount < kLobbyViewMembers ? g_mcLeaderView.memberCount
                                                                               : kLobbyViewMembers)
                             : 0;
    // Requires a score above 0, so at the start of a match nobody is named leader merely for being
    // listed first.
    for (uint32_t i = 0; player != kMpPlayerNone && score > 0 && i < n; ++i)
      if (g_mcLeaderView.members[i].playerId == player) name = g_mcLeaderView.members[i].name;
  } else {
    const uint32_t team = MpRules_State().LeadingTeam;
    // The index must lie below the lobby's own team count and below the size of the array.
    if (team != kMpTeamNone && lobby && team < g_mcLeaderView.teamCount && team < kLobbyViewTeams)
      name = g_mcLeaderView.teams[team].name;
  }
  Console_Print(name);
  return true;
}
// The host's name the lobby pages keep.
bool McHostName(uint32_t, bool, bool help) {
  if (help) return true;
  const LobbySystemRecord* sys = NetService_Get()->LobbySystem_Record();
  // One character longer than the source and zeroed, so the name ends properly even if it fills
  // hostName completely.
  char name[sizeof sys->hostName + 1] = {};
  for (uint32_t i = 0; i < sizeof sys->hostName && sys->hostName[i]; ++i) name[i] = sys->hostName[i];
  // Passed as an argument to "%s", so a percent sign in a name is printed and not read as a
  // format.
  Console_PrintfNarrow("%s", name);
  return true;
}

bool McCanChangeTeam(bool help) {
  if (!help) McFlag(MpTeams_CanSwitchTeam(MpTeams_LocalPlayerId(), kMpTeamNone));
  return true;
}

// The member the player card shows, when it is another machine's.
LobbyView g_mcView;
// Reads the lobby anew and returns the member's index in g_mcView. The answer is -1 when no card
// player is set, the lobby cannot be read, the player has left, or the member is local and
// allowLocal is false.
int32_t McCardMember(bool allowLocal) {
  const uint32_t card = MpRules_State().CardPlayerId;
  NetService* net = NetService_Get();
  if (card == kMpPlayerNone || !net->LobbyExists() || !net->Lobby_Read(&g_mcView)) return -1;
  const uint32_t n = g_mcView.memberCount < kLobbyViewMembers ? g_mcView.memberCount : kLobbyViewMembers;
  for (uint32_t i = 0; i < n; ++i) {
    if (g_mcView.members[i].playerId != card) continue;
    if (!allowLocal && (g_mcView.members[i].flags & kLobbyMemberLocal)) return -1;
    return int32_t(i);
  }
  return -1;
}

bool McCardName(bool help) {
  // The name may be the local player's own, while the actions below pass false and so do nothing
  // on a local member.
  const int32_t m = help ? -1 : McCardMember(true);
  Console_Print(m < 0 ? u"" : g_mcView.members[m].name);
  return true;
}
bool McCardViewProfile(bool help) {
  if (help) return true;
  const int32_t m = McCardMember(false);
  if (m >= 0) NetService_Get()->LobbyMember_Activate(g_mcView.members[m].platformUser);
  return true;
}
bool McCardMute(bool help) {
  if (help) return true;
  const int32_t m = McCardMember(false);
  // Toggles: the new state is the opposite of the flag in the reading just taken.
  if (m >= 0) NetService_Get()->LobbyMember_SetMuted(uint32_t(m), !(g_mcView.members[m].flags & kLobbyMemberMuted));
  return true;
}
bool McCardKick(bool help) {
  if (help) return true;
  const int32_t m = McCardMember(false);
  // No member to act on counts as done. Only a kick that is refused returns false.
  if (m < 0) return true;
  // Only the lobby's host removes members: on any other machine the kick
  // would take the member out of this machine's picture alone.
  if (!NetService_Get()->Lobby_IsHost()) {
    Console_PrintfNarrow("Corvane.Multiplayer.PlayerCard.Kick: refused: only the lobby's host removes a player");
    return false;
  }
  // The member is named by index, so the index has to come from the reading taken a moment ago.
  NetService_Get()->Lobby_RemovePlayer(uint32_t(m));
  GuiService* gui = GuiService_Get();
  // Closes the card after the removal, as the member it showed is gone.
  if (gui->GUIMenu_IsPageOpen(kPlayerCardPage)) gui->GUIMenu_ClosePage(kPlayerCardPage, true);
  return true;
}
bool McCardIsMuted(bool help) {
  // Help is treated like a missing member, so it still prints 0 where most flag commands print
  // nothing.
  const int32_t m = help ? -1 : McCardMember(false);
  McFlag(m >= 0 && (g_mcView.members[m].flags & kLobbyMemberMuted) != 0);
  return true;
}

bool McUpdateScoreboards(bool help) {
  if (help) return true;
  for (uint32_t team = 0; team < 2; ++team)
    if (TeamRoster* r = TeamRoster_Get(team)) TeamRoster_PurgeDeparted(r);
  return true;
}

// The command is created here and handed to the registry by pointer. It has to live as long as the
// name is registered, so nothing here deletes it.
void McNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void McUInt(const char16_t* name, ConsoleUIntArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}

}  // namespace

void MatchCommands_Register() {
  // One command stands for the whole set: if it is there, all the registrations below are skipped.
  // Removing or renaming it in the list without changing this line would let a second call
  // register everything again.
  if (Console_FindCommand(u"Corvane.Multiplayer.MatchEndResultsMessage")) return;
  MpRulesState& s = MpRules_State();
  // Looked up first, because this variable may already have been registered elsewhere; the
  // existing one is then kept.
  if (!Console_FindVariable(u"Corvane.Multiplayer.EndGameStatsCalculated"))
    Console_RegisterVariable(u"Corvane.Multiplayer.EndGameStatsCalculated", kConsoleVarBool,
                             ConsoleVarDesc_Bool(&s.EndGameStatsCalculated));
  // The hostile count is the entities' own variable where they registered it.
  if (!Console_FindVariable(u"Corvane.Multiplayer.RemainingHostileEnemies"))
    Console_RegisterVariable(u"Corvane.Multiplayer.RemainingHostileEnemies", kConsoleVarInt,
                             ConsoleVarDesc_Int(&s.RemainingHostileEnemies, 0, 100));
  // From here on there is no lookup per name. These registrations rely on the check at the top
  // alone.
  Console_RegisterVariable(u"Corvane.Multiplayer.DeathMatchTimerNearlyComplete", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&s.TimerNearlyComplete));
  Console_RegisterVariable(u"Corvane.Multiplayer.TDM.VAR.LocalScore", kConsoleVarInt,
                           ConsoleVarDesc_Int(&s.LocalScore, 0, 9999));
  Console_RegisterVariable(u"Corvane.Multiplayer.TDM.VAR.OpposingScore", kConsoleVarInt,
                           ConsoleVarDesc_Int(&s.OpposingScore, 0, 9999));
  // Progress runs from 0 to 1, unlike the scores above, which are whole numbers up to 9999.
  Console_RegisterVariable(u"Corvane.Multiplayer.TDM.VAR.LocalScoreProgress", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&s.LocalScoreProgress, 0.0f, 1.0f));
  Console_RegisterVariable(u"Corvane.Multiplayer.TDM.VAR.OpposingScoreProgress", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&s.OpposingScoreProgress, 0.0f, 1.0f));
  Console_RegisterVariable(u"Corvane.Multiplayer.PlayerCard.CanViewProfile", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&s.CanViewProfile));
  McUInt(u"Corvane.Multiplayer.MVPName", &McMvpName);
  McUInt(u"Corvane.Multiplayer.MVPScore", &McMvpScore);
  McUInt(u"Corvane.Multiplayer.MatchEndResultsMessage", &McResultsMessage);
  McUInt(u"Corvane.Multiplayer.MatchEndTimeOutRemaining", &McTimeoutRemaining);
  McNoArg(u"Corvane.Multiplayer.MatchEndTimeOutSkip", &McTimeoutSkip);
  McUInt(u"Corvane.Multiplayer.TDM.CMD.LocalScore", &McLocalScore);
  McUInt(u"Corvane.Multiplayer.TDM.CMD.OpposingScore", &McOpposingScore);
  McNoArg(u"Corvane.Multiplayer.Vis.IsLocalWinning", &McIsWinning);
  McNoArg(u"Corvane.Multiplayer.Vis.IsLocalDrawing", &McIsDrawing);
  McNoArg(u"Corvane.Multiplayer.Vis.IsLocalLosing", &McIsLosing);
  McUInt(u"Corvane.Multiplayer.Pop.LocalWinLoseState", &McWinLoseState);
  McUInt(u"Corvane.Multiplayer.Pop.CurrentLeaderName", &McLeaderName);
  McUInt(u"Corvane.Multiplayer.Pop.HostName", &McHostName);
  McNoArg(u"Corvane.Multiplayer.CanChangeTeam", &McCanChangeTeam);
  McNoArg(u"Corvane.Multiplayer.PlayerCard.PopulateName", &McCardName);
  McNoArg(u"Corvane.Multiplayer.PlayerCard.ViewProfile", &McCardViewProfile);
  McNoArg(u"Corvane.Multiplayer.PlayerCard.Mute", &McCardMute);
  McNoArg(u"Corvane.Multiplayer.PlayerCard.Kick", &McCardKick);
  McNoArg(u"Corvane.Multiplayer.PlayerCard.IsMuted", &McCardIsMuted);
  McNoArg(u"Corvane.Multiplayer.UpdateEndGameScoreboards", &McUpdateScoreboards);
}
