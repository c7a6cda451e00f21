// Texture-animation evaluation: wrapping for every playback mode, the frame
// search, blending, guarded zero durations, the play message and the
// per-frame cache.
#include "foundation/graphics/texture_anim.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/containers/resource_registry.h"
#include "foundation/text/name_hash.h"

namespace {

class TextureAnimTest : public ::testing::Test {
 protected:
  void SetUp() override { TextureAnim_ReleaseAll(); }
  void TearDown() override { TextureAnim_ReleaseAll(); }
  // One sequence of frames starting at 0, 0.5 (u = 10 x index).
  TextureAnim* Make(const char* name, uint8_t flags, float duration, int frames = 2) {
    TextureAnim* a = nullptr;
    EXPECT_TRUE(TextureAnim_FindOrCreate(name, &a));
    EXPECT_TRUE(TextureAnim_AllocSequences(a, 1));
    TextureAnimSequence& s = a->sequences[0];
    EXPECT_TRUE(TextureAnimSequence_AllocFrames(&s, frames));
    for (int i = 0; i < frames; ++i) s.frames[i] = TextureAnimFrame{10.0f * i, 20.0f * i, 0.5f * i, uint32_t(i + 1), 0};
    s.duration = duration;
    s.flags = flags;
    return a;
  }
};

TEST_F(TextureAnimTest, TimeTable) {
  struct Case {
    uint8_t flags;
    float duration, time;
    float expectU;  // frame 0 u = 0, frame 1 u = 10, blended in between
    float storedTime;
  } cases[] = {
      {0, 2, 5, 10, 2},                                  // no loop: held at the end
      {kTextureAnimLoop, 2, 5, 10, 1},                   // 1 s: frame 1 starts at 0.5
      {kTextureAnimLoop, 2, 4.5f, 0, 0.5f},              // 0.5 s: frame 0
      {kTextureAnimPingPong, 2, 3, 10, 3},               // on the way back at 1 s
      {kTextureAnimPingPong, 2, 3.5f, 0, 3.5f},          // back at 0.5 s
      {kTextureAnimPingPong, 2, 2.5f, 10, 2.5f},         // back at 1.5 s
      {kTextureAnimLoop, 2, -0.5f, 10, 1.5f},            // negative wraps to 1.5
      {0, 2, -0.5f, 0, 0},                               // negative without loop: 0
      {kTextureAnimLoop | kTextureAnimBlend, 1, 0.25f, 5, 0.25f},  // halfway blend
      {kTextureAnimLoop, 0, 5, 0, 0},                    // zero duration: no division
      {kTextureAnimPingPong, 0, -1, 0, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    TextureAnim_ReleaseAll();
    TextureAnim* a = Make("anim", c.flags, c.duration);
    a->state.time = c.time;
    ASSERT_TRUE(TextureAnim_EvaluateState(a, &a->state)) << n;
    EXPECT_FLOAT_EQ(TextureAnim_Output().u, c.expectU) << "case " << n;
    EXPECT_FLOAT_EQ(a->state.time, c.storedTime) << "case " << n;
    ++n;
  }
}

TEST_F(TextureAnimTest, EqualFrameStartsDoNotDivideByZero) {
  TextureAnim* a = Make("same", kTextureAnimBlend, 1, 3);
  a->sequences[0].frames[1].start = 0.0f;  // frames 0 and 1 both start at 0
  a->sequences[0].frames[2].start = 0.9f;
  a->state.time = 0.0f;
  ASSERT_TRUE(TextureAnim_EvaluateState(a, &a->state));
  EXPECT_TRUE(std::isfinite(TextureAnim_Output().u));
}

TEST_F(TextureAnimTest, CallerStateIsNotWrittenBackAndFlagsAreTheFrames) {
  TextureAnim* a = Make("state", kTextureAnimLoop, 2);
  TextureAnimState mine;
  mine.time = 5.5f;
  ASSERT_TRUE(TextureAnim_Evaluate(NameHash_Compute("state"), &mine));
  EXPECT_FLOAT_EQ(mine.time, 5.5f);
  EXPECT_EQ(TextureAnim_Output().flags, 2u);
  mine.sequence = 1;
  TextureAnim_ResetCache();
  EXPECT_FALSE(TextureAnim_Evaluate(NameHash_Compute("state"), &mine)) << "sequence out of range";
  EXPECT_FALSE(TextureAnim_Evaluate(NameHash_Compute("nothing"), nullptr));
  (void)a;
}

TEST_F(TextureAnimTest, CacheAnswersRepeatsWithinAFrame) {
  TextureAnim* a = Make("cached", kTextureAnimLoop, 2);
  const uint32_t h = NameHash_Compute("cached");
  a->state.time = 0.0f;
  ASSERT_TRUE(TextureAnim_Evaluate(h, nullptr));
  EXPECT_FLOAT_EQ(TextureAnim_Output().u, 0.0f);
  a->state.time = 1.5f;  // same hash, state and frame: the cached result stands
  EXPECT_TRUE(TextureAnim_Evaluate(h, nullptr));
  EXPECT_FLOAT_EQ(TextureAnim_Output().u, 0.0f);
  TextureAnim_ResetCache();
  EXPECT_TRUE(TextureAnim_Evaluate(h, nullptr));
  EXPECT_FLOAT_EQ(TextureAnim_Output().u, 10.0f);
}

TEST_F(TextureAnimTest, PlayMessageAndRegistry) {
  TextureAnim* a = Make("play", kTextureAnimLoop, 2);
  TextureAnim* again = nullptr;
  EXPECT_FALSE(TextureAnim_FindOrCreate("play", &again));
  EXPECT_EQ(again, a);
  a->state.time = 1.0f;
  TextureAnim_Play(TextureAnimPlayMessage{NameHash_Compute("play"), 50, 0});
  EXPECT_FLOAT_EQ(a->speed, 0.5f);
  EXPECT_FLOAT_EQ(a->state.time, 1.0f) << "the current sequence keeps its time";
  TextureAnim_Play(TextureAnimPlayMessage{NameHash_Compute("play"), 200, 3});
  EXPECT_EQ(a->state.sequence, 3u);
  EXPECT_FLOAT_EQ(a->state.time, 0.0f);
  EXPECT_FLOAT_EQ(a->speed, 2.0f);
  EXPECT_EQ(a->state.reserved, -1);
}

}  // namespace
