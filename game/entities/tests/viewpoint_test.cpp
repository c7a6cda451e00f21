// The viewpoint: its record in both versions, the runtime counterpart the
// level-chunk handler makes from the same record, and the camera's walk.
#include <gtest/gtest.h>

#include <vector>

#include "entity/core/entity_set.h"
#include "game/entities/ai_markup/viewpoint.h"
#include "game/entities/tests/ai_markup_test_support.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
#include "tools/ai_markup_writer.h"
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

namespace {

// Builds one viewpoint record in code, serialises it with the markup writer and reads it back
// along two paths. The first path loads it into a level entity, which is checked field by field,
// found again by id and saved to bytes. The second hands the same bytes to the chunk handler,
// which makes a runtime object that the viewpoint service then lists by index. Both paths share
// the record helper, so its values are the ones that the expectations in both tests repeat.
class ViewPointTest : public AIMarkupTest {
 protected:
  void TearDown() override {
    // gtest runs this even when a failed ASSERT has left the test body early, so the cleanup does
    // not depend on a test reaching its end.
    GameEntitySeams_Reset();
    AIMarkupTest::TearDown();
  }
  static AIMarkupWriterViewPoint Record(uint32_t version) {
    AIMarkupWriterViewPoint v;
    v.version = version;
    v.base.blueprintEntry = 3;
    v.base.blueprintKey = 0xABCD;
    v.base.links = {{0, 1}};
    v.position[1] = -4.0f;
    v.rotation[0] = 0.0f;
    v.rotation[2] = 1.0f;
    // Neither 0 nor 1, so a reader that copies the word can be told from one that reduces it to
    // set or not set.
    v.flag = 7;
    return v;
  }
};

TEST_F(ViewPointTest, TheEntityReadsBothVersionsAndSavesVersionOne) {
  for (uint32_t version : {0u, 1u}) {
    // The id follows the version, 9000 and then 9001, so the lookup below cannot confuse the two
    // entities.
    ViewPoint* v = Loaded<ViewPoint>(AIMarkupWriter_ViewPoint(Record(version)), 9000 + version);
    EXPECT_EQ(v->data.position[1], -4.0f);
    EXPECT_EQ(v->data.rotation[2], 1.0f);
    // Version 1 turns the 7 into 1, while version 0 leaves the flag at 0 although the helper set
    // it.
    EXPECT_EQ(v->data.flag, version == 1 ? 1 : 0) << "a non-zero flag word is set";
    EXPECT_TRUE(v->IsReplicated());
    EXPECT_EQ(ViewPoint_FindById(9000 + version), v);
  }
  AIMarkupWriterViewPoint one = Record(1);
  // Loading reduces a non-zero flag to 1, so the helper's 7 would not come back on saving and the
  // byte comparison would fail.
  one.flag = 1;
  const std::vector<uint8_t> body = AIMarkupWriter_ViewPoint(one);
  EXPECT_EQ(Saved(Loaded<ViewPoint>(body, 9002)), body);
  // A record too short for its version word changes nothing.
  ViewPoint* empty = Loaded<ViewPoint>(std::vector<uint8_t>{1, 0}, 9003);
  // The two bytes cannot fill a 32-bit version, so these are the values the entity had before
  // loading.
  EXPECT_EQ(empty->data.flag, 0);
  EXPECT_EQ(empty->data.rotation[0], 1.0f);
}

TEST_F(ViewPointTest, TheChunkHandlerMakesTheRunningCounterpartTheCameraWalks) {
  StartGame();
  GameEntitiesPlaneProbes_Install(GameEntities_Service());
  GameEntitiesXRay_Install(GameEntities_Service());
  GameEntitiesGhosts_Install(GameEntities_Service());
  GameEntitiesPlayerInfo_Install(GameEntities_Service());
  GameEntitiesPlayerTeams_Install(GameEntities_Service());
  GameEntitiesNetPlayers_Install(GameEntities_Service());
  GameEntitiesContacts_Install(GameEntities_Service());
  GameEntitiesDamage_Install(GameEntities_Service());
  GameEntitiesPhysObjects_Install(GameEntities_Service());
  GameEntitiesPickups_Install(GameEntities_Service());
  GameEntitiesTraps_Install(GameEntities_Service());
  GameEntitiesAreas_Install(GameEntities_Service());
  GameEntitiesAirlocks_Install(GameEntities_Service());
  GameEntitiesTriggers_Install(GameEntities_Service());
  GameEntitiesViewpoints_Install(GameEntities_Service());
  GameEntitiesSquads_Install(GameEntities_Service());
  GameEntitiesAiMarkup_Install(GameEntities_Service());
  GameEntitiesSniperPoints_Install(GameEntities_Service());
  GameEntitiesViewpoints* service = GameEntitiesViewpoints_Get();
  // The empty list is the baseline: the count of 1 further down must come from the object created
  // in between.
  EXPECT_EQ(service->Viewpoint_Count(), 0u);
  const std::vector<uint8_t> body = AIMarkupWriter_ViewPoint(Record(1));
  RecordStream s(body);
  RuntimeObject* r = ViewPointRuntime_CreateFromChunk(9100, &s);
  ASSERT_NE(r, nullptr);
  // Handed to the fixture before the next ASSERT, which could otherwise leave the test with the
  // object held only by a local pointer.
  made_.push_back(r);
  ViewPointRuntime* v = static_cast<ViewPointRuntime*>(r);
  EXPECT_EQ(v->guid, 9100u);
  EXPECT_EQ(v->blueprintKey, 0xABCDu) << "the blueprint reference is copied";
  EXPECT_EQ(v->data.flag, 1);
  // An ASSERT, because the checks after it read index 0.
  ASSERT_EQ(service->Viewpoint_Count(), 1u);
  ViewpointView view;
  ASSERT_TRUE(service->Viewpoint_Get(0, &view));
  EXPECT_EQ(view.id, 9100u);
  EXPECT_EQ(view.enabledA, 1);
  EXPECT_EQ(view.wantsSubject, 1);
  EXPECT_EQ(view.position[1], -4.0f);
  EXPECT_EQ(view.rotation[2], 1.0f);
  // Valid indices end at the count minus one, so with one viewpoint index 1 is refused by the
  // return value.
  EXPECT_FALSE(service->Viewpoint_Get(1, &view));
}

}  // namespace
