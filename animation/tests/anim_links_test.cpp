/*
 * Checks how blend links weight the layers of an animation set. Most tests play a base layer at
 * sort key 10 and a second at key 5 whose link carries the fade, then step the model and read the
 * link's stage, weight and elapsed time. A link handed to the set is not deleted here and may go
 * away with its node, so it is read only while that node is present.
 */
#include <gtest/gtest.h>

#include <memory>

#include "animation/tests/anim_test_support.h"

class AnimLinkTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    AddSkeleton("l2", 2);
    AddTurnClip("base", 2, 1.0f);
    AddTurnClip("over", 2, -1.0f);
    model.reset(ModelInstance_Construct(Hash("l2")));
  }
  void TearDown() override {
    model.reset();
    AnimTestBase::TearDown();
  }
  std::unique_ptr<ModelInstance> model;
};

TEST_F(AnimLinkTest, FadeInSpendsTheRestOfTheStepHolding) {
  ASSERT_NE(Play(model.get(), "base", 10, nullptr, kNodeLoop), nullptr);
  PlayingFadeLink* fade = new PlayingFadeLink();
  BlendLink_SetFadeTimes(fade, 0.2f, 0.3f);
  EXPECT_EQ(fade->fadeWeight, 0.0f);
  AnimInstance* over = AnimSet_PlayAnim(&model->animSet, Hash("over"), kNodeFirstFreeId | kNodeEnabled | kNodeLoop, 5,
                                        Hash("over"), fade, nullptr, model.get());
  ASSERT_NE(over, nullptr);
  // One step of 0.5 s overruns the 0.2 s fade-in; the other 0.3 s must show up as time already
  // spent in the hold stage.
  ModelInstance_Update(model.get(), 0.5f);
  EXPECT_EQ(fade->fadeWeight, 1.0f);
  EXPECT_EQ(fade->Stage(), kFadeStageHold);
  EXPECT_NEAR(fade->elapsed, 0.3f, 1e-6f);
  EXPECT_EQ(over->PlayState(), kPlayPlaying);  // the fade-in played it
}

TEST_F(AnimLinkTest, PlayingFadeOutRemovesTheNodeAsItEnds) {
  ASSERT_NE(Play(model.get(), "base", 10, nullptr, kNodeLoop), nullptr);
  PlayingFadeLink* fade = new PlayingFadeLink();
  BlendLink_SetFadeTimes(fade, 0.1f, 0.3f);
  // Removable by the stop command the faded-out link sends.
  AnimInstance* over = AnimSet_PlayAnim(&model->animSet, Hash("over"), kNodeFirstFreeId | kNodeEnabled | kNodeRemovableByStop,
                                        5, Hash("over"), fade, nullptr, model.get());
  // The id is copied because `over` dangles once an update removes the node.
  const uint32_t id = over->id;
  float t = 0.0f;
  float fadeOutStart = -1.0f;
  // The 3 s bound ends the loop if the node is never removed, and the checks below then fail.
  while (ModelInstance_FindAnimInstance(model.get(), id) && t < 3.0f) {
    ModelInstance_Update(model.get(), 0.05f);
    t += 0.05f;
    // The node is looked up again after the update, since the link may have left with it and must
    // not be read then.
    if (fadeOutStart < 0.0f && ModelInstance_FindAnimInstance(model.get(), id) && fade->Stage() == kFadeStageOut)
      fadeOutStart = t;
  }
  // At 0.70 s exactly 0.3 s remain, which is not yet below the limit, so the 0.05 s step to 0.75
  // is the expected one; the tolerance allows one step for rounding.
  EXPECT_NEAR(fadeOutStart, 0.75f, 0.051f);  // remaining time below 0.3 s
  EXPECT_LT(t, 1.3f);                       // removed about as the clip ends
  EXPECT_EQ(ModelInstance_FindAnimInstance(model.get(), id), nullptr);
}

TEST_F(AnimLinkTest, SetFadeTimesKeepsTheWeightAndPlainLinksStayAtOne) {
  FadeLink fade;
  fade.stageWord = kFadeStageIn;  // linear fade-in under way
  fade.fadeWeight = 0.5f;
  BlendLink_SetFadeTimes(&fade, 1.0f, 0.5f);
  // The elapsed time is worked back from the weight: 0.5 of a linear 1.0 s fade-in is 0.5 s, so
  // new times cause no jump in weight.
  EXPECT_FLOAT_EQ(fade.elapsed, 0.5f);
  fade.SetShapes(1, 0);  // quadratic: elapsed = sqrt(w) x time
  BlendLink_SetFadeTimes(&fade, 2.0f, 0.5f);
  EXPECT_NEAR(fade.elapsed, 2.0f * 0.70710678f, 1e-5f);
  // The distance weight: 1 with the defaults, camera or not.
  AnimTestCamera camera;
  camera.where = Vec3{500, 0, 0};
  CameraService_Install(&camera);
  BlendLink plain;
  plain.Update(0.1f, model->animSet.root);
  EXPECT_EQ(plain.distanceWeight, 1.0f);
  plain.fadeDistance = 600.0f;  // (600 - 500 x 1) x 0.005 = 0.5
  plain.distanceScale = 0.005f;
  plain.Update(0.1f, model->animSet.root);
  EXPECT_NEAR(plain.distanceWeight, 0.5f, 1e-5f);
}

TEST_F(AnimLinkTest, DetachingAFadingInLinkTreatsItsNodeAsFadedIn) {
  AnimInstance* base = Play(model.get(), "base", 10, nullptr, kNodeRemovableByStop);
  PlayingFadeLink* fade = new PlayingFadeLink();
  BlendLink_SetFadeTimes(fade, 1.0f, 0.0f);
  AnimInstance* over = AnimSet_PlayAnim(&model->animSet, Hash("over"), kNodeFirstFreeId | kNodeEnabled, 5, Hash("over"),
                                        fade, nullptr, model.get());
  // 0.1 s of a 1 s fade-in leaves the link unfinished, which is the condition this case needs.
  ModelInstance_Update(model.get(), 0.1f);
  ASSERT_EQ(fade->Stage(), kFadeStageIn);
  // Removing the node: the link leaves with it, after stopping the layers beneath.
  ASSERT_TRUE(AnimSet_RemoveById(&model->animSet, over->id));
  EXPECT_EQ(base->PendingState(), kPlayFinished);
  // The base was played with kNodeRemovableByStop, so the stop it receives also marks it for
  // removal once it has finished.
  EXPECT_TRUE(base->flags & kNodeRemoveWhenFinished);
}
