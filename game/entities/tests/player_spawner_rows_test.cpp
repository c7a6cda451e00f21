// The real installation puts the PLAYERINFO class and the game's two
// spawner classes into the entity class table ahead of the engine's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entity/core/entity_registry.h"
#include "foundation/streams/memory_stream.h"
#include "game/characters/character/character.h"
#include "game/entities/ai_markup/spawn_spawners.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/player_queries.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/cameras/services/game_entities_x_ray.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "tools/testsupport/game_entity_seams.h"

// The saved state of a PLAYERINFO entity of the id whose actor is `actor`
// (the entity is made and destroyed again).
std::vector<uint8_t> SavedPlayerInfo(uint32_t id, uint32_t actor) {
  PlayerInfoEntity* e = PlayerInfoEntity_Create(id);
  // An empty result stands for failure; the tests assert that it is not empty before they use it.
  if (!e) return {};
  e->playerId = actor;
  MemReadStream* w = MemReadStream_Create(256, true);
  std::vector<uint8_t> saved;
  if (w) {
    PlayerInfoEntity_Save(e, w);
    saved.assign(w->data, w->data + w->position);
    delete w;
  }
  // Frees the id again, so that a test can restore an entity under the same id.
  delete e;
  return saved;
}

class PlayerSpawnerRowsTest : public GameEntitiesTest {
 protected:
  // Player records stay in the table after their entities are deleted, so they have to be cleared
  // here; otherwise a test that counts records would also see those of earlier tests.
  void TearDown() override {
    GameEntitySeams_Reset();
    PlayerRecordTable_Clear();
    GameEntitiesTest::TearDown();
  }
};

// Compares the create functions by address, which shows whose row answers for a class id. The
// names alone would not prove it.
TEST_F(PlayerSpawnerRowsTest, TheGamesRowsWinTheirSlots) {
  // The installation comes before StartGame, and each test here keeps that order.
  GameEntities_Install();
  StartGame();
  const EntityClassEntry* player = EntityRegistry_FindEntity(kPlayerInfoClassId);
  ASSERT_NE(player, nullptr);
  EXPECT_STREQ(player->name, "CORVANE_ENTITYCLASS_PLAYERINFO");
  EXPECT_EQ(player->create, &PlayerInfoEntity_CreateForClass);
  const RuntimeClassEntry* record = EntityRegistry_FindRuntime(kPlayerInfoClassId);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->createOn153, &PlayerInfo_CreateFromMessage);
  const EntityClassEntry* point = EntityRegistry_FindEntity(kSpawnPointClassId);
  const EntityClassEntry* controller = EntityRegistry_FindEntity(kSpawnControllerClassId);
  ASSERT_TRUE(point && controller);
  EXPECT_EQ(point->create, &CorvaneSpawnPoint_Create);
  EXPECT_EQ(controller->create, &CorvaneSpawnController_Create);
  // A PLAYERINFO made through its row is found through the service.
  Entity* e = player->create(1000);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(GameEntitiesPlayerInfo_Get()->PlayerInfoRegistry_Find(1000), static_cast<PlayerInfoEntity*>(e));
  // Deleting the entity also takes it out of the registry, as the null lookup that follows shows.
  delete e;
  EXPECT_EQ(GameEntitiesPlayerInfo_Get()->PlayerInfoRegistry_Find(1000), nullptr);
}

TEST_F(PlayerSpawnerRowsTest, TheGameFlowsSavedPlayerComesBackWithItsActor) {
  GameEntities_Install();
  StartGame();
  std::vector<uint8_t> saved = SavedPlayerInfo(1001, 4242);
  ASSERT_FALSE(saved.empty());
  PlayerInfoRecord record;
  record.id = 1001;
  // The record on the stack borrows the vector's buffer, so the vector must outlive it.
  record.savedState = saved.data();
  record.savedSize = uint32_t(saved.size());
  PlayerInfoEntity* back = GameEntitiesPlayerInfo_Get()->PlayerInfo_CreateFromRecord(record);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->playerId, 4242u);
  GameEntitiesPlayerInfo_Get()->PlayerInfo_SetValueAndIndex(back, 17, 0);
  EXPECT_EQ(PlayerInfoEntity_State(back).value, 17u);
  // The live entity has to go first: while one exists, PlayerInfo_RestoreOrCreate returns it and
  // never looks at the stored state.
  delete back;
  // The same through the game flow's store.
  PlayerInfoRecord* stored = new PlayerInfoRecord();
  stored->id = 1001;
  // The stored record outlives this block of code, so it gets its own heap object and its own
  // malloc copy of the bytes. After the insert the test no longer frees either of them.
  stored->savedState = static_cast<uint8_t*>(std::malloc(saved.size()));
  std::memcpy(stored->savedState, saved.data(), saved.size());
  stored->savedSize = uint32_t(saved.size());
  ASSERT_TRUE(PlayerInfoStore_Insert(stored));
  PlayerInfoEntity* again = PlayerInfo_RestoreOrCreate(1001, 23, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->playerId, 4242u);
  // The actor comes from the saved state, but the value is the 23 passed in the call.
  EXPECT_EQ(again->value, 23u);
  EXPECT_EQ(PlayerInfo_RestoreOrCreate(1001, 5, 0), again) << "the live one";
  delete again;
  PlayerInfoStore_Clear();
}

// A saved state that does not read back (cut short) may have been taken in
// part: the player gets a fresh entity, not a half-read one.
TEST_F(PlayerSpawnerRowsTest, ASavedStateThatDoesNotReadStartsThePlayerAfresh) {
  GameEntities_Install();
  StartGame();
  std::vector<uint8_t> saved = SavedPlayerInfo(1003, 4243);
  ASSERT_FALSE(saved.empty());
  PlayerInfoRecord record;
  record.id = 1003;
  record.savedState = saved.data();
  // The buffer is still whole; only the stated size is one four-byte word short, and the reader
  // has to respect that size.
  record.savedSize = uint32_t(saved.size() - 4);
  PlayerInfoEntity* back = GameEntitiesPlayerInfo_Get()->PlayerInfo_CreateFromRecord(record);
  ASSERT_NE(back, nullptr);
  // 999 is the actor of a fresh entity. Finding 4243 here would mean that the part read before the
  // failure had been kept.
  EXPECT_EQ(back->playerId, 999u) << "no actor from a state that did not read";
  EXPECT_EQ(GameEntitiesPlayerInfo_Get()->PlayerInfoRegistry_Find(1003), back);
  delete back;
}

// Records outlive their players: a long session's 70 distinct players all
// get their entity (none is refused and kicked for want of room).
TEST_F(PlayerSpawnerRowsTest, EveryDistinctPlayerOfASessionGetsItsRecord) {
  GameEntities_Install();
  StartGame();
  // Each entity is deleted before the next one is made, so there is never more than one alive,
  // while the table grows by one record per id, from 1000 to 1069.
  for (uint32_t id = 1000; id < 1070; ++id) {
    PlayerInfoEntity* e = PlayerInfoEntity_Construct(id);
    ASSERT_NE(e, nullptr) << id;
    EXPECT_EQ(e->record, PlayerRecordTable_Find(id));
    delete e;
  }
  EXPECT_EQ(PlayerRecordTable_Count(), 70u);
}

// What the checkpoint, the cameras, the ghosts and the game flow read of the
// players: the live entities with their actor, the entity or body search,
// the damage filter's time and the network records with their bytes.
TEST_F(PlayerSpawnerRowsTest, TheServiceAnswersThePlayersAndTheirRecords) {
  GameEntities_Install();
  StartGame();
  Character* c = Keep(static_cast<Character*>(Character_Create(5100)));
  ASSERT_NE(c, nullptr);
  c->SetTransform(Vec3{3, 0, 4}, Matrix3_Identity(), false);
  PlayerInfoEntity* e = PlayerInfoEntity_Create(1000);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(GameEntitiesPlayerInfo_Get()->PlayerInfo_Count(), 1u);
  PlayerInfoView v;
  ASSERT_TRUE(GameEntitiesPlayerInfo_Get()->PlayerInfo_Get(0, &v));
  EXPECT_EQ(v.entityId, 1000u);
  EXPECT_EQ(v.characterExists, 0u) << "no actor yet";
  EXPECT_EQ(v.team, 4u);
  // Sets the link on both sides: the entity gets the character as its actor, and the character
  // gets the entity's id. From then on the view reads health and position from the character.
  GameEntitiesPlayerInfo_Get()->PlayerInfo_SetControlled(1000, 5100);
  EXPECT_EQ(e->playerId, 5100u);
  EXPECT_EQ(c->playerInfoId, 1000u);
  ASSERT_TRUE(GameEntitiesPlayerInfo_Get()->PlayerInfo_Get(0, &v));
  EXPECT_EQ(v.characterId, 5100u);
  EXPECT_EQ(v.characterExists, 1u);
  EXPECT_EQ(v.health, c->GetHealth());
  EXPECT_EQ(v.position[0], 3.0f);
  EXPECT_EQ(v.position[2], 4.0f);
  EXPECT_FALSE(GameEntitiesPlayerInfo_Get()->PlayerInfo_Get(1, &v));
  uint32_t entity = 0, body = 0;
  // Either id finds the same pair: 5100 as the body or 1000 as the entity. An id that is neither
  // gives false.
  ASSERT_TRUE(GameEntitiesPlayerInfo_Get()->PlayerInfo_FindByEntityOrBody(5100, &entity, &body));
  EXPECT_EQ(entity, 1000u);
  EXPECT_EQ(body, 5100u);
  EXPECT_TRUE(GameEntitiesPlayerInfo_Get()->PlayerInfo_FindByEntityOrBody(1000, &entity, &body));
  EXPECT_FALSE(GameEntitiesPlayerInfo_Get()->PlayerInfo_FindByEntityOrBody(777, &entity, &body));
  float time = -1.0f;
  ASSERT_TRUE(GameEntitiesPlayerInfo_Get()->LivePlayerRecordTime(5100, &time));
  EXPECT_EQ(time, e->actorChangeTime);
  EXPECT_FALSE(GameEntitiesPlayerInfo_Get()->LivePlayerRecordTime(777, &time));

  // Constructing a PlayerInfo registers it and destroying it removes it, so the count goes to 2
  // here and back to 0 at the end. Entity 1000 does not add to it.
  PlayerInfo* a = new PlayerInfo(1000);
  PlayerInfo* b = new PlayerInfo(1001);
  b->paused = 1;
  b->flag2 = 1;
  b->wantsPausePage = 1;
  b->pauseLevelId = 0x1234u;
  b->checkpointExists = 1;
  // Iterations may nest, so two begins in a row are allowed and each has its own end below.
  GameEntitiesNetPlayers_Get()->NetPlayerRecords_BeginIteration();
  GameEntitiesNetPlayers_Get()->NetPlayerRecords_BeginIteration();
  ASSERT_EQ(GameEntitiesNetPlayers_Get()->NetPlayerRecords_Count(), 2u);
  NetPlayerRecordView r;
  bool sawB = false;
  for (uint32_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(GameEntitiesNetPlayers_Get()->NetPlayerRecords_At(i, &r));
    // The order of the records is not relied on: the loop looks for id 1001, and sawB makes sure
    // the checks inside were really reached.
    if (r.entityId != 1001) continue;
    sawB = true;
    EXPECT_TRUE(r.paused && r.secondFlag && r.wantsPausePage && r.checkpointExists);
    EXPECT_EQ(r.pauseLevelId, 0x1234u);
  }
  EXPECT_TRUE(sawB);
  EXPECT_FALSE(GameEntitiesNetPlayers_Get()->NetPlayerRecords_At(2, &r));
  GameEntitiesNetPlayers_Get()->NetPlayerRecords_EndIteration();
  GameEntitiesNetPlayers_Get()->NetPlayerRecords_EndIteration();
  GameEntitiesNetPlayers_Get()->NetPlayerRecords_EndIteration();  // one too many changes nothing
  delete a;
  delete b;
  EXPECT_EQ(GameEntitiesNetPlayers_Get()->NetPlayerRecords_Count(), 0u);
  // A restart stamps the level's file name on every record, cut to fit.
  const std::u16string longName(80, u'x');
  GameEntitiesPlayerInfo_Get()->PlayerInfo_StampRestart(u"Sample\\Restart");
  ASSERT_NE(e->record, nullptr);
  EXPECT_EQ(std::u16string(e->record->levelName), u"Sample\\Restart");
  GameEntitiesPlayerInfo_Get()->PlayerInfo_StampRestart(longName.c_str());
  // The last place in the field is kept for the terminating zero, so the 80-unit name is cut to
  // kPlayerRecordNameLength - 1 units. It also replaces the earlier stamp entirely.
  EXPECT_EQ(std::u16string(e->record->levelName), longName.substr(0, kPlayerRecordNameLength - 1));
  delete e;
  EXPECT_EQ(GameEntitiesPlayerInfo_Get()->PlayerInfo_Count(), 0u);
}
