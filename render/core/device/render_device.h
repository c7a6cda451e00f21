// The render device: the device, its immediate context, the factory and the
// swap chain of the game window, the monitor's display modes, resolution
// changes, the renderer's start-up and shutdown, and the two fatal paths (a
// device that cannot be made at start-up, a device lost while presenting).
// Main thread only.
//
//   Render_Init();                   // first engine initialisation
//   Render_SetResolution(1920, 1080);
//   Render_Shutdown();               // engine shutdown
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gpu.h"
#include "render/core/frame/render_frame.h"

class GpuRenderTarget;
class GpuTexture;

struct RenderDevice {
  gpu::Device* device = nullptr;
  gpu::Context* context = nullptr;
  gpu::Factory* factory = nullptr;
  gpu::SwapChain* swapChain = nullptr;
  int32_t featureLevel = 0;
  gpu::AdapterDesc adapter{};
  uint64_t driverVersion = 0;
  gpu::Query* queries[2] = {};
  uint32_t currentQuery = 0;
  // The raw list as the output gives it and the filtered list the options
  // offer (above 640 x 480, one per size).
  gpu::ModeDesc* modes = nullptr;
  uint32_t modeCount = 0;
  gpu::ModeDesc* filteredModes = nullptr;
  uint32_t filteredCount = 0;
  int32_t backBufferWidth = 0, backBufferHeight = 0;
  int32_t renderWidth = 0, renderHeight = 0;
  int32_t backBufferFormat = 10;
  bool ready = false;
  // Set when a frame's rendering starts, cleared once the scene's HDR stage
  // has tone-mapped it: later draws read and write the tone-mapped image.
  // Before the first frame the scene colour is the image.
  bool hdrPhase = true;
  bool pendingFullscreenSwitch = false;
  int32_t displayMode = 1;
  uint32_t presentedFrames = 0;
  // Back-buffer width / height, read by the camera through the view aspect.
  float aspect = 16.0f / 9.0f;
  float supersampling = 1.0f;
  // A lost device is reported once; the game then quits.
  bool deviceLostReported = false;
};
RenderDevice* RenderDevice_Get();

// One byte per optional drawing step; start-up sets all to 1.
constexpr uint32_t kRenderSwitchCount = 27;
extern uint8_t RenderSwitches[kRenderSwitchCount];

void Render_Init();
void Render_Shutdown();
// Creates the device, the swap chain and the mode list (false after the
// fatal start-up path, which in the program does not return).
bool Render_CreateDevice();
void Render_ReleaseDevice();
// The device, the start-up size ("-winsize" when given) and the size
// targets, inside the render mutex.
bool Render_StartDevice();

void Render_BuildModeList();
void Render_GetModeList(std::vector<gpu::ModeDesc>* out);
int32_t Render_FindBestRefresh(int32_t width, int32_t height);
int32_t Render_FindModeAtLeast(int32_t width, int32_t height);
int32_t Render_FindModeAtMost(int32_t width, int32_t height);
bool Render_SetResolution(int32_t width, int32_t height);
void Render_ResizeSwapChain(int32_t width, int32_t height);
void Render_SetDisplayMode(int32_t mode, bool keepSize);

// Never returns in the program (exit code 1); a test's exit hook returns.
void Render_FailStartup(int32_t code);
// Present reported a lost device: one message box, exit code -3, the quit
// hook; later reports are ignored.
void Render_ReportDeviceLost(int32_t result, int32_t removedReason);
// Whether a Present result means the device is gone.
bool Render_IsDeviceLostResult(int32_t result);

// The steps after any change of size: aspect, effect targets, the
// camera's frustum, shadow casters, then the resize callbacks in order.
void Render_AfterSizeChange();
