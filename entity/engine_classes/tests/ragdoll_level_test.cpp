// A level's worth of deaths: sixteen characters on one writer-made skeleton
// go limp one after the other through their animation controllers, whose
// ragdolls the engine's spawner (the ragdoll slot table) makes in the
// physics pool; at no point do more than fifteen exist. Beside them a
// conveyor made from its level body by the class registry carries a loose
// body along while it runs.
#include <vector>

#include "animation/character/char_anim_ctrl.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
#include "animation/services/game_flow_view.h"
#include "animation/tests/char_extras_support.h"
#include "entity/core/entity_registry.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "resources/entities/entity_chunk.h"
#include "resources/services/entity_services.h"
#include "entity/engine_classes/misc/conveyor.h"
#include "entity/engine_classes/misc/ragdoll_slots.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/objects/game_object.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/geometry/box_volume.h"
#include "physics/listeners/step_listener.h"
#include "physics/ragdolls/ragdoll.h"
#include "physics/world/physics_world.h"
#include "tools/physical_support_writer.h"

namespace {
constexpr uint32_t kDying = 16;
constexpr EntityGuid kFirstCharacter = 7900;

// The characters as their controllers see them: one record per body, the
// body's id its record's address.
class LevelActors : public GameCharactersBodies,
                    public GameCharactersBodyMoves,
                    public GameCharactersAnimSets,
                    public GameCharactersBodyPhysics {
 public:
  struct Body {
    uint32_t guid;
  };
  Actor* Of(uint32_t i) { return reinterpret_cast<Actor*>(&bodies[i]); }
  Actor* ActorSet_FindByGuid(uint32_t guid) override {
    for (Body& b : bodies)
      if (b.guid == guid) return reinterpret_cast<Actor*>(&b);
    return nullptr;
  }
  uint32_t Actor_Guid(Actor* a) override { return reinterpret_cast<Body*>(a)->guid; }
  float Actor_Health(Actor*) override { return 0.0f; }
  bool Actor_IsFlaggedDead(Actor*) override { return true; }
  uint32_t Actor_ModelHash(Actor*, uint32_t slot) override { return slot == 0 ? modelHash : 0; }
  uint32_t Actor_BlueprintKey(Actor*) override { return blueprintKey; }
  uint32_t Actor_NameKey(Actor*) override { return nameKey; }
  bool Actor_Velocity(Actor*, Vec3* out) override {
    *out = Vec3{0, 0, 0};
    return true;
  }
  uint32_t Actor_CollisionMask(Actor*) override { return 0x11; }
  bool Actor_HasMoveController(Actor*) override { return true; }
  Body bodies[kDying];
  uint32_t modelHash = 0, blueprintKey = 0, nameKey = 0;
};

class LevelFlow : public GameFlowView {
 public:
  uint32_t GameType() override { return 14; }
};

// The characters' in-world halves: the slot table only evicts ragdolls
// whose owner is live in the world.
class LevelBody : public GameObject {
 public:
  explicit LevelBody(EntityGuid id) : EntityCore(2, id), GameObject(id) {}
};

// The animation fixture's writers of skeletons, clips, ragdoll definitions
// and owner blueprints, used from here (its own set-up is not run).
class LevelModels : public CharRagdollTest {
 public:
  void TestBody() override {}
  using CharRagdollTest::AddSkeleton;
  using CharRagdollTest::AddTurnClip;
  using CharRagdollTest::Chain;
  using CharRagdollTest::HashEntry;
  using CharRagdollTest::LoadOwner;
  using CharRagdollTest::Play;
  using CharRagdollTest::actor;
};

class RagdollLevelTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    ModelTables_ClearAll();
    Physics_Init();
    Physics_Reset();
    RagdollDefs_Clear();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(RagdollDefs_Install());
    Blueprints_ReleaseAll();
    RagdollSlots_Clear();
    RagdollSlots_SetPool(nullptr);
    GameCharactersBodies_Install(&actors);
    GameCharactersBodyMoves_Install(&actors);
    GameCharactersAnimSets_Install(&actors);
    GameCharactersBodyPhysics_Install(&actors);
    GameFlowView_Install(&flow);
    EngineEntityService_Install(EngineClasses_Service());
  }
  void TearDown() override {
    for (CharAnimCtrl* c : controllers) delete c;
    RagdollSlots_Clear();
    GameCharactersBodies_Install(nullptr);
    GameCharactersBodyState_Install(nullptr);
    GameCharactersBodyMoves_Install(nullptr);
    GameCharactersBodyItems_Install(nullptr);
    GameCharactersLookAim_Install(nullptr);
    GameCharactersAnimSets_Install(nullptr);
    GameCharactersHitReactions_Install(nullptr);
    GameCharactersBodyPhysics_Install(nullptr);
    GameCharactersLevelSteps_Install(nullptr);
    GameFlowView_Install(nullptr);
    EngineEntityService_Install(nullptr);
    Blueprints_ReleaseAll();
    RagdollDefs_Clear();
    ChunkDispatcher_Reset();
    Physics_Reset();
    EngineClassTest::TearDown();
    Physics_Shutdown();
    ModelTables_ClearAll();
    for (BoxVolume* s : shapes) delete s;
  }
  // The soldiers' ragdoll: one sphere per bone of a four-bone chain, named
  // by their blueprint.
  void LoadSoldiers() {
    models.AddSkeleton("levelskel", 4);
    models.AddTurnClip("levelidle", 4, 0.1f);
    ASSERT_NE(LevelModels::Chain("levelsoldier_def", 4), nullptr);
    actors.modelHash = NameHash_Compute("levelskel");
    actors.blueprintKey = models.actor.blueprintKey = NameHash_Compute("levelsoldier");
    actors.nameKey = models.actor.nameKey = NameHash_Compute("levelsoldier.main");
    models.LoadOwner({LevelModels::HashEntry(971444067, NameHash_Compute("levelsoldier_def"))});
  }
  LevelActors actors;
  LevelFlow flow;
  LevelModels models;
  std::vector<CharAnimCtrl*> controllers;
  std::vector<BoxVolume*> shapes;
};
}  // namespace

TEST_F(RagdollLevelTest, SixteenDyingCharactersLeaveAtMostFifteenRagdolls) {
  LoadSoldiers();
  for (uint32_t i = 0; i < kDying; ++i) {
    actors.bodies[i].guid = kFirstCharacter + i;
    made_.push_back(new LevelBody(kFirstCharacter + i));
    auto* c = new CharAnimCtrl(actors.Of(i));
    controllers.push_back(c);
    ASSERT_TRUE(c->Init()) << i;
    LevelModels::Play(c->model, "levelidle", 0x100);
    ModelInstance_Update(c->model, 0.1f);
    c->model->Evaluate();
  }
  uint32_t most = 0;
  for (uint32_t i = 0; i < kDying; ++i) {
    CharAnimCtrl* c = controllers[i];
    ASSERT_TRUE(CharAnimCtrl_StartRagdoll(c, Vec3{float(i) * 3.0f, 0, 0}, Matrix3_Identity())) << i;
    // The fallen settle at once (as after the kill camera's freeze), so only
    // the table's count bounds them.
    CharAnimCtrl_FreezeRagdoll(c);
    most = std::max(most, RagdollSlots_Count());
    EXPECT_LE(RagdollSlots_Count(), kRagdollSlotCount) << "after death " << i;
    EXPECT_EQ(RagdollPool_Count(), RagdollSlots_Count()) << "evicted ragdolls go back to the pool";
  }
  EXPECT_EQ(most, kRagdollSlotCount);
  uint32_t active = 0;
  for (CharAnimCtrl* c : controllers) active += c->IsRagdollActive();
  EXPECT_EQ(active, kRagdollSlotCount);
  EXPECT_TRUE(controllers.back()->IsRagdollActive()) << "the newest death always has its ragdoll";
  uint32_t fading = 0;
  for (uint32_t i = 0; i < RagdollSlots_Count(); ++i) fading += RagdollSlots_At(i)->fadeTimer >= 0.0f;
  // Before the last spawn at most nine stood unmarked; the new one joins them.
  EXPECT_EQ(RagdollSlots_Count() - fading, kRagdollSlotMaxUnmarked + 1) << "the rest are marked for fading";
}

TEST_F(RagdollLevelTest, ALevelsConveyorCarriesALooseBodyWhileItRuns) {
  // The conveyor as the level's "ENTI" chunk makes it: through the class
  // registry's services.
  EntityRegistry_Release();
  EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity);
  EngineClasses_InstallClasses();
  EntityRegistry_InstallServices();
  EntityRegistry_SetGameRegistration(nullptr);
  EntityRegistry_RegisterEngineClasses();
  EntityServices* svc = EntityServices_Get();
  ASSERT_TRUE(svc->EntityClass_CanCreate(EntityClass_IndexOf(kConveyorClassId)));
  PhysicalSupportWriterConveyor w;
  w.velocity[2] = 6.0f;
  PhysicalSupportWriterBox box;
  const float bounds[6] = {-2, 2, -1, 1, -2, 20};
  std::copy(bounds, bounds + 6, box.bounds);
  w.boxes.push_back(box);
  Entity* conveyor = reinterpret_cast<Entity*>(svc->EntityClass_Create(EntityClass_IndexOf(kConveyorClassId), 7850));
  ASSERT_NE(conveyor, nullptr);
  ASSERT_TRUE(conveyor->IsA(kConveyorClassId));
  made_.push_back(conveyor);
  LoadBody(conveyor, PhysicalSupportWriter_Conveyor(w));
  conveyor->InitialiseState();

  PhysicsHandle* crate = PhysicsHandle_Create(kPhysicsBodyDynamic);
  ASSERT_TRUE(crate && crate->body);
  auto* shape = new BoxVolume;
  shapes.push_back(shape);
  BoxVolume_Construct(shape, Aabb{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f});
  PhysicsHandle_SetShape(crate, shape);
  PhysicsHandle_Teleport(crate, Vec3{0, 0, 0});
  crate->body->box = Aabb{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
  crate->body->flags &= ~kBodyGravity;
  PhysicsWorld* world = Physics_World();
  world->timeScale = 1.0f;
  for (int i = 0; i < 90; ++i) {
    world->accumulator += world->stepLength * 1.01f;
    Physics_Step();
  }
  EXPECT_GT(crate->body->centre.z, 3.0f) << "a second on the belt";
  EXPECT_NEAR(crate->body->centre.x, 0.0f, 0.05f);
  // Untriggered, the belt stops carrying.
  EXPECT_TRUE(Send(conveyor, 10));
  crate->body->linearVelocity = Vec4{0, 0, 0, 0};
  const float z = crate->body->centre.z;
  for (int i = 0; i < 9; ++i) {
    world->accumulator += world->stepLength * 1.01f;
    Physics_Step();
  }
  EXPECT_NEAR(crate->body->centre.z, z, 0.01f);
  PhysicsHandle_Destroy(crate);
  EntityRegistry_Release();
}
