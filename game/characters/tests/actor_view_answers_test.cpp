// The characters' answers about a body's blueprint and model: the
// blueprint reference and model key the animation controller starts from,
// and a body whose blueprint names a loaded skeleton getting a working
// controller from them.
#include "animation/character/anim_event_effects.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/actor/actor_view_answers.h"
#include "game/characters/actor/actor_weapons.h"
#include "animation/services/camera_service.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "entity/core/entity_set.h"
#include "game/characters/character/character.h"
#include "game/entities/base/game_entity.h"
#include "game/characters/moves/actor_move_set.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/shared/player_character_services.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "resources/blueprint.h"
#include "resources/models/model_chunks.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/model_chunk_writer.h"

namespace {
constexpr uint32_t kAnswersSkinKey = 0xAC705D67u;  // the body's model key

class ActorViewAnswersTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    ModelTables_ClearAll();
    Blueprints_ReleaseAll();
    GameCharactersBodyState_Install(&view_);
    GameCharactersBodyMoves_Install(&view_);
    GameCharactersBodyItems_Install(&view_);
    GameCharactersAnimSets_Install(&view_);
    GameCharactersLevelSteps_Install(&view_);
    AddSkeleton();
    AddBlueprint();
  }
  void TearDown() override {
    CharactersTest::TearDown();
    GameCharactersBodies_Install(nullptr);
    GameCharactersBodyState_Install(nullptr);
    GameCharactersBodyMoves_Install(nullptr);
    GameCharactersBodyItems_Install(nullptr);
    GameCharactersLookAim_Install(nullptr);
    GameCharactersAnimSets_Install(nullptr);
    GameCharactersHitReactions_Install(nullptr);
    GameCharactersBodyPhysics_Install(nullptr);
    GameCharactersLevelSteps_Install(nullptr);
    Blueprints_ReleaseAll();
    ModelTables_ClearAll();
  }
  static uint32_t Hash(const char* name) { return NameHash_Compute(name); }
  static void AddSkeleton() {
    SkinnedModelDesc d;
    d.name = "answers_body";
    for (uint32_t b = 0; b < 3; ++b) {
      d.parents.push_back(int32_t(b) - 1);
      BoneDesc bone;
      bone.position[1] = b == 0 ? 0.0f : 0.5f;
      d.locals.push_back(bone);
    }
    ChunkBuilder b;
    ModelWriter_Hskn(b, d);
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
  }
  // "answers_soldier" names the loaded skeleton, "answers_bare" no model.
  static void AddBlueprint() {
    BlueprintWriterBlueprint bp;
    bp.key = kActorBlueprintCategory;
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    p.key = p.set.key = Hash("answers_soldier");
    p.set.entries.push_back(AttribWriterEntry::Make(kAnswersSkinKey, AttribWriterValue::Hash(Hash("answers_body"))));
    p.set.entries.push_back(
        AttribWriterEntry::Make(kActorExtraModelKey, AttribWriterValue::Hash(Hash("answers_xray"))));
    p.set.entries.push_back(AttribWriterEntry::Make(Hash("IdleSet"), AttribWriterValue::Int(7)));
    p.set.entries.push_back(AttribWriterEntry::Make(Hash("IdleSet.Prone"), AttribWriterValue::Int(-1)));
    p.set.entries.push_back(AttribWriterEntry::Make(Hash("IdleSet.Crouch"), AttribWriterValue::Int(3)));
    // Animation event 4 (the key of bit 4) names the flash's entry.
    p.set.entries.push_back(AttribWriterEntry::Make(0x7FEFF434u, AttribWriterValue::Hash(Hash("answers_flash"))));
    BlueprintWriterProperty& bare = bp.properties.emplace_back();
    bare.key = bare.set.key = Hash("answers_bare");
    bare.set.entries.push_back(AttribWriterEntry::Make(0x1234u, AttribWriterValue::Bool(true)));
    BlueprintWriterBlueprint events;
    events.key = kAnimEventTable;
    BlueprintWriterProperty& flash = events.properties.emplace_back();
    flash.key = flash.set.key = Hash("answers_flash");
    flash.set.entries.push_back(AttribWriterEntry::Make(NameHash_Continue(Hash("pfx"), ".01"),
                                                        AttribWriterValue::Hash(Hash("answers_flash_fx"))));
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {bp, events});
    ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
  }
  Actor* Body(EntityGuid guid, const char* entry) {
    Actor* a = Keep(new Actor(guid));
    a->flags |= kActorFlagAIBody;
    a->blueprintKey = kActorBlueprintCategory;
    a->blueprintEntry = entry ? Hash(entry) : 0;
    return a;
  }
  CharactersActorAnswers view_;
};
}  // namespace

// The blueprint reference is the body's own; the model key comes from its
// blueprint entry, 0 where the entry is missing or names none, and slot 1
// (no second model) and a missing body answer 0.
// The body's own blueprint entry also names its X-ray model (its extra
// model, until the blueprint is applied to the body) and its idle set.
TEST_F(ActorViewAnswersTest, ABodyAnswersItsBlueprintAndModelKeys) {
  struct Row {
    const char* entry;
    uint32_t model;
    uint32_t xray;
    int32_t idleSet;
  };
  const Row rows[] = {{"answers_soldier", Hash("answers_body"), Hash("answers_xray"), 7},
                      {"answers_bare", 0u, 0u, -1},
                      {"answers_none", 0u, 0u, -1},
                      {nullptr, 0u, 0u, -1}};
  EntityGuid guid = 9400;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.entry ? row.entry : "(no entry)");
    Actor* a = Body(guid++, row.entry);
    EXPECT_EQ(GameCharactersAnimSets_Get()->Actor_BlueprintKey(a), kActorBlueprintCategory);
    EXPECT_EQ(GameCharactersAnimSets_Get()->Actor_NameKey(a), row.entry ? Hash(row.entry) : 0u);
    EXPECT_EQ(GameCharactersAnimSets_Get()->Actor_ModelHash(a, 0), row.model);
    EXPECT_EQ(GameCharactersAnimSets_Get()->Actor_ModelHash(a, 1), 0u);
    EXPECT_EQ(a->XRayModelKey(), row.xray);
    IdleAnimPlayer idle(a);
    EXPECT_EQ(IdleAnimPlayer_SetIndex(&idle), row.idleSet);
    a->extraModelKey = 0x5150u;
    EXPECT_EQ(a->XRayModelKey(), 0x5150u) << "an applied extra model key answers";
  }
  IdleAnimPlayer orphan(nullptr);
  EXPECT_EQ(IdleAnimPlayer_SetIndex(&orphan), -1);
  EXPECT_EQ(GameCharactersAnimSets_Get()->Actor_BlueprintKey(nullptr), 0u);
  EXPECT_EQ(GameCharactersAnimSets_Get()->Actor_NameKey(nullptr), 0u);
  EXPECT_EQ(GameCharactersAnimSets_Get()->Actor_ModelHash(nullptr, 0), 0u);
}

// The animation controller reads the body's support, control, airborne and
// reaction bits in their places (a body on the ground is free to turn) and
// how it is held (its aim layers and turns only while free).
TEST_F(ActorViewAnswersTest, TheControllerReadsTheBodysFlagBitsAndHeldState) {
  Actor* a = Body(9460, "answers_soldier");
  a->flags = 0xFFFFFFFFu;
  EXPECT_EQ(view_.Actor_FlagBits(a), 0x0C00406Fu);
  a->flags = kActorFlagAIBody | 1u;
  EXPECT_EQ(view_.Actor_FlagBits(a), 1u);
  EXPECT_EQ(view_.Actor_BodyStateCode(a), 4);
  a->heldState = 2;
  EXPECT_EQ(view_.Actor_BodyStateCode(a), 2);
  EXPECT_EQ(view_.Actor_FlagBits(nullptr), 0u);
  EXPECT_EQ(view_.Actor_BodyStateCode(nullptr), 0);
}

// The idle set of the body's animation state comes before the plain one: a
// lying body has none where its entry says so, a crouching one its own, and
// a state without an entry of its own takes the plain set.
TEST_F(ActorViewAnswersTest, TheIdleSetFollowsTheBodysAnimationState) {
  Actor* a = Body(9450, "answers_soldier");
  a->animController = new CharAnimCtrl(a);
  IdleAnimPlayer idle(a);
  const struct {
    int32_t posture;
    int32_t idleSet;
  } rows[] = {{0, 7}, {1, 3}, {2, -1}, {3, 7}};
  for (const auto& row : rows) {
    a->animController->posture = row.posture;
    EXPECT_EQ(IdleAnimPlayer_SetIndex(&idle), row.idleSet) << "state " << row.posture;
  }
  delete a->animController;
  a->animController = nullptr;
}

// With those answers a body whose blueprint names a loaded skeleton gets a
// controller with its model and the controller's groups.
TEST_F(ActorViewAnswersTest, ABodyWithAModelGetsAWorkingController) {
  Actor* a = Body(9410, "answers_soldier");
  Actor_CreateAnimController(a);
  ASSERT_NE(a->animController, nullptr);
  ASSERT_NE(a->animController->model, nullptr);
  EXPECT_EQ(a->animController->modelHash, Hash("answers_body"));
  EXPECT_NE(a->animController->baseGroupId, 0u);
  EXPECT_NE(a->animController->weaponGroupId, 0u);
  ASSERT_NE(a->moveController, nullptr);
  EXPECT_EQ(a->moveController->model, a->animController->model) << "the moves play on the body's model";
  // Made again, the controller hands its new model to the moves it keeps.
  MoveController* moves = a->moveController;
  Actor_CreateAnimController(a);
  EXPECT_EQ(a->moveController, moves);
  EXPECT_EQ(moves->model, a->animController->model);
}

// The animation controller's movement and cover answers: the move direction
// is the later of the body's two move samples, the cover code its posture
// code (the current move's when it holds one).
TEST_F(ActorViewAnswersTest, ABodyAnswersItsMoveDirectionAndCoverCode) {
  Actor* a = Body(9415, "answers_soldier");
  a->playerMoveSamples[0] = Vec3{0, 0, 1};
  a->playerMoveSamples[1] = Vec3{-1, 0, 0};
  Vec3 d{9, 9, 9};
  a->playerMoveSampleLast = 1;
  ASSERT_TRUE(GameCharactersBodyMoves_Get()->Actor_MoveDirection(a, &d));
  EXPECT_EQ(d.x, -1.0f);
  a->playerMoveSampleLast = 0;
  ASSERT_TRUE(GameCharactersBodyMoves_Get()->Actor_MoveDirection(a, &d));
  EXPECT_EQ(d.z, 1.0f);
  EXPECT_FALSE(GameCharactersBodyMoves_Get()->Actor_MoveDirection(nullptr, &d));
  EXPECT_EQ(GameCharactersBodyMoves_Get()->Actor_CoverCode(a), 0);
  a->posture = 11;
  EXPECT_EQ(GameCharactersBodyMoves_Get()->Actor_CoverCode(a), 11);
  EXPECT_EQ(GameCharactersBodyMoves_Get()->Actor_MoveCoverCode(a), 0) << "no move runs";
  EXPECT_EQ(GameCharactersBodyMoves_Get()->Actor_CoverCode(nullptr), 0);
}

// A Character's announcement makes its body with the Character's blueprint
// entry under the body's own category, so the body starts its controller
// with its model from it.
TEST_F(ActorViewAnswersTest, AnAnnouncedBodyTakesTheCharactersBlueprintEntry) {
  Character* c = MakeCharacter(9420);
  c->blueprintEntry = Hash("answers_soldier");
  GameEntity_SendState(c, kEntityGuidNone, true);
  Actor* a = ActorRegistry_Find(9420);
  ASSERT_NE(a, nullptr);
  Keep(a);
  EXPECT_EQ(a->blueprintKey, kActorBlueprintCategory);
  EXPECT_EQ(a->blueprintEntry, Hash("answers_soldier"));
  Actor_Start(a);
  ASSERT_NE(a->animController, nullptr);
  ASSERT_NE(a->animController->model, nullptr);
  EXPECT_EQ(a->animController->modelHash, Hash("answers_body"));
}

namespace {
// The camera at the body; the effects that start.
class AnswersEventCamera : public CameraService {
 public:
  bool CurrentCameraTransform(Vec3* p, Matrix3* r) override {
    *p = Vec3{0, 0, 0};
    *r = Matrix3_Identity();
    return true;
  }
};
class AnswersEventEffects : public RenderEffectsAnswers {
 public:
  bool CanStartEffect() override { return true; }
  uint32_t Spawn(const Vec3&, const Matrix3&, uint32_t templateId, uint32_t, uint32_t) override {
    spawned.push_back(templateId);
    return 1;
  }
  std::vector<uint32_t> spawned;
};
// The body's rendered model: its controller's.
class AnswersEventBodies : public GameCharactersBodies {
 public:
  ModelInstance* Actor_RenderedModel(Actor* a) override { return a && a->animController ? a->animController->model : nullptr; }
  uint32_t Actor_Guid(Actor* a) override { return a ? a->guid : 0; }
};
}  // namespace

// The weapon animation flags step plays the effects of the events above the
// low four bits (a muzzle flash's event 4) from the body's blueprint; the
// footsteps' low bits are the moves' to play.
TEST_F(ActorViewAnswersTest, TheAnimationFlagsStepPlaysTheEventsEffects) {
  AnswersEventCamera camera;
  AnswersEventEffects effects;
  AnswersEventBodies bodies;
  CameraService_Install(&camera);
  RenderEffectsAnswers_Install(&effects);
  GameCharactersBodies_Install(&bodies);
  Actor* a = Body(9430, "answers_soldier");
  Actor_CreateAnimController(a);
  ASSERT_NE(a->animController, nullptr);
  a->renderModel.modelInstance = a->animController->model;  // the body shows its controller's model
  UpdateWeaponAnimFlags(a, 0x1u);
  EXPECT_TRUE(effects.spawned.empty()) << "a footstep bit alone";
  UpdateWeaponAnimFlags(a, 0x10u | 0x2u);
  ASSERT_EQ(effects.spawned.size(), 1u);
  EXPECT_EQ(effects.spawned[0], Hash("answers_flash_fx"));
  EXPECT_EQ(a->animEventFlags, 0x12u);
  UpdateWeaponAnimFlags(a, 0x40u);  // bit 6 has no key
  EXPECT_EQ(effects.spawned.size(), 1u);
  a->renderModel.modelInstance = nullptr;
  GameCharactersBodies_Install(nullptr);
  RenderEffectsAnswers_Install(nullptr);
  CameraService_Install(nullptr);
}
