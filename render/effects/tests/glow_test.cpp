// Coronas and light shafts on the device stand-in: the corona batches by
// texture (overflow, the ninth texture), the intensity's facing and fades,
// the quads each pass draws with its shader; the light shafts' fades and
// mesh levels, the cone draw with its constants, the glow alone and from
// every direction, and nothing without a device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "foundation/math/mat44.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/effects/glow/corona_renderer.h"
#include "render/effects/glow/light_shaft_renderer.h"
#include "render/scene/lighting/deferred_lights.h"
#include "game/cameras/tests/camera_snapshot.h"

namespace glow_test {

// A null wrapper, or one whose shader was not created, hashes to 0, so a missing program shows up
// as 0 in a comparison instead of crashing the test.
uint64_t Hash(const GpuShader* s) { return s && s->shader ? s->shader->Hash() : 0; }

// Start has to run before the two Init calls, and both Release calls before the base TearDown,
// because the modules' buffers and shaders live on the device that the base fixture owns. The
// camera sits at the origin with an identity orientation, so an object's z is its distance ahead
// and its x and y are offsets from the view axis. The expected values below depend on that.
class GlowTest : public RenderTest {
 protected:
  CameraSnapshot cameras_;  // put back after TearDown
  void SetUp() override {
    RenderTest::SetUp();
    Start();
    Camera_Select(0);
    Camera_Reset();
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    Camera_SetOrientation(Matrix3_Identity());  // right x, screen-down y, forward z
    Corona_Init();
    LightShaft_Init();
  }
  void TearDown() override {
    Corona_Release();
    LightShaft_Release();
    RenderTest::TearDown();
  }
  // The direction (0, 0, -1) faces the camera for a corona on positive z. The shape value picks
  // the pass: in the pass test 0 draws with the plain shader and 2 with the soft one.
  static VisibilityObject Corona(Vec3 p, int32_t key, float shape = 0.0f) {
    VisibilityObject c{};
    c.position = p;
    c.direction = Vec3{0, 0, -1};
    c.scale = 0.5f;
    c.textureSlot = key;
    c.value = shape;
    c.colour[0] = c.colour[1] = c.colour[2] = 1.0f;
    return c;
  }
  static const CoronaVertex* Vertices(uint32_t buffer) {
    return reinterpret_cast<const CoronaVertex*>(
        Corona_Module()->vertexBuffers[buffer]->buffer->SubresourceMemory(0));
  }
};

TEST_F(GlowTest, CoronaBatchesOverflowAndTheNinthTextureTakesTheFullestBatch) {
  std::vector<VisibilityObject> coronas;
  for (int i = 0; i < 40; ++i) coronas.push_back(Corona(Vec3{0, 0, 10}, 3));
  Corona_BeginFrame();
  for (int i = 0; i < 33; ++i) Corona_Queue(&coronas[i], 1);
  // The 33rd flushed the first 32 in one draw and started the batch again.
  ASSERT_EQ(Draws().size(), 1u);
  // Each quad takes six vertices of a triangle list, so a full batch draws 6 x 32 = 192.
  EXPECT_EQ(Draws()[0].count, 6u * 32u);
  EXPECT_EQ(Corona_Module()->batches[0].count, 1u);
  // Seven more textures: batches 1..7, batch 2 the fullest with 3 entries.
  std::vector<VisibilityObject> others;
  // The keys run from 10 to 16, and only key 11 (k = 1) is queued three times. With one corona
  // left over in batch 0, that makes batch 2 the single fullest batch, so the choice below has no
  // tie.
  for (int k = 0; k < 7; ++k)
    for (int j = 0; j < (k == 1 ? 3 : 1); ++j) others.push_back(Corona(Vec3{0, 0, 10}, 10 + k));
  for (VisibilityObject& c : others) Corona_Queue(&c, 1);
  // A key of -1 marks a free batch. Once none is left, a new key can enter only by flushing a
  // batch that is in use.
  for (uint32_t b = 0; b < kCoronaBatchCount; ++b) EXPECT_NE(Corona_Module()->batches[b].textureKey, -1);
  VisibilityObject ninth = Corona(Vec3{0, 0, 10}, 99);
  Corona_Queue(&ninth, 1);
  EXPECT_EQ(Draws().size(), 2u);
  // Three quads of six vertices give 18. A flush of any other batch would have drawn 6.
  EXPECT_EQ(Draws()[1].count, 18u) << "batch 2 (texture 11, three coronas) was flushed";
  EXPECT_EQ(Corona_Module()->batches[2].textureKey, 99);
  EXPECT_EQ(Corona_Module()->batches[2].count, 1u);
  // A tie goes to the lowest-numbered batch; a negative key is ignored.
  VisibilityObject tenth = Corona(Vec3{0, 0, 10}, 100), none = Corona(Vec3{0, 0, 10}, -1);
  // After the ninth texture took over batch 2, every batch holds exactly one corona, so this new
  // key meets an eight-way tie.
  Corona_Queue(&tenth, 1);
  EXPECT_EQ(Corona_Module()->batches[0].textureKey, 100);
  Corona_Queue(&none, 1);
  // A flush must reset both the key and the count. A key left behind would keep the batch claimed
  // by its old texture.
  for (uint32_t b = 0; b < kCoronaBatchCount; ++b) Corona_FlushBatch(b);
  for (uint32_t b = 0; b < kCoronaBatchCount; ++b) {
    EXPECT_EQ(Corona_Module()->batches[b].textureKey, -1);
    EXPECT_EQ(Corona_Module()->batches[b].count, 0u);
  }
}

// Intensity is on a 0 to 255 scale. Each case isolates one factor, using flags to switch off the
// fades that would otherwise mix into the result.
TEST_F(GlowTest, CoronaIntensityFacingAndFades) {
  const Matrix3 axes = Matrix3_Identity();
  const Vec3 eye{0, 0, 0}, none{0, 0, 0};
  struct Case {
    const char* what;
    Vec3 position;
    uint32_t flags;
    float expected;
  };
  const float corner = DeferredLights_NearCornerDistance();
  // A directional corona compares its direction with the direction to the camera. At z = 10 the
  // two agree and give 255; at z = -10 they are opposite and give the floor of 64, not 0. At the
  // camera itself there is no direction to compare, and the result is 0. At 67.5 the distance fade
  // is half, 255 x 0.5 = 127.5, and 0.25 past the near corner the near fade is half as well.
  const Case cases[] = {
      {"plain, near", {0, 0, 10}, 0, 255.0f},
      {"directional at the camera", {0, 0, 0}, kCoronaDirectional | kCoronaNoNearFade, 0.0f},
      {"directional, facing the camera", {0, 0, 10}, kCoronaDirectional, 255.0f},
      {"directional, turned away", {0, 0, -10}, kCoronaDirectional | kCoronaNoNearFade, 64.0f},
      {"distance fade half way", {0, 0, 67.5f}, 0, 127.5f},
      {"distance fade ends at 75", {0, 0, 75}, 0, 0.0f},
      {"no distance fade", {0, 0, 100}, kCoronaNoDistanceFade, 255.0f},
      {"near fade", {0, 0, corner + 0.25f}, 0, 127.5f},
      {"no near fade", {0, 0, corner + 0.25f}, kCoronaNoNearFade, 255.0f},
  };
  // Intensity depends on state that a flush leaves in the module, so one corona goes through the
  // queue first. Without it the near fade cases would run against an unset corner distance.
  Corona_BeginFrame();
  VisibilityObject prime = Corona(Vec3{0, 0, 10}, 1);
  Corona_Queue(&prime, 1);
  Corona_FlushBatch(0);  // stores the near-plane corner distance
  for (const Case& c : cases) {
    VisibilityObject o = Corona(c.position, 1);
    o.flags = c.flags;
    EXPECT_NEAR(Corona_ComputeIntensity(o, eye, none, axes), c.expected, 0.05f) << c.what;
  }
  // The result is not clamped at 0, so whoever draws has to drop values that are not positive. The
  // pass test covers this with a corona at z = 90 that yields no quad.
  VisibilityObject far = Corona(Vec3{0, 0, 80}, 1);
  EXPECT_LT(Corona_ComputeIntensity(far, eye, none, axes), 0.0f) << "beyond 75 the fade goes negative";
}

// Five coronas share key 4 and therefore batch 0, and one flush sorts them into passes. Only two
// survive: one lies behind the camera, one is past the distance fade and one was queued with a
// different view value.
TEST_F(GlowTest, CoronaPassesDrawVisibleQuadsWithTheirShaders) {
  VisibilityObject plain = Corona(Vec3{0, 0, 10}, 4);
  // Only red is halved, so the vertex colour check can tell the channels apart.
  plain.colour[0] = 0.5f;
  VisibilityObject soft = Corona(Vec3{1, 0, 10}, 4, 2.0f);
  VisibilityObject behind = Corona(Vec3{0, 0, -10}, 4);
  VisibilityObject otherView = Corona(Vec3{0, 0, 10}, 4);
  VisibilityObject faded = Corona(Vec3{0, 0, 90}, 4);
  Corona_BeginFrame();
  for (VisibilityObject* c : {&plain, &soft, &behind, &faded}) Corona_Queue(c, 1);
  // Passes 2 where the others pass 1. The flush must leave this corona out, although its position
  // is the same as the plain one's.
  Corona_Queue(&otherView, 2);
  Corona_FlushBatch(0);
  const std::vector<gpu::DrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].count, 6u) << "one plain quad";
  EXPECT_EQ(draws[0].shaders[0], Hash(Corona_Module()->plainShader));
  EXPECT_EQ(draws[0].shaders[1], Hash(Corona_Module()->vertexShader));
  EXPECT_EQ(draws[1].count, 6u) << "one soft quad";
  EXPECT_EQ(draws[1].shaders[0], Hash(Corona_Module()->softShader));
  EXPECT_EQ(draws[0].topology, uint32_t(gpu::kTopologyTriangleList));
  // The plain quad: corners around the corona on the camera's right and up
  // axes, colour intensity x colour / 255.
  const CoronaVertex* q = Vertices(1);
  // Vertices 0 and 2 are opposite corners, each half a unit from the centre (0, 0) on both axes,
  // so the scale of 0.5 is a half-width and not the full width.
  EXPECT_FLOAT_EQ(q[0].position[0], -0.5f);
  EXPECT_FLOAT_EQ(q[0].position[1], 0.5f) << "up is minus screen-down";
  EXPECT_FLOAT_EQ(q[2].position[0], 0.5f);
  EXPECT_FLOAT_EQ(q[2].position[1], -0.5f);
  EXPECT_NEAR(q[0].colour[0], 0.5f, 1e-4f);
  EXPECT_NEAR(q[0].colour[1], 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(q[2].texcoord[0], 1.0f);
  EXPECT_FLOAT_EQ(q[2].texcoord[1], 1.0f);
  // The soft quad pulled towards the camera by size x shape factor.
  const CoronaVertex* s = Vertices(2);
  EXPECT_FLOAT_EQ(s[0].texcoord[2], 2.0f);
  // Averaging two opposite corners recovers the quad's centre. The corona is at (1, 0, 10),
  // sqrt(101) = 10.05 from the camera, and the pull is 0.5 x 2 = 1 unit along that line. Its z
  // part is 10 / 10.05 = 0.995, which leaves about 9.005.
  const float centreZ = (s[0].position[2] + s[2].position[2]) * 0.5f;
  EXPECT_NEAR(centreZ, 10.0f - 10.0f / std::sqrt(101.0f), 1e-4f);
  // The constants at slot 3: view x projection and the reciprocal size.
  gpu::Context* c = RenderDevice_Get()->context;
  EXPECT_EQ(c->BoundConstantBuffer(gpu::kStageVertex, kCoronaConstantsSlot), Corona_Module()->constants->buffer);
  CoronasConstants k;
  std::memcpy(&k, Corona_Module()->constants->buffer->SubresourceMemory(0), sizeof k);
  const CoronasConstants expected = Corona_BuildConstants();
  // Compares 64 bytes, the sixteen floats of the matrix, bit for bit. Both sides come from the
  // same camera state, so no tolerance is needed.
  EXPECT_EQ(std::memcmp(k.viewProjection, expected.viewProjection, 64), 0);
  EXPECT_FLOAT_EQ(k.oneOverScreen[0], 1.0f / float(RenderDevice_Get()->renderWidth));
  // The read-only depth view lets coronas be tested against the scene without writing depth.
  EXPECT_EQ(c->BoundDepth(), RenderTargets_Get()->depthReadOnly->depthView);
}

// ---- light shafts --------------------------------------------------------------------------

class LightShaftTest : public GlowTest {
 protected:
  // A shaft 20 units ahead with both cone textures and no glow, so a draw produces the cone alone.
  // The remaining fields keep their defaults, and the tests count on a far radius of 2.5 and a far
  // distance of 10.
  static LightShaftObject Shaft() {
    LightShaftObject s;
    s.position = Vec3{0, 0, 20};
    s.textureSlot[0] = 1;
    s.textureSlot[1] = 2;
    s.glowTextureSlot = -1;
    return s;
  }
};

TEST_F(LightShaftTest, FadesAndMeshLevelsFollowTheCameraDistance) {
  LightShaftObject s = Shaft();
  // Fading out follows 1 - (d - 100) / 10, so 105 gives 0.5 and 120 gives -1. Fading in follows 1
  // - (5 - d) / 4, so 3 gives 0.5 and 0 gives -0.25. Neither end is clamped below 0, and a shaft
  // counts as gone from 0 downwards.
  s.fadeOutStart = 100.0f;
  s.fadeOutRange = 10.0f;
  s.fadeInDistance = 5.0f;
  s.fadeInRange = 4.0f;
  struct Case {
    float d, fade;
  };
  for (const Case& c : {Case{50, 1}, Case{105, 0.5f}, Case{110, 0}, Case{120, -1}, Case{3, 0.5f}, Case{1, 0},
                        Case{0, -0.25f}})
    EXPECT_NEAR(LightShaft_Fade(s, c.d), c.fade, 1e-5f) << c.d;
  // Size 10 (far distance 10 > 2 x far radius 2.5): levels at 40, 80, 120.
  for (auto [d, level] : {std::pair{39.9f, 0u}, {40.0f, 1u}, {79.9f, 1u}, {80.0f, 2u}, {120.0f, 3u}, {500.0f, 3u}})
    EXPECT_EQ(LightShaft_MeshLevel(s, d), level) << d;
  // The size is the larger of the far distance and twice the far radius, and each level spans four
  // sizes. At size 20 the first step moves from 40 to 80, so 79.9 is still the finest level. Level
  // 3 is the last, however far away the shaft is.
  s.farRadius = 10.0f;  // size 20
  EXPECT_EQ(LightShaft_MeshLevel(s, 79.9f), 0u);
}

TEST_F(LightShaftTest, ConeDrawsItsLevelMeshWithTheShaftConstants) {
  LightShaftObject s = Shaft();
  // Near red becomes 0.5 x 2 = 1 at full fade, which separates the multiplied result from the raw
  // colour.
  s.nearColour[0] = 0.5f;
  s.colourScale[0] = 2.0f;
  s.textureScroll[0] = 0.25f;
  LightShaft_BeginFrame();
  LightShaft_Draw(&s);
  const std::vector<gpu::DrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const LightShaftModule* m = LightShaft_Module();
  EXPECT_EQ(m->meshVertices[0], 2u * 16u * (32u + 2u));
  EXPECT_EQ(m->meshVertices[3], 72u);
  // The draw stops two vertices short of the mesh's 1088, so it counts 1086.
  EXPECT_EQ(draws[0].count, m->meshVertices[0] - 2) << "20 units away: the finest mesh";
  EXPECT_EQ(draws[0].topology, uint32_t(gpu::kTopologyTriangleStrip));
  EXPECT_EQ(draws[0].shaders[0], Hash(m->shaftPs));
  LightshaftConstants k;
  std::memcpy(&k, m->constants->buffer->SubresourceMemory(0), sizeof k);
  // The matrix keeps its axes in the first three rows and the position in elements 12 to 14, with
  // 1 in element 15.
  EXPECT_FLOAT_EQ(k.posOrient[0], 1.0f);
  EXPECT_FLOAT_EQ(k.posOrient[3], 0.0f);
  EXPECT_FLOAT_EQ(k.posOrient[14], 20.0f);
  EXPECT_FLOAT_EQ(k.posOrient[15], 1.0f);
  EXPECT_FLOAT_EQ(k.coneGeometry[1], 2.5f);
  EXPECT_FLOAT_EQ(k.coneGeometry[3], 10.0f);
  EXPECT_FLOAT_EQ(k.nearColour[0], 1.0f) << "colour x fade x multiplier";
  EXPECT_FLOAT_EQ(k.farColour[3], 1.0f);
  // Calling the builder directly fixes the fade at 0.5 and the time at 7, which a real draw would
  // take from the camera and the clock. The scroll 7 x 0.25 = 1.75 wraps to 0.75, and near red is
  // 0.5 x 2 x 0.5 = 0.5.
  const LightshaftConstants later = LightShaft_BuildConstants(s, 0.5f, 7.0f);
  EXPECT_FLOAT_EQ(later.textureParams[2], 0.75f) << "frac(7 x 0.25)";
  EXPECT_FLOAT_EQ(later.nearColour[0], 0.5f);
  gpu::Context* c = RenderDevice_Get()->context;
  EXPECT_EQ(c->BoundConstantBuffer(gpu::kStagePixel, kLightShaftConstantsSlot), m->constants->buffer);
  // The cone reads scene depth as a texture in its pixel shader.
  EXPECT_EQ(c->BoundShaderView(gpu::kStagePixel, kLightShaftDepthSlot), RenderTargets_Get()->depth->texture->shaderView);
  EXPECT_EQ(c->BoundRasterizer(), m->rasterizers[0]->state);
  // The shaft rasterizer stays bound between draws; ending the frame switches to the second one.
  LightShaft_EndFrame();
  EXPECT_EQ(c->BoundRasterizer(), m->rasterizers[1]->state);
}

TEST_F(LightShaftTest, NothingIsDrawnFadedOutUndrawableOrWithoutADevice) {
  // The fade here is 1 - (20 - 5) / 10 = -0.5.
  LightShaftObject gone = Shaft();
  gone.fadeOutStart = 5.0f;
  gone.fadeOutRange = 10.0f;  // 20 units away: past 15
  LightShaftObject black = Shaft();
  black.nearColour[0] = black.nearColour[1] = black.nearColour[2] = 0.001f;  // packs to 0
  // Equal near and far distances leave a cone of no length.
  LightShaftObject flat = Shaft();
  flat.nearDistance = flat.farDistance = 10.0f;
  LightShaft_BeginFrame();
  for (LightShaftObject* s : {&gone, &black, &flat}) LightShaft_Draw(s);
  EXPECT_TRUE(Draws().empty());
  LightShaftObject fine = Shaft();
  // The draw checks the ready flag itself. The flag is put back at once because the fixture still
  // has to release its modules on this device.
  RenderDevice_Get()->ready = false;
  LightShaft_Draw(&fine);
  RenderDevice_Get()->ready = true;
  EXPECT_TRUE(Draws().empty());
}

TEST_F(LightShaftTest, AShaftMissingATextureDrawsOnlyItsGlowPlacedThroughItsOwnMatrix) {
  LightShaftObject s = Shaft();
  // The cone needs both textures, so losing one skips it, while the glow depends on its own slot
  // alone.
  s.textureSlot[1] = -1;
  s.glowTextureSlot = 5;
  s.glowFacing = 1.0f;  // seen from everywhere at full strength
  s.rotation = Matrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // The offset of 3 in x shows up in element 12 of the matrix, so a matrix left over from another
  // shaft would be noticed.
  s.position = Vec3{3, 0, 20};
  LightShaft_BeginFrame();
  LightShaft_Draw(&s);
  std::vector<gpu::DrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const LightShaftModule* m = LightShaft_Module();
  EXPECT_EQ(draws[0].count, 4u);
  EXPECT_EQ(draws[0].shaders[0], Hash(m->glowPs));
  EXPECT_EQ(m->glowSlot, 0);
  LightshaftConstants k;
  std::memcpy(&k, m->constants->buffer->SubresourceMemory(0), sizeof k);
  EXPECT_FLOAT_EQ(k.posOrient[12], 3.0f) << "the glow's world matrix is this shaft's";
  // This pointer is used again for the second glow. That works because the second glow goes into
  // the same buffer without discarding it, four vertices further on.
  const auto* v = reinterpret_cast<const LightShaftGlowVertex*>(m->glowBuffer->buffer->SubresourceMemory(0));
  // n = 1: w = 0.999 x radius 3, l = length 2.
  EXPECT_NEAR(v[0].position[0], -2.997f, 1e-4f);
  EXPECT_NEAR(v[3].position[1], -2.997f, 1e-4f);
  EXPECT_FLOAT_EQ(v[0].position[2], 2.0f);
  EXPECT_FLOAT_EQ(v[0].colour[3], 1.0f);
  EXPECT_FLOAT_EQ(v[1].texcoord[0], 1.0f);
  EXPECT_FLOAT_EQ(v[1].texcoord[2], 2.0f);
  // From behind the cone (the camera lies against its axis) the glow of a
  // threshold below 1 does not show; the next one takes the next slot.
  s.glowFacing = 0.6f;
  // The cone points away from the camera, so the facing cosine is near -1, below the limit 1 - 0.6
  // = 0.4. A glow that is skipped uses up no slot, which is why the next one lands in slot 1.
  LightShaft_Draw(&s);
  EXPECT_EQ(Draws().size(), 1u);
  s.rotation = Matrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};  // the cone's axis towards the camera
  // Back on the view axis, the facing cosine is exactly 1.
  s.position = Vec3{0, 0, 20};
  LightShaft_Draw(&s);
  draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(m->glowSlot, 1);
  const LightShaftGlowVertex* second = v + 4;
  EXPECT_FLOAT_EQ(second[0].colour[3], 1.0f) << "(1 - 0.4) / 0.6 x fade 1";
}

// Mapping without overwrite promises not to touch vertices that earlier draws may still be
// reading. Reusing slot 0 would break that promise, so the wrap has to discard and get fresh
// memory.
TEST_F(LightShaftTest, TheGlowRingMapsWithDiscardWhenItWrapsToItsFirstSlot) {
  LightShaftObject s = Shaft();
  s.textureSlot[1] = -1;
  s.glowTextureSlot = 5;
  s.glowFacing = 1.0f;
  LightShaft_BeginFrame();
  const LightShaftModule* m = LightShaft_Module();
  for (uint32_t i = 1; i <= kLightShaftGlowSlots + 1; ++i) {
    LightShaft_Draw(&s);
    const bool wrap = i == 1 || i == kLightShaftGlowSlots + 1;
    // Checks the first glow, the second, the last slot and the wrap, where the mode could change.
    if (wrap || i == 2 || i == kLightShaftGlowSlots) {
      EXPECT_EQ(m->glowMapMode, wrap ? uint32_t(kGpuMapDiscard) : uint32_t(kGpuMapNoOverwrite)) << "glow " << i;
    }
  }
  EXPECT_EQ(m->glowSlot, 0);
  EXPECT_EQ(Draws().size(), size_t(kLightShaftGlowSlots + 1));
}

}  // namespace glow_test
