// Fog and sky on the device stand-in: the fog ramp and "FogParams" from the
// live settings (table of settings), the four-texture ring and the bindings
// that stay for the frame, the fog pass's draw and its per-pixel arithmetic;
// the sky's defaults and "SKYS" settings block, its constants, its shading,
// and its draw with the stencil mark inside the clamped far viewport.
#include <cmath>
#include <cstring>

#include "foundation/math/mat44.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/curve.h"
#include "foundation/streams/memory_stream.h"
#include "game/cameras/view/camera.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/atmosphere/fog.h"
#include "render/scene/atmosphere/skybox.h"
#include "render/scene/lighting/viewport_depth.h"
#include "render/scene/scene_switches.h"
#include "resources/assets/asset_chunks_init.h"
#include "resources/chunk_dispatcher.h"
#include "resources/effects/fog_settings.h"
#include "resources/sky/sky_chunks.h"
#include "tools/asset_chunk_writer.h"
#include "tools/chunk_builder.h"
#include "game/cameras/tests/camera_snapshot.h"

namespace atmosphere_test {

// Copies the bytes rather than casting the pointer, so any offset works whatever its alignment.
// The caller must leave four readable bytes from the offset on.
float FloatAt(const uint8_t* bytes, uint32_t offset) {
  float f;
  std::memcpy(&f, bytes + offset, 4);
  return f;
}
uint32_t WordAt(const uint8_t* bytes, uint32_t offset) {
  uint32_t w;
  std::memcpy(&w, bytes + offset, 4);
  return w;
}

// A band from 100 to 300 with density 0.8 and a red-grey colour.
FogSettings Band() {
  FogSettings f;
  // Init runs first so that the fields not set below hold defined values, and the lines after it
  // override only what the tests calculate with.
  FogSettings_Init(&f);
  f.colour[0] = 0.5f;
  f.colour[1] = 0.25f;
  f.colour[2] = 0.125f;
  f.start = 100.0f;
  f.end = 300.0f;
  // The reciprocal is stored beside start and end and does not follow them: 1 / (300 - 100). A
  // test that moves either end has to set it again.
  f.rcpRange = 1.0f / 200.0f;
  f.maxDensity = 0.8f;
  return f;
}

TEST(FogRamp, FollowsTheBandTheSwitchesAndTheCurveMode) {
  struct Row {
    const char* what;
    bool fogOn, fogSwitch;
    float maxDensity;
    bool curveMode, withCurve;
    float end;
    uint32_t enabled;
    uint16_t texel64, texel127;
  } rows[] = {
      // t = i / 128 along the band; texels truncate amount x 65535.
      {"linear", true, true, 0.8f, false, false, 300.0f, 1, uint16_t(0.5f * 0.8f * 65535.0f),
       uint16_t(127.0f / 128.0f * 0.8f * 65535.0f)},
      {"fog off", false, true, 0.8f, false, false, 300.0f, 0, 0, 0},
      {"switch off keeps the ramp", true, false, 0.8f, false, false, 300.0f, 0, uint16_t(0.5f * 0.8f * 65535.0f),
       uint16_t(127.0f / 128.0f * 0.8f * 65535.0f)},
      {"no density", true, true, 0.0f, false, false, 300.0f, 0, 0, 0},
      {"curve mode without a curve", true, true, 0.8f, true, false, 300.0f, 1, 0, 0},
      {"far below near", true, true, 0.8f, false, false, 50.0f, 1, 0, 0},
      {"a density above 1 saturates", true, true, 4.0f, false, false, 300.0f, 1, 65535, 65535},
  };
  for (const Row& r : rows) {
    // Each row starts from a new band, so one row's density, end or curve mode cannot carry over
    // into the next.
    FogSettings f = Band();
    f.maxDensity = r.maxDensity;
    f.end = r.end;
    // Kept in step with the row's end. For the row with end 50 it becomes 1 / (50 - 100) = -0.02,
    // and the ramp must still come out as zeros while the fog stays enabled.
    f.rcpRange = 1.0f / (f.end - f.start);
    f.useCurve = r.curveMode;
    // The parameters take both switches but the ramp below takes only fogOn. That is why the row
    // with the switch off expects enabled 0 beside a filled ramp.
    const FogParams p = Fog_BuildParams(f, r.fogOn, r.fogSwitch);
    uint16_t ramp[kFogRampTexels];
    Fog_BuildRamp(f, r.fogOn, ramp);
    EXPECT_EQ(p.enabled, r.enabled) << r.what;
    // Texel 0 is t = 0, the near edge of the band, so it is clear in each row, even with density
    // 4.
    EXPECT_EQ(ramp[0], 0) << r.what;
    // Texel 64 is t = 64 / 128 = 0.5. With density 0.8 the amount is 0.4, stored as 26214; with
    // density 4 it is 2, which has to be cut to 1 before scaling or it would not fit 16 bits.
    EXPECT_EQ(ramp[64], r.texel64) << r.what;
    EXPECT_EQ(ramp[127], r.texel127) << r.what;
    EXPECT_EQ(p.nearPlane, 100.0f);
    // This limit is separate from the end of the band: it stays 2000 even in the row whose end is
    // 50.
    EXPECT_EQ(p.farClip, 2000.0f);
  }

  // Curve mode with the settings' curve: the ramp is the curve along t.
  FogSettings f = Band();
  // Leaves a curve in f.curve, which the Release at the end of the test gives back.
  FogSettings_SetDensityCurve(&f, true);
  ASSERT_NE(f.curve, nullptr);
  uint16_t ramp[kFogRampTexels];
  Fog_BuildRamp(f, true, ramp);
  // Texel 32 is t = 32 / 128 = 0.25. The curve's value is capped at 1 first, since a larger one
  // would overflow the 16-bit texel.
  EXPECT_EQ(ramp[32], uint16_t(std::fmin(Curve_Evaluate(f.curve, 0.25f), 1.0f) * 65535.0f));
  FogSettings_Release(&f);
}

TEST(FogRamp, ThePassAndForwardSurfacesReadTheRampByDepth) {
  FogSettings f = Band();
  const FogParams p = Fog_BuildParams(f, true, true);
  uint16_t ramp[kFogRampTexels];
  Fog_BuildRamp(f, true, ramp);
  // A negative alpha is the signal for no fog at all, distinct from 0 in front of the band. 2000.5
  // lies just past the far limit of 2000.
  EXPECT_LT(Fog_PassAlpha(p, ramp, 2000.5f), 0.0f) << "the sky beyond 2000 is not fogged";
  // Depth 200 is halfway along the band: (200 - 100) / 200 = 0.5, times density 0.8 gives 0.4.
  // Neighbouring texels differ by 0.8 / 128 = 0.00625, so the tolerance is less than one texel.
  EXPECT_NEAR(Fog_PassAlpha(p, ramp, 200.0f), 0.4f, 0.005f);
  // Beyond far the clamped end of the ramp: the amount at 127/128.
  EXPECT_FLOAT_EQ(Fog_PassAlpha(p, ramp, 900.0f), ramp[127] / 65535.0f);
  // Depth 10 gives a negative t, which has to clamp to texel 0.
  EXPECT_FLOAT_EQ(Fog_PassAlpha(p, ramp, 10.0f), 0.0f);

  // ApplyFog: towards colour x multiplier; 0 fades additive surfaces to black.
  float rgb[3] = {1.0f, 1.0f, 1.0f};
  Fog_Apply(p, ramp, 200.0f, 1.0f, rgb);
  // The red of the fog is 0.5, so 1 moves 0.4 of the way towards it and ends at 0.8.
  EXPECT_NEAR(rgb[0], 1.0f + (0.5f - 1.0f) * 0.4f, 0.005f);
  float additive[3] = {1.0f, 1.0f, 1.0f};
  Fog_Apply(p, ramp, 200.0f, 0.0f, additive);
  // With multiplier 0 the target is black whatever the fog colour: 1 + (0 - 1) * 0.4 = 0.6. The
  // fog's blue of 0.125 must not show.
  EXPECT_NEAR(additive[2], 0.6f, 0.005f);
  FogParams off = p;
  off.enabled = 0;
  float untouched[3] = {1.0f, 1.0f, 1.0f};
  Fog_Apply(off, ramp, 200.0f, 1.0f, untouched);
  EXPECT_EQ(untouched[0], 1.0f);
}

class FogDeviceTest : public RenderTest {
 protected:
  CameraSnapshot cameras_;  // put back after TearDown
  void SetUp() override {
    RenderTest::SetUp();
    // The switches are global and the ring test leaves the fog switch at 0, so each test turns
    // them all on again.
    for (uint8_t& s : RenderSwitches) s = 1;
  }
  void TearDown() override {
    // The fog's objects are made after the base set-up, so they are given back before the base
    // class tears down.
    Fog_Release();
    RenderTest::TearDown();
  }
};

TEST_F(FogDeviceTest, EachRebuildUploadsTheConstantsAndTheNextRampOfTheRing) {
  Start(640, 360);
  BlendStates_Create();
  Render_SetBlendState(kBlendKeep);  // no index recorded yet
  Fog_Init();
  // The pointer is taken once and read again after each update, so the state has to stay in place
  // while its ring position and ramp change.
  const FogState* s = Fog_State();
  ASSERT_NE(s->constants, nullptr);
  for (GpuTexture* t : s->ramps) ASSERT_NE(t, nullptr);
  gpu::Context* c = RenderDevice_Get()->context;
  FogSettings f = Band();
  // The start is read rather than taken as 0, so the test holds wherever the ring stands.
  const uint32_t first = s->ringPosition;
  // One update more than the ring has textures, so the last one wraps round and reuses the first
  // texture.
  for (uint32_t n = 0; n < kFogRampRing + 1; ++n) {
    const uint32_t used = (first + n) % kFogRampRing;
    // The density differs in each turn, 0.1, 0.2 and so on, so a texture still holding an earlier
    // ramp fails the comparison below.
    f.maxDensity = 0.1f * float(n + 1);
    EXPECT_EQ(FogConstants_Update(f, true), 0);
    EXPECT_EQ(s->ringPosition, (used + 1) % kFogRampRing);
    // Both stages are checked after each update because the ramp view changes every time, while
    // the constant buffer stays the same object.
    for (uint32_t stage : {gpu::kStagePixel, gpu::kStageCompute}) {
      EXPECT_EQ(c->BoundShaderView(stage, kFogRampSlot), s->ramps[used]->shaderView) << n;
      EXPECT_EQ(c->BoundConstantBuffer(stage, kFogConstantSlot), s->constants->buffer) << n;
    }
    const uint8_t* texels = s->ramps[used]->resource->SubresourceMemory(0);
    EXPECT_EQ(std::memcmp(texels, s->ramp, sizeof s->ramp), 0) << "ramp " << used;
  }
  // The offsets are the layout of the constant block: colour from byte 0, near at 12, reciprocal
  // range at 16, far limit at 20 and the enable word at 24. Moving a field breaks these reads.
  const uint8_t* b = s->constants->buffer->SubresourceMemory(0);
  EXPECT_EQ(FloatAt(b, 0), 0.5f);
  EXPECT_EQ(FloatAt(b, 8), 0.125f);
  EXPECT_EQ(FloatAt(b, 12), 100.0f);
  EXPECT_EQ(FloatAt(b, 16), 1.0f / 200.0f);
  EXPECT_EQ(FloatAt(b, 20), 2000.0f);
  EXPECT_EQ(WordAt(b, 24), 1u);
  RenderSwitches[kSwitchFog] = 0;
  // The settings still ask for fog here, so the switch alone brings the word to 0. The pointer b
  // is read again, as the update writes into the same buffer.
  FogConstants_Update(f, true);
  EXPECT_EQ(WordAt(b, 24), 0u) << "the fog switch gates g_bFogEnabled";
}

TEST_F(FogDeviceTest, TheFogPassBlendsOneTriangleOverTheDepthOfTheNormalBuffer) {
  Start(640, 360);
  BlendStates_Create();
  Render_SetBlendState(kBlendKeep);  // no index recorded yet
  Fog_Init();
  Fog_Draw();
  const std::vector<gpu::DrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].count, 3u);
  EXPECT_EQ(draws[0].topology, gpu::kTopologyTriangleList);
  EXPECT_EQ(draws[0].blend, BlendState_Get(1)->state) << "alpha blend";
  EXPECT_EQ(draws[0].pixelView0, RenderTargets_Get()->normal->shaderView);
  ASSERT_NE(draws[0].depthState, nullptr);
  // The triangle must not be rejected by the scene's depth. Depth reaches the pass as a value in
  // the texture checked above, not through the depth test.
  EXPECT_EQ(draws[0].depthState->DepthStencil().depthEnable, 0);
  EXPECT_EQ(gpu::ValidationErrors(), 0u);
}

// ---- the sky ------------------------------------------------------------------

class SkyTest : public RenderTest {
 protected:
  CameraSnapshot cameras_;  // put back after TearDown
  void SetUp() override {
    RenderTest::SetUp();
    // Settings and state are globals that the tests below change, so they are reset both before
    // and after each test.
    SkySettings_Reset();
    SkyState_Reset();
    Camera_Reset();
  }
  void TearDown() override {
    Skybox_Release();
    SkySettings_Reset();
    SkyState_Reset();
    RenderTest::TearDown();
  }
};

TEST_F(SkyTest, TheDefaultSkyIsTheBaseColourHazedTowardsTheHorizon) {
  const SkySettings sky;
  const SkyboxConstants k = Skybox_BuildConstants(sky, Mat44_Identity(), 1000.0f);
  // The distance is the far clip passed in plus 500: 1000 + 500.
  EXPECT_EQ(k.distance, 1500.0f);
  EXPECT_EQ(k.disable2Haze, 1u);
  EXPECT_EQ(k.disableSun, 1u);
  EXPECT_EQ(k.disable2Sun, 1u);
  float c[3];
  const float up[3] = {0.0f, 1.0f, 0.0f};
  Skybox_Shade(k, up, c);
  // Straight up the haze term is 0.00001 (power 1): almost the base colour,
  // then clamped to 31.875.
  EXPECT_NEAR(c[0], 178.5f * 0.00001f, 1e-4f);
  EXPECT_EQ(c[2], kSkyboxColourLimit);
  const float horizon[3] = {1.0f, 0.0f, 0.0f};
  Skybox_Shade(k, horizon, c);
  EXPECT_EQ(c[0], kSkyboxColourLimit) << "haze colour 1 at the horizon";

  // Two suns and the second haze switched on.
  SkySettings lit;
  // These flags are set in a default sky, so the suns and the second haze have to be switched on
  // by hand.
  lit.disableSuns = lit.disableSun2 = lit.disableHaze2 = false;
  // With the base and both haze colours at zero, whatever is left in the result comes from the
  // suns.
  lit.baseColour[0] = lit.baseColour[1] = lit.baseColour[2] = 0.0f;
  lit.hazeColour1[0] = lit.hazeColour1[1] = lit.hazeColour1[2] = 0.0f;
  lit.hazeColour2[0] = lit.hazeColour2[1] = lit.hazeColour2[2] = 0.0f;
  // Sun 1 is pure red and sun 2 pure green, so each can be read from its own channel.
  const float sun1[3] = {10.0f, 0.0f, 0.0f}, sun2[3] = {0.0f, 20.0f, 0.0f};
  std::memcpy(lit.sunColour1, sun1, sizeof sun1);
  std::memcpy(lit.sunColour2, sun2, sizeof sun2);
  lit.sunDirection1[2] = 5.0f;  // normalised by the shader
  lit.sunDirection2[2] = -1.0f;
  const SkyboxConstants s = Skybox_BuildConstants(lit, Mat44_Identity(), 0.0f);
  const float forward[3] = {0.0f, 0.0f, 1.0f};
  Skybox_Shade(s, forward, c);
  EXPECT_NEAR(c[0], 10.0f, 1e-4f) << "looking into sun 1";
  // Sun 2 lies along -z, opposite to the view, and has to add exactly nothing rather than a
  // mirrored glow.
  EXPECT_EQ(c[1], 0.0f) << "sun 2 behind the view";
  const float side[3] = {1.0f, 0.0f, 0.0f};
  Skybox_Shade(s, side, c);
  // At right angles to the sun the base of the power is 0.5, against 1 when looking into it. 0.5
  // to the 98th is about 3e-30, so within this tolerance the check is that the glow has vanished.
  EXPECT_NEAR(c[0], 10.0f * std::pow(0.5f, 98.0f), 1e-6f);
}

TEST_F(SkyTest, TheSettingsBlockOfASkysChunkReplacesTheDefaults) {
  SkyWriterChunk w;
  w.tag = "SKYS";
  w.version = 15;  // no name slots
  SkyWriterSettings v;
  v.baseColour[2] = 3.0f;
  // The writer keeps both colours in one flat array, three floats each, so index 3 is the first
  // component of the second haze colour. In the same way sunColours[5] is read back as
  // sunColour2[2] and sunDirections[3] as sunDirection2[0].
  v.hazeColours[3] = 7.0f;
  v.sunColours[5] = 15.0f;
  // Byte 0 is read back below as disableHaze and byte 2 as mirrorHaze1.
  const uint8_t hazeFlags[4] = {0, 0, 1, 0};
  std::memcpy(v.hazeFlags, hazeFlags, 4);
  v.sunFlags[0] = 0;  // suns on, sun 2 off
  v.sunPowers[1] = 60.0f;
  v.sunDirections[3] = 1.0f;
  SkyWriter_PackSettings(v, w.settings);
  // The handler table is shared, so it is emptied before the handlers go in and again after
  // reading, and no handler stays behind for another test.
  ChunkDispatcher_Reset();
  AssetChunks_InstallHandlers();
  ChunkBuilder b;
  b.FileHeader();
  SkyWriter_Chunk(b, w);
  b.EndMarker();
  const std::vector<uint8_t> bytes = b.Take();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  // The file header has to be consumed first, so that the dispatch loop starts at the first chunk.
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  while (Chunk_Dispatch(&s, -1)) {
  }
  ChunkDispatcher_Reset();
  // Reading the chunk only fills the level's sky state. The settings used for drawing change at
  // the Apply below.
  ASSERT_TRUE(Sky_State()->hasSettings);

  ASSERT_TRUE(SkySettings_Apply(*Sky_State()));
  const SkySettings* sky = Sky_Settings();
  EXPECT_TRUE(sky->enabled);
  EXPECT_EQ(sky->baseColour[2], 3.0f);
  EXPECT_EQ(sky->hazeColour2[0], 7.0f);
  EXPECT_EQ(sky->sunColour2[2], 15.0f);
  EXPECT_FALSE(sky->disableHaze);
  EXPECT_TRUE(sky->mirrorHaze1);
  EXPECT_FALSE(sky->disableSuns);
  EXPECT_TRUE(sky->disableSun2);
  EXPECT_EQ(sky->sunPower2, 60.0f);
  EXPECT_EQ(sky->sunDirection2[0], 1.0f);

  // The level's reset keeps the settings until another block comes.
  SkyState_Reset();
  EXPECT_FALSE(SkySettings_Apply(*Sky_State()));
  EXPECT_EQ(Sky_Settings()->sunPower2, 60.0f);
}

TEST_F(SkyTest, TheSkyMarksStencil4BehindTheSceneAndRestoresTheViewport) {
  Start(320, 180);
  BlendStates_Create();
  Render_SetBlendState(kBlendKeep);  // no index recorded yet
  Skybox_Init();
  Render_SetViewport(0, 0, 320, 180);
  // The clamp is checked on its own here because Skybox_Render puts the viewport back before it
  // returns, which leaves nothing to see afterwards.
  Viewport_ClampFarDepth();
  EXPECT_EQ(RenderBindings_Get()->viewport.minDepth, kViewportFarMinDepth);
  EXPECT_EQ(RenderBindings_Get()->viewport.maxDepth, 1.0f);
  Viewport_Restore();
  Skybox_Render();
  std::vector<gpu::DrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const gpu::DrawRecord& d = draws[0];
  EXPECT_EQ(d.count, 3u);
  EXPECT_EQ(d.stencilRef, 4u);
  ASSERT_NE(d.depthState, nullptr);
  const gpu::DepthStencilDesc& ds = d.depthState->DepthStencil();
  // Together with the depth write mask of 0, the sky passes only where nothing nearer was drawn
  // and leaves the scene's depth as it was.
  EXPECT_EQ(ds.depthFunc, 4u) << "less-equal";
  EXPECT_EQ(ds.depthWriteMask, 0u);
  EXPECT_EQ(ds.stencilEnable, 1);
  // The mask lets only the bit of value 4 change, so the replace operation keeps the other stencil
  // bits of the pixel.
  EXPECT_EQ(ds.stencilWriteMask, 4);
  EXPECT_EQ(ds.front.passOp, 3u) << "replace";
  EXPECT_EQ(ds.front.func, 8u) << "always";
  EXPECT_EQ(d.blend, BlendState_Get(0)->state);
  gpu::Resource* cb = RenderDevice_Get()->context->BoundConstantBuffer(gpu::kStagePixel, kSkyboxConstantSlot);
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(FloatAt(cb->SubresourceMemory(0), 192), Camera_Current()->farClip + 500.0f);
  EXPECT_EQ(FloatAt(cb->SubresourceMemory(0), 72), 76.5f);
  EXPECT_EQ(RenderBindings_Get()->viewport.minDepth, 0.0f) << "viewport restored";

  // Disabled: nothing drawn, the viewport still restored.
  Sky_Settings()->enabled = false;
  Skybox_Render();
  // The record of the first render is still in the list, so a count of 1 means that the second
  // render added none.
  EXPECT_EQ(Draws().size(), 1u);
  EXPECT_EQ(RenderBindings_Get()->viewport.minDepth, 0.0f);
  EXPECT_EQ(RenderBindings_Get()->viewport.width, 320.0f);
}

TEST(SkyMatrix, TheFrustumMatrixIgnoresTheCameraPosition) {
  Mat44 view = Mat44_Identity();
  Mat44 proj = Mat44_Identity();
  proj.m[0][0] = 2.0f;
  proj.m[1][1] = 4.0f;
  Mat44 a, b;
  ASSERT_TRUE(Skybox_FrustumToCamDir(view, proj, &a));
  // Row 3 of the matrix holds the translation, so only the camera's position differs between the
  // two calls.
  view.m[3][0] = 100.0f;
  view.m[3][2] = -7.0f;
  ASSERT_TRUE(Skybox_FrustumToCamDir(view, proj, &b));
  // Compared byte by byte with no tolerance, so the position must not leave even a rounding
  // difference.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  // The result undoes the projection's scales: 1 / 2 for x here and 1 / 4 for y below.
  EXPECT_FLOAT_EQ(a.m[0][0], 0.5f);
  EXPECT_FLOAT_EQ(a.m[1][1], 0.25f);
  // An all-zero view has no inverse, and the function has to report that by returning false.
  Mat44 singular{};
  EXPECT_FALSE(Skybox_FrustumToCamDir(singular, proj, &a));
}

}  // namespace atmosphere_test
