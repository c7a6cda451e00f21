// The frame bracket: the recursive render mutex, frame begin and end, the
// size-dependent render targets, the record of bound targets and viewport,
// the eight default samplers, the frame constants and the resize callbacks.
//
//   Render_BeginFrame();            // takes the render mutex
//   Render_SetRenderTarget(Render_GetFinalTarget(), nullptr);
//   ...                             // scene, effects, GUI
//   Render_EndFrame();              // composite, present, releases the mutex
//
// Threads other than the main one take the mutex (RenderMutex_Lock) before
// they use the immediate context; creating objects on the device is free.
#pragma once
#include <cstdint>

#include "platform/gpu.h"

class GpuRenderTarget;
class GpuDepthTarget;
class GpuTexture;
class GpuConstantBuffer;
class GpuSamplerState;
class GpuShader;
class GpuBlendState;

// ---- the render mutex ------------------------------------------------------------
void RenderMutex_Lock();
void RenderMutex_Unlock();
// Whether the calling thread holds it (the device's lock check asks this).
bool RenderMutex_HeldHere();
// Whether any thread holds it.
bool RenderMutex_Held();
void Render_UnlockMutex();

// ---- sizes, bindings, targets ---------------------------------------------------------
// The render size lives in the device record; the render area (render size
// times the scale pair) and its flags here.
struct RenderSizes {
  int32_t areaWidth = 0, areaHeight = 0;
  float halfAreaWidth = 0.0f, halfAreaHeight = 0.0f;
  bool sizeChanged = false;
  bool viewDirty = false;
};
RenderSizes* RenderSizes_Get();

struct RenderBindings {
  GpuRenderTarget* targets[8] = {};
  GpuDepthTarget* depth = nullptr;
  gpu::Viewport viewport{};
};
RenderBindings* RenderBindings_Get();

struct RenderTargets {
  GpuRenderTarget* swapSrgb = nullptr;
  GpuRenderTarget* swapLinear = nullptr;
  GpuTexture* mainBackBuffer = nullptr;
  GpuRenderTarget* finalTarget = nullptr;
  GpuTexture* finalView = nullptr;
  GpuRenderTarget* finalLinearTarget = nullptr;
  GpuTexture* finalLinearView = nullptr;
  GpuTexture* resampleBuffer = nullptr;
  GpuRenderTarget* resampleTarget = nullptr;
  GpuRenderTarget* resampleLinearTarget = nullptr;
  GpuTexture* resampleView = nullptr;
  GpuTexture* resampleLinearView = nullptr;
  GpuTexture* capture = nullptr;
  GpuTexture* colour = nullptr;
  GpuRenderTarget* colourTarget = nullptr;
  GpuTexture* normal = nullptr;
  GpuRenderTarget* normalTarget = nullptr;
  GpuTexture* albedo = nullptr;
  GpuRenderTarget* albedoTarget = nullptr;
  GpuDepthTarget* depth = nullptr;
  GpuDepthTarget* depthReadOnly = nullptr;
  // The second depth texture ("Main Depth Copy"): the scene depth copied for
  // the passes that keep the main depth bound for writing while they read it
  // (the camera-relative particles).
  GpuDepthTarget* depthCopy = nullptr;
};
RenderTargets* RenderTargets_Get();

// The frame resources made at start-up: the frame constants, the overlay
// objects, the default blend state and samplers, and the frame's state.
constexpr uint32_t kFrameConstantsBytes = 512;
struct RenderFrameResources {
  GpuConstantBuffer* frameConstants = nullptr;
  GpuShader* resampleShader = nullptr;
  GpuConstantBuffer* vector4 = nullptr;  // "Orvex_AVector4"
  GpuShader* gammaShader = nullptr;
  GpuConstantBuffer* floatx8 = nullptr;  // "Floatx8"
  GpuBlendState* defaultBlend = nullptr;
  GpuSamplerState* samplers[8] = {};
  GpuTexture* sceneCopy = nullptr;
  bool plainCopy = false;
  bool overlayBegun = false;
  // The blend index last selected (10: the device state is left alone).
  int32_t blendIndex = -1;
  // The bytes of the last frame-constants upload.
  uint8_t constants[kFrameConstantsBytes] = {};
};
RenderFrameResources* RenderFrame_Get();

// ---- frames ------------------------------------------------------------------------------
void Render_BeginFrame();
void Render_EndFrame();
void Render_SyncToGpu();
bool Render_CopySceneColour();
// Copies the main depth into the second depth texture and answers it (null
// without a device or targets).
GpuTexture* Render_CopySceneDepth();
void Render_UpdateViewConstants();

void Render_SetRenderTarget(GpuRenderTarget* target, GpuDepthTarget* depth);
void Render_SetRenderTargets(GpuRenderTarget* const* targets, uint32_t count, GpuDepthTarget* depth);
void Render_UnbindRenderTargets();
void Render_SetViewport(float x, float y, float width, float height);
void Render_SetScissor(int32_t left, int32_t top, int32_t right, int32_t bottom);
GpuRenderTarget* Render_GetFinalTarget();
GpuRenderTarget* Render_GetFinalLinearTarget();
// The image the full-screen passes and scene copies work on: the scene
// colour ("Colour RT") during the HDR phase, then the tone-mapped image in
// the final target (the resample buffer once the overlay pass has begun).
GpuRenderTarget* Render_GetSceneColourTarget();
GpuTexture* Render_GetSceneColourTexture();

bool Render_CreateTargets(int32_t width, int32_t height);
void Render_ReleaseTargets();
void Render_SetSupersampling(float factor);
void Render_SetDefaultSamplers();
void Render_ReleaseSamplers();

// The frame constants, overlay objects, blend state and samplers (start-up)
// and their release (shutdown).
void Render_CreateFrameResources();
void Render_ReleaseFrameResources();
void Render_ReleaseFrameConstants();

// Resize callbacks, run in registration order after every change of size.
using RenderResizeCallback = void (*)();
void Render_RegisterResizeCallback(RenderResizeCallback fn);
void Render_ClearResizeCallbacks();
void Render_RunResizeCallbacks();
