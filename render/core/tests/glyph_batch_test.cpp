// The line renderer and the glyph batch on the device stand-in: the line
// buffers' rotation and the empty flush, glyph batches split by count,
// style changes and same-value settings, the distance-field constants and
// pixel snapping.
#include <cstring>
#include <vector>

#include "render/core/draw2d/glyph_batch.h"
#include "render/core/draw2d/line_renderer.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/shader_programs.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/core/textures/texture_table.h"

namespace {
// The bytes are copied into a float, not read through a cast pointer, so the read depends on
// neither alignment nor aliasing rules.
float FloatOf(const uint8_t* b, uint32_t offset) {
  float f;
  std::memcpy(&f, b + offset, 4);
  return f;
}

class GlyphBatchTest : public RenderTest {
 protected:
  // Each test calls this itself as its first step. The device has to exist before the blend
  // states, the two renderers, the blank texture and the text styles can be made on it.
  void StartText() {
    Start(1280, 720);
    BlendStates_Create();
    QuadRenderer_Init();
    LineRenderer_Init();
    Texture_CreateBlank();
    TextStyles_Create();
  }
  // Glyphs still queued are ended first, while the styles, shaders and buffers they draw with
  // exist. The styles, renderers and blend states then go in the reverse of their creation, and
  // the device goes last with the base class.
  void TearDown() override {
    GlyphBatch_End();
    TextStyles_Release();
    LineRenderer_Release();
    QuadRenderer_Release();
    BlendStates_Release();
    Texture_ReleaseAll();
    RenderTest::TearDown();
  }
  // The same glyph is added every time, so a split between draws can come only from the style
  // passed in or from the number queued.
  static void Glyph(TextStyle* s) { GlyphBatch_AddGlyph(s, 10, 20, 8, 12, 0, 0, 0.25f, 0.5f, 0xFFFFFFFFu); }
};

TEST_F(GlyphBatchTest, LineBuffersRotateAndAnEmptyFlushBindsNothing) {
  StartText();
  LineRenderer* l = LineRenderer_Get();
  gpu::Context* c = RenderDevice_Get()->context;
  const uint32_t topologyBefore = c->Topology();
  LineRenderer_Flush();
  EXPECT_EQ(Draws().size(), 0u);
  EXPECT_EQ(c->Topology(), topologyBefore) << "nothing queued: no state changed";

  const float a[3] = {0, 0, 0}, b[3] = {100, 50, 0};
  // Five flushes run over four buffers, so `current` reads 0, 1, 2, 3, 0 before each flush and 1
  // after the last. Only the third line (flush 2) sets the final argument, which marks buffer 2
  // for the check of its vertices below.
  for (uint32_t flush = 0; flush < 5; ++flush) {
    EXPECT_EQ(l->current, flush % 4) << flush;
    ASSERT_TRUE(LineRenderer_AddLine(a, b, 0xFF00FF00u, flush == 2));
    LineRenderer_Flush();
  }
  EXPECT_EQ(l->current, 1u) << "the fifth flush used buffer 0 again";
  const std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), 5u);
  // Each flush draws one line, two vertices, from the start of its own buffer. A start other than
  // 0 would mean that lines were being appended to a buffer already drawn.
  for (const gpu::DrawRecord& r : d) {
    EXPECT_EQ(r.count, 2u);
    EXPECT_EQ(r.start, 0u);
    EXPECT_EQ(r.topology, uint32_t(gpu::kTopologyLineList));
    EXPECT_EQ(r.blend, BlendState_Get(1)->state);
  }
  // The fifth flush reused buffer 0, so buffer 2 still holds what flush 2 wrote: vertex 0 is `a`
  // and vertex 1 is `b`, hence the x of 100.
  const LineVertex* v =
      reinterpret_cast<const LineVertex*>(l->buffers[2]->buffer->SubresourceMemory(0));
  EXPECT_EQ(v[1].x, 100.0f);
  EXPECT_EQ(v[1].world, 1u);
  EXPECT_EQ(v[0].colour, 0xFF00FF00u);

  // A full buffer refuses further lines until it is flushed.
  for (uint32_t i = 0; i < kLineBufferVertices / 2; ++i) ASSERT_TRUE(LineRenderer_AddLine(a, b, 0, false));
  EXPECT_FALSE(LineRenderer_AddLine(a, b, 0, false));
  LineRenderer_Flush();
  // The refused line left nothing behind: the draw covers exactly the full buffer, not two
  // vertices more.
  EXPECT_EQ(Draws().back().count, kLineBufferVertices);
  EXPECT_EQ(gpu::ValidationErrors(), 0u);
}

TEST_F(GlyphBatchTest, GlyphsOfOneStyleGoOutTogetherUpTo1024) {
  StartText();
  TextStylePlain* plain = TextStyles_Plain();
  // Each glyph is two triangles, six vertices. The full batch is therefore 1024 * 6 = 6144
  // vertices, and the one glyph left over draws its 6 only when the batch is ended.
  for (int i = 0; i < 1025; ++i) Glyph(plain);
  std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), 1u) << "the 1,025th glyph flushed the first 1,024";
  EXPECT_EQ(d[0].count, 1024u * 6);
  GlyphBatch_End();
  // `d` is a copy of the records, so it must be fetched again after anything that may draw.
  d = Draws();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1].count, 6u);
  EXPECT_EQ(GlyphBatch_Get()->active, nullptr);
  EXPECT_EQ(d[0].shaders[gpu::kStagePixel], QuadRenderer_Get()->untexturedShader->shader->Hash());

  // The glyph's corners and texture coordinates.
  GlyphQuad q;
  // On the 1280 x 720 target, x 640 and y 360 are the centre, clip position 0, 0. The right edge
  // is 704 / 1280 * 2 - 1 = 0.1 and the bottom edge is 1 - 396 / 720 * 2 = -0.1, with y pointing
  // up. The texture arguments are a corner and a size, so the far corner is 0.5 + 0.125 = 0.625
  // across and 0.25 + 0.5 = 0.75 down.
  GlyphQuad_Set(&q, 640, 360, 64, 36, 0.5f, 0.25f, 0.125f, 0.5f, 0x80FF0000u);
  const float wantX[6] = {0, 0.1f, 0.1f, 0.1f, 0, 0}, wantY[6] = {0, 0, -0.1f, -0.1f, -0.1f, 0};
  const float wantU[6] = {0.5f, 0.625f, 0.625f, 0.625f, 0.5f, 0.5f}, wantV[6] = {0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 0.25f};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(q.vertices[i].x, wantX[i], 1e-6f) << i;
    EXPECT_NEAR(q.vertices[i].y, wantY[i], 1e-6f) << i;
    EXPECT_FLOAT_EQ(q.vertices[i].u, wantU[i]) << i;
    EXPECT_FLOAT_EQ(q.vertices[i].v, wantV[i]) << i;
    EXPECT_EQ(q.vertices[i].colour, 0x80FF0000u) << i;
  }
}

TEST_F(GlyphBatchTest, OnlyRealStyleChangesFlush) {
  StartText();
  TextStylePlain* plain = TextStyles_Plain();
  TextStyleDistanceField* df = TextStyles_DistanceField();
  Glyph(plain);
  // Setting a value the style already has must leave `dirty` at 0. Otherwise the next glyph would
  // split the batch for nothing.
  plain->SetBlend(plain->blend);  // the value it has
  plain->SetTexture(-1);
  EXPECT_EQ(plain->dirty, 0);
  Glyph(plain);
  EXPECT_EQ(Draws().size(), 0u);
  plain->SetBlend(5);
  EXPECT_EQ(plain->dirty, 1);
  Glyph(plain);
  std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), 1u) << "the two glyphs under the old blend";
  EXPECT_EQ(d[0].count, 12u);

  // Plain to distance field: the glyphs, then the quads and lines queued
  // in between, all go out before the new style binds.
  QuadRenderer_AddQuad(RenderQuad_Rect(0, 0, 4, 4, 0xFFFFFFFFu, -1, 1));
  const float a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
  ASSERT_TRUE(LineRenderer_AddLine(a, b, 0, false));
  Glyph(df);
  d = Draws();
  // Draw 0 is the earlier pair of glyphs, and draws 1 to 3 are what the style switch pushed out.
  // The distance-field glyph itself is still queued, and becomes draw 4 only at the end call.
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[1].count, 6u);  // the glyph under blend 5
  EXPECT_EQ(d[2].count, 6u);  // the quad
  EXPECT_EQ(d[3].count, 2u);  // the line
  GlyphBatch_End();
  d = Draws();
  ASSERT_EQ(d.size(), 5u);
  EXPECT_EQ(d[4].shaders[gpu::kStagePixel], TextStyles_DistanceFieldShader()->shader->Hash());
}

TEST_F(GlyphBatchTest, DistanceFieldConstantsFillOnlyEnabledEffects) {
  StartText();
  TextStyleDistanceField* df = TextStyles_DistanceField();
  const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 0.5f};
  df->SetTexture(-1, 256, 128);
  df->SetOutline(1, 0.05f, red);
  // The glow gets a real range and colour while its switch is 0, so zeros in the buffer show that
  // the switch, not missing values, kept them out.
  df->SetOuterGlow(0, 0.2f, 0.4f, blue);
  df->SetAntiAlias(1, 0.25f);
  df->SetInner(0.75f, 0.45f);
  Glyph(df);
  GlyphBatch_End();
  const std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), 1u);
  // The buffer stays bound after the draw, so its contents can be read back from the slot the
  // pixel shader used.
  gpu::Resource* cb = RenderDevice_Get()->context->BoundConstantBuffer(gpu::kStagePixel, 1);
  ASSERT_EQ(cb, TextStyles_DistanceFieldConstants()->buffer);
  const uint8_t* c = cb->SubresourceMemory(0);
  EXPECT_EQ(FloatOf(c, 0), 1.0f);
  EXPECT_EQ(FloatOf(c, 12), 1.0f);
  EXPECT_EQ(FloatOf(c, 16), 0.0f) << "glow is off: its colour is not filled";
  EXPECT_EQ(FloatOf(c, 32), 256.0f);
  EXPECT_EQ(FloatOf(c, 36), 128.0f);
  EXPECT_EQ(FloatOf(c, 40), 0.0f);
  EXPECT_EQ(FloatOf(c, 48), 0.05f);
  EXPECT_EQ(FloatOf(c, 52), 0.25f);
  EXPECT_EQ(FloatOf(c, 56), 0.75f);
  EXPECT_EQ(FloatOf(c, 60), 0.45f);
  // The switches are integers, so they are copied out as such and not through FloatOf. The third,
  // at byte 72, is the glow's, the only effect left off.
  uint32_t flags[3];
  std::memcpy(flags, c + 64, 12);
  EXPECT_EQ(flags[0], 1u);
  EXPECT_EQ(flags[1], 1u);
  EXPECT_EQ(flags[2], 0u);
  // The switches end at byte 76, and a constant buffer's size must be a multiple of 16, hence 80.
  EXPECT_EQ(cb->Buffer().byteWidth, 80u);
}

TEST_F(GlyphBatchTest, SnapRoundsHalvesAwayFromZero) {
  struct Case {
    float in, snapped;
  };
  // The ties tell this rounding from its neighbours: rounding to even would turn 2.5 into 2, and
  // adding a half and flooring would turn -2.5 into -2. The sign of the last zero is not checked,
  // since -0 equals 0 in the comparison.
  const Case cases[] = {{0.5f, 1.0f}, {-0.5f, -1.0f}, {1.49f, 1.0f}, {2.5f, 3.0f}, {-2.5f, -3.0f}, {-0.4f, -0.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(Text_SnapToPixel(c.in, true), c.snapped) << c.in;
    EXPECT_EQ(Text_SnapToPixel(c.in, false), c.in) << c.in;
  }
}
}  // namespace

// ---- the distance-field shading the rasteriser runs for the text style ----

namespace {
TEST(DistanceFieldShading, OutlineGlowAndCoverageAtChosenDistances) {
  // Tolerance 0.5, outline half thickness 0.015 in black, glow from 0.3 to
  // 0.5 in red; anti-aliasing by a footprint of 0 unless a case gives one.
  DistanceFieldConstants base{};
  base.outline[3] = 1.0f;
  base.glow[0] = 1.0f, base.glow[3] = 1.0f;
  base.glowMin = 0.3f, base.glowMax = 0.5f;
  base.halfThickness = 0.015f;
  base.antiAlias = 1.0f;
  base.innerAlpha = 1.0f;
  base.tolerance = 0.5f;
  struct Case {
    const char* what;
    uint32_t outline, antiAlias, glow;
    float d, footprint;
    float out[4];
  };
  // Every expected alpha includes the vertex alpha of 0.8. The outline band runs from 0.485 to
  // 0.515, so 0.49 is in it and 0.48 is past it. At 0.4 the glow is (0.4 - 0.3) / 0.2 = 0.5 up its
  // ramp, which gives alpha 0.5 * 0.8 = 0.4, and its red is scaled to 0.8 as well.
  const Case cases[] = {
      {"inside the edge: the vertex colour", 0, 0, 0, 0.6f, 0, {0.2f, 0.4f, 0.6f, 0.8f}},
      {"outside the edge: transparent", 0, 0, 0, 0.4f, 0, {0.2f, 0.4f, 0.6f, 0.0f}},
      {"in the outline band: the outline colour", 1, 0, 0, 0.49f, 0, {0, 0, 0, 0.8f}},
      {"past the outline: transparent", 1, 0, 0, 0.48f, 0, {0, 0, 0, 0.0f}},
      {"well inside with an outline: the vertex colour", 1, 0, 0, 0.6f, 0, {0.2f, 0.4f, 0.6f, 0.8f}},
      {"the glow halfway up its ramp", 0, 0, 1, 0.4f, 0, {0.8f, 0, 0, 0.4f}},
      {"the glow under the body", 0, 0, 1, 0.6f, 0, {0.2f, 0.4f, 0.6f, 0.8f}},
      {"anti-aliased at the edge: half covered", 0, 1, 0, 0.5f, 0.1f, {0.2f, 0.4f, 0.6f, 0.4f}},
  };
  const float colour[4] = {0.2f, 0.4f, 0.6f, 0.8f};
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so no switch carries over from the case before.
    DistanceFieldConstants k = base;
    k.outlineOn = c.outline, k.antiAliasOn = c.antiAlias, k.glowOn = c.glow;
    float out[4];
    DistanceField_Shade(k, c.d, c.footprint, colour, out);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-4f) << c.what << " channel " << i;
  }
}
}  // namespace
