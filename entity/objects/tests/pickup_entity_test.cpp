/*
 * Tests a collectable pickup entity through its life: construction with its physics body,
 * blueprint attributes, collection, timed respawn, destruction, and saving and loading. The
 * fixture installs a container service double that counts live instances, fixes the clock at 0.2
 * seconds a step and keeps the entities it makes in made_. Timed tests set fields directly and
 * then call Run, which ends a frame before each Update, so elapsed time is the number of steps
 * times 0.2. The load tests build byte blocks by hand and compare the entity with the values its
 * constructor gave it.
 */
#include <cstring>

#include "entity/core/guid_table.h"
#include "entity/objects/pickups/pickup_entity.h"
#include "entity/objects/tests/lift_test_support.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/memory_stream.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "tools/chunk_builder.h"
#include "tools/lift_pickup_writer.h"

// The game's class 92.
class PickupEntityTestPickup : public PickupEntity {
 public:
  explicit PickupEntityTestPickup(EntityGuid id) : PickupEntity(id) {}
};

class PickupEntityTestInstance : public ContainerInstance {
 public:
  explicit PickupEntityTestInstance(int* alive) : alive(alive) { ++*alive; }
  ~PickupEntityTestInstance() override { --*alive; }
  // Points at the counter inside the service double, so an instance must be destroyed before that
  // double is.
  int* alive;
};

class PickupEntityTestContainers : public ObjTestContainers {
 public:
  // Copies the id list by value, so lastIds still holds what was passed when a test looks at it
  // later. The caller gets a raw pointer and has to delete it for alive to fall again, while made
  // only grows.
  ContainerInstance* MakeInstance(uint32_t definitionId, const IdList& ids, EntityGuid owner) override {
    auto* i = new PickupEntityTestInstance(&alive);
    i->definitionId = definitionId;
    i->owner = owner;
    lastIds = ids;
    ++made;
    return i;
  }
  int alive = 0;
  int made = 0;
  IdList lastIds;
};

class PickupEntityTest : public LiftTest {
 protected:
  void SetUp() override {
    LiftTest::SetUp();
    ContainerService_Install(&containers);
    PickupEntityRegistry_Clear();
    Time_SetFixedStep(0.2f);
  }
  void TearDown() override {
    LiftTest::TearDown();
    PickupEntityRegistry_Clear();
    *Containers_GlobalIdList() = IdList{};
  }
  // The pointer also goes into made_, so a test that deletes a pickup itself must take it out of
  // there first.
  PickupEntityTestPickup* MakePickupEntity(EntityGuid guid) {
    auto* p = new PickupEntityTestPickup(guid);
    made_.push_back(p);
    return p;
  }
  // Runs n updates of 0.2 s.
  static void Run(PickupEntity* p, int n) {
    // Stops early once the entity is pending, so it gets no further Update after that; Run(p, 24)
    // covers at most 4.8 seconds.
    for (int i = 0; i < n && !EntityCore_IsPending(p); ++i) {
      Time_EndFrame();
      p->Update();
    }
  }
  PickupEntityTestContainers containers;
};

TEST_F(PickupEntityTest, ConstructionMakesADynamicBodyOutOfTheGuidTable) {
  PickupEntityTestPickup* p = MakePickupEntity(600);
  ASSERT_NE(p->handle, nullptr);
  EXPECT_EQ(p->handle->type, kPhysicsBodyDynamic);
  EXPECT_EQ(p->handle->body->flags & (kBodyNoKinematicPairs | kBodyNotInGrid),
            kBodyNoKinematicPairs | kBodyNotInGrid);
  EXPECT_EQ(p->handle->body->owner, 600u);
  EXPECT_EQ(p->blueprintKey, kPickupDefinitionsBlueprint);
  EXPECT_EQ(PickupEntity_FindByGuid(600), p);
  EXPECT_TRUE(p->IsA(kPickupObjectClassId));
  EXPECT_FALSE(p->IsA(kPhysicalObjectClassId));
  EXPECT_EQ(p->maxRespawns, -1);
  // The count starts at 1, not 0, so a limit of 2 leaves room for one respawn.
  EXPECT_EQ(p->respawnCount, 1);
  EXPECT_TRUE(p->IsSavedInState());
  p->destroyCountdown = 1.0f;
  EXPECT_FALSE(p->IsSavedInState());
}

TEST_F(PickupEntityTest, BlueprintAttributesAndDefaults) {
  auto set = [](std::vector<AttribEntry> entries) {
    auto* s = new AttribSet();
    AttribSet_Reserve(s, 16);
    for (AttribEntry& e : entries) AttribSet_AddEntry(s, &e);
    return s;
  };
  auto hashEntry = [](uint32_t key, uint32_t v) {
    AttribEntry e{};
    e.key = key;
    AttribValue_SetHash(&e.value, v);
    return e;
  };
  auto boolEntry = [](uint32_t key, bool v) {
    AttribEntry e{};
    e.key = key;
    AttribValue_SetBool(&e.value, v);
    return e;
  };
  // Defaults: both render switches true, so 0x1 and 0x20 are cleared.
  PickupEntityTestPickup* p = MakePickupEntity(601);
  p->netFlags = kPhysNetRender2 | kPhysNetRender4;
  AttribSet* empty = set({});
  p->ApplyBlueprint(empty);
  EXPECT_EQ(p->netFlags & (kPhysNetRender2 | kPhysNetRender4), 0u);
  EXPECT_EQ(p->maxRespawns, -1);
  EXPECT_EQ(p->lifetime, 0.0f);
  // The second switch follows the first unless given.
  struct Row {
    int b, c;  // -1: absent
    uint32_t flags;
  } rows[] = {{0, -1, kPhysNetRender2 | kPhysNetRender4}, {0, 1, kPhysNetRender2}, {1, 0, kPhysNetRender4},
              {-1, 0, kPhysNetRender4}};
  // A flag is set where its switch is false. Row {0, -1} gives only the first switch, as false;
  // the second follows it, and both bits come out set. Row {0, 1} overrides the second, so only
  // kPhysNetRender2 is set.
  for (const Row& row : rows) {
    std::vector<AttribEntry> entries;
    if (row.b >= 0) entries.push_back(boolEntry(kPickupAttrRender2, row.b != 0));
    if (row.c >= 0) entries.push_back(boolEntry(kPickupAttrRender4, row.c != 0));
    AttribSet* s = set(entries);
    p->netFlags = 0;
    p->ApplyBlueprint(s);
    EXPECT_EQ(p->netFlags & (kPhysNetRender2 | kPhysNetRender4), row.flags) << row.b << row.c;
    delete s;
  }
  // A definition is shown with the global id list, replacing the one shown.
  Containers_GlobalIdList()->count = 2;
  Containers_GlobalIdList()->ids[1] = 0x77;
  AttribSet* def = set({hashEntry(kPickupAttrDefinitionId, 0x4040)});
  p->ApplyBlueprint(def);
  // The second call makes a second instance even though the definition is unchanged, and the first
  // is destroyed: two made, one alive.
  p->ApplyBlueprint(def);
  EXPECT_EQ(containers.made, 2);
  EXPECT_EQ(containers.alive, 1);
  EXPECT_EQ(p->visualHost.instance->definitionId, 0x4040u);
  EXPECT_EQ(containers.lastIds.ids[1], 0x77u);
  // A model instead: slot 0, the animation and a random start in [0, 1).
  PickupEntityTestPickup* m = MakePickupEntity(602);
  AttribSet* model = set({hashEntry(kPickupAttrModel, 0x9999), hashEntry(kPickupAttrAnim, 0x1234)});
  m->ApplyBlueprint(model);
  EXPECT_EQ(m->models[0], 0x9999u);
  EXPECT_EQ(m->animId, 0x1234u);
  EXPECT_GE(m->animElapsed, 0.0f);
  EXPECT_LT(m->animElapsed, 1.0f);
  delete empty;
  delete def;
  delete model;
  // The container goes with the pickup.
  made_.erase(std::find(made_.begin(), made_.end(), static_cast<EntityCore*>(p)));
  delete p;
  EXPECT_EQ(containers.alive, 0);
}

TEST_F(PickupEntityTest, WithoutARespawnDelayItIsDestroyedFiveSecondsAfterCollection) {
  PickupEntityTestPickup* p = MakePickupEntity(603);
  p->RequestCollect();
  EXPECT_TRUE(p->pickupFlags & kPickupCollected);
  EXPECT_EQ(p->destroyCountdown, kPickupDestroyDelay);
  EXPECT_TRUE(p->handle->body->flags & kBodyDisabled);
  // 24 steps are 4.8 seconds, just short of the delay; two more make 5.2, which leaves a whole
  // step of margin for rounding in the summed 0.2f steps.
  Run(p, 24);
  EXPECT_FALSE(EntityCore_IsPending(p));
  Run(p, 2);
  EXPECT_TRUE(EntityCore_IsPending(p));
  EXPECT_TRUE(p->pickupFlags & kPickupCollected);  // never came back
}

TEST_F(PickupEntityTest, MaxRespawnsTwoRespawnsOnce) {
  PickupEntityTestPickup* p = MakePickupEntity(604);
  p->respawnDelay = 1.0f;
  p->maxRespawns = 2;
  p->spawnPosition = Vec3{5, -1, 2};
  // Moved away from the spawn position, so the later check on x proves that respawning puts the
  // body back.
  PhysicsHandle_Teleport(p->handle, Vec3{9, 9, 9});
  p->RequestCollect();
  EXPECT_EQ(p->destroyCountdown, 0.0f);
  // Four steps reach 0.8 of the 1.0 second delay, and the fifth completes it.
  Run(p, 4);
  EXPECT_TRUE(p->pickupFlags & kPickupCollected);
  Run(p, 1);
  EXPECT_FALSE(p->pickupFlags & kPickupCollected);
  EXPECT_EQ(p->respawnCount, 2);
  EXPECT_EQ(p->respawnTimer, 0.0f);
  EXPECT_FALSE(p->handle->body->flags & kBodyDisabled);
  EXPECT_NEAR(p->GetWorldPosition().x, 5.0f, 1e-5f);
  p->RequestCollect();
  // Twenty steps are 4 seconds, four times the delay, yet the count is already at the limit of 2,
  // so the pickup stays collected.
  Run(p, 20);
  EXPECT_TRUE(p->pickupFlags & kPickupCollected);
  EXPECT_EQ(p->respawnCount, 2);
  EXPECT_FALSE(EntityCore_IsPending(p));
}

TEST_F(PickupEntityTest, ALimitedLifetimeEndsCollectedOrNot) {
  for (bool collected : {false, true}) {
    PickupEntityTestPickup* p = MakePickupEntity(collected ? 606 : 605);
    p->pickupFlags = kPickupLimitedLifetime | (collected ? kPickupCollected : 0);
    p->lifetime = 30.0f;
    p->respawnDelay = 1.0f;
    // One step gives 29.9, still below the lifetime of 30; the second gives 30.1 and ends it. The
    // 1 second respawn delay cannot run out in those 0.4 seconds.
    p->lifeTimer = 29.7f;
    Run(p, 1);
    EXPECT_FALSE(EntityCore_IsPending(p));
    Run(p, 1);
    EXPECT_TRUE(EntityCore_IsPending(p));
    EXPECT_EQ(p->respawnCount, 1);  // no respawn on the way
  }
}

TEST_F(PickupEntityTest, SavedBlockLayouts) {
  PickupEntityTestPickup* p = MakePickupEntity(607);
  p->spawnPosition = Vec3{1, 2, 3};
  p->spawnRotation.m[0][1] = 0.5f;
  p->respawnTimer = 0.25f;
  p->lifeTimer = 0.75f;
  p->pickupValue = -4;
  p->pickupFlags = kPickupCollected;
  p->respawnCount = 3;
  p->destroyCountdown = 2.5f;
  MemReadStream* w = MemReadStream_Create(256, true);
  PickupEntity_Save(p, w);
  // One version word, three for the position, nine for the rotation, and one each for two timers,
  // value, flags, respawn count and countdown: 1 + 3 + 9 + 6 = 19 words, or 76 bytes.
  EXPECT_EQ(w->position, 19u * 4u);
  PickupEntityTestPickup* back = MakePickupEntity(608);
  {
    MemReadStream r(w->data, w->position);
    ASSERT_TRUE(PickupEntity_Load(back, &r));
  }
  delete w;
  EXPECT_EQ(back->spawnPosition.z, 3.0f);
  EXPECT_EQ(back->spawnRotation.m[0][1], 0.5f);
  EXPECT_EQ(back->respawnTimer, 0.25f);
  EXPECT_EQ(back->lifeTimer, 0.75f);
  EXPECT_EQ(back->pickupValue, -4);
  EXPECT_EQ(back->pickupFlags, kPickupCollected);
  EXPECT_EQ(back->respawnCount, 3);
  EXPECT_EQ(back->destroyCountdown, 2.5f);

  // The physical-object block of another pickup, as its own save writes it.
  PickupEntityTestPickup* source = MakePickupEntity(609);
  source->health = 0.5f;
  MemReadStream* pw = MemReadStream_Create(1024, true);
  PhysicalObject_Save(source, pw);
  // Copied out, because the rows below still use these bytes after pw is deleted.
  const std::vector<uint8_t> physical(pw->data, pw->data + pw->position);
  delete pw;

  struct Row {
    uint32_t first;      // the block's first word
    bool physical;       // a physical-object block follows it / is it
    uint32_t inner;      // below 1000: the pickup version after the block
    bool ok;
    int32_t respawnCount;
    float countdown;
  } rows[] = {
      {1000, true, 0, true, 1, 0.0f},     // after the word; no fields 8 and 9
      {1002, false, 0, true, 7, 0.0f},    // field 8 only
      {1003, false, 0, true, 7, 1.5f},    // both
      {1004, false, 0, false, 1, 0.0f},   // a later version: refused
      {0, true, 1003, true, 7, 1.5f},     // the older layout: block first
      {0, true, 1009, false, 1, 0.0f},
  };
  for (const Row& row : rows) {
    PickupEntityTestPickup* o = MakePickupEntity(700 + row.first % 100 + row.inner % 100);
    PickupBlockRecord rec;
    rec.version = row.first ? row.first : row.inner;
    // Each row asks for count 7 and countdown 1.5, but where the version lacks a field the
    // constructor's value must stay: version 1002 ends with count 7 and countdown 0, version 1000
    // with count 1 and countdown 0.
    rec.respawnCount = 7;
    rec.destroyCountdown = 1.5f;
    rec.value = 9;
    ChunkBuilder b;
    if (row.first) {
      b.U32(row.first);
      if (row.physical) b.Bytes(physical.data(), uint32_t(physical.size()));
    } else {
      b.Bytes(physical.data(), uint32_t(physical.size()));
      b.U32(row.inner);
    }
    PickupBlockWriter_WriteFields(b, rec);
    std::vector<uint8_t> bytes = b.Take();
    MemReadStream r(bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(PickupEntity_Load(o, &r), row.ok) << row.first << " " << row.inner;
    EXPECT_EQ(o->pickupValue, row.ok ? 9 : 0) << row.first;
    EXPECT_EQ(o->respawnCount, row.respawnCount) << row.first;
    EXPECT_EQ(o->destroyCountdown, row.countdown) << row.first;
    if (row.physical && row.ok) {
      EXPECT_EQ(o->health, 0.5f) << row.first;
    }
  }
  // Cut short: nothing changes.
  ChunkBuilder b;
  PickupBlockRecord rec;
  rec.value = 5;
  PickupBlockWriter_Write(b, rec);
  std::vector<uint8_t> bytes = b.Take();
  bytes.resize(40);
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  PickupEntityTestPickup* cut = MakePickupEntity(800);
  EXPECT_FALSE(PickupEntity_Load(cut, &r));
  EXPECT_EQ(cut->pickupValue, 0);

  // A saved respawn count outside its range refuses the block: nothing
  // changes, and a later respawn cannot run the count past its type.
  const struct {
    int32_t count;
    bool ok;
  } counts[] = {{0, true}, {kPickupMaxSavedRespawnCount, true}, {-1, false}, {INT32_MIN, false},
                {kPickupMaxSavedRespawnCount + 1, false}, {INT32_MAX, false}};
  uint32_t guid = 900;
  // Both ends of the accepted range, 0 and the maximum, are paired with the first value outside
  // them, -1 and the maximum plus one; the two int32_t extremes are tried as well. A refused block
  // leaves the value at 0 as well as the count at 1.
  for (const auto& c : counts) {
    PickupBlockRecord counted;
    counted.respawnCount = c.count;
    counted.value = 6;
    ChunkBuilder cb;
    PickupBlockWriter_Write(cb, counted);
    std::vector<uint8_t> block = cb.Take();
    MemReadStream cr(block.data(), uint32_t(block.size()));
    PickupEntityTestPickup* o = MakePickupEntity(guid++);
    EXPECT_EQ(PickupEntity_Load(o, &cr), c.ok) << c.count;
    EXPECT_EQ(o->respawnCount, c.ok ? c.count : 1) << c.count;
    EXPECT_EQ(o->pickupValue, c.ok ? 6 : 0) << c.count;
  }
}
