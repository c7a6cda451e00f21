#include <gtest/gtest.h>

#include <memory>

#include "animation/tests/anim_test_support.h"

class AnimEvaluateTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    // Level-of-detail entries at 5, 10 and 20 (distance x 1 rad field of view).
    AddSkeleton("chain4", 4, {{5.0f, 3}, {10.0f, 2}, {20.0f, 1}}, 2);
    AddTurnClip("turn", 4, 1.0f);
    AddTurnClip("turn2", 4, -1.0f);
    AddTurnClip("add", 4, 0.5f, 1.0f, {}, 2);  // HANM flag 2: additive
    model.reset(ModelInstance_Construct(Hash("chain4")));
    ModelInstance_AddSecondaryUpdater(model.get(), &modifier);
  }
  void TearDown() override {
    model.reset();
    AnimTestBase::TearDown();
  }
  void StepAndEvaluate(float dt, int32_t lod = 1) {
    ModelInstance_Update(model.get(), dt);
    AnimSet_Evaluate(&model->animSet, model.get(), lod);
  }
  AnimTestModifier modifier;
  std::unique_ptr<ModelInstance> model;
};

TEST_F(AnimEvaluateTest, EvaluationIsLazyAndPoseModifiersRunOncePerChange) {
  AnimInstance* a = Play(model.get(), "turn", 1);
  ASSERT_NE(a, nullptr);
  const uint32_t counter = model->animSet.changeCounter;
  AnimSet_Evaluate(&model->animSet, model.get(), 1);  // the reset left the pose stale
  const int before = modifier.runs;
  EXPECT_EQ(before, 1);
  AnimSet_Evaluate(&model->animSet, model.get(), 1);
  EXPECT_EQ(model->animSet.changeCounter, counter);  // evaluation never moves it
  EXPECT_EQ(modifier.runs, before);                  // the pose was current
  StepAndEvaluate(0.5f);
  AnimSet_Evaluate(&model->animSet, model.get(), 1);
  EXPECT_EQ(model->animSet.changeCounter, counter + 1);
  EXPECT_EQ(modifier.runs, before + 1);
  EXPECT_NEAR(RootAngleZ(model.get(), 2), 0.5f, 1e-4f);
  // A disabled root is not updated: the counter stays.
  model->animSet.root->flags &= ~kNodeEnabled;
  ModelInstance_Update(model.get(), 0.1f);
  EXPECT_EQ(model->animSet.changeCounter, counter + 1);
}

TEST_F(AnimEvaluateTest, CrossFadeAndAdditiveLayer) {
  BlendLink* half = new BlendLink();
  half->fadeWeight = 0.5f;
  ASSERT_NE(Play(model.get(), "turn", 10), nullptr);
  ASSERT_NE(Play(model.get(), "turn2", 5, half), nullptr);
  StepAndEvaluate(1.0f);  // both at their ends: +1 and -1 rad, blended halfway
  EXPECT_NEAR(RootAngleZ(model.get(), 1), 0.0f, 1e-4f);
  // An additive layer on top stacks its delta at weight 1.
  AnimInstance* add = Play(model.get(), "add", 1, nullptr, kNodeLoop);
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->IsAdditive());
  AnimInstance_SetTime(add, -0.5f);  // half way: +0.25 rad
  StepAndEvaluate(0.0f);
  EXPECT_NEAR(RootAngleZ(model.get(), 1), 0.25f, 1e-3f);
  EXPECT_FALSE(ModelInstance_Pose(model.get())->header & kPoseIncomplete);
}

// A layer without clip data (the default animation a component's node
// keeps at its bottom) adds no bone: the pose beneath shows through it,
// also for the root bone, instead of the bind pose.
TEST_F(AnimEvaluateTest, ALayerWithoutAClipLeavesThePoseBeneath) {
  ASSERT_NE(Play(model.get(), "turn", 10), nullptr);
  AnimInstance* none = AnimSet_PlayAnim(&model->animSet, kAnimDefaultClipHash, kNodeFirstFreeId | kNodeEnabled, 1,
                                        kAnimDefaultClipHash, new BlendLink(), nullptr, model.get());
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->clip, nullptr);
  StepAndEvaluate(1.0f);
  for (int bone : {0, 1}) EXPECT_NEAR(RootAngleZ(model.get(), bone), 1.0f, 1e-4f) << "bone " << bone;
}

TEST_F(AnimEvaluateTest, LevelOfDetailAroundTheThreeDistances) {
  AnimInstance* a = Play(model.get(), "turn", 1);
  ASSERT_NE(a, nullptr);
  StepAndEvaluate(0.0f, 0);
  AnimInstance_SetTime(a, -1.0f);  // the end: every animated bone at 1 rad
  EXPECT_EQ(modifier.lastLimit, 3);  // no camera: full detail
  AnimTestCamera camera;
  CameraService_Install(&camera);
  struct Case {
    float distance;
    int32_t lod;
    int32_t limit;  // bones above it show the bind pose
  } cases[] = {{1.0f, 0, 3}, {5.0f, 0, 3}, {9.99f, 0, 3}, {10.0f, 0, 2}, {19.0f, 0, 2},
               {20.0f, 0, 1}, {100.0f, 0, 1}, {100.0f, 1, 3}, {1.0f, 2, 2}};
  for (const Case& c : cases) {
    camera.where = Vec3{c.distance, 0, 0};
    StepAndEvaluate(0.0f, c.lod);
    EXPECT_EQ(modifier.lastLimit, c.limit) << c.distance;
    for (int b = 1; b < 4; ++b) EXPECT_NEAR(RootAngleZ(model.get(), b), b <= c.limit ? 1.0f : 0.0f, 1e-4f) << c.distance;
  }
}
