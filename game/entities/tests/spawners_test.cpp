// The game's spawners: where a spawned soldier's squad and anchor come
// from, the pauses after the first wave, when the alternate limits apply,
// the all-players spawn check and the saved blocks of every version.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/random.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/entities/ai_markup/anchor_point.h"
#include "game/entities/ai_markup/spawn_spawners.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/levels/game_type.h"
#include "network/base/net_game.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

// Drives spawn points and spawn controllers straight through their methods, with no running level,
// and compares the fields left behind on soldiers, requests and the spawners themselves. The tests
// set public fields by hand, so that one chosen condition is left to settle the result. The block
// tests save a spawner once, then cut bytes off the end and overwrite the leading version word to
// get the older layouts. Bytes serves them: it copies the written part of a stream and deletes the
// stream, so its argument must not be used afterwards.
std::vector<uint8_t> Bytes(MemReadStream* w) {
  std::vector<uint8_t> b(w->data, w->data + w->position);
  delete w;
  return b;
}

class SpawnersTest : public CharactersTest {
 protected:
  // Spawners and player infos belong to this fixture and are deleted first; the player record
  // table and the anchor registry are emptied after that, and the base teardown runs last. The
  // game type is global, so without the reset one test's choice would carry over into the next.
  void TearDown() override {
    for (Entity* e : spawners_) delete e;
    for (PlayerInfoEntity* e : players_) delete e;
    PlayerRecordTable_Clear();
    EntitySet_Clear(AnchorPointRegistry());
    GameType_Reset();
    CharactersTest::TearDown();
  }
  // The create function hands back a base type, so the cast relies on it having made exactly this
  // class. The fixture's list owns the result, and a test must not delete it.
  CorvaneSpawnPoint* Point(EntityGuid guid) {
    auto* p = static_cast<CorvaneSpawnPoint*>(CorvaneSpawnPoint_Create(guid));
    spawners_.push_back(p);
    return p;
  }
  CorvaneSpawnController* Controller(EntityGuid guid) {
    auto* c = static_cast<CorvaneSpawnController*>(CorvaneSpawnController_Create(guid));
    spawners_.push_back(c);
    return c;
  }
  AnchorPoint* Anchor(EntityGuid guid) { return Keep(new AnchorPoint(guid)); }
  // A controller that passes the engine's ready test.
  void MakeReady(CorvaneSpawnController* c) {
    c->ownState = c->inheritedState = 1;
    // The controller's present pickers are deleted before their pointers are overwritten, or they
    // would leak.
    delete c->entryPicker;
    delete c->pointPicker;
    c->entryPicker = SpawnPicker_Create(0, 1);
    c->pointPicker = SpawnPicker_Create(0, 1);
    c->pointCount = c->entryCount = 1;  // counted only; the arrays stay empty
  }
  // Belongs at the end of a test that used MakeReady. The counts claim one point and one entry
  // while the arrays hold none, so they go back to zero before TearDown deletes the controller.
  void Unready(CorvaneSpawnController* c) { c->pointCount = c->entryCount = 0; }
  std::vector<Entity*> spawners_;
  std::vector<PlayerInfoEntity*> players_;
};

}  // namespace

// The squad comes from the owner of the request: 7000 for the controller, 7001 for the point. The
// anchor is the point's own if it has one; the controller's 6002 steps in when the request came
// through the controller and the point has none.
TEST_F(SpawnersTest, ASoldierTakesThePointsAnchorElseTheControllers) {
  Anchor(6001);
  Anchor(6002);
  CorvaneSpawnController* ctl = Controller(5000);
  ctl->squad = 7000;
  ctl->anchorPoint = 6002;
  CorvaneSpawnPoint* point = Point(5001);
  point->squad = 7001;
  struct Case {
    EntityGuid pointAnchor;
    bool viaController;
    EntityGuid squad, anchor;
  };
  const Case cases[] = {
      {6001, true, 7000, 6001},
      {kEntityGuidNone, true, 7000, 6002},
      {kEntityGuidNone, false, 7001, kEntityGuidNone},
      {6001, false, 7001, 6001},
  };
  EntityGuid guid = 3000;
  for (const Case& c : cases) {
    // The trace is taken before the guid is raised, so the first case shows 3000 although its
    // soldier is 3001.
    SCOPED_TRACE(guid);
    point->anchorPoint = c.pointAnchor;
    Character* soldier = MakeCharacter(++guid);
    CorvaneSpawnRequest request;
    request.owner = c.viaController ? static_cast<Entity*>(ctl) : static_cast<Entity*>(point);
    VariantPtr_SetTaggedInt(&request.spawnTag, 2, kSpawnTagEnumType);
    CorvaneSpawnPoint_OnSpawned(point, soldier, &request);
    EXPECT_EQ(soldier->squadId, c.squad);
    EXPECT_EQ(soldier->anchorId, c.anchor);
    // The anchor point counts the soldier among its users.
    if (AnchorPoint* a = AnchorPoint_Find(c.anchor)) {
      // The newest user sits at the tail. This matters in the last case, where 6001 already holds
      // the first case's soldier.
      ASSERT_NE(a->usersTail, nullptr);
      EXPECT_EQ(*a->usersTail->guid, soldier->guid);
    }
  }
  // Cases one and four went to 6001 and case two to 6002, and no soldier has been deleted in
  // between.
  EXPECT_EQ(AnchorPoint_Find(6001)->userCount, 2u);
  EXPECT_EQ(AnchorPoint_Find(6002)->userCount, 1u);
}

TEST_F(SpawnersTest, PausesOfTwoToFourSecondsFollowTheFirstWave) {
  CorvaneSpawnController* c = Controller(5000);
  MakeReady(c);
  // Two in play also makes the first wave two soldiers long, so the second RegisterSpawned below
  // is the one that ends it.
  c->maxInPlay = 2;
  c->maxToSpawn = 10;
  c->minPause = 2.0f;
  c->maxPause = 4.0f;
  // The pause is drawn at random; a fixed seed gives the same draw on each run.
  Random_Seed(11, 22);
  // The first wave (two soldiers) comes at the engine's pace.
  EXPECT_TRUE(c->CanSpawnNow());
  c->RegisterSpawned(MakeCharacter(3001));
  // A pause is drawn already at the first spawn of the wave, but it does not hold anything back
  // yet: CanSpawnNow still agrees below with at least 2 seconds left on it.
  EXPECT_GE(c->pauseLeft, 2.0f);
  EXPECT_LE(c->pauseLeft, 4.0f);
  // Cooldown and the in-play count are other reasons to refuse a spawn. Clearing both leaves the
  // pause as the one thing that differs between the checks.
  c->cooldown = 0.0f;
  c->inPlayCount = 0;
  EXPECT_TRUE(c->CanSpawnNow());
  c->RegisterSpawned(MakeCharacter(3002));
  c->cooldown = 0.0f;
  c->inPlayCount = 0;
  // From then on the pause holds the next spawn until it has run out.
  const float pause = c->pauseLeft;
  EXPECT_GE(pause, 2.0f);
  EXPECT_LE(pause, 4.0f);
  EXPECT_FALSE(c->CanSpawnNow());
  // Stands in for the time running out, since the test does not run the controller's update.
  c->pauseLeft = 0.0f;
  EXPECT_TRUE(c->CanSpawnNow());
  Unready(c);
}

// A network client's copy of the level's controller neither chooses nor
// spawns: the host's does, and its soldiers reach the client as bodies.
TEST_F(SpawnersTest, ANetworkClientsControllerLeavesTheSpawningToTheHost) {
  CorvaneSpawnController* c = Controller(5000);
  MakeReady(c);
  c->maxInPlay = 1;
  c->maxToSpawn = 1;
  NetGame_Get()->networked = true;
  NetGame_Get()->host = false;
  EXPECT_FALSE(Spawn_MakesHere());
  EXPECT_FALSE(c->CanSpawnNow());  // the update's test: nothing chosen, nothing spawned
  NetGame_Get()->host = true;
  EXPECT_TRUE(c->CanSpawnNow());
  // The host flag is still true here. The networked flag is cleared to check the offline game, and
  // also because it is global and this fixture's own TearDown does not reset it.
  NetGame_Get()->networked = false;
  EXPECT_TRUE(c->CanSpawnNow());
  Unready(c);
}

TEST_F(SpawnersTest, AlternateLimitsOnlyInNetworkGamesOutsideTheVersusTypes) {
  CorvaneSpawnController* c = Controller(5000);
  c->useAlternateCounts = 1;
  c->maxInPlay = 3;
  c->altMaxInPlay = 9;
  struct Case {
    bool single;
    uint32_t type;
    int32_t expected;
  };
  // An expected 3 means the normal limit and 9 the alternate one. Types 4 and 13 use the normal
  // limit even in a network game, while their outer neighbours 3 and 14 use the alternate one, so
  // a boundary moved by one shows up here.
  const Case cases[] = {{true, 0, 3}, {false, 0, 9}, {false, 4, 3}, {false, 13, 3}, {false, 14, 9}, {false, 3, 9}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    GameType_SetSinglePlayer(k.single);
    GameType_Set(k.type);
    EXPECT_EQ(c->GetMaxInPlay(), k.expected);
    c->SetMaxInPlay(5);
    // The setter must write the same field the getter reads. For type 0 in a network game the 5
    // lands in altMaxInPlay; for type 4 it lands in maxInPlay.
    EXPECT_EQ(k.expected == 9 ? c->altMaxInPlay : c->maxInPlay, 5);
    // One controller serves all rows, so both limits are put back before the next.
    c->maxInPlay = 3;
    c->altMaxInPlay = 9;
  }
  // With the controller's own switch off, the setting that gave 9 in the second row gives 3.
  c->useAlternateCounts = 0;
  GameType_SetSinglePlayer(false);
  GameType_Set(0);
  EXPECT_EQ(c->GetMaxInPlay(), 3);
}

TEST_F(SpawnersTest, TheAllPlayersCheckLooksFromEveryPlayersCharacter) {
  CorvaneSpawnController* c = Controller(5000);
  CorvaneSpawnPoint* p = Point(5001);
  p->ownState = p->inheritedState = 1;
  p->interval = -1.0f;
  c->scFlags = kSpawnCtlFlagDistance;
  c->minDistance = 0.0f;
  c->maxDistance = 10.0f;
  c->pointCount = 1;
  // Here the array really holds the one counted record, so this test ends without Unready.
  c->points = static_cast<SpawnPointRecord*>(Heap_AllocArray(sizeof(SpawnPointRecord), 1));
  // The fresh block is given a default record before the guid is set, so that no field is read
  // uninitialised.
  c->points[0] = SpawnPointRecord{};
  c->points[0].guid = 5001;
  Character* nearby = MakeCharacter(3001);
  Character* far = MakeCharacter(3002);
  nearby->SetWorldPosition(Vec3{1.0f, 0.0f, 0.0f});
  // The point is not moved from where it was created. One player at 1 is inside the range of 0 to
  // 10, the other at 50 is outside it.
  far->SetWorldPosition(Vec3{50.0f, 0.0f, 0.0f});
  PlayerInfoEntity* a = PlayerInfoEntity_Create(1000);
  PlayerInfoEntity* b = PlayerInfoEntity_Create(1001);
  ASSERT_TRUE(a && b);
  players_ = {a, b};
  // A player info finds its character through this guid.
  a->playerId = 3001;
  b->playerId = 3002;
  c->checkAllPlayers = 1;
  // One player out of range is enough to reject the point, although the other one would accept it.
  // Moving the second player to a distance of 5 below turns the answer round.
  EXPECT_FALSE(c->EvaluatePoints(nullptr));
  far->SetWorldPosition(Vec3{0.0f, 0.0f, 5.0f});
  EXPECT_TRUE(c->EvaluatePoints(nullptr));
  EXPECT_FLOAT_EQ(c->points[0].currentWeight, 1.0f);
}

TEST_F(SpawnersTest, EntryBlocksOfEveryVersion) {
  CorvaneSpawnEntry e;
  e.blueprintKey = 11;
  e.propertyKey = 12;
  // The default is 1, so a saved 0 proves that the byte was really read back.
  e.knowPlayers = 0;
  VariantPtr_SetTaggedInt(&e.spawnTag, 3, kSpawnTagEnumType);
  MemReadStream* w = MemReadStream_Create(128, true);
  e.Save(w);
  std::vector<uint8_t> saved = Bytes(w);
  {
    CorvaneSpawnEntry back;
    MemReadStream r(saved.data(), uint32_t(saved.size()));
    back.Load(&r);
    EXPECT_EQ(back.blueprintKey, 11u);
    EXPECT_EQ(back.knowPlayers, 0);
    const auto* tag = Variant_Cast<VariantTaggedInt>(back.spawnTag.value);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->payload.value, 3);
    // The loader must stop exactly at the end of the block, because whatever follows in a stream
    // would otherwise be read out of step.
    EXPECT_EQ(r.position, saved.size());
  }
  {
    // Version 1000: no know-players byte, it keeps its default.
    std::vector<uint8_t> v1000 = saved;
    const uint32_t version = 1000;
    std::memcpy(v1000.data(), &version, 4);
    // The know-players byte is the last one of the block, so dropping one byte and rewriting the
    // first word gives a full version 1000 block.
    v1000.pop_back();
    CorvaneSpawnEntry back;
    MemReadStream r(v1000.data(), uint32_t(v1000.size()));
    back.Load(&r);
    EXPECT_EQ(back.knowPlayers, 1);
    EXPECT_EQ(r.position, v1000.size());
  }
  {
    // An unknown version yields only its word.
    const uint32_t v1002[] = {1002, 1, 77, 88, 0};
    CorvaneSpawnEntry back;
    MemReadStream r(v1002, sizeof(v1002));
    back.Load(&r);
    EXPECT_EQ(r.position, 4u);
    // Had the loader gone on, it would have met the words 1, 77 and 88 and taken 77 as the
    // property key, as the engine block below shows.
    EXPECT_EQ(back.propertyKey, 0u);
  }
  {
    // A first word below 1000: the engine entry alone.
    const uint32_t engine[] = {1, 21, 22, 0, 0};
    CorvaneSpawnEntry back;
    MemReadStream r(engine, sizeof(engine));
    back.Load(&r);
    // In the engine entry the property key comes before the blueprint key.
    EXPECT_EQ(back.propertyKey, 21u);
    EXPECT_EQ(back.blueprintKey, 22u);
    EXPECT_EQ(r.position, sizeof(engine));
  }
}

TEST_F(SpawnersTest, PointAndControllerBlocksOfEveryVersion) {
  CorvaneSpawnPoint* p = Point(5001);
  p->squad = 41;
  p->anchorPoint = 42;
  MemReadStream* w = MemReadStream_Create(256, true);
  p->Save(w);
  std::vector<uint8_t> saved = Bytes(w);
  const uint32_t versions[] = {1000, 1001, 1002};
  for (uint32_t v : versions) {
    SCOPED_TRACE(v);
    // Squad and anchor are the last two words. Version 1000 loses 8 bytes and so both of them,
    // version 1001 loses 4 and so just the anchor, and version 1002 loses nothing.
    std::vector<uint8_t> bytes(saved.begin(), saved.end() - 4 * (1002 - v));
    std::memcpy(bytes.data(), &v, 4);
    CorvaneSpawnPoint* back = Point(6000 + v);
    MemReadStream r(bytes.data(), uint32_t(bytes.size()));
    back->Load(&r);
    EXPECT_EQ(back->squad, v >= 1001 ? 41u : kEntityGuidNone);
    EXPECT_EQ(back->anchorPoint, v >= 1002 ? 42u : kEntityGuidNone);
    EXPECT_EQ(r.position, bytes.size());
  }
  {
    // The engine block alone (its first word is the engine's version).
    std::vector<uint8_t> engine(saved.begin() + 4, saved.end() - 8);
    // The range above leaves out the leading version word and the trailing squad and anchor, which
    // is the part that stays the same in all three versions.
    CorvaneSpawnPoint* back = Point(6100);
    MemReadStream r(engine.data(), uint32_t(engine.size()));
    back->Load(&r);
    EXPECT_EQ(back->squad, kEntityGuidNone);
    EXPECT_EQ(r.position, engine.size());
  }

  // The values set from here on differ from the defaults, for instance 7 against 3 for
  // altMaxInPlay, so a field that was not loaded can be told from one that was.
  CorvaneSpawnController* c = Controller(5002);
  c->squad = 51;
  c->anchorPoint = 52;
  c->altMaxInPlay = 7;
  c->altMaxToSpawn = 8;
  c->altBatch = 2;
  c->useAlternateCounts = 1;
  c->minPause = 2.0f;
  c->maxPause = 4.0f;
  c->pauseLeft = 1.5f;
  c->checkAllPlayers = 1;
  w = MemReadStream_Create(256, true);
  c->Save(w);
  std::vector<uint8_t> full = Bytes(w);
  // Bytes each version adds after the engine block.
  const uint32_t tail[] = {0, 4, 8, 16, 21, 33, 34};
  for (uint32_t v = 1000; v <= 1006; ++v) {
    SCOPED_TRACE(v);
    // The full tail is 34 bytes. Version 1004 keeps 21 of them, so 13 are cut: the 12 that version
    // 1005 adds and the single one of version 1006.
    std::vector<uint8_t> bytes(full.begin(), full.end() - (34 - tail[v - 1000]));
    std::memcpy(bytes.data(), &v, 4);
    // The guids run from 8000 to 8006, clear of the points 7000 to 7002 made above, which are
    // still alive.
    CorvaneSpawnController* back = Controller(7000 + v);
    MemReadStream r(bytes.data(), uint32_t(bytes.size()));
    back->Load(&r);
    EXPECT_EQ(back->squad, v > 1000 ? 51u : kEntityGuidNone);
    EXPECT_EQ(back->anchorPoint, v > 1001 ? 52u : kEntityGuidNone);
    EXPECT_EQ(back->altMaxInPlay, v > 1002 ? 7 : 3);
    EXPECT_EQ(back->altBatch, v >= 1004 ? 2 : 1);
    EXPECT_EQ(back->useAlternateCounts, v >= 1003 ? 1 : 0);
    EXPECT_FLOAT_EQ(back->maxPause, v > 1004 ? 4.0f : 0.0f);
    EXPECT_EQ(back->checkAllPlayers, v >= 1006 ? 1 : 0);
    EXPECT_EQ(r.position, bytes.size());
  }
}

// An explicit order at a spawn point carries its tag as a plain integer
// (kind 1), which the AI does not take as a spawn tag; the controller's
// ordered path hands on the enum the AI takes. Both kept as the level data
// expects them.
TEST_F(SpawnersTest, OrderedTagsArePlainAtAPointAndEnumsAtAController) {
  // The handler table is global, so it is emptied before the handler goes in and again at the end
  // of the test.
  ChunkDispatcher_Reset();
  ASSERT_TRUE(Blueprint_InstallChunkHandler());
  BlueprintWriterBlueprint bp;
  bp.key = 0x350046d6u;
  BlueprintWriterProperty& prop = bp.properties.emplace_back();
  prop.key = prop.set.key = 0x1234u;
  ChunkBuilder b;
  b.FileHeader();
  BlueprintWriter_WriteChunk(b, 3, false, {bp});
  b.EndMarker();
  std::vector<uint8_t> file = b.Take();
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  while (Chunk_Dispatch(&s, -1)) {
  }
  // The order below names this property by its keys; without this check a failed load would look
  // like a fault in ChooseEntry.
  ASSERT_NE(Blueprint_FindProperty(0x350046d6u, 0x1234u), nullptr);

  // Layout of the order: property key at 0, blueprint key at 4, a zero word at 8, the spawn
  // point's guid at 12, the tag at 20 and one byte at 24.
  uint8_t payload[28] = {};
  const uint32_t words[] = {0x1234u, 0x350046d6u, 0, kEntityGuidNone};
  std::memcpy(payload, words, sizeof(words));
  const int32_t tag = 5;
  std::memcpy(payload + 20, &tag, 4);
  payload[24] = 0;
  NetMessage m{};
  m.type = kSpawnerMessageSpawn;
  // The message points at the local array, so the guid written into it further down changes this
  // same message.
  m.payload = payload;
  m.payloadLength = sizeof(payload);

  CorvaneSpawnPoint* point = Point(5001);
  CorvaneSpawnRequest atPoint;
  ASSERT_TRUE(point->ChooseEntry(&atPoint, &m));
  const auto* plain = Variant_Cast<VariantInt>(atPoint.spawnTag.value);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->payload, 5);
  EXPECT_EQ(atPoint.knowPlayers, 0);

  CorvaneSpawnController* ctl = Controller(5000);
  CorvaneSpawnRequest atController;
  // The controller gets a point whose states are set; the direct order above was accepted without
  // this.
  point->ownState = point->inheritedState = 1;
  // The controller is told which point to use by the guid at offset 12, which held none for the
  // order given to the point itself.
  const uint32_t named = 5001;
  std::memcpy(payload + 12, &named, 4);
  ASSERT_TRUE(ctl->ChooseForMessage(&atController, &m));
  EXPECT_EQ(atController.spawnPoint, point);
  const auto* e = Variant_Cast<VariantTaggedInt>(atController.spawnTag.value);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->payload.value, 5);
  EXPECT_EQ(e->payload.tag, kSpawnTagEnumType);
  EXPECT_EQ(atController.knowPlayers, 0);
  // Blueprints and handlers outlive the test unless they are released here.
  Blueprints_ReleaseAll();
  ChunkDispatcher_Reset();
}
