// Lens flares on the device stand-in: what the queue takes (distance,
// frustum, twelve a frame, no distance at all), the size and blur pulse
// arithmetic with its steady speed, the four draws of each flare with its
// targets and constants, the mask pairs cycling over frames, and the mask
// and sprite alpha of a flare hidden behind geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "foundation/math/matrix3.h"
#include "game/cameras/tests/camera_snapshot.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/effects/glow/lens_flare.h"

namespace lens_flare_test {

class LensFlareTest : public RenderTest {
 protected:
  // As a member it is built before SetUp and destroyed after TearDown, so it spans the fixture's
  // camera changes.
  CameraSnapshot cameras_;
  void SetUp() override {
    RenderTest::SetUp();
    Start();
    Camera_Select(0);
    Camera_Reset();
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    Camera_SetOrientation(Matrix3_Identity());  // right x, screen-down y, forward z
    LensFlare_Init();
  }
  void TearDown() override {
    // The queue belongs to the module and outlasts a test, so flares left in it would count
    // towards the next test's twelve.
    LensFlare_RenderAll();  // empties the queue
    LensFlare_Release();
    RenderTest::TearDown();
  }
  // The distance and flicker fields keep their defaults, and the tests count on a maximum distance
  // of 50.
  static AnamorphicFlare Flare() {
    AnamorphicFlare f;
    f.enabled = 1;
    f.textureHash = 4;
    return f;
  }
};

TEST_F(LensFlareTest, TheQueueTakesTwelveFlaresInRangeAndInView) {
  AnamorphicFlare f = Flare();
  AnamorphicFlare none = Flare();
  none.maxDistance = 0.0f;
  AnamorphicFlare negative = Flare();
  negative.maxDistance = -5.0f;
  struct Case {
    const char* what;
    const AnamorphicFlare* flare;
    Vec3 point;
    bool queued;
  };
  // The distance limit is inclusive: 50 is taken and 50.01 is not. A maximum of 0 or less rejects
  // the flare even one unit ahead, which also keeps a zero out of the division in the size factor.
  const Case cases[] = {
      {"ahead", &f, Vec3{0, 0, 10}, true},
      {"exactly at the maximum distance", &f, Vec3{0, 0, 50}, true},
      {"beyond it", &f, Vec3{0, 0, 50.01f}, false},
      {"behind the camera", &f, Vec3{0, 0, -10}, false},
      {"maximum distance 0", &none, Vec3{0, 0, 1}, false},
      {"maximum distance below 0", &negative, Vec3{0, 0, 1}, false},
  };
  for (const Case& c : cases) {
    LensFlare_Submit(c.flare, c.point);
    EXPECT_EQ(LensFlare_QueuedCount(), c.queued ? 1u : 0u) << c.what;
    // Emptying the queue after each case lets the next one expect a count of 0 or 1.
    LensFlare_RenderAll();
  }
  for (int i = 0; i < 13; ++i) LensFlare_Submit(&f, Vec3{0, 0, float(i + 1)});
  ASSERT_EQ(LensFlare_QueuedCount(), 12u) << "the thirteenth is ignored";
  // The flares stand at depths 1 to 13, so a depth of 12 in the last entry shows that the extra
  // one was dropped and did not replace an earlier one.
  EXPECT_FLOAT_EQ(LensFlare_Queued(11)->point.z, 12.0f);
  LensFlare_RenderAll();
  EXPECT_EQ(LensFlare_QueuedCount(), 0u);
  EXPECT_EQ(LensFlare_Module()->drawnLastFrame, 12u);
}

TEST_F(LensFlareTest, SizeFallsToZeroAtTheMaximumDistanceAndTheBlurPulsesUnlessSteady) {
  struct SizeCase {
    float d, max, s;
  };
  // The size is 1 - d / max, boosted within three units of the camera by a factor that falls from
  // 6 to 1. At 1.5 of 50 that is 0.97 x 3.5, at 25 it is plain 0.5, and a maximum of 0 gives 0
  // instead of a division by zero.
  for (const SizeCase& c : {SizeCase{0, 50, 6}, SizeCase{1.5f, 50, 0.97f * 3.5f}, SizeCase{3, 50, 0.94f},
                            SizeCase{25, 50, 0.5f}, SizeCase{50, 50, 0}, SizeCase{1, 0, 0}})
    EXPECT_NEAR(LensFlare_SizeFactor(c.d, c.max), c.s, 1e-5f) << c.d << " of " << c.max;
  AnamorphicFlare f = Flare();
  const float ms = 123456.0f;
  // The pulse swings by 0.125 around 1.5, so it stays between 1.375 and 1.625.
  EXPECT_NEAR(LensFlare_BlurFactor(f, ms), std::sin(0.0033333334f / 1.0f * ms) * 0.125f + 1.5f, 1e-5f);
  f.flickerSpeed = 2.0f;
  EXPECT_NEAR(LensFlare_BlurFactor(f, ms), std::sin(0.0033333334f / 2.0f * ms) * 0.125f + 1.5f, 1e-5f);
  // The tested speeds fit a divisor of 4 - speed: speed 2 divides by 2, and speed 4 would divide
  // by 0. That speed therefore returns exactly 1, as does a flare with flicker turned off.
  f.flickerSpeed = 4.0f;
  EXPECT_EQ(LensFlare_BlurFactor(f, ms), 1.0f) << "speed 4 has no period: steady";
  f.flickerSpeed = 3.0f;
  f.flicker = 0;
  EXPECT_EQ(LensFlare_BlurFactor(f, ms), 1.0f);
  const BlurModifier b = LensFlare_BuildBlur(1.5f);
  EXPECT_FLOAT_EQ(b.blurParams[0], 1.5f);
  EXPECT_FLOAT_EQ(b.weights[0], 0.22702703f) << "the centre tap is not scaled";
  EXPECT_FLOAT_EQ(b.weights[1], 0.19459459f * 1.5f);
  EXPECT_FLOAT_EQ(b.weights[4], 0.016216217f * 1.5f);
}

TEST_F(LensFlareTest, EachFlareMasksBlursAndDrawsItsSpriteThenRestoresTheTargets) {
  const LensFlareModule* m = LensFlare_Module();
  AnamorphicFlare f = Flare();
  // The bias and the halved green are distinct values that can be found again in the constants
  // below.
  f.depthBias = 0.25f;
  f.colour[1] = 0.5f;
  // Binds the scene target, depth and full viewport first, so the checks after the render can tell
  // that they were restored.
  Render_SetRenderTarget(RenderTargets_Get()->colourTarget, RenderTargets_Get()->depth);
  Render_SetViewport(0, 0, 1920, 1080);
  // Straight ahead at half the maximum distance, the flare projects to the middle of the screen
  // with a size factor of 0.5.
  LensFlare_Submit(&f, Vec3{0, 0, 25});
  LensFlare_RenderAll();
  const std::vector<gpu::DrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 4u);
  for (const gpu::DrawRecord& d : draws) EXPECT_EQ(d.count, 6u);
  EXPECT_EQ(draws[0].target0, m->maskTargets[0]->view) << "the mask";
  EXPECT_EQ(draws[0].pixelView0, RenderTargets_Get()->normal->shaderView);
  EXPECT_EQ(draws[1].target0, m->maskTargets[1]->view) << "across into the second";
  // The blur alternates between the pair's two masks, so no pass reads the mask it is writing.
  // After two passes the result is back in the first mask, where the sprite reads it.
  EXPECT_EQ(draws[1].pixelView0, m->masks[0]->shaderView);
  EXPECT_EQ(draws[2].target0, m->maskTargets[0]->view) << "down back into the first";
  EXPECT_EQ(draws[2].pixelView0, m->masks[1]->shaderView);
  EXPECT_EQ(draws[3].target0, RenderTargets_Get()->colourTarget->view) << "the sprite on the scene";
  EXPECT_EQ(draws[3].pixelView0, m->masks[0]->shaderView);
  EXPECT_EQ(RenderFrame_Get()->blendIndex, 5);
  EXPECT_EQ(RenderBindings_Get()->depth, RenderTargets_Get()->depth);
  EXPECT_FLOAT_EQ(RenderBindings_Get()->viewport.width, 1920.0f);
  AnamorphicConstants k;
  std::memcpy(&k, m->constants->buffer->SubresourceMemory(0), sizeof k);
  EXPECT_FLOAT_EQ(k.screenPosition[0], 0.5f);
  EXPECT_FLOAT_EQ(k.screenPosition[1], 0.5f);
  EXPECT_FLOAT_EQ(k.screenPosition[2], 25.0f);
  // Sizes in pixels become fractions of the screen: 0.5 x 1500 / 1920 = 0.39 of the width here,
  // and 0.5 x 10 / 1080 of the height below.
  EXPECT_FLOAT_EQ(k.widthMinMax[1], 0.5f * 1500.0f / 1920.0f) << "s = 0.5 halfway to the maximum distance";
  EXPECT_FLOAT_EQ(k.heightMinMax[0], 0.5f * 10.0f / 1080.0f);
  EXPECT_FLOAT_EQ(k.sampleSizes[0], 16.0f / 1920.0f);
  EXPECT_FLOAT_EQ(k.sampleSizes[1], 16.0f / 1080.0f);
  EXPECT_FLOAT_EQ(k.colour[1], 0.5f);
  EXPECT_FLOAT_EQ(k.textureSize[0], 16.0f);
  EXPECT_FLOAT_EQ(k.textureSize[1], 0.25f);
  EXPECT_FLOAT_EQ(k.alphaFallOff[0], 0.75f);
  // Twelve floats are six vertices of x and y. They all hold the flare's centre, which is 0 in the
  // middle of the screen, so the quad's extent has to come from the constants.
  const float* sprite = reinterpret_cast<const float*>(m->spriteVertices->buffer->SubresourceMemory(0));
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(sprite[i], 0.0f) << "the centre's (x', y') six times";
}

TEST_F(LensFlareTest, TheMaskPairsCycleOverFrames) {
  const LensFlareModule* m = LensFlare_Module();
  AnamorphicFlare f = Flare();
  // Twenty-four masks make twelve pairs, so frame 12 returns to mask 0 and fourteen frames cover
  // the wrap. Twelve is also the queue's limit, so a full frame uses each pair once.
  for (uint32_t frame = 0; frame < 14; ++frame) {
    EXPECT_EQ(m->nextPair, (frame * 2) % 24) << "frame " << frame;
    const size_t before = Draws().size();
    LensFlare_Submit(&f, Vec3{0, 0, 10});
    LensFlare_RenderAll();
    const std::vector<gpu::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), before + 4);
    EXPECT_EQ(draws[before].target0, m->maskTargets[(frame * 2) % 24]->view);
  }
  // Two flares in one frame take two pairs.
  LensFlare_Submit(&f, Vec3{0, 0, 10});
  LensFlare_Submit(&f, Vec3{1, 0, 10});
  LensFlare_RenderAll();
  // The fourteen frames left the index at 28 mod 24 = 4, and two more flares advance it by two
  // each.
  EXPECT_EQ(m->nextPair, 8u);
}

TEST_F(LensFlareTest, AHiddenFlareMasksToZeroAndItsSpriteToAlphaZero) {
  // Scene depth 5 in front of a flare at 10: hidden, unless the bias lifts it.
  EXPECT_EQ(LensFlare_MaskTexel(5.0f, 0.0f, 10.0f), 0.0f);
  // The mask is 1 when scene depth plus bias reaches the flare's depth. Equality counts as
  // visible, so 5 + 5 against 10 passes just as 10 + 0 does.
  EXPECT_EQ(LensFlare_MaskTexel(10.0f, 0.0f, 10.0f), 1.0f);
  EXPECT_EQ(LensFlare_MaskTexel(5.0f, 5.0f, 10.0f), 1.0f);
  for (float texAlpha : {0.0f, 0.5f, 1.0f})
    EXPECT_EQ(LensFlare_SpriteAlpha(LensFlare_MaskTexel(5.0f, 0.0f, 10.0f), texAlpha, 1.0f), 0.0f);
  // The smallest of the three inputs wins. They are not multiplied: 0.8 x 0.75 would give 0.6
  // here, not 0.75.
  EXPECT_FLOAT_EQ(LensFlare_SpriteAlpha(1.0f, 0.8f, 0.75f), 0.75f);
  EXPECT_FLOAT_EQ(LensFlare_SpriteAlpha(0.4f, 0.8f, 0.75f), 0.4f);
  EXPECT_FLOAT_EQ(LensFlare_CentreWeight(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(LensFlare_CentreWeight(-1, 1), 0.0f);
  // The weight falls with the square of the offset from the centre: 1 - 0.5 x 0.5 = 0.75.
  EXPECT_FLOAT_EQ(LensFlare_CentreWeight(0.5f, 0), 0.75f);
}

}  // namespace lens_flare_test
