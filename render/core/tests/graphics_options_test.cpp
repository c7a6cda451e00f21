// The graphics options through their console names, their apply rules and
// the video-memory test of the display options page.
#include <string>
#include <vector>

#include "app/console.h"
#include "foundation/text/utf8.h"
#include "game/flow/services/frontend_service.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/options/graphics_options.h"
#include "render/core/tests/render_fixture.h"

namespace {
// The context must point to a std::vector<std::string>, as the cast checks nothing. The
// converter's return value is taken as the byte count, so the string does not depend on a
// terminator in the buffer.
void Capture(const char16_t* line, void* context) {
  char out[512];
  const uint32_t n = Wide_ToUtf8(line, out, sizeof out);
  static_cast<std::vector<std::string>*>(context)->push_back(std::string(out, n));
}

// The console starts after the render fixture and stops before it, so the options are registered
// afresh for each test. A test that needs a device calls Start itself.
class GraphicsOptionsTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    holdsMutex = false;
    Console_Init();
    Render_RegisterGraphicsOptions();
  }
  void TearDown() override {
    Console_Shutdown();
    RenderTest::TearDown();
  }
  struct Run {
    bool ok = false;
    std::vector<std::string> lines;
  };
  static Run Exec(const char16_t* line) {
    Run r;
    // Starts at 0, so a command that writes no result counts as failed.
    uint8_t result = 0;
    Console_Execute(line, 0, 0, &result, &Capture, kConsoleSourceProgram, &r.lines);
    r.ok = result != 0;
    return r;
  }
};

TEST_F(GraphicsOptionsTest, MaxAnisotropyClampsAndRemakesTheSamplersOnlyOnAChange) {
  Start();
  struct Case {
    const char16_t* line;
    uint32_t stored;
    bool remade;
  };
  // The order matters, as each line runs on the value the one before left: 0 is raised to 1, 20 is
  // lowered to 16, and the second 8 finds 8 already stored.
  const Case cases[] = {
      {u"Render.GraphicsOptions.MaxAnisotropy 0", 1, true},
      {u"Render.GraphicsOptions.MaxAnisotropy 20", 16, true},
      {u"Render.GraphicsOptions.MaxAnisotropy 8", 8, true},
      {u"Render.GraphicsOptions.MaxAnisotropy 8", 8, false},
  };
  for (const Case& c : cases) {
    // A remake shows as a different pointer in the slot; the old one is only compared, not read
    // through.
    GpuSamplerState* before = RenderFrame_Get()->samplers[4];
    EXPECT_TRUE(Exec(c.line).ok);
    EXPECT_EQ(GraphicsOptions_Get()->maxAnisotropy, c.stored);
    EXPECT_EQ(RenderFrame_Get()->samplers[4] != before, c.remade);
    EXPECT_EQ(RenderFrame_Get()->samplers[4]->state->Sampler().maxAnisotropy, c.stored);
  }
  EXPECT_EQ(Exec(u"Render.GraphicsOptions.MaxAnisotropy").lines, std::vector<std::string>{"Max anisotropy: 8"});
}

TEST_F(GraphicsOptionsTest, BrightnessSetsTheOutputGamma) {
  struct Case {
    float brightness, gamma;
  };
  EXPECT_EQ(GraphicsOptions_Get()->gamma, 1.0f);
  // The pairs lie on gamma = 1.3 - 0.6 x brightness, with brightness held to 0..1: 0.25 gives 1.3
  // - 0.15 = 1.15, and -1 counts as 0 and gives 1.3. The last case leaves 0.5 for the check after
  // the loop.
  for (const Case c : {Case{0.25f, 1.15f}, Case{-1.0f, 1.3f}, Case{2.0f, 0.7f}, Case{0.5f, 1.0f}}) {
    Render_SetBrightness(c.brightness);
    EXPECT_NEAR(GraphicsOptions_Get()->gamma, c.gamma, 1e-6f) << c.brightness;
  }
  Render_SetBrightness(0.5005f);  // below 0.001: ignored
  EXPECT_EQ(GraphicsOptions_Get()->brightness, 0.5f);
  // This name takes a brightness, not a gamma: 0.25 ends as 1.15, as it does through the setter.
  EXPECT_TRUE(Exec(u"Render.GraphicsOptions.Gamma 0.25").ok);
  EXPECT_NEAR(GraphicsOptions_Get()->gamma, 1.15f, 1e-6f);
}

TEST_F(GraphicsOptionsTest, OutOfRangeChoicesPrintTheirRangeAndChangeNothing) {
  Start(1280, 720);
  struct Case {
    const char16_t* line;
    const char* message;
  };
  // Each value is one past the top of the range its message prints.
  const Case cases[] = {
      {u"Render.GraphicsOptions.SuperSampling 3", "Invalid supersampling setting. Must be in range 0-2."},
      {u"Render.GraphicsOptions.MaxTextureSize 4", "Invalid texture detail setting. Must be in range 0-3."},
      {u"Render.GraphicsOptions.ShadowDetail 6", "Invalid shadow detail setting. Must be in range 0-5."},
      {u"Render.GraphicsOptions.AADetail 4", "Invalid FXAA quality setting. Must be in range 0-3."},
  };
  for (const Case& c : cases) {
    const Run r = Exec(c.line);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.lines, std::vector<std::string>{c.message});
  }
  EXPECT_EQ(RenderDevice_Get()->supersampling, 1.0f);
  EXPECT_EQ(GraphicsOptions_Get()->textureDetail, 3);
  EXPECT_EQ(GraphicsOptions_Get()->shadowDetail, 3);
  EXPECT_EQ(GraphicsOptions_Get()->fxaaQuality, 2);

  EXPECT_EQ(Exec(u"Render.GraphicsOptions.SuperSampling 2").ok, true);
  // The factor reaches the render targets at once: 2 x 1280 = 2560.
  EXPECT_EQ(RenderTargets_Get()->mainBackBuffer->width, 2560u);
  EXPECT_EQ(Exec(u"Render.GraphicsOptions.SuperSampling").lines, std::vector<std::string>{"Supersampling: Ultra"});
  EXPECT_EQ(Exec(u"Render.GraphicsOptions.AADetail 3").lines, std::vector<std::string>{"FXAA quality: High"});
  EXPECT_EQ(Exec(u"Render.GraphicsOptions.MaxTextureSize 1").lines,
            std::vector<std::string>{"Texture detail: Medium (512)"});
  // Choosing a texture detail also sets the streaming budget, in bytes.
  EXPECT_EQ(GraphicsOptions_Get()->streamingBudget, 512u * 1048576u);
}

TEST_F(GraphicsOptionsTest, StreamingMemoryAndVSyncAnswerTheirQueries) {
  EXPECT_EQ(Exec(u"Render.GraphicsOptions.SetStreamingTextureMemory 768").lines,
            std::vector<std::string>{"Texture Memory: 768 MB"});
  EXPECT_EQ(Exec(u"Render.GraphicsOptions.SetStreamingTextureMemory").lines,
            std::vector<std::string>{"Texture Memory: 768 MB"});
  // More megabytes than the 32-bit budget holds stay within it.
  Exec(u"Render.GraphicsOptions.SetStreamingTextureMemory 5000");
  // 4096 MB would be exactly 2^32 bytes and wrap to 0, so 4095 MB is the largest whole number of
  // megabytes the field can hold.
  EXPECT_EQ(GraphicsOptions_Get()->streamingBudget, 4095u * 1048576u);
  EXPECT_EQ(Exec(u"Render.GraphicsOptions.UseVSync 0").ok, true);
  EXPECT_EQ(Exec(u"Render.GraphicsOptions.UseVSync").lines, std::vector<std::string>{"V-sync: off"});
  bool ok = false;
  EXPECT_TRUE(Console_SetVariableFromText(u"Render.GraphicsOptions.ShadowFiltering", u"4", &ok));
  EXPECT_EQ(GraphicsOptions_Get()->shadowFiltering, 4);
}

class PendingChoices final : public FrontEndService {
 public:
  bool DisplayOptions_Pending(DisplayOptionsPending* out) override {
    *out = DisplayOptionsPending{2, 3, 3, 1920, 1080};
    return true;
  }
};

TEST_F(GraphicsOptionsTest, TheVideoMemoryTestWeighsThePendingChoices) {
  // Setting 2 doubles both sides, so 1920 x 1080 becomes 8,294,400 pixels. The 1,638,400 is a
  // fixed part: it remains below, where the resolution is 0 x 0.
  const uint64_t need = (8294400ull + 1638400ull) * 96ull + 2048ull * 1048576ull + 600ull * 1048576ull;
  EXPECT_EQ(Render_VideoMemoryNeed(2, 3, 3, 1920, 1080), need);
  EXPECT_EQ(Render_VideoMemoryNeed(0, 0, 0, 0, 0), 1638400ull * 96ull + 350ull * 1048576ull);
  PendingChoices pending;
  FrontEndService_Install(&pending);
  // Set before Start, so that the device comes up with this size; later the adapter's field is
  // changed directly.
  gpu::TestSetAdapterMemory(need + 1);
  Start();
  EXPECT_TRUE(Render_FitsVideoMemory());
  // The comparison is strict: memory equal to the need does not fit, while one byte more did.
  RenderDevice_Get()->adapter.dedicatedVideoMemory = need;
  EXPECT_FALSE(Render_FitsVideoMemory());
  // The service is a local object, so it is taken out before it goes out of scope.
  FrontEndService_Install(nullptr);
}
}  // namespace
