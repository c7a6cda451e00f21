// Full-screen passes: one triangle of three vertices with no vertex buffer,
// the shared vertex program and rasterizer state, and the passes built on
// it: FXAA of the scene, the overlay resample that moves a supersampled or
// scaled image to back-buffer size before the GUI draws, and the final
// composite into the swap chain's back buffer through the output gamma.
// Main thread, inside a frame.
#pragma once
#include <cstdint>

class GpuShader;
class GpuRasterizerState;
class GpuConstantBuffer;
class GpuRenderTarget;

struct FullscreenPass {
  GpuShader* vertexShader = nullptr;
  GpuRasterizerState* rasterizer = nullptr;
};
FullscreenPass* FullscreenPass_Get();

struct Fxaa {
  GpuShader* shaders[3] = {};  // quality 1, 2, 3
  GpuConstantBuffer* constants = nullptr;  // "Orvex_FXAAConstants"
};
Fxaa* Fxaa_Get();

void Render_InitFullscreenPass();
void Render_ReleaseFullscreenPass();
void Render_BeginFullscreenPass(bool bindVertexShader);
void Fxaa_Init();
void Fxaa_Release();
void Fxaa_Apply();
void Render_BeginOverlayPass();
void Render_DrawResample(GpuRenderTarget* target);
void Render_Composite();
