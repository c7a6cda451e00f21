// Whole-screen services on the device stand-in: the fill quad, the back
// buffer read back with its size, the GUI capture target's references and
// the image quad's grey levels, capacity clamp and rectangle.
#include <cstring>
#include <vector>

#include "foundation/memory/heap.h"
#include "foundation/updates/engine_messages.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/draw2d/screen.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/core/textures/texture_table.h"
#include "tools/dds_writer.h"

namespace {

// Adds the blend states, the quad renderer and the blank texture to the device fixture, so that
// the 2D calls have what they draw with.
class ScreenTest : public RenderTest {
 protected:
  void StartScreen(int32_t width = 1280, int32_t height = 720) {
    Start(width, height);
    BlendStates_Create();
    QuadRenderer_Init();
    Texture_CreateBlank();
  }
  void TearDown() override {
    // The capture target and the image quad hold texture references, so they go before the texture
    // table, and the base class ends the device last. This runs for tests that created neither, so
    // both calls have to accept that.
    GuiCaptureTarget_Destroy();
    ImageQuad_ReleaseTexture();
    QuadRenderer_Release();
    BlendStates_Release();
    Texture_ReleaseAll();
    RenderTest::TearDown();
  }
  const QuadVertex* RingAt(uint32_t start) {
    // The cast comes before the addition, so start counts vertices, as the draw record does, and
    // not bytes.
    return reinterpret_cast<const QuadVertex*>(QuadRenderer_Get()->vertexBuffer->buffer->SubresourceMemory(0)) + start;
  }
};

TEST_F(ScreenTest, FillCoversTheRenderAreaInOneOpaqueQuad) {
  StartScreen(640, 360);
  // A blending state is set first so that the check on state 0 below proves the fill chooses the
  // opaque state itself.
  Render_SetBlendState(1);
  Render_FillScreen(0xFF102030u);
  const std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].count, 6u);
  EXPECT_EQ(d[0].blend, BlendState_Get(0)->state);
  const QuadVertex* v = RingAt(d[0].start);
  // Clip space: vertex 0 is the top left corner, vertex 2 the bottom right. Vertex 4 belongs to
  // the second triangle, so the colour is seen to reach that one too.
  EXPECT_FLOAT_EQ(v[0].x, -1.0f);
  EXPECT_FLOAT_EQ(v[0].y, 1.0f);
  EXPECT_FLOAT_EQ(v[2].x, 1.0f);
  EXPECT_FLOAT_EQ(v[2].y, -1.0f);
  EXPECT_EQ(v[4].colour, 0xFF102030u);
}

TEST_F(ScreenTest, ReadBackGivesTheBackBufferWithItsSize) {
  StartScreen(320, 200);
  RenderReadBack none;
  const float colour[4] = {1.0f, 0.0f, 0.5f, 1.0f};
  RenderDevice_Get()->context->ClearRenderTarget(RenderTargets_Get()->swapLinear->view, colour);
  RenderReadBack rb;
  ASSERT_TRUE(Render_ReadBackBuffer(&rb));
  EXPECT_EQ(rb.width, 320u);
  EXPECT_EQ(rb.height, 200u);
  // A row may be padded beyond 320 x 4 = 1280 bytes, so the byte count and the address of a pixel
  // go by the pitch and not by the width.
  EXPECT_GE(rb.pitch, 320u * 4);
  EXPECT_EQ(rb.bytes, rb.pitch * 200u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(rb.pixels) % 16, 0u);
  // The last pixel, row 199 and column 319, shows that the copy reaches the end of the image.
  const uint8_t* last = static_cast<const uint8_t*>(rb.pixels) + rb.pitch * 199 + 319 * 4;
  EXPECT_EQ(last[0], 255);
  EXPECT_EQ(last[1], 0);
  // 0.5 x 255 = 127.5, rounded up. The linear view stores it without an sRGB curve, which would
  // have given about 188.
  EXPECT_EQ(last[2], 128);
  EXPECT_EQ(last[3], 255);
  // The caller owns the pixels; as an aligned block they need the matching free.
  AlignedFree(rb.pixels);
  EXPECT_EQ(none.pixels, nullptr);
  EXPECT_EQ(gpu::ValidationErrors(), 0u);
}

TEST_F(ScreenTest, CaptureTargetSwapsItsTextureInAndBackOut) {
  StartScreen();
  DdsDesc desc;
  desc.width = desc.height = 8;
  const std::vector<uint8_t> image = DdsWriter_Image(desc);
  ASSERT_TRUE(Texture_LoadFromMemory(image.data(), uint32_t(image.size()), 9, 0, "screen", false, false, 0));
  GpuTexture* level = Texture_Base(9);

  EXPECT_FALSE(GuiCaptureTarget_Create(-2, 64, 32));
  ASSERT_TRUE(GuiCaptureTarget_Create(9, 64, 32));
  GuiCaptureTarget* c = GuiCaptureTarget_Get();
  ASSERT_NE(c->texture, nullptr);
  EXPECT_EQ(level->refCount, 2u) << "the table's and the target's";
  // Activating moves the table's reference: the level's texture drops from 2 to 1 and the capture
  // texture rises from 1 to 2. The second call must change nothing, or the counts would no longer
  // come back even on Deactivate.
  c->Activate();
  c->Activate();
  EXPECT_TRUE(c->active);
  EXPECT_EQ(Texture_GetByIndex(9), c->texture);
  EXPECT_EQ(c->texture->refCount, 2u) << "activating twice adds one reference";
  EXPECT_EQ(level->refCount, 1u);
  c->Deactivate();
  EXPECT_EQ(Texture_GetByIndex(9), level);
  EXPECT_EQ(c->texture->refCount, 1u);
  EXPECT_EQ(level->refCount, 2u);

  c->BeginCapture();
  EXPECT_EQ(RenderBindings_Get()->targets[0], c->target);
  // The viewport is the whole 1280 x 720 render area although the target is 64 x 32.
  EXPECT_EQ(RenderBindings_Get()->viewport.width, 1280.0f);
  EXPECT_EQ(RenderBindings_Get()->viewport.height, 720.0f);
  c->EndCapture();
  EXPECT_EQ(RenderBindings_Get()->targets[0], nullptr);

  // An index past the table is never written.
  ASSERT_TRUE(GuiCaptureTarget_Create(3000, 16, 16));
  GuiCaptureTarget_Get()->Activate();
  GuiCaptureTarget_Get()->Deactivate();
  EXPECT_EQ(Texture_GetByIndex(9), level);
  EXPECT_EQ(level->refCount, 1u);
}

TEST_F(ScreenTest, ImageQuadGreysClampAndCover) {
  StartScreen();
  ImageQuad q;
  // Each value v becomes 1 / v x scale + bias, so v = 0 cannot be divided and takes zeroColour
  // instead. The top byte is alpha 200 = 0xC8 in either case.
  q.reciprocal = true;
  q.scale = 64.0f;
  q.bias = 0.0f;
  q.zeroColour = 0x00123456u;
  q.alpha = 200;
  ImageQuad_EnsureTexture(&q, 4, 4);
  ASSERT_NE(ImageQuad_Texture(), nullptr);
  EXPECT_STREQ(ImageQuad_Texture()->resource->Name(), "Textured Quad Init");
  // An 8 x 8 grid into the 4 x 4 texture: only what fits is written.
  std::vector<float> values(64, 1.0f);
  values[0] = 0.0f;
  values[1] = 4.0f;
  values[2] = 0.001f;  // 1000 x 64: white
  ImageQuad_Upload(&q, values.data(), 8, 8);
  const uint32_t* px = reinterpret_cast<const uint32_t*>(ImageQuad_Texture()->resource->SubresourceMemory(0));
  EXPECT_EQ(px[0], 0xC8123456u);
  EXPECT_EQ(px[1], 0xC8101010u) << "1 / 4 x 64 = grey 16";
  EXPECT_EQ(px[2], 0xC8FFFFFFu);
  EXPECT_EQ(gpu::ValidationErrors(), 0u);

  struct Case {
    float v;
    bool invert;
    uint32_t grey;
  };
  // 0.5 x 64 = 32, and inverted 255 - 32 = 223. -1 and 10 would give -64 and 640, which end at the
  // limits 0 and 255, swapped when inverted.
  const Case cases[] = {{0.5f, false, 32}, {-1.0f, false, 0}, {10.0f, false, 255},
                        {0.5f, true, 223}, {-1.0f, true, 255}, {10.0f, true, 0}};
  ImageQuad plain;
  plain.scale = 64.0f;
  for (const Case& c : cases) {
    plain.invert = c.invert;
    EXPECT_EQ(ImageQuad_Grey(plain, c.v), c.grey) << c.v << " " << c.invert;
  }

  q.x = 10;
  q.y = 20;
  q.width = 100;
  q.height = 50;
  q.smooth = 0;
  ImageQuad_Draw(q);
  const std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].count, 6u);
  EXPECT_EQ(d[0].pixelView0, ImageQuad_Texture()->shaderView);
  EXPECT_EQ(d[0].shaders[gpu::kStagePixel], QuadRenderer_Get()->pointShader->shader->Hash());
  EXPECT_EQ(d[0].blend, BlendState_Get(5)->state) << "alpha below 255 blends";
  EXPECT_FALSE(QuadRenderer_Get()->pointSampling);
  const QuadVertex* v = RingAt(d[0].start);
  // Pixels to clip space: x 10 gives 20 / 1280 - 1 = -0.984, and y is flipped. The far corner is
  // 10 + 100 = 110 and 20 + 50 = 70.
  EXPECT_FLOAT_EQ(v[0].x, 10 * 2.0f / 1280 - 1);
  EXPECT_FLOAT_EQ(v[0].y, 1 - 20 * 2.0f / 720);
  EXPECT_FLOAT_EQ(v[2].x, 110 * 2.0f / 1280 - 1);
  EXPECT_FLOAT_EQ(v[2].y, 1 - 70 * 2.0f / 720);
  EXPECT_FLOAT_EQ(v[2].u, 1.0f) << "the 8 columns were cut to the texture's 4";
}
TEST_F(ScreenTest, PlainFrameDrawsItsFillAndLetsTheCaptureGo) {
  // The frame calls of this test take and release the mutex themselves, so the fixture's flag is
  // down before the device starts.
  holdsMutex = false;
  StartScreen(320, 180);
  Render_InitFullscreenPass();
  Fxaa_Init();
  ASSERT_TRUE(GuiCaptureTarget_Create(9, 16, 16));
  // Left active on purpose: the plain frame has to let the capture go by itself.
  GuiCaptureTarget_Get()->Activate();
  ASSERT_TRUE(GuiCaptureTarget_Get()->active);
  RenderSwitches[18] = 1;
  Render_BeginPlainFrame();
  EXPECT_TRUE(RenderFrame_Get()->plainCopy);
  Render_FillScreen(0xFF000000u);
  Render_EndPlainFrame();
  EXPECT_FALSE(RenderMutex_Held());
  EXPECT_FALSE(GuiCaptureTarget_Get()->active);
  bool filled = false;
  // Six vertices tell the fill quad from the full-screen passes, which draw three.
  for (const gpu::DrawRecord& d : Draws(true)) filled = filled || d.count == 6;
  EXPECT_TRUE(filled) << "the fill quad is in the presented frame";
}
TEST_F(ScreenTest, PlainFramesRunThroughTheirNamedMessages) {
  holdsMutex = false;
  StartScreen(320, 180);
  Render_InitFullscreenPass();
  Fxaa_Init();
  // Handlers outlast a test, and a name keeps its first one, so a leftover would make the
  // registration below fail.
  EngineMessageHandlers_Unregister(kRenderMessageBeginPlainFrame);
  EngineMessageHandlers_Unregister(kRenderMessageEndPlainFrame);
  ASSERT_TRUE(Render_RegisterPlainFrameMessages());
  EXPECT_FALSE(Render_RegisterPlainFrameMessages()) << "a name keeps its first handler";
  const uint32_t presented = RenderDevice_Get()->presentedFrames;
  ASSERT_TRUE(EngineMessageHandlers_Send(kRenderMessageBeginPlainFrame));
  EXPECT_TRUE(RenderFrame_Get()->plainCopy);
  EXPECT_TRUE(RenderMutex_HeldHere()) << "the begin message opened a frame";
  ASSERT_TRUE(EngineMessageHandlers_Send(kRenderMessageEndPlainFrame));
  EXPECT_FALSE(RenderMutex_Held());
  EXPECT_EQ(RenderDevice_Get()->presentedFrames, presented + 1);
  EngineMessageHandlers_Unregister(kRenderMessageBeginPlainFrame);
  EngineMessageHandlers_Unregister(kRenderMessageEndPlainFrame);
}
}  // namespace
