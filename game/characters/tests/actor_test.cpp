#include <algorithm>
#include <cstring>
#include <vector>

#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/model/model_instance.h"
#include "entity/core/entity_set.h"
#include "foundation/containers/hash_set.h"
#include "game/characters/actor/actor_points.h"
#include "game/characters/character/character_agent.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"
#include "physics/characters/character_services.h"
#include "physics/queries/ray_cast.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/testsupport/player_seams.h"

namespace {
// The mixer as the body's destruction sees it.
struct ActorTestAudio : public AudioAnswers {
  bool SoundMix_IsActive(uint32_t hash) override { return hash == active; }
  void SoundMix_Deactivate(uint32_t hash, float) override { deactivated.push_back(hash); }
  uint32_t active = 0;
  std::vector<uint32_t> deactivated;
};
struct ActorTestPlayer : public GamePlayerLocal {
  uint32_t LocalPlayerEntityId() override { return 77; }
};
// Back to the null services after a test that installed the characters' own.
void UninstallCharacterServices() {
  GameCharactersBodies_Install(nullptr);
  GameCharactersBodyState_Install(nullptr);
  GameCharactersBodyMoves_Install(nullptr);
  GameCharactersBodyItems_Install(nullptr);
  GameCharactersLookAim_Install(nullptr);
  GameCharactersAnimSets_Install(nullptr);
  GameCharactersHitReactions_Install(nullptr);
  GameCharactersBodyPhysics_Install(nullptr);
  GameCharactersLevelSteps_Install(nullptr);
  ActorQueries_Install(nullptr);
  ActorSet_Install(nullptr);
}
}  // namespace

TEST_F(CharactersTest, FreshActorDefaults) {
  Actor* a = Keep(new Actor(9100));
  EXPECT_EQ(a->classId, kActorClassId);
  EXPECT_EQ(a->blueprintKey, kActorBlueprintCategory);
  EXPECT_EQ(a->stance, 2u);
  EXPECT_EQ(a->prevStance, 4u);
  EXPECT_EQ(a->posture, 0u);
  EXPECT_EQ(a->speedMode, 0u);
  EXPECT_EQ(a->playerId, 999u);
  EXPECT_EQ(a->heldState, 4u);
  EXPECT_EQ(a->voiceLine, 18u);
  EXPECT_FALSE(Actor_IsPlayerControlled(a));
  EXPECT_EQ(a->flags & 1u, 1u);
  EXPECT_EQ(ActorRegistry_Find(9100), a);
  ASSERT_NE(a->charPhysics, nullptr);
  ASSERT_NE(a->physicsHandle, nullptr);
  const PhysicsBody* b = a->physicsHandle->body;
  EXPECT_EQ(b->collisionCategories, 32u);
  EXPECT_EQ(b->collisionMask, 0xFFFFFF97u);
  EXPECT_EQ(b->inverseMass, 0.0125f);
  EXPECT_EQ(b->gravityScale, 2.0f);
  EXPECT_GE(GameEntityBody_GetPhysicsBodyId(a), 0);

  // A second body under the GUID stays out of the actor registry.
  Actor* twin = Keep(new Actor(9100));
  EXPECT_FALSE(twin->inActorRegistry);
  EXPECT_EQ(ActorRegistry_Find(9100), a);
}

TEST_F(CharactersTest, NetworkGameBodyHasNoPhysicsYet) {
  NetGame_Get()->networked = true;
  Actor* a = Keep(new Actor(9101));
  EXPECT_EQ(a->charPhysics, nullptr);
  EXPECT_EQ(a->physicsHandle, nullptr);
  EXPECT_EQ(GameEntityBody_GetPhysicsBodyId(a), -1);
  NetGame_Get()->networked = false;
}

// Destroying the local player's body releases the death mixes only when
// they are active; any other body leaves the mixer alone.
TEST_F(CharactersTest, DestructionReleasesActiveDeathMixesOfTheLocalPlayer) {
  ActorTestAudio audio;
  ActorTestPlayer player;
  AudioAnswers_Install(&audio);
  GamePlayerLocal_Install(&player);
  audio.active = 0x05B09274u;
  auto* mine = new Actor(9102);
  mine->playerId = 77;
  delete mine;
  EXPECT_EQ(audio.deactivated, std::vector<uint32_t>{0x05B09274u});
  audio.deactivated.clear();
  auto* other = new Actor(9103);
  other->playerId = 78;
  delete other;
  EXPECT_TRUE(audio.deactivated.empty());
  auto* bare = new Actor(9104);
  delete bare->charPhysics;
  bare->charPhysics = nullptr;
  bare->physicsHandle = nullptr;
  delete bare;
  AudioAnswers_Install(nullptr);
  PlayerSeams_Reset();
}

TEST(SampleRingTest, ResetAndExtremes) {
  SampleRing ring;
  ASSERT_TRUE(SampleRing_Reset(&ring, 0, 0.1f));
  EXPECT_EQ(ring.count, 1u);
  EXPECT_FLOAT_EQ(ring.rate, 1.0f / 0.33f);
  EXPECT_EQ(SampleRing_Min(&ring), 100.0f);
  ASSERT_TRUE(SampleRing_Reset(&ring, 3, 0.5f));
  ring.samples[1] = 4.0f;
  EXPECT_EQ(SampleRing_Min(&ring), 4.0f);
  EXPECT_EQ(SampleRing_Max(&ring), 100.0f);
  EXPECT_FLOAT_EQ(ring.rate, 2.0f);
  SampleRing_Free(&ring);
  EXPECT_EQ(SampleRing_Min(&ring), 1e30f);
  EXPECT_EQ(SampleRing_Max(&ring), -1.0f);
}

// Classes 32769 and 32770 make a Character of class 32769; its
// announcement makes the Actor; 152 makes one as well and hands it the
// message.
TEST_F(CharactersTest, ClassTableMakesCharactersAndBodies) {
  const EntityClassEntry* soldier = EntityRegistry_FindEntity(32769);
  const EntityClassEntry* player = EntityRegistry_FindEntity(32770);
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(soldier->create, player->create);
  EXPECT_EQ(EntityRegistry_FindRuntime(32770), nullptr);
  const RuntimeClassEntry* body = EntityRegistry_FindRuntime(32769);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->createOn152, &Actor_Create);
  EXPECT_EQ(body->createOn153, &Actor_Create);

  auto* c = static_cast<Character*>(Keep(player->create(9200)));
  EXPECT_EQ(c->classId, 32769);
  GameEntity_SendState(c, kEntityGuidNone, true);
  Actor* a = ActorRegistry_Find(9200);
  ASSERT_NE(a, nullptr);
  Keep(a);
  EXPECT_TRUE(a->bodyFlags & kBodyFlagInitialState);
  EXPECT_EQ(Character_FindBody(c), a);

  uint8_t record[80] = {};
  NetMessage* m = Msg(152, 9201, record, sizeof record, kNetMachineLocal, 32769);
  Entity_SendMessage(m);
  Actor* fromUpdate = ActorRegistry_Find(9201);
  ASSERT_NE(fromUpdate, nullptr);
  Keep(fromUpdate);
}

// The aim points the AI takes of a character are its body's once it has one
// (the entity's own position can lag far behind a moving body); before
// that they stand on the entity's position, 1.2 and 1.0 up.
TEST_F(CharactersTest, AimPointsAreTheBodysOnceItHasOne) {
  const EntityClassEntry* soldier = EntityRegistry_FindEntity(32769);
  ASSERT_NE(soldier, nullptr);
  auto* c = static_cast<Character*>(Keep(soldier->create(9210)));
  c->SetWorldPosition(Vec3{1, 0, 2});
  Vec3 eyes, target;
  Character_GetEyesPosition(c, &eyes, true);
  Character_GetBodyTargetPosition(c, &target, true);
  EXPECT_FLOAT_EQ(eyes.x, 1.0f);
  EXPECT_FLOAT_EQ(eyes.y, -1.2f);
  EXPECT_FLOAT_EQ(target.y, -1.0f);
  EXPECT_FLOAT_EQ(target.z, 2.0f);
  GameEntity_SendState(c, kEntityGuidNone, true);
  Actor* a = ActorRegistry_Find(9210);
  ASSERT_NE(a, nullptr);
  Keep(a);
  a->SetTransform(Vec3{7, 0, 9}, Matrix3_Identity());
  Vec3 bodyEyes, bodyTarget;
  Actor_GetEyesPoint(a, &bodyEyes, true);
  Actor_GetBodyTargetPoint(a, &bodyTarget, true);
  Character_GetEyesPosition(c, &eyes, true);
  Character_GetBodyTargetPosition(c, &target, true);
  EXPECT_FLOAT_EQ(eyes.x, bodyEyes.x);
  EXPECT_FLOAT_EQ(eyes.y, bodyEyes.y);
  EXPECT_FLOAT_EQ(eyes.z, 9.0f);
  EXPECT_FLOAT_EQ(target.x, 7.0f);
  EXPECT_FLOAT_EQ(target.y, bodyTarget.y);
  EXPECT_FLOAT_EQ(target.z, bodyTarget.z);
}

// The installed actor set and queries answer for the bodies.
TEST_F(CharactersTest, ActorSetAndViewAnswerForBodies) {
  GameCharacters_Install();
  // The engine's registration runs the game's table first.
  EntityRegistry_Clear();
  EntityRegistry_RegisterEngineClasses();
  ASSERT_NE(EntityRegistry_FindEntity(32770), nullptr);
  EXPECT_EQ(EntityRegistry_FindEntity(32770)->create, &Character_Create);
  EXPECT_EQ(EntityRegistry_FindEntity(2)->create, &GameEntity_CreatePhysicalObject);
  EXPECT_EQ(EntityRegistry_FindRuntime(2)->createOn153, &GameEntityBody_CreateFromState);
  Actor* a = Keep(new Actor(9300));
  a->flags |= kActorFlagAIBody;
  a->stance = 1;
  EXPECT_TRUE(ActorSet_Contains(9300));
  EXPECT_TRUE(Actor_HasStateFlag10(ActorSet_FindActor(9300)));
  EXPECT_EQ(GameCharactersBodies_Get()->ActorSet_FindByGuid(9300), a);
  EXPECT_EQ(GameCharactersBodyState_Get()->Actor_Stance(a), 1);
  UninstallCharacterServices();
}

// The level's sliced animation step walks the ActorRegistry (set 0) and the
// CorpseSet (set 1) through the view: each body once, a body removed or
// destroyed after the count answers null, and no other set.
TEST_F(CharactersTest, TheViewListsTheActorRegistryAndTheCorpseSet) {
  GameCharacters_Install();
  GameCharactersBodies* view = GameCharactersBodies_Get();
  Actor* a = Keep(new Actor(9310));
  Actor* corpse = Keep(new Actor(9312));
  auto* gone = new Actor(9311);
  ASSERT_TRUE(EntitySet_InsertRuntimeUnique(CorpseSet(), corpse));
  auto listed = [&](uint32_t set) {
    std::vector<Actor*> out;
    const uint32_t n = view->ActorSet_Count(set);
    for (uint32_t i = 0; i < n; ++i) out.push_back(view->ActorSet_At(set, i));
    std::sort(out.begin(), out.end());
    return out;
  };
  auto sorted = [](std::vector<Actor*> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(listed(0), sorted({a, corpse, gone}));
  EXPECT_EQ(listed(1), std::vector<Actor*>{corpse});
  EXPECT_EQ(view->ActorSet_Count(2), 0u);
  EXPECT_EQ(view->ActorSet_At(2, 0), nullptr);
  EXPECT_EQ(view->ActorSet_At(0, 3), nullptr);
  EXPECT_EQ(view->Actor_ModelInstance(a), nullptr) << "no animation controller, no model";

  // Destroyed after the count: its entry answers null, the others stay.
  const uint32_t n = view->ActorSet_Count(0);
  delete gone;
  std::vector<Actor*> after;
  for (uint32_t i = 0; i < n; ++i) after.push_back(view->ActorSet_At(0, i));
  EXPECT_EQ(sorted(after), sorted({nullptr, a, corpse}));

  // Removed while the set is walked (the removal deferred): null as well,
  // and the deferred-removal flag is raised during a list walk.
  ASSERT_EQ(view->ActorSet_Count(1), 1u);
  {
    EntitySetListWalk walk(CorpseSet(), false);
    HashSetWalk buckets(&CorpseSet()->hash);
    ASSERT_TRUE(EntitySet_RemoveRuntime(CorpseSet(), corpse));
    EXPECT_EQ(view->ActorSet_At(1, 0), nullptr);
  }
  {
    EntitySetListWalk walk(ActorRegistry(), false);
    EXPECT_TRUE(view->EntitySet_DeferredRemoval());
  }
  EXPECT_FALSE(view->EntitySet_DeferredRemoval());
  UninstallCharacterServices();
}

// The rendered model is what the body's render model draws: the animated
// model the controller handed over, none before it, and none for a mesh
// that is no animated model.
TEST_F(CharactersTest, TheViewAnswersTheRenderedModelFromTheBodysRenderModel) {
  GameCharacters_Install();
  GameCharactersBodies* view = GameCharactersBodies_Get();
  Actor* a = Keep(new Actor(9320));
  EXPECT_EQ(view->Actor_RenderedModel(nullptr), nullptr);
  EXPECT_EQ(view->Actor_RenderedModel(a), nullptr) << "no mesh yet";

  ObjectModel plain(1);
  a->renderModel.modelInstance = &plain;
  EXPECT_EQ(view->Actor_RenderedModel(a), nullptr) << "a mesh that is no animated model";

  auto* model = new ModelInstance();
  a->renderModel.modelInstance = model;  // owned by the body from here on
  EXPECT_EQ(view->Actor_RenderedModel(a), model);
  EXPECT_EQ(view->Actor_ModelInstance(a), model);
  Actor* other = Keep(new Actor(9321));
  EXPECT_EQ(view->Actor_RenderedModel(other), nullptr) << "each body its own";

  UninstallCharacterServices();
}

TEST_F(CharactersTest, AgentLooksAndSwitchesBodyTypes) {
  Character* c = MakeCharacter(9400);
  auto* agent = new CharacterAgent(c);
  c->behaviourOwner = agent;
  EXPECT_EQ(agent->GetLookDirection().z, 1.0f) << "no body: the facing";
  c->SetWorldPosition(Vec3{1, 2, 3});
  agent->LookAt(c->GetWorldPosition());
  EXPECT_EQ(c->facing.x, 0.0f);
  EXPECT_EQ(c->facing.y, 0.0f);
  EXPECT_EQ(c->facing.z, 0.0f);
  agent->LookAt(Vec3{1, 2, 13});
  EXPECT_FLOAT_EQ(c->facing.z, 1.0f);

  ASSERT_NE(c->physics, nullptr);
  PhysicsHandle_SetType(c->handle, kPhysicsBodyKeyframed);
  agent->SetPhysicsType(kPhysicsBodyDynamic);
  EXPECT_EQ(c->handle->type, kPhysicsBodyDynamic);
  EXPECT_EQ(c->physics->kinematicMask, 0);
  PhysicsHandle_SetType(c->handle, kPhysicsBodyKeyframed);
  agent->SetPhysicsType(kPhysicsBodyKinematic);
  EXPECT_EQ(c->physics->kinematicMask, 1);
  c->health = 0.0f;
  agent->SetPhysicsType(kPhysicsBodyKeyframed);
  EXPECT_EQ(c->physics->kinematicMask, 1) << "a dead Character keeps the kinematic mark";
}
