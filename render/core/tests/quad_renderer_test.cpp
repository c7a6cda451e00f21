// The quad renderer and blend table on the device stand-in: what one batch
// draws, when batches split, the vertex ring, the vertices themselves, the
// shaders and targets a flush picks and the blend index that binds nothing.
#include <cstring>
#include <vector>

#include "app/input/pointer.h"
#include "render/core/draw2d/pointer_quads.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/core/textures/texture_table.h"
#include "tools/dds_writer.h"

namespace {
// Queues quads, flushes them and compares what reached the device: draw records, vertex memory,
// and the batch the renderer still holds. A quad becomes two triangles of six vertices, so the
// expected counts are multiples of six. The renderer is shared global state, which is why the
// fixture creates its objects after the device starts and releases them before the base fixture
// shuts the device down. Shaders are compared by hash, with 0 for a missing one.
uint64_t QuadShaderHash(GpuShader* s) { return s && s->shader ? s->shader->Hash() : 0; }

class QuadRendererTest : public RenderTest {
 protected:
  // The device must be running before the blend states, the quad renderer and the blank texture
  // can be created on it.
  void StartQuads(int32_t width = 1280, int32_t height = 720) {
    Start(width, height);
    BlendStates_Create();
    QuadRenderer_Init();
    Texture_CreateBlank();
  }
  // Both switches are cleared so they can't change the shader or target in a later test. The base
  // TearDown comes last because it shuts the device down and expects no live objects.
  void TearDown() override {
    QuadRenderer_Get()->pointSampling = false;
    QuadRenderer_Get()->guiDrawing = false;
    QuadRenderer_Release();
    BlendStates_Release();
    Texture_ReleaseAll();
    RenderTest::TearDown();
  }
  // Texture -1 means untextured. Two default quads share texture and blend, so they can join one
  // batch.
  static RenderQuad Quad(int32_t texture = -1, int32_t blend = 1) {
    return RenderQuad_Rect(0, 0, 64, 32, 0xFF336699u, texture, blend);
  }
  // Points at the start of the buffer, so it shows the latest batch only if that batch was written
  // at vertex 0, as the first flush is.
  const QuadVertex* Ring() {
    return reinterpret_cast<const QuadVertex*>(QuadRenderer_Get()->vertexBuffer->buffer->SubresourceMemory(0));
  }
};

TEST_F(QuadRendererTest, BatchesSplitOnTextureBlendAndRoom) {
  StartQuads();
  struct Case {
    const char* what;
    std::vector<RenderQuad> quads;
    std::vector<uint32_t> counts;
  };
  // Each count is one expected draw. The last case needs three draws: going back to texture 0
  // doesn't rejoin the first batch, since that would change the drawing order.
  const Case cases[] = {
      {"two equal quads: one draw", {Quad(), Quad()}, {12}},
      {"a texture change", {Quad(-1), Quad(0)}, {6, 6}},
      {"a blend change", {Quad(-1, 1), Quad(-1, 5)}, {6, 6}},
      {"back to the first texture", {Quad(0), Quad(1), Quad(0)}, {6, 6, 6}},
  };
  for (const Case& c : cases) {
    // Draw records pile up over the frame, so each case looks only at those added after this
    // point.
    const size_t before = Draws().size();
    for (const RenderQuad& q : c.quads) QuadRenderer_AddQuad(q);
    QuadRenderer_Flush();
    const std::vector<gpu::DrawRecord> d = Draws();
    ASSERT_EQ(d.size() - before, c.counts.size()) << c.what;
    for (size_t i = 0; i < c.counts.size(); ++i) EXPECT_EQ(d[before + i].count, c.counts[i]) << c.what;
  }
  QuadRenderer_Flush();  // empty: nothing drawn
  EXPECT_EQ(gpu::ValidationErrors(), 0u);
}

TEST_F(QuadRendererTest, FullBatchFlushesBeforeTheNextQuadAndTheRingDiscards) {
  StartQuads();
  // 4,096 quads of six vertices fill the batch with 24,576 vertices; one more forces the flush and
  // then waits alone in the new batch.
  for (int i = 0; i < 4097; ++i) QuadRenderer_AddQuad(Quad());
  std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), 1u) << "the 4,097th quad flushes the first 4,096";
  EXPECT_EQ(d[0].count, kQuadBatchVertices);
  EXPECT_EQ(d[0].start, 0u);
  QuadRenderer_Flush();
  d = Draws();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1].count, 6u);
  EXPECT_EQ(d[1].start, 0u) << "the ring was past 4,096: it restarts";
  // A batch past the 4,096-vertex ring restarts it at 0 every time.
  for (int round = 0; round < 2; ++round) {
    // 700 quads make 4,200 vertices, just over the ring's 4,096, so the batch can't be appended
    // behind earlier data.
    for (int i = 0; i < 700; ++i) QuadRenderer_AddQuad(Quad());
    QuadRenderer_Flush();
    EXPECT_EQ(Draws().back().start, 0u) << round;
    EXPECT_EQ(Draws().back().count, 4200u) << round;
  }
  // Small batches start over once, then append behind each other.
  for (uint32_t want : {0u, 6u, 12u}) {
    // The 4,200-vertex batches left the position past the ring's end, so the first small quad
    // starts at 0; each later one starts six vertices further on.
    QuadRenderer_AddQuad(Quad());
    QuadRenderer_Flush();
    EXPECT_EQ(Draws().back().start, want);
  }
  EXPECT_EQ(gpu::ValidationErrors(), 0u);
}

TEST_F(QuadRendererTest, VerticesAreClipSpaceCornersWithTheirColours) {
  StartQuads(200, 100);
  RenderQuad q{};
  const float xs[4] = {0, 200, 150, 50}, ys[4] = {0, 0, 100, 50};
  const uint32_t colours[4] = {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u};
  for (int i = 0; i < 4; ++i) {
    q.x[i] = xs[i];
    q.y[i] = ys[i];
    // The coordinates differ per corner, so a vertex copied from the wrong corner is noticed.
    q.u[i] = float(i);
    q.v[i] = float(i) * 10;
    q.colour[i] = colours[i];
  }
  q.texture = -1;
  q.blend = 1;
  q.perVertexColour = 1;
  QuadRenderer_AddQuad(q);
  // The second quad differs only in its colour mode. It joins the same batch and fills vertices 6
  // to 11, all with corner 0's colour.
  q.perVertexColour = 0;
  QuadRenderer_AddQuad(q);
  QuadRenderer_Flush();
  const QuadVertex* v = Ring();
  // Triangles 0-1-2 and 2-3-0 share the diagonal between corners 0 and 2.
  const int corners[6] = {0, 1, 2, 2, 3, 0};
  // On a 200 x 100 screen, x = 150 becomes 150 * 2 / 200 - 1 = 0.5 and y = 50 becomes 1 - 50 * 2 /
  // 100 = 0. Y is flipped, because clip space points up.
  const float clipX[4] = {-1, 1, 0.5f, -0.5f}, clipY[4] = {1, 1, -1, 0};
  for (int i = 0; i < 6; ++i) {
    const int k = corners[i];
    EXPECT_FLOAT_EQ(v[i].x, clipX[k]) << i;
    EXPECT_FLOAT_EQ(v[i].y, clipY[k]) << i;
    EXPECT_FLOAT_EQ(v[i].u, float(k)) << i;
    EXPECT_FLOAT_EQ(v[i].v, float(k) * 10) << i;
    EXPECT_EQ(v[i].colour, colours[k]) << i;
    EXPECT_EQ(v[6 + i].colour, colours[0]) << "one colour for all six";
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&v[0].colour);
  EXPECT_EQ(bytes[0], 0x44);  // blue first
  EXPECT_EQ(bytes[3], 0x11);  // alpha last
}

TEST_F(QuadRendererTest, FlushPicksShaderTextureAndTarget) {
  StartQuads();
  QuadRenderer* qr = QuadRenderer_Get();
  DdsDesc desc;
  desc.width = desc.height = 8;
  const std::vector<uint8_t> image = DdsWriter_Image(desc);
  ASSERT_TRUE(Texture_LoadFromMemory(image.data(), uint32_t(image.size()), 4, 0, "t", false, false, 0));
  // Binds the sRGB target first, so the test can tell that a flush switches to the linear view and
  // then restores what was bound.
  Render_SetRenderTarget(Render_GetFinalTarget(), nullptr);

  QuadRenderer_AddQuad(Quad(-1));
  QuadRenderer_Flush();
  QuadRenderer_AddQuad(Quad(4));
  QuadRenderer_Flush();
  // The switches belong to the renderer, not to a quad, so each batch is flushed before the next
  // switch changes.
  qr->pointSampling = true;
  QuadRenderer_AddQuad(Quad(5));  // nothing loaded: the blank
  QuadRenderer_Flush();
  qr->pointSampling = false;
  qr->guiDrawing = true;
  QuadRenderer_AddQuad(Quad(-1));
  QuadRenderer_Flush();
  const std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].shaders[gpu::kStagePixel], QuadShaderHash(qr->untexturedShader));
  EXPECT_EQ(d[1].shaders[gpu::kStagePixel], QuadShaderHash(qr->texturedShader));
  EXPECT_EQ(d[1].pixelView0, Texture_Base(4)->shaderView);
  EXPECT_EQ(d[2].shaders[gpu::kStagePixel], QuadShaderHash(qr->pointShader));
  EXPECT_EQ(d[2].pixelView0, Texture_Blank()->shaderView);
  EXPECT_EQ(d[0].target0, Render_GetFinalLinearTarget()->view) << "quads land unconverted";
  EXPECT_EQ(d[3].target0, Render_GetFinalTarget()->view) << "the GUI draws through the sRGB view";
  EXPECT_EQ(RenderBindings_Get()->targets[0], Render_GetFinalTarget()) << "the targets come back";
  for (const gpu::DrawRecord& r : d) EXPECT_EQ(r.topology, uint32_t(gpu::kTopologyTriangleList));
}

TEST_F(QuadRendererTest, BlendTenRecordsTheIndexAndBindsNothing) {
  StartQuads();
  EXPECT_EQ(RenderFrame_Get()->blendIndex, 0);
  // Gives the device a known state to hold, so the first draw can show that the keep index didn't
  // replace it.
  Render_SetBlendState(3);
  Render_SetBlendState(kBlendKeep);
  EXPECT_EQ(RenderFrame_Get()->blendIndex, kBlendKeep);
  QuadRenderer_AddQuad(Quad(-1, kBlendKeep));
  // A different blend index splits the batch: the first quad draws with state 3 still bound, the
  // second with state 12.
  QuadRenderer_AddQuad(Quad(-1, 12));
  QuadRenderer_Flush();
  const std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].blend, BlendState_Get(3)->state) << "blend 10 left the device state alone";
  EXPECT_EQ(d[1].blend, BlendState_Get(12)->state);
  EXPECT_EQ(RenderFrame_Get()->blendIndex, 12);

  // Rows whose factors the device must see as written.
  const gpu::BlendTargetDesc& min = BlendState_Get(12)->state->Blend().targets[0];
  EXPECT_EQ(min.op, 4u);
  EXPECT_EQ(min.src, 2u);
  const gpu::BlendTargetDesc& mult = BlendState_Get(2)->state->Blend().targets[0];
  EXPECT_EQ(mult.enable, 1);
  EXPECT_EQ(mult.dest, 4u);       // inverse source colour
  EXPECT_EQ(mult.destAlpha, 6u);  // inverse source alpha
  EXPECT_EQ(BlendState_Get(0)->state->Blend().targets[0].enable, 0);
  EXPECT_EQ(BlendState_Get(17), nullptr);
}

TEST_F(QuadRendererTest, UnmappableBufferSkipsTheDraw) {
  StartQuads();
  gpu::Mapped m{};
  gpu::Resource* vb = QuadRenderer_Get()->vertexBuffer->buffer;
  // The test keeps the buffer mapped, so the renderer's own map during the flush fails.
  ASSERT_GE(RenderDevice_Get()->context->Map(vb, 0, gpu::kMapWriteDiscard, &m), 0);
  QuadRenderer_AddQuad(Quad());
  QuadRenderer_Flush();
  EXPECT_EQ(Draws().size(), 0u) << "no draw of stale vertices";
  RenderDevice_Get()->context->Unmap(vb, 0);
  QuadRenderer_AddQuad(Quad());
  QuadRenderer_Flush();
  EXPECT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].count, 6u) << "the failed batch is dropped, not drawn twice";
}
}  // namespace

// ---- the game pointer's quads ----

namespace {
// The pointer's quads carry a texture handle where render quads carry an index. The test covers
// the conversion both ways, then the queued quad.
TEST_F(QuadRendererTest, ThePointersImageQueuesOneAlphaQuadWithItsTextureIndex) {
  StartQuads(100, 100);
  EXPECT_EQ(TextureHandle_ToIndex(TextureHandle_FromIndex(0)), 0);
  EXPECT_EQ(TextureHandle_ToIndex(TextureHandle_FromIndex(2047)), 2047);
  EXPECT_EQ(TextureHandle_FromIndex(-1), nullptr);
  // Valid indices run from 0 to 2047; both neighbours give null instead of a pointer outside the
  // cells.
  EXPECT_EQ(TextureHandle_FromIndex(2048), nullptr);
  int other = 0;
  EXPECT_EQ(TextureHandle_ToIndex(&other), -1);  // not one of the cells
  EXPECT_EQ(TextureHandle_ToIndex(nullptr), -1);

  PointerQuads_Install();
  PointerQuad p{};
  const float xs[4] = {10, 42, 42, 10}, ys[4] = {20, 20, 52, 52};
  for (int i = 0; i < 4; ++i) p.x[i] = xs[i], p.y[i] = ys[i], p.u[i] = float(i & 1), p.v[i] = float(i >> 1);
  p.colour = 0xFFFFFFFFu;
  // Null converts to -1, which a render quad takes as untextured. The quad must be dropped, or a
  // plain coloured rectangle would appear in place of the image.
  p.texture = nullptr;  // the image's texture was not found: nothing drawn
  PointerServices_Get().QuadRenderer_AddQuad(p);
  EXPECT_EQ(QuadRenderer_Get()->batchCount, 0u);
  p.texture = TextureHandle_FromIndex(7);
  PointerServices_Get().QuadRenderer_AddQuad(p);
  PointerServices_Install(nullptr);
  // Nothing has been flushed, so the quad is still in the staging array and can be checked there.
  const QuadRenderer* q = QuadRenderer_Get();
  EXPECT_EQ(q->batchCount, 6u);
  EXPECT_EQ(q->batchTexture, 7);
  EXPECT_EQ(q->batchBlend, 1);
  // On a 100 x 100 screen, x = 10 gives -0.8 and y = 52 gives -0.04. Staging entries 0 and 2 are
  // corners 0 and 2.
  EXPECT_FLOAT_EQ(q->staging[0].x, 10 * 2.0f / 100 - 1);  // top left
  EXPECT_FLOAT_EQ(q->staging[2].y, 1 - 52 * 2.0f / 100);  // bottom right
  EXPECT_EQ(q->staging[4].colour, 0xFFFFFFFFu);
  // Drops the queued quad, so it isn't left in the shared renderer when the test ends.
  QuadRenderer_ResetBatch();
}
}  // namespace
