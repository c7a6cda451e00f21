// A foot's probe takes the hit material's footprint key (the default
// surface without one), and the idle rows fade while the body cannot idle.
#include <gtest/gtest.h>

#include <vector>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "animation/tests/anim_test_support.h"
#include "animation/services/game_entities_plane_probes.h"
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
#include "game/characters/services/game_entities_squads.h"
#include "game/characters/actor/actor.h"
#include "game/characters/shared/player_character_services.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "resources/materials/material_table.h"

namespace {
constexpr uint32_t kMud = 0x4D554431u;

// An actor whose model the test sets by hand, so the same body can be probed first without and
// then with one. It does not own the model; the fixture deletes it.
class FootActor : public Actor {
 public:
  // EntityCore is a virtual base, so the most derived class has to construct it; the call inside
  // Actor's own constructor is skipped here.
  explicit FootActor(uint32_t guid) : EntityCore(kActorClassId, guid), Actor(guid) {}
  ObjectModel* GetModelInstance() override { return model; }
  ObjectModel* model = nullptr;
};

// The scenery under every foot, of one material.
class MaterialGround : public InstancedSceneryRays {
 public:
  bool RayCast(const RayQuery&, RayHit* hit) override {
    hit->distance = 0.2f;
    hit->materialId = material;
    return true;
  }
  uint32_t material = kMud;
};

class FootprintKeys : public GameEntitiesContacts {
 public:
  // Mud answers with key 5. Any other material answers 0, which stands for no key and sends the
  // probe to the default surface.
  int32_t Material_FootprintKey(uint32_t id) override { return id == kMud ? 5 : 0; }
};

// Stands for an animation component of two rows and records each weight it is given, so the test
// sees which rows were touched and in what order.
class FadingRows : public AnimComponentBase {
 public:
  uint32_t RowCount() const override { return 2; }
  void SetLayerWeight(uint32_t row, float weight) override { weights.push_back({row, weight}); }
  std::vector<std::pair<uint32_t, float>> weights;
};

// A body's model: a chain of 21 bones posed by a clip, so that the feet
// (bones 17 and 20, by index) have places.
class FootprintSurface : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    // 21 bones have indices 0 to 20, just enough for the second foot at bone 20.
    AddSkeleton("footprint.skel", 21);
    AddTurnClip("footprint.clip", 21, 0.0f);
    model = ModelInstance_Construct(Hash("footprint.skel"));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(Play(model, "footprint.clip", 10), nullptr);
    // The clip is advanced first and the pose built from it afterwards; the probe reads the feet's
    // places from that pose.
    ModelInstance_Update(model, 0.1f);
    ModelInstance_RefreshPose(model, 0, nullptr);
  }
  void TearDown() override {
    delete model;
    AnimTestBase::TearDown();
  }
  ModelInstance* model = nullptr;
};
}  // namespace

TEST_F(FootprintSurface, TheProbeTakesTheMaterialsKey) {
  ActorSets_Init();
  MaterialRecord* existing = nullptr;
  // Finding a record is not enough: its id is compared too, so a record that belongs to another
  // material counts as absent and mud gets its own.
  if (!Material_Find(kMud, false) || Material_Find(kMud, false)->id != kMud) Material_GetOrCreate(kMud, &existing);
  ASSERT_EQ(Material_Find(kMud, false)->id, kMud);
  MaterialGround ground;
  FootprintKeys keys;
  // The ground and the keys live on this function's stack, so both services have to be taken out
  // again before it returns.
  Instances_SetRayService(&ground);
  GameEntitiesContacts_Install(&keys);
  FootActor* body = new FootActor(475);
  body->flags |= kActorFlagPlayerControlled;  // always probes
  FootprintState state;
  state.owner = body;
  FootprintState_ProbeFoot(&state, 0);
  EXPECT_EQ(state.feet[0].surface, 0) << "no model: no probe";
  body->model = model;
  FootprintState_ProbeFoot(&state, 0);
  EXPECT_EQ(state.feet[0].surface, 5);
  // A material without a key is the default surface.
  ground.material = 0x1111u;
  // This material has a record, but FootprintKeys gives it 0. The other foot is probed, so the 5
  // left in foot 0 cannot pass for the result.
  Material_GetOrCreate(0x1111u, &existing);
  FootprintState_ProbeFoot(&state, 1);
  EXPECT_EQ(state.feet[1].surface, kFootprintDefaultSurface);
  delete body;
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
  GameEntitiesSquads_Install(nullptr);
  Instances_SetRayService(nullptr);
}

// Bodies that came and went (more than there are states) leave the states
// free: two living bodies keep one each, and its records, whoever asks next.
TEST(FootprintStates, ABodyThatGoesGivesItsStateBack) {
  ActorSets_Init();
  for (uint32_t i = 0; i < 80; ++i) {
    Actor* gone = new Actor(600 + i);
    // The mark of 3 would show up in a later body's state if a state were handed on without being
    // emptied.
    FootprintState_Of(gone)->feet[0].printsToLeave = 3;
    delete gone;
  }
  Actor* a = new Actor(700);
  Actor* b = new Actor(701);
  FootprintState* first = FootprintState_Of(a);
  EXPECT_EQ(first->feet[0].printsToLeave, 0) << "a fresh state";
  first->feet[0].printsToLeave = 2;
  // Asking for the second body's state must neither move nor empty the first one's: a keeps the
  // same pointer and its 2 prints.
  EXPECT_NE(FootprintState_Of(b), first);
  EXPECT_EQ(FootprintState_Of(a), first);
  EXPECT_EQ(first->feet[0].printsToLeave, 2);
  delete a;
  delete b;
}

TEST(IdleAnimPlayerFade, EveryRowFadesWhileTheBodyCannotIdle) {
  ActorSets_Init();
  Actor* body = new Actor(476);
  IdleAnimPlayer p(body);
  auto* rows = new FadingRows;
  p.component = rows;
  body->stance = 3;  // incapacitated
  IdleAnimPlayer_Update(&p, 0.1f);
  // Exactly one call for each of the two rows, in row order, and both get the same weight.
  ASSERT_EQ(rows->weights.size(), 2u);
  EXPECT_EQ(rows->weights[0], (std::pair<uint32_t, float>{0, 0.1f}));
  EXPECT_EQ(rows->weights[1], (std::pair<uint32_t, float>{1, 0.1f}));
  EXPECT_EQ(p.component, rows) << "the component stays";
  delete body;
}
