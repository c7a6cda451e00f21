// A soldier among written tactical nodes: its tree's plan task searches a
// flanking route over the nodes the game's entity service walks, the brain
// answers the route and its order through the blackboard, and the soldier
// fires at its target through the AI service.
#include <vector>

#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/hearing_sensor.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_param.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "game/entities/ai_markup/tactical_node.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
#include "game/flow/services/ai_service.h"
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

namespace {

class AISoldierTacticsLevelTest : public AIActorBrainFixture {
 protected:
  void TearDown() override {
    for (BTNode* n : nodes_) BTNode_Destroy(n);
    AIActorBrainFixture::TearDown();
  }
  // A written tactical node at a point with its links.
  void Node(EntityGuid guid, Vec3 at, std::vector<uint32_t> links) {
    AIMarkupWriterTacticalNode w;
    w.node.position[0] = at.x, w.node.position[1] = at.y, w.node.position[2] = at.z;
    w.links = std::move(links);
    w.second = {};
    TacticalNode* n = Keep(new TacticalNode(guid));
    const std::vector<uint8_t> body = AIMarkupWriter_TacticalNode(w);
    RecordStream s(body);
    n->Load(&s);
  }
  static void SetConstant(BTParam* p, Vec3 v) {
    BTParam_Destruct(p);
    BTParam_Init(p);
    p->kind = kBTParamConstant;
    VariantPtr_SetVec3(&p->value, v.x, v.y, v.z);
  }
  std::vector<BTNode*> nodes_;
};

TEST_F(AISoldierTacticsLevelTest, ASoldierFlanksOverWrittenNodesAndFiresAtItsTarget) {
  // Node 7701 stands on the straight way to 7703; 7702 and 7705 and 7704
  // and 7706 go round on either side.
  Node(7700, {0, 0, 1}, {7701, 7702, 7704});
  Node(7701, {0, 0, 20}, {7703});
  Node(7702, {20, 0, 20}, {7705});
  Node(7703, {0, 0, 100}, {});
  Node(7705, {20, 0, 60}, {7703});
  Node(7704, {-20, 0, 20}, {7706});
  Node(7706, {-20, 0, 60}, {7703});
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

  Character* c = Soldier(7707);
  c->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity(), false);
  AIActorBrain* brain = BrainOf(c);
  brain->character = c;
  brain->CreateTargeting();
  ASSERT_NE(brain->targeting, nullptr);

  // The tree: a flanking plan from the soldier to beyond the far node.
  auto* def = static_cast<BTPlanTacticalPathDef*>(BTDefNode_Create(1009, 1009));
  SetConstant(&def->from, Vec3{0, 0, 0});
  SetConstant(&def->to, Vec3{0, 0, 101});
  def->mode = 1;
  MemReadStream* w = MemReadStream_Create(256, true);
  def->Save(w);
  BTNodeSpec spec = BTTreeWriter_Node(1009, 1009);
  spec.body.assign(w->data, w->data + w->position);
  delete w;
  delete def;
  ASSERT_NE(BTTest_InsertTree(7709, spec), nullptr);
  bool ok = true;
  BTNode* plan = BTInstance_InstantiateTree(brain, BTDefinitionRegistry_Find(7709)->root, 7709, &ok);
  ASSERT_TRUE(ok && plan);
  nodes_.push_back(plan);
  EXPECT_TRUE(plan->Start());
  EXPECT_TRUE((plan->flags & kBTNodeDone) && !(plan->flags & kBTNodeFailed));
  ASSERT_EQ(brain->route.count, 4u);
  EXPECT_EQ(brain->route.nodes[0], 7700u);
  EXPECT_NE(brain->route.nodes[1], 7701u) << "the flank avoids the straight way";
  EXPECT_EQ(brain->route.nodes[3], 7703u);

  // The blackboard through the plan node's own bindings: a binding of the
  // soldier himself with a key as its path reads the route's node and
  // writes an order, which the brain answers (the Character asks its brain
  // first).
  c->behaviour = brain;
  BTParam self;
  BTParam_Init(&self);
  self.kind = kBTParamSelf;
  VariantPtr_SetEntityRef(&self.value, 999, 32769);
  self.path[0] = 0xd8e16d2du;
  VariantPtr v{nullptr};
  ASSERT_TRUE(BTParam_Evaluate(&self, plan, &v, nullptr));
  const VariantEntityRef* ref = Variant_Cast<VariantEntityRef>(v.value);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->payload.guid, 7700u);
  EXPECT_EQ(ref->payload.second, 32783u);
  self.path[0] = 0x06d5a99cu;
  VariantPtr_SetVec3(&v, 20, 0, 60);
  EXPECT_TRUE(BTParam_Assign(&self, plan, &v));
  EXPECT_EQ(brain->orderPosition.z, 60.0f);
  VariantPtr_Release(&v);
  ASSERT_TRUE(BTParam_Evaluate(&self, plan, &v, nullptr));
  ASSERT_NE(Variant_AsVec3(&v), nullptr);
  EXPECT_EQ(Variant_AsVec3(&v)[2], 60.0f);
  VariantPtr_SetFloat(&v, 1.0f);
  EXPECT_FALSE(BTParam_Assign(&self, plan, &v)) << "a value of another type is refused";
  EXPECT_EQ(brain->orderPosition.z, 60.0f);
  VariantPtr_Release(&v);
  BTParam_Destruct(&self);
  c->behaviour = nullptr;

  // The target 15 m ahead; a sure hit leaves the muzzle for its eyes.
  Character* enemy = Soldier(7708);
  enemy->SetTransform(Vec3{0, 0, 15}, Matrix3_Identity(), false);
  ASSERT_TRUE(AIActorBrain_AddHeardTarget(brain, 7708, Vec3{0, 0, 15}, 2, 0));
  brain->targeting->currentTarget = brain->targeting->hearing->Find(7708, 2);
  brain->hitChance = 100.0f;
  Vec3 d{0, 0, 0};
  const Vec3 muzzle{0, -1.5f, 0.5f};
  ASSERT_TRUE(AiService_Get()->AIActorBrain_GetShotDirection(brain, muzzle, &d));
  const Vec3 expect = Vec3_Normalized(Vec3_Sub(brain->EyesOf(enemy), muzzle));
  EXPECT_NEAR(Vec3_Dot(d, expect), 1.0f, 1e-5f);
  EXPECT_EQ(brain->warningShots, 0) << "a shot within the miss range ends the warning shots";
}

}  // namespace
