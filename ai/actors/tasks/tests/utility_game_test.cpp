// The game utility considerations over a game entity double: sniper
// points, tactical nodes and their links, the candidate kinds.
#include <map>
#include <vector>

#include "ai/actors/tasks/tests/ai_actor_fixture.h"
#include "ai/actors/tasks/utility_game.h"
#include "ai/behaviour/utility/utility_candidate.h"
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
#include "animation/services/sniper_point_view.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/testsupport/game_entity_seams.h"

namespace {
// Scores single candidates with the game's utility considerations, using a double that answers for
// sniper points, tactical nodes, links and one cover point. The fixture installs the double and
// the game's maker, and Score then creates a consideration by type number, evaluates one candidate
// and destroys it. Tests that need Bind, Gather, Clone or a saved record create the consideration
// themselves and must destroy it. In the results, 1 is a full pass, -1 a veto and 0 often means
// that the candidate is not of the kind asked about. The cover-back tests also depend on which
// blueprints are loaded at the time.
class UtilityEntities : public GameEntitiesAiMarkup, public GameEntitiesSniperPoints {
 public:
  bool SniperPoint_Find(uint32_t id, SniperPointView* out) override {
    auto it = snipers.find(id);
    if (it == snipers.end()) return false;
    *out = it->second;
    return true;
  }
  bool TacticalNode_Links(uint32_t id, uint32_t* ids, uint32_t max, uint32_t* count) override {
    auto it = links.find(id);
    if (it == links.end()) return false;
    *count = uint32_t(it->second.size());
    for (uint32_t i = 0; i < max && i < *count; ++i) ids[i] = it->second[i];
    return true;
  }
  uint32_t TacticalNodes_Count() override { return uint32_t(nodes.size()); }
  bool TacticalNode_At(uint32_t index, uint32_t* id, Vec3* position) override {
    if (index >= nodes.size()) return false;
    *id = nodes[index].id;
    *position = nodes[index].at;
    return true;
  }
  struct Node {
    uint32_t id;
    Vec3 at;
  };
  bool Coverpoint_Find(uint32_t id, CoverpointView* out) override {
    // Cover point 70 is the only one that exists, so 71 serves the tests as a missing one.
    if (id != 70) return false;
    *out = cover;
    return true;
  }
  CoverpointView cover;
  std::map<uint32_t, SniperPointView> snipers;
  std::map<uint32_t, std::vector<uint32_t>> links;
  std::vector<Node> nodes;
};
}  // namespace

class UtilityGameTest : public AIActorTasksTest {
 protected:
  void SetUp() override {
    AIActorTasksTest::SetUp();
    GameEntitiesAiMarkup_Install(&entities);
    GameEntitiesSniperPoints_Install(&entities);
    AIUtilityGame_Install(&AIUtilityGame_Make);
    node = Task(1015);
  }
  void TearDown() override {
    // The maker and the services are taken out before the base fixture is torn down; the services
    // point at entities, which dies with this fixture.
    AIUtilityGame_Install(nullptr);
    GameEntitySeams_Reset();
    AIActorTasksTest::TearDown();
  }
  float Score(uint32_t type, uint32_t candidate) {
    AIUtility* u = AIUtility_Create(type);
    EXPECT_NE(u, nullptr) << type;
    // EXPECT_NE does not stop the function, so a type that cannot be made has to return here. The
    // -99 matches none of the scores the tests expect.
    if (!u) return -99.0f;
    UtilityCandidate c;
    c.guid = candidate;
    const float s = u->Evaluate(node, c);
    u->Destroy();
    return s;
  }
  UtilityEntities entities;
  BTNode* node = nullptr;
};

TEST_F(UtilityGameTest, SniperPointsScoreTheirRatingAndFreedom) {
  struct Case {
    int32_t a, b;
    float base, percentage;
    float rating, free;
  };
  // The expected ratings follow base + 10 x a - 10 x b, clamped to -100..100 and mapped to 0..1.
  // For the last case 20 + 10 - 20 = 10, and (10 + 100) / 200 = 0.55. The free score is 1 -
  // percentage / 100, so 30 gives 0.7.
  const Case cases[] = {
      {12, 0, 20.0f, 30.0f, 1.0f, 0.7f},  // 140 clamped to 100
      {0, 12, 20.0f, 0.0f, 0.0f, 1.0f},   // -100
      {1, 2, 20.0f, 100.0f, 0.55f, 0.0f},  // 10
  };
  for (const Case& k : cases) {
    SniperPointView view;
    view.percentage = k.percentage;
    view.counterA = k.a;
    view.counterB = k.b;
    view.baseRating = k.base;
    entities.snipers[9] = view;
    EXPECT_NEAR(Score(100001, 9), k.rating, 1e-5f) << k.a << " " << k.b;
    EXPECT_NEAR(Score(100000, 9), k.free, 1e-5f) << k.percentage;
  }
  // A candidate that is no sniper point scores 0 and stays.
  EXPECT_EQ(Score(100000, 10), 0.0f);
  EXPECT_EQ(Score(100001, 10), 0.0f);
  // The brain has no current sniper point: every candidate scores 0; with
  // one, that point is vetoed and the others pass.
  EXPECT_EQ(Score(100006, 9), 0.0f);
  VariantPtr ref{nullptr};
  VariantPtr_SetEntityRef(&ref, 9, 32777);
  // The qualified name calls AIActorBrain's own SetProperty directly, past any override in the
  // brain's class.
  ASSERT_TRUE(brain.AIActorBrain::SetProperty(kCurrentSniperPointProperty, &ref));
  VariantPtr_Release(&ref);
  EXPECT_EQ(Score(100006, 9), -1.0f);
  // Id 10 is no sniper point in the double and still passes, so the candidate is judged by its
  // difference from the current point alone.
  EXPECT_EQ(Score(100006, 10), 1.0f);
}

TEST_F(UtilityGameTest, TacticalNodesGatherWithinTheRadiusInRegistryOrderUpToCapacity) {
  // Their distances from the origin are 3, 20, 9.5, about 1.7 and about 2.8, so with radius 10
  // only node 2 is too far.
  entities.nodes = {{1, {3, 0, 0}}, {2, {20, 0, 0}}, {3, {0, 0, -9.5f}}, {4, {1, 1, 1}}, {5, {2, 0, 2}}};
  AIUtility* u = AIUtility_Create(8);
  ASSERT_NE(u, nullptr);
  auto* source = static_cast<AIUtilityCandidateSource*>(u);
  source->sourceKind = 1001;
  EXPECT_EQ(source->GetCandidateClass(), 32783u);
  // The capacity counts all registered nodes, including the one that the radius later shuts out.
  EXPECT_EQ(source->GetCapacity(), 5u);
  UtilityCandidate items[3];
  // Room for three, though four nodes are in range. Node 5 is dropped although it is nearer than
  // node 3, because the list fills in registry order and is not sorted by distance.
  UtilityCandidateList list{items, 0, 3};
  source->Gather(node, 10.0f, Vec3{0, 0, 0}, &list);
  ASSERT_EQ(list.count, 3u);
  EXPECT_EQ(items[0].guid, 1u);
  EXPECT_EQ(items[1].guid, 3u);
  EXPECT_EQ(items[2].guid, 4u);
  // Character kinds and their class.
  source->sourceKind = 1000;
  EXPECT_EQ(source->GetCandidateClass(), 32769u);
  source->sourceKind = 7;
  EXPECT_EQ(source->GetCandidateClass(), 0u);
  u->Destroy();
}

TEST_F(UtilityGameTest, LinkedTacticalNodeBindsOnlyToATacticalNode) {
  // Makes a consideration whose node parameter is a constant reference to node 30 with the given
  // class word. The caller binds it and destroys it.
  auto linked = [&](uint32_t classWord) {
    auto* u = static_cast<AIUtilityLinkedToTacticalNode*>(AIUtility_Create(100002));
    u->nodeParam.kind = kBTParamConstant;
    VariantPtr_SetEntityRef(&u->nodeParam.value, 30, classWord);
    return u;
  };
  entities.links[30] = {7, 8};
  AIUtilityLinkedToTacticalNode* u = linked(0x10000u | 32783u);  // only the low 16 bits count
  ASSERT_TRUE(u->Bind(node));
  UtilityCandidate c;
  c.guid = 8;
  EXPECT_EQ(u->Evaluate(node, c), 1.0f);
  c.guid = 9;
  EXPECT_EQ(u->Evaluate(node, c), -1.0f);
  AIUtility* copy = u->Clone();
  c.guid = 7;
  // The copy is evaluated without a Bind of its own, so Clone has to carry over the bound links.
  EXPECT_EQ(copy->Evaluate(node, c), 1.0f);
  copy->Destroy();
  u->Destroy();
  // Another class: Bind fails; a node without links vetoes every candidate.
  AIUtilityLinkedToTacticalNode* other = linked(53);
  EXPECT_FALSE(other->Bind(node));
  other->Destroy();
  // The list is emptied but its entry stays, so the double still finds node 30 and Bind succeeds.
  // Candidate 7, linked a moment ago, is now vetoed.
  entities.links[30].clear();
  AIUtilityLinkedToTacticalNode* empty = linked(32783);
  ASSERT_TRUE(empty->Bind(node));
  EXPECT_EQ(empty->Evaluate(node, c), -1.0f);
  empty->Destroy();
}

TEST_F(UtilityGameTest, CharacterAndCoverMembersWithoutTheirEntities) {
  Character* other = MakeCharacter(620);
  other->health = 0.0f;
  EXPECT_EQ(Score(100007, 620), 1.0f);
  other->health = 40.0f;
  EXPECT_EQ(Score(100007, 620), -1.0f);
  EXPECT_EQ(Score(100007, 621), 0.0f);  // no character
  // No cover point, or no box record: the cover back is not free.
  EXPECT_EQ(Score(100004, 70), -1.0f);
  // The game's class test: its record (game version first) reads back.
  auto* isClass = static_cast<AIUtilityGameIsClass*>(AIUtility_Create(0));
  isClass->classId = 32769;
  isClass->weight = 2.0f;
  MemReadStream* w = MemReadStream_Create(64, true);
  isClass->Save(w);
  // This stream reads straight from the bytes that w owns, so w is deleted only after the load.
  // Entering the body gives the reader the record's length, up to the position reached by Save.
  MemReadStream s(w->data, w->position);
  ChunkReader_EnterBody(&s, w->position);
  auto* back = static_cast<AIUtilityGameIsClass*>(AIUtility_Create(0));
  ASSERT_TRUE(back->Load(&s));
  EXPECT_EQ(back->classId, 32769u);
  EXPECT_EQ(back->weight, 2.0f);
  UtilityCandidate c;
  c.guid = 620;
  // The score is 1 although the weight read back is 2: Evaluate leaves the weight out.
  EXPECT_EQ(back->Evaluate(node, c), 1.0f);  // a Character
  c.guid = 621;
  // With no entity behind the id the class test vetoes, where the health consideration above gave
  // the same candidate 0.
  EXPECT_EQ(back->Evaluate(node, c), -1.0f);
  delete w;
  back->Destroy();
  isClass->Destroy();
}

namespace {
// The cover-back blueprints: the test distance and the box's six floats.
void WriteCoverBackBlueprints(const float box[6]) {
  BlueprintWriterBlueprint bp;
  bp.key = 0x43563E73u;
  BlueprintWriterProperty& distance = bp.properties.emplace_back();
  distance.key = distance.set.key = 0x090A20D2u;
  // The first property is finished before the next emplace_back, which may move the stored
  // properties and leave this reference dangling.
  distance.set.entries.push_back(AttribWriterEntry::Make(0x8177EB3Eu, AttribWriterValue::Float(2.0f)));
  BlueprintWriterProperty& volume = bp.properties.emplace_back();
  volume.key = volume.set.key = 0xDB68E62Du;
  // The order matters: box[i] is stored under keys[i], and the six values form three pairs, one
  // for each axis.
  const uint32_t keys[6] = {0x47E96FB3u, 0x47E96EC5u, 0x47E9E412u, 0x47E9E324u, 0x47EA5871u, 0x47EA5783u};
  for (int i = 0; i < 6; ++i)
    volume.set.entries.push_back(AttribWriterEntry::Make(keys[i], AttribWriterValue::Float(box[i])));
  ChunkBuilder chunk;
  BlueprintWriter_WriteChunk(chunk, 3, false, {bp});
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
}
}  // namespace

TEST_F(UtilityGameTest, CoverBackNeedsEveryAxisOfItsBoxAndFreeSpaceBehindTheCover) {
  const float open[6] = {-0.5f, 0.5f, -1.0f, 0.0f, -0.5f, 0.5f};
  WriteCoverBackBlueprints(open);
  // Nothing stands behind the cover in an empty world.
  EXPECT_EQ(Score(100004, 70), 1.0f);
  EXPECT_EQ(Score(100004, 71), -1.0f);  // no cover point
  // The open box must go before the flat one is loaded under the same keys. The release at the end
  // matters as well, since the test of missing entities expects to find no box record.
  Blueprints_ReleaseAll();
  const float flat[6] = {-0.5f, 0.5f, 0.0f, 0.0f, -0.5f, 0.5f};  // the second pair all zero
  WriteCoverBackBlueprints(flat);
  // Only the second pair changed, from -1..0 to 0..0, so one axis without extent is enough to turn
  // the pass into a veto.
  EXPECT_EQ(Score(100004, 70), -1.0f);
  Blueprints_ReleaseAll();
}
