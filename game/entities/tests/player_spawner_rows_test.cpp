// The real installation puts the PLAYERINFO class and the game's two
// spawner classes into the entity class table ahead of the engine's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "entity/core/entity_registry.h"
#include "foundation/streams/memory_stream.h"
#include "game/entities/ai_markup/spawn_spawners.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/player_queries.h"

class PlayerSpawnerRowsTest : public GameEntitiesTest {
 protected:
  void TearDown() override {
    GameEntityService_Install(nullptr);
    PlayerRecordTable_Clear();
    GameEntitiesTest::TearDown();
  }
};

TEST_F(PlayerSpawnerRowsTest, TheGamesRowsWinTheirSlots) {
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
  EXPECT_EQ(GameEntityService_Get()->PlayerInfoRegistry_Find(1000), static_cast<PlayerInfoEntity*>(e));
  delete e;
  EXPECT_EQ(GameEntityService_Get()->PlayerInfoRegistry_Find(1000), nullptr);
}

TEST_F(PlayerSpawnerRowsTest, TheGameFlowsSavedPlayerComesBackWithItsActor) {
  GameEntities_Install();
  StartGame();
  PlayerInfoEntity* first = PlayerInfoEntity_Create(1001);
  ASSERT_NE(first, nullptr);
  first->playerId = 4242;
  MemReadStream* w = MemReadStream_Create(256, true);
  ASSERT_NE(w, nullptr);
  PlayerInfoEntity_Save(first, w);
  std::vector<uint8_t> saved(w->data, w->data + w->position);
  delete w;
  delete first;
  PlayerInfoRecord record;
  record.id = 1001;
  record.savedState = saved.data();
  record.savedSize = uint32_t(saved.size());
  PlayerInfoEntity* back = GameEntityService_Get()->PlayerInfo_CreateFromRecord(record);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->playerId, 4242u);
  GameEntityService_Get()->PlayerInfo_SetValueAndIndex(back, 17, 0);
  EXPECT_EQ(PlayerInfoEntity_State(back).value, 17u);
  delete back;
  // The same through the game flow's store.
  PlayerInfoRecord* stored = new PlayerInfoRecord();
  stored->id = 1001;
  stored->savedState = static_cast<uint8_t*>(std::malloc(saved.size()));
  std::memcpy(stored->savedState, saved.data(), saved.size());
  stored->savedSize = uint32_t(saved.size());
  ASSERT_TRUE(PlayerInfoStore_Insert(stored));
  PlayerInfoEntity* again = PlayerInfo_RestoreOrCreate(1001, 23, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->playerId, 4242u);
  EXPECT_EQ(again->value, 23u);
  EXPECT_EQ(PlayerInfo_RestoreOrCreate(1001, 5, 0), again) << "the live one";
  delete again;
  PlayerInfoStore_Clear();
}
