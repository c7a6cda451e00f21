// The fog pass's constants from a fog record: the density table along the
// band (linear, by the curve, none while disabled), the enabled flag, and
// the density texture on the device stand-in (freed by the render
// shutdown, which the fixture checks).
#include <cstring>

#include "foundation/streams/curve.h"
#include "render/core/fog/fog_constants.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "resources/effects/fog_settings.h"

namespace {

class FogConstantsTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    FogSettings_Init(&fog);
    fog.maxDensity = 0.8f;
    std::memcpy(saved_, RenderSwitches, kRenderSwitchCount);
    std::memset(RenderSwitches, 1, kRenderSwitchCount);
  }
  void TearDown() override {
    std::memcpy(RenderSwitches, saved_, kRenderSwitchCount);
    FogSettings_Release(&fog);
    RenderTest::TearDown();
  }
  FogSettings fog;
  uint8_t saved_[kRenderSwitchCount];
};

TEST_F(FogConstantsTest, TheTableFollowsTheBandTheCurveAndTheSwitches) {
  Start();
  FogConstants_Update(fog, true);
  const FogConstants* c = FogConstants_Get();
  EXPECT_TRUE(c->enabled);
  EXPECT_EQ(c->nearPlane, 25.0f);
  EXPECT_FLOAT_EQ(c->rcpRange, 1.0f / 225.0f);
  EXPECT_EQ(c->farClip, 2000.0f);
  EXPECT_EQ(c->density[0], 0.0f);
  EXPECT_NEAR(c->density[64], 0.4f, 1e-6f);  // halfway along the band
  EXPECT_NEAR(c->density[127], 127.0f / 128.0f * 0.8f, 1e-5f);
  GpuTexture* t = FogConstants_DensityTexture();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, kFogDensityEntries);
  FogConstants_Update(fog, true);
  EXPECT_EQ(FogConstants_DensityTexture(), t) << "one texture, written again";

  // Past the end, before the start, and the curve.
  EXPECT_EQ(FogDensity_At(fog, true, 300.0f), 0.8f);
  EXPECT_EQ(FogDensity_At(fog, true, 10.0f), 0.0f);
  fog.useCurve = 1;  // on without a curve: nothing
  EXPECT_EQ(FogDensity_At(fog, true, 137.5f), 0.0f);
  FogSettings_SetDensityCurve(&fog, true);
  ASSERT_NE(fog.curve, nullptr);
  FogConstants_Update(fog, true);
  EXPECT_FLOAT_EQ(c->density[64], Curve_Evaluate(fog.curve, 0.5f));

  // Disabled three ways: the level's fog, no density, the fog switch.
  struct Row {
    bool level;
    float maxDensity;
    uint8_t fogSwitch;
  } rows[] = {{false, 0.8f, 1}, {true, 0.0f, 1}, {true, 0.8f, 0}};
  for (const Row& r : rows) {
    fog.maxDensity = r.maxDensity;
    RenderSwitches[7] = r.fogSwitch;
    FogConstants_Update(fog, r.level);
    EXPECT_FALSE(c->enabled) << r.level << r.maxDensity << int(r.fogSwitch);
    EXPECT_EQ(c->density[100], 0.0f);
  }
}

}  // namespace
