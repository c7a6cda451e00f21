// Frames drawn by the software rasteriser through the real quad renderer,
// frame bracket and composite, read back and written as PNG shots.
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_shot.h"
#include "app/command_line.h"
#include "app/engine.h"
#include "foundation/memory/heap.h"
#include "platform/gpu_raster.h"
#include "render/core/draw2d/frame_shot.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/draw2d/screen.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/shader_programs.h"
#include "render/core/tests/render_fixture.h"
#include "render/core/textures/texture_table.h"
#include "tools/font_page_writer.h"

namespace {

uint32_t BigEndian(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A PNG as the shot writes it: signature, chunks with good checksums, and
// the rows after their filter byte.
struct Decoded {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
bool DecodePng(const std::vector<uint8_t>& png, Decoded* out) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (png.size() < 8 || std::memcmp(png.data(), kSig, 8) != 0) return false;
  std::vector<uint8_t> packed;
  size_t at = 8;
  bool ended = false;
  while (at + 12 <= png.size() && !ended) {
    const uint32_t n = BigEndian(&png[at]);
    if (at + 12 + uint64_t(n) > png.size()) return false;
    const uint8_t* type = &png[at + 4];
    if (uint32_t(crc32(0, type, n + 4)) != BigEndian(&png[at + 8 + n])) return false;
    if (!std::memcmp(type, "IHDR", 4)) {
      out->width = BigEndian(type + 4);
      out->height = BigEndian(type + 8);
      if (type[12] != 8 || type[13] != 6) return false;
    } else if (!std::memcmp(type, "IDAT", 4)) {
      packed.insert(packed.end(), type + 4, type + 4 + n);
    } else if (!std::memcmp(type, "IEND", 4)) {
      ended = true;
    }
    at += 12 + n;
  }
  if (!ended || !out->width || !out->height) return false;
  const uint64_t row = uint64_t(out->width) * 4 + 1;
  std::vector<uint8_t> raw(size_t(row * out->height));
  uLongf size = uLongf(raw.size());
  if (uncompress(raw.data(), &size, packed.data(), uLong(packed.size())) != Z_OK || size != raw.size()) return false;
  out->rgba.clear();
  for (uint32_t y = 0; y < out->height; ++y) {
    if (raw[size_t(y * row)] != 0) return false;
    out->rgba.insert(out->rgba.end(), raw.begin() + long(y * row + 1), raw.begin() + long((y + 1) * row));
  }
  return true;
}

class FrameShotTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    holdsMutex = false;
    RenderShaders_RegisterPrograms();
    gpu::Raster_Enable(true);
  }
  void TearDown() override {
    gpu::Raster_Enable(false);
    QuadRenderer_Release();
    BlendStates_Release();
    Texture_ReleaseAll();
    Render_ReleaseFullscreenPass();
    RenderTest::TearDown();
  }
  void StartFrames(int32_t width, int32_t height) {
    Start(width, height);
    Render_InitFullscreenPass();
    BlendStates_Create();
    QuadRenderer_Init();
    Texture_CreateBlank();
  }
  static const uint8_t* At(const RenderReadBack& rb, uint32_t x, uint32_t y) {
    return static_cast<const uint8_t*>(rb.pixels) + uint64_t(y) * rb.pitch + x * 4;
  }
};

TEST_F(FrameShotTest, FillAndQuadsReachTheBackBufferThroughTheComposite) {
  StartFrames(64, 32);
  Render_BeginFrame();
  Render_FillScreen(0xFF204080u);
  // Half-transparent white over the left half (blend 1), an opaque red
  // square, and the same square with its corners counter-clockwise, culled.
  QuadRenderer_AddQuad(RenderQuad_Rect(0, 0, 32, 32, 0x80FFFFFFu, -1, 1));
  QuadRenderer_AddQuad(RenderQuad_Rect(40, 4, 48, 12, 0xFFFF0000u, -1, 0));
  RenderQuad backwards = RenderQuad_Rect(40, 20, 48, 28, 0xFF00FF00u, -1, 0);
  std::swap(backwards.x[1], backwards.x[3]);
  std::swap(backwards.y[1], backwards.y[3]);
  QuadRenderer_AddQuad(backwards);
  QuadRenderer_Flush();
  Render_EndFrame();
  RenderReadBack rb;
  ASSERT_TRUE(Render_ReadBackBuffer(&rb));
  ASSERT_EQ(rb.width, 64u);
  ASSERT_EQ(rb.height, 32u);
  struct Probe {
    uint32_t x, y;
    uint8_t r, g, b;
  };
  const Probe probes[] = {
      {60, 30, 0x20, 0x40, 0x80},  // the fill, unchanged by the sRGB round trip
      {10, 10, 0x90, 0xA0, 0xC0},  // half white over the fill
      {44, 8, 0xFF, 0x00, 0x00},   // the red square
      {44, 24, 0x20, 0x40, 0x80},  // the culled square leaves the fill
  };
  for (const Probe& p : probes) {
    const uint8_t* px = At(rb, p.x, p.y);
    EXPECT_NEAR(px[0], p.r, 1) << p.x << "," << p.y;
    EXPECT_NEAR(px[1], p.g, 1) << p.x << "," << p.y;
    EXPECT_NEAR(px[2], p.b, 1) << p.x << "," << p.y;
  }
  AlignedFree(rb.pixels);
  EXPECT_EQ(gpu::ValidationErrors(), 0u);
}

TEST_F(FrameShotTest, PngHoldsTheImageOpaqueAndRefusesEmptyOrHugeSizes) {
  std::vector<uint8_t> pixels(3 * 2 * 4 + 8);  // pitch 16 for 3 pixels
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
  std::vector<uint8_t> png;
  ASSERT_TRUE(RenderShot_EncodePng(pixels.data(), 3, 2, 16, &png));
  Decoded d;
  ASSERT_TRUE(DecodePng(png, &d));
  EXPECT_EQ(d.width, 3u);
  EXPECT_EQ(d.height, 2u);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x) {
      for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(d.rgba[(y * 3 + x) * 4 + k], pixels[y * 16 + x * 4 + k]);
      EXPECT_EQ(d.rgba[(y * 3 + x) * 4 + 3], 0xFF);
    }
  EXPECT_FALSE(RenderShot_EncodePng(pixels.data(), 0, 2, 16, &png));
  EXPECT_FALSE(RenderShot_EncodePng(pixels.data(), 3, 0, 16, &png));
  EXPECT_FALSE(RenderShot_EncodePng(pixels.data(), 16385, 1, 16385 * 4, &png));
  EXPECT_FALSE(RenderShot_EncodePng(pixels.data(), 5, 2, 16, &png));  // rows shorter than the width
  EXPECT_TRUE(png.empty());
}

TEST_F(FrameShotTest, AShotIsTheBackBufferAtItsSize) {
  StartFrames(48, 20);
  Render_BeginFrame();
  Render_FillScreen(0xFFFFFFFFu);
  Render_EndFrame();
  const std::string path = roots.UserRoot() + "/frame.png";
  ASSERT_TRUE(RenderShot_Write(path.c_str()));
  const std::string bytes = TestRoots::ReadFile(path);
  const std::vector<uint8_t> png(bytes.begin(), bytes.end());
  Decoded d;
  ASSERT_TRUE(DecodePng(png, &d));
  EXPECT_EQ(d.width, 48u);
  EXPECT_EQ(d.height, 20u);
  EXPECT_EQ(d.rgba[(10 * 48 + 30) * 4], 0xFF);
}
TEST_F(FrameShotTest, AShotThatCannotBeWrittenFailsTheRun) {
  StartFrames(8, 4);
  Render_BeginFrame();
  Render_FillScreen(0xFFFFFFFFu);
  Render_EndFrame();
  const std::string folder = roots.UserRoot() + "/gone";
  std::filesystem::create_directories(folder);
  const std::string option = "-shot=" + folder + "/frame.png";
  const char* argv[] = {option.c_str()};
  CmdLine_Free();
  ASSERT_TRUE(CmdLine_ParseArgs(1, argv));
  ASSERT_TRUE(AppShot_ReadOption());
  // While the game runs the folder becomes a plain file: nothing can be
  // written beneath it.
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(TestRoots::WriteFile(folder, "x", 1));
  App_SetExitCode(0);
  RenderShot_WriteIfAsked();
  EXPECT_EQ(App_ExitCode(), 1);
  App_SetExitCode(-3);  // an earlier failure's code stands
  RenderShot_WriteIfAsked();
  EXPECT_EQ(App_ExitCode(), -3);
  App_SetExitCode(0);
  const char* none[] = {"-frames=1"};
  CmdLine_Free();
  ASSERT_TRUE(CmdLine_ParseArgs(1, none));
  EXPECT_TRUE(AppShot_ReadOption());  // no shot asked for any more
  CmdLine_Free();
}

// The font page of the sample data, drawn one texel to a pixel: the dots of
// 'H' show as two stems and a bar, and the cell's margin stays clear.
TEST_F(FrameShotTest, TheFontPageImageHoldsLegibleGlyphs) {
  StartFrames(32, 32);
  const std::vector<uint8_t> image = FontPageWriter_AsciiImage();
  ASSERT_TRUE(Texture_LoadFromMemory(image.data(), uint32_t(image.size()), 5, 0, "Fonts\\page.dds", false, false, 0));
  const uint32_t cell = 'H' - 0x20;
  const float u0 = float(cell % 16 * kFontPageCell) / kFontPageWidth, v0 = float(cell / 16 * kFontPageCell) / kFontPageHeight;
  RenderQuad q = RenderQuad_Rect(0, 0, 16, 16, 0xFFFFFFFFu, 5, 1);
  for (int k = 0; k < 4; ++k) {
    q.u[k] = u0 + (q.u[k] > 0.5f ? float(kFontPageCell) / kFontPageWidth : 0.0f);
    q.v[k] = v0 + (q.v[k] > 0.5f ? float(kFontPageCell) / kFontPageHeight : 0.0f);
  }
  Render_BeginFrame();
  Render_FillScreen(0xFF000000u);
  QuadRenderer_AddQuad(q);
  QuadRenderer_Flush();
  Render_EndFrame();
  RenderReadBack rb;
  ASSERT_TRUE(Render_ReadBackBuffer(&rb));
  struct Probe {
    uint32_t x, y;
    bool lit;
  };
  // Dot (column, row) covers pixels 1 + 2 column and 1 + 2 row.
  const Probe probes[] = {
      {0, 0, false},  {1, 1, true},   {2, 13, true},  // left stem, top to bottom
      {9, 1, true},   {10, 14, true},                 // right stem
      {5, 1, false},  {5, 4, false},                  // between the stems above the bar
      {5, 7, true},   {3, 8, true},                   // the bar
      {5, 12, false}, {15, 15, false},                // below the bar, the margin
  };
  for (const Probe& p : probes) {
    const uint8_t* px = At(rb, p.x, p.y);
    EXPECT_EQ(px[0] > 0x80, p.lit) << p.x << ", " << p.y;
  }
  AlignedFree(rb.pixels);
}
}  // namespace
