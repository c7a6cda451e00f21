/*
 * Runs one lobby vote at a time, to start the match, end it or kick a member, with the host as
 * judge. Vote_Call checks a request and Vote_SendCall passes it to the host, where
 * Vote_OnLobbyMessage gives it an id, announces it and collects the ballots. Vote_Update has to be
 * called regularly: on the host it closes the vote, sends the result and applies it, while the
 * other machines follow the host's start and result messages. The vote lives in V_g_vote, and the
 * lobby, clocks, random numbers and chat are reached through V_g_env, which can be swapped.
 */
#include "game/multiplayer/votes/votes.h"

#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_util.h"
#include "foundation/text/utf8.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/flow/game_flow.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "network/lobby/lobby_system.h"
#include "network/store/store_connections.h"
#include "resources/text/text_table.h"

namespace {

// A call or start is type (1 byte), vote id (1), caller's member id (4) and parameter (16), 22 in
// all. A ballot and a result share the two-byte form of vote id and choice.
constexpr uint32_t V_kVoteCallBytes = 22;
constexpr uint32_t V_kVoteBallotBytes = 2;
constexpr uint8_t V_kLobbyPhaseInGame = 6;
constexpr uint32_t V_kMenuTable = 0x0033155Fu;
constexpr uint32_t V_kPopTypeText[3] = {0x4373EC84u, 0x17C7587Du, 0x1792DF16u};

// The position in this list becomes the vote type in Vote_Call, and the descriptions and
// V_kPopTypeText are indexed the same way, so the order must follow the kVote type values.
const char* const V_kTypeNames[3] = {"startgame", "endgame", "kick"};
const char* const V_kTypeDescriptions[3] = {
    "Start the game (only valid in the lobby)",
    "End the game (only valid in game)",
    "Kick a player. Additionally provide the player name or any substring of the player name",
};

// ---- the running lobby
Lobby* V_TheLobby() { return LobbySystem_Get().lobby; }
bool V_LobbyJoined() { return Lobby_IsJoined(); }
bool V_LobbyHost() { return Lobby_IsHost(); }
uint32_t V_LobbyMembers() { return V_TheLobby() ? V_TheLobby()->memberCount : 0; }
bool V_LobbyMemberAt(uint32_t index, VoteMember* out) {
  Lobby* lobby = V_TheLobby();
  if (!lobby || index >= lobby->memberCount || index >= kLobbyMaxPlayers || !lobby->players[index]) return false;
  const LobbyPlayer* p = lobby->players[index];
  out->memberId = p->info.memberId;
  // Kick votes carry a hash of this converted name and the host compares it with a hash of its own
  // conversion, so the conversion must give the same bytes on both machines.
  Wide_ToUtf8(p->info.name, out->name, sizeof out->name);
  out->local = (p->flags & kLobbyPlayerLocal) != 0;
  out->host = p->info.memberId == lobby->data.hostMemberId;
  return true;
}
uint8_t V_LobbyPhase() { return V_TheLobby() ? V_TheLobby()->data.phase : 0; }
// The votes' kinds lie above the game's data kinds: they go straight
// through the lobby's connections, the host's to every other member, a
// member's to the host.
bool V_LobbySend(uint32_t kind, const uint8_t* body, uint32_t size) {
  LobbySystem& s = LobbySystem_Get();
  // The connections take a 16-bit kind, so a larger one is refused here and not cut down to a
  // different kind by the casts below.
  if (!s.lobby || kind > 0xFFFFu) return false;
  // The host leaves itself out of the broadcast. It has already changed its own record, and the
  // start and result handlers return on the host.
  if (Lobby_IsHost()) return s.host && s.host->BroadcastExcept(uint16_t(kind), size, body, &s.lobby->data.hostMemberId);
  return s.client && s.client->State() != 0 && s.client->Send(uint16_t(kind), size, body);
}
bool V_LobbyCanStart() { return Lobby_CanStartGame(); }
void V_LobbyStart() { Lobby_StartGame(); }
void V_LobbyRemove(uint32_t index) { Lobby_RemovePlayer(index); }
uint32_t V_EngineRandom() { return Random_Next(); }
uint32_t V_NowMs() { return uint32_t(Time_GetMilliseconds()); }
float V_NowSeconds() { return float(uint32_t(Time_GetMilliseconds())) / 1000.0f; }
void V_ChatLine(const char16_t* text) { Console_Print(text); }

// Filled by position, so the order must match the fields of VoteEnvironment. It also has to stand
// above V_g_env, which is initialised from it.
const VoteEnvironment V_kGameEnvironment{&V_LobbyJoined,   &V_LobbyHost,  &V_LobbyMembers, &V_LobbyMemberAt, &V_LobbyPhase,
                                       &V_LobbySend,     &V_LobbyCanStart, &V_LobbyStart, &V_LobbyRemove, &V_EngineRandom,
                                       &V_NowMs,         &V_NowSeconds, &V_ChatLine};
VoteEnvironment V_g_env = V_kGameEnvironment;
VoteStateRecord V_g_vote;
bool V_g_queriesRegistered = false;
bool V_g_commandsRegistered = false;

void V_ClearBallots() {
  for (VoteBallot& b : V_g_vote.ballots) b = VoteBallot{};
}

// The vote is over: back to no vote.
void V_EndVote() {
  V_g_vote.state = kVoteNone;
  // Drawn ids run from 1 to 255, so 0 matches no ballot or result that arrives late. The time of
  // the last call is left alone, which keeps the wait between calls running.
  V_g_vote.id = 0;
  V_g_vote.type = kVoteTypeNone;
  V_g_vote.parameter[0] = 0;
  V_g_vote.expectedVoters = 0;
  V_ClearBallots();
  V_g_vote.stateTime = V_g_env.nowSeconds();
}

// `out` is also the scratch space of the search: after false it may hold some other member, so use
// it only after true.
bool V_LocalMember(VoteMember* out) {
  const uint32_t n = V_g_env.memberCount();
  for (uint32_t i = 0; i < n; ++i)
    if (V_g_env.memberAt(i, out) && out->local) return true;
  return false;
}

bool V_IsMember(uint32_t memberId) {
  VoteMember m;
  const uint32_t n = V_g_env.memberCount();
  for (uint32_t i = 0; i < n; ++i)
    if (V_g_env.memberAt(i, &m) && m.memberId == memberId) return true;
  return false;
}

// The first member (not the local one when asked) whose UTF-8 name hashes
// to `hash`; its index, or -1.
int32_t V_MemberByNameHash(uint32_t hash, bool skipLocal, VoteMember* out) {
  const uint32_t n = V_g_env.memberCount();
  for (uint32_t i = 0; i < n; ++i) {
    // An index that gives no member is skipped, not taken as the end of the list. If two members
    // share a name, the first one is returned.
    if (!V_g_env.memberAt(i, out) || (skipLocal && out->local)) continue;
    if (NameHash_Compute(out->name) == hash) return int32_t(i);
  }
  return -1;
}

// The id and type must be set before this call, because the caller's automatic yes carries the id.
// The vote is also marked running and the old ballots cleared before Vote_CastYes, since V_Cast
// refuses unless a vote runs and a later clear would wipe the host's ballot.
void V_StartVote(uint32_t caller) {
  V_g_vote.stateTime = V_g_env.nowSeconds();
  V_g_vote.hasVoted = 0;
  V_g_vote.state = kVoteRunning;
  V_ClearBallots();
  VoteMember local;
  if (V_LocalMember(&local) && local.memberId == caller) Vote_CastYes();
}

// Fills the slots from the front and leaves no gaps, which Vote_Update relies on to see that all
// have voted. A member's first ballot stands, and when every slot is taken a further ballot is
// dropped.
void V_StoreBallot(uint32_t memberId, uint8_t choice) {
  for (VoteBallot& b : V_g_vote.ballots) {
    if (b.memberId == memberId) return;  // once each
    if (b.memberId == 0) {
      b = VoteBallot{memberId, choice};
      return;
    }
  }
}

// Does not look at `hasVoted`; V_CastCommand does that for the console. A repeated vote on the
// host is stopped by V_StoreBallot, and a repeated one from a member by the host's own
// V_StoreBallot.
bool V_Cast(uint8_t choice) {
  if (V_g_vote.state != kVoteRunning) return false;
  const uint8_t body[V_kVoteBallotBytes] = {V_g_vote.id, choice};
  if (V_g_env.isHost()) {
    // The host votes as a member of its lobby: its ballot is counted here.
    VoteMember local;
    if (V_LocalMember(&local)) V_StoreBallot(local.memberId, choice);
  } else {
    V_g_env.send(kVoteMsgBallot, body, V_kVoteBallotBytes);
  }
  V_g_vote.hasVoted = 1;
  return true;
}

void V_PrintFlag(bool on) { Console_Print(on ? u"1" : u"0"); }

bool V_HasVotedQuery(bool help) {
  if (!help) V_PrintFlag(V_g_vote.hasVoted != 0);
  return true;
}
bool V_InProgressQuery(bool help) {
  if (!help) V_PrintFlag(V_g_vote.state == kVoteRunning);
  return true;
}
bool V_PassedQuery(bool help) {
  if (!help) V_PrintFlag(V_g_vote.state == kVotePassed);
  return true;
}
bool V_FailedQuery(bool help) {
  if (!help) V_PrintFlag(V_g_vote.state == kVoteFailed);
  return true;
}
bool V_PopTypeQuery(bool help) {
  if (help) return true;
  // The type is checked before it is used as an index into V_kPopTypeText, which has three
  // entries.
  if (V_g_vote.state == kVoteNone || V_g_vote.type > kVoteKick) return false;
  const char16_t* text = TextTable_Find(V_kMenuTable, V_kPopTypeText[V_g_vote.type]);
  if (!text) return true;
  if (V_g_vote.type != kVoteKick) {
    Console_Print(text);
    return true;
  }
  VoteMember m;
  uint32_t hash = 0;
  std::memcpy(&hash, V_g_vote.parameter, 4);
  const bool found = V_MemberByNameHash(hash, false, &m) >= 0;
  // The table's text is a format with the member's name.
  char format[256];
  Wide_ToUtf8(text, format, sizeof format);
  char line[384];
  // If the member has left since the vote was called, the line is printed with an empty name.
  const char* name = found ? m.name : "";
  const char* at = std::strstr(format, "%s");
  if (!at) at = std::strstr(format, "%S");
  // The name is put in by hand, and the table's text is not handed to printf as a format, so other
  // percent signs in it stay as they are. "Kick %s?" with Wren gives "Kick Wren?"; `at + 2` skips
  // the two characters of the placeholder.
  if (at) std::snprintf(line, sizeof line, "%.*s%s%s", int(at - format), format, name, at + 2);
  else std::snprintf(line, sizeof line, "%s", format);
  Console_PrintfNarrow("%s", line);
  return true;
}

bool V_CallCommand(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Call a multiplayer vote. The following vote types are available:");
    for (uint32_t i = 0; i < 3; ++i) Console_PrintfNarrow("%s - %s", V_kTypeNames[i], V_kTypeDescriptions[i]);
    return true;
  }
  // Without an argument `value` is not used; the empty string ends in Vote_Call's "Unrecognised
  // vote type", provided that a call is allowed at all.
  Vote_Call(noArgument ? "" : value);
  return true;
}

bool V_CastCommand(bool help, uint8_t choice) {
  if (help) {
    Console_PrintfNarrow(choice == kVoteYes ? "V_Cast a 'Yes' vote if a multiplayer vote is in progress"
                                            : "V_Cast a 'No' vote if a multiplayer vote is in progress");
    return true;
  }
  if (V_g_vote.state != kVoteRunning) Console_PrintfNarrow("There is no vote in progress");
  else if (V_g_vote.hasVoted) Console_PrintfNarrow("You have already voted");
  else V_Cast(choice);
  return true;
}
bool V_CastYesCommand(bool help) { return V_CastCommand(help, kVoteYes); }
bool V_CastNoCommand(bool help) { return V_CastCommand(help, kVoteNo); }

void V_Refuse(const char* why) { Console_PrintfNarrow("Cannot call a vote at this time: %s", why); }

bool V_CallKick(const char* pattern) {
  // strlen counts bytes of UTF-8, not letters, so "ab" is too short, while a two-letter name with
  // an accented letter can pass.
  if (std::strlen(pattern) <= 2) {
    Console_PrintfNarrow("Player name is too short");
    return false;
  }
  const uint32_t n = V_g_env.memberCount();
  VoteMember m;
  for (uint32_t i = 0; i < n; ++i) {
    if (!V_g_env.memberAt(i, &m)) continue;
    uint32_t at = 0;
    // The first member whose name contains the pattern decides, ignoring case. If that is the
    // local player or the host the call ends there, even when a later name would match too.
    if (!String_FindNoCase(m.name, pattern, &at)) continue;
    if (m.local || m.host) {
      char line[256];
      std::snprintf(line, sizeof line,
                    m.local ? "Matched %s to local player. You cannot vote to kick yourself."
                            : "Matched %s to the game host. You cannot vote to kick the host.",
                    pattern);
      char16_t wide[256];
      Utf8_ToWide(line, wide, 256);
      V_g_env.chatLine(wide);
      return false;
    }
    // The hash is of the member's full name, not of the typed pattern: "wre" is sent as the hash
    // of "Wren". Four bytes fit the 16-byte parameter, where a whole name might not.
    const uint32_t hash = NameHash_Compute(m.name);
    uint8_t parameter[4];
    std::memcpy(parameter, &hash, 4);
    return Vote_SendCall(kVoteKick, parameter, 4);
  }
  Console_PrintfNarrow("Failed to match %s with any player", pattern);
  return false;
}

}  // namespace

VoteStateRecord& Vote_State() { return V_g_vote; }

void Vote_SetEnvironment(const VoteEnvironment* e) {
  // The environment is copied, so the caller's object need not outlive this call. Null brings back
  // the game's own functions.
  V_g_env = e ? *e : V_kGameEnvironment;
  // Whatever a test leaves unset keeps the game's own.
  const VoteEnvironment& d = V_kGameEnvironment;
  if (!V_g_env.joined) V_g_env.joined = d.joined;
  if (!V_g_env.isHost) V_g_env.isHost = d.isHost;
  if (!V_g_env.memberCount) V_g_env.memberCount = d.memberCount;
  if (!V_g_env.memberAt) V_g_env.memberAt = d.memberAt;
  if (!V_g_env.lobbyPhase) V_g_env.lobbyPhase = d.lobbyPhase;
  if (!V_g_env.send) V_g_env.send = d.send;
  if (!V_g_env.canStartMatch) V_g_env.canStartMatch = d.canStartMatch;
  if (!V_g_env.startMatch) V_g_env.startMatch = d.startMatch;
  if (!V_g_env.removeMember) V_g_env.removeMember = d.removeMember;
  if (!V_g_env.random) V_g_env.random = d.random;
  if (!V_g_env.nowMs) V_g_env.nowMs = d.nowMs;
  if (!V_g_env.nowSeconds) V_g_env.nowSeconds = d.nowSeconds;
  if (!V_g_env.chatLine) V_g_env.chatLine = d.chatLine;
}

// A new level begins without a vote; the last call's time stays (one call a
// minute holds across levels).
void Vote_Reset() {
  const uint32_t lastCall = V_g_vote.lastCallMs;
  const bool called = V_g_vote.called;
  V_g_vote = VoteStateRecord{};
  V_g_vote.lastCallMs = lastCall;
  V_g_vote.called = called;
}

void Vote_RegisterQueries() {
  // The flag alone is not enough: if the console no longer knows the command, the commands are
  // registered again. Vote_RegisterCommands works the same way.
  if (V_g_queriesRegistered && Console_FindCommand(u"Vote.Passed")) return;
  V_g_queriesRegistered = true;
  const struct {
    const char16_t* name;
    ConsoleNoArgFn fn;
  } queries[] = {{u"Vote.HasVoted", &V_HasVotedQuery}, {u"Vote.InProgress", &V_InProgressQuery},
                 {u"Vote.Passed", &V_PassedQuery},     {u"Vote.Failed", &V_FailedQuery},
                 {u"Vote.PopType", &V_PopTypeQuery}};
  for (const auto& q : queries) Console_RegisterNewCommand(q.name, ConsoleCommand_InitNoArg(new ConsoleCommand, q.name, q.fn));
}

void Vote_RegisterCommands() {
  if (V_g_commandsRegistered && Console_FindCommand(u"Vote.Call")) return;
  V_g_commandsRegistered = true;
  Console_RegisterNewCommand(u"Vote.CastYes", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Vote.CastYes", &V_CastYesCommand));
  Console_RegisterNewCommand(u"Vote.CastNo", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Vote.CastNo", &V_CastNoCommand));
  Console_RegisterNewCommand(u"Vote.Call", ConsoleCommand_InitStringArg(new ConsoleCommand, u"Vote.Call", &V_CallCommand));
}

bool Vote_Call(const char* argument) {
  if (!V_g_env.joined()) {
    V_Refuse("you are not in a multiplayer game");
    return false;
  }
  if (V_g_vote.state == kVoteRunning) {
    V_Refuse("a vote is already in progress");
    return false;
  }
  // A passed or failed vote still holds the record until Vote_Update lets its result expire, so a
  // new call has to wait for that.
  if (V_g_vote.state != kVoteNone) {
    V_Refuse("a vote is finishing");
    return false;
  }
  // `called` is needed because 0 is also a possible time. The subtraction is unsigned and survives
  // a wrap of the clock: a call at 0xFFFFFF00 and a time of 0x100 give 0x200, or 512 ms.
  if (V_g_vote.called && V_g_env.nowMs() - V_g_vote.lastCallMs < kVoteCallSpacingMs) {
    V_Refuse("you may only call one vote per minute");
    return false;
  }
  // "TYPE[ EXTRA]", each at most 127 characters.
  char word[128] = {};
  char extra[128] = {};
  const char* text = argument ? argument : "";
  // Split at the first blank only, so a name may contain blanks: "kick Bob Ray" gives "kick" and
  // "Bob Ray".
  const char* blank = std::strchr(text, ' ');
  const size_t wordLength = blank ? size_t(blank - text) : std::strlen(text);
  std::snprintf(word, sizeof word, "%.*s", int(wordLength < 127 ? wordLength : 127), text);
  if (blank) std::snprintf(extra, sizeof extra, "%.127s", blank + 1);
  int32_t type = -1;
  for (int32_t i = 0; i < 3 && word[0]; ++i) {
    uint32_t at = 0;
    // Equal length together with a match anywhere means the whole word is equal, ignoring case.
    // "KICK" is accepted and "start" is not.
    if (std::strlen(word) == std::strlen(V_kTypeNames[i]) && String_FindNoCase(word, V_kTypeNames[i], &at)) {
      type = i;
      break;
    }
  }
  if (type < 0) {
    Console_PrintfNarrow("Unrecognised vote type");
    return false;
  }
  // A kick is valid in any phase, so it leaves before the check of mode and phase. That check lets
  // a start through only in the front end before a match, and an end only during one.
  if (type == kVoteKick) return V_CallKick(extra);
  const bool valid = type == kVoteStartGame
                         ? GameFlow_Vars().mode.current == kTopModeFrontEnd && V_g_env.lobbyPhase() != V_kLobbyPhaseInGame
                         : V_g_env.lobbyPhase() == V_kLobbyPhaseInGame;
  if (!valid) {
    Console_PrintfNarrow("Vote is not valid at this time");
    return false;
  }
  return Vote_SendCall(uint8_t(type), nullptr, 0);
}

bool Vote_SendCall(uint8_t type, const uint8_t* parameter, uint32_t length) {
  if (V_g_vote.state != kVoteNone) return false;
  uint8_t body[V_kVoteCallBytes] = {};
  body[0] = type;
  VoteMember local;
  // Without a local member the caller is 0. On the host such a call is then dropped, because no
  // lobby member should answer to it.
  const uint32_t caller = V_LocalMember(&local) ? local.memberId : 0;
  std::memcpy(body + 2, &caller, 4);
  // At most 16 bytes are taken and the rest of the body stays zero, so a short parameter arrives
  // padded.
  if (parameter) std::memcpy(body + 6, parameter, length < 16 ? length : 16);
  // The wait starts with the attempt. A call that the host ignores, for example because another
  // vote has just begun, still uses up this machine's turn.
  V_g_vote.lastCallMs = V_g_env.nowMs();
  V_g_vote.called = true;
  // The host, a member of its own lobby, hands its call to itself.
  if (V_g_env.isHost()) Vote_OnLobbyMessage(kVoteMsgCall, V_kVoteCallBytes, body, caller);
  else V_g_env.send(kVoteMsgCall, body, V_kVoteCallBytes);
  return true;
}

bool Vote_CastYes() { return V_Cast(kVoteYes); }
bool Vote_CastNo() { return V_Cast(kVoteNo); }

namespace {

// A vote type or ballot choice from another machine names one that exists.
bool V_KnownType(uint8_t type, uint32_t sender) {
  if (type <= kVoteKick) return true;
  Console_PrintfNarrow("Vote: a vote of unknown type %u from member %u dropped", unsigned(type), unsigned(sender));
  return false;
}
bool V_KnownChoice(uint8_t choice, uint32_t sender) {
  if (choice == kVoteYes || choice == kVoteNo) return true;
  Console_PrintfNarrow("Vote: a ballot of unknown choice %u from member %u dropped", unsigned(choice), unsigned(sender));
  return false;
}

}  // namespace

// Calls and ballots are handled on the host, starts and results on the other machines. A message
// that reaches the wrong side or has the wrong size returns without touching the vote.
void Vote_OnLobbyMessage(uint32_t kind, uint32_t size, const uint8_t* body, uint32_t sender) {
  if (!body) return;
  const bool host = V_g_env.isHost();
  switch (kind) {
    case kVoteMsgCall: {
      if (!host || V_g_vote.state != kVoteNone || size != V_kVoteCallBytes || !V_IsMember(sender)) return;
      if (!V_KnownType(body[0], sender)) return;
      // The remainder lies in 0..254 and the 1 added moves it to 1..255, so 0 stays free for "no
      // vote". A draw of 0x1234 gives 2330 % 255 = 35 and the id 36.
      V_g_vote.id = uint8_t(((V_g_env.random() >> 1) % 255) + 1);
      V_g_vote.type = body[0];
      std::memcpy(V_g_vote.parameter, body + 6, 16);
      // The caller is the member whose connection brought the call, not
      // whatever its body names.
      uint8_t start[V_kVoteCallBytes];
      start[0] = V_g_vote.type;
      start[1] = V_g_vote.id;
      std::memcpy(start + 2, &sender, 4);
      std::memcpy(start + 6, V_g_vote.parameter, 16);
      V_g_env.send(kVoteMsgStart, start, V_kVoteCallBytes);
      // The number of voters is fixed here. Members who join or leave later change neither the
      // majority nor the number of ballots that closes the vote early.
      V_g_vote.expectedVoters = int32_t(V_g_env.memberCount());
      V_StartVote(sender);
      return;
    }
    case kVoteMsgStart: {
      // The state is not checked: a start from the host replaces whatever vote or result this
      // machine still holds.
      if (host || size != V_kVoteCallBytes || !V_KnownType(body[0], sender)) return;
      V_g_vote.id = body[1];
      V_g_vote.type = body[0];
      std::memcpy(V_g_vote.parameter, body + 6, 16);
      uint32_t caller = 0;
      std::memcpy(&caller, body + 2, 4);
      // On the machine that made the call this also sends its yes to the host, with the id stored
      // just above.
      V_StartVote(caller);
      return;
    }
    case kVoteMsgBallot:
      // The id keeps a late ballot of an earlier vote out of the current one.
      if (!host || size != V_kVoteBallotBytes || V_g_vote.state != kVoteRunning || body[0] != V_g_vote.id) return;
      // 0 marks a free slot in the ballot list, so it cannot stand for a voter.
      if (sender == 0 || !V_IsMember(sender) || !V_KnownChoice(body[1], sender)) return;
      V_StoreBallot(sender, body[1]);
      return;
    case kVoteMsgResult:
      if (host || size != V_kVoteBallotBytes) return;
      // A result that fits the current vote is kept for display. One with another id or an unknown
      // choice ends the vote at once, with no result shown.
      if (body[0] == V_g_vote.id && V_g_vote.id != 0 && (body[1] == kVoteYes || body[1] == kVoteNo)) {
        V_g_vote.state = body[1] == kVoteYes ? kVotePassed : kVoteFailed;
        V_g_vote.stateTime = V_g_env.nowSeconds();
        V_g_vote.expectedVoters = 0;
        V_ClearBallots();
      } else {
        V_EndVote();
      }
      return;
    default:
      return;
  }
}

void Vote_Update() {
  const float now = V_g_env.nowSeconds();
  if (V_g_vote.state == kVotePassed || V_g_vote.state == kVoteFailed) {
    // Every machine lets its own result expire by its own clock; no message tells it to. Until
    // then the id, type and parameter stay readable.
    if (now - V_g_vote.stateTime > kVoteResultSeconds) V_EndVote();
    return;
  }
  // Other machines do not time out a running vote themselves; they wait for the host's result.
  if (V_g_vote.state != kVoteRunning || !V_g_env.isHost()) return;
  const int32_t expected = V_g_vote.expectedVoters;
  // Ballots fill up from the front, so a taken slot at `expected - 1` means that all have voted:
  // with 4 voters it is slot 3. The range check keeps the index inside the array.
  const bool allVoted = expected > 0 && expected <= int32_t(kVoteMaxBallots) && V_g_vote.ballots[expected - 1].memberId != 0;
  if (!(now - V_g_vote.stateTime > kVoteOpenSeconds || allVoted)) return;
  int32_t yes = 0;
  for (const VoteBallot& b : V_g_vote.ballots)
    if (b.memberId != 0 && b.choice == kVoteYes) ++yes;
  // Members who did not vote count against it, since `expected` is the number at the start. With 4
  // members 4 / 2 = 2, so 3 yes are needed; with 5 it is also 3.
  const bool passed = yes > expected / 2;
  V_g_vote.state = passed ? kVotePassed : kVoteFailed;
  V_g_vote.stateTime = now;
  V_g_vote.expectedVoters = 0;
  V_ClearBallots();
  const uint8_t result[V_kVoteBallotBytes] = {V_g_vote.id, passed ? kVoteYes : kVoteNo};
  V_g_env.send(kVoteMsgResult, result, V_kVoteBallotBytes);
  // Type and parameter are still in the record, as only V_EndVote clears them. Calling that first
  // would leave nothing to apply.
  if (passed) Vote_ApplyPassed();
}

void Vote_ApplyPassed() {
  switch (V_g_vote.type) {
    case kVoteStartGame:
      // The vote may have been open for some time, so whether a match can start is asked again
      // now.
      if (V_g_env.canStartMatch()) V_g_env.startMatch();
      return;
    case kVoteEndGame: {
      MpRulesState& s = MpRules_State();
      // This only raises a request, and only while a match is running that has no end reason or
      // request yet.
      if (V_g_env.lobbyPhase() == V_kLobbyPhaseInGame && !s.EndRequested && s.EndReason == kMatchEndNone)
        s.EndRequested = true;
      return;
    }
    case kVoteKick: {
      uint32_t hash = 0;
      std::memcpy(&hash, V_g_vote.parameter, 4);
      VoteMember m;
      // The local member is skipped, so the host cannot remove itself even if its name has the
      // same hash. If the named member has left, the index is -1 and nothing happens; `m` is read
      // only after a match.
      const int32_t index = V_MemberByNameHash(hash, true, &m);
      if (index >= 0 && !m.host) V_g_env.removeMember(uint32_t(index));
      return;
    }
    default:
      return;
  }
}
