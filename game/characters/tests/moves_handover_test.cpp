// A move's clip handed over to the body's animation controller: it plays
// under a state node of the controller at the model's root, which blends
// it in, and out once only its blend-out is left, after which neither the
// node nor the clip stays on the model; a second hand-over comes over the
// first, which leaves on its own; a move cut short fades the node over the
// forced blend-out; a looping clip ends with its move through its node; a
// dead body's held last pose stays until the next hand-over.
#include "animation/character/char_anim_ctrl.h"
#include "animation/character/char_move_support.h"
#include "animation/character/group_fade_link.h"
#include "animation/model/model_instance.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/moves/game_move_anim.h"
#include "game/characters/tests/moves_pair_test_support.h"

namespace {
class MovesHandoverTest : public MovesPairTest {
 protected:
  void SetUp() override {
    MovesPairTest::SetUp();
    actor_ = MakeActor(kCarrier);
    actor_->health = 100.0f;
    actor_->animController = new CharAnimCtrl(actor_);
    model_ = actor_->moveController->model;
    actor_->animController->model = model_;
    // The controller's locomotion beneath the moves' layers.
    const uint32_t walk = Hash("walk");
    AnimSet_PlayAnim(&model_->animSet, walk, kNodeFirstFreeId, 0x30000, walk, new BlendLink(), nullptr, model_);
    body_ = new ActorMoveBody(actor_);
  }
  void TearDown() override {
    delete body_;
    actor_->animController->model = nullptr;  // the fixture's model
    delete actor_->animController;
    actor_->animController = nullptr;
    MovesPairTest::TearDown();
  }
  void Prepare(GameMoveAnim* part, const char* clip, float in, float out) {
    part->body = body_;
    part->animId = Hash(clip);
    part->controllerHandover = 1;
    part->flags |= kGameMoveAnimBlend | kGameMoveAnimHold;
    part->blendIn = in;
    part->blendOut = out;
  }
  AnimBlendNode* Node(uint32_t id) { return AnimSet_FindBlendNode(&model_->animSet, id); }
  AnimInstance* Clip(uint32_t id) { return AnimSet_FindInstance(&model_->animSet, id); }
  float Weight(uint32_t node) {
    const AnimBlendNode* n = Node(node);
    return n && n->inLink ? n->inLink->Weight() : -1.0f;
  }
  void Run(float seconds) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) ModelInstance_Update(model_, 0.05f);
  }

  Actor* actor_ = nullptr;
  ModelInstance* model_ = nullptr;
  ActorMoveBody* body_ = nullptr;
};
}  // namespace

TEST_F(MovesHandoverTest, TheClipBlendsInAndOutWithItsStateNodeAndLeavesNothingHeld) {
  GameMoveAnim part;
  Prepare(&part, "revive_start", 0.2f, 0.3f);
  ASSERT_TRUE(part.Start(model_, false));
  const uint32_t node = actor_->animController->stateNodeId;
  ASSERT_NE(node, 0u);
  ASSERT_NE(Node(node), nullptr);
  EXPECT_EQ(Node(node)->parentId, kAnimRootNodeId);
  EXPECT_EQ(Node(node)->sortKey, kCharMoveStateSortKey);
  AnimInstance* clip = Clip(part.instanceId);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->parentId, node);
  EXPECT_EQ(actor_->animController->handoverFlags & (kCharHandoverBlendsOut | kCharHandoverMoveClip),
            kCharHandoverBlendsOut | kCharHandoverMoveClip);
  // Blending in, the clip holds still (the blend flag); then it plays.
  Run(0.1f);
  EXPECT_GT(Weight(node), 0.2f);
  EXPECT_LT(Weight(node), 0.8f);
  EXPECT_FLOAT_EQ(Clip(part.instanceId)->time, 0.0f);
  Run(0.2f);
  EXPECT_FLOAT_EQ(Weight(node), 1.0f);
  EXPECT_GT(Clip(part.instanceId)->time, 0.0f);
  EXPECT_TRUE(part.Advance(0.0f));
  // With only the blend-out left the move ends and the node fades out.
  Run(0.55f);
  EXPECT_FALSE(part.Advance(0.0f));
  const uint32_t clipId = part.instanceId;
  part.Reset();  // a held clip stays for its node to end
  Run(0.05f);  // the link reads what the clip had left a frame before
  ASSERT_NE(Node(node), nullptr);
  EXPECT_LT(Weight(node), 1.0f);
  EXPECT_GT(Weight(node), 0.0f);
  Run(0.5f);
  EXPECT_EQ(Node(node), nullptr);
  EXPECT_EQ(Clip(clipId), nullptr);
}

TEST_F(MovesHandoverTest, ASecondHandOverComesOverTheFirstWhichLeavesOnItsOwn) {
  GameMoveAnim first, second;
  Prepare(&first, "revive_start", 0.0f, 0.2f);
  Prepare(&second, "revive_end", 0.2f, 0.2f);
  ASSERT_TRUE(first.Start(model_, false));
  const uint32_t a = actor_->animController->stateNodeId;
  Run(0.5f);
  // Cut short: the clip ends one blend-out from here (the move's exit).
  AnimInstance_SetLoopCount(Clip(first.instanceId), Clip(first.instanceId)->time + 0.2f);
  first.Reset();
  ASSERT_TRUE(second.Start(model_, false));
  const uint32_t b = actor_->animController->stateNodeId;
  ASSERT_NE(a, b);
  // The newer node lies over the older one (later in the root's chain).
  bool olderBeneath = false, seenOlder = false;
  for (AnimNode* n = model_->animSet.root->firstChild; n; n = n->outLink ? n->outLink->next : nullptr) {
    if (n->id == a) seenOlder = true;
    if (n->id == b) olderBeneath = seenOlder;
  }
  EXPECT_TRUE(olderBeneath);
  Run(0.6f);
  EXPECT_EQ(Node(a), nullptr);
  ASSERT_NE(Node(b), nullptr);
  EXPECT_FLOAT_EQ(Weight(b), 1.0f);
  second.Reset();
}

TEST_F(MovesHandoverTest, TheForcedBlendOutOfAMoveCutShortReachesItsStateNode) {
  GameMoveAnim part;
  Prepare(&part, "revive_loop", 0.1f, 0.0f);
  ASSERT_TRUE(part.Start(model_, false));
  const uint32_t node = actor_->animController->stateNodeId;
  ASSERT_NE(Node(node), nullptr);
  ASSERT_EQ(Node(node)->inLink->TypeId(), kLinkGroupFade);
  EXPECT_FLOAT_EQ(static_cast<FadeLink*>(Node(node)->inLink)->fadeOutTime, 0.0f);
  part.blendOut = 0.2f;
  GameMoveAnim_ApplyBlendTimes(&part);
  EXPECT_FLOAT_EQ(static_cast<FadeLink*>(Node(node)->inLink)->fadeOutTime, 0.2f);
  part.Reset();
}

// A looping clip handed over (a rider's seat, a walk to the tailgate) has
// no weight of its own: the move's release ends it through its state node,
// at once without a blend-out, else one blend-out on, and the node leaves
// with it instead of holding the loop over the controller for good.
TEST_F(MovesHandoverTest, ALoopingClipEndsWithItsMoveThroughItsStateNode) {
  for (const float out : {0.0f, 0.2f}) {
    SCOPED_TRACE(out);
    GameMoveAnim part;
    Prepare(&part, "revive_loop", 0.0f, out);
    ASSERT_TRUE(part.Start(model_, true));
    const uint32_t node = actor_->animController->stateNodeId, clip = part.instanceId;
    ASSERT_NE(Node(node), nullptr);
    ASSERT_EQ(Clip(clip)->parentId, node);
    Run(1.6f);  // looping past its end
    ASSERT_NE(Clip(clip), nullptr);
    EXPECT_FLOAT_EQ(Weight(node), 1.0f);
    part.Release();
    part.Reset();
    Run(0.1f);
    if (out > 0.0f) {
      ASSERT_NE(Node(node), nullptr);
      EXPECT_LT(Weight(node), 1.0f);
    }
    Run(0.4f);
    EXPECT_EQ(Node(node), nullptr);
    EXPECT_EQ(Clip(clip), nullptr);
  }
}

// A dead body's held clip without a blend-out (a death in a vehicle, its
// dead pose) is its last pose: the node keeps it once played, until the
// next hand-over comes over it, beneath which it fades out and leaves. A
// living body's held clip leaves once played, onto the controller's pose.
TEST_F(MovesHandoverTest, ADeadBodysHeldPoseStaysUntilTheNextHandOverComesOverIt) {
  for (const bool dead : {true, false}) {
    SCOPED_TRACE(dead ? "dead" : "alive");
    actor_->health = dead ? 0.0f : 100.0f;
    GameMoveAnim pose, next;
    Prepare(&pose, "revive_end", 0.0f, 0.0f);
    pose.flags &= ~kGameMoveAnimBlend;
    ASSERT_TRUE(pose.Start(model_, false));
    const uint32_t held = actor_->animController->stateNodeId, clip = pose.instanceId;
    Run(1.5f);
    EXPECT_EQ(Node(held) != nullptr, dead);
    EXPECT_EQ(Clip(clip) != nullptr, dead);
    if (!dead) continue;
    EXPECT_TRUE(Clip(clip)->IsFinished());
    EXPECT_FLOAT_EQ(Weight(held), 1.0f);
    Run(2.0f);
    ASSERT_NE(Node(held), nullptr);
    pose.Reset();
    Prepare(&next, "revive_start", 0.2f, 0.0f);
    ASSERT_TRUE(next.Start(model_, false));
    ASSERT_NE(actor_->animController->stateNodeId, held);
    Run(0.1f);
    ASSERT_NE(Node(held), nullptr);  // fading out beneath the new one
    EXPECT_LT(Weight(held), 1.0f);
    Run(0.2f);
    EXPECT_EQ(Node(held), nullptr);
    EXPECT_EQ(Clip(clip), nullptr);
    next.Reset();
  }
  actor_->health = 100.0f;
}

// A controller with nothing beneath the node to blend over prepares
// nothing; with a controller without a model the clip plays as the move's
// own, at the root.
TEST_F(MovesHandoverTest, WithoutAStateNodeTheClipPlaysAsTheMovesOwn) {
  ModelInstance* bare = ModelInstance_Construct(Hash("soldier"));
  actor_->animController->model = bare;
  EXPECT_EQ(CharAnimCtrl_PrepareHandover(actor_->animController, 0.2f, true, 0.2f), 0u);
  EXPECT_EQ(bare->animSet.root->firstChild, nullptr);
  delete bare;
  actor_->animController->model = nullptr;
  actor_->animController->stateNodeId = 0;
  GameMoveAnim part;
  Prepare(&part, "revive_start", 0.2f, 0.3f);
  ASSERT_TRUE(part.Start(model_, false));
  EXPECT_EQ(actor_->animController->stateNodeId, 0u);
  ASSERT_NE(Clip(part.instanceId), nullptr);
  EXPECT_EQ(Clip(part.instanceId)->parentId, kAnimRootNodeId);
  const uint32_t id = part.instanceId;
  part.Reset();
  AnimSet_RemoveById(&model_->animSet, id);
  actor_->animController->model = model_;
}
