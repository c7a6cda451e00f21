// The ambient tint of effects: desaturation of the sampled lighting, the
// colour it gives, and re-sampling only once the effect has moved.
#include <gtest/gtest.h>

#include <algorithm>

#include "physics/lighting/ambient_probes.h"
#include "render/effects/particles/effect_tint.h"

namespace {

TEST(EffectTintTest, DesaturationMovesEachColumnTowardItsGrey) {
  const struct {
    float d;
    float red;  // the red constant of (r, g, b) = (1, 0, 0)
    float green;
  } cases[] = {{0.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {0.5f, 0.65f, 0.15f}, {1.0f, 0.3f, 0.3f}, {4.0f, 0.3f, 0.3f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    LightSh sh{};
    sh.v[0] = 1.0f;        // red constant
    sh.v[4 + 2] = 2.0f;    // green y term
    AmbientSample_Desaturate(&sh, c.d);
    EXPECT_FLOAT_EQ(sh.v[0], c.red);
    EXPECT_FLOAT_EQ(sh.v[4], c.green);
    EXPECT_FLOAT_EQ(sh.v[8], c.green) << "blue follows green: both start at 0";
    // The y column: (0, 2, 0) has grey 1.18 x d.
    EXPECT_FLOAT_EQ(sh.v[6], 2.0f * (1.0f - std::min(std::max(c.d, 0.0f), 1.0f)) +
                                 1.18f * std::min(std::max(c.d, 0.0f), 1.0f));
  }
}

class EffectTintLevelTest : public ::testing::Test {
 protected:
  void SetUp() override { Use(0.1f); }
  void TearDown() override { AmbientProbes_SetLevelTree(nullptr); }
  // One probe at the origin whose red constant is `red`.
  void Use(float red) {
    probes[1] = AmbientProbe{};
    probes[1].sh.v[0] = red;
    ASSERT_TRUE(AmbientProbeTree_Set(&tree, probes, 2));
    AmbientProbes_SetLevelTree(&tree);
  }
  AmbientProbe probes[2] = {};
  AmbientProbeTree tree;
};

TEST_F(EffectTintLevelTest, ColourIsTwiceTheChannelsMagnitudeCappedAtLuminanceOne) {
  EffectTint* tint = EffectTint_Create();
  EXPECT_FLOAT_EQ(EffectTint_Colour(tint)[0], 1.0f);
  EffectTint_Update(tint, 0.0f, Vec3{0, 0, 0});
  // The level's sample is 1.5 x the probe: red 0.15.
  EXPECT_NEAR(tint->colour[0], 0.3f, 1e-5f);
  EXPECT_EQ(tint->colour[1], 0.0f);
  EXPECT_EQ(tint->colour[3], 1.0f);

  EffectTint* grey = EffectTint_Create();
  EffectTint_Update(grey, 1.0f, Vec3{0, 0, 0});
  EXPECT_NEAR(grey->colour[0], grey->colour[1], 1e-6f) << "desaturation 1: grey";
  EXPECT_NEAR(grey->colour[2], 0.09f, 1e-5f);

  Use(10.0f);
  EffectTint* bright = EffectTint_Create();
  EffectTint_Update(bright, 0.0f, Vec3{0, 0, 0});
  EXPECT_NEAR(0.3f * bright->colour[0] + 0.59f * bright->colour[1] + 0.11f * bright->colour[2], 1.0f, 1e-5f);
  for (EffectTint* t : {tint, grey, bright}) EffectTint_Destroy(t);
  EXPECT_EQ(EffectTint_Colour(nullptr)[2], 1.0f) << "no tint: white";
}

TEST_F(EffectTintLevelTest, SamplesAgainOnlyAfterMovingATenthOfAMetre) {
  EffectTint* tint = EffectTint_Create();
  EffectTint_Update(tint, 0.0f, Vec3{0, 0, 0});
  Use(0.2f);
  EffectTint_Update(tint, 0.0f, Vec3{0.09f, 0, 0});
  EXPECT_NEAR(tint->colour[0], 0.3f, 1e-5f) << "the cached sample stays";
  EXPECT_FLOAT_EQ(tint->sampler.position.x, 0.0f);
  EffectTint_Update(tint, 0.0f, Vec3{0.11f, 0, 0});
  EXPECT_NEAR(tint->colour[0], 0.6f, 1e-5f);
  EXPECT_FLOAT_EQ(tint->sampler.position.x, 0.11f);
  EffectTint_Destroy(tint);
}

}  // namespace
