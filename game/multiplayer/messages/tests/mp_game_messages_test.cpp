// The host's handling of the players' game messages: what each type does,
// who may send it and how short a payload may be.
#include <cstring>

#include "game/flow/game_flow.h"
#include "game/multiplayer/messages/mp_game_messages.h"
#include "game/multiplayer/messages/spawn_choice.h"
#include "game/multiplayer/messages/tests/mp_messages_test_support.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "network/base/net_game.h"

namespace {

std::vector<uint8_t> U32(uint32_t v) {
  std::vector<uint8_t> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
void Put(std::vector<uint8_t>* b, uint32_t v) {
  const size_t at = b->size();
  b->resize(at + 4);
  std::memcpy(b->data() + at, &v, 4);
}
// A loadout stream: player, six choices, the items, the spawn flag and
// four peer words.
std::vector<uint8_t> LoadoutBody(uint32_t player, uint32_t items, uint8_t spawn) {
  std::vector<uint8_t> b;
  Put(&b, player);
  for (uint32_t c = 1; c <= 6; ++c) Put(&b, c * 100);
  Put(&b, items);
  Put(&b, 9);
  for (uint32_t i = 0; i < items; ++i) {
    Put(&b, 700 + i);
    Put(&b, i + 1);
  }
  b.push_back(spawn);
  for (uint32_t w = 0; w < 4; ++w) Put(&b, 40 + w);
  return b;
}

TEST_F(MpMessagesTest, RelaysGoToTheirDestinationsReliableAndMarked) {
  struct Case {
    uint16_t type;
    uint32_t destination;
  } cases[] = {{32769, kNetDestEveryone}, {32771, kNetDestEveryone}, {32859, kNetDestEveryone},
               {32797, kNetDestBroadcast}, {32819, kNetDestBroadcast}, {32863, kNetDestAllButPlayer},
               {32899, kNetDestAllButPlayer}};
  NetGame_Get()->ownerOf = [](uint32_t guid) { return guid; };  // each player owns the entity of its id
  for (const Case& c : cases) {
    routes.copies.clear();
    Receive(c.type, 1001, 1);
    const std::vector<RoutedCopy> got = Copies(c.type);
    ASSERT_FALSE(got.empty()) << c.type;
    for (const RoutedCopy& r : got) {
      EXPECT_EQ(r.destination, c.destination) << c.type;
      EXPECT_EQ(r.flags & 3u, 3u) << c.type;
    }
    if (c.destination == kNetDestAllButPlayer) {
      // Machine 2 only: machine 1 hosts the target.
      ASSERT_EQ(got.size(), 1u) << c.type;
      EXPECT_EQ(got[0].machine, 2);
    }
    if (c.destination == kNetDestBroadcast) {
      EXPECT_EQ(got[0].target, 0u);
      // The host's broadcast is its own, here too (its player manager
      // hears broadcasts only from the host).
      EXPECT_EQ(got[0].sender, uint32_t(kNetMachineLocal)) << c.type;
    }
  }
  NetGame_Get()->ownerOf = nullptr;
}

// A shot's impact or trace goes to every machine only from the host or from
// the machine of its shooter (the target): a client's copy of the host's
// soldier names a shooter it does not own.
TEST_F(MpMessagesTest, AShotOfAnotherMachinesShooterIsNotRelayed) {
  NetGame_Get()->ownerOf = [](uint32_t guid) { return guid == 6003u ? 1000u : guid; };  // soldier 6003: the host's
  for (uint16_t type : {32859, 32860, 32863, 32864}) {
    routes.copies.clear();
    Receive(type, 6003, 1);
    EXPECT_TRUE(Copies(type).empty()) << type;
    EXPECT_TRUE(Printed("refused: a shot of a shooter the machine does not own")) << type;
    Receive(type, 1002, 1);
    EXPECT_FALSE(Copies(type).empty()) << "a copy for a player: the bullet camera's for the co-op partner";
    routes.copies.clear();
    Receive(type, 1001, 1);
    EXPECT_FALSE(Copies(type).empty()) << type;
    routes.copies.clear();
    Receive(type, 6003, -1);
    EXPECT_FALSE(Copies(type).empty()) << "the host's own shot";
  }
  NetGame_Get()->ownerOf = nullptr;
}

TEST_F(MpMessagesTest, MatchEndIsRelayedOncePerMultiplayerGameAndEveryTimeAlone) {
  std::vector<uint8_t> end(16, 0);
  Receive(32774, 0, -1, end);
  Receive(32774, 0, -1, end);
  EXPECT_EQ(Copies(32774).size(), 1u);
  EXPECT_TRUE(MpRules_State().EndMessageSent);
  routes.copies.clear();
  SetType(-1);
  Receive(32774, 0, -1, end);
  Receive(32774, 0, -1, end);
  EXPECT_EQ(Copies(32774).size(), 2u);
}

// A player body's death notice (32774 with the co-op end 5) ends a co-op
// game but not an adversarial match, where the player respawns; the time
// limit's end still goes out.
TEST_F(MpMessagesTest, DeathNoticesEndCoopGamesOnly) {
  std::vector<uint8_t> notice(16, 0);
  notice[8] = 5;
  std::vector<uint8_t> timeLimit(16, 0);
  timeLimit[0] = 1;
  timeLimit[8] = 1;
  SetType(4);
  Receive(32774, 6002, -1, notice);
  EXPECT_TRUE(Copies(32774).empty());
  EXPECT_FALSE(MpRules_State().EndMessageSent);
  notice[8] = 6;
  Receive(32774, 6002, -1, notice);
  EXPECT_TRUE(Copies(32774).empty());
  Receive(32774, 0, -1, timeLimit);
  EXPECT_EQ(Copies(32774).size(), 1u);
  routes.copies.clear();
  MpRules_State().EndMessageSent = false;
  notice[8] = 5;
  SetType(0);
  Receive(32774, 6002, -1, notice);
  EXPECT_EQ(Copies(32774).size(), 1u);
}

TEST_F(MpMessagesTest, PerPlayerCopiesGoToEveryCharacterWithThePlayerAsTarget) {
  Player(1000, 5001);
  Player(1001, 5002);
  Player(1002, 0);
  std::vector<uint8_t> payload(16, 0);
  payload[12] = 1;
  Receive(32781, 1001, 1, payload);
  std::vector<RoutedCopy> got = Copies(32781);
  ASSERT_EQ(got.size(), 2u);
  uint32_t seen = 0;
  for (const RoutedCopy& r : got) {
    EXPECT_EQ(r.flags & 3u, 3u);
    if (r.destination == 5001) seen |= r.target == 1000 ? 1u : 0u;
    if (r.destination == 5002) seen |= r.target == 1001 ? 2u : 0u;
  }
  EXPECT_EQ(seen, 3u);
  routes.copies.clear();
  payload[12] = 0;
  Receive(32781, 1001, 1, payload);
  got = Copies(32781);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].destination, uint32_t(kNetDestBroadcast));
}

TEST_F(MpMessagesTest, RestartAndQuitRequests) {
  GameFlowVars& v = GameFlow_Vars();
  // Reason 3 means nothing.
  Receive(32866, 1000, -1, {3});
  EXPECT_EQ(v.state.requested, kGameStateNone);
  // The host asks itself to quit: at once.
  Receive(32866, 1000, -1, {2});
  EXPECT_EQ(v.state.requested, kGameStateLeave);
  // The partner asks for a restart: the host user's box, no state change.
  v.state.requested = kGameStateNone;
  Receive(32866, 1001, 1, {1});
  EXPECT_EQ(v.state.requested, kGameStateNone);
  ASSERT_EQ(gui.pushed.size(), 1u);
  EXPECT_EQ(gui.pushed[0], 1);
  // The host's own restart from the checkpoint.
  Receive(32866, 1000, -1, {1});
  EXPECT_EQ(v.state.requested, kGameStateRestartBegin);
  EXPECT_EQ(v.restoreFromCheckpoint, 1);
  EXPECT_EQ(v.restartFromStart, 0);
}

TEST_F(MpMessagesTest, RepliesGoBackToTheAskerOrEndTheGame) {
  // Declined, about the host's own request: back to the partner.
  Receive(32867, 1000, -1, {0, 0});
  std::vector<RoutedCopy> got = Copies(32867);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].destination, 1001u);
  EXPECT_EQ(got[0].target, 0u);
  // Declined by the partner about its own: to the host's player.
  routes.copies.clear();
  Receive(32867, 1001, 1, {0, 0});
  got = Copies(32867);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].destination, 1000u);
  // Accepted quit: 32870 to every manager.
  Receive(32867, 1001, 1, {2, 1});
  got = Copies(32870);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].destination, uint32_t(kNetDestBroadcast));
  EXPECT_EQ(MpGame_RestartRequest().Requester, 999u);
}

TEST_F(MpMessagesTest, CoopResumesOnlyWhenEveryPlayerAgreed) {
  PlayerInfoEntity* a = Player(1000);
  PlayerInfoEntity* b = Player(1001);
  Receive(32868, 1000, -1);
  Receive(32868, 1001, 1);
  EXPECT_EQ(a->pauseRequest + b->pauseRequest, 2);
  Receive(32869, 1000, -1);
  EXPECT_EQ(a->pauseRequest + b->pauseRequest, 2);
  // A forced pause waits while anybody is paused.
  Receive(32820, 0, 1, U32(7));
  EXPECT_EQ(MpHostPlayer_Find(1000), nullptr);
  Receive(32869, 1001, 1);
  EXPECT_EQ(a->pauseRequest + b->pauseRequest, 0);
  EXPECT_EQ(a->resumeRequest + b->resumeRequest, 0);
  Receive(32820, 0, 1, U32(7));
  EXPECT_EQ(a->pauseRequest + b->pauseRequest, 2);
  ASSERT_NE(MpHostPlayer_Find(1001), nullptr);
  EXPECT_EQ(MpHostPlayer_Find(1001)->PauseReason, 7u);
}

TEST_F(MpMessagesTest, LoadoutIsStoredAndSpawnsByItsByteOutsideAdversarialGames) {
  Player(1001);
  Receive(32879, 1001, 1, LoadoutBody(1001, 2, 1));
  EXPECT_TRUE(Spawns().empty());
  const MpHostPlayer* h = MpHostPlayer_Find(1001);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Loadout.Valid, 1);
  EXPECT_EQ(h->Loadout.Choices[5], 600u);
  ASSERT_EQ(h->Loadout.ItemIds.size(), 2u);
  EXPECT_EQ(h->Loadout.ItemQuantities[1], 2u);
  EXPECT_EQ(h->PeerWords[3], 43u);
  Receive(32879, 1001, 1, LoadoutBody(1001, 0, 0));
  ASSERT_EQ(Spawns().size(), 1u);
  EXPECT_EQ(Spawns()[0].player, 1001u);
  // Adversarial games wait for the respawn request.
  SetType(4);
  Receive(32879, 1001, 1, LoadoutBody(1001, 0, 0));
  EXPECT_EQ(Spawns().size(), 1u);
}

TEST_F(MpMessagesTest, LoadoutItemCountIsBoundedByThePayload) {
  Player(1001);
  std::vector<uint8_t> b = LoadoutBody(1001, 1, 1);
  // The count claims far more items than the stream holds.
  const uint32_t huge = 0x40000000u;
  std::memcpy(b.data() + 28, &huge, 4);
  uint8_t spawn = 9;
  EXPECT_FALSE(MpGame_ReadLoadout(b.data(), uint32_t(b.size()), &spawn));
  EXPECT_EQ(spawn, 0);
  EXPECT_TRUE(MpHostPlayer_Find(1001) == nullptr || !MpHostPlayer_Find(1001)->Loadout.Valid);
  // No entity for the named player: nothing stored.
  b = LoadoutBody(1005, 0, 0);
  EXPECT_FALSE(MpGame_ReadLoadout(b.data(), uint32_t(b.size()), &spawn));
}

TEST_F(MpMessagesTest, ReadyPollIsAnsweredOutsideTheLoadingStates) {
  GameFlowVars& v = GameFlow_Vars();
  v.waitForClientReady = 1;
  v.state.current = kGameStateRestartBegin;
  Receive(32917, 0, 1);
  EXPECT_EQ(v.waitForClientReady, 0);
  EXPECT_TRUE(Copies(32918).empty());
  v.state.current = kGameStatePlaying;
  Receive(32917, 0, 1);
  const std::vector<RoutedCopy> got = Copies(32918);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].destination, uint32_t(kNetDestEveryone));
}

TEST_F(MpMessagesTest, RequestsNotFromTheirPlayersMachineAreRefused) {
  Player(1000);
  Player(1001);
  Player(1002);
  struct Case {
    uint16_t type;
    uint32_t target;
    int32_t machine;
    std::vector<uint8_t> payload;
  } cases[] = {
      {32833, 1002, 1, {1, 1}},            // another machine's player respawned
      {32868, 1002, 1, {}},                // paused
      {32871, 1000, 2, {0x80}},            // moved to another team
      {32866, 1000, 1, {2}},               // the host's own player quit
      {32774, 0, 1, std::vector<uint8_t>(16, 0)},  // the match ended by a client
      {159, 0, 1, U32(1002)},              // a player removed by a client
      {158, 0, 1, U32(1002)},              // another's ready report
      {32879, 1001, 1, LoadoutBody(1002, 0, 0)},  // a loadout naming another player
      {32867, 1000, 2, {0, 0}},            // a reply from neither host nor partner
  };
  for (const Case& c : cases) {
    routes.copies.clear();
    Printed("");
    Receive(c.type, c.target, c.machine, c.payload);
    EXPECT_TRUE(Printed("message " + std::to_string(c.type) + " from machine " + std::to_string(c.machine) +
                        " refused"))
        << c.type;
    EXPECT_TRUE(routes.copies.empty()) << c.type;
  }
  EXPECT_TRUE(Spawns().empty());
  EXPECT_EQ(PlayerInfoEntity_Find(1002, true)->pauseRequest, 0);
  EXPECT_EQ(GameFlow_Vars().state.requested, kGameStateNone);
}

TEST_F(MpMessagesTest, ShortPayloadsAreDropped) {
  Player(1001);
  struct Case {
    uint16_t type;
    uint32_t size;
  } cases[] = {{32820, 3}, {32833, 1}, {32861, 87}, {32878, 35}, {32781, 12}, {32867, 1}, {158, 3}};
  for (const Case& c : cases) {
    routes.copies.clear();
    Printed("");
    Receive(c.type, 1001, 1, std::vector<uint8_t>(c.size, 1));
    EXPECT_TRUE(Printed("message " + std::to_string(c.type) + " of " + std::to_string(c.size) + " bytes")) << c.type;
    EXPECT_TRUE(routes.copies.empty()) << c.type;
  }
  EXPECT_TRUE(Spawns().empty());
  EXPECT_EQ(PlayerInfoEntity_Find(1001, true)->pauseRequest, 0);
  // The packed area damage (a shell's burst) is shorter than the raw form's
  // 88 bytes: its own decoder reads it.
  Printed("");
  Receive(32862, 1001, 1, std::vector<uint8_t>(26, 1));
  EXPECT_FALSE(Printed("message 32862 of 26 bytes"));
}

// Another machine's force byte counts only for the replacement soldier of
// a granted team change.
TEST_F(MpMessagesTest, RespawnRequestSpawnsWithItsForceByteAfterATeamChange) {
  Player(1001);
  MpHostPlayer_Get(1001)->TeamChanged = 1;
  Receive(32833, 1001, 1, {1, 1});
  Receive(32833, 1001, 1, {0, 1});
  MpHostPlayer_Get(1001)->TeamChanged = 0;
  Receive(32833, 1001, 1, {1, 1});
  ASSERT_EQ(Spawns().size(), 3u);
  EXPECT_TRUE(Spawns()[0].force);
  EXPECT_FALSE(Spawns()[1].force);
  EXPECT_FALSE(Spawns()[2].force);
  EXPECT_TRUE(Printed("respawn of player 1001 from machine 1 taken without force"));
  // No entity, no spawn.
  Receive(32833, 1002, 2, {1, 0});
  EXPECT_EQ(Spawns().size(), 3u);
}

TEST(MpTeamsTest, NextTeam) {
  struct Case {
    uint8_t request;
    uint32_t current, teams;
    bool ok;
    uint32_t team;
  } cases[] = {
      {0x80, 1, 2, true, 0},  // next of two: 1 -> 0
      {0xFF, 0, 2, true, 1},
      {1, 0, 2, true, 1},     // a named team
      {2, 0, 2, false, 0},    // no such team
      {0x80, 0, 1, true, 0},  // one team counts as none
      {1, 3, 2, true, 3},     // the current team is not a team of the game
  };
  for (const Case& c : cases) {
    uint32_t team = 99;
    EXPECT_EQ(MpTeams_NextTeam(c.request, c.current, c.teams, &team), c.ok) << int(c.request);
    if (c.ok) {
      EXPECT_EQ(team, c.team) << int(c.request);
    }
  }
}

}  // namespace
