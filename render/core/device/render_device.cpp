/*
 * Creates the D3D11 device, context and swap chain behind one global record, keeps the monitor's
 * display modes, resizes the back buffers and tears everything down again. Start-up runs
 * Render_Init, then Render_StartDevice, then Render_CreateDevice; the modules that Render_Init
 * starts afterwards rely on the device being there. A resolution change passes through
 * Render_ResizeSwapChain, which picks a mode when full screen, rebuilds the targets and, if the
 * size really changed, runs Render_AfterSizeChange. Work on the context happens under the render
 * mutex, which the same thread may take twice, so the lock has to nest. Shutdown releases what
 * depends on the device first and the device last.
 */
#include "render/core/device/render_device.h"

#include "animation/services/camera_service.h"
#include "app/command_line.h"
#include "app/console.h"
#include "app/engine.h"
#include "app/window.h"
#include "foundation/memory/heap.h"
#include "foundation/text/text_format.h"
#include "foundation/view/view_rect.h"
#include "game/cameras/view/camera.h"
#include "game/flow/services/gui_service.h"
#include "platform/sys.h"
#include "render/core/device/render_modules.h"
#include "render/core/draw2d/frame_shot.h"
#include "render/core/draw2d/glyph_batch.h"
#include "render/core/draw2d/screen.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/shader_programs.h"
#include "render/core/options/graphics_options.h"
#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/textures/texture_table.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_post_passes.h"

// Hybrid-graphics drivers read these two exported values and run the
// process on the discrete GPU.
extern "C" {
// The driver looks these up by name in the executable, so both need C linkage, default visibility
// and exactly this spelling.
__attribute__((visibility("default"))) uint32_t NvOptimusEnablement = 1;
__attribute__((visibility("default"))) uint32_t AmdPowerXpressRequestHighPerformance = 1;
}

uint8_t RenderSwitches[kRenderSwitchCount];

namespace {
// The one device record. It holds the references and the two mode lists that Render_ReleaseDevice
// gives up. RenderDevice_Get hands out its address, so callers get a valid pointer even before
// start-up, but the interfaces in it may still be null.
RenderDevice g_rd;

constexpr uint32_t kSwapUsage = 0x30;  // shader input and render-target output
constexpr uint32_t kSwapFlagAllowModeSwitch = 2;

// Takes the pointer by reference so that it is null afterwards; a second release of the same field
// then does nothing, which lets Render_ReleaseDevice run on a half-built device.
template <class T>
void DeviceDropRef(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Ordering 1 is progressive in DXGI. An unspecified order (0) counts as not progressive here, just
// like the interlaced ones.
bool Progressive(const gpu::ModeDesc& m) { return m.scanlineOrdering == 1; }

// The live-object report and validation messages join the console output.
void RenderDeviceLine(const char* line) { Console_PrintfNarrow("%s", line); }

// The counts go to zero together with the pointers, because the search functions loop on the
// counts alone and would otherwise index a freed list.
void FreeModeLists() {
  Heap_Free(g_rd.modes);
  Heap_Free(g_rd.filteredModes);
  g_rd.modes = g_rd.filteredModes = nullptr;
  g_rd.modeCount = g_rd.filteredCount = 0;
}

const char* LevelName(int32_t level) {
  switch (level) {
    case gpu::kLevel11_0: return "11_0";
    case gpu::kLevel10_1: return "10_1";
    case gpu::kLevel10_0: return "10_0";
    default: return "?";
  }
}

// The mode of the fallback chain for a full-screen size (index into the raw
// list), or -1 for an empty list.
int32_t FullscreenMode(int32_t w, int32_t h) {
  // Each step runs only if the one before found nothing: the exact size, the smallest mode
  // covering both sides, a mode covering the width, one covering the height, the largest mode that
  // fits inside, and at last the final entry of the list.
  int32_t i = Render_FindBestRefresh(w, h);
  if (i < 0) i = Render_FindModeAtLeast(w, h);
  const gpu::ModeDesc* m = g_rd.modes;
  if (i < 0) {
    // Only the width has to fit here, and the greatest height wins. Asked for 2000 x 1500 with
    // modes 1920 x 1080 and 2560 x 1440, the first two steps fail on the height and this one takes
    // 2560 x 1440.
    int32_t c = -1;
    for (uint32_t k = 0; k < g_rd.modeCount; ++k)
      if (int32_t(m[k].width) >= w && (c < 0 || m[k].height >= m[c].height)) c = int32_t(k);
    if (c >= 0) i = Render_FindBestRefresh(int32_t(m[c].width), int32_t(m[c].height));
  }
  if (i < 0) {
    int32_t c = -1;
    for (uint32_t k = 0; k < g_rd.modeCount; ++k)
      if (int32_t(m[k].height) >= h && (c < 0 || m[k].width >= m[c].width)) c = int32_t(k);
    if (c >= 0) i = Render_FindBestRefresh(int32_t(m[c].width), int32_t(m[c].height));
  }
  if (i < 0) i = Render_FindModeAtMost(w, h);
  if (i < 0 && g_rd.modeCount) i = int32_t(g_rd.modeCount - 1);
  return i;
}
}  // namespace

RenderDevice* RenderDevice_Get() { return &g_rd; }

void Render_AfterSizeChange() {
  // A height of zero keeps the previous aspect instead of dividing by it. 1920 x 1080 gives about
  // 1.778.
  if (g_rd.backBufferHeight > 0) g_rd.aspect = float(g_rd.backBufferWidth) / float(g_rd.backBufferHeight);
  View_SetScreenAspect(g_rd.aspect);
  RenderEffectsPostPasses_Get()->FSFX_RecreateTargets();
  Camera* cam = Camera_Current();
  // Sets the camera's own horizontal angle again (twice the stored half angle), so that the
  // frustum is worked out against the new aspect. This has to follow View_SetScreenAspect.
  if (cam && cam->halfFovX > 0.0f) {
    Camera_SetChanged();
    RenderSizes_Get()->viewDirty = true;
    Camera_SetFovX(cam->halfFovX * 2.0f, 1.0f);
  }
  SceneService_Get()->ShadowCasters_Reset();
  Render_RunResizeCallbacks();
}

// ---- fatal paths ------------------------------------------------------------------
void Render_FailStartup(int32_t code) {
  // The code selects the text: 2 is a feature level that is too low, 0 and 1 are calls that
  // reported success but gave no object, and anything else is printed as an HRESULT in hex.
  char text[256];
  if (code == 2) {
    String_Format(text, "Failed to initialise a D3D11 Device; DX10 and 10.1 devices are not supported.", sizeof text,
                  1);
  } else if (code == 0 || code == 1) {
    String_Format(text, "Failed to initialise D3D11; Error Code %d", sizeof text, 1, code);
  } else {
    String_Format(text, "Failed to initialise D3D11; HRESULT %08x", sizeof text, 1, uint32_t(code));
  }
  PlatSys_MessageBox("Quillfen", text, kPlatMsgBoxIconError);
  PlatSys_Exit(1);
}

bool Render_IsDeviceLostResult(int32_t result) {
  return result == gpu::kErrDeviceRemoved || result == gpu::kErrDeviceReset ||
         result == gpu::kErrDriverDeviceRemoved;
}

void Render_ReportDeviceLost(int32_t result, int32_t removedReason) {
  // One box and one quit request: the frames that run until the game has
  // quit present to the same lost device.
  if (g_rd.deviceLostReported) return;
  // Set before the message box opens, so a report that arrives while the box is up returns at
  // once.
  g_rd.deviceLostReported = true;
  char text[512];
  if (removedReason != 0) {
    String_Format(text, "D3D11 Lost Device Error; HResult 0x%08x Reason 0x%08x", sizeof text, 1, uint32_t(result),
                  uint32_t(removedReason));
  } else {
    String_Format(text, "D3D11 Fatal Device Error; HResult 0x%08x", sizeof text, 1, uint32_t(result));
  }
  PlatSys_MessageBox("Quillfen", text, kPlatMsgBoxIconError);
  // The exit code is stored before the quit hook runs, so that it is already in place when
  // quitting begins.
  App_SetExitCode(-3);
  App_CallQuitHook();
}

// ---- device ----------------------------------------------------------------------
bool Render_CreateDevice() {
  // Installed before the device is made so that messages from the creation itself reach the
  // console too.
  gpu::SetLineSink(&RenderDeviceLine);
  // 60/1 Hz is the fallback when the output lists no mode of exactly this size.
  gpu::ModeDesc request{uint32_t(g_rd.backBufferWidth), uint32_t(g_rd.backBufferHeight), 60, 1, 0, 0, 0};
  // The lower levels are requested as well, so a GPU without 11_0 still yields a device and is
  // turned away below with the specific code 2 message rather than a bare HRESULT.
  static const int32_t kLevels[3] = {gpu::kLevel11_0, gpu::kLevel10_1, gpu::kLevel10_0};
  int32_t level = 0;
  const int32_t hr = gpu::CreateDevice(kLevels, 3, &g_rd.device, &level, &g_rd.context);
  if (hr < 0 || !g_rd.device || !g_rd.context) {
    // Everything is released before Render_FailStartup because that call ends the process in the
    // program. The same order is kept at the other two failures.
    Render_ReleaseDevice();
    g_rd.ready = false;
    Render_FailStartup(hr < 0 ? hr : hr == 0 ? 0 : 1);
    return false;
  }
  gpu::Adapter* adapter = g_rd.device->GetAdapter();
  g_rd.factory = adapter->GetFactory();
  g_rd.adapter = adapter->Desc();
  adapter->DriverVersion(&g_rd.driverVersion);
  gpu::Output* output = nullptr;
  adapter->EnumOutputs(0, &output);

  // The refresh rate of the request: the best mode of exactly its size,
  // progressive modes first.
  if (output) {
    uint32_t count = 0;
    // The usual DXGI pair of calls: with a null array it only reports the count, and the second
    // call fills an array of that size.
    if (output->GetDisplayModeList(gpu::kFmtR8G8B8A8Unorm, gpu::kEnumInterlaced, &count, nullptr) >= 0 && count) {
      std::vector<gpu::ModeDesc> modes(count);
      if (output->GetDisplayModeList(gpu::kFmtR8G8B8A8Unorm, gpu::kEnumInterlaced, &count, modes.data()) >= 0) {
        float best = -1.0f;
        for (uint32_t i = 0; i < count; ++i) {
          const gpu::ModeDesc& m = modes[i];
          if (m.width != request.width || m.height != request.height || m.refreshDenominator == 0) continue;
          // The bonus of 1000 puts any progressive mode ahead of the others at ordinary rates:
          // progressive 60 Hz scores 1060, interlaced 75 Hz scores 75. Among equal scores the
          // first one stays, since the test below is strict.
          const float score = float(m.refreshNumerator) / float(m.refreshDenominator) + (Progressive(m) ? 1000.0f : 0.0f);
          if (score > best) {
            best = score;
            request.refreshNumerator = m.refreshNumerator;
            request.refreshDenominator = m.refreshDenominator;
            request.scanlineOrdering = m.scanlineOrdering;
            request.scaling = m.scaling;
          }
        }
      }
    }
  }
  gpu::SwapChainDesc sd{};
  sd.mode = request;
  // The modes above were listed for a fixed 8-bit format, so the format is set here from the back
  // buffer's own setting and not taken from the chosen mode.
  sd.mode.format = GpuFormat_ToDxgi(g_rd.backBufferFormat);
  sd.sampleCount = 1;
  sd.usage = kSwapUsage;
  sd.bufferCount = 2;
  sd.window = Window_Handle();
  sd.windowed = 1;
  sd.swapEffect = 0;
  sd.flags = kSwapFlagAllowModeSwitch;
  // Both references were needed only for the queries above. The factory is kept in the record, as
  // the swap chain is made from it next.
  DeviceDropRef(output);
  DeviceDropRef(adapter);
  const int32_t swapResult = g_rd.factory->CreateSwapChain(g_rd.device, sd, &g_rd.swapChain);
  if (swapResult < 0 || !g_rd.swapChain) {
    Render_ReleaseDevice();
    g_rd.ready = false;
    Render_FailStartup(swapResult < 0 ? swapResult : 1);
    return false;
  }
  g_rd.featureLevel = g_rd.device->FeatureLevel();
  if (g_rd.featureLevel < gpu::kLevel11_0) {
    Render_ReleaseDevice();
    g_rd.ready = false;
    Render_FailStartup(2);
    return false;
  }
  // Needs the swap chain, since the list is read from the output that contains the window.
  Render_BuildModeList();
  for (gpu::Query*& q : g_rd.queries) g_rd.device->CreateQuery(gpu::kQueryEvent, &q);
  return true;
}

void Render_ReleaseDevice() {
  for (gpu::Query*& q : g_rd.queries) DeviceDropRef(q);
  FreeModeLists();
  // DXGI does not allow a swap chain to be released while it is full screen, so it goes back to
  // windowed first.
  if (g_rd.swapChain) g_rd.swapChain->SetFullscreenState(false, nullptr);
  DeviceDropRef(g_rd.swapChain);
  DeviceDropRef(g_rd.factory);
  if (g_rd.context) {
    // D3D11 defers destruction while objects are still bound or queued. Clearing the state and
    // flushing lets them go before the context and device references are dropped.
    g_rd.context->ClearState();
    g_rd.context->Flush();
  }
  DeviceDropRef(g_rd.context);
  DeviceDropRef(g_rd.device);
}

// ---- mode lists --------------------------------------------------------------------
void Render_BuildModeList() {
  // Without a swap chain or a containing output the existing lists stay untouched; they are freed
  // only once the new count is known.
  if (!g_rd.swapChain) return;
  gpu::Output* output = nullptr;
  if (g_rd.swapChain->GetContainingOutput(&output) < 0 || !output) return;
  const uint32_t format = GpuFormat_ToDxgi(g_rd.backBufferFormat);
  uint32_t count = 0;
  if (output->GetDisplayModeList(format, gpu::kEnumInterlaced, &count, nullptr) < 0) {
    output->Release();
    g_rd.filteredCount = 0;
    return;
  }
  FreeModeLists();
  // At least one element is requested, so an output with no modes still gets a real block and a
  // null result can only mean that the allocation failed.
  g_rd.modes = static_cast<gpu::ModeDesc*>(Heap_AllocArray(sizeof(gpu::ModeDesc), count ? count : 1));
  if (!g_rd.modes) {
    output->Release();
    return;
  }
  if (output->GetDisplayModeList(format, gpu::kEnumInterlaced, &count, g_rd.modes) < 0) {
    Heap_Free(g_rd.modes);
    g_rd.modes = nullptr;
    output->Release();
    return;
  }
  g_rd.modeCount = count;
  g_rd.filteredModes = static_cast<gpu::ModeDesc*>(Heap_AllocArray(sizeof(gpu::ModeDesc), count ? count : 1));
  if (g_rd.filteredModes) {
    for (uint32_t i = 0; i < count; ++i) {
      const gpu::ModeDesc& m = g_rd.modes[i];
      // Both sides must exceed the limit: 800 x 480 is left out because of its height, 800 x 600
      // stays.
      if (m.width <= 640 || m.height <= 480) continue;
      bool drop = false;
      for (uint32_t k = 0; k < g_rd.filteredCount && !drop; ++k) {
        const gpu::ModeDesc& kept = g_rd.filteredModes[k];
        // A progressive entry already kept blocks every later mode of its size, whatever the
        // refresh rate: with 1920 x 1080 progressive at 60 Hz in the list, the same size at 75 Hz
        // adds nothing. The rate itself is picked later by Render_FindBestRefresh from the raw
        // list.
        if (kept.width == m.width && kept.height == m.height && (Progressive(kept) || !Progressive(m))) drop = true;
      }
      if (!drop) g_rd.filteredModes[g_rd.filteredCount++] = m;
    }
  }
  output->Release();
}

void Render_GetModeList(std::vector<gpu::ModeDesc>* out) {
  out->assign(g_rd.filteredModes, g_rd.filteredModes + g_rd.filteredCount);
}

// Returns an index into the raw list, not the filtered one, or -1 when no mode has exactly this
// size. The index is valid only until the lists are rebuilt.
int32_t Render_FindBestRefresh(int32_t width, int32_t height) {
  int32_t best = -1;
  for (uint32_t i = 0; i < g_rd.modeCount; ++i) {
    const gpu::ModeDesc& m = g_rd.modes[i];
    if (int32_t(m.width) != width || int32_t(m.height) != height) continue;
    if (best < 0) {
      best = int32_t(i);
      continue;
    }
    const gpu::ModeDesc& b = g_rd.modes[best];
    bool higher;
    // Numerators can be compared directly only over the same denominator. Otherwise the ratios
    // decide: 60000/1001 is about 59.94 and loses to 60/1, and a zero denominator counts as 0 Hz.
    if (m.refreshDenominator != b.refreshDenominator) {
      const float rm = m.refreshDenominator ? float(m.refreshNumerator) / float(m.refreshDenominator) : 0.0f;
      const float rb = b.refreshDenominator ? float(b.refreshNumerator) / float(b.refreshDenominator) : 0.0f;
      higher = rm > rb;
    } else {
      higher = m.refreshNumerator > b.refreshNumerator;
    }
    if (higher || (Progressive(m) && !Progressive(b))) best = int32_t(i);
  }
  return best;
}

int32_t Render_FindModeAtLeast(int32_t width, int32_t height) {
  int32_t c = -1;
  for (uint32_t i = 0; i < g_rd.modeCount; ++i) {
    const gpu::ModeDesc& m = g_rd.modes[i];
    if (int32_t(m.width) < width || int32_t(m.height) < height) continue;
    // A candidate is replaced only by a mode that is no larger on either side. For 1600 x 900 with
    // 1920 x 1080 and 2560 x 1440 on offer, 1920 x 1080 stays; sizes that are smaller on one side
    // only do not displace the earlier find.
    if (c < 0 || (m.width <= g_rd.modes[c].width && m.height <= g_rd.modes[c].height)) c = int32_t(i);
  }
  return c < 0 ? -1 : Render_FindBestRefresh(int32_t(g_rd.modes[c].width), int32_t(g_rd.modes[c].height));
}

int32_t Render_FindModeAtMost(int32_t width, int32_t height) {
  int32_t c = -1;
  for (uint32_t i = 0; i < g_rd.modeCount; ++i) {
    const gpu::ModeDesc& m = g_rd.modes[i];
    if (int32_t(m.width) > width || int32_t(m.height) > height) continue;
    // The mirror of Render_FindModeAtLeast: a replacement must be no smaller on either side, so
    // the result grows toward the request without passing it.
    if (c < 0 || (m.width >= g_rd.modes[c].width && m.height >= g_rd.modes[c].height)) c = int32_t(i);
  }
  return c < 0 ? -1 : Render_FindBestRefresh(int32_t(g_rd.modes[c].width), int32_t(g_rd.modes[c].height));
}

// ---- resolution ------------------------------------------------------------------
bool Render_SetResolution(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  if (!g_rd.ready) {
    GuiService_Get()->GuiScreen_OnRenderSizeChanged();
    return false;
  }
  // Loader threads use the context under the render mutex: a resize takes it.
  RenderMutex_Lock();
  Render_UnbindRenderTargets();
  Render_ResizeSwapChain(width, height);
  RenderMutex_Unlock();
  GuiService_Get()->GuiScreen_OnRenderSizeChanged();
  return true;
}

// A width or height of 0 keeps the current value of that side: 0 x 1080 on a back buffer 1920 wide
// asks for 1920 x 1080.
void Render_ResizeSwapChain(int32_t width, int32_t height) {
  if (!g_rd.swapChain) {
    // Before start-up only the sizes are kept.
    const int32_t w = width ? width : g_rd.backBufferWidth, h = height ? height : g_rd.backBufferHeight;
    if (w == g_rd.backBufferWidth && h == g_rd.backBufferHeight) return;
    g_rd.backBufferWidth = w;
    g_rd.backBufferHeight = h;
    // The render size is the back-buffer size times the supersampling factor, cut to whole pixels:
    // 1280 x 720 at 1.5 gives 1920 x 1080.
    g_rd.renderWidth = int32_t(float(w) * g_rd.supersampling);
    g_rd.renderHeight = int32_t(float(h) * g_rd.supersampling);
    Render_AfterSizeChange();
    return;
  }
  gpu::SwapChainDesc sd{};
  g_rd.swapChain->GetDesc(&sd);
  // Starting from the current description keeps the refresh rate and format; only the size is
  // replaced.
  gpu::ModeDesc request = sd.mode;
  request.width = uint32_t(width ? width : g_rd.backBufferWidth);
  request.height = uint32_t(height ? height : g_rd.backBufferHeight);
  // A window can take any size, but full screen needs a mode that the output really has. With no
  // modes listed the requested size goes through unchanged.
  if (!sd.windowed) {
    const int32_t i = FullscreenMode(int32_t(request.width), int32_t(request.height));
    if (i >= 0) request = g_rd.modes[i];
  }
  // Compared after the mode was chosen, so a full-screen request that ends at the mode already in
  // use costs no rebuild.
  if (request.width == sd.mode.width && request.height == sd.mode.height) return;

  RenderMutex_Lock();
  // ResizeBuffers fails while anything still refers to the back buffers. The targets are therefore
  // released, unbound and flushed out of the context before it is called.
  Render_ReleaseTargets();
  Render_UnbindRenderTargets();
  g_rd.context->Flush();
  g_rd.swapChain->ResizeTarget(request);
  const int32_t hr = g_rd.swapChain->ResizeBuffers(2, request.width, request.height,
                                                    GpuFormat_ToDxgi(g_rd.backBufferFormat), 0);
  // The size is read back from the swap chain rather than taken from the request, so after a
  // failed resize the record and the new targets still match the real buffers.
  g_rd.swapChain->GetDesc(&sd);
  // Has to be worked out before the record is overwritten below.
  const bool changed = int32_t(sd.mode.width) != g_rd.backBufferWidth || int32_t(sd.mode.height) != g_rd.backBufferHeight;
  if (hr < 0)
    Console_PrintfNarrow("Render: the back buffers could not be resized to %u x %u (%08x); the size stays %u x %u",
                         request.width, request.height, uint32_t(hr), sd.mode.width, sd.mode.height);
  g_rd.backBufferWidth = int32_t(sd.mode.width);
  g_rd.backBufferHeight = int32_t(sd.mode.height);
  // Runs after a failed resize too, because the old targets were already released above.
  Render_CreateTargets(g_rd.backBufferWidth, g_rd.backBufferHeight);
  if (changed) Render_AfterSizeChange();
  RenderMutex_Unlock();
}

void Render_SetDisplayMode(int32_t mode, bool keepSize) {
  g_rd.displayMode = mode;
  WindowServices_Get().SetDisplayMode(mode);
  Window_ChangeDisplayMode(keepSize);
}

// ---- start-up and shutdown ------------------------------------------------------------
bool Render_StartDevice() {
  // A size set earlier wins, then the window's own size, then 1280 x 720.
  if (g_rd.backBufferWidth <= 0 || g_rd.backBufferHeight <= 0) {
    Window_GetBackBufferSize(&g_rd.backBufferWidth, &g_rd.backBufferHeight);
    if (g_rd.backBufferWidth <= 0 || g_rd.backBufferHeight <= 0) {
      g_rd.backBufferWidth = 1280;
      g_rd.backBufferHeight = 720;
    }
  }
  g_rd.deviceLostReported = false;
  // Every call on the context is checked to run under the render mutex.
  gpu::Context::SetLockCheck(&RenderMutex_HeldHere);
  // Taken before the device is made, as the lock check installed above applies to the context
  // calls that follow.
  RenderMutex_Lock();
  if (!Render_CreateDevice()) {
    RenderMutex_Unlock();
    return false;
  }
  g_rd.ready = true;
  int32_t size[2];
  // The switch counts only with two positive values; otherwise the size from above stays.
  if (CmdLine_GetIntValues("-winsize", 0, size) == 2 && size[0] > 0 && size[1] > 0)
    Render_ResizeSwapChain(size[0], size[1]);
  Render_CreateFrameResources();
  // Render_ResizeSwapChain returns early when "-winsize" matches the current size or is absent, so
  // the targets are made here in any case.
  Render_CreateTargets(g_rd.backBufferWidth, g_rd.backBufferHeight);
  // Render_AfterSizeChange runs only on a change of size, so the aspect of an unchanged start-up
  // size is set here.
  if (g_rd.backBufferHeight > 0) g_rd.aspect = float(g_rd.backBufferWidth) / float(g_rd.backBufferHeight);
  Render_SetDefaultSamplers();
  RenderMutex_Unlock();
  Console_PrintfNarrow("Render: device at feature level %s, back buffer %d x %d, %u display modes (%u offered)",
                       LevelName(g_rd.featureLevel), g_rd.backBufferWidth, g_rd.backBufferHeight, g_rd.modeCount,
                       g_rd.filteredCount);
  return true;
}

void Render_Init() {
  for (uint8_t& s : RenderSwitches) s = 1;
  RenderShaders_RegisterPrograms();  // for the software rasteriser of shot runs
  Render_RegisterGraphicsOptions();
  // Without a device the modules below are skipped.
  if (!Render_StartDevice()) return;
  SceneService* scene = SceneService_Get();
  Render_InitFullscreenPass();
  BlendStates_Create();
  scene->SceneModules_Init();  // HDR, water, fog
  QuadRenderer_Init();
  scene->Skinning_Init();
  LineRenderer_Init();
  Fxaa_Init();
  scene->DeferredLighting_Init();
}

void Render_Shutdown() {
  RenderMutex_Lock();
  if (g_rd.ready) Console_PrintfNarrow("Render: %u frames presented", g_rd.presentedFrames);
  // The shot reads the back buffer, so it has to be written before any of the releases below.
  if (g_rd.ready) RenderShot_WriteIfAsked();
  Fxaa_Release();
  TextStyles_Release();
  GuiCaptureTarget_Destroy();
  ImageQuad_ReleaseTexture();
  QuadRenderer_Release();
  LineRenderer_Release();
  BlendStates_Release();
  Texture_ReleaseAll();
  Render_ReleaseFullscreenPass();
  Render_ReleaseFrameResources();
  // Bindings go before the targets and samplers, so the context no longer refers to what is
  // released next.
  Render_ClearBindings();
  Render_UnbindRenderTargets();
  Render_ReleaseTargets();
  Render_ReleaseSamplers();
  Render_ReleaseFrameConstants();
  // Still uses the context, so it has to run while the mutex is held and after everything made
  // from the device is gone.
  Render_ReleaseDevice();
  g_rd.ready = false;
  // No device, nothing to check: contexts made after this one (a test's own)
  // are not the renderer's.
  gpu::Context::SetLockCheck(nullptr);
  RenderMutex_Unlock();
}
