#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "animation/services/engine_entity_service.h"
#include "foundation/events/callback_tree.h"
#include "foundation/time/clock.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "network/base/net_game.h"
#include "network/contact_effects/contact_effect.h"
#include "network/contact_effects/contact_snapshot.h"
#include "network/base/net_message.h"
#include "network/game/net_game_connections.h"
#include "network/transport/net_connection_game.h"
#include "network/replication/net_msg_table.h"
#include "network/replication/net_system_dispatch.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"

namespace {

std::vector<uint16_t> g_gameHook;
bool GameHook(NetMessage* m) {
  g_gameHook.push_back(m->type);
  return true;
}

class MixAudio : public AudioAnswers {
 public:
  void SoundMix_Activate(uint32_t hash, float fade) override { calls.push_back({90, hash, fade}); }
  void SoundMix_Deactivate(uint32_t hash, float fade) override { calls.push_back({91, hash, fade}); }
  struct Call {
    uint32_t type, hash;
    float fade;
  };
  std::vector<Call> calls;
};

class AchievementRecorder : public GameMultiplayerAnswers {
 public:
  void AchievementEvent_Dispatch(uint32_t eventId, int32_t index, float) override {
    events.push_back({eventId, index});
  }
  std::vector<std::pair<uint32_t, int32_t>> events;
};

int g_callbackRuns = 0;
void CountRun(void*) { ++g_callbackRuns; }

constexpr uint32_t kHost = 1000;

class NetSystemDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetMsgDescTable_Install();
    AudioAnswers_Install(&audio_);
    GameMultiplayerAnswers_Install(&mp_);
    g_gameHook.clear();
    g_callbackRuns = 0;
    callback_ = CallbackTree_Add(&CountRun, nullptr);
  }
  void TearDown() override {
    // What the hostile snapshots started.
    TimedContacts_ClearAll();
    ContactSnapshot_SetLatestTime(0.0f);
    NetGameConnections_Game()->disconnectReason = 0;
    NetGameConnections_Game()->established = false;
    if (NetGame_Get()) NetGame_End();
    AudioAnswers_Install(nullptr);
    GameMultiplayerAnswers_Install(nullptr);
    CallbackTree_Remove(callback_);
    NetMsgDescTable_Uninstall();
    GameClock_SetTime(time_);
  }
  void Begin(bool host) {
    NetGameSetup setup;
    setup.networked = true;
    setup.host = host;
    ASSERT_TRUE(NetGame_BeginWith(setup, &GameHook));
    NetGame_Get()->hostPlayerId = host ? NetGame_Get()->localPlayerId : kHost;
    if (!host) NetGame_Get()->localPlayerId = 1003;
  }
  // A message as it arrives: from the host unless told otherwise.
  bool Dispatch(uint16_t type, const void* payload, uint32_t length, uint32_t sender = kHost, float time = 0.0f) {
    NetMessage m{};
    m.destination = kNetDestSystem;
    m.type = type;
    m.payload = const_cast<void*>(payload);
    m.payloadLength = length;
    m.sender = sender;
    m.time = time;
    return NetSystem_Dispatch(&m);
  }
  MixAudio audio_;
  AchievementRecorder mp_;
  uint32_t callback_ = 0;
  float time_ = GameClock_Time();
};

// Fixed rows: exact payloads act, shorter ones are dropped.
TEST_F(NetSystemDispatchTest, FixedRowsTakeExactPayloadsAndDropShortOnes) {
  Begin(false);
  uint32_t words[4] = {0x1234, 0, 7, 3};
  const float fade = 0.5f;
  std::memcpy(&words[1], &fade, 4);
  struct Row {
    uint16_t type;
    uint32_t need;
  } rows[] = {{90, 8}, {91, 8}, {140, 8}, {157, 4}, {39, 12}, {159, 8}};
  for (const Row& row : rows) {
    const size_t calls = audio_.calls.size();
    const uint32_t player = NetGame_LocalPlayerId();
    const size_t events = mp_.events.size();
    EXPECT_FALSE(Dispatch(row.type, words, row.need - 1)) << row.type;
    EXPECT_EQ(audio_.calls.size(), calls) << row.type;
    EXPECT_EQ(NetGame_LocalPlayerId(), player) << row.type;
    EXPECT_EQ(NetGame_DisconnectReason(), 0u) << row.type;
    EXPECT_EQ(mp_.events.size(), events) << row.type;
    Dispatch(row.type, words, row.need);
  }
  ASSERT_EQ(mp_.events.size(), 1u);
  EXPECT_EQ(mp_.events[0].first, 0x1234u);
  EXPECT_EQ(uint32_t(mp_.events[0].second), words[1]);
  EXPECT_TRUE(Dispatch(177, nullptr, 0));
  EXPECT_EQ(g_callbackRuns, 1);
  ASSERT_EQ(audio_.calls.size(), 2u);
  EXPECT_EQ(audio_.calls[0].type, 90u);
  EXPECT_EQ(audio_.calls[1].type, 91u);
  EXPECT_EQ(audio_.calls[1].hash, 0x1234u);
  EXPECT_FLOAT_EQ(audio_.calls[1].fade, 0.5f);
  EXPECT_EQ(NetGame_LocalPlayerId(), 0x1234u);
  EXPECT_EQ(NetGame_DisconnectReason(), words[1]);
  EXPECT_TRUE(g_gameHook.empty()) << "the dispatcher's own rows never reach the game";
}

// 169 does nothing; 38, 213 and the game's types go to the game's hook.
TEST_F(NetSystemDispatchTest, UnknownTypesGoToTheGameHook) {
  Begin(true);
  EXPECT_FALSE(Dispatch(169, nullptr, 0, kNetMachineLocal));
  for (uint16_t type : {uint16_t(38), uint16_t(213), uint16_t(118), uint16_t(32865)})
    EXPECT_TRUE(Dispatch(type, nullptr, 0, kNetMachineLocal)) << type;
  EXPECT_EQ(g_gameHook, (std::vector<uint16_t>{38, 213, 118, 32865}));
  NetGame_End();
  EXPECT_FALSE(Dispatch(213, nullptr, 0, kNetMachineLocal)) << "without a game they are dropped";
}

// The welcome: the clock jumps to the host's, the player id is taken; a
// kick leaves its reason.
TEST_F(NetSystemDispatchTest, WelcomeTakesTheHostsClockAndKickItsReason) {
  Begin(false);
  GameClock_SetTime(3.0f);
  NetGameConnections_Game()->established = true;
  const uint32_t player[1] = {1005};
  ASSERT_TRUE(Dispatch(157, player, 4, kHost, 123.5f));
  EXPECT_FLOAT_EQ(GameClock_Time(), 123.5f);
  EXPECT_FLOAT_EQ(SyncClock_Get().value, 123.5f);
  EXPECT_FLOAT_EQ(SyncClock_Get().window[kSyncClockWindow - 1], 123.5f);
  EXPECT_EQ(NetGame_LocalPlayerId(), 1005u);
  EXPECT_TRUE(NetGame_Get()->welcomed);
  EXPECT_TRUE(NetGame_Get()->clockSynchronised);
  const uint32_t kick[2] = {1005, 3};
  ASSERT_TRUE(Dispatch(159, kick, 8));
  EXPECT_EQ(NetGame_DisconnectReason(), 3u);
  EXPECT_FALSE(NetGame_Established());
}

// A level load re-initialises the frame clock. In a networked game the game
// time is the one the peers stamp their messages with: a member that took
// the host's clock, and the host itself, keep their game time over the load
// (a member whose clock ran 18 s ahead of the host's dropped every later
// move and the death of its copy of the host's soldier). A game of this
// machine alone, or none, starts its level at 0 as before.
TEST_F(NetSystemDispatchTest, TheGameTimeOfANetworkedGameOutlastsALevelLoad) {
  for (const bool host : {false, true}) {
    Begin(host);
    if (host) {
      GameClock_SetTime(40.0f);
      SyncClock_AddSample(40.0f, true);
    } else {
      NetGameConnections_Game()->established = true;
      const uint32_t player[1] = {1005};
      ASSERT_TRUE(Dispatch(157, player, 4, kHost, 123.5f));
    }
    const float kept = host ? 40.0f : 123.5f;
    Time_Init();
    EXPECT_FLOAT_EQ(GameClock_Time(), kept) << (host ? "host" : "member");
    EXPECT_FLOAT_EQ(SyncClock_Get().value, kept) << (host ? "host" : "member");
    NetGame_End();
    Time_Init();
    EXPECT_FLOAT_EQ(GameClock_Time(), 0.0f) << "the game ended: the clock starts again";
  }
  ASSERT_TRUE(NetGame_Begin(&GameHook));
  GameClock_SetTime(9.0f);
  Time_Init();
  EXPECT_FLOAT_EQ(GameClock_Time(), 0.0f) << "a game of this machine alone shares no clock";
}

// Senders: on the host a client's welcome, bundle or preset is refused and
// a client's sound mix too; a client refuses them from anyone but its host.
TEST_F(NetSystemDispatchTest, SendersAreChecked) {
  const uint32_t words[3] = {1005, 0, 0};
  Begin(true);
  const float before = GameClock_Time();
  for (uint16_t type : {uint16_t(39), uint16_t(157), uint16_t(155), uint16_t(204), uint16_t(205), uint16_t(90)}) {
    EXPECT_FALSE(Dispatch(type, words, 12, 1001, 50.0f)) << type;
  }
  EXPECT_FLOAT_EQ(GameClock_Time(), before);
  EXPECT_NE(NetGame_LocalPlayerId(), 1005u);
  EXPECT_TRUE(audio_.calls.empty());
  // An achievement event or a callback run from a client is refused; the
  // host's own forward of them (machine 0) acts.
  EXPECT_FALSE(Dispatch(140, words, 8, 1001));
  EXPECT_FALSE(Dispatch(177, nullptr, 0, 1001));
  EXPECT_TRUE(mp_.events.empty());
  EXPECT_EQ(g_callbackRuns, 0);
  EXPECT_TRUE(Dispatch(140, words, 8, 0));
  EXPECT_TRUE(Dispatch(177, nullptr, 0, 0));
  EXPECT_EQ(mp_.events.size(), 1u);
  EXPECT_EQ(g_callbackRuns, 1);
  // The host's own mix request acts.
  EXPECT_TRUE(Dispatch(90, words, 8, kNetMachineLocal));
  EXPECT_EQ(audio_.calls.size(), 1u);
  NetGame_End();
  Begin(false);
  const uint32_t kick[2] = {1003, 4};
  EXPECT_FALSE(Dispatch(159, kick, 8, 1001));
  EXPECT_EQ(NetGame_DisconnectReason(), 0u);
  EXPECT_FALSE(Dispatch(140, words, 8, 1001));
  EXPECT_FALSE(Dispatch(177, nullptr, 0, 0)) << "machine 0 speaks for a client's host only on the host";
  EXPECT_EQ(mp_.events.size(), 1u);
  EXPECT_EQ(g_callbackRuns, 1);
}

// Any type, sender and payload: nothing breaks.
TEST_F(NetSystemDispatchTest, HostilePayloadsAreSafe) {
  std::mt19937 rng(205);
  std::vector<uint8_t> bytes(300);
  for (int host = 0; host < 2; ++host) {
    Begin(host == 1);
    for (int i = 0; i < 2000; ++i) {
      for (uint8_t& b : bytes) b = uint8_t(rng());
      const uint16_t types[] = {39, 90, 91, 140, 155, 157, 159, 169, 177, 204, 205, 213};
      const uint16_t type = (i & 1) ? types[rng() % 12] : uint16_t(rng() % 260);
      if (type == 212) continue;  // a movie: the game's own
      const uint32_t sender = (rng() & 1) ? kHost : uint32_t(rng());
      Dispatch(type, (rng() % 8) ? bytes.data() : nullptr, uint32_t(rng() % bytes.size()), sender, float(rng() % 100));
    }
    NetGame_End();
  }
}

// What members send to the server that the server itself acts on.
class ActionKeys : public EngineEntityService {
 public:
  void ActionTrigger_FireByKey(uint32_t key) override { keys.push_back(key); }
  std::vector<uint32_t> keys;
};
class MusicGraphs : public MusicService {
 public:
  void Music_SelectGraph(uint32_t graph) override { graphs.push_back(graph); }
  std::vector<uint32_t> graphs;
};

std::vector<uint16_t> g_serverRules;
bool ServerRules(NetMessage* m) {
  g_serverRules.push_back(m->type);
  return true;
}

TEST_F(NetSystemDispatchTest, TheServerActsOnActionKeysAndMusicRequestsFromItsMembers) {
  ActionKeys keys;
  MusicGraphs music;
  EngineEntityService_Install(&keys);
  MusicService_Install(&music);
  NetSystem_Install();
  Begin(true);
  NetGame_SetServerHandlers(&ServerRules, nullptr);
  g_serverRules.clear();
  struct Case {
    uint16_t type;
    uint32_t length;
    uint32_t value;
    size_t keys, graphs, rules;
  };
  const Case cases[] = {
      {214, 4, 0xCAFE, 1, 0, 0},  // a member's action key fires here
      {214, 0, 0, 1, 0, 0},       // nothing to fire
      {134, 4, 7, 1, 1, 0},       // the music's state request
      {134, 3, 8, 1, 1, 0},       // short: dropped
      {117, 2, 0, 1, 1, 0},       // an area request too short for its fields
      {150, 4, 1, 1, 1, 1},       // the rest goes to the rules
  };
  for (const Case& c : cases) {
    uint32_t payload = c.value;
    NetMessage* m = NetMessage_Alloc(c.type, c.length, 0, c.length ? &payload : nullptr);
    ASSERT_NE(m, nullptr);
    m->destination = kNetDestServer;
    m->sender = 1;  // a client's machine
    NetMessage_Route(m, true, false);
    EXPECT_EQ(keys.keys.size(), c.keys) << c.type << "/" << c.length;
    EXPECT_EQ(music.graphs.size(), c.graphs) << c.type << "/" << c.length;
    EXPECT_EQ(g_serverRules.size(), c.rules) << c.type << "/" << c.length;
  }
  EXPECT_EQ(keys.keys[0], 0xCAFEu);
  EXPECT_EQ(music.graphs[0], 7u);
  NetGame_SetServerHandlers(nullptr, nullptr);
  NetSystem_Uninstall();
  MusicService_Install(nullptr);
  EngineEntityService_Install(nullptr);
}

}  // namespace
