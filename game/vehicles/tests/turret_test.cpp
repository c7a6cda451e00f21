#include "game/vehicles/turret/turret.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "animation/character/turret_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/services/vehicle_service.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity_classes.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/vehicles/game_vehicle_service.h"
#include "game/vehicles/game_vehicles.h"
#include "game/vehicles/turret/turret_aim.h"
#include "game/vehicles/turret/turret_user.h"
#include "game/weapons/items/weapon_holder.h"
#include "network/base/net_game.h"
#include "physics/bodies/physics_handle.h"
#include "resources/blueprint.h"
#include "resources/models/model_chunks.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/model_chunk_writer.h"
#include "tools/turret_writer.h"

namespace {

constexpr float kDeg = 0.017453292f;

std::vector<uint16_t> g_events;
void RecordEvent(Entity*, uint16_t key) { g_events.push_back(key); }

struct TurnCall {
  Vec3 position;
  float step;
};
std::vector<TurnCall> g_turns;
int g_turnsAllowed = 1000;  // the wall: turns after this many do not fit
bool RecordTurn(uint32_t, const Vec3& position, const Matrix3&, int32_t, bool, float step) {
  g_turns.push_back(TurnCall{position, step});
  return int(g_turns.size()) <= g_turnsAllowed;
}

class TurretTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    CorvaneEntityClasses_AddRows(&Vehicles_RegisterClasses);
    StartGame();
    g_events.clear();
    g_turns.clear();
    g_turnsAllowed = 1000;
    TurretEventHook_Install(&RecordEvent);
    TurretUser_SetTurnTest(&RecordTurn);
  }
  void TearDown() override {
    TurretEventHook_Install(nullptr);
    TurretUser_SetTurnTest(nullptr);
    GameEntitiesTest::TearDown();
    EntitySet_Clear(TurretRegistry());
    EntitySet_Clear(TurretBodyRegistry());
  }
  Turret* MakeTurret(EntityGuid id) {
    Entity* e = EntityRegistry_FindEntity(kTurretClassId)->create(id);
    EXPECT_NE(e, nullptr);
    return Keep(static_cast<Turret*>(e));
  }
  TurretBody* MakeBody(EntityGuid id) { return Keep(new TurretBody(id)); }
  static void SetHost() {
    NetGame* game = NetGame_Get();
    game->networked = true;
    game->host = false;
    game->hostPlayerId = 1;
  }
};

TurretAimPose AimPoseOf(float yawDegrees, float pitchDegrees) {
  TurretAimPose p;
  p.turretId = 60;
  p.yawArc = yawDegrees * kDeg;
  p.pitchArc = pitchDegrees * kDeg;
  return p;
}

Vec3 Direction(float sideDegrees, float upDegrees) {
  const float s = sideDegrees * kDeg, u = upDegrees * kDeg;
  // y grows downwards: up is -y.
  return Vec3{std::sin(s) * std::cos(u), -std::sin(u), std::cos(s) * std::cos(u)};
}

void LoadTurretSkeleton(const char* name) {
  SkinnedModelDesc m;
  m.name = name;
  for (uint32_t i = 0; i < 3; ++i) m.parents.push_back(int32_t(i) - 1);
  m.locals.resize(3);
  ChunkBuilder b;
  ModelWriter_Hskn(b, m);
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
}

// The turret blueprint's entry with the "Skin" named (none: no attribute).
void LoadTurretBlueprint(const char* skin) {
  BlueprintWriterBlueprint bp;
  bp.key = kTurretBlueprintClass;
  bp.name = "turrets";
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = kTurretBlueprintEntry;
  p.set.entries.push_back(AttribWriterEntry::Make(0xADCE645Cu, AttribWriterValue::Hash(NameHash_Compute("gun"))));
  if (skin)
    p.set.entries.push_back(
        AttribWriterEntry::Make(Turret_SkinAttribute(), AttribWriterValue::Hash(NameHash_Compute(skin))));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, true, {bp});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
}


}  // namespace

TEST(TurretAimTest, ArcsDecideWithoutTheTurnTest) {
  struct Row {
    const char* what;
    float yaw, pitch;
    Vec3 point;
    bool aimable;
  };
  const Row rows[] = {
      {"40 degrees to the side at yaw 90", 90, 30, Direction(40, 0), true},
      {"50 degrees to the side at yaw 90", 90, 30, Direction(50, 0), false},
      {"40 degrees to the other side", 90, 30, Direction(-40, 0), true},
      {"20 degrees up at pitch 30", 90, 30, Direction(0, 20), false},
      {"10 degrees down at pitch 30", 90, 30, Direction(0, -10), true},
      {"straight behind, wide arcs", 179, 179, Vec3{0, 0, -5}, false},
      {"the turret itself", 90, 30, Vec3{0, 0, 0}, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(TurretAimPose_CanAimAt(AimPoseOf(r.yaw, r.pitch), r.point, false, 999), r.aimable) << r.what;
}

TEST_F(TurretTest, TurnsBeyond28AndAHalfDegreesSweepThirtyDegreeSteps) {
  const TurretAimPose pose = AimPoseOf(179, 60);
  struct Row {
    float side;
    int allowed;
    size_t calls;
    bool aimable;
  };
  for (const Row& r : {Row{28, 1000, 0, true}, Row{29, 1000, 1, true}, Row{29, 0, 1, false},
                       Row{-85, 1000, 2, true}, Row{-85, 1, 2, false}}) {
    g_turns.clear();
    g_turnsAllowed = r.allowed;
    EXPECT_EQ(TurretAimPose_CanAimAt(pose, Vec3_Scale(Direction(r.side, 0), 10.0f), true, 77), r.aimable) << r.side;
    EXPECT_EQ(g_turns.size(), r.calls) << r.side;
  }
  // To the positive side the step is positive and the offset's x negated;
  // the second step starts one offset further on.
  g_turns.clear();
  g_turnsAllowed = 1000;
  ASSERT_TRUE(TurretAimPose_CanAimAt(pose, Vec3_Scale(Direction(70, 0), 10.0f), true, 77));
  ASSERT_EQ(g_turns.size(), 2u);
  EXPECT_FLOAT_EQ(g_turns[0].step, kTurretTurnStep);
  EXPECT_FLOAT_EQ(g_turns[1].position.x, -0.296f);
  EXPECT_FLOAT_EQ(g_turns[1].position.z, 0.079f);
  // Without a user, or without the check, no sweep.
  g_turns.clear();
  EXPECT_TRUE(TurretAimPose_CanAimAt(pose, Vec3_Scale(Direction(70, 0), 10.0f), true, 999));
  EXPECT_TRUE(g_turns.empty());
}

TEST_F(TurretTest, ArcsArePiHalvesUntilTheAttributesAreApplied) {
  Turret* t = MakeTurret(600);
  EXPECT_FLOAT_EQ(t->yawArc, 1.5707964f);
  EXPECT_FLOAT_EQ(t->pitchArc, 1.5707964f);
  t->ApplyBlueprint(nullptr);
  EXPECT_FLOAT_EQ(t->yawArc, 90 * kDeg);
  EXPECT_FLOAT_EQ(t->pitchArc, 30 * kDeg);
  EXPECT_EQ(t->weaponDefinition, 0u);
  EXPECT_EQ(Turret_Find(600), t);
}

TEST_F(TurretTest, ASecondTurretUnderALiveIdIsNotMade) {
  Turret* first = MakeTurret(601);
  EXPECT_EQ(EntityRegistry_FindEntity(kTurretClassId)->create(601), nullptr);
  EXPECT_EQ(Turret_Find(601), first);
  TurretBody* body = MakeBody(601);
  auto* second = Keep(new TurretBody(601));
  EXPECT_FALSE(second->inTurretRegistry);
  EXPECT_EQ(TurretBody_Find(601), body);
  EXPECT_EQ(Vehicles_Service()->TurretBodyRegistry_Find(601), body);
}

TEST_F(TurretTest, TheEntityTakesItsBodysUserWithEvents10003Then10004) {
  Turret* t = MakeTurret(602);
  TurretBody* body = MakeBody(602);
  t->Update();
  EXPECT_TRUE(g_events.empty());
  Vehicles_Service()->TurretBody_SetOccupant(body, 77);
  EXPECT_EQ(Vehicles_Service()->Turret_UserId(body), 77u);
  t->Update();
  t->Update();
  EXPECT_EQ(t->user, 77u);
  TurretBody_SetUser(body, 999);
  t->Update();
  EXPECT_EQ(t->user, 999u);
  EXPECT_EQ(g_events, (std::vector<uint16_t>{kEventTurretManned, kEventTurretLeft}));
}

TEST_F(TurretTest, ReuseTimeIsRefreshedWhileTheUserIsGoneOrDead) {
  Turret* t = MakeTurret(603);
  TurretBody* body = MakeBody(603);
  t->reuseDelay = 4.0f;
  t->Update();
  EXPECT_EQ(t->reuseTime, 0.0f) << "no user: nothing to refresh";
  TurretBody_SetUser(body, 4444);  // names nothing: the user is gone
  t->Update();
  EXPECT_EQ(t->reuseTime, 0.0f) << "the user is taken from the body after the refresh";
  t->Update();
  EXPECT_FLOAT_EQ(t->reuseTime, GameClock_Time() + 4.0f);
  // An entity that is no character counts as gone too.
  Keep(new GameEntity(2, 4445));
  t->reuseTime = 0.0f;
  TurretBody_SetUser(body, 4445);
  t->Update();
  t->Update();
  EXPECT_FLOAT_EQ(t->reuseTime, GameClock_Time() + 4.0f) << "not a character";
}

TEST_F(TurretTest, StateStreamReachesTheBodyAndIsReadAgainstItsPayload) {
  Turret* t = MakeTurret(604);
  t->yawArc = 1.0f;
  t->pitchArc = 0.25f;
  t->InitialiseState();
  t->mountPosition = Vec3{1, 2, 3};
  ASSERT_NE(t->weaponHolder, nullptr);
  EXPECT_NE(WeaponHolder_FindSlot(t->weaponHolder, kTurretWeaponSlotId), nullptr);
  EXPECT_TRUE(t->netFlags & kTurretNetUntargetable);

  std::vector<uint8_t> state(8192);
  const uint32_t bytes = Turret_WriteState(t, state.data(), uint32_t(state.size()));
  ASSERT_GT(bytes, 4 + kTurretStateFixedBytes);
  state.resize(bytes);
  // Every cut of the stream is refused whole and leaves no body behind.
  for (uint32_t cut = 0; cut < bytes; ++cut) {
    const std::vector<uint8_t> bytesUpToCut(state.begin(), state.begin() + cut);
    RecordStream part(bytesUpToCut);
    TurretBody probe(9000 + cut);
    EXPECT_FALSE(TurretBody_ReadState(&probe, &part, 1.0f)) << cut;
  }
  // The local announcement made the body on this machine.
  TurretBody* local = TurretBody_Find(604);
  ASSERT_NE(local, nullptr);
  Keep(local);
  EXPECT_FLOAT_EQ(local->yawArc, 1.0f);
  // From another machine than the host no body is made.
  SetHost();
  EXPECT_EQ(TurretBody_CreateFromState(Msg(153, 610, state.data(), bytes, 2, kTurretClassId)), nullptr);
  EXPECT_EQ(TurretBody_Find(610), nullptr);
  RuntimeObject* made = TurretBody_CreateFromState(Msg(153, 610, state.data(), bytes, 1, kTurretClassId));
  ASSERT_NE(made, nullptr);
  TurretBody* body = Keep(static_cast<TurretBody*>(made));
  EXPECT_EQ(TurretBody_Find(610), body);
  EXPECT_FLOAT_EQ(body->yawArc, 1.0f);
  EXPECT_FLOAT_EQ(body->pitchArc, 0.25f);
  EXPECT_FLOAT_EQ(body->mountPosition.z, 3.0f);
  EXPECT_EQ(body->entityHandleId, t->handle ? t->handle->handleId : -1);
  EXPECT_EQ(body->GetPhysicsBodyId(), body->entityHandleId);
  ASSERT_NE(body->weaponHolder, nullptr);
  EXPECT_NE(WeaponHolder_FindSlot(body->weaponHolder, kTurretWeaponSlotId), nullptr);
  EXPECT_FLOAT_EQ(Vehicles_Service()->Turret_YawArc(body), 1.0f);
}

// A body made before its turret was enabled (the level's activation comes
// before the blueprints and the enabling): the enabling's state gives it
// the gun and the mount position, and a later state is read for the
// turret's own part only.
TEST_F(TurretTest, TheEnabledTurretGivesItsEarlierBodyItsGunAndMountPosition) {
  Turret* t = MakeTurret(612);
  std::vector<uint8_t> early(8192);
  const uint32_t earlyBytes = Turret_WriteState(t, early.data(), uint32_t(early.size()));
  ASSERT_GT(earlyBytes, 0u);
  TurretBody* body = TurretBody_Find(612);
  if (!body) body = static_cast<TurretBody*>(TurretBody_CreateFromState(Msg(153, 612, early.data(), earlyBytes)));
  ASSERT_NE(body, nullptr);
  Keep(body);
  ASSERT_TRUE(body->bodyFlags & kBodyFlagInitialState);
  EXPECT_TRUE(!body->weaponHolder || !WeaponHolder_FindSlot(body->weaponHolder, kTurretWeaponSlotId));

  t->yawArc = 2.0f;
  t->InitialiseState();
  EXPECT_EQ(TurretBody_Find(612), body);
  EXPECT_FLOAT_EQ(body->yawArc, 2.0f);
  EXPECT_FLOAT_EQ(body->mountPosition.x, t->mountPosition.x);
  EXPECT_FLOAT_EQ(body->mountPosition.z, t->mountPosition.z);
  ASSERT_NE(body->weaponHolder, nullptr);
  EXPECT_NE(WeaponHolder_FindSlot(body->weaponHolder, kTurretWeaponSlotId), nullptr);

  // Another later state: the arcs and mount position follow it, the place
  // the body took from the first stays.
  const Vec3 placed = body->GetPosition();
  t->pitchArc = 0.5f;
  t->mountPosition = Vec3{4, 0, 7};
  std::vector<uint8_t> later(8192);
  const uint32_t laterBytes = Turret_WriteState(t, later.data(), uint32_t(later.size()));
  EXPECT_TRUE(body->HandleMessage(Msg(153, 612, later.data(), laterBytes)));
  EXPECT_FLOAT_EQ(body->pitchArc, 0.5f);
  EXPECT_FLOAT_EQ(body->mountPosition.z, 7.0f);
  EXPECT_FLOAT_EQ(body->GetPosition().x, placed.x);
  // Cut short, it changes nothing it could not read whole.
  t->pitchArc = 0.25f;
  Turret_WriteState(t, later.data(), uint32_t(later.size()));
  EXPECT_TRUE(body->HandleMessage(Msg(153, 612, later.data(), 8)));
  EXPECT_FLOAT_EQ(body->pitchArc, 0.5f);
  // From a machine that is not the host it is refused.
  SetHost();
  EXPECT_TRUE(body->HandleMessage(Msg(153, 612, later.data(), laterBytes, 2, kTurretClassId)));
  EXPECT_FLOAT_EQ(body->pitchArc, 0.5f);
}

TEST_F(TurretTest, RecordRoundTripAndNewerVersionsReadNothing) {
  Turret* t = MakeTurret(605);
  t->reuseDelay = 2.5f;
  t->reuseTime = 7.0f;
  MemoryStream* ms = MemoryStream_Create(4096);
  ASSERT_NE(ms, nullptr);
  MemoryStreamWriter w(ms);
  t->Save(&w);
  std::vector<uint8_t> record(ms->Data(), ms->Data() + ms->BytesWritten());
  MemoryStream_Destroy(ms);
  uint32_t version = 0;
  std::memcpy(&version, record.data(), 4);
  EXPECT_EQ(version, 1u);

  Turret* u = MakeTurret(606);
  RecordStream in(record);
  u->Load(&in);
  EXPECT_FLOAT_EQ(u->reuseDelay, 2.5f);
  EXPECT_FLOAT_EQ(u->reuseTime, 7.0f);

  const uint32_t two = 2;
  std::memcpy(record.data(), &two, 4);
  Turret* v = MakeTurret(607);
  RecordStream newer(record);
  v->Load(&newer);
  EXPECT_EQ(v->reuseDelay, 0.0f);
}

TEST_F(TurretTest, ReleaseAndGunMessagesByTheirSenders) {
  SetHost();
  NetGame_Get()->ownerOf = [](uint32_t guid) -> uint32_t { return guid == 77 ? 3u : 2u; };
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  Turret* t = MakeTurret(608);
  t->user = 77;
  const uint32_t word = 0;
  t->HandleMessage(Msg(kMsgTurretRelease, 608, &word, 4, 2));
  EXPECT_EQ(t->user, 77u) << "a member that is not the host";
  t->HandleMessage(Msg(kMsgTurretRelease, 608, &word, 3, 1));
  EXPECT_EQ(t->user, 77u) << "short";
  t->HandleMessage(Msg(kMsgTurretRelease, 608, &word, 4, 1));
  EXPECT_EQ(t->user, 999u);
  NetGame_Get()->ownerOf = nullptr;
  NetGame_Get()->machineOf = nullptr;
}

TEST_F(TurretTest, ArcOfTheBodyAlongADirection) {
  TurretBody* body = MakeBody(609);
  body->yawArc = 90 * kDeg;
  body->pitchArc = 30 * kDeg;
  EXPECT_TRUE(TurretBody_IsInArc(body, Direction(40, 0)));
  EXPECT_FALSE(TurretBody_IsInArc(body, Direction(50, 0)));
  EXPECT_FALSE(TurretBody_IsInArc(body, Direction(0, 20)));
  EXPECT_FALSE(Vehicles_Service()->TurretBody_CanAimAlong(body, Vec3{0, 0, -1}));
  EXPECT_TRUE(Vehicles_Service()->TurretBody_CanAimAlong(nullptr, Vec3{0, 0, -1}));
}

// A player's look turns the aim at its rate and stops at half of each arc;
// the gun then still points within the arcs.
TEST_F(TurretTest, LookTurnsTheAimWithinTheArcs) {
  struct Row {
    float right, up, seconds;
    float yaw, pitch;  // degrees after the turn
    bool changed;
  } rows[] = {
      {1.0f, 0.0f, 0.25f, 22.5f, 0.0f, true},      // a quarter second at full rate
      {-0.5f, 0.0f, 0.5f, -22.5f, 0.0f, true},     // half deflection the other way
      {1.0f, 1.0f, 2.0f, 45.0f, 15.0f, true},      // held past both limits
      {-3.0f, -3.0f, 0.1f, -9.0f, -9.0f, true},    // beyond full deflection counts as full
      {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, false},       // no look
      {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, false},       // no time
      {NAN, 0.0f, 1.0f, 0.0f, 0.0f, false},        // a broken value is ignored
  };
  EntityGuid id = 620;
  for (const Row& r : rows) {
    TurretBody* body = MakeBody(id++);
    body->yawArc = 90 * kDeg;
    body->pitchArc = 30 * kDeg;
    EXPECT_EQ(TurretBody_TurnAim(body, r.right, r.up, r.seconds), r.changed) << r.right << " " << r.up;
    EXPECT_NEAR(body->aimYaw / kDeg, r.yaw, 1e-3f) << r.right << " " << r.up;
    EXPECT_NEAR(body->aimPitch / kDeg, r.pitch, 1e-3f) << r.right << " " << r.up;
    // Just inside the limits the gun's direction is in its arcs.
    body->aimYaw *= 0.999f;
    body->aimPitch *= 0.999f;
    EXPECT_TRUE(TurretBody_IsInArc(body, TurretBody_AimDirection(body)));
  }
  // Up is -y; at the limit the body holds still.
  TurretBody* body = MakeBody(611);
  TurretBody_TurnAim(body, 0.0f, 1.0f, 0.1f);
  EXPECT_LT(TurretBody_AimDirection(body).y, 0.0f);
  body->pitchArc = 0.0f;
  TurretBody_TurnAim(body, 0.0f, 1.0f, 0.1f);
  EXPECT_FLOAT_EQ(body->aimPitch, 0.0f);
  // A turret without a gun fires nothing.
  EXPECT_FALSE(TurretBody_PullTrigger(body));
  EXPECT_FALSE(TurretBody_PullTrigger(nullptr));
}

// A player user's camera aims the gun: the direction in the turret's frame,
// clamped to half of each arc.
TEST_F(TurretTest, TheAimFollowsADirectionWithinTheArcs) {
  const float s30 = std::sin(30 * kDeg), c30 = std::cos(30 * kDeg), s20 = std::sin(20 * kDeg),
              c20 = std::cos(20 * kDeg);
  struct Row {
    Vec3 direction;
    float yaw, pitch;  // degrees
    bool changed;
  } rows[] = {
      {{0, 0, 1}, 0.0f, 0.0f, false},      // ahead: the aim it has
      {{s30, 0, c30}, 30.0f, 0.0f, true},  // right
      {{-s30, 0, c30}, -30.0f, 0.0f, true},
      {{1, 0, 0.1f}, 60.0f, 0.0f, true},   // past the yaw arc's half
      {{0, 0, -1}, 60.0f, 0.0f, true},     // straight behind: held at the limit
      {{0, -s20, c20}, 0.0f, 20.0f, true}, // up is -y
      {{0, 5, 1}, 0.0f, -45.0f, true},     // steeply down, not unit length
      {{0, 0, 0}, 0.0f, 0.0f, false},      // no direction
      {{NAN, 0, 1}, 0.0f, 0.0f, false},
  };
  EntityGuid id = 640;
  for (const Row& r : rows) {
    TurretBody* body = MakeBody(id++);
    body->yawArc = 120 * kDeg;
    body->pitchArc = 90 * kDeg;
    EXPECT_EQ(TurretBody_AimAlong(body, r.direction), r.changed) << r.direction.x << " " << r.direction.y;
    EXPECT_NEAR(body->aimYaw / kDeg, r.yaw, 1e-3f) << r.direction.x << " " << r.direction.y;
    EXPECT_NEAR(body->aimPitch / kDeg, r.pitch, 1e-3f) << r.direction.x << " " << r.direction.y;
  }
  // In the frame of a turret facing +x, +x is ahead.
  TurretBody* turned = MakeBody(660);
  Matrix3 r = Matrix3_Identity();
  Matrix3_SetColumn(&r, 0, Vec3{0, 0, -1});
  Matrix3_SetColumn(&r, 2, Vec3{1, 0, 0});
  turned->SetTransform(Vec3{0, 0, 0}, r);
  EXPECT_TRUE(TurretBody_AimAlong(turned, Vec3{c30, 0, s30}));
  EXPECT_NEAR(turned->aimYaw / kDeg, -30.0f, 1e-3f);
  EXPECT_FALSE(TurretBody_AimAlong(nullptr, Vec3{0, 0, 1}));
}

TEST_F(TurretTest, WrittenStreamsWithCountsBeyondTheirPayloadAreRefused) {
  struct Row {
    const char* what;
    int64_t bitCount, holderCount;
    bool read;
  };
  for (const Row& r : {Row{"plain", -1, -1, true}, Row{"bits beyond the payload", 1000, -1, false},
                       Row{"holder state beyond the payload", -1, 0x7FFFFFFF, false},
                       Row{"holder state of 5 bytes in 4", -1, 5, false}}) {
    TurretStateWriter w;
    w.yawArc = 0.75f;
    w.bitCountOverride = r.bitCount;
    w.holderCountOverride = r.holderCount;
    if (r.holderCount == 5) w.holder = {0, 0, 0, 0};
    const std::vector<uint8_t> bytes = TurretWriter_State(w);
    RecordStream s(bytes);
    TurretBody body(620);
    EXPECT_EQ(TurretBody_ReadState(&body, &s, 1.0f), r.read) << r.what;
    if (r.read) {
      EXPECT_FLOAT_EQ(body.yawArc, 0.75f) << r.what;
    }
  }
}

TEST_F(TurretTest, TheMountTestReadsTheBodysReplicatedHealthAndARaisedSeat) {
  Turret* t = MakeTurret(611);
  t->health = t->maxHealth = 40.0f;
  t->InitialiseState();
  // The local announcement made the body on this machine.
  TurretBody* body = TurretBody_Find(611);
  ASSERT_NE(body, nullptr);
  Keep(body);
  VehicleService* v = Vehicles_Service();
  EXPECT_FLOAT_EQ(v->Turret_Health(body), 40.0f) << "the body carries the entity's health";
  EXPECT_FLOAT_EQ(v->Turret_MountPosition(body).y, body->mountPosition.y);
  // The user's standing room is tested clear of the ground it stands on.
  EXPECT_FLOAT_EQ(v->Turret_SeatPoint(body).y, body->mountPosition.y - 0.1f);
  EXPECT_EQ(v->Turret_PhysicsBodyId(body), body->GetPhysicsBodyId());
  EXPECT_EQ(v->Turret_Health(nullptr), 0.0f);
  EXPECT_EQ(v->Turret_PhysicsBodyId(nullptr), -1);
}

TEST_F(TurretTest, TheBodyMakesItsAimControllerOnActivationWithABlueprint) {
  TurretBody* bare = MakeBody(610);
  bare->OnActivated();
  EXPECT_EQ(bare->aimController, nullptr) << "no blueprint, no controller";

  LoadTurretBlueprint(nullptr);
  TurretBody* body = MakeBody(611);
  body->OnActivated();
  ASSERT_NE(body->aimController, nullptr);
  EXPECT_EQ(body->blueprintHashes[0], NameHash_Compute("gun"));
  TurretAnimCtrl* made = body->aimController;
  body->OnActivated();
  EXPECT_EQ(body->aimController, made) << "made once";
  // A body made from the entity's announcement is activated by its start.
  TurretBody* started = MakeBody(612);
  started->Start();
  EXPECT_NE(started->aimController, nullptr);
  EXPECT_EQ(Vehicles_Service()->Turret_Rig(body), made);
  EXPECT_EQ(Vehicles_Service()->Turret_Rig(bare), nullptr);
  // A controller without a gun model to turn is at rest: a free body leaves
  // the update set, a manned one stays.
  EXPECT_TRUE(TurretBody_AimAtRest(body));
  body->runtimeFlags |= kRuntimeWantsUpdates;
  body->EnableUpdates();
  body->user = 77;
  body->Update();
  EXPECT_NE(body->runtimeFlags & kRuntimeInUpdateSet, 0u);
  body->user = 999;
  body->Update();
  EXPECT_EQ(body->runtimeFlags & kRuntimeInUpdateSet, 0u);
  Blueprints_ReleaseAll();
}

// The aim controller takes the skeleton the blueprint's "Skin" names, hands
// the model to the body's render model and turns it from then on; a skin
// without a loaded skeleton makes no model.
TEST_F(TurretTest, TheAimControllerPutsTheSkinModelOnTheBody) {
  ModelTables_ClearAll();
  ModelInstance_InstallFactory();
  VehicleService_Install(Vehicles_Service());
  LoadTurretSkeleton("turret_gun");
  for (const char* skin : {"turret_gun", "no_such_gun"}) {
    LoadTurretBlueprint(skin);
    TurretBody* body = MakeBody(skin[0] == 't' ? 620 : 621);
    EXPECT_EQ(Vehicles_Service()->Turret_BlueprintKey(body), kTurretBlueprintClass);
    EXPECT_EQ(Vehicles_Service()->Turret_NameKey(body), kTurretBlueprintEntry);
    body->OnActivated();
    ASSERT_NE(body->aimController, nullptr) << skin;
    ModelInstance* model = Vehicles_Service()->Turret_Model(body);
    if (skin[0] == 't') {
      ASSERT_NE(model, nullptr);
      EXPECT_EQ(body->aimController->model, model) << "the controller turns the body's model";
      EXPECT_EQ(model->skeletons[0], Skeleton_FindByHash(NameHash_Compute("turret_gun")));
      EXPECT_EQ(model->ownerGuid, 620u);
      EXPECT_NE(body->aimController->poseAnimId, 0u) << "the idle pose runs on it";
    } else {
      EXPECT_EQ(model, nullptr);
      EXPECT_EQ(Vehicles_Service()->Turret_SkeletonHash(body), 0u);
    }
    Blueprints_ReleaseAll();
  }
  VehicleService_Install(nullptr);
  ModelTables_ClearAll();
}

// The entity's skin is the model of its first skeleton slot and its shape
// is re-applied with it; a blueprint naming none keeps the construction's
// box. Every update sets the body's scalar to 0.
TEST_F(TurretTest, TheSkinReappliesTheShapeAndTheUpdateZeroesTheBodyScalar) {
  Turret* boxed = MakeTurret(630);
  ASSERT_TRUE(boxed->handle && boxed->handle->body);
  BoxVolume* box = boxed->handle->shape;
  boxed->ApplyBlueprint(nullptr);
  EXPECT_EQ(boxed->models[0], 0u);
  EXPECT_EQ(boxed->handle->shape, box) << "no skin: the box stays";
  LoadTurretBlueprint("turret_gun");
  Turret* skinned = MakeTurret(631);
  skinned->ApplyBlueprint(Blueprint_FindProperty(kTurretBlueprintClass, kTurretBlueprintEntry));
  EXPECT_EQ(skinned->models[0], NameHash_Compute("turret_gun"));
  EXPECT_EQ(skinned->handle->shape, PhysicalObject_FindCollisionShape(skinned->shapeKey, skinned->guid))
      << "the shape the skin and id select";
  skinned->handle->body->gameScalar = 5.0f;
  skinned->Update();
  EXPECT_EQ(skinned->handle->body->gameScalar, 0.0f);
  Blueprints_ReleaseAll();
}
