// The real installation puts the PLAYERINFO class and the game's two
// spawner classes into the entity class table ahead of the engine's.
#include <gtest/gtest.h>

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
