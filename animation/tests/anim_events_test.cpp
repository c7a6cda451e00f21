/*
 * Tests the timed events of a playing clip and the stored pose of an animation set. The fixture's
 * model records triggered event ids in place of acting on them. A test writes point records into
 * the clip, moves the instance's phase window by updates or by hand, fires the events and compares
 * the recorded ids.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "animation/tests/anim_test_support.h"

class AnimEventsTestModel : public ModelInstance {
 public:
  void TriggerEvent(uint32_t eventId, AnimInstance*, const Vec3*, uint32_t) override { fired.push_back(eventId); }
  std::vector<uint32_t> fired;
};

class AnimEventsTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    AddSkeleton("e2", 2);
    clip = AddTurnClip("ev", 2, 1.0f);
    ASSERT_NE(clip, nullptr);
    model.reset(new AnimEventsTestModel());
    ModelInstance_SetModel(model.get(), Hash("e2"), 0);
    ModelInstance_Reset(model.get());
  }
  void TearDown() override {
    model.reset();
    // The clip points into the fixture's `records`, so that is undone before the base teardown;
    // the check covers a SetUp that stopped at the null clip.
    if (clip) {
      clip->timed = nullptr;
      clip->timedCount = 0;
    }
    AnimTestBase::TearDown();
  }
  void SetEvents(std::vector<std::pair<float, uint32_t>> points) {
    records.clear();
    for (auto& p : points) {
      AnimTimedRecord r{};
      // The same phase in both words makes the record a point. memcpy keeps the float's bits; a
      // plain assignment to an integer word would turn 0.5 into 0.
      std::memcpy(&r.words[0], &p.first, 4);
      std::memcpy(&r.words[1], &p.first, 4);
      r.words[2] = p.second;
      r.words[3] = 6;
      records.push_back(r);
    }
    clip->timed = records.data();
    clip->timedCount = uint32_t(records.size());
  }
  AnimClip* clip = nullptr;
  std::vector<AnimTimedRecord> records;
  std::unique_ptr<AnimEventsTestModel> model;
};

TEST_F(AnimEventsTest, PointEventAtTheWindowEndFiresOnlyWithoutEndlessLooping) {
  SetEvents({{0.5f, 11}, {1.0f, 22}});
  AnimInstance* a = Play(model.get(), "ev", 1);
  // Four updates bring the phase to 1.0; the fifth shows that neither event fires a second time.
  for (int i = 0; i < 5; ++i) {
    ModelInstance_Update(model.get(), 0.25f);
    AnimInstance_FireEffectEvents(a);
  }
  EXPECT_EQ(model->fired, (std::vector<uint32_t>{11, 22}));
  // A sweep that ends exactly at the window end: only without endless looping.
  for (bool loops : {false, true}) {
    model->fired.clear();
    a->flags = loops ? (a->flags | kNodeLoop) : (a->flags & ~kNodeLoop);
    a->previousPhase = 0.75f;
    a->phase = 1.0f;
    AnimInstance_FireEffectEvents(a);
    EXPECT_EQ(model->fired.size(), loops ? 0u : 1u) << loops;
  }
  // Reversed playing sweeps the mirrored window.
  model->fired.clear();
  a->flags = (a->flags & ~kNodeLoop) | kNodeReversed;
  a->previousPhase = 0.6f;
  a->phase = 0.4f;
  AnimInstance_FireEffectEvents(a);
  EXPECT_EQ(model->fired, (std::vector<uint32_t>{11}));
}

TEST_F(AnimEventsTest, StoredPoseCapturesOnceAndPlaysBeneathEveryLayer) {
  AnimInstance* a = Play(model.get(), "ev", 1);
  ModelInstance_Update(model.get(), 0.5f);
  // This evaluates the pose that the capture below takes: halfway through a turn of 1.0, so an
  // angle of 0.5.
  AnimSet_Evaluate(&model->animSet, model.get(), 1);
  Vec3 pos;
  Quat rot;
  AnimInstance* stored = AnimSet_PlayStoredPose(&model->animSet, new BlendLink(), model.get(), &pos, &rot, nullptr);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->id, kAnimStoredPoseId);
  EXPECT_EQ(std::string(String_Text(&stored->clip->name)), "Stored Pose");
  EXPECT_EQ(model->animSet.root->firstChild, stored);  // beneath the ordinary layers
  EXPECT_EQ(AnimSet_PlayStoredPose(&model->animSet, new BlendLink(), model.get(), nullptr, nullptr, nullptr), nullptr);
  // Alone, it holds the captured pose.
  AnimSet_RemoveById(&model->animSet, a->id);
  stored->HandleCommand(kAnimCmdPlay, nullptr);
  // Time passes but the angle must stay at 0.5; a clip still playing would have reached 1.0.
  ModelInstance_Update(model.get(), 0.5f);
  AnimSet_Evaluate(&model->animSet, model.get(), 1);
  EXPECT_NEAR(RootAngleZ(model.get(), 1), 0.5f, 1e-4f);
}

TEST_F(AnimEventsTest, StampMarkerTime) {
  float stamp = -1.0f;
  // No instance has been played, so the table offers no marker and the call returns false.
  EXPECT_FALSE(AnimTable_StampMarkerTime(&model->animSet.instances, &stamp));
}
