/*
 * Drives a SpawnController through frame updates, messages, properties and its saved stream, then
 * checks its counts and the event keys it fired. Tests build a controller with Controller(), which
 * also makes one SpawnPoint per position, step it with Update() or Request(), and end lives with
 * OnKilled(). Fired() removes the keys it returns, so an expected list covers the time since the
 * previous call for that GUID. Sight rays go to a scenery stub that the fixture owns and installs
 * as the ray service while a test runs.
 */
#include <cmath>
#include <cstring>

#include "entity/engine_classes/tests/spawner_test_support.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"

namespace {
using KeyList = std::vector<uint16_t>;

// Instanced scenery that blocks every ray (or none).
class SpawnTestScenery : public InstancedSceneryRays {
 public:
  // The count goes up before the blocking test, so a miss is counted too and a count of 0 means
  // that no ray was asked for. A blocking hit lies halfway along the ray; on a miss the hit record
  // is left untouched.
  bool RayCast(const RayQuery& q, RayHit* hit) override {
    ++casts;
    if (!blocks) return false;
    hit->distance = q.maxDistance * 0.5f;
    return true;
  }
  bool blocks = false;
  int casts = 0;
};

class SpawnControllerTest : public SpawnerTest {
 protected:
  void SetUp() override {
    SpawnerTest::SetUp();
    Instances_SetRayService(&scenery);
  }
  void TearDown() override {
    // The service holds the address of a fixture member, so it has to be taken out before the
    // fixture is destroyed or it would point at a dead object.
    Instances_SetRayService(nullptr);
    SpawnerTest::TearDown();
  }
  // A controller over points at the given positions, entries of the soldier
  // set and no delay; points accept at once (interval below 0).
  SpawnController* Controller(EntityGuid guid, std::vector<Vec3> at) {
    SpawnController* c = New<SpawnController>(guid);
    Watch(c);
    c->minDelay = c->maxDelay = 0.0f;
    SetEntries(c, {Entry(kSpawnTestSoldier)});
    c->pointCount = uint32_t(at.size());
    c->points = static_cast<SpawnPointRecord*>(Heap_AllocArray(sizeof(SpawnPointRecord), at.size()));
    for (size_t i = 0; i < at.size(); ++i) {
      // Point GUIDs follow the controller's own: controller 6130 with three positions gets points
      // 6131, 6132 and 6133. Tests must leave that range free. The points have no entries, so they
      // accept whatever definition the controller asks for.
      SpawnPoint* p = Point(guid + 1 + EntityGuid(i), {});
      p->position[0] = at[i].x;
      p->position[1] = at[i].y;
      p->position[2] = at[i].z;
      p->interval = -1.0f;
      // The fields are the GUID, the base weight 1 and a current weight of 0, which EvaluatePoints
      // fills in.
      c->points[i] = SpawnPointRecord{p->guid, 1.0f, 0.0f};
    }
    return c;
  }
  // The player object at the origin, facing +z.
  SpawnTestObject* Player(EntityGuid guid = 1000) {
    auto* o = new SpawnTestObject(guid);
    made_.push_back(o);
    return o;
  }
  SpawnTestScenery scenery;
};

TEST_F(SpawnControllerTest, AControllerKeepsItsPopulationAndWaitsWhenFull) {
  SpawnController* c = Controller(6100, {{0, 0, 5}});
  for (int frame = 0; frame < 5; ++frame) c->Update();
  EXPECT_EQ(c->inPlayCount, 3) << "one a frame up to three alive";
  // Spawn n fires 120 + n and then 223, so three spawns give 121, 122 and 123, each followed by
  // 223. The two frames spent at the limit add nothing.
  EXPECT_EQ(Fired(6100), (KeyList{121, 223, 122, 223, 123, 223}));
  Object(c->inPlay[1])->OnKilled();
  EXPECT_EQ(Fired(6100), (KeyList{3, 251})) << "a kill and its numbered removal event";
  EXPECT_EQ(c->totalRemoved, 1);
  c->Update();
  EXPECT_EQ(c->inPlayCount, 3);
  EXPECT_EQ(c->totalSpawned, 4);
  // A delay holds the next spawn until the cooldown runs out.
  c->minDelay = c->maxDelay = 0.25f;
  Object(c->inPlay[0])->OnKilled();
  // The earlier spawns ran with zero delay, so no cooldown is left and this frame spawns at once.
  // That spawn starts the new 0.25 s delay.
  c->Update();
  EXPECT_EQ(c->totalSpawned, 5);
  Object(c->inPlay[0])->OnKilled();
  Time_SetFixedStep(0.1f);
  Time_EndFrame();
  c->Update();
  EXPECT_EQ(c->totalSpawned, 5) << "0.15 s of cooldown left";
  // With steps of 0.1 s the cooldown goes from 0.15 to 0.05 and then runs out on the second of
  // these frames, which makes the sixth spawn.
  Time_EndFrame();
  c->Update();
  Time_EndFrame();
  c->Update();
  EXPECT_EQ(c->totalSpawned, 6);
}

TEST_F(SpawnControllerTest, ABatchNeedsAsManyFreePlaces) {
  SpawnController* c = Controller(6110, {{0, 0, 5}});
  c->Update();
  c->Update();
  ASSERT_EQ(c->inPlayCount, 2);
  // Two are alive under the limit of 3, and 2 + 2 = 4 does not fit. Raising the limit to 4 makes
  // room for exactly the whole batch.
  c->batchSize = 2;
  EXPECT_FALSE(c->CanSpawnNow()) << "one free place for a batch of two";
  c->maxInPlay = 4;
  EXPECT_TRUE(c->CanSpawnNow());
  c->Update();
  EXPECT_EQ(c->inPlayCount, 4) << "the batch spawns both";
  SpawnController* empty = New<SpawnController>(6115);
  EXPECT_FALSE(empty->CanSpawnNow()) << "no points and no entries";
}

TEST_F(SpawnControllerTest, RequestsWhileFullAreQueuedAndForcedOnesServedAtOnce) {
  SpawnController* c = Controller(6120, {{0, 0, 5}});
  c->maxInPlay = 1;
  c->Update();
  ASSERT_EQ(c->inPlayCount, 1);
  Request(c, kSpawnTestSoldier);
  EXPECT_EQ(c->queueCount, 1u);
  EXPECT_EQ(c->inPlayCount, 1);
  Request(c, kSpawnTestSoldier, 1);
  EXPECT_EQ(c->inPlayCount, 2) << "forced: at once";
  // The first kill moves the remaining GUID into slot 0, so the same index names the other object
  // the second time.
  Object(c->inPlay[0])->OnKilled();
  Object(c->inPlay[0])->OnKilled();
  // Nothing is alive and the limit is 1, so the queued request takes the one free place and no
  // ordinary spawn is made beside it.
  c->Update();
  EXPECT_EQ(c->queueCount, 0u) << "the queued request is served first";
  EXPECT_EQ(c->inPlayCount, 1);
  // Requests naming a point use it when it is available; short payloads and
  // inactive controllers (without the byte at 17) take none.
  Object(c->inPlay[0])->OnKilled();
  // This point is not in the controller's own list, which holds just 6121; the request reaches it
  // by GUID.
  SpawnPoint* other = Point(6129, {});
  Request(c, kSpawnTestSoldier, 0, 6129);
  EXPECT_EQ(other->totalSpawned, 1);
  const int32_t total = c->totalSpawned;
  // The controller is full again, so this request and the next ones are forced: a refusal then
  // comes from the short payload or the inactive state and not from the limit.
  Request(c, kSpawnTestSoldier, 1, 6129, 11);
  EntityCore_SetActive(c, false);
  Request(c, kSpawnTestSoldier, 1, 6129);
  EXPECT_EQ(c->totalSpawned, total);
  Request(c, kSpawnTestSoldier, 1, 6129, 18, 1);
  EXPECT_EQ(c->totalSpawned, total + 1) << "even when inactive";
}

TEST_F(SpawnControllerTest, ThePlacementTestLooksFromThePlayer) {
  // Ahead, behind, and straight ahead far away.
  SpawnController* c = Controller(6130, {{0, 0, 5}, {0, 0, -5}, {0, 0, 50}});
  // Evaluates the points for the soldier definition and returns the current weights in the order
  // of the positions. Since the base weight is 1, a 1 means that the point passed and a 0 that it
  // failed.
  auto weights = [&] {
    c->EvaluatePoints(Blueprint_FindProperty(kSpawnTestBlueprint, kSpawnTestSoldier));
    std::vector<float> w;
    for (uint32_t i = 0; i < c->pointCount; ++i) w.push_back(c->points[i].currentWeight);
    return w;
  };
  c->scFlags = kSpawnCtlFlagInView | kSpawnCtlFlagDistance;
  SpawnPoint_FindById(6131)->spFlags |= kSpawnPointFlagHidden;
  EXPECT_EQ(weights(), (std::vector<float>{1, 1, 1})) << "without a player object every point passes";
  EXPECT_EQ(scenery.casts, 0);
  Player();
  EXPECT_EQ(weights(), (std::vector<float>{0, 0, 1})) << "in view and in the band; hidden fails with nothing in the way";
  // A hidden point passes when its sight ray is blocked, so the first weight turns to 1. The third
  // point is not marked hidden and keeps its 1 with or without scenery.
  scenery.blocks = true;
  EXPECT_EQ(weights(), (std::vector<float>{1, 0, 1})) << "the sight ray is blocked";
  // The points at distance 5 fit the limit of 20 and the one at 50 does not. The one behind still
  // fails for being out of view.
  c->maxDistance = 20.0f;
  EXPECT_EQ(weights(), (std::vector<float>{1, 0, 0})) << "beyond the band";
  c->scFlags = kSpawnCtlFlagOutOfView;
  EXPECT_EQ(weights(), (std::vector<float>{0, 1, 0})) << "only points behind";
  // A point at its own limit or inside its interval fails whatever the flags.
  c->scFlags = 0;
  SpawnPoint_FindById(6132)->maxInPlay = 0;
  SpawnPoint_FindById(6133)->interval = 5.0f;
  EXPECT_EQ(weights(), (std::vector<float>{1, 0, 0}));
}

TEST_F(SpawnControllerTest, NumberedEventsStopAfterTheHundredth) {
  SpawnController* c = Controller(6140, {{0, 0, 5}});
  c->maxToSpawn = -1;
  c->maxInPlay = 1000;
  // The next spawn is the hundredth and fires 120 + 100 = 220. Counting on would give 221, a key
  // with another use; it is watched, so a stray one would show up in the list.
  c->totalSpawned = 99;
  c->Update();
  EXPECT_EQ(Fired(6140), (KeyList{220, 223}));
  c->Update();
  EXPECT_EQ(Fired(6140), (KeyList{223})) << "the 101st spawn fires no numbered event";
  // Reaching the total fires 250; nothing left then fires 120 on the last removal.
  SpawnController* d = Controller(6150, {{0, 0, 5}});
  d->maxToSpawn = 1;
  d->Update();
  EXPECT_EQ(Fired(6150), (KeyList{121, 250, 223}));
  Object(d->inPlay[0])->OnKilled();
  EXPECT_EQ(Fired(6150), (KeyList{3, 120, 251}));
}

TEST_F(SpawnControllerTest, LimitsThroughMessagesAndProperties) {
  SpawnController* c = Controller(6160, {{0, 0, 5}});
  // A relative change of 4 on the starting limit of 3 gives 7.
  Limit(c, kSpawnerMessageSetMaxInPlay, 1, 4);
  EXPECT_EQ(c->maxInPlay, 7);
  c->scFlags |= kSpawnCtlFlagManual;
  Limit(c, kSpawnerMessageSetMaxInPlay, 0, 1);
  EXPECT_EQ(c->maxInPlay, 7) << "a manual controller ignores 135";
  Limit(c, kSpawnerMessageSetMaxToSpawn, 1, -100);
  EXPECT_EQ(c->maxToSpawn, -1);
  EXPECT_EQ(Fired(6160), KeyList{}) << "no limit is not everything spawned";
  VariantPtr v{};
  VariantPtr_SetInt(&v, 0);
  // With nothing spawned and nothing alive, a total of 0 is reached at once, so both the exhausted
  // and the all-spawned events fire.
  EXPECT_TRUE(c->SetProperty(kSpawnPropMaxToSpawn, &v));
  EXPECT_EQ(c->maxToSpawn, 0);
  EXPECT_EQ(Fired(6160), (KeyList{120, 250})) << "the property runs the checks of 136";
  ASSERT_TRUE(c->GetProperty(kSpawnPropMaxInPlay, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantInt>(v.value)->payload, 7);
  VariantPtr_SetFloat(&v, 2.0f);
  EXPECT_TRUE(c->SetProperty(kSpawnPropMaxInPlay, &v)) << "consumed even when not an int";
  EXPECT_EQ(c->maxInPlay, 7);
  VariantPtr_Release(&v);
}

TEST_F(SpawnControllerTest, LoadClampsDelaysAndDropsOldCooldowns) {
  EngineClassWriterSpawnController w;
  w.entries = {{1, kSpawnTestSoldier, kSpawnTestBlueprint, 1.0f, 0}};
  w.points = {{6171, 2.0f, 0.0f}};
  w.minDelay = 3.0f;
  w.maxDelay = 2.0f;
  w.cooldown = 5.0f;
  w.entryPickerType = 2;
  // No object with this GUID exists in the test, yet the list entry survives loading and is
  // written back by the save below.
  w.inPlay = {10000011};
  w.totalSpawned = 4;
  w.totalRemoved = 3;
  SpawnController* c = New<SpawnController>(6170);
  LoadBody(c, EngineClassWriter_SpawnController(w));
  EXPECT_EQ(c->minDelay, 2.0f) << "minDelay limited to maxDelay";
  EXPECT_EQ(c->cooldown, 5.0f);
  EXPECT_EQ(c->entryPicker->Type(), 2u);
  // The load lowered minDelay to 2, so the expected stream needs the same value before the bytes
  // are compared.
  w.minDelay = 2.0f;
  EXPECT_EQ(Saved(c), EngineClassWriter_SpawnController(w));
  // These versions lose the cooldown and the removal count on loading, while the list of live
  // GUIDs is kept from version 2 on.
  for (uint32_t v : {0u, 2u, 3u, 4u}) {
    EngineClassWriterSpawnController old = w;
    old.version = v;
    SpawnController* o = New<SpawnController>(6180 + v);
    LoadBody(o, EngineClassWriter_SpawnController(old));
    EXPECT_EQ(o->cooldown, 0.0f) << "below version 5 the cooldown is 0, version " << v;
    EXPECT_EQ(o->entryCount, 1u) << v;
    EXPECT_EQ(o->pointCount, 1u) << v;
    EXPECT_EQ(o->inPlayCount, v >= 2 ? 1 : 0) << v;
    EXPECT_EQ(o->totalRemoved, 0) << v;
  }
  EngineClassWriterSpawnController manual = w;
  manual.scFlags = kSpawnCtlFlagManual;
  SpawnController* m = New<SpawnController>(6190);
  // Checked before the load to show that a new controller starts in the update set, so its absence
  // afterwards is the work of the manual flag.
  EXPECT_TRUE(m->regFlags & kEntityRegInUpdateSet);
  LoadBody(m, EngineClassWriter_SpawnController(manual));
  EXPECT_FALSE(m->regFlags & kEntityRegInUpdateSet) << "a manual controller leaves the update set";
  EngineClassWriterSpawnController hostile = w;
  // The stream claims 0x40000000 points but carries one, so the loader must not size its array by
  // the claim.
  hostile.pointCountOverride = 0x40000000;
  SpawnController* h = New<SpawnController>(6191);
  LoadBody(h, EngineClassWriter_SpawnController(hostile));
  EXPECT_LT(h->pointCount, 8u);
}
}  // namespace
