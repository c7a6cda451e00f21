/*
 * Exercises a SpawnPoint on its own through its spawn, limit, reset and destroy messages, together
 * with the pickers that choose an entry and the loading of each stored version. A test asks for
 * spawns with Request(), takes the new GUIDs from the point's inPlay list, and turns them into
 * objects with Object() to inspect or kill them. A true result from Request() means that the
 * message was handled, not that something spawned, so tests read totalSpawned for that. Killing an
 * object reorders or frees inPlay, so GUIDs needed later are copied out first.
 */
#include <cstring>

#include "entity/engine_classes/nodes/gs2_node.h"
#include "entity/engine_classes/tests/spawner_test_support.h"

namespace {
using KeyList = std::vector<uint16_t>;

TEST_F(SpawnerTest, APointSpawnsUpToItsLimitThenCountsItsObjectsOut) {
  SpawnPoint* p = Point(6000);
  p->maxToSpawn = 2;
  EXPECT_TRUE(Request(p));
  // Unlike a controller, a point fires no numbered key for a spawn, just 223.
  EXPECT_EQ(Fired(6000), (KeyList{223}));
  EXPECT_TRUE(Request(p));
  EXPECT_EQ(Fired(6000), (KeyList{250, 223})) << "the second spawn is the last allowed one";
  EXPECT_TRUE(Request(p));
  EXPECT_EQ(p->totalSpawned, 2) << "a third request is refused";
  ASSERT_EQ(p->inPlayCount, 2);
  // Copied now because the kills below change the list and finally free it.
  const EntityGuid a = p->inPlay[0], b = p->inPlay[1];
  SpawnTestObject* first = Object(a);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->spawnPoint, 6000u);
  // 999 is the default last GUID in the payload that Request() builds; the point hands it on to
  // the object as its owner.
  EXPECT_EQ(first->spawnOwner, 999u);
  EXPECT_FALSE(first->sentTransform) << "placed without replication";
  EXPECT_EQ(first->blueprintEntry, kSpawnTestSoldier);
  EXPECT_EQ(first->blueprintKey, kSpawnTestBlueprint);
  EXPECT_NE(EntitySet_FindEntityByGuid(SpawnedObjects(), a), nullptr);

  first->OnKilled();
  // The total is already reached, but 120 waits until nothing is alive, so the first death fires 3
  // alone.
  EXPECT_EQ(Fired(6000), (KeyList{3}));
  EXPECT_EQ(EntitySet_FindEntityByGuid(SpawnedObjects(), a), nullptr);
  Object(b)->OnKilled();
  EXPECT_EQ(Fired(6000), (KeyList{3, 120})) << "the last death leaves the point exhausted";
  EXPECT_TRUE(p->spFlags & kSpawnPointFlagExhausted);
  EXPECT_EQ(p->inPlay, nullptr) << "the list is freed at 0";
}

TEST_F(SpawnerTest, ForceLiftsOnlyTheInPlayLimit) {
  SpawnPoint* p = Point(6001);
  p->maxInPlay = 1;
  p->maxToSpawn = 2;
  Request(p);
  // One object is alive under a limit of 1, so this unforced request is refused and the count
  // stays at 1.
  Request(p);
  EXPECT_EQ(p->totalSpawned, 1);
  Request(p, 0, 1);
  EXPECT_EQ(p->totalSpawned, 2) << "forced past the in-play limit";
  Request(p, 0, 1);
  EXPECT_EQ(p->totalSpawned, 2) << "never past the total";
  // A payload too short to hold the force byte is read without it.
  p->maxToSpawn = 5;
  // The force byte sits at offset 16, and a length of 16 covers offsets 0 to 15. The request
  // therefore counts as unforced and fails on the in-play limit, although the raised total would
  // allow it.
  Request(p, 0, 1, 999, 16);
  EXPECT_EQ(p->totalSpawned, 2);
}

TEST_F(SpawnerTest, LimitMessagesSetAbsoluteAndRelativeValues) {
  struct Case {
    uint16_t type;
    int32_t start, relative, value, expect;
    uint16_t length;
  };
  // Relative sums are clamped: in-play 3 - 5 = -2 becomes 1, 3 + 20000 becomes 9999, and the total
  // 4 - 10 = -6 becomes -1, which means no limit. An absolute value such as -5 is stored as it is.
  // The last two rows have payloads shorter than 8 bytes and leave the field alone.
  const Case cases[] = {
      {kSpawnerMessageSetMaxInPlay, 3, 1, -5, 1, 8},      {kSpawnerMessageSetMaxInPlay, 3, 0, -5, -5, 8},
      {kSpawnerMessageSetMaxInPlay, 3, 1, 20000, 9999, 8}, {kSpawnerMessageSetMaxToSpawn, 4, 1, -10, -1, 8},
      {kSpawnerMessageSetMaxToSpawn, 9990, 1, 9, 9999, 8}, {kSpawnerMessageSetMaxToSpawn, 4, 0, 7, 7, 8},
      {kSpawnerMessageSetMaxInPlay, 3, 0, 9, 3, 7},       {kSpawnerMessageSetMaxToSpawn, 4, 0, 9, 4, 4},
  };
  for (const Case& c : cases) {
    SpawnPoint p(6002);
    int32_t& field = c.type == kSpawnerMessageSetMaxInPlay ? p.maxInPlay : p.maxToSpawn;
    field = c.start;
    p.totalSpawned = 5;
    // The message counts as handled even when its payload is too short to change anything.
    EXPECT_TRUE(Limit(&p, c.type, c.relative, c.value, c.length));
    EXPECT_EQ(field, c.expect) << c.type << " " << c.start << " " << c.relative << " " << c.value << " " << c.length;
  }
  // After 136: nothing alive and nothing left to spawn fires 120, and the
  // total reached fires 250, each once.
  SpawnPoint* p = Point(6003);
  p->totalSpawned = 2;
  Limit(p, kSpawnerMessageSetMaxToSpawn, 0, 2);
  EXPECT_EQ(Fired(6003), (KeyList{120, 250}));
  // The point is already marked exhausted and all-spawned, so a lower total that is still reached
  // fires neither event again.
  Limit(p, kSpawnerMessageSetMaxToSpawn, 0, 1);
  EXPECT_EQ(Fired(6003), KeyList{});
  // Resetting puts the count back to 0 and clears both marks along with it.
  Send(p, kSpawnerMessageResetCount);
  EXPECT_EQ(p->totalSpawned, 0);
  EXPECT_EQ(p->spFlags & (kSpawnPointFlagExhausted | kSpawnPointFlagAllSpawned), 0u);
}

TEST_F(SpawnerTest, ThePickersChooseByWeightInTurnAndShuffled) {
  // These entries belong to no point, so the test deletes them itself at the end.
  SpawnEntry* entries[3] = {Entry(1, 0.0f), Entry(2, 0.0f), Entry(3, 0.0f)};
  uint32_t index = 9;
  // Type 0 picks by weight, 1 shuffles and 2 goes in turn.
  SpawnPicker* weighted = SpawnPicker_Create(0, 3);
  EXPECT_FALSE(weighted->Pick(3, entries, &index)) << "weights summing to 0 pick nothing";
  entries[1]->weight = 2.0f;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(weighted->Pick(3, entries, &index));
    EXPECT_EQ(index, 1u) << "only the weighted entry is reached";
  }
  SpawnPicker* robin = SpawnPicker_Create(2, 3);
  std::vector<uint32_t> order;
  for (int i = 0; i < 4; ++i) {
    robin->Pick(3, entries, &index);
    order.push_back(index);
  }
  // The turn wraps after the last entry. Entries 0 and 2 have weight 0 and still get their turn,
  // because over entries this picker does not look at the weights.
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 0}));
  SpawnPicker* shuffled = SpawnPicker_Create(1, 3);
  for (int cycle = 0; cycle < 3; ++cycle) {
    // One bit per index: 1 + 2 + 4 = 7 after three draws. A repeated index would leave a bit
    // clear, so 7 proves that each came up once.
    uint32_t seen = 0;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(shuffled->Pick(3, entries, &index));
      seen |= 1u << index;
    }
    EXPECT_EQ(seen, 7u) << "every entry once per cycle";
  }
  SpawnPicker* empty = SpawnPicker_Create(1, 0);
  EXPECT_FALSE(empty->Pick(0, entries, &index));
  EXPECT_EQ(SpawnPicker_Create(3, 3), nullptr) << "an unknown type makes no picker";
  // Over a controller's points the turn and the shuffle skip weight 0.
  const SpawnPointRecord points[3] = {{1, 1.0f, 0.0f}, {2, 1.0f, 1.0f}, {3, 1.0f, 0.0f}};
  // The third field of a record is the current weight, and here just the middle point has one.
  // Both pickers must land on index 1 every time, wherever the turn stood before.
  for (SpawnPicker* k : {weighted, robin})
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(k->PickPoint(3, points, &index)) << k->Type();
      EXPECT_EQ(index, 1u) << k->Type();
    }
  // A fresh cycle's three draws meet the one point that passes.
  ASSERT_TRUE(shuffled->PickPoint(3, points, &index));
  EXPECT_EQ(index, 1u);
  // With each current weight at 0 the pickers must give up and return false instead of searching
  // on.
  const SpawnPointRecord none[2] = {{1, 1.0f, 0.0f}, {2, 1.0f, 0.0f}};
  for (SpawnPicker* k : {weighted, robin, shuffled}) EXPECT_FALSE(k->PickPoint(2, none, &index)) << k->Type();
  for (SpawnPicker* k : {weighted, robin, shuffled, empty}) delete k;
  for (SpawnEntry* e : entries) delete e;

  // Through the point: zero weights spawn nothing, an unknown type neither.
  SpawnPoint* p = Point(6004);
  p->entries[0]->weight = 0.0f;
  Request(p);
  EXPECT_EQ(p->totalSpawned, 0);
  SpawnPoint* q = Point(6005);
  // No picker exists for type 7, so the request is handled but has nothing to choose with.
  q->pickerType = 7;
  Request(q);
  EXPECT_EQ(q->totalSpawned, 0);
}

TEST_F(SpawnerTest, ARequestedDefinitionMustBeOneOfTheEntries) {
  SpawnPoint* p = Point(6006);
  Request(p, kSpawnTestOther);
  EXPECT_EQ(p->totalSpawned, 0) << "no entry accepts it";
  Request(p, kSpawnTestDerived);
  EXPECT_EQ(p->totalSpawned, 1) << "it derives from an entry's set";
  ASSERT_EQ(p->inPlayCount, 1);
  // The object carries the requested definition, not the entry that let it through.
  EXPECT_EQ(Object(p->inPlay[0])->blueprintEntry, kSpawnTestDerived);
  SpawnPoint* open = Point(6007, {});
  Request(open, kSpawnTestOther);
  EXPECT_EQ(open->totalSpawned, 1) << "without entries every definition is accepted";
  // Inactive points take no request.
  EntityCore_SetActive(p, false);
  Request(p, kSpawnTestDerived);
  EXPECT_EQ(p->totalSpawned, 1);
}

TEST_F(SpawnerTest, CreationRefusesAliasedClassesAndDropsWhatIsNotPhysical) {
  const EntityGuid before = EntityGuid_NextDynamic();
  SpawnPoint* p = Point(6008, {kSpawnTestAliased});
  Request(p);
  EXPECT_EQ(p->totalSpawned, 0);
  // Reading the next GUID does not use one up, so the step of 1 comes from the failed spawn.
  EXPECT_EQ(EntityGuid_NextDynamic(), before + 1) << "the GUID is taken even when creation fails";
  // The factories in the fixture log what they make, so an empty log shows that creation stopped
  // before any factory ran.
  EXPECT_TRUE(spawned.empty()) << "class 200 would alias a game class's slot";
  SpawnPoint* q = Point(6009, {kSpawnTestPlain});
  Request(q);
  EXPECT_EQ(q->totalSpawned, 0);
  // Here the factory did run, and the entity is given up only after it turned out not to be a
  // physical object.
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_TRUE(EntityCore_IsPending(spawned[0])) << "an entity that is no physical object destroys itself";
}

TEST_F(SpawnerTest, AMadeObjectCarriesItsDefinitionsEventLink) {
  SpawnPoint* linked = Point(6020, {kSpawnTestLinked});
  SpawnPoint* plain = Point(6021);
  ASSERT_TRUE(Request(linked));
  ASSERT_TRUE(Request(plain));
  ASSERT_EQ(linked->inPlayCount, 1);
  ASSERT_EQ(plain->inPlayCount, 1);
  SpawnTestObject* withLink = Object(linked->inPlay[0]);
  SpawnTestObject* without = Object(plain->inPlay[0]);
  ASSERT_NE(withLink, nullptr);
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(without->linkCount, 0) << "a definition without the link gives none";
  // Made objects are not passed to Watch(), so any key recorded for them comes from a link in
  // their definition. The same key is fired on both, and just the linked one answers.
  EngineClass_FireEventLinks(withLink, 221);
  EngineClass_FireEventLinks(without, 221);
  EXPECT_EQ(Fired(withLink->guid), (KeyList{221})) << "the made object runs its definition's script";
  EXPECT_TRUE(Fired(without->guid).empty());
}

TEST_F(SpawnerTest, RemovingFromTheMiddleMovesTheLastGuidIn) {
  SpawnPoint* p = Point(6010);
  for (int i = 0; i < 5; ++i) Request(p);
  ASSERT_EQ(p->inPlayCount, 5);
  // For a count of 5 this is 4 + 4 = 8.
  EXPECT_EQ(p->inPlayCapacity, 8) << "count rounded down to 4, plus 4";
  const std::vector<EntityGuid> was(p->inPlay, p->inPlay + 5);
  Object(was[1])->OnKilled();
  // The last GUID fills the gap, so 0 1 2 3 4 becomes 0 4 2 3. The order of the list is therefore
  // not the order of spawning.
  EXPECT_EQ(std::vector<EntityGuid>(p->inPlay, p->inPlay + 4), (std::vector<EntityGuid>{was[0], was[4], was[2], was[3]}));
  EXPECT_EQ(p->totalSpawned, 5);
  // Destroy Spawned routes a Destroy to every live GUID.
  recorder.sent.clear();
  Send(p, kSpawnerMessageDestroySpawned);
  std::vector<uint32_t> destroyed;
  for (const ScriptTestSent& s : recorder.sent)
    if (s.type == 2 && s.target == 6010) destroyed.push_back(s.destination);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{was[0], was[4], was[2], was[3]}));
}

TEST_F(SpawnerTest, APointPlacesAtItsGS2NodeWhenAsked) {
  GS2Node* node = New<GS2Node>(6020);
  node->position[0] = 7.0f;
  SpawnPoint* p = Point(6021);
  p->position[0] = -3.0f;
  p->gs2Node = 6020;
  p->spFlags = 0x10;
  Request(p);
  SpawnTestObject* o = Object(p->inPlay[0]);
  EXPECT_EQ(o->at.x, 7.0f);
  EXPECT_EQ(o->settings.gs2Node, 6020u);
  EXPECT_EQ(o->settings.flags & 0x10u, 0x10u);
  // The node GUID stays set while the flag is cleared, which shows that the flag decides the place
  // and not the presence of a node.
  p->spFlags = 0;
  Request(p);
  SpawnTestObject* own = Object(p->inPlay[1]);
  EXPECT_EQ(own->at.x, -3.0f) << "bit 4 clear: at the point itself";
  EXPECT_EQ(own->settings.flags & 0x10u, 0u);
}

TEST_F(SpawnerTest, APointSavesAndLoadsEveryStoredVersion) {
  EngineClassWriterSpawnPoint w;
  w.entries = {{1, kSpawnTestSoldier, kSpawnTestBlueprint, 2.5f, 6}, {1, kSpawnTestOther, kSpawnTestBlueprint, 1.0f, 0}};
  w.maxToSpawn = 7;
  w.maxInPlay = 2;
  w.totalSpawned = 3;
  // No objects with these GUIDs exist here; the loader keeps them and the count without looking
  // for live ones.
  w.inPlay = {10000007, 10000009};
  w.pickerType = 2;
  w.gs2Node = 6030;
  w.sinceLastSpawn = 0.0f;
  SpawnPoint* p = New<SpawnPoint>(6031);
  LoadBody(p, EngineClassWriter_SpawnPoint(w));
  EXPECT_EQ(Saved(p), EngineClassWriter_SpawnPoint(w)) << "version 4 reads back whole";
  EXPECT_EQ(p->entries[0]->entryFlags, 6u);
  for (uint32_t v : {0u, 1u, 2u, 3u}) {
    EngineClassWriterSpawnPoint old = w;
    old.version = v;
    // Cleared in the stream so that the bit found after loading must have been set by the loader.
    old.spFlags = 0;
    SpawnPoint* q = New<SpawnPoint>(6040 + v);
    LoadBody(q, EngineClassWriter_SpawnPoint(old));
    ASSERT_EQ(q->entryCount, 2u) << v;
    EXPECT_EQ(q->entries[1]->propertyKey, kSpawnTestOther) << v;
    EXPECT_EQ(q->spFlags & 0x10u, 0x10u) << "older streams place at the GS2 node, version " << v;
    EXPECT_EQ(q->inPlayCount, 2) << v;
    EXPECT_EQ(q->totalSpawned, 3) << v;
    // Version 0 stores no weights, so its entries get 1. The later versions give back the stored
    // 2.5.
    EXPECT_EQ(q->entries[0]->weight, v == 0 ? 1.0f : 2.5f) << "version 1 keeps the weights after the GUIDs";
    EXPECT_EQ(q->pickerType, v == 0 ? 0u : 2u) << v;
  }
  // Hostile counts are cut to the bytes left.
  EngineClassWriterSpawnPoint hostile = w;
  // The stream claims 0x40000000 entries and holds two; the bound checks that the array follows
  // the data and not the claim.
  hostile.entryCountOverride = 0x40000000;
  SpawnPoint* h = New<SpawnPoint>(6050);
  LoadBody(h, EngineClassWriter_SpawnPoint(hostile));
  EXPECT_LE(h->entryCount, 6u);
  VariantPtr v{};
  ASSERT_TRUE(p->GetProperty(kSpawnPropTotalSpawned, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantInt>(v.value)->payload, 3);
  // This property gives the number of live objects, not their GUIDs.
  ASSERT_TRUE(p->GetProperty(kSpawnPropInPlay, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantInt>(v.value)->payload, 2);
  VariantPtr_Release(&v);
}
}  // namespace
