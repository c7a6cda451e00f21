/*
 * Keeps one GraphicsOptions instance that the console, the display settings and the renderer reach
 * through GraphicsOptions_Get. Commands check their argument where a wrong one would otherwise
 * pass, then hand it to a setter; the setters store the value, work out the fields that depend on
 * it and pass on changes that need GPU objects remade. The supersampling factor is the exception:
 * it lives in the render device, so it is read from there and not from the options. Console
 * variables write straight into the instance and run no setter. The memory estimate at the end
 * starts from the same state, with the front end's pending choices laid over it.
 */
#include "render/core/options/graphics_options.h"

#include <cmath>

#include "animation/services/camera_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "game/flow/services/frontend_service.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"

namespace {
GraphicsOptions g_options;

// 64 bits wide, so products and sums built from it do not wrap at 4 GiB.
constexpr uint64_t kMiB = 1048576u;
// Streaming budget by texture detail level 0-3; the top two levels share 1024 MiB.
constexpr uint32_t kTextureBudgetMiB[4] = {256, 512, 1024, 1024};
const char* const kTextureNames[4] = {"Low (256)", "Medium (512)", "High (1024)", "Ultra"};
const char* const kShadowNames[6] = {"Off", "Very Low (256)", "Low (512)", "Medium (1024)", "High (2048)",
                                     "Ultra (4096)"};
const char* const kFxaaNames[4] = {"Off", "Low", "Medium", "High"};

// Shared pattern of the commands: help comes first, a missing argument prints the current state,
// and the comma expression prints and then returns true. False is returned only for a rejected
// value.
bool GammaCommand(float value, bool noArgument, bool help) {
  if (help) return Console_PrintfNarrow("Controls gamma setting."), true;
  if (noArgument) return Console_PrintfNarrow("Gamma: %f", double(g_options.brightness)), true;
  Render_SetBrightness(value);
  return true;
}
bool LodCommand(float value, bool noArgument, bool help) {
  if (help) return Console_PrintfNarrow("Controls LOD setting."), true;
  if (noArgument) return Console_PrintfNarrow("LOD: %f", double(g_options.lodMultiplier)), true;
  g_options.lodMultiplier = value;
  return true;
}
bool SuperSamplingCommand(uint32_t value, bool noArgument, bool help) {
  if (help) return Console_PrintfNarrow("Controls SuperSampling setting."), true;
  if (noArgument) {
    Console_PrintfNarrow("Supersampling: %s", GraphicsOptions_SupersamplingName(RenderDevice_Get()->supersampling));
    return true;
  }
  // Checked here because GraphicsOptions_SupersamplingFactor turns any unknown index into 1.0, so
  // a typed 5 would silently switch supersampling off.
  if (value > 2) {
    Console_PrintfNarrow("Invalid supersampling setting. Must be in range 0-%u.", 2u);
    return false;
  }
  Render_SetSupersampling(GraphicsOptions_SupersamplingFactor(value));
  return true;
}
bool TextureSizeCommand(uint32_t value, bool noArgument, bool help) {
  if (help) return Console_PrintfNarrow("Controls maximum texture size."), true;
  if (!noArgument) {
    if (value > 3) {
      Console_PrintfNarrow("Invalid texture detail setting. Must be in range 0-%u.", 3u);
      return false;
    }
    Render_SetTextureDetail(int32_t(value));
  }
  // Reached with and without an argument, so a change is confirmed with the level actually stored.
  Console_PrintfNarrow("Texture detail: %s", GraphicsOptions_TextureDetailName(g_options.textureDetail));
  return true;
}
bool TextureMemoryCommand(uint32_t value, bool noArgument, bool help) {
  if (help) return Console_PrintfNarrow("Sets the streaming texture limit in megabytes."), true;
  // The budget is a 32-bit byte count: megabytes that do not fit are held
  // at the largest whole megabyte count that does.
  if (!noArgument) Render_SetStreamingTextureMemory(value >= 4096u ? 4095u * uint32_t(kMiB) : value * uint32_t(kMiB));
  // Dividing by kMiB gives a 64-bit result; the cast makes it the int that %d reads.
  Console_PrintfNarrow("Texture Memory: %d MB", int32_t(g_options.streamingBudget / kMiB));
  return true;
}
// Needs no range check, since the setter clamps: 0 is stored as 1 and 40 as 16.
bool AnisotropyCommand(uint32_t value, bool noArgument, bool help) {
  if (help) return Console_PrintfNarrow("Controls anisotropic filtering."), true;
  if (noArgument) return Console_PrintfNarrow("Max anisotropy: %u", g_options.maxAnisotropy), true;
  Render_SetMaxAnisotropy(value);
  return true;
}
bool ShadowDetailCommand(uint32_t value, bool noArgument, bool help) {
  if (help) return Console_PrintfNarrow("Controls shadow detail."), true;
  if (noArgument) {
    Console_PrintfNarrow("Shadow detail: %s", GraphicsOptions_ShadowDetailName(g_options.shadowDetail));
    return true;
  }
  if (value > 5) {
    Console_PrintfNarrow("Invalid shadow detail setting. Must be in range 0-%u.", 5u);
    return false;
  }
  Render_SetShadowDetail(int32_t(value));
  return true;
}
bool AaCommand(uint32_t value, bool noArgument, bool help) {
  if (help) return Console_PrintfNarrow("Controls FXAA quality."), true;
  if (!noArgument) {
    if (value > 3) {
      Console_PrintfNarrow("Invalid FXAA quality setting. Must be in range 0-%u.", 3u);
      return false;
    }
    Render_SetAntiAliasing(int32_t(value));
  }
  Console_PrintfNarrow("FXAA quality: %s", GraphicsOptions_FxaaName(g_options.fxaaQuality));
  return true;
}
bool VSyncCommand(bool value, bool noArgument, bool help) {
  if (help) return Console_PrintfNarrow("Controls v-sync."), true;
  if (noArgument) return Console_PrintfNarrow("V-sync: %s", g_options.vsync ? "on" : "off"), true;
  g_options.vsync = value;
  return true;
}
}  // namespace

GraphicsOptions* GraphicsOptions_Get() { return &g_options; }
// Assigns in place, so the field addresses given to the console stay valid. No setter runs:
// samplers and shadow maps are not remade, and the device's supersampling factor stays as it was.
void GraphicsOptions_Reset() { g_options = GraphicsOptions(); }

float GraphicsOptions_SupersamplingFactor(uint32_t index) {
  return index == 1 ? 1.5f : index == 2 ? 2.0f : 1.0f;
}
const char* GraphicsOptions_SupersamplingName(float factor) {
  return factor >= 2.0f ? "Ultra" : factor >= 1.5f ? "High" : "Off";
}
// A level outside the table gives an empty string, so callers can still print it with %s.
const char* GraphicsOptions_TextureDetailName(int32_t level) {
  return level >= 0 && level <= 3 ? kTextureNames[level] : "";
}
const char* GraphicsOptions_ShadowDetailName(int32_t level) {
  return level >= 0 && level <= 5 ? kShadowNames[level] : "";
}
const char* GraphicsOptions_FxaaName(int32_t level) { return level >= 0 && level <= 3 ? kFxaaNames[level] : ""; }

void Render_RegisterGraphicsOptions() {
  ConsoleScope scope(6);
  // The variables keep pointers into g_options, which has static storage and so outlives every
  // console access.
  Console_RegisterVariable(u"Render.GraphicsOptions.SyncToGPU", kConsoleVarBool, ConsoleVarDesc_Bool(&g_options.syncToGpu));
  Console_RegisterVariable(u"Render.GraphicsOptions.UseMotionBlur", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_options.motionBlur));
  Console_RegisterVariable(u"Render.GraphicsOptions.UseParallaxMapping", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_options.parallaxMapping));
  Console_RegisterVariable(u"Render.GraphicsOptions.UseSSAO", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_options.ambientOcclusion));
  Console_RegisterVariable(u"Render.GraphicsOptions.UseComputeShaders", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_options.computeShaders));
  Console_RegisterVariable(u"Render.GraphicsOptions.ShadowFiltering", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_options.shadowFiltering, 0, 4));
  struct FloatCmd {
    const char16_t* name;
    ConsoleFloatArgFn fn;
  };
  static const FloatCmd kFloats[] = {{u"Render.GraphicsOptions.Gamma", &GammaCommand},
                                     {u"Render.GraphicsOptions.LODMultiplier", &LodCommand}};
  // Each command is allocated here and handed to the registry; nothing in this function frees it.
  for (const FloatCmd& c : kFloats)
    Console_RegisterNewCommand(c.name, ConsoleCommand_InitFloatArg(new ConsoleCommand, c.name, c.fn));
  struct UIntCmd {
    const char16_t* name;
    ConsoleUIntArgFn fn;
  };
  static const UIntCmd kUInts[] = {
      {u"Render.GraphicsOptions.SuperSampling", &SuperSamplingCommand},
      {u"Render.GraphicsOptions.MaxTextureSize", &TextureSizeCommand},
      {u"Render.GraphicsOptions.SetStreamingTextureMemory", &TextureMemoryCommand},
      {u"Render.GraphicsOptions.MaxAnisotropy", &AnisotropyCommand},
      {u"Render.GraphicsOptions.ShadowDetail", &ShadowDetailCommand},
      {u"Render.GraphicsOptions.AADetail", &AaCommand},
  };
  for (const UIntCmd& c : kUInts)
    Console_RegisterNewCommand(c.name, ConsoleCommand_InitUIntArg(new ConsoleCommand, c.name, c.fn));
  Console_RegisterNewCommand(u"Render.GraphicsOptions.UseVSync",
                             ConsoleCommand_InitBoolArg(new ConsoleCommand, u"Render.GraphicsOptions.UseVSync",
                                                        &VSyncCommand));
  ConsoleScope_Pop(&scope);
}

// Changes under 0.001 are ignored. The stored brightness is not clamped, only the gamma derived
// from it: it falls linearly from 1.3 at 0 to 0.7 at 1, so 0.75 gives 0.25 * 1.3 + 0.75 * 0.7 =
// 0.85.
void Render_SetBrightness(float b) {
  if (std::fabs(g_options.brightness - b) < 0.001f) return;
  g_options.brightness = b;
  if (b <= 0.0f) g_options.gamma = 1.3f;
  else if (b >= 1.0f) g_options.gamma = 0.7f;
  else g_options.gamma = (1.0f - b) * 1.3f + b * 0.7f;
}

void Render_SetStreamingTextureMemory(uint32_t bytes) {
  if (bytes == g_options.streamingBudget) return;
  g_options.streamingBudget = bytes;
}

// An invalid level changes nothing. A valid one also replaces the streaming budget, even when the
// level is the same, so a budget set by hand lasts only until the next call.
void Render_SetTextureDetail(int32_t level) {
  if (level < 0 || level > 3) return;
  g_options.textureDetail = level;
  Render_SetStreamingTextureMemory(uint32_t(kTextureBudgetMiB[level] * kMiB));
}

void Render_SetShadowDetail(int32_t level) {
  if (level == g_options.shadowDetail) return;
  g_options.shadowDetail = level;
  // The shadow maps are the scene renderer's: it remakes them under the
  // render mutex, since loader threads use the context inside it.
  RenderMutex_Lock();
  SceneService_Get()->Shadows_SetDetail(level);
  RenderMutex_Unlock();
  // Level 0 is the off setting; any other level turns shadows on.
  g_options.shadowsOn = level != 0;
}

// The raw value is always kept, but fxaaQuality follows only for 0-3: passing -1 stores -1 and
// leaves the previous quality.
void Render_SetAntiAliasing(int32_t value) {
  g_options.antiAliasing = value;
  if (value >= 0 && value <= 3) g_options.fxaaQuality = value;
}

void Render_SetMaxAnisotropy(uint32_t value) {
  if (value == g_options.maxAnisotropy) return;
  if (value < 2) value = 1;
  if (value > 15) value = 16;
  // Tested again after clamping: a request for 20 while 16 is set passes the first test, becomes
  // 16 and must not remake the samplers.
  if (value == g_options.maxAnisotropy) return;
  g_options.maxAnisotropy = value;
  Render_SetDefaultSamplers();
}

// Estimates bytes as 96 per pixel plus texture and shadow amounts. For indices 0, 2, 3 at
// 1920x1080: (2073600 + 1638400) * 96 = 356352000, plus 1024 MiB and 600 MiB, gives 2059239424.
uint64_t Render_VideoMemoryNeed(int32_t s, int32_t t, int32_t d, int32_t w, int32_t h) {
  // The factor applies to area, so it is the square of the per-axis scale: 1.5 gives 2.25 and 2.0
  // gives 4.
  const double factor = s == 1 ? 2.25 : s == 2 ? 4.0 : 1.0;
  // Negative sizes count as 0, which leaves the fixed 1638400 pixels, or 150 MiB.
  const double px = double(w > 0 ? w : 0) * double(h > 0 ? h : 0) * factor;
  const uint64_t pixels = uint64_t(px);
  const uint64_t texture = (t == 0 ? 250u : t == 1 ? 500u : t == 2 ? 1024u : 2048u) * kMiB;
  const uint64_t shadow = (d == 1 ? 300u : d == 2 ? 400u : d == 3 ? 600u : 100u) * kMiB;
  return (pixels + 1638400u) * 96u + texture + shadow;
}

bool Render_FitsVideoMemory() {
  const RenderDevice* rd = RenderDevice_Get();
  DisplayOptionsPending p;
  // Turns the device's factor back into the 0-2 index that the estimate takes.
  p.supersamplingIndex = rd->supersampling >= 2.0f ? 2 : rd->supersampling >= 1.5f ? 1 : 0;
  p.textureDetail = g_options.textureDetail;
  p.shadowDetail = g_options.shadowDetail;
  p.width = rd->backBufferWidth;
  p.height = rd->backBufferHeight;
  // The struct is filled with the current state first, so a field this call leaves alone keeps the
  // setting in use.
  FrontEndService_Get()->DisplayOptions_Pending(&p);
  const uint64_t need = Render_VideoMemoryNeed(p.supersamplingIndex, p.textureDetail, p.shadowDetail, p.width, p.height);
  // Strictly less: a need equal to the adapter's dedicated memory does not fit.
  return need < rd->adapter.dedicatedVideoMemory;
}
