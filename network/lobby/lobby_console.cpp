// The lobby's console names: predicates over its state, its members and
// teams, the settings the front end toggles and the server password.
#include "network/lobby/lobby_console.h"

#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "network/lobby/lobby_system.h"
#include "network/online/chat.h"
#include "network/online/online_services.h"

namespace {

LobbySystem& LcS() { return LobbySystem_Get(); }

// The answer goes out as printed text, "1" or "0". The returned true only says that the command
// ran, so a predicate that is false still returns true.
bool LcNarrow(bool v) {
  Console_PrintfNarrow("%s", v ? "1" : "0");
  return true;
}
bool LcWide(bool v) {
  Console_Print(v ? u"1" : u"0");
  return true;
}
// Both ends count as inside: LcIn(3, 6) holds for states 3, 4, 5 and 6.
bool LcIn(int32_t lo, int32_t hi) { return LcS().state >= lo && LcS().state <= hi; }

StoreUserId LcUser(const LobbyPlayer* p) {
  StoreUserId u;
  u.id = LobbyIdentity_UserId(p->info.identity);
  // Packs identity bytes 8 to 15 with the lowest byte first: 0x01 at 8 and 0x02 at 9 give 0x0201.
  // The loop ORs into `spare`, so it relies on StoreUserId starting that field at zero.
  for (int i = 0; i < 8; ++i) u.spare |= uint64_t(p->info.identity[8 + i]) << (8 * i);
  return u;
}

// A ranked lobby refuses invitations in every state. Any other refuses only when it bars join in
// progress and has left state 2: with joining barred, state 12 refuses and state 2 does not.
// Without a lobby the result is false. CmdCanInviteFriends and CmdInviteFriends share this test,
// so the printed answer and the command agree.
bool LcInviteRefused() {
  const LobbySystem& s = LcS();
  return s.lobby && (s.ranked || (!s.lobby->data.allowJoinInProgress && s.state != 2));
}

// ---- state and lobby commands (help answers true unless noted)

#define LC_PREDICATE(fn, expr) \
  bool fn(bool help) {         \
    if (help) return true;     \
    return LcNarrow(expr);     \
  }
// Same shape as LC_PREDICATE but printed through the wide call. In both, `expr` is pasted after
// the help test, so asking for help neither reads the lobby state nor prints.
#define LC_WIDE(fn, expr)  \
  bool fn(bool help) {     \
    if (help) return true; \
    return LcWide(expr);   \
  }

// The ranges below split the state number: 1 creating, 2 pre-game, 3 to 6 joining, 7 to 9
// migrating, 11 to 15 starting, 16 to 18 ending, 19 terminating. State 8 counts as both starting
// and migrating, so two predicates can print 1 at once, and state 10 belongs to none of them.
// Adding or renumbering a state means going through all of these.
LC_PREDICATE(CmdIsStartingGame, LcS().state == 8 || LcIn(11, 15))
LC_PREDICATE(CmdIsEndingGame, LcIn(16, 18))
LC_PREDICATE(CmdIsReturningToLobby, LcS().returnToLobbyEnabled && !LcS().ranked && !LcS().noReturn)
LC_PREDICATE(CmdIsCreating, LcS().state == 1)
LC_PREDICATE(CmdIsJoining, LcIn(3, 6))
LC_PREDICATE(CmdIsPreGame, LcS().state == 2)
LC_PREDICATE(CmdIsError, LcS().errorCode != 0)
LC_PREDICATE(CmdIsTerminating, LcS().state == 19)
LC_PREDICATE(CmdIsNull, LcS().lobby == nullptr)
LC_WIDE(CmdIsMigrating, LcIn(7, 9))
LC_WIDE(CmdIsHost, Lobby_IsHost())
LC_WIDE(CmdIsJoiningGameInProgress, LcS().joiningGameInProgress)
LC_WIDE(CmdCanStartGame, Lobby_CanStartGame())
LC_WIDE(CmdCanInviteFriends, !LcInviteRefused())

// The search runs in its own service; until it exists a search is complete
// as soon as it has results to show.
LC_PREDICATE(CmdIsSearchComplete, LcS().results != nullptr)

bool CmdRequestStartGame(bool help) {
  if (!help) Lobby_StartGame();
  return true;
}
bool CmdGetNumPlayers(bool help) {
  // Help and a missing lobby both return false and print nothing, unlike the predicates above,
  // which answer true to help.
  if (help || !LcS().lobby) return false;
  Console_PrintfNarrow("%d", int32_t(LcS().lobby->memberCount));
  return true;
}
bool CmdIsLocalPlayerChatRestricted(bool help) {
  if (help || !LcS().lobby) return false;
  LobbyPlayer* local = Lobby_GetLocalPlayer();
  if (!local) return false;
  return LcNarrow(local->info.voiceStatus[2] != 0);
}
bool CmdToggleReady(bool help) {
  if (help) return true;
  // Readiness can change only in state 2; elsewhere the command does nothing and still returns
  // true. LcReady reads localReady for the local player, so the new value shows here at once,
  // while sendStatusNow asks for the status to be sent.
  if (LcS().state == 2) {
    LcS().localReady = !LcS().localReady;
    LcS().sendStatusNow = true;
  }
  return true;
}
bool CmdLeaveLobby(bool help) {
  if (help) return true;
  // States 0 and 19 are left out, so repeating the command while the lobby is already terminating
  // does not call Lobby_Leave again.
  if (LcS().initialised && LcS().state != 0 && LcS().state != 19) Lobby_Leave(27);
  return true;
}
bool CmdInviteFriends(bool help) {
  if (help) return true;
  if (LcInviteRefused()) return false;
  // The store client shows its own invitation overlay.
  return true;
}
bool CmdOpenFriendsList(bool help) {
  if (help) return true;
  // Without a friends service the command does nothing and still returns true.
  if (FriendsService* f = FriendsService_Get()) f->OpenFriendsList();
  return true;
}
bool CmdUseRankedMatch(bool value, bool noArgument, bool help) {
  if (help) return true;
  LobbySystem& s = LcS();
  if (noArgument) {
    Console_PrintfNarrow("%d", int32_t(s.ranked));
    return true;
  }
  // The ranked setting can change only in state 0 or 19. In any other state the argument is
  // ignored, though the command still returns true.
  if ((s.state == 0 || s.state == 19) && true) s.ranked = value;
  return true;
}
bool CmdAllowJoinInProgress(bool value, bool noArgument, bool help) {
  if (help) return true;
  LobbySystem& s = LcS();
  if (noArgument) {
    // While a lobby exists its own setting is printed; otherwise the local one is.
    Console_PrintfNarrow("%d", int32_t(s.lobby ? s.lobby->data.allowJoinInProgress : s.allowJoinInProgress));
    return true;
  }
  // The backend is told only of a change: giving true when the setting is already 1 sends nothing.
  // With no backend the setting is still stored.
  if (uint8_t(value) != s.allowJoinInProgress) {
    s.allowJoinInProgress = value;
    if (LobbyBackend* b = LobbyBackend_Get()) b->SetJoinable(value);
  }
  return true;
}
bool CmdToggleFriendsOnly(bool help) {
  if (help) return false;
  LcS().showFriendsOnly = !LcS().showFriendsOnly;
  return true;
}
bool CmdSetFriendsOnly(bool value, bool noArgument, bool help) {
  if (help) return false;
  // Without an argument nothing is printed, unlike the two bool commands above; the value can be
  // read from the variable Network.Lobby.ShowFriendsOnly.
  if (!noArgument) LcS().showFriendsOnly = value;
  return true;
}

// ---- member commands (an index into the member array)

LobbyPlayer* LcMember(uint32_t index, bool noArgument, bool help) {
  Lobby* lobby = LcS().lobby;
  // Null makes the calling command return false without printing. The index is unsigned, so one
  // bound is enough: with four members, 3 is the last valid index and 4 gives null.
  if (help || noArgument || !lobby || index >= lobby->memberCount) return nullptr;
  return lobby->players[index];
}
// The local player's readiness comes from localReady, the field CmdToggleReady flips; other
// members are judged by the `ready` in their info.
bool LcReady(const LobbyPlayer* p) { return (p->flags & kLobbyPlayerLocal) ? LcS().localReady : p->info.ready != 0; }
bool LcTalking(const LobbyPlayer*) { return false; }  // the store backend reports no talking

// `body` runs only with a valid `p` and a live lobby, so it needs no null checks for them. It may
// hold several statements split by semicolons, but a comma outside parentheses would be taken as
// another macro argument.
#define LC_MEMBER(fn, body)                                 \
  bool fn(uint32_t index, bool noArgument, bool help) {     \
    LobbyPlayer* p = LcMember(index, noArgument, help);     \
    if (!p) return false;                                   \
    body;                                                   \
    return true;                                            \
  }

// The name is passed as an argument to "%s" and never as the format, so a percent sign in it
// prints as it is. The friend, blocked and system-muted answers come from the friends service and
// are 0 without one. CmdIsPlayerMuted reads the very flag that CmdTogglePlayerMuted flips.
// CmdDoPlayerListAction only reports, by its result, whether the index names a member.
LC_MEMBER(CmdGetPlayerName, Console_Printf(u"%s", p->info.name))
LC_MEMBER(CmdIsPlayerReady, LcNarrow(LcReady(p)))
LC_MEMBER(CmdIsPlayerNotReady, LcNarrow(!LcReady(p)))
LC_MEMBER(CmdIsPlayerInGame, LcNarrow(p->info.enteredGame != 0))
LC_MEMBER(CmdIsPlayerAFriend, FriendsService* f = FriendsService_Get(); LcNarrow(f && f->IsFriend(p->info.memberId)))
LC_MEMBER(CmdIsPlayerBlocked, FriendsService* f = FriendsService_Get(); LcNarrow(f && f->IsBlocked(p->info.memberId)))
LC_MEMBER(CmdIsPlayerSystemMuted, FriendsService* f = FriendsService_Get(); LcNarrow(f && f->IsMuted(p->info.memberId)))
LC_MEMBER(CmdIsPlayerMuted, LcNarrow((p->flags & kLobbyPlayerMuted) != 0))
LC_MEMBER(CmdTogglePlayerMuted, p->flags ^= kLobbyPlayerMuted)
LC_MEMBER(CmdIsPlayerTalking, LcNarrow(LcTalking(p)))
LC_MEMBER(CmdIsPlayerHost, LcNarrow(LcS().lobby->data.hostMemberId == p->info.memberId))
LC_MEMBER(CmdIsPlayerMicAttached, LcNarrow(p->info.voiceStatus[0] != 0))
LC_MEMBER(CmdIsPlayerChatRestricted, LcNarrow(p->info.voiceStatus[2] != 0))
LC_MEMBER(CmdDoPlayerListAction, (void)p)

// ---- per-team commands: the member at a position of team t's list

LobbyPlayer* LcTeamMember(void* context, uint32_t index, bool noArgument, bool help) {
  // The context is the team number itself stored in a pointer, not an address, so team 0 arrives
  // as a null pointer and is valid. It must never be dereferenced.
  const uint32_t t = uint32_t(reinterpret_cast<uintptr_t>(context));
  Lobby* lobby = LcS().lobby;
  if (help || noArgument || !lobby || t >= kLobbyTeamCount || lobby->data.teamCount <= t) return nullptr;
  const LobbyTeam& team = lobby->teams[t];
  // `index` is a position within the team, and the entry found there is an index into the lobby's
  // members: if the team holds 4 and 1, position 1 gives lobby->players[1]. The position is
  // bounded before the entry is read, and the entry is bounded before it is used.
  if (index >= team.count || index >= kLobbyMaxPlayers || team.players[index] >= lobby->memberCount) return nullptr;
  return lobby->players[team.players[index]];
}

// Works as LC_MEMBER does, with the team number coming in through `context`.
#define LC_TEAM(fn, body)                                                \
  bool fn(void* context, uint32_t index, bool noArgument, bool help) {   \
    LobbyPlayer* p = LcTeamMember(context, index, noArgument, help);     \
    if (!p) return false;                                                \
    body;                                                                \
    return true;                                                         \
  }

// CmdTeamMuted asks the chat about the store user that LcUser builds, whereas CmdIsPlayerMuted
// reads the flag on the member.
LC_TEAM(CmdTeamName, Console_Printf(u"%s", p->info.name))
LC_TEAM(CmdTeamReady, LcNarrow(LcReady(p)))
LC_TEAM(CmdTeamNotReady, LcNarrow(!LcReady(p)))
LC_TEAM(CmdTeamInGame, LcNarrow(p->info.enteredGame != 0))
LC_TEAM(CmdTeamFriend, FriendsService* f = FriendsService_Get(); LcNarrow(f && f->IsFriend(p->info.memberId)))
LC_TEAM(CmdTeamTalking, LcNarrow(LcTalking(p)))
LC_TEAM(CmdTeamMuted, LcNarrow(Chat_IsMemberMuted(LcUser(p))))
LC_TEAM(CmdTeamMic, LcNarrow(p->info.voiceStatus[0] != 0))
LC_TEAM(CmdTeamListAction, (void)p)

bool CmdTeamTitle(void* context, uint32_t index, bool noArgument, bool help) {
  const uint32_t t = uint32_t(reinterpret_cast<uintptr_t>(context));
  Lobby* lobby = LcS().lobby;
  // A title belongs to the team and not to a member, so only index 0 is accepted, and LcTeamMember
  // is not used because it would refuse a team with no players.
  if (help || noArgument || !lobby || index != 0) return false;
  // A team outside the lobby's count gets the placeholder text and still returns true. Both bounds
  // are tested before the else branch reads the team array.
  if (lobby->data.teamCount <= t || t >= kLobbyTeamCount) Console_Print(u"<missing string>");
  else Console_Printf(u"%s", lobby->teams[t].name);
  return true;
}

// ---- the server password (never echoed: both commands are secret)

bool CmdClearPassword(bool help) {
  LobbySystem& s = LcS();
  if (help) {
    Console_PrintfNarrow("Clear the password required for clients to connect");
    return false;
  }
  // The order decides the message: with no password set, that is what is said, even while a lobby
  // exists. A password that is set can be cleared only without a lobby.
  if (!s.password[0]) Console_PrintfNarrow("no password to clear");
  else if (s.lobby) Console_PrintfNarrow("You cannot clear the password while connected to a game");
  else {
    // The whole buffer is wiped, not only its first character, so none of the old text stays in
    // it.
    std::memset(s.password, 0, sizeof s.password);
    Console_PrintfNarrow("password cleared");
  }
  return true;
}
// Without an argument it says only whether a password is set: the text
// itself is never printed, so it cannot reach a log or a remote console.
bool CmdPassword(const char16_t* value, bool noArgument, bool help) {
  LobbySystem& s = LcS();
  if (help) {
    Console_PrintfNarrow("Set the password required to join this server");
    return true;
  }
  if (noArgument || !value) {
    Console_PrintfNarrow("%s", s.password[0] ? "A password is set" : "No password is set");
    return true;
  }
  if (s.lobby) {
    Console_PrintfNarrow("You cannot set a password while connected to a game");
    return true;
  }
  // Zeroing first ends the new text without a separate terminator and removes the tail of a longer
  // old password. The copy stops at kLobbyPasswordChars - 1 characters, so the last element stays
  // zero and longer input is cut.
  std::memset(s.password, 0, sizeof s.password);
  for (uint32_t i = 0; i < kLobbyPasswordChars - 1 && value[i]; ++i) s.password[i] = value[i];
  Console_PrintfNarrow("Password set");
  return true;
}

// The command object is allocated here and handed to the console; none of these helpers keeps a
// pointer to it or frees it.
void LcNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void LcBool(const char16_t* name, ConsoleBoolArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitBoolArg(new ConsoleCommand, name, fn));
}
void LcUInt(const char16_t* name, ConsoleUIntArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}
void LcReadOnly(const char16_t* name, ConsoleVarType type, const ConsoleVarDesc& desc) {
  // An existing variable is left as it is, so registering again does no harm. The descriptors
  // passed in point at fields of the LobbySystem, so that object must outlive the variables.
  if (Console_FindVariable(name)) return;
  Console_RegisterVariable(name, type, desc)->readOnly = 1;
}


void LcRegisterTeam(uint32_t t) {
  static const struct {
    const char16_t* base;
    ConsoleUIntArgCtxFn fn;
  } kTeam[] = {
      {u"Network.Lobby.GetPlayerNameTeam", &CmdTeamName},   {u"Network.Lobby.IsPlayerReadyTeam", &CmdTeamReady},
      {u"Network.Lobby.IsPlayerNotReadyTeam", &CmdTeamNotReady}, {u"Network.Lobby.IsPlayerInGameTeam", &CmdTeamInGame},
      {u"Network.Lobby.IsPlayerAFriendTeam", &CmdTeamFriend}, {u"Network.Lobby.IsPlayerTalkingTeam", &CmdTeamTalking},
      {u"Network.Lobby.IsPlayerMutedTeam", &CmdTeamMuted},  {u"Network.Lobby.IsMicAttachedTeam", &CmdTeamMic},
      {u"Network.Lobby.DoPlayerListActionTeam", &CmdTeamListAction}, {u"Network.Lobby.GetTeamName", &CmdTeamTitle},
  };
  char16_t name[64];
  // Builds the name by adding the team number as one digit: team 1 turns GetPlayerNameTeam into
  // GetPlayerNameTeam1. This holds for teams 0 to 9 only. At most 60 characters are copied, so the
  // digit and the terminator fit in the 64 of `name`.
  auto form = [&](const char16_t* base) {
    uint32_t n = 0;
    for (; base[n] && n < 60; ++n) name[n] = base[n];
    name[n++] = char16_t(u'0' + t);
    name[n] = 0;
  };
  form(kTeam[0].base);
  // The first name stands for the team's whole set: if it is registered, so are the others, and
  // nothing is added twice.
  if (Console_FindCommand(name)) return;
  for (const auto& c : kTeam) {
    form(c.base);
    // LcTeamMember and CmdTeamTitle turn this value back into the team number.
    void* context = reinterpret_cast<void*>(uintptr_t(t));
    Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, c.fn, context));
  }
}

}  // namespace

void LobbyConsole_Register() {
  // One command serves as the mark that registration has already run. It must stay among those
  // registered below, or a second call would create them all again.
  if (Console_FindCommand(u"Network.Lobby.IsEndingGame")) return;
  Chat_RegisterCommands();
  {
    ConsoleScope scope(4);
    LcNoArg(u"Network.Lobby.IsStartingGame", &CmdIsStartingGame);
    LcNoArg(u"Network.Lobby.IsEndingGame", &CmdIsEndingGame);
    LcNoArg(u"Network.Lobby.IsReturningToLobby", &CmdIsReturningToLobby);
    LcNoArg(u"Network.Lobby.IsCreating", &CmdIsCreating);
    LcNoArg(u"Network.Lobby.IsJoining", &CmdIsJoining);
    LcNoArg(u"Network.Lobby.IsPreGame", &CmdIsPreGame);
    LcNoArg(u"Network.Lobby.IsSearchComplete", &CmdIsSearchComplete);
    LcNoArg(u"Network.Lobby.IsMigrating", &CmdIsMigrating);
    LcNoArg(u"Network.Lobby.IsError", &CmdIsError);
    LcNoArg(u"Network.Lobby.IsTerminating", &CmdIsTerminating);
    LcNoArg(u"Network.Lobby.IsNull", &CmdIsNull);
    LcNoArg(u"Network.Lobby.IsHost", &CmdIsHost);
    LcNoArg(u"Network.Lobby.IsJoiningGameInProgress", &CmdIsJoiningGameInProgress);
    LcNoArg(u"Network.Lobby.RequestStartGame", &CmdRequestStartGame);
    LcNoArg(u"Network.Lobby.CanStartGame", &CmdCanStartGame);
    LcNoArg(u"Network.Lobby.GetNumPlayers", &CmdGetNumPlayers);
    LcNoArg(u"Network.Lobby.IsLocalPlayerChatRestricted", &CmdIsLocalPlayerChatRestricted);
    LcNoArg(u"Network.Lobby.ToggleReady", &CmdToggleReady);
    LcNoArg(u"Network.Lobby.LeaveLobby", &CmdLeaveLobby);
    LcNoArg(u"Network.Lobby.InviteFriends", &CmdInviteFriends);
    LcNoArg(u"Network.Lobby.CanInviteFriends", &CmdCanInviteFriends);
    LcNoArg(u"Network.Lobby.OpenFriendsList", &CmdOpenFriendsList);
    LcBool(u"Network.Lobby.UseRankedMatch", &CmdUseRankedMatch);
    LcBool(u"Network.Lobby.AllowJoinInProgress", &CmdAllowJoinInProgress);
    LcNoArg(u"Network.Lobby.ToggleFriendsOnly", &CmdToggleFriendsOnly);
    LcBool(u"Network.Lobby.SetFriendsOnly", &CmdSetFriendsOnly);
    LcUInt(u"Network.Lobby.GetPlayerName", &CmdGetPlayerName);
    LcUInt(u"Network.Lobby.IsPlayerReady", &CmdIsPlayerReady);
    LcUInt(u"Network.Lobby.IsPlayerNotReady", &CmdIsPlayerNotReady);
    LcUInt(u"Network.Lobby.IsPlayerInGame", &CmdIsPlayerInGame);
    LcUInt(u"Network.Lobby.IsPlayerAFriend", &CmdIsPlayerAFriend);
    LcUInt(u"Network.Lobby.IsPlayerBlocked", &CmdIsPlayerBlocked);
    LcUInt(u"Network.Lobby.IsPlayerSystemMuted", &CmdIsPlayerSystemMuted);
    LcUInt(u"Network.Lobby.IsPlayerMuted", &CmdIsPlayerMuted);
    LcUInt(u"Network.Lobby.TogglePlayerMuted", &CmdTogglePlayerMuted);
    LcUInt(u"Network.Lobby.IsPlayerTalking", &CmdIsPlayerTalking);
    LcUInt(u"Network.Lobby.IsPlayerHost", &CmdIsPlayerHost);
    LcUInt(u"Network.Lobby.IsPlayerMicAttached", &CmdIsPlayerMicAttached);
    LcUInt(u"Network.Lobby.IsPlayerChatRestricted", &CmdIsPlayerChatRestricted);
    LcUInt(u"Network.Lobby.DoPlayerListAction", &CmdDoPlayerListAction);
    // Every possible team gets its commands now, whatever the lobby's team count. A team that is
    // not in use is dealt with when its command runs.
    for (uint32_t t = 0; t < kLobbyTeamCount; ++t) LcRegisterTeam(t);
  }
  LobbySystem& s = LcS();
  LcReadOnly(u"Network.LobbySystem.IsInitialised", kConsoleVarBool, ConsoleVarDesc_Bool(&s.initialised));
  // The cast lets the count be shown as a signed int; the two read the same for any value below
  // 2^31.
  LcReadOnly(u"Network.Lobby.NumSearchResults", kConsoleVarInt, ConsoleVarDesc_Int(reinterpret_cast<int32_t*>(&s.resultCount), 0, 512));
  LcReadOnly(u"Network.Lobby.InvitePending", kConsoleVarBool, ConsoleVarDesc_Bool(&s.invitePending));
  LcReadOnly(u"Network.Lobby.InvitedToGame", kConsoleVarBool, ConsoleVarDesc_Bool(&s.invitedToGame));
  LcReadOnly(u"Network.Lobby.JoiningGameInProgress", kConsoleVarBool, ConsoleVarDesc_Bool(&s.joiningGameInProgress));
  LcReadOnly(u"Network.Lobby.IsConnectedToDedServer", kConsoleVarBool,
             ConsoleVarDesc_Bool(&s.connectedToDedicatedServer));
  // Read-only applies to the console variable alone; ToggleFriendsOnly and SetFriendsOnly still
  // change the field behind it.
  LcReadOnly(u"Network.Lobby.ShowFriendsOnly", kConsoleVarBool, ConsoleVarDesc_Bool(&s.showFriendsOnly));
  {
    ConsoleScope scope(1);
    ConsoleCommand* c = ConsoleCommand_InitNoArg(new ConsoleCommand, u"Lobby.ClearPassword", &CmdClearPassword);
    // Marked before it is registered, so the console never holds this command without the mark.
    // The same order is kept for Lobby.Password, whose argument is the password itself.
    c->secret = 1;
    Console_RegisterNewCommand(u"Lobby.ClearPassword", c);
    c = ConsoleCommand_InitWideStringArg(new ConsoleCommand, u"Lobby.Password", &CmdPassword);
    c->secret = 1;
    Console_RegisterNewCommand(u"Lobby.Password", c);
  }
}
