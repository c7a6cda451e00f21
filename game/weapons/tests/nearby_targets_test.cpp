// The nearby-target counter: live characters and vehicle bodies whose
// model bounds reach the radius, the ignored id, dead and model-less
// characters, tanks only when admitted, and the blueprint scores summed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/services/game_entities_plane_probes.h"
#include "foundation/ids/entity_ids.h"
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
#include "game/characters/services/game_entities_squads.h"
#include "animation/services/vehicle_service.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "entity/objects/child_object_table.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/variant.h"
#include "entity/objects/services/object_model.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity_body.h"
#include "game/weapons/firing/bullet_targets.h"
#include "game/weapons/firing/firearm_handling.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {
constexpr uint32_t kNearbyScoreClass = 0x5C0E0001u, kNearbyScoreEntry = 0x5C0E0002u;

class NearbyTanks : public VehicleService {
 public:
  bool TankBody_Exists(uint32_t id) override { return id == tankId; }
  uint32_t tankId = 0;
};

class NearbyTargetsTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    VehicleService_Install(&tanks);
    BlueprintWriterBlueprint b;
    b.key = kNearbyScoreClass;
    b.name = "Scores";
    BlueprintWriterProperty& p = b.properties.emplace_back();
    p.key = p.set.key = kNearbyScoreEntry;
    p.set.entries = {AttribWriterEntry::Make(NameHash_Compute("Score"), AttribWriterValue::Float(2.5f))};
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false, {b});
    ASSERT_TRUE(LoadBuilt(chunk, &Blueprint_HandleChunk));
  }
  void TearDown() override {
    for (GameEntityBody* v : vehicles_) EntitySet_RemoveRuntime(VehicleBodyRegistry(), v);
    Blueprints_ReleaseAll();
    VehicleService_Install(nullptr);
    CharactersTest::TearDown();
  }
  // A model whose world bounds are a unit box around x.
  static void GiveModel(GameObject* o, float x) {
    ObjectModel* m = new ObjectModel(1);
    m->bounds = Aabb{x - 0.5f, x + 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
    o->renderModel.modelInstance = m;  // owned by the object
  }
  // The score blueprint named as a level names it: the blueprint reference
  // property (class, then entry), which the engine's own lookup reads.
  static void NameScoreBlueprint(EntityCore* o) {
    VariantPtr ref{};
    VariantPtr_SetBlueprintRef(&ref, kNearbyScoreClass, kNearbyScoreEntry);
    EXPECT_TRUE(EntityCore_SetProperty(o, kEntityPropBlueprintRef, &ref));
    VariantPtr_Release(&ref);
  }
  Actor* Target(uint32_t id, float x, float health, bool scored) {
    Actor* a = Keep(new Actor(id));
    a->health = health;
    if (!std::isnan(x)) GiveModel(a, x);
    if (scored) NameScoreBlueprint(a);
    return a;
  }
  GameEntityBody* Vehicle(uint32_t id, float x) {
    GameEntityBody* v = Keep(new GameEntityBody(0x7101, id));
    v->health = 50.0f;
    GiveModel(v, x);
    NameScoreBlueprint(v);
    EXPECT_TRUE(EntitySet_InsertRuntimeUnique(VehicleBodyRegistry(), v));
    vehicles_.push_back(v);
    return v;
  }
  NearbyTanks tanks;
  std::vector<GameEntityBody*> vehicles_;
};

TEST_F(NearbyTargetsTest, LiveCharactersAndVehiclesInReachCountWithTheirScores) {
  const float kNoModel = __builtin_nanf("");
  Target(9401, 3.0f, 100.0f, true);        // reaches: 3 - 0.87 <= 2.5
  Target(9402, 10.0f, 100.0f, true);       // too far
  Target(9403, 1.0f, 0.0f, true);          // dead
  Target(9404, kNoModel, 100.0f, true);    // no model
  Target(9405, 1.0f, 100.0f, false);       // in reach, no score
  Target(9406, 0.0f, 100.0f, true);        // ignored
  Vehicle(9407, 2.0f);
  Vehicle(9408, 2.0f);  // a tank
  tanks.tankId = 9408;

  NearbyTargets c;
  c.radius = 2.5f;
  c.ignoreId = 9406;
  for (uint32_t id = 9401; id <= 9409; ++id) NearbyTargets_Visit(&c, id);
  EXPECT_EQ(c.characters, 2);
  EXPECT_EQ(c.vehicles, 1) << "the tank is left out";
  EXPECT_FLOAT_EQ(c.scoreSum, 5.0f);

  NearbyTargets withTanks = NearbyTargets();
  withTanks.radius = 2.5f;
  withTanks.admitTanks = true;
  NearbyTargets_Visit(&withTanks, 9408);
  EXPECT_EQ(withTanks.vehicles, 1);
  EXPECT_FLOAT_EQ(withTanks.scoreSum, 2.5f);
}
}  // namespace

// The program's answers to a bullet: the bodies' health, blueprint score,
// position and second control query, and the bodies around a point found
// by walking the runtime set and the vehicle bodies.
namespace {
TEST_F(NearbyTargetsTest, TheProgramsBulletTargetsAnswerFromTheBodies) {
  Actor* a = Target(9401, 3.0f, 100.0f, true);
  Target(9402, 10.0f, 100.0f, true);
  Target(9406, 0.0f, 100.0f, true);
  Vehicle(9407, 2.0f);
  a->flags |= kActorFlagAIBody;
  GameBulletTargets t;
  EXPECT_FLOAT_EQ(t.Health(9401), 100.0f);
  EXPECT_FLOAT_EQ(t.Score(9401), 2.5f);
  EXPECT_EQ(t.Health(4242), 0.0f) << "no such body";
  Vec3 at;
  EXPECT_TRUE(t.Position(9401, &at));
  EXPECT_FALSE(t.Position(4242, &at));
  EXPECT_TRUE(t.ControlQueryB(9401));
  EXPECT_FALSE(t.ControlQueryB(9407)) << "a vehicle is no Actor";
  uint32_t characters = 0, vehicles = 0;
  float sum = 0.0f;
  t.CountNearby(Vec3{0, 0, 0}, 2.5f, 9406, false, &characters, &vehicles, &sum);
  EXPECT_EQ(characters, 1u);
  EXPECT_EQ(vehicles, 1u);
  EXPECT_FLOAT_EQ(sum, 5.0f);
}
}  // namespace

// The body's own weak-spot query for the sub-part's part, a character's
// movement level, and the player id of a body a player controls, from the
// player records' service.
namespace {
// The body's weak part: the part blueprint kWeakPart hung as its child of
// key kWeakSubPart (the sub-part id its model gives a ray), beside a part
// kOtherPart of key kOtherSubPart.
constexpr uint32_t kWeakPart = 0x5EA4u, kWeakSubPart = 0x51u, kOtherPart = 0x5EA5u, kOtherSubPart = 0x52u;

class WeakSpotBody : public GameEntityBody {
 public:
  explicit WeakSpotBody(EntityGuid guid) : GameEntityBody(0x7102, guid) {
    for (AttribSet* set : {&weak, &other}) {
      AttribSet_Reserve(set, 2);
      AttribEntry e{};
      e.key = kChildAttrModel;
      AttribValue_SetHash(&e.value, 0x0DE1u);
      AttribSet_AddEntry(set, &e);
    }
    weak.key = kWeakPart;
    other.key = kOtherPart;
    GetChildTable()->AddChild(&weak, kWeakSubPart, 0, 0);
    GetChildTable()->AddChild(&other, kOtherSubPart, 0, 0);
  }
  ~WeakSpotBody() override {
    ChildObjectTable_ClearAll(GetChildTable());
    AttribSet_Clear(&weak);
    AttribSet_Clear(&other);
  }
  bool IsWeakSpot(uint32_t partHash) override { return partHash == kWeakPart; }
  AttribSet weak{}, other{};
};

class PlayerRecords : public GameEntitiesPlayerInfo {
 public:
  // One player: entity 1000 controlling body 9401.
  bool PlayerInfo_FindByEntityOrBody(uint32_t guid, uint32_t* entityId, uint32_t* bodyId) override {
    if (guid != 1000 && guid != 9401) return false;
    *entityId = 1000;
    *bodyId = 9401;
    return true;
  }
};

TEST_F(NearbyTargetsTest, WeakSpotsMovementAndPlayerIdsComeFromTheBodiesAndThePlayerRecords) {
  Keep(new WeakSpotBody(9410));
  Actor* a = Target(9401, 3.0f, 100.0f, false);
  GameBulletTargets t;
  // The sub-part names a part of the body; the part's blueprint is what the
  // body judges.
  EXPECT_TRUE(t.WeakSpot(9410, int32_t(kWeakSubPart)));
  EXPECT_FALSE(t.WeakSpot(9410, int32_t(kOtherSubPart))) << "another part";
  EXPECT_FALSE(t.WeakSpot(9410, int32_t(kWeakPart))) << "the part's blueprint key is no sub-part";
  EXPECT_FALSE(t.WeakSpot(9410, 0x1234)) << "no part of that id";
  EXPECT_FALSE(t.WeakSpot(9410, -1)) << "no sub-part";
  EXPECT_FALSE(t.WeakSpot(9401, int32_t(kWeakSubPart))) << "a body without weak spots";
  EXPECT_FALSE(t.WeakSpot(4242, int32_t(kWeakSubPart))) << "no such body";

  a->speedMode = 3;  // running
  EXPECT_EQ(t.MovementLevel(9401), 3);
  a->speedMode = 0;
  EXPECT_EQ(t.MovementLevel(9401), 0);
  EXPECT_EQ(t.MovementLevel(9410), 0) << "no character";
  EXPECT_EQ(t.MovementLevel(4242), 0);

  EXPECT_EQ(t.PlayerId(9401), kEntityGuidNone) << "no player records installed";
  PlayerRecords records;
  GameEntitiesPlayerInfo_Install(&records);
  EXPECT_EQ(t.PlayerId(9401), 1000u);
  EXPECT_EQ(t.PlayerId(1000), kEntityGuidNone) << "the player's own entity is no body";
  EXPECT_EQ(t.PlayerId(9402), kEntityGuidNone) << "a body no player controls";
  EXPECT_EQ(t.PlayerId(kEntityGuidNone), kEntityGuidNone);
  GameEntitiesPlaneProbes_Install(nullptr);
  GameEntitiesGhosts_Install(nullptr);
  GameEntitiesPlayerInfo_Install(nullptr);
  GameEntitiesPlayerTeams_Install(nullptr);
  GameEntitiesNetPlayers_Install(nullptr);
  GameEntitiesContacts_Install(nullptr);
  GameEntitiesDamage_Install(nullptr);
  GameEntitiesPhysObjects_Install(nullptr);
  GameEntitiesPickups_Install(nullptr);
  GameEntitiesTraps_Install(nullptr);
  GameEntitiesAreas_Install(nullptr);
  GameEntitiesAirlocks_Install(nullptr);
  GameEntitiesTriggers_Install(nullptr);
  GameEntitiesSquads_Install(nullptr);
}
}  // namespace
