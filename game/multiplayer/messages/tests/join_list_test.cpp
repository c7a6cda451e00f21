// The join list on a fake clock: the entries' states, the start one second
// after the last world state in a networked game, the adversarial start
// at once with a warm-up, the deferred spawn of joiners and the kick of a
// player who never appears.
#include <algorithm>
#include <cstring>

#include "foundation/time/clock.h"
#include "entity/core/state_transfer.h"
#include "game/entities/players/player_info.h"
#include "game/flow/game_flow.h"
#include "game/multiplayer/base/server_settings.h"
#include "game/multiplayer/messages/join_list.h"
#include "game/multiplayer/messages/tests/mp_messages_test_support.h"
#include "network/base/net_game.h"

namespace {

std::vector<uint8_t> Ready(uint32_t id) {
  std::vector<uint8_t> b(8, 0);
  std::memcpy(b.data(), &id, 4);
  return b;
}
float StartTimeOf(const RoutedCopy& c) {
  float t = 0;
  if (c.payload.size() >= 4) std::memcpy(&t, c.payload.data(), 4);
  return t;
}

class JoinListTest : public MpMessagesTest {
 protected:
  void SetUp() override {
    MpMessagesTest::SetUp();
    lobby.ids = {1000, 1001};
    Player(1000);
    Player(1001);
  }
  // Frames of the update until the start time went out (at most `most`).
  int FramesToStart(int most) {
    for (int i = 1; i <= most; ++i) {
      Frame();
      JoinList_Update();
      if (!Copies(32865).empty()) return i;
    }
    return -1;
  }
};

TEST_F(JoinListTest, CoopStartsOneSecondAfterTheLastWorldState) {
  JoinList_Build();
  ASSERT_EQ(JoinList_Get().count, 2u);
  JoinList_Update();
  // The host's own player is ready as soon as its world is; the joiner
  // waits for its transfer.
  EXPECT_EQ(JoinList_Find(1000)->State, 3u);
  EXPECT_EQ(JoinList_Find(1001)->State, 1u);
  EXPECT_TRUE(NetGame_AwaitsState(1001));
  JoinList_OnPlayerSynced(1001);
  EXPECT_EQ(JoinList_Find(1001)->State, 2u);
  const std::vector<RoutedCopy> go = Copies(32832);
  ASSERT_FALSE(go.empty());
  EXPECT_EQ(go.back().destination, uint32_t(kNetDestPlayerMachine));
  EXPECT_EQ(go.back().target, 1001u);
  Receive(158, 0, 1, Ready(1001));
  EXPECT_EQ(JoinList_Find(1001)->State, 3u);
  // 1.0 s of 0.125 s frames: the eighth frame starts play.
  EXPECT_EQ(FramesToStart(20), 8);
  const std::vector<RoutedCopy> start = Copies(32865);
  ASSERT_EQ(start.size(), 2u);
  EXPECT_EQ(StartTimeOf(start[0]), StartTimeOf(start[1]));
  EXPECT_FLOAT_EQ(StartTimeOf(start[0]), GameClock_Time());
  EXPECT_EQ(JoinList_Get().count, 0u);
  EXPECT_FALSE(NetGame_AwaitsState(1001));
}

// In co-op the host binds each player's soldier as it hands his world over
// (the level's soldier placed as his, or a new one): the world the partner
// is sent then holds the body he binds. A player who already plays one
// gets none, and nobody gets a second.
TEST_F(JoinListTest, CoopPlayersWithoutASoldierGetOneAtTheHandOver) {
  Player(1002, 6100);
  lobby.ids = {1000, 1001, 1002};
  JoinList_Build();
  JoinList_Update();
  std::vector<uint32_t> spawned;
  for (const SpawnCall& c : Spawns()) {
    EXPECT_FALSE(c.force);
    spawned.push_back(c.player);
  }
  std::sort(spawned.begin(), spawned.end());
  EXPECT_EQ(spawned, (std::vector<uint32_t>{1000, 1001}));
  EXPECT_EQ(JoinList_Find(1001)->State, 1u);
  Frame();
  JoinList_Update();
  EXPECT_EQ(Spawns().size(), 2u);
}

TEST_F(JoinListTest, ReadyFromAnUnknownPlayerChangesNothing) {
  JoinList_Build();
  Receive(158, 0, -1, Ready(1000));
  EXPECT_EQ(JoinList_Find(1000)->State, 3u);
  EXPECT_EQ(JoinList_Find(1001)->State, 0u);
  Receive(158, 0, -1, Ready(1003));
  EXPECT_EQ(JoinList_Get().count, 2u);
  EXPECT_EQ(JoinList_Find(1003), nullptr);
  EXPECT_EQ(JoinList_Find(1001)->State, 0u);
}

TEST_F(JoinListTest, AdversarialStartsAtOnceWithTheWarmupAndLaterPlayersShareIt) {
  SetType(4);
  ServerSettings_Active()->WarmupTimeSecs = 10;
  GameFlow_Vars().state.current = kGameStateHostWait;
  JoinList_Build();
  const float fixedAt = GameClock_Time() + 0.125f;
  Frame();
  JoinList_Update();
  // Nobody was ready: the time is fixed, nothing sent yet.
  EXPECT_EQ(JoinStart_Get().StartReached, 1);
  EXPECT_TRUE(Copies(32865).empty());
  const float start = JoinStart_Get().StartTime;
  EXPECT_FLOAT_EQ(start, fixedAt + 10.0f);
  // Before play the joiners wait in state 0.
  Frame();
  JoinList_Update();
  EXPECT_EQ(JoinList_Find(1001)->State, 0u);
  EXPECT_TRUE(Spawns().empty());
  // In play: seen once, then spawned and handed over a frame later.
  GameFlow_Vars().state.current = kGameStatePlaying;
  JoinList_Update();
  EXPECT_EQ(JoinList_Find(1001)->Deferred, 1);
  EXPECT_TRUE(Spawns().empty());
  Frame();
  JoinList_Update();
  ASSERT_EQ(Spawns().size(), 2u);
  EXPECT_FALSE(Spawns()[0].force);
  EXPECT_EQ(JoinList_Find(1001)->State, 1u);
  JoinList_OnPlayerSynced(1001);
  Receive(158, 0, 1, Ready(1001));
  for (int i = 0; i < 40; ++i) {
    Frame();
    JoinList_Update();
  }
  std::vector<RoutedCopy> sent = Copies(32865);
  ASSERT_EQ(sent.size(), 2u);
  for (const RoutedCopy& c : sent) EXPECT_FLOAT_EQ(StartTimeOf(c), start);
}

TEST_F(JoinListTest, AdversarialPlayerWhoNeverAppearsIsKickedAfter180Seconds) {
  SetType(4);
  lobby.ids = {1000, 1001, 1002};
  JoinList_Build();
  // 180 s of frames: not yet.
  for (int i = 0; i < 1440; ++i) {
    Frame();
    JoinList_Update();
  }
  ASSERT_NE(JoinList_Find(1002), nullptr);
  Frame();
  JoinList_Update();
  // The kick's 159 went to the player's machine and took the entry away.
  EXPECT_EQ(JoinList_Find(1002), nullptr);
  bool toMachine = false;
  for (const RoutedCopy& c : Copies(159)) toMachine = toMachine || c.machine == 2;
  EXPECT_TRUE(toMachine);
}

// A lobby's members join the network game before the level exists: the
// host's first step gives each of them its player's info, so in play the
// member is spawned and handed over like one who joins later.
TEST_F(JoinListTest, LobbyMemberWhoJoinedBeforeTheLevelIsSpawnedInPlay) {
  SetType(4);
  lobby.ids = {1000, 1001, 1002};
  ASSERT_EQ(PlayerInfoEntity_Find(1002, true), nullptr);
  JoinList_HostStep();
  PlayerInfoEntity* made = PlayerInfoEntity_Find(1002, true);
  ASSERT_NE(made, nullptr);
  players.push_back(made);
  for (int i = 0; i < 2; ++i) {
    Frame();
    JoinList_HostStep();
  }
  ASSERT_NE(JoinList_Find(1002), nullptr);
  EXPECT_EQ(JoinList_Find(1002)->State, 1u);
  bool spawned = false;
  for (const SpawnCall& c : Spawns()) spawned = spawned || c.player == 1002;
  EXPECT_TRUE(spawned);
}

// A player who joins a game already in play is told of the players there
// (their announcements, each sent to its machine alone and reliably); the
// transfer then counts its world as delivered. The host's own player is
// told nothing: its machine holds the world.
TEST_F(JoinListTest, AJoinerOfAGameInPlayIsToldOfThePlayersAlreadyThere) {
  SetType(4);
  struct WorldHooks {
    WorldHooks() { StateTransfer_InstallHooks(); }
    ~WorldHooks() { NetWorldTransferHooks_Install(nullptr, nullptr); }
  } hooks;
  Player(1002);
  PlayerInfoEntity* asleep = Player(1003);
  asleep->ownState = 0;
  ASSERT_TRUE(JoinList_Add(1002));
  JoinList_HandOver(1002);
  NetGame_UpdateStateTransfers();
  std::vector<uint32_t> told;
  for (const RoutedCopy& c : Copies(153)) {
    EXPECT_EQ(c.machine, 2) << "announcement of " << c.target;
    EXPECT_NE(c.flags & kNetMessageReliable, 0u);
    EXPECT_EQ(c.payload.size(), size_t(kPlayerInfoAnnounceBytes));
    told.push_back(c.target);
  }
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, (std::vector<uint32_t>{1000, 1001, 1002}));
  ASSERT_NE(JoinList_Find(1002), nullptr);
  EXPECT_EQ(JoinList_Find(1002)->State, 2u);
  routes.copies.clear();
  NetGame_AnnounceWorldToPlayer(1000);
  EXPECT_TRUE(Copies(153).empty());
}

}  // namespace
