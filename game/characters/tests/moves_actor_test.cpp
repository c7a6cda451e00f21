// A body's moves end to end: an Actor with its move set starts, hands over
// and ends moves by messages (188 and 189 recorded), its object-animation
// component plays a template on it through the template move, and its
// network values start unset.
#include "animation/assets/entity_anim_component.h"
#include "animation/assets/object_anim_component.h"
#include "animation/character/anim_set_entry.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/moves/move_anim_asset.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
#include "game/characters/actor/actor.h"
#include "game/characters/game_characters.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/moves/anim_template_move.h"
#include "game/characters/tests/moves_test_support.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "physics/characters/character_services.h"
#include "physics/queries/ray_cast.h"
#include "tools/anim_asset_writer.h"

namespace {
// The two ids only need to differ, so that a report can be traced to the move that caused it.
constexpr uint32_t kFirst = 0x4001, kSecond = 0x4002;

class MovesActorTest : public MovesModelTestBase {
 protected:
  // The base runs first because it provides model_. The sets are initialised before the Actor is
  // made, since its constructor alone must leave it findable by guid.
  void SetUp() override {
    MovesModelTestBase::SetUp();
    ActorSets_Init();
    actor_ = new Actor(guid_);
    EXPECT_EQ(ActorRegistry_Find(guid_), actor_);
    ASSERT_TRUE(Actor_BuildMoveSet(actor_));
    // The move set is built once per Actor: a second call is refused and returns false.
    EXPECT_FALSE(Actor_BuildMoveSet(actor_));
    // This has to follow the build, which is what gives the Actor its moveController.
    actor_->moveController->model = model_;
    // The local player's body: its moves report their ends.
    players.exists = true;
    players.body = guid_;
  }
  // Tests may leave actor_ null (they deleted it) or its moveController null (they destroyed the
  // move set), so both are checked. The current move is stopped while the component and the model
  // still exist.
  void TearDown() override {
    if (actor_) {
      if (actor_->moveController) MoveManager_StopCurrent(actor_->moveController);
      delete static_cast<ObjectAnimComponent*>(actor_->animComponent);
      // The test deletes the component itself, so the pointer is cleared before the Actor's
      // destructor can see it dangling.
      actor_->animComponent = nullptr;
      delete actor_;
    }
    AnimAsset_ClearAll();
    MovesModelTestBase::TearDown();
  }
  Actor* actor_ = nullptr;
  uint32_t guid_ = 300;
};
}  // namespace

TEST_F(MovesActorTest, MovesStartHandOverAndEndByMessages) {
  MoveController* c = actor_->moveController;
  EXPECT_EQ(actor_->moveManager, c);
  EXPECT_EQ(c->actor, actor_);
  auto* first = new MovesTestMove(c, kFirst);
  auto* second = new MovesTestMove(c, kSecond);
  // The follow-up is what makes second start when first ends, with no message sent for it.
  ASSERT_TRUE(EngineMove_AddFollowUp(first, second));
  delivery.sent.clear();
  ASSERT_TRUE(actor_->HandleMessage(Start(guid_, kFirst)));
  EXPECT_EQ(c->current, first);
  c->Update();  // both have no parts: the first hands over, the second ends
  EXPECT_EQ(first->ends, 1);
  EXPECT_EQ(second->enters, 1);
  // A move entered by a hand-over gets no request; only a start message carries one.
  EXPECT_FALSE(second->hadRequest);
  EXPECT_EQ(second->ends, 1);
  EXPECT_EQ(c->current, nullptr);
  // One 188 for each of the two ends, with 186 between them at the hand-over, and a single 189
  // once no move is left.
  EXPECT_EQ(delivery.Types(), "188 186 188 189");
  const MoveTestSent& sequence = delivery.sent.back();
  // The sequence's first move, and the move current when the update began.
  EXPECT_EQ(sequence.words[0], kFirst);
  EXPECT_EQ(sequence.words[1], kFirst);
  // A stop with any id reaches the moves through the body's handler.
  ASSERT_TRUE(actor_->HandleMessage(Start(guid_, kSecond)));
  const MoveRequest stop{0, 0, 0};
  EXPECT_TRUE(actor_->HandleMessage(Message(kMoveMsgStop, guid_, &stop, sizeof stop)));
  EXPECT_EQ(c->current, nullptr);
  // The move has run twice by now and exits is still 1, so ends and exits are separate counts:
  // only one of the two runs went through the exit.
  EXPECT_EQ(second->exits, 1);
}

TEST_F(MovesActorTest, ComponentPlaysATemplateOnTheBody) {
  // Clearing first makes sure that asset 51 can only be the one loaded below.
  AnimAsset_ClearAll();
  AxatAssetSpec a;
  a.id = 51;
  AxatClipSpec clip;
  // A fixed clip names its animation directly by hash, so the template plays "walk".
  clip.flags = kAssetClipFixed;
  clip.fixedAnimId = Hash("walk");
  a.clips = {clip};
  ChunkBuilder b;
  AnimAssetWriter_Chunk(b, {a}, 3);
  ASSERT_TRUE(LoadBuilt(b, &AnimAssetList_Read));

  EngineMove* move = MoveManager_FindMove(actor_->moveController, kAnimTemplateMoveId);
  ASSERT_NE(move, nullptr);
  EXPECT_STREQ(move->GetName(), "Corvane_Move_AnimTemplateAnim");
  ObjectAnimComponent* component = GameEntityBody_CreateAnimComponent();
  actor_->animComponent = component;
  // The component is wired by hand: the owner leads it to the move controller, the instance to the
  // model that plays. TearDown deletes it.
  component->ownerObject = actor_;
  component->instance = model_;
  AnimRequest request;
  request.startTime = GameClock_Time();
  request.assetId = 51;
  // This flag sends the request by way of the template move instead of leaving the component to
  // play it alone.
  request.flags = kAnimRequestThroughMove;
  AnimLayerList tags;
  AnimLayerList_Default(&tags);
  ObjectAnimComponent_SetRequest(component, tags, request);
  // The move is current as soon as the request is set, before any update, and it already holds
  // facing slot 0.
  EXPECT_EQ(actor_->moveController->current, move);
  EXPECT_EQ(actor_->facing[0].state, 1u);
  actor_->moveController->Update();
  EXPECT_EQ(static_cast<AnimTemplateMove*>(move)->templateSource->State(), kPartRunning);
  // The clip ends (1 s): the move ends, the facing slot is freed.
  for (int i = 0; i < 15 && actor_->moveController->current; ++i) {
    // The order within a frame matters: the clock steps, the model advances its clip by that step,
    // and then the controller sees the new state. The limit of 15 frames keeps a move that never
    // ends from hanging the test; the check after the loop then fails.
    NextFrame();
    ModelInstance_Update(model_, GameClock_Step());
    actor_->moveController->Update();
  }
  EXPECT_EQ(actor_->moveController->current, nullptr);
  EXPECT_EQ(actor_->facing[0].state, 0u);
}

TEST_F(MovesActorTest, DestroyingTheMoveSetEndsTheCurrentMoveFirst) {
  // No pointer is kept, because the move registers with the controller, which owns it from here
  // on.
  new MovesTestMove(actor_->moveController, kFirst);
  ASSERT_TRUE(actor_->HandleMessage(Start(guid_, kFirst)));
  actor_->flags |= kActorFlagReleaseMoveSet;
  // Drops whatever the start sent, so that the list below holds only the messages of the
  // destruction.
  delivery.sent.clear();
  Actor_DestroyMoveSet(actor_);
  EXPECT_EQ(actor_->moveController, nullptr);
  EXPECT_EQ(actor_->moveManager, nullptr);
  EXPECT_EQ(actor_->flags & kActorFlagReleaseMoveSet, 0u);
  // Ended (188, as the local player's body) and reported (189).
  EXPECT_EQ(delivery.Types(), "188 189");
  // This must stop the test on failure, because the next line indexes the second message.
  ASSERT_EQ(delivery.sent.size(), 2u);
  EXPECT_EQ(delivery.sent[1].words[1], kFirst);
}

TEST_F(MovesActorTest, NetworkValuesStartUnsetAndTakeTheirFirstSample) {
  EXPECT_EQ(InterpolatedFloat_Get(&actor_->netValueA, nullptr), kInterpolatedFloatUnset);
  // The frames before and after the sample give it a time of its own and let the read happen later
  // than it. The first sample is then returned whole, 12, with no blend from the unset value.
  NextFrame();
  ASSERT_TRUE(InterpolatedFloat_AddSample(&actor_->netValueA, 12.0f, GameClock_Time()));
  NextFrame();
  EXPECT_FLOAT_EQ(InterpolatedFloat_Get(&actor_->netValueA, nullptr), 12.0f);
  // Deleting the body deletes its controller and moves.
  delete actor_;
  // Tells TearDown that the Actor is already gone.
  actor_ = nullptr;
}

TEST_F(MovesActorTest, InstalledViewAnswersTheAIBodyTestAndReleasesThePickers) {
  GameCharacters_Install();
  EXPECT_FALSE(GameCharactersBodyState_Get()->Actor_IsAIBody(actor_));
  actor_->flags |= kActorFlagAIBody;
  EXPECT_TRUE(GameCharactersBodyState_Get()->Actor_IsAIBody(actor_));
  // The level teardown's call through the view.
  class Picker : public ReactionVariantPicker {};
  // The slot takes ownership of a heap object; the release must leave the slot null so that a
  // later reaction makes a new picker.
  Moves_VariantPickers()[2] = new Picker();
  GameCharactersLevelSteps_Get()->Moves_ReleaseVariantPickers();
  EXPECT_EQ(Moves_VariantPickers()[2], nullptr);
  // Installed views outlive the test, so each is set back to null to keep later tests from running
  // with them.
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

TEST_F(MovesActorTest, TheBodysAnimationTablesAreThoseOfTheControllersCurrentCell) {
  MoveBody* body = actor_->moveController->body;
  uint32_t normal = 1, alternate = 1;
  EXPECT_FALSE(body->WeaponAnimKeys(&normal, &alternate)) << "no animation controller";
  actor_->animController = new CharAnimCtrl(actor_);
  EXPECT_FALSE(body->WeaponAnimKeys(&normal, &alternate)) << "no current cell";
  AnimSetCell cell;
  cell.clipWord1 = 0x7AB1E001u;
  cell.clipWord2 = 0x7AB1E002u;
  // The controller keeps a bare pointer to this stack cell. The first word answers as the normal
  // table and the second as the alternate one.
  actor_->animController->currentCell = &cell;
  ASSERT_TRUE(body->WeaponAnimKeys(&normal, &alternate));
  EXPECT_EQ(normal, 0x7AB1E001u);
  EXPECT_EQ(alternate, 0x7AB1E002u);
  // The controller outlives this scope until TearDown, so the pointer is cleared before the cell
  // goes away.
  actor_->animController->currentCell = nullptr;
}
