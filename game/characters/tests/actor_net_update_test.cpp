// The update record's steps beyond the body's own flags: the network-driven
// mark of a client's player body, the corpse notice and marker of game
// types 8 and 12, the scope overlay of a player-controlled body.
#include <cstring>
#include <new>
#include <vector>

#include "animation/services/camera_service.h"
#include "entity/objects/services/object_model.h"
#include "entity/placed/transform_history.h"
#include "foundation/memory/heap.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_movement.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "game/characters/actor/actor_net_state.h"
#include "game/characters/character/character_net.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "network/base/net_game.h"

namespace {
struct NoticeHud : HudAnswers {
  void Notice_PostModeEvent(bool dead, uint32_t, uint32_t, uint32_t playerId, float time, uint32_t) override {
    notices.push_back({dead, playerId, time});
  }
  void Hud_SetScopeOverlay(void*, bool on) override { overlays.push_back(on); }
  struct Notice {
    bool dead;
    uint32_t playerId;
    float time;
  };
  std::vector<Notice> notices;
  std::vector<bool> overlays;
};
struct ShakeCameras : CameraService {
  int32_t CameraShake_StartFor(uint32_t key, uint32_t source) override {
    starts.push_back({key, source});
    return 7;
  }
  void CameraShake_Stop(int32_t handle) override { stops.push_back(handle); }
  std::vector<std::pair<uint32_t, uint32_t>> starts;
  std::vector<int32_t> stops;
};

class ActorNetUpdateTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    HudAnswers_Install(&hud_);
    CameraService_Install(&cameras_);
    std::memset(record_, 0, sizeof record_);
    const float identity[4] = {0, 0, 0, 1};  // a record without a rotation is refused
    std::memcpy(record_ + 4, identity, 16);
  }
  void TearDown() override {
    HudAnswers_Install(nullptr);
    CameraService_Install(nullptr);
    GameType_Reset();
    CharactersTest::TearDown();
  }
  void Apply(Actor* a, uint32_t wordA, float carryStart = 0.0f) {
    std::memcpy(record_ + kCreateFlags, &wordA, 4);
    std::memcpy(record_ + kCreateFlagCarry, &carryStart, 4);
    std::memcpy(record_ + 32, &a->health, 4);  // the GameEntity block's health: the body's own
    Actor_ApplyNetUpdate(a, record_, sizeof record_, 1.0f, true);
  }
  uint8_t record_[kCharacterCreateRecordBytes];
  NoticeHud hud_;
  ShakeCameras cameras_;
};
}  // namespace

// On a client a player body's network-driven flag (bit 18) follows the
// record's bit 16; with the authority (single player here) it is left.
TEST_F(ActorNetUpdateTest, AClientsPlayerBodyFollowsTheNetworkDrivenBit) {
  Actor* a = Keep(new Actor(5300));
  a->flags |= kActorFlagPlayerBody;
  a->health = 100.0f;
  constexpr uint32_t kPlayerControlled = 1u;  // word A bit 0
  Apply(a, kPlayerControlled | 1u << 16);
  EXPECT_FALSE(a->flags & (1u << 18)) << "the host keeps its own";
  NetGame* game = NetGame_Get();
  game->networked = true;
  game->host = false;
  Apply(a, kPlayerControlled | 1u << 16);
  EXPECT_TRUE(a->flags & (1u << 18));
  Apply(a, kPlayerControlled);
  EXPECT_FALSE(a->flags & (1u << 18));
  game->networked = false;
  game->host = true;
}

// Game type 8: a change of the corpse-placed bit posts the mode notice with
// the carry start stored before this record; a change to clear also takes
// the team marker's effect away; no change posts nothing.
TEST_F(ActorNetUpdateTest, CorpsePlacedChangesPostTheNoticeAndClearTheMarker) {
  GameType_Set(8);
  Actor* a = Keep(new Actor(5310));
  a->playerId = 44;
  a->health = 0.0f;
  a->flagCarryStart = 2.5f;
  a->markerEffectId = 9;
  Apply(a, 1u << 26, 6.0f);
  ASSERT_EQ(hud_.notices.size(), 1u);
  EXPECT_TRUE(hud_.notices[0].dead);
  EXPECT_EQ(hud_.notices[0].playerId, 44u);
  EXPECT_FLOAT_EQ(hud_.notices[0].time, 2.5f);
  EXPECT_EQ(a->markerEffectId, 9u) << "placing keeps the marker";
  EXPECT_FLOAT_EQ(a->flagCarryStart, 6.0f);
  Apply(a, 1u << 26, 7.0f);
  EXPECT_EQ(hud_.notices.size(), 1u);
  Apply(a, 0, 8.0f);
  ASSERT_EQ(hud_.notices.size(), 2u);
  EXPECT_FLOAT_EQ(hud_.notices[1].time, 7.0f);
  EXPECT_EQ(a->markerEffectId, 0u);
}

// A player-controlled body's scope overlay follows bit 15 of the record:
// the HUD overlay each time, one scope shake while it is on, stopped when
// it goes off.
TEST_F(ActorNetUpdateTest, TheScopeOverlayFollowsTheRecord) {
  Actor* a = Keep(new Actor(5320));
  a->flags |= kActorFlagPlayerControlled;
  a->health = 100.0f;
  int hudTag = 0;
  a->hud = &hudTag;
  constexpr uint32_t kPlayerControlled = 1u;  // word A bit 0
  Apply(a, kPlayerControlled | 1u << 15);
  Apply(a, kPlayerControlled | 1u << 15);
  ASSERT_EQ(cameras_.starts.size(), 1u);
  EXPECT_EQ(cameras_.starts[0].first, 0xC7C559DFu);
  EXPECT_EQ(cameras_.starts[0].second, 999u);
  EXPECT_EQ(a->soundIdA, 7);
  Apply(a, kPlayerControlled);
  EXPECT_EQ(cameras_.stops, std::vector<int32_t>{7});
  EXPECT_EQ(a->soundIdA, -1);
  EXPECT_EQ(hud_.overlays, (std::vector<bool>{true, true, false}));
  a->hud = nullptr;
}

// A body driven elsewhere: the airborne bit of a player body (not the local
// player's) follows bit 12; a body not controlled here stops reviving when
// bit 11 clears.
TEST_F(ActorNetUpdateTest, AirborneAndRevivingFollowTheRecord) {
  Actor* a = Keep(new Actor(5330));
  a->flags |= kActorFlagPlayerBody;
  a->health = 100.0f;
  constexpr uint32_t kPlayerControlled = 1u;  // word A bit 0
  Apply(a, kPlayerControlled | 1u << 12);
  EXPECT_TRUE(a->flags & kActorFlagAirborne);
  Apply(a, kPlayerControlled);
  EXPECT_FALSE(a->flags & kActorFlagAirborne);
  a->reviveFlags[0] = 1;  // reviving: the record's bit 11 clear ends it
  Apply(a, kPlayerControlled);
  EXPECT_EQ(a->reviveFlags[0], 0);
}

namespace {
// The newest sample of a body's history, or null when it has none.
const TransformSample* NewestNetSample(const Actor* a) {
  if (!a->history || a->history->newest == kTransformHistoryEmpty) return nullptr;
  return &a->history->samples[a->history->newest < 0 ? 0 : a->history->newest];
}
}  // namespace

// A record places the body only when the caller allows it and the body
// keeps a history: a sample at the message time, or at the record's state
// time (word 136) while the sender applies a remote player's state (bit 5).
// Word-A bit 6 clear takes the body out of the query set.
TEST_F(ActorNetUpdateTest, TheRecordPlacesTheBodyOnlyWhenItMay) {
  struct Row {
    bool allow, history;
    uint32_t wordA;
    bool placed;
    float sampleTime;
  };
  const Row rows[] = {{true, true, 1u << 6, true, 1.0f},
                      {false, true, 1u << 6, false, 0.0f},
                      {true, false, 1u << 6, false, 0.0f},
                      {true, true, 1u << 5 | 1u << 6, true, 0.75f},
                      {true, true, 0, true, 1.0f}};
  // The times after the clock's, whatever the tests before left it at (the
  // body's first sample is taken at the clock's time).
  const float base = GameClock_Time();
  const float position[3] = {5.0f, -2.0f, 9.0f}, stateTime = base + 0.75f;
  std::memcpy(record_ + 20, position, 12);
  std::memcpy(record_ + kCreateStateTime, &stateTime, 4);
  uint32_t guid = 5340;
  for (const Row& row : rows) {
    Actor* a = Keep(new Actor(guid++));
    a->health = 100.0f;
    Actor_BecomeAIBody(a, 999);
    ASSERT_NE(a->history, nullptr);
    if (!row.history) {
      TransformHistory_Free(a->history);
      Heap_Free(a->history);
      a->history = nullptr;
    }
    std::memcpy(record_ + kCreateFlags, &row.wordA, 4);
    Actor_ApplyNetUpdate(a, record_, sizeof record_, base + 1.0f, row.allow);
    const TransformSample* s = NewestNetSample(a);
    const bool placed = s && s->position.x == 5.0f && s->position.z == 9.0f;
    EXPECT_EQ(placed, row.placed) << "row " << guid - 5341;
    if (placed) {
      EXPECT_FLOAT_EQ(s->time, base + row.sampleTime + kTransformHistoryDelay) << "row " << guid - 5341;
    }
    EXPECT_EQ((a->suppression & kPlacedSuppressQuery) != 0, !(row.wordA & 1u << 6)) << "row " << guid - 5341;
  }
}

namespace {
struct RecordingAnimComponent : AnimComponentBase {
  void Start(const AnimLayerList&, const AnimSequenceRequest& r) override { seen.push_back(r); }
  std::vector<AnimSequenceRequest> seen;
};
class AnimRecordBody : public Actor {
 public:
  explicit AnimRecordBody(uint32_t guid) : EntityCore(kActorClassId, guid), Actor(guid) {}
  AnimComponentBase* CreateAnimComponent() override { return anim = new RecordingAnimComponent; }
  RecordingAnimComponent* anim = nullptr;
};
}  // namespace

// The record's animation record reaches the body's animation component
// whole: start time, index, position, rotation and the three flag bits; an
// unset start makes no component.
TEST_F(ActorNetUpdateTest, TheAnimationRecordReachesTheComponentWhole) {
  AnimRecordBody* a = Keep(new AnimRecordBody(5360));
  a->health = 100.0f;
  const float unset = -1e30f;
  std::memcpy(record_ + kCreateAnimStart, &unset, 4);
  Apply(a, 0);
  EXPECT_EQ(a->anim, nullptr);
  const float start = 2.5f, position[3] = {1.0f, -2.0f, 3.0f}, rotation[4] = {0.0f, 0.6f, 0.0f, 0.8f};
  const uint32_t index = 17, flags = 0xFDu;
  std::memcpy(record_ + kCreateAnimStart, &start, 4);
  std::memcpy(record_ + kCreateAnimIndex, &index, 4);
  std::memcpy(record_ + kCreateAnimPosition, position, 12);
  std::memcpy(record_ + kCreateAnimRotation, rotation, 16);
  std::memcpy(record_ + kCreateAnimFlags, &flags, 4);
  Apply(a, 0);
  ASSERT_NE(a->anim, nullptr);
  ASSERT_EQ(a->anim->seen.size(), 1u);
  const AnimSequenceRequest& r = a->anim->seen[0];
  EXPECT_EQ(r.startTime, 2.5f);
  EXPECT_EQ(r.sequenceId, 17u);
  EXPECT_EQ(r.parameters[0], 5u);
  EXPECT_EQ(r.position.y, -2.0f);
  EXPECT_EQ(r.position.z, 3.0f);
  EXPECT_EQ(r.rotation.y, 0.6f);
  EXPECT_EQ(r.rotation.w, 0.8f);
}

// The control step: a record without the player bit makes an AI body with
// the record's support bits, speed mode and stance (bit 7 crouch, 8 prone,
// 9 incapacitated, else stand); with the player bit the support bits reach
// every body but the local player's own, unless that one is network driven.
TEST_F(ActorNetUpdateTest, TheControlStepTakesSupportBitsSpeedAndStance) {
  constexpr uint32_t kPlayer = 1u;  // word A bit 0
  struct Row {
    uint32_t bodyFlags, wordA, stance, support;
    bool aiBody;
  };
  const Row rows[] = {
      {0, 1u << 7, 0, 2, true},
      {0, 1u << 8, 1, 2, true},
      {0, 1u << 9, 3, 2, true},
      {0, 0, 2, 2, true},
      {kActorFlagPlayerBody | kActorFlagPlayerControlled, kPlayer, 2, 0, false},             // the own body
      {kActorFlagPlayerBody | kActorFlagPlayerControlled | 1u << 18, kPlayer, 2, 2, false},  // network driven
      {kActorFlagPlayerBody, kPlayer, 2, 2, false},                                          // another player's
  };
  const uint32_t support = 2, speed = 3;
  std::memcpy(record_ + kCreateStateFlags, &support, 4);
  std::memcpy(record_ + kCreateNoise, &speed, 4);
  uint32_t guid = 5370;
  for (const Row& row : rows) {
    Actor* a = Keep(new Actor(guid++));
    a->health = 100.0f;
    a->flags = (a->flags & ~kActorFlagSupportMask) | row.bodyFlags;
    Apply(a, row.wordA);
    const int n = int(guid - 5371);
    EXPECT_EQ(a->flags & kActorFlagSupportMask, row.support) << "row " << n;
    EXPECT_EQ(Actor_IsAIBody(a), row.aiBody) << "row " << n;
    if (row.aiBody) {
      EXPECT_EQ(a->stance, row.stance) << "row " << n;
      EXPECT_EQ(a->speedMode, speed) << "row " << n;
    }
  }
}

// A living player body not controlled here gets its physics body enabled
// by each record; the controlled one and a dead one are left.
TEST_F(ActorNetUpdateTest, ARemotePlayersLivingBodyIsEnabled) {
  struct Row {
    uint32_t bodyFlags;
    float health;
    bool enabled;
  };
  const Row rows[] = {{kActorFlagPlayerBody, 100.0f, true},
                      {kActorFlagPlayerBody | kActorFlagPlayerControlled, 100.0f, false},
                      {kActorFlagPlayerBody, 0.0f, false}};
  uint32_t guid = 5380;
  for (const Row& row : rows) {
    Actor* a = Keep(new Actor(guid++));
    ASSERT_NE(a->charPhysics, nullptr);
    ASSERT_NE(a->physicsHandle, nullptr);
    a->health = row.health;
    a->flags |= row.bodyFlags;
    PhysicsHandle_SetDisabled(a->physicsHandle, true);
    Apply(a, 1u);  // word A bit 0: player-controlled
    EXPECT_EQ((a->physicsHandle->body->flags & kBodyDisabled) == 0, row.enabled) << "row " << guid - 5381;
  }
}

// A network client's own soldier, before this machine drives him, is placed
// by the host's records in his history only (at his start point, facing
// back along z). Once he is this machine's, his physics writes the history:
// it starts from the newest record, not from where the body was made (which
// would turn the first view off the start point's facing).
TEST_F(ActorNetUpdateTest, AClientsOwnSoldierIsTakenOverWhereTheRecordsPutHim) {
  Actor* a = Keep(new Actor(5395));
  NetGame* game = NetGame_Get();
  game->networked = true;
  game->host = false;
  a->health = 100.0f;
  a->flags |= kActorFlagPlayerBody;
  if (!a->history) {  // the body's own, from the heap as the placed object frees it
    a->history = new (Heap_Alloc(sizeof(TransformHistory))) TransformHistory;
    ASSERT_TRUE(TransformHistory_Construct(a->history));
  }
  ASSERT_NE(a->charPhysics, nullptr);
  const float position[3] = {7.0f, 0.0f, 6.0f}, facingBack[4] = {0, 1, 0, 0};
  std::memcpy(record_ + 20, position, 12);
  std::memcpy(record_ + 4, facingBack, 16);
  const uint32_t wordA = 1u | 1u << 6;  // player-controlled, queryable
  std::memcpy(record_ + kCreateFlags, &wordA, 4);
  std::memcpy(record_ + 32, &a->health, 4);
  a->HandleMessage(Msg(152, a->guid, record_, sizeof record_, 0));
  EXPECT_NE(PhysicsHandle_GetPosition(a->physicsHandle).x, 7.0f) << "the record placed only the history";
  a->flags |= kActorFlagPlayerControlled;  // this machine's player now
  Actor_UpdateNetSmoothing(a);
  const Vec3 p = PhysicsHandle_GetPosition(a->physicsHandle);
  EXPECT_NEAR(p.x, 7.0f, 1e-4f);
  EXPECT_NEAR(p.z, 6.0f, 1e-4f);
  const Vec3 forward = Matrix3_Column(a->GetOrientation(), 2);
  EXPECT_NEAR(forward.z, -1.0f, 1e-4f);
  EXPECT_NEAR(a->GetPosition().x, 7.0f, 1e-4f);
  EXPECT_EQ(a->placedByRecords, 0);
  game->networked = false;
  game->host = true;
}

namespace {
float g_historyTime = 0.0f;
TransformHistoryClock HistoryClock() { return TransformHistoryClock{g_historyTime, 1.0f, false}; }
}  // namespace

// A client draws a remote soldier from his history, a delay (on a machine
// that lags, seconds) behind the host's records. The record of his death
// carries where the host's soldier died: the copy is set down there to
// fall, not left where its history still shows him walking; a record that
// may not place the body leaves it be.
TEST_F(ActorNetUpdateTest, AClientsCopyDiesWhereTheHostsRecordSaysHeDied) {
  struct Row {
    bool allow;
    float z;  // where the copy stands after the death record
  };
  const Row rows[] = {{true, 3.0f}, {false, 1.0f}};
  NetGame* game = NetGame_Get();
  game->networked = true;
  game->host = false;
  TransformHistory_SetClock(HistoryClock);
  uint32_t guid = 5400;
  for (const Row& row : rows) {
    Actor* a = Keep(new Actor(guid++));
    a->health = 100.0f;
    a->flags |= kActorFlagPlayerBody;
    if (!a->history) {
      a->history = new (Heap_Alloc(sizeof(TransformHistory))) TransformHistory;
      ASSERT_TRUE(TransformHistory_Construct(a->history));
    }
    const uint32_t wordA = 1u | 1u << 6;
    std::memcpy(record_ + kCreateFlags, &wordA, 4);
    // He walks from z 1 to z 3 and dies there; the copy is drawn at z 1.
    g_historyTime = 10.1f;
    const struct {
      float time, z, health;
      bool allow;
    } records[] = {{10.0f, 1.0f, 100.0f, true}, {10.3f, 2.0f, 100.0f, true}, {10.6f, 3.0f, 0.0f, row.allow}};
    for (const auto& r : records) {
      const float at[3] = {2.0f, 0.0f, r.z};
      std::memcpy(record_ + 20, at, 12);
      std::memcpy(record_ + 32, &r.health, 4);
      Actor_ApplyNetUpdate(a, record_, sizeof record_, r.time, r.allow);
    }
    EXPECT_LE(a->GetHealth(), 0.0f) << "row " << guid - 5401;
    EXPECT_NEAR(a->GetPosition().z, row.z, 1e-3f) << "row " << guid - 5401;
    EXPECT_NEAR(a->GetPosition().x, 2.0f, 1e-3f) << "row " << guid - 5401;
  }
  TransformHistory_SetClock(nullptr);
  game->networked = false;
  game->host = true;
}
