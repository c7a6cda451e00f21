/*
 * Drives the vote rules over a fake lobby held in memory, which the environment's functions reach
 * through one global pointer that the fixture sets and clears. Tests fill in members, deliver
 * message bodies as if from the network or type console lines, then check the shared vote record,
 * the messages sent and the recorded effects. Both clocks stand still until a test moves them, and
 * a vote on the host closes only when Vote_Update is called.
 */
#include "game/multiplayer/votes/votes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/console_registry.h"
#include "app/tests/console_test_support.h"
#include "foundation/text/name_hash.h"
#include "game/flow/game_flow.h"
#include "game/multiplayer/rules/mp_rules.h"

namespace {

struct Message {
  uint32_t kind;
  std::vector<uint8_t> body;
};

// A lobby of named members on this machine's side of the votes.
struct FakeLobby {
  bool joined = true;
  bool host = false;
  uint8_t phase = 0;
  std::vector<VoteMember> members;
  std::vector<Message> sent;
  std::vector<uint32_t> removed;
  std::vector<std::string> chat;
  int starts = 0;
  // Two separate clocks: `ms` spaces out the calls, `seconds` times the open vote and its result.
  // Moving one does not move the other.
  uint32_t ms = 100000;
  float seconds = 50.0f;
  // This draw fixes the vote's id: 0x1234 is 4660, halved 2330, modulo 255 it is 35, plus 1 gives
  // id 36.
  uint32_t draw = 0x1234;
};
// The environment's lambdas capture nothing, so they find the current test's lobby through this
// pointer. It has to be set before any of them is called.
FakeLobby* g_lobby = nullptr;

VoteEnvironment FakeEnvironment() {
  VoteEnvironment e;
  e.joined = [] { return g_lobby->joined; };
  e.isHost = [] { return g_lobby->host; };
  e.memberCount = [] { return uint32_t(g_lobby->members.size()); };
  e.memberAt = [](uint32_t i, VoteMember* out) {
    if (i >= g_lobby->members.size()) return false;
    *out = g_lobby->members[i];
    return true;
  };
  e.lobbyPhase = [] { return g_lobby->phase; };
  e.send = [](uint32_t kind, const uint8_t* body, uint32_t size) {
    // The body is copied, because the sending code builds it in a local array that is gone once
    // the send returns.
    g_lobby->sent.push_back({kind, std::vector<uint8_t>(body, body + size)});
    return true;
  };
  e.canStartMatch = [] { return true; };
  e.startMatch = [] { ++g_lobby->starts; };
  e.removeMember = [](uint32_t index) { g_lobby->removed.push_back(index); };
  e.random = [] { return g_lobby->draw; };
  e.nowMs = [] { return g_lobby->ms; };
  e.nowSeconds = [] { return g_lobby->seconds; };
  e.chatLine = [](const char16_t* text) { g_lobby->chat.push_back(U8(text)); };
  return e;
}

class VotesTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    g_lobby = &lobby;
    const VoteEnvironment e = FakeEnvironment();
    Vote_SetEnvironment(&e);
    // A fresh record also forgets the last call's time, so one test's call does not block the next
    // test's for a minute.
    Vote_State() = VoteStateRecord{};
    Vote_RegisterQueries();
    Vote_RegisterCommands();
    GameFlow_ResetVars();
    GameFlow_Vars().mode = TopMode{kTopModeFrontEnd, kTopModeFrontEnd};
    savedRules = MpRules_State();
  }
  void TearDown() override {
    MpRules_State() = savedRules;
    GameFlow_ResetVars();
    Vote_State() = VoteStateRecord{};
    // The game's own environment comes back before the pointer is nulled, so no installed function
    // is left that would dereference it.
    Vote_SetEnvironment(nullptr);
    g_lobby = nullptr;
    ConsoleFixture::TearDown();
  }
  // Members 1 (the host) .. n; `local` is this machine's.
  void Members(uint32_t n, uint32_t local) {
    const char* names[] = {"Hostess", "Wren", "Ash", "Birch", "Bob", "Rowan"};
    lobby.members.clear();
    for (uint32_t i = 0; i < n; ++i) {
      VoteMember m;
      // Ids are the index plus one, because member id 0 marks a free ballot slot. Birch at index 3
      // is therefore member 4.
      m.memberId = i + 1;
      std::strcpy(m.name, names[i % 6]);
      m.local = i + 1 == local;
      m.host = i == 0;
      lobby.members.push_back(m);
    }
    lobby.host = local == 1;
  }
  // Runs a console line and returns what it printed, several lines joined by "|". An empty string
  // means the command printed nothing.
  std::string Say(const char16_t* line) {
    Run r = Capture(line);
    std::string text;
    for (const std::string& l : r.lines) text += (text.empty() ? "" : "|") + l;
    return text;
  }
  static std::vector<uint8_t> CallBody(uint8_t type, uint32_t caller) {
    // The 22 bytes of a call or a start: type, vote id, four bytes of caller, sixteen of
    // parameter. The id stays 0 here, as in a call, and a test of the start message fills it in.
    std::vector<uint8_t> b(22, 0);
    b[0] = type;
    std::memcpy(b.data() + 2, &caller, 4);
    return b;
  }
  void Deliver(uint32_t kind, const std::vector<uint8_t>& body, uint32_t sender) {
    Vote_OnLobbyMessage(kind, uint32_t(body.size()), body.data(), sender);
  }
  void Ballot(uint32_t member, uint8_t choice) { Deliver(kVoteMsgBallot, {Vote_State().id, choice}, member); }
  FakeLobby lobby;
  MpRulesState savedRules;
};

TEST_F(VotesTest, TheHostCountsAStrictMajorityOfTheMembersAtTheStart) {
  // Passing needs more than half, rounded down: of 4 members 2 yes fail and 3 pass, of 5 members 3
  // pass since 3 > 2, and of 2 members both must agree.
  struct Case {
    uint32_t members;
    uint32_t yes;
    bool passes;
  } cases[] = {{4, 2, false}, {4, 3, true}, {5, 3, true}, {5, 2, false}, {2, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.yes) + " yes of " + std::to_string(c.members));
    Vote_State() = VoteStateRecord{};
    lobby.sent.clear();
    lobby.starts = 0;
    Members(c.members, 1);
    // Member 2 calls; its yes comes with its call. The rest vote in turn.
    Deliver(kVoteMsgCall, CallBody(kVoteStartGame, 2), 2);
    ASSERT_EQ(Vote_State().state, kVoteRunning);
    ASSERT_EQ(Vote_State().expectedVoters, int32_t(c.members));
    uint32_t yes = 0;
    for (uint32_t m = 1; m <= c.members; ++m) {
      // The first `c.yes` members vote yes and the rest no. Member 1 is this machine, so it votes
      // through the local functions and not by message.
      const uint8_t choice = yes < c.yes ? kVoteYes : kVoteNo;
      yes += choice == kVoteYes;
      if (m == 1) (choice == kVoteYes ? Vote_CastYes() : Vote_CastNo());
      else Ballot(m, choice);
    }
    Vote_Update();  // every member has voted: the vote closes at once
    EXPECT_EQ(Vote_State().state, c.passes ? kVotePassed : kVoteFailed);
    ASSERT_GE(lobby.sent.size(), 2u);
    EXPECT_EQ(lobby.sent.front().kind, kVoteMsgStart);
    EXPECT_EQ(lobby.sent.back().kind, kVoteMsgResult);
    EXPECT_EQ(lobby.sent.back().body[1], c.passes ? kVoteYes : kVoteNo);
    EXPECT_EQ(lobby.starts, c.passes ? 1 : 0);
  }
}

TEST_F(VotesTest, AVoteWithMissingBallotsClosesAfterEighteenSeconds) {
  Members(3, 1);
  Deliver(kVoteMsgCall, CallBody(kVoteStartGame, 2), 2);
  Ballot(2, kVoteYes);
  Vote_CastYes();
  // The limit is exclusive: at exactly 18 seconds the vote still runs, and a tenth later it
  // closes. Member 3 never voted but still counts, so it is 2 yes against 3 / 2 = 1.
  lobby.seconds += 18.0f;
  Vote_Update();
  EXPECT_EQ(Vote_State().state, kVoteRunning);
  lobby.seconds += 0.1f;
  Vote_Update();
  EXPECT_EQ(Vote_State().state, kVotePassed);  // 2 of 3
  EXPECT_EQ(Say(u"Vote.Passed"), "1");
  // The result stays readable for a while after the close; once it expires, the type is gone as
  // well.
  lobby.seconds += 5.1f;
  Vote_Update();
  EXPECT_EQ(Say(u"Vote.Passed"), "0");
  EXPECT_EQ(Vote_State().type, kVoteTypeNone);
}

TEST_F(VotesTest, TheHostTrustsTheConnectionNotTheBodyAndCountsEachMemberOnce) {
  Members(4, 1);
  // A member's call naming member 3 as its caller: the vote is member 4's.
  Deliver(kVoteMsgCall, CallBody(kVoteStartGame, 3), 4);
  ASSERT_EQ(Vote_State().state, kVoteRunning);
  uint32_t caller = 0;
  std::memcpy(&caller, lobby.sent.at(0).body.data() + 2, 4);
  EXPECT_EQ(caller, 4u);
  EXPECT_EQ(Vote_State().id, uint8_t(((0x1234u >> 1) % 255) + 1));
  // A second call while one runs, ballots from strangers, a wrong id, twice from one member.
  Deliver(kVoteMsgCall, CallBody(kVoteKick, 2), 2);
  EXPECT_EQ(Vote_State().type, kVoteStartGame);
  Ballot(9, kVoteYes);
  Ballot(0, kVoteYes);
  Deliver(kVoteMsgBallot, {uint8_t(Vote_State().id + 1), kVoteYes}, 2);
  Deliver(kVoteMsgBallot, {Vote_State().id}, 2);  // short body
  Ballot(3, 7);                                     // neither yes nor no
  Ballot(4, kVoteYes);
  Ballot(4, kVoteNo);
  Ballot(4, kVoteYes);
  EXPECT_EQ(Vote_State().ballots[0].memberId, 4u);
  // The second slot is still free, so none of the bad ballots was stored: not the strangers', the
  // wrong id, the short body, the unknown choice or member 4's repeats.
  EXPECT_EQ(Vote_State().ballots[1].memberId, 0u);
  // A call from someone who is not a member starts nothing.
  Vote_State() = VoteStateRecord{};
  Deliver(kVoteMsgCall, CallBody(kVoteStartGame, 9), 9);
  EXPECT_EQ(Vote_State().state, kVoteNone);
  // Nor does a member's call of a type that does not exist.
  Deliver(kVoteMsgCall, CallBody(kVoteKick + 1, 2), 2);
  EXPECT_EQ(Vote_State().state, kVoteNone);
}

TEST_F(VotesTest, AMemberFollowsTheHostsStartAndResult) {
  Members(3, 2);
  lobby.sent.clear();
  std::vector<uint8_t> start = CallBody(kVoteEndGame, 3);
  // The caller is member 3 and this machine is member 2, so no yes is cast on its behalf. The id
  // 77 must come back in the ballot and match in the result.
  start[1] = 77;
  Deliver(kVoteMsgStart, start, 0);
  EXPECT_EQ(Vote_State().state, kVoteRunning);
  EXPECT_EQ(Vote_State().hasVoted, 0);
  EXPECT_EQ(Say(u"Vote.CastNo"), "");
  ASSERT_EQ(lobby.sent.size(), 1u);
  EXPECT_EQ(lobby.sent[0].body, (std::vector<uint8_t>{77, kVoteNo}));
  EXPECT_EQ(Say(u"Vote.CastYes"), "You have already voted");
  Deliver(kVoteMsgResult, {77, kVoteNo}, 0);
  EXPECT_EQ(Say(u"Vote.Failed"), "1");
  // A result for another vote, or no result at all, ends it at once.
  Deliver(kVoteMsgStart, start, 0);
  Deliver(kVoteMsgResult, {78, kVoteYes}, 0);
  EXPECT_EQ(Vote_State().state, kVoteNone);
  Deliver(kVoteMsgStart, start, 0);
  Deliver(kVoteMsgResult, {77, 5}, 0);
  EXPECT_EQ(Vote_State().state, kVoteNone);
  // The host's start of a type that does not exist starts nothing.
  start[0] = kVoteTypeNone;
  Deliver(kVoteMsgStart, start, 0);
  EXPECT_EQ(Vote_State().state, kVoteNone);
  EXPECT_EQ(Say(u"Vote.CastYes"), "There is no vote in progress");
}

TEST_F(VotesTest, CallsAreCheckedBeforeTheyAreSent) {
  Members(5, 2);  // members: Hostess (host), Wren (this machine), Ash, Birch, Bob
  const struct {
    const char16_t* line;
    const char* answer;
    bool sent;
  } cases[] = {
      {u"Vote.Call", "Unrecognised vote type", false},
      {u"Vote.Call vote", "Unrecognised vote type", false},
      {u"Vote.Call kick ab", "Player name is too short", false},
      {u"Vote.Call kick abc", "Failed to match abc with any player", false},
      {u"Vote.Call kick wre", "", false},  // the local player: a chat line
      {u"Vote.Call kick hoste", "", false},
      {u"Vote.Call endgame", "Vote is not valid at this time", false},
      {u"Vote.Call KICK bob", "", true},
  };
  for (const auto& c : cases) {
    lobby.sent.clear();
    EXPECT_EQ(Say(c.line), c.answer) << U8(c.line);
    EXPECT_EQ(lobby.sent.size(), c.sent ? 1u : 0u) << U8(c.line);
  }
  ASSERT_EQ(lobby.chat.size(), 2u);
  EXPECT_EQ(lobby.chat[0], "Matched wre to local player. You cannot vote to kick yourself.");
  EXPECT_EQ(lobby.chat[1], "Matched hoste to the game host. You cannot vote to kick the host.");
  uint32_t hash = 0;
  std::memcpy(&hash, lobby.sent.back().body.data() + 6, 4);
  EXPECT_EQ(hash, NameHash_Compute("Bob"));
  // One call a minute, counted from the last one.
  lobby.sent.clear();
  // At 60000 ms the next call is still refused and at 70000 ms it is taken, so the spacing is a
  // little longer than the minute its text names.
  lobby.ms += 60000;
  EXPECT_EQ(Say(u"Vote.Call startgame"), "Cannot call a vote at this time: you may only call one vote per minute");
  lobby.ms += 10000;
  EXPECT_EQ(Say(u"Vote.Call startgame"), "");
  EXPECT_EQ(lobby.sent.size(), 1u);
  lobby.joined = false;
  EXPECT_EQ(Say(u"Vote.Call startgame"), "Cannot call a vote at this time: you are not in a multiplayer game");
}

TEST_F(VotesTest, APassedKickRemovesTheNamedMemberOnTheHost) {
  Members(4, 1);
  // The phase of a running match, needed by the `endgame` call further down; the kick is called
  // under it too.
  lobby.phase = 6;
  uint8_t parameter[4];
  const uint32_t hash = NameHash_Compute("Birch");
  std::memcpy(parameter, &hash, 4);
  std::vector<uint8_t> body = CallBody(kVoteKick, 2);
  std::memcpy(body.data() + 6, parameter, 4);
  Deliver(kVoteMsgCall, body, 2);
  Vote_CastYes();
  Ballot(2, kVoteYes);
  Ballot(3, kVoteYes);
  Ballot(4, kVoteNo);
  Vote_Update();
  // The removal takes the index, not the member id: Birch is member 4 at index 3. Three yes of
  // four exceed 4 / 2 = 2.
  EXPECT_EQ(lobby.removed, std::vector<uint32_t>{3});
  // The host calls too, as a member of its own lobby: an end of the match.
  Vote_State() = VoteStateRecord{};
  MpRules_State().EndReason = kMatchEndNone;
  MpRules_State().EndRequested = false;
  lobby.sent.clear();
  EXPECT_EQ(Say(u"Vote.Call endgame"), "");
  EXPECT_EQ(Vote_State().state, kVoteRunning);
  // The host's own call went through the same path as a member's, and its yes was cast as the vote
  // started.
  EXPECT_EQ(Say(u"Vote.HasVoted"), "1");
  for (uint32_t m = 2; m <= 4; ++m) Ballot(m, kVoteYes);
  Vote_Update();
  EXPECT_TRUE(MpRules_State().EndRequested);
}

}  // namespace
