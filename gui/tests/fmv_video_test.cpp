// Movie pictures drawn by the software rasteriser: the planes from the
// decoder, the YUV program's colours, the quad fitted with the aspect kept,
// and planes that follow a picture changing size.
#include <string>
#include <vector>

#include "foundation/memory/heap.h"
#include "gui/movies/fmv_video.h"
#include "gui/movies/ivf_reader.h"
#include "platform/gpu_raster.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/draw2d/screen.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/shader_programs.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/core/textures/texture_table.h"
#include "tools/ivf_writer.h"

namespace {
// A test calls StartFrames before DrawBars, since SetUp starts no device. The reader belongs to
// the fixture from SetUp to TearDown, while the pixels in rb are freed by the test that read them.
class FmvVideoTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    holdsMutex = false;
    // Counted before the programs are registered, so that TearDown's comparison sees only the
    // clashes this test adds.
    clashes = gpu::Raster_ProgramClashes();
    RenderShaders_RegisterPrograms();
    FmvVideo_RegisterPrograms();
    gpu::Raster_Enable(true);
    reader = IvfReader_Create();
  }
  void TearDown() override {
    IvfReader_Destroy(reader);
    EXPECT_EQ(gpu::Raster_ProgramClashes(), clashes) << "the movie programs' numbers are taken";
    gpu::Raster_Enable(false);
    gpu::Raster_SetVertexProgram(kFmvProgramVs, nullptr);
    gpu::Raster_SetPixelProgram(kFmvProgramPs, nullptr);
    // The planes are released under the render mutex, as they are made and filled under it in the
    // tests.
    RenderMutex_Lock();
    FmvVideo_Release();
    RenderMutex_Unlock();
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
  // Decodes the first frame of a colour-bar movie and draws it.
  void DrawBars(uint32_t width, uint32_t height) {
    const std::vector<uint8_t> file = IvfWriter_BarsFile(width, height, 1, 25, 1);
    ASSERT_TRUE(roots.WriteGameFile("FMV/Bars.ivf", file.data(), file.size()));
    IvfReader_Open(reader, "FMV\\Bars.ivf");
    ASSERT_TRUE(IvfReader_ReadFrame(reader));
    RenderMutex_Lock();
    // The planes must have the decoded picture's size before the upload copies into them.
    FmvVideo_EnsurePlanes(reader->image.width, reader->image.height, reader->image.width, reader->image.height);
    FmvVideo_UploadPlanes(reader);
    // The draw below is called with the mutex given back.
    RenderMutex_Unlock();
    FmvVideo_DrawFrame(nullptr, "FMV\\Bars", 0.0f);
    ASSERT_TRUE(Render_ReadBackBuffer(&rb));
  }
  const uint8_t* At(uint32_t x, uint32_t y) const {
    // Four bytes a pixel, with rows pitch bytes apart. The row offset is computed in 64 bits so
    // that it cannot wrap at 32.
    return static_cast<const uint8_t*>(rb.pixels) + uint64_t(y) * rb.pitch + x * 4;
  }
  void ExpectColour(uint32_t x, uint32_t y, const uint8_t rgb[3], int tolerance) const {
    const uint8_t* px = At(x, y);
    // Compares the first three bytes of the pixel; the fourth is ignored.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(px[k], rgb[k], tolerance) << x << "," << y << " channel " << k;
  }
  IvfReader* reader = nullptr;
  RenderReadBack rb;
  uint32_t clashes = 0;
};

const uint8_t kBlack[3] = {0, 0, 0};

// A 320x180 picture across 1024 pixels is 1024 * 180 / 320 = 576 high, which leaves (768 - 576) /
// 2 = 96 above and below: rows 96 to 672.
TEST_F(FmvVideoTest, WideMovieOnFourThreeShowsTheBarsBetweenBlackBands) {
  StartFrames(1024, 768);
  DrawBars(320, 180);
  const FmvVideoView v = FmvVideo_View();
  EXPECT_FLOAT_EQ(v.x0, 0.0f);
  EXPECT_FLOAT_EQ(v.y0, 96.0f);
  EXPECT_FLOAT_EQ(v.x1, 1024.0f);
  EXPECT_FLOAT_EQ(v.y1, 672.0f);
  for (uint32_t bar = 0; bar < 8; ++bar) {
    uint8_t rgb[3];
    IvfWriter_BarColour(bar, rgb);
    // Eight bars share 1024 pixels, so each is 128 wide and +64 samples its middle, away from the
    // blended edges.
    ExpectColour(bar * 128 + 64, 300, rgb, 8);
  }
  ExpectColour(512, 90, kBlack, 2);
  ExpectColour(512, 680, kBlack, 2);
  AlignedFree(rb.pixels);
  EXPECT_EQ(gpu::ValidationErrors(), 0u);
}

// A 160x120 picture at full height is 1080 * 4 / 3 = 1440 wide, so the side bands take (1920 -
// 1440) / 2 = 240 pixels each.
TEST_F(FmvVideoTest, FourThreeMovieOnWideScreenIsPillarboxed) {
  StartFrames(1920, 1080);
  DrawBars(160, 120);
  const FmvVideoView v = FmvVideo_View();
  EXPECT_FLOAT_EQ(v.x0, 240.0f);
  EXPECT_FLOAT_EQ(v.x1, 1680.0f);
  EXPECT_FLOAT_EQ(v.y0, 0.0f);
  EXPECT_FLOAT_EQ(v.y1, 1080.0f);
  ExpectColour(200, 540, kBlack, 2);
  ExpectColour(1720, 540, kBlack, 2);
  uint8_t first[3], last[3];
  IvfWriter_BarColour(0, first);
  IvfWriter_BarColour(6, last);
  ExpectColour(240 + 90, 540, first, 8);
  // Bars are 1440 / 8 = 180 wide here; bar 6 starts at 240 + 1080 = 1320 and its middle is 1410.
  ExpectColour(240 + 6 * 180 + 90, 540, last, 8);
  AlignedFree(rb.pixels);
}

TEST_F(FmvVideoTest, PlanesHalveOddSizesAndFollowASizeChange) {
  StartFrames(320, 240);
  std::vector<IvfFrame> frames = IvfWriter_EncodeBars(641, 97, 1, 25);
  const std::vector<IvfFrame> smaller = IvfWriter_EncodeBars(64, 36, 1, 25);
  const std::vector<IvfFrame> bigger = IvfWriter_EncodeBars(800, 450, 1, 25);
  frames.insert(frames.end(), smaller.begin(), smaller.end());
  frames.insert(frames.end(), bigger.begin(), bigger.end());
  // The header names one size for all three frames, so the later sizes can come only from the
  // decoded pictures.
  const std::vector<uint8_t> file = IvfWriter_File(IvfWriter_Header(25, 1, 641, 97, 3), frames);
  ASSERT_TRUE(roots.WriteGameFile("FMV/Sizes.ivf", file.data(), file.size()));
  IvfReader_Open(reader, "FMV\\Sizes.ivf");
  // Each row is the first plane's width and height and the second plane's width. Halves round
  // down: 641 gives 320, and 97 gives 48.
  const uint32_t expected[3][3] = {{641, 97, 320}, {64, 36, 32}, {800, 450, 400}};
  for (const auto& e : expected) {
    ASSERT_TRUE(IvfReader_ReadFrame(reader));
    RenderMutex_Lock();
    FmvVideo_EnsurePlanes(reader->image.width, reader->image.height, reader->image.width, reader->image.height);
    // The copy stays inside the planes (the sanitizer build checks it).
    FmvVideo_UploadPlanes(reader);
    RenderMutex_Unlock();
    const FmvVideoView v = FmvVideo_View();
    ASSERT_NE(v.planes[0], nullptr);
    EXPECT_EQ(v.planes[0]->width, e[0]);
    EXPECT_EQ(v.planes[0]->height, e[1]);
    // Width is checked on one small plane and height on the other, so both are covered.
    EXPECT_EQ(v.planes[1]->width, e[2]);
    EXPECT_EQ(v.planes[2]->height, e[1] >> 1);
  }
}
}  // namespace
