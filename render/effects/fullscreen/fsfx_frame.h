// The GPU side every full-screen effect shares: the ping-pong target beside
// the scene colour, the copy shader, the screen region with its scissor, the
// frame's begin and end, and the objects of the colour passes.
//
//   FSFX_Init();                      // second engine initialisation
//   FSFX_BeginFrame();                // scene colour bound at pixel slot 0
//   FSFX_SetRegion(0.5f, 0, 0.5f, 1); // right half only
//   FSFX_FlipPingPong();              // slot 0: image to read; bound: target to write
//   ... draw one full-screen triangle ...
//   FSFX_EndFrame();                  // the scene colour holds the result again
//   FSFX_Release();                   // shutdown
//
// Main thread, inside the frame (under the render mutex); Init and Release
// take the mutex themselves. Every step does nothing without a device.
#pragma once
#include <cstdint>

class GpuTexture;
class GpuRenderTarget;
class GpuShader;
class GpuConstantBuffer;
class GpuRasterizerState;
class GpuDepthStencilState;
class GpuBuffer;

enum FsfxShaderId : uint32_t {
  kFsfxShaderCopy = 0,
  kFsfxShaderBrightnessContrast,
  kFsfxShaderDesaturateTint,
  kFsfxShaderGamma,
  kFsfxShaderColourMap,
  kFsfxShaderColourCorrection,
  kFsfxShaderDoubleVision,
  kFsfxShaderNoise,
  kFsfxShaderTextureBlendWrap,
  kFsfxShaderTextureBlendClamp,
  kFsfxShaderCustomFilter0,  // six in a row
  kFsfxShaderPixelCount = kFsfxShaderCustomFilter0 + 6,
};
// The number the software rasteriser runs a pixel shader of the frame by.
uint8_t FSFX_PixelShaderProgram(uint32_t id);

enum FsfxConstantId : uint32_t {
  kFsfxConstGlobal = 0,          // "FSFXGlobalConstants", 16 bytes
  kFsfxConstBrightnessContrast,  // 16
  kFsfxConstDesaturateTint,      // 16
  kFsfxConstGamma,               // 64
  kFsfxConstColourMap,           // 16
  kFsfxConstColourCorrection,    // 16, also named "ColourMapConstants"
  kFsfxConstDoubleVision,        // 32
  kFsfxConstNoise,               // 32
  kFsfxConstTextureBlendVs,      // 48
  kFsfxConstTextureBlendPs,      // 32
  kFsfxConstCustomFilters,       // 64
  kFsfxConstCount,
};

struct FsfxFrame {
  GpuTexture* pingPong = nullptr;              // "FSFX T0"
  GpuRenderTarget* pingPongTarget = nullptr;   // "FSFX Ping Pong Back Buffer"
  GpuShader* pixelShaders[kFsfxShaderPixelCount] = {};
  GpuShader* textureBlendVs = nullptr;
  GpuBuffer* textureBlendLayout = nullptr;
  GpuBuffer* textureBlendVertices = nullptr;   // "FSFX Texture Blend VB"
  GpuConstantBuffer* constants[kFsfxConstCount] = {};
  GpuRasterizerState* rasterDefault = nullptr;
  GpuRasterizerState* rasterNoScissor = nullptr;
  GpuRasterizerState* rasterScissor = nullptr;
  GpuDepthStencilState* depthOff = nullptr;

  // false: the scene colour holds the latest image; true: the ping-pong does.
  bool latestInPingPong = false;
  // Set together by FSFX_SetRegion: the scissor state and the copy-based
  // source of FSFX_FlipPingPong.
  bool scissorRegion = false;
  bool copyRegion = false;
  // The region record of the preset renderers (fractions of the target).
  float region[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  // The last scissor rectangle set (left, top, right, bottom).
  int32_t scissor[4] = {};
  bool initialised = false;
};
FsfxFrame* FsfxFrame_Get();

// Creates the shared objects and the ping-pong target, and registers the
// target's re-creation as a resize callback.
void FSFX_Init();
void FSFX_Release();
// The size-dependent ping-pong target at the current render size.
void FSFX_CreateSizeTargets();

void FSFX_BeginFrame();
void FSFX_EndFrame();
// The region in fractions of the render target: the scissor rectangle and
// whether passes read through a copy.
void FSFX_SetRegion(float x, float y, float w, float h);
// FSFX_SetRegion when any value differs from the region record, which then
// takes the values.
void FSFX_SetRegionIfChanged(float x, float y, float w, float h);
// The scissor rectangle over the whole render target.
void FSFX_SetFullScissor();
void FSFX_FlipPingPong();
// Copies the latest image into the other surface and answers that surface's
// texture; the bound targets are kept. Null without a device.
GpuTexture* FSFX_CopySceneToPingPong();

// The steps every colour pass shares: opaque blend when another is
// current (or `blend` when not negative), the pixel shader, the full-screen
// triangle set-up with the standard vertex shader (when `standardVs`) and
// the rasterizer state of the region.
void FSFX_SelectBlend(int32_t blend);
void FSFX_BindPixelShader(GpuShader* shader);
void FSFX_BeginPass(bool standardVs);
void FSFX_DrawTriangle();
// Uploads `bytes` of a pass's constants and binds the buffer at (stage, slot).
void FSFX_UploadConstants(FsfxConstantId id, uint32_t bytes, const void* data, uint32_t stage, uint32_t slot);

// Whether a render device exists (every pass does nothing without one).
bool FSFX_DeviceReady();
