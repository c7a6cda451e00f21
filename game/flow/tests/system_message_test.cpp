// The game's system-message hook: who may send what, payloads read by
// length, the level end, the host's start and the spawn records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation/services/camera_service.h"
#include "animation/services/game_entities_contacts.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "game/flow/checkpoint.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/system_message.h"
#include "game/flow/tests/flow_test_support.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"

// Sits at the origin with no rotation, so a spawn record's x value is also its distance from the
// camera. The tests switch inView by hand, and starts and stops by source share one list so that
// their order can be compared too.
class SysMsgTestCamera : public CameraService {
 public:
  bool CurrentCameraTransform(Vec3* position, Matrix3* orientation) override {
    *position = Vec3{0, 0, 0};
    *orientation = Matrix3_Identity();
    return true;
  }
  bool Camera_SphereInFrustum(const Vec3&, float) override { return inView; }
  void CameraShake_StartAt(uint32_t key, const Vec3&) override { shakes.push_back(key); }
  int32_t CameraShake_StartFor(uint32_t key, uint32_t source) override {
    sourced.push_back("start " + std::to_string(key) + " at " + std::to_string(source));
    return 0;
  }
  void CameraShake_StopBySource(uint32_t source) override { sourced.push_back("stop " + std::to_string(source)); }
  bool inView = false;
  std::vector<uint32_t> shakes;
  std::vector<std::string> sourced;
};

class SysMsgTestEffects : public RenderEffectsAnswers {
 public:
  // Any key but 0 counts as registered, and in one category only. Key 77 in the spawn test is
  // therefore found and key 0 is not.
  bool RegistryHasEntry(uint32_t category, uint32_t key) override { return category == 0x9372777F && key != 0; }
  // The player teleports handed on.
  void PlayerTeleport_HandleMessage(const NetMessage* m) override { teleportLengths.push_back(m->payloadLength); }
  std::vector<uint32_t> teleportLengths;
};

class SysMsgTestEntities : public GameEntitiesContacts {
 public:
  // Keeps only the last spawn's velocity, kind and bone, next to a count of all spawns. A test
  // that needs a fresh count sets spawned back to 0 itself.
  void TimedPhysObject_SpawnAt(const Vec3&, const Vec3& velocity, const Vec3&, uint32_t, uint32_t, uint32_t, uint32_t,
                               uint32_t, uint32_t kind, int32_t bone, bool) override {
    ++spawned;
    lastDirection = velocity;
    lastB = int32_t(kind);
    lastC = bone;
  }
  int spawned = 0;
  Vec3 lastDirection{0, 0, 0};
  int32_t lastB = 0, lastC = 0;
};

// Records each end type handed to multiplayer. An empty list means that the level end was kept
// from it.
class SysMsgTestMp : public GameMultiplayerAnswers {
 public:
  void SetEndType(uint32_t t) override { endTypes.push_back(t); }
  std::vector<uint32_t> endTypes;
};

// Installs the system-message hook on top of the base fixture and puts recording receivers behind
// it. Tests then either call the hook directly through Handle or route an allocated message
// through the network game.
class SystemMessageTest : public GameFlowTestBase {
 protected:
  void SetUp() override {
    GameFlowTestBase::SetUp();
    GameSystemMessage_Install();
    // A fatal failure here keeps the test body from running, so no test reports wrong results for
    // a hook that is not there.
    ASSERT_TRUE(GameSystemMessage_Installed());
    CameraService_Install(&camera);
    RenderEffectsAnswers_Install(&effects);
    GameEntitiesContacts_Install(&entities);
    GameMultiplayerAnswers_Install(&mp);
  }
  // Builds a message from this machine to the system unless a sender is given. The payload is
  // pointed at, not copied, so the caller's buffer has to outlive the handling. Everything not set
  // here stays zero, the target included.
  static NetMessage Message(uint16_t type, const void* payload, uint32_t size, uint32_t sender = kNetMachineLocal) {
    NetMessage m{};
    m.destination = kNetDestSystem;
    m.type = type;
    m.payload = const_cast<void*>(payload);
    // The length field has 16 bits, so a size above 65535 would wrap; the payloads here are at
    // most 76 bytes.
    m.payloadLength = uint16_t(size);
    m.sender = sender;
    // A fixed time that the tests look for again as the level's end time, the game clock and the
    // level timer's fallback.
    m.time = 12.5f;
    return m;
  }
  static bool Handle(uint16_t type, const void* payload, uint32_t size, uint32_t sender = kNetMachineLocal) {
    NetMessage m = Message(type, payload, size, sender);
    return GameSystemMessage_Handle(&m);
  }
  // A spawn record at `distance` units along x with a direction of (0, 3, 4).
  static std::vector<uint8_t> SpawnPayload(uint32_t effectKey, float distance) {
    // Fourteen words, 56 bytes. Word 0 is the effect key and word 13, here 33, comes back as the
    // camera shake's key. Words 1 to 6 are only placeholders for the floats copied over them
    // below.
    const uint32_t w[14] = {effectKey, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 0, 22, 33};
    std::vector<uint8_t> p(sizeof(w));
    std::memcpy(p.data(), w, sizeof(w));
    const float f[6] = {distance, 0.0f, 0.0f, 0.0f, 3.0f, 4.0f};
    // Starts at byte 4, just behind the key: three floats of position, then three of direction.
    // The direction has length 5, so a normalised copy reads (0, 0.6, 0.8).
    std::memcpy(p.data() + 4, f, sizeof(f));
    return p;
  }
  SysMsgTestCamera camera;
  SysMsgTestEffects effects;
  SysMsgTestEntities entities;
  SysMsgTestMp mp;
};

TEST_F(SystemMessageTest, LevelEndInSinglePlayerAndMultiplayer) {
  // Byte 0 is the result, bytes 4 to 7 the value with its lowest byte first (44 33 22 11 reads as
  // 0x11223344), and byte 8 the end type, here 5.
  uint8_t end[16] = {1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 5, 0, 0, 0};
  EXPECT_TRUE(Handle(kGameMsgLevelEnd, end, 16));
  GameFlowVars& v = GameFlow_Vars();
  EXPECT_TRUE(v.levelEndPending);
  EXPECT_EQ(v.levelEnd.result, 1);
  EXPECT_EQ(v.levelEnd.value, 0x11223344u);
  // The end time is the message's own time and not part of the payload.
  EXPECT_FLOAT_EQ(v.endTime, 12.5f);
  EXPECT_TRUE(mp.endTypes.empty());  // single-player keeps the multiplayer end type
  // Cleared by hand, since the flag left by the first message would hide whether the second one
  // set it.
  v.levelEndPending = 0;
  GameType_SetSinglePlayer(false);
  ASSERT_FALSE(GameType_IsSinglePlayer());
  EXPECT_TRUE(Handle(kGameMsgLevelEnd, end, 16));
  ASSERT_EQ(mp.endTypes.size(), 1u);
  EXPECT_EQ(mp.endTypes[0], 5u);
  // Short, or from a machine that does not host: dropped whole.
  v.levelEndPending = 0;
  // One byte less than the record's 16, with the sender still allowed, so the length alone causes
  // the refusal. The next line turns this round: full length, but sent by machine 5.
  EXPECT_FALSE(Handle(kGameMsgLevelEnd, end, 15));
  EXPECT_FALSE(Handle(kGameMsgLevelEnd, end, 16, 5));
  EXPECT_FALSE(v.levelEndPending);
  // Still the one entry from before: a refused message does not hand its end type on either.
  EXPECT_EQ(mp.endTypes.size(), 1u);
}

// An adversarial match's level ends by its rules only (1 to 4); the level's
// own ends (a script's 0, a death notice's 5, co-op's 6, none's 9) change
// nothing there. A co-op game takes them all.
TEST_F(SystemMessageTest, AnAdversarialMatchsLevelEndsByItsRulesOnly) {
  GameFlowVars& v = GameFlow_Vars();
  GameType_SetSinglePlayer(false);
  // Game types 4 and 12 refuse the level's own ends, while type 3 accepts 0 and 5. The four
  // accepted rows for type 4 cover the whole range of rule ends, and 0 and 5 are its nearest
  // neighbours on both sides.
  const struct {
    uint32_t gameType;
    uint8_t endType;
    bool taken;
  } cases[] = {{4, 1, true},  {4, 2, true},  {4, 3, true},  {4, 4, true}, {4, 0, false}, {4, 5, false},
               {4, 6, false}, {4, 9, false}, {12, 0, false}, {3, 0, true}, {3, 5, true}};
  for (const auto& c : cases) {
    GameType_ApplyFlags(c.gameType);
    v.levelEndPending = 0;
    // Starts each row from an empty record, so a result of 1 can only come from this row's message
    // and a refused row has to leave it at 0.
    v.levelEnd = LevelEndRecord{};
    mp.endTypes.clear();
    const uint8_t end[16] = {1, 0, 0, 0, 0, 0, 0, 0, c.endType, 0, 0, 0};
    EXPECT_EQ(Handle(kGameMsgLevelEnd, end, 16), c.taken) << c.gameType << " " << int(c.endType);
    EXPECT_EQ(v.levelEndPending != 0, c.taken) << c.gameType << " " << int(c.endType);
    // The receiver gets exactly the row's end type, once, or nothing at all. The refusal therefore
    // has to come before the end type is handed on.
    EXPECT_EQ(mp.endTypes, c.taken ? std::vector<uint32_t>{c.endType} : std::vector<uint32_t>{});
    EXPECT_EQ(v.levelEnd.result, c.taken ? 1 : 0);
  }
}

// Each of these messages does no more than set or clear a flag that the flow reads later, so the
// test looks at the flags and needs no frames. None of them carries a payload.
TEST_F(SystemMessageTest, HostStartOnlyInStateFiveAndHostOnlyFlags) {
  GameFlowVars& v = GameFlow_Vars();
  // In the join state the host's start has no effect even when it comes from an allowed sender.
  // The same message counts once the state is the client's wait.
  v.state.current = kGameStateJoin;
  Handle(kGameMsgHostStarted, nullptr, 0);
  EXPECT_FALSE(v.hostStarted);
  v.state.current = kGameStateClientWait;
  EXPECT_FALSE(Handle(kGameMsgHostStarted, nullptr, 0, 3));  // not the host
  EXPECT_FALSE(v.hostStarted);
  Handle(kGameMsgHostStarted, nullptr, 0);
  EXPECT_TRUE(v.hostStarted);
  // Both flags are raised first, because a cleared flag proves something only if it was set
  // before.
  v.joinPending = 1;
  v.waitForHostLevel = 1;
  Handle(kGameMsgJoinAnswer, nullptr, 0);
  Handle(kGameMsgHostLevelReady, nullptr, 0);
  EXPECT_FALSE(v.joinPending);
  EXPECT_FALSE(v.waitForHostLevel);
  Handle(kGameMsgCheckpointRequest, nullptr, 0);
  EXPECT_TRUE(Checkpoint_Vars().saveRequested) << "the flag the checkpoint's step reads";
  // Lowered again so that the request does not stay behind in the checkpoint's shared variables.
  Checkpoint_Vars().saveRequested = 0;
  EXPECT_FALSE(Handle(40000, nullptr, 0));  // not a system message of the game
}

// One message feeds two clocks. The synchronised clock takes the message's time, and the level
// timer takes the payload's float or, without a payload, the message's time as well.
TEST_F(SystemMessageTest, TheGameClockTakesTheTimeAndTheLevelTimer) {
  const float timer = 42.0f;
  EXPECT_TRUE(Handle(kGameMsgStartTime, &timer, 4));
  EXPECT_FLOAT_EQ(SyncClock_Get().value, 12.5f);
  EXPECT_FLOAT_EQ(Game_LevelTimerValue(), 42.0f);
  // The length has to be 0 or at least a whole float. Two bytes are refused, and the timer keeps
  // its 42 from the message before.
  EXPECT_FALSE(Handle(kGameMsgStartTime, &timer, 2));  // a word if any
  EXPECT_FLOAT_EQ(Game_LevelTimerValue(), 42.0f);
  // An empty payload is a valid form here, unlike the cut one above: the timer falls back to the
  // message's time, 12.5.
  EXPECT_TRUE(Handle(kGameMsgStartTime, nullptr, 0));
  EXPECT_FLOAT_EQ(Game_LevelTimerValue(), 12.5f);
}

// The decision to spawn and the shake are separate: every accepted record shakes the camera, but a
// keyed effect that is out of view and far away is not spawned.
TEST_F(SystemMessageTest, SpawnRecordsByDistanceViewAndKey) {
  struct Case {
    uint32_t key;
    float distance;
    bool inView;
    int spawns;
  };
  // The camera is at the origin, so the distances 9 and 11 lie on either side of the near limit.
  // The third row repeats the second with only the view changed, which shows that being in view
  // outweighs distance.
  const Case cases[] = {
      {77, 9.0f, false, 1},   // out of view but near: spawns
      {77, 11.0f, false, 0},  // out of view and far: only the shake
      {77, 11.0f, true, 1},   // in view: spawns
      {0, 50.0f, false, 1},   // key 0 always spawns
  };
  for (const Case& c : cases) {
    entities.spawned = 0;
    camera.shakes.clear();
    camera.inView = c.inView;
    const std::vector<uint8_t> p = SpawnPayload(c.key, c.distance);
    EXPECT_TRUE(Handle(kGameMsgImpactPacked, p.data(), uint32_t(p.size()), 4));  // any member may send it
    EXPECT_EQ(entities.spawned, c.spawns) << c.key << " " << c.distance;
    // Exactly one shake in each row, the row without a spawn included. The assertion is fatal
    // because the next line reads the first element.
    ASSERT_EQ(camera.shakes.size(), 1u);
    EXPECT_EQ(camera.shakes[0], 33u);
  }
  // The raw forms come only from this machine: from another one dropped.
  {
    entities.spawned = 0;
    // Key 0 at distance 1 would spawn in any case, so a count of 0 below can only mean that the
    // sender was refused.
    const std::vector<uint8_t> p = SpawnPayload(0, 1.0f);
    EXPECT_FALSE(Handle(kGameMsgImpactRaw, p.data(), uint32_t(p.size()), 4));
    EXPECT_FALSE(Handle(kGameMsgShotTraceRaw, p.data(), uint32_t(p.size()), 4));
    EXPECT_EQ(entities.spawned, 0);
    // The same bytes without a sender argument come from this machine and are accepted.
    EXPECT_TRUE(Handle(kGameMsgImpactRaw, p.data(), uint32_t(p.size())));
    EXPECT_EQ(entities.spawned, 1);
  }
  // The record's direction (0, 3, 4) arrives divided by its length 5. The values are those of the
  // last spawn, the raw one just above.
  EXPECT_NEAR(entities.lastDirection.y, 0.6f, 1e-6f);
  EXPECT_NEAR(entities.lastDirection.z, 0.8f, 1e-6f);
  EXPECT_EQ(entities.lastB, 4);
  EXPECT_EQ(entities.lastC, -1);
  // A zero direction stays zero; a short record is dropped.
  SpawnRecord r;
  // Dividing by a length of 0 would give a value that is not a number, and that compares unequal
  // to 0.0f, so the check below would catch it.
  r.direction = Vec3{0, 0, 0};
  EXPECT_TRUE(SpawnRecord_Apply(r));
  EXPECT_EQ(entities.lastDirection.x, 0.0f);
  const std::vector<uint8_t> p = SpawnPayload(0, 1.0f);
  entities.spawned = 0;
  // Key 0 would spawn without any condition, so only the missing last byte can stop this record.
  EXPECT_FALSE(Handle(kGameMsgImpactPacked, p.data(), kSpawnRecordSize - 1));
  EXPECT_EQ(entities.spawned, 0);
}

// A player body's death notice goes to the server: alone, the game's own
// server handler passes it on, and the level ends in failure.
TEST_F(SystemMessageTest, ADeathNoticeToTheServerEndsTheLevelAlone) {
  // The hook's installation in SetUp begins the network game, and routing needs it.
  ASSERT_NE(NetGame_Get(), nullptr);
  // Result 0 with end type 5, in the same layout as the level end's payload above.
  uint8_t notice[16] = {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0};
  NetMessage* m = NetMessage_Alloc(kGameMsgLevelEnd, sizeof notice, 0, notice);
  ASSERT_NE(m, nullptr);
  m->destination = kNetDestServer;
  // The target names a player, but the destination decides the path: first the server's handler,
  // then from there the system handler that sets the level-end flag.
  m->target = 6002;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, false);
  const GameFlowVars& v = GameFlow_Vars();
  EXPECT_TRUE(v.levelEndPending);
  EXPECT_EQ(v.levelEnd.result, 0);
  // This is the stronger check. A result of 0 is also what an untouched record holds, while an end
  // type of 5 has to come from the notice.
  EXPECT_EQ(v.levelEnd.endType, 5u);
}

// A shot's impact goes to the server (a bullet's, held by its flight):
// alone, the game's own server handler passes it on to every machine, this
// one's system handler among them, which plays it.
TEST_F(SystemMessageTest, AShotsImpactToTheServerIsPlayedHereAlone) {
  ASSERT_NE(NetGame_Get(), nullptr);
  // The raw form is accepted only from this machine, so its round trip also shows that the sender
  // survives being passed on by the server handler.
  for (const uint16_t type : {kGameMsgImpactRaw, kGameMsgImpactPacked}) {
    entities.spawned = 0;
    // Key 0 spawns whatever the camera sees, which leaves the routing as the only thing under
    // test.
    const std::vector<uint8_t> p = SpawnPayload(0, 1.0f);
    NetMessage* m = NetMessage_Alloc(type, uint32_t(p.size()), 0, p.data());
    ASSERT_NE(m, nullptr);
    m->destination = kNetDestServer;
    m->target = 6002;
    m->sender = kNetMachineLocal;
    NetMessage_Route(m, true, false);
    // Exactly 1: a count of 0 would mean that the impact was lost on the way, and 2 that it was
    // played once on the way to the server and again on the way back.
    EXPECT_EQ(entities.spawned, 1) << type;
  }
}

TEST_F(SystemMessageTest, RoutedSystemMessagesReachTheHook) {
  ASSERT_NE(NetGame_Get(), nullptr);
  NetMessage* m = NetMessage_Alloc(kGameMsgJoinAnswer, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  m->destination = kNetDestSystem;
  m->sender = kNetMachineLocal;
  // Raised before routing so that its clearing shows the message reached the hook, which this test
  // does not call itself.
  GameFlow_Vars().joinPending = 1;
  NetMessage_Route(m, true, false);
  EXPECT_FALSE(GameFlow_Vars().joinPending);
  // Uninstalling also ends the network game, so nothing may be routed after this line.
  GameSystemMessage_Uninstall();
  EXPECT_EQ(NetGame_Get(), nullptr);  // the game object it began is ended
}

// The payload is a single byte, the reason: 0 restarts from the start, 1 from the checkpoint and 2
// goes on to the next level. Each reason requests a state and sets the flags that tell the flow
// how to carry it out.
TEST_F(SystemMessageTest, TheRestartRequestRestartsThisMachineFromTheCheckpointOrTheStart) {
  GameFlowVars& v = GameFlow_Vars();
  // The console's request goes through the network game to every machine,
  // this one included.
  Checkpoint_RequestRestart(1);
  EXPECT_EQ(v.state.requested, kGameStateRestartBegin);
  EXPECT_TRUE(v.restoreFromCheckpoint);
  EXPECT_FALSE(v.restartFromStart);
  // Put back to none before each further message, otherwise the request of the previous one would
  // pass the next check.
  v.state.requested = kGameStateNone;
  const uint8_t fromStart = 0;
  EXPECT_TRUE(Handle(kCheckpointRestartMessage, &fromStart, 1, 4)) << "from any member";
  EXPECT_EQ(v.state.requested, kGameStateRestartBegin);
  // Set by the previous request and now cleared: the two restart flags exclude each other, and the
  // latest request decides both.
  EXPECT_FALSE(v.restoreFromCheckpoint);
  EXPECT_TRUE(v.restartFromStart);
  // Reason 2 (the mission-complete page's continue) leaves the level for
  // the next one; reasons above 2 are ignored.
  v.state.requested = kGameStateNone;
  // Any non-zero value would do. It shows that reason 2 writes a leave reason of 0 and does not
  // merely leave the field alone.
  v.leaveReason = 7;
  const uint8_t nextLevel = 2;
  EXPECT_TRUE(Handle(kCheckpointRestartMessage, &nextLevel, 1, 4));
  EXPECT_EQ(v.state.requested, kGameStateLeave);
  EXPECT_EQ(v.leaveReason, 0);
  EXPECT_TRUE(v.continueToNextLevel);
  v.continueToNextLevel = 0;
  v.state.requested = kGameStateNone;
  const uint8_t unknown = 3;
  // An unknown reason is still a well-formed message and is answered with true, though it changes
  // nothing. An absent reason, two lines on, is answered with false.
  EXPECT_TRUE(Handle(kCheckpointRestartMessage, &unknown, 1, 4));
  EXPECT_EQ(v.state.requested, kGameStateNone);
  EXPECT_FALSE(Handle(kCheckpointRestartMessage, nullptr, 0)) << "no reason";
  EXPECT_EQ(v.state.requested, kGameStateNone);
  // The second byte is the partner's answer, so a single byte is too short.
  const uint8_t coop[2] = {2, 1};
  EXPECT_TRUE(Handle(kCheckpointCoopMessage, coop, 2, 4));
  EXPECT_EQ(v.partnerRequestAnswer, 1);
  EXPECT_FALSE(Handle(kCheckpointCoopMessage, coop, 1)) << "too short";
}

TEST_F(SystemMessageTest, PlayerTeleportsOnlyFromTheHostAndWhole) {
  // Eighteen words make the 72 bytes that the message needs.
  uint32_t words[18] = {1};
  EXPECT_TRUE(Handle(185, words, 72));
  EXPECT_FALSE(Handle(185, words, 72, 3)) << "not from the host";
  EXPECT_FALSE(Handle(185, words, 71)) << "too short";
  // One entry for three messages: the two refused ones never reached the receiver.
  EXPECT_EQ(effects.teleportLengths, std::vector<uint32_t>{72});
}

TEST_F(SystemMessageTest, CameraShakesStartAndStopFromAnyMemberByLength) {
  // The shake's key, then its source; 0xABC is 2748 in the recorded text.
  const uint32_t start[2] = {0xABCu, 1000};
  // The source is again the second word. The first one does not show up in the recorded stop.
  const uint32_t stop[2] = {0xFFFFu, 1000};
  EXPECT_TRUE(Handle(118, start, 8, 7)) << "any member: a shake is only seen";
  EXPECT_TRUE(Handle(119, stop, 8));
  EXPECT_FALSE(Handle(118, start, 7)) << "too short";
  // Four bytes hold the first word but not the source, which a stop needs.
  EXPECT_FALSE(Handle(119, stop, 4)) << "too short";
  // Answered with true although nothing is recorded, so the result alone does not tell whether a
  // shake was started.
  EXPECT_TRUE(Handle(118, nullptr, 0)) << "without payload: ignored";
  EXPECT_EQ(camera.sourced, (std::vector<std::string>{"start 2748 at 1000", "stop 1000"}));
}

#include "entity/scripts/delayed_queue.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "game/flow/services/game_multiplayer_answers.h"

namespace {
// The receivers of the presentation messages, recording what they were asked.
class SysMsgPresentation : public MusicService, public AudioAnswers, public DialogueService, public GuiService {
 public:
  bool Music_RequestState(uint32_t id, bool drop) override {
    calls.push_back("state " + std::to_string(id) + (drop ? " drop" : ""));
    return true;
  }
  void Music_SelectGraph(uint32_t id) override { calls.push_back("graph " + std::to_string(id)); }
  void StreamingBackgroundSound_SetFlags(uint32_t id, uint32_t mask, uint32_t value) override {
    calls.push_back("background " + std::to_string(id) + " " + std::to_string(mask) + " " + std::to_string(value));
  }
  // The result says whether a player took the line. With takesLines off the request is still
  // recorded but turned down, which leads to the delayed answer tested further down.
  bool DialoguePlayer_Play(const DialoguePlayRequest& r) override {
    calls.push_back("line " + std::to_string(r.lineId) + " by " + std::to_string(r.speakerGuid) + " for " +
                    std::to_string(r.askerGuid) + " at " + std::to_string(r.priority));
    return takesLines;
  }
  void DialoguePlayer_Stop(uint32_t id) override { calls.push_back("stop " + std::to_string(id)); }
  void SoundEvent_HandleMessage(uint32_t type, const uint8_t*, uint32_t size, uint32_t target) override {
    calls.push_back("event " + std::to_string(type) + " " + std::to_string(size) + " for " + std::to_string(target));
  }
  void FullScreenMovie_Play(const char* name, uint8_t scaling, float skip, bool loop, uint32_t, uint32_t) override {
    calls.push_back(std::string("movie ") + name + " " + std::to_string(scaling) + " " + std::to_string(int(skip)) +
                    (loop ? " loop" : ""));
  }
  // One list for all four services, so a test compares the order across them as well as the calls.
  std::vector<std::string> calls;
  bool takesLines = true;
};

// Puts one recorder behind the music, audio, dialogue and interface services, on top of the
// system-message fixture.
class PresentationMessageTest : public SystemMessageTest {
 protected:
  void SetUp() override {
    SystemMessageTest::SetUp();
    MusicService_Install(&receivers);
    AudioAnswers_Install(&receivers);
    DialogueService_Install(&receivers);
    GuiService_Install(&receivers);
  }
  // The services hold pointers to a member of this fixture, so they are detached before it is
  // destroyed. The delayed queue is global and is emptied as well, or an answer queued by one test
  // would be counted in the next.
  void TearDown() override {
    DelayedQueue_Clear();
    GuiService_Install(nullptr);
    DialogueService_Install(nullptr);
    AudioAnswers_Install(nullptr);
    MusicService_Install(nullptr);
    SystemMessageTest::TearDown();
  }
  // Builds the 76-byte record: a name field of 64 bytes, then scaling, skip and loop in one byte
  // each. The caller's nameBytes must not exceed 64 and includes the terminator if one is wanted.
  static std::vector<uint8_t> Movie(const char* name, size_t nameBytes) {
    std::vector<uint8_t> p(76, 0);
    std::memcpy(p.data(), name, nameBytes);
    p[64] = 1;
    p[65] = 2;
    p[66] = 1;
    return p;
  }
  SysMsgPresentation receivers;
};
}  // namespace

TEST_F(PresentationMessageTest, EachMessageReachesItsReceiverWholeAndFromTheHostOnly) {
  // The identifier is not always first: the background message has it in its third word, behind
  // the mask and the value.
  const uint32_t state[2] = {41, 1}, graph = 42, background[3] = {1, 1, 43};
  uint8_t line[24] = {};
  const uint32_t lineId = 44, speaker = 6001;
  std::memcpy(line, &lineId, 4);
  std::memcpy(line + 4, &speaker, 4);
  // Byte 8 is the priority. The asker is not in the payload at all; it comes from the message's
  // target.
  line[8] = 90;
  const uint32_t stop[2] = {44, 0};
  const struct {
    uint16_t type;
    const void* payload;
    uint32_t size;
  } rows[] = {{107, state, 8}, {134, &graph, 4}, {192, background, 12}, {202, line, 24}, {203, stop, 8}};
  for (const auto& r : rows) {
    EXPECT_FALSE(Handle(r.type, r.payload, r.size, 3)) << r.type << " from a client";
    // One byte short for each type, from an allowed sender, so the length check is tested on its
    // own.
    EXPECT_FALSE(Handle(r.type, r.payload, r.size - 1)) << r.type << " cut";
    NetMessage m = Message(r.type, r.payload, r.size);
    m.target = 7300;
    EXPECT_TRUE(GameSystemMessage_Handle(&m)) << r.type;
  }
  // One call per row in the order of the rows, although each row sent three messages. The refused
  // two left no trace.
  EXPECT_EQ(receivers.calls, (std::vector<std::string>{"state 41 drop", "graph 42", "background 43 1 1",
                                                        "line 44 by 6001 for 7300 at 90", "stop 44"}));
  EXPECT_EQ(DelayedQueue_Global()->activeCount, 0) << "a player took the line";
}

TEST_F(PresentationMessageTest, SoundEventMessagesComeWholeFromTheHost) {
  const uint8_t words[20] = {1, 2, 3, 4};
  const struct {
    uint16_t type;
    uint32_t size;
  } rows[] = {{74, 4}, {75, 4}, {209, 20}, {210, 4}};
  for (const auto& r : rows) {
    EXPECT_FALSE(Handle(r.type, words, r.size, 3)) << r.type << " from a client";
    EXPECT_FALSE(Handle(r.type, words, r.size - 1)) << r.type << " cut";
    NetMessage m = Message(r.type, words, r.size);
    m.target = 7302;
    EXPECT_TRUE(GameSystemMessage_Handle(&m)) << r.type;
  }
  // This type has no payload to cut, so only its sender is tested. Handle leaves the target at 0,
  // hence the "for 0" below.
  EXPECT_FALSE(Handle(80, nullptr, 0, 3)) << "80 from a client";
  EXPECT_TRUE(Handle(80, nullptr, 0));
  EXPECT_EQ(receivers.calls, (std::vector<std::string>{"event 74 4 for 7302", "event 75 4 for 7302",
                                                        "event 209 20 for 7302", "event 210 4 for 7302",
                                                        "event 80 0 for 0"}));
}

// When the dialogue service turns a line down, the asker would wait for an answer that no player
// sends. The handler therefore queues one itself, addressed to the message's target.
TEST_F(PresentationMessageTest, ALineNoPlayerTakesIsAnsweredOnTheNextTick) {
  receivers.takesLines = false;
  uint8_t line[24] = {};
  const uint32_t index = 2;
  // The index sits in the last word of the line's 24 bytes and comes back as the answer's first
  // word.
  std::memcpy(line + 20, &index, 4);
  NetMessage m = Message(202, line, 24);
  m.target = 7301;
  EXPECT_TRUE(GameSystemMessage_Handle(&m));
  const DelayedQueue* q = DelayedQueue_Global();
  ASSERT_EQ(q->activeCount, 1);
  EXPECT_EQ(q->slots[0].entry.type, 175);
  EXPECT_EQ(q->slots[0].subject, 7301u);
  ASSERT_EQ(q->slots[0].entry.length, 8);
  uint32_t words[2];
  std::memcpy(words, q->slots[0].entry.payload, 8);
  EXPECT_EQ(words[0], 2u);
  EXPECT_EQ(words[1], 3u);
}

TEST_F(PresentationMessageTest, AMovieNameMustEndInItsFieldAndStayADataPath) {
  std::vector<uint8_t> good = Movie("Movies\\intro.bik", 17);
  EXPECT_TRUE(Handle(212, good.data(), 76));
  std::vector<uint8_t> unterminated = Movie("", 0);
  // Fills the whole name field without a terminator. Reading it as a string would run on into the
  // option bytes behind it.
  std::memset(unterminated.data(), 'a', 64);
  EXPECT_FALSE(Handle(212, unterminated.data(), 76));
  // Properly terminated and of full length, so it is the climb out of the data directory that gets
  // it refused.
  std::vector<uint8_t> escaping = Movie("..\\..\\secret.bik", 17);
  EXPECT_FALSE(Handle(212, escaping.data(), 76));
  EXPECT_FALSE(Handle(212, good.data(), 75));
  EXPECT_FALSE(Handle(212, good.data(), 76, 3));
  ASSERT_EQ(receivers.calls.size(), 1u);
  // A position of 0 from rfind tests for a prefix. The start and the end of the entry are checked
  // separately, so the path in front of the file name may differ.
  EXPECT_EQ(receivers.calls[0].rfind("movie ", 0), 0u);
  EXPECT_NE(receivers.calls[0].find("intro.bik 1 2 loop"), std::string::npos) << receivers.calls[0];
}

namespace {

// The HUD's two shot-score handlers, counted.
class ShotScoreHud : public HudAnswers {
 public:
  // Both handlers keep only the target, since the test counts calls and does not look at the
  // score.
  void HandleMessageA(const NetMessage* m) override { victims.push_back(m->target); }
  void HandleMessageB(const NetMessage* m) override { assists.push_back(m->target); }
  std::vector<uint32_t> victims, assists;
};

// A shot score comes from the host's relay or from the machine that hosts
// its shooter (the target field's player); another machine's is dropped.
TEST_F(SystemMessageTest, ShotScoresComeFromTheHostOrTheShootersMachine) {
  constexpr uint32_t kHostPlayer = 1000, kShooter = 1001, kOther = 1002;
  ShotScoreHud hud;
  HudAnswers_Install(&hud);
  // Begins a network game with an accept-all handler. The messages below go straight to the hook,
  // which uses this game only to look up who hosts which player.
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  NetGame* game = NetGame_Get();
  game->host = true;
  game->localPlayerId = game->hostPlayerId = kHostPlayer;
  game->machineCapacity = 4;
  // The returned machine index serves as the sender in the rows below.
  const uint32_t shooterMachine = uint32_t(NetGame_AddMachine(&kShooter, 1, nullptr));
  const uint32_t otherMachine = uint32_t(NetGame_AddMachine(&kOther, 1, nullptr));
  const uint8_t payload[4] = {0x80, 0, 0, 0};
  // The fourth row has the wrong machine speak for the shooter, and the fifth has the shooter's
  // machine speak for somebody else's player. A known sender is therefore not enough: it has to
  // host the target.
  struct Row {
    uint16_t type;
    uint32_t sender, target;
    bool taken;
  } rows[] = {
      {kGameMsgShotScore, kNetMachineLocal, kHostPlayer, true},
      {kGameMsgShotScore, shooterMachine, kShooter, true},
      {kGameMsgShotScoreTotal, shooterMachine, kShooter, true},
      {kGameMsgShotScore, otherMachine, kShooter, false},
      {kGameMsgShotScoreTotal, shooterMachine, kOther, false},
  };
  size_t taken = 0;
  for (const Row& r : rows) {
    NetMessage m = Message(r.type, payload, sizeof payload, r.sender);
    m.target = r.target;
    EXPECT_EQ(GameSystemMessage_Handle(&m), r.taken) << r.type << " from " << r.sender << " for " << r.target;
    taken += r.taken ? 1 : 0;
  }
  // Three of the five rows are taken, so the two handlers together must have been called three
  // times.
  EXPECT_EQ(hud.victims.size() + hud.assists.size(), taken);
  // The receiver is a local object, so it is detached before it goes out of scope.
  HudAnswers_Install(nullptr);
}

}  // namespace
