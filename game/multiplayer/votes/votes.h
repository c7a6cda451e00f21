// Lobby votes: a member calls a vote to start the match, end it or kick a
// player; every member votes yes or no; the lobby's host counts and
// announces the result and carries out a passed vote. The host is a member
// of its own lobby: it calls and casts as the others do, its messages
// handled at once on its own machine.
//
//   Vote.Call startgame        // a member asks the host (32906)
//   ... the host starts the vote for all (32907), ballots come in (32908)
//   Vote.CastYes
//   ... after 18 s or the last ballot the host announces (32909)
//   Vote.Passed                // -> 1 for 5 s
#pragma once
#include <cstdint>

constexpr uint32_t kVoteMsgCall = 32906;
constexpr uint32_t kVoteMsgStart = 32907;
constexpr uint32_t kVoteMsgBallot = 32908;
constexpr uint32_t kVoteMsgResult = 32909;
constexpr uint8_t kVoteYes = 90;
constexpr uint8_t kVoteNo = 165;
constexpr uint32_t kVoteMaxBallots = 32;
constexpr uint32_t kVoteCallSpacingMs = 70000;
constexpr float kVoteOpenSeconds = 18.0f;
constexpr float kVoteResultSeconds = 5.0f;

enum VoteState : uint32_t { kVoteNone = 0, kVoteRunning = 1, kVotePassed = 2, kVoteFailed = 3 };
enum VoteType : uint8_t { kVoteStartGame = 0, kVoteEndGame = 1, kVoteKick = 2, kVoteTypeNone = 255 };

struct VoteBallot {
  uint32_t memberId = 0;  // 0: empty
  uint8_t choice = 0;
};

struct VoteStateRecord {
  uint32_t state = kVoteNone;
  uint8_t hasVoted = 0;
  uint8_t type = kVoteTypeNone;
  uint8_t id = 0;
  uint8_t parameter[16] = {};
  int32_t expectedVoters = 0;
  VoteBallot ballots[kVoteMaxBallots];
  float stateTime = 0.0f;
  uint32_t lastCallMs = 0;
  bool called = false;  // lastCallMs holds a call
};
VoteStateRecord& Vote_State();

// One lobby member as the votes see it.
struct VoteMember {
  uint32_t memberId = 0;
  char name[256] = {};  // UTF-8
  bool local = false;
  bool host = false;
};

// What the votes need of the lobby, the match and the clocks. The default
// is the running lobby system; tests install their own (null: the default).
struct VoteEnvironment {
  bool (*joined)() = nullptr;
  bool (*isHost)() = nullptr;
  uint32_t (*memberCount)() = nullptr;
  bool (*memberAt)(uint32_t index, VoteMember* out) = nullptr;
  uint8_t (*lobbyPhase)() = nullptr;
  // The host's send goes to every other member, a member's to the host.
  bool (*send)(uint32_t kind, const uint8_t* body, uint32_t size) = nullptr;
  bool (*canStartMatch)() = nullptr;
  void (*startMatch)() = nullptr;
  void (*removeMember)(uint32_t index) = nullptr;
  uint32_t (*random)() = nullptr;
  uint32_t (*nowMs)() = nullptr;
  float (*nowSeconds)() = nullptr;
  void (*chatLine)(const char16_t* text) = nullptr;
};
void Vote_SetEnvironment(const VoteEnvironment* environment);

void Vote_RegisterQueries();
void Vote_RegisterCommands();
void Vote_Reset();
void Vote_Update();
// The lobby's messages of the votes: 32906 and 32908 on the host with the
// sending member, 32907 and 32909 on the members (from the host).
void Vote_OnLobbyMessage(uint32_t kind, uint32_t size, const uint8_t* body, uint32_t senderMemberId);
bool Vote_CastYes();
bool Vote_CastNo();
bool Vote_SendCall(uint8_t type, const uint8_t* parameter, uint32_t length);
void Vote_ApplyPassed();
// "Vote.Call"'s work on its argument text (false: refused, with a line).
bool Vote_Call(const char* argument);
