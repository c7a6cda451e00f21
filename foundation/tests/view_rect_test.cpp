/*
 * Checks the letterbox, view rectangle and aspect code through a renderer that writes each call as
 * a line of text, so call order and coordinates compare as strings. The state under test is
 * global, so the fixture resets it before and after each test and unhooks its own renderer before
 * that member is destroyed. The 1000 by 500 back buffer makes fractions easy to turn into pixels:
 * 0.25 of the height is 125.
 */
#include "foundation/view/view_rect.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
struct ViewRecordingRenderer : ViewRenderer {
  int32_t w = 1000, h = 500;
  std::vector<std::string> log;
  void BackBufferSize(int32_t* width, int32_t* height) override {
    *width = w;
    *height = h;
  }
  void SetScissor(int32_t l, int32_t t, int32_t r, int32_t b, bool restricted) override {
    log.push_back("scissor " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " +
                  std::to_string(b) + (restricted ? " part" : " full"));
  }
  void DrawBlackRect(float l, float t, float r, float b) override {
    char line[96];
    snprintf(line, sizeof line, "bar %.1f %.1f %.1f %.1f", l, t, r, b);
    log.push_back(line);
  }
  void FlushBatches() override { log.push_back("flush"); }
};

// Keeps the value of each draw, so an empty list means the item was passed over.
struct ViewCountingItem : ViewDrawItem {
  std::vector<float> seen;
  void Draw(float v) override { seen.push_back(v); }
};

class ViewTest : public ::testing::Test {
 protected:
  ViewRecordingRenderer renderer;
  void SetUp() override {
    View_ResetState();
    View_SetRenderer(&renderer);
  }
  void TearDown() override {
    View_SetRenderer(nullptr);
    View_ResetState();
  }
};
}  // namespace

TEST_F(ViewTest, LetterboxTable) {
  struct Case {
    float target, screen, w, h;
  };
  // A wider target loses height: (4/3) / 2.35 = 0.567376. A narrower one loses width: 1.5 / (16/9)
  // = 0.84375. Equal ratios, or a zero on either side, give the full screen.
  const Case cases[] = {{2.35f, 4.0f / 3.0f, 1.0f, 0.567376f},
                        {1.5f, 16.0f / 9.0f, 0.84375f, 1.0f},
                        {1.5f, 1.5f, 1.0f, 1.0f},
                        {0.0f, 1.5f, 1.0f, 1.0f},
                        {1.5f, 0.0f, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    float w, h;
    View_LetterboxFractions(c.target, c.screen, &w, &h);
    EXPECT_NEAR(w, c.w, 1e-5f) << c.target << " on " << c.screen;
    EXPECT_NEAR(h, c.h, 1e-5f) << c.target << " on " << c.screen;
  }
}

TEST_F(ViewTest, DefaultBarsTopAndBottom) {
  View_DrawLetterbox();  // 2.35 on 4:3: 21.6% of the height each
  ASSERT_EQ(renderer.log.size(), 4u);
  EXPECT_EQ(renderer.log[0], "scissor 0 0 1000 500 full");
  // The aspect here is the 4:3 of the reset state, not the back buffer's 2:1, as View_UpdateAspect
  // has not run. Each bar is (1 - 0.567376) / 2 * 500 = 108.2 high.
  EXPECT_EQ(renderer.log[1], "bar 0.0 0.0 1000.0 108.2");
  EXPECT_EQ(renderer.log[2], "bar 0.0 391.8 1000.0 500.0");
  EXPECT_EQ(renderer.log[3], "flush");
}

TEST_F(ViewTest, SideBarsEqualRatiosHookAndSuppression) {
  View_SetTargetAspect(1.5f);
  View_SetScreenAspect(16.0f / 9.0f);
  View_DrawLetterbox();
  ASSERT_EQ(renderer.log.size(), 4u);
  EXPECT_EQ(renderer.log[1], "bar 0.0 0.0 78.1 500.0");  // 7.8% of the width
  EXPECT_EQ(renderer.log[2], "bar 921.9 0.0 1000.0 500.0");

  renderer.log.clear();
  View_SetTargetAspect(16.0f / 9.0f);
  View_DrawLetterbox();  // no bars, still the scissor and the flush
  EXPECT_EQ(renderer.log, (std::vector<std::string>{"scissor 0 0 1000 500 full", "flush"}));

  renderer.log.clear();
  // Static, so the lambda can count without a capture; zeroed separately because it outlives a
  // repeated run of the test.
  static int hookCalls;
  hookCalls = 0;
  LetterboxHook_Install([] { ++hookCalls; });
  View_DrawLetterbox();
  EXPECT_EQ(hookCalls, 1);
  View_SuppressLetterbox(true);
  View_DrawLetterbox();
  EXPECT_EQ(hookCalls, 1);
  // Covers both calls: the hook replaces the scissor, bars and flush, and suppression stops the
  // hook as well.
  EXPECT_TRUE(renderer.log.empty());
}

TEST_F(ViewTest, RectangleSetOnlyOnChangeAndApplyRestores) {
  ViewRect_Set(0, 0, 1, 1);
  EXPECT_TRUE(renderer.log.empty());  // already current
  ViewRect_Set(0.5f, 0.25f, 0.5f, 0.5f);
  // Left, top, right and bottom in pixels: the right edge is (0.5 + 0.5) * 1000, the bottom (0.25
  // + 0.5) * 500 = 375.
  EXPECT_EQ(renderer.log, (std::vector<std::string>{"scissor 500 125 1000 375 part"}));

  ViewRect_Set(0, 0, 1, 1);
  renderer.log.clear();
  ViewCountingItem marked, unmarked;
  marked.flags = 1;
  unmarked.flags = 2;
  ViewDrawItem* items[] = {&marked, &unmarked};
  ViewObject view;
  view.rect = {0.0f, 0.5f, 1.0f, 0.5f};
  view.items = items;
  view.itemCount = 2;
  View_SetCurrent(&view, 0.0f);
  ViewRect_Apply();  // a per-frame value of 0 draws nothing
  EXPECT_TRUE(marked.seen.empty());
  View_SetCurrent(&view, 0.75f);
  ViewRect_Apply();
  EXPECT_EQ(marked.seen, (std::vector<float>{0.75f}));
  EXPECT_TRUE(unmarked.seen.empty());
  // The log was not cleared between the two applies, so exactly two lines also show that the first
  // one set no scissor.
  EXPECT_EQ(renderer.log, (std::vector<std::string>{"scissor 0 250 1000 500 part", "scissor 0 0 1000 500 full"}));
  EXPECT_EQ(ViewRect_Current().height, 1.0f);
}

TEST_F(ViewTest, AspectFollowsTheBackBufferUnlessSuspended) {
  View_UpdateAspect();
  EXPECT_FLOAT_EQ(View_ScreenAspect(), 2.0f);
  renderer.w = 1920;
  renderer.h = 1080;
  View_SuspendAspect(true);
  View_UpdateAspect();
  EXPECT_FLOAT_EQ(View_ScreenAspect(), 2.0f) << "suspended";
  View_SuspendAspect(false);
  View_UpdateAspect();
  EXPECT_FLOAT_EQ(View_ScreenAspect(), 1920.0f / 1080.0f);
  renderer.h = 0;  // a minimised window keeps the last aspect
  View_UpdateAspect();
  EXPECT_FLOAT_EQ(View_ScreenAspect(), 1920.0f / 1080.0f);
}
