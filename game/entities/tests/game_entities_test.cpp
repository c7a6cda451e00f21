// The library's installation: the real service in place of the null
// default and the game's rows in the class table, however often it runs.
#include <gtest/gtest.h>

#include "game/entities/base/game_entity_classes.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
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

// Checks that installing the game entities puts one service object behind eighteen separate
// accessors and registers the game's classes, and that a reset takes the service out again. The
// accessors read process-wide state, so the test resets it before it starts and again in the
// middle. The first half therefore tests installation, and the second tests that nothing of the
// service stays behind. Both halves compare addresses: what counts is that the very same object is
// installed, not one that behaves like it.
TEST(GameEntitiesInstall, InstallsTheServiceAndTheClassRowsOnce) {
  // Clears whatever an earlier test in the same process installed, so the checks below can only
  // pass through the two calls that follow.
  GameEntitySeams_Reset();
  GameEntities_Install();
  // The second call is the point of the test: repeating the installation must leave the same
  // service in place and the class rows present.
  GameEntities_Install();
  EXPECT_EQ(GameEntitiesPlaneProbes_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesXRay_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesGhosts_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesPlayerInfo_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesPlayerTeams_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesNetPlayers_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesContacts_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesDamage_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesPhysObjects_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesPickups_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesTraps_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesAreas_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesAirlocks_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesTriggers_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesViewpoints_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesSquads_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesAiMarkup_Get(), GameEntities_Service());
  EXPECT_EQ(GameEntitiesSniperPoints_Get(), GameEntities_Service());
  // The class rows are looked up by the address of the function that registers them, so that
  // function itself serves as the key.
  EXPECT_TRUE(CorvaneEntityClasses_HasRows(&GameEntities_RegisterClasses));
  // From here the same accessors are asked again. Only inequality is required, so the test does
  // not fix what an accessor returns once the service is gone. An accessor added to the
  // installation needs a line in both halves.
  GameEntitySeams_Reset();
  EXPECT_NE(GameEntitiesPlaneProbes_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesXRay_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesGhosts_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesPlayerInfo_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesPlayerTeams_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesNetPlayers_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesContacts_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesDamage_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesPhysObjects_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesPickups_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesTraps_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesAreas_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesAirlocks_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesTriggers_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesViewpoints_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesSquads_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesAiMarkup_Get(), GameEntities_Service());
  EXPECT_NE(GameEntitiesSniperPoints_Get(), GameEntities_Service());
}
