// The tactical node: its two GUID lists by version, hostile counts, a
// byte-equal round trip, and the graph as the service hands it to the AI.
#include <gtest/gtest.h>

#include <vector>

#include "game/entities/ai_markup/tactical_node.h"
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

// Loads tactical nodes from written records and reads their two GUID lists back, first straight
// from the node and then through the game entities' service. The list tests vary the record's
// version and its link count to see which lists arrive, then compare saved bytes with the loaded
// ones. The graph test installs the service's interfaces, loads three linked nodes and queries
// them by id and by index. TacticalGuids flattens a linked list in its stored order, so the
// comparisons check order as well as content.
std::vector<uint32_t> TacticalGuids(const TacticalGuidList& list) {
  std::vector<uint32_t> out;
  for (const TacticalGuidEntry* e = list.head; e; e = e->next) out.push_back(*e->guid);
  return out;
}

class TacticalNodeTest : public AIMarkupTest {
 protected:
  void TearDown() override {
    // The graph test installs the service behind global interfaces, so these are taken down before
    // the base fixture goes.
    GameEntitySeams_Reset();
    AIMarkupTest::TearDown();
  }
  TacticalNode* Loaded(const std::vector<uint8_t>& body, EntityGuid guid) {
    // Hides the base template of the same name, so that the tests need not name the node type at
    // each call.
    return AIMarkupTest::Loaded<TacticalNode>(body, guid);
  }
};

TEST_F(TacticalNodeTest, ListsArriveByVersion) {
  // The writer gets the same two lists for each row, so the version alone decides what arrives: 0
  // gives neither list, 1 the first and 2 both.
  struct Case {
    uint32_t version;
    std::vector<uint32_t> links, second;
  } cases[] = {{0, {}, {}}, {1, {8001, 8002}, {}}, {2, {8001, 8002}, {8003}}};
  uint32_t guid = 7100;
  for (const Case& c : cases) {
    AIMarkupWriterTacticalNode w;
    w.version = c.version;
    w.node.position[0] = 4.0f;
    w.links = {8001, 8002};
    w.second = {8003};
    TacticalNode* n = Loaded(AIMarkupWriter_TacticalNode(w), guid++);
    EXPECT_EQ(TacticalGuids(n->links), c.links) << c.version;
    EXPECT_EQ(TacticalGuids(n->second), c.second) << c.version;
    EXPECT_EQ(n->position[0], 4.0f);
    EXPECT_EQ(TacticalNode_LinkCount(n), c.links.size());
  }
  TacticalNode* empty = Loaded({}, guid++);
  EXPECT_EQ(empty->links.count, 0u) << "nothing read: version -1, no lists";
}

TEST_F(TacticalNodeTest, ACountPastTheDataReadsNoListAndARecordSavesAsItLoads) {
  // Two ids are written but the count claims more. 0x80000000 is far too large and 4 only a
  // little, and both must leave the list empty instead of keeping the ids that did fit.
  for (int64_t count : {int64_t(0x80000000), int64_t(4)}) {
    AIMarkupWriterTacticalNode w;
    w.links = {8001, 8002};
    w.second = {};
    w.linkCountOverride = count;
    // The low four bits of the count keep the GUIDs apart: 7200 for 0x80000000 and 7204 for 4.
    TacticalNode* n = Loaded(AIMarkupWriter_TacticalNode(w), 7200 + uint32_t(count & 0xF));
    EXPECT_EQ(n->links.count, 0u) << count;
  }
  AIMarkupWriterTacticalNode w;
  w.links = {8001, 8002, 8005};
  w.second = {8003};
  const std::vector<uint8_t> body = AIMarkupWriter_TacticalNode(w);
  TacticalNode* n = Loaded(body, 7300);
  EXPECT_EQ(Saved(n), body);
  EXPECT_EQ(TacticalNode_LinkAt(n, 2), 8005u);
  // Index 3 is one past the last of the three links, and 999 is the answer for no link.
  EXPECT_EQ(TacticalNode_LinkAt(n, 3), 999u);
}

TEST_F(TacticalNodeTest, TheServiceWalksTheGraph) {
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
  GameEntitiesAiMarkup* service = GameEntitiesAiMarkup_Get();
  for (uint32_t i = 0; i < 3; ++i) {
    AIMarkupWriterTacticalNode w;
    w.node.position[2] = float(i);
    // Each node links to the other two, next one first: for i = 1 the list is 7402, then 7400. The
    // checks on node 7401 below depend on that order.
    w.links = {7400 + (i + 1) % 3, 7400 + (i + 2) % 3};
    Loaded(AIMarkupWriter_TacticalNode(w), 7400 + i);
  }
  uint32_t ids[4] = {}, count = 0;
  // The buffer has room for four ids but max is 1, so an id written past max would show in ids[1].
  ASSERT_TRUE(service->TacticalNode_Links(7401, ids, 1, &count));
  EXPECT_EQ(count, 2u) << "the whole list counted";
  EXPECT_EQ(ids[0], 7402u);
  EXPECT_EQ(ids[1], 0u) << "at most max written";
  ASSERT_TRUE(service->TacticalNode_Links(7401, nullptr, 0, &count));
  EXPECT_EQ(count, 2u) << "counted without a buffer, as the route search sizes its links";
  // No node has GUID 7499, and an unknown id is told apart from a node without links by the false
  // return.
  EXPECT_FALSE(service->TacticalNode_Links(7499, ids, 4, &count));
  ASSERT_EQ(service->TacticalNodes_Count(), 3u);
  std::vector<uint32_t> seen;
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t id = 0;
    Vec3 p;
    ASSERT_TRUE(service->TacticalNode_At(i, &id, &p));
    // Each node's z is its GUID less 7400, so the id and the position can be matched without
    // assuming the order in which the service lists the nodes.
    EXPECT_EQ(p.z, float(id - 7400));
    seen.push_back(id);
  }
  EXPECT_EQ(seen.size(), 3u);
  uint32_t id;
  // With three nodes the last valid index is 2. The position pointer may be null when just the id
  // is wanted, as in the loop below.
  EXPECT_FALSE(service->TacticalNode_At(3, &id, nullptr));
  TacticalNode_FindById(7401)->ownState = 0;
  uint32_t running = 0;
  // A true answer adds 1, so the sum is the number of nodes given, whichever index fails.
  for (uint32_t i = 0; i < 3; ++i) running += service->TacticalNode_At(i, &id, nullptr);
  EXPECT_EQ(running, 2u) << "a node not running is skipped";
}

}  // namespace
