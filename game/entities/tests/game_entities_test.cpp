// The library's installation: the real service in place of the null
// default and the game's rows in the class table, however often it runs.
#include <gtest/gtest.h>

#include "game/entities/base/game_entity_classes.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"

TEST(GameEntitiesInstall, InstallsTheServiceAndTheClassRowsOnce) {
  GameEntityService_Install(nullptr);
  GameEntities_Install();
  GameEntities_Install();
  EXPECT_EQ(GameEntityService_Get(), GameEntities_Service());
  EXPECT_TRUE(CorvaneEntityClasses_HasRows(&GameEntities_RegisterClasses));
  GameEntityService_Install(nullptr);
  EXPECT_NE(GameEntityService_Get(), GameEntities_Service());
}
