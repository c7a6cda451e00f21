// The steps the heavier full-screen passes (bloom, depth of field, lens and
// motion blur) share: regions scaled by the frame's render scale, the record
// of bound targets, saved and restored targets, the modules' own states and
// shaders, and the trace switch that prints each pass drawn.
// Main thread, inside the effect frame.
#pragma once
#include <cstdint>

#include "platform/gpu.h"

class GpuRenderTarget;
class GpuDepthTarget;
class GpuTexture;
class GpuShader;
class GpuConstantBuffer;
class GpuRasterizerState;
class GpuDepthStencilState;

// A region's size as the shaders take it: (w, h, 1/w, 1/h).
struct FsfxSize {
  float v[4];
};
// The top-left region of a target of w x h under the frame's render scale:
// trunc(w x sx), trunc(h x sy); 0 without a scale entry.
FsfxSize FSFX_ScaledSize(int32_t width, int32_t height);

// The viewport (0, 0, w, h) with depth range 0 to 1, recorded.
void FSFX_SetViewportSize(float width, float height);
// Binds one own target (or two) as the only colour targets, no depth.
void FSFX_BindOwnTarget(GpuRenderTarget* target);
void FSFX_BindOwnTargets(GpuRenderTarget* first, GpuRenderTarget* second);

struct FsfxSavedTargets {
  GpuRenderTarget* colour = nullptr;
  GpuDepthTarget* depth = nullptr;
  gpu::Viewport viewport{};
};
FsfxSavedTargets FSFX_SaveTargets();
void FSFX_RestoreTargets(const FsfxSavedTargets& saved, bool viewport);

// Depth test, depth write and stencil off; solid, back-face culled, depth
// clipped.
GpuDepthStencilState* FSFX_CreateDepthOff();
GpuRasterizerState* FSFX_CreatePassRaster();
void FSFX_BindPassStates(GpuRasterizerState* raster, GpuDepthStencilState* depth);
// The frame's full-screen rasterizer state of the current region.
void FSFX_BindRegionRaster();

// A shader blob for the raster stand-in's program `program` (0xFF: none).
GpuShader* FSFX_CreatePixelShader(const char* name, uint8_t program);
GpuShader* FSFX_CreateVertexShader(const char* name, uint8_t program);
void FSFX_BindVertexShader(GpuShader* shader);

// Nulls the pixel texture slots [first, first + count).
void FSFX_UnbindPixelTextures(uint32_t first, uint32_t count);
// A pass's constant buffer of `bytes`, named for the device's object report.
GpuConstantBuffer* FSFX_NamedConstants(uint32_t bytes, const char* name);
// Writes `bytes` of `data` into the pass's buffer (when it exists) and binds
// it at the stage's slot.
void FSFX_UploadAt(GpuConstantBuffer* c, uint32_t bytes, const void* data, uint32_t stage, uint32_t slot);
// Sets the pixel shader and draws the full-screen triangle.
void FSFX_DrawWith(GpuShader* ps);

// "Render.FSFX.Trace": each pass drawn prints a line.
bool* FSFX_TraceSwitch();
void FSFX_TracePass(const char* name);

// Program numbers of the passes' kernels on the raster stand-in.
enum FsfxPassProgram : uint8_t {
  kFsfxProgramBloomThreshold = 0x80,
  kFsfxProgramBloomBlur = 0x81,
  kFsfxProgramBloomComposite = 0x82,
  kFsfxProgramRadialVs = 0x83,
  kFsfxProgramRadialPs = 0x84,
  kFsfxProgramFishEyeVs = 0x85,
  kFsfxProgramFishEyePs0 = 0x86,  // four in a row, by projection
  kFsfxProgramTest = 0x8F,        // left to tests' own images
  kFsfxProgramCopy = 0xF0,
  kFsfxProgramBrightnessContrast = 0xF1,
  kFsfxProgramDesaturateTint = 0xF2,
  kFsfxProgramGamma = 0xF3,
  kFsfxProgramColourMap = 0xF4,
  kFsfxProgramDoubleVision = 0xF5,
  kFsfxProgramDofDownsample = 0xF6,  // then the desaturating one
  kFsfxProgramDofDownsampleDesaturate = 0xF7,
  kFsfxProgramDofBlur = 0xF8,
  kFsfxProgramDofComposite = 0xF9,
  kFsfxProgramDofCompositeMasked = 0xFA,
  kFsfxProgramTextureMaskVs = 0xF0,  // a vertex program
  kFsfxProgramBokehCoc = 0xFB,
  kFsfxProgramBokehBright = 0xFC,
  kFsfxProgramBokehBlur1 = 0xFD,
  kFsfxProgramBokehBlur2 = 0xFE,
  kFsfxProgramBokehCombine = 0xEA,
  kFsfxProgramMotionVelocity = 0xEB,
  kFsfxProgramMotionHalfCopy = 0xEC,
  kFsfxProgramMotionIteration = 0xED,
  kFsfxProgramMotionComposite = 0xEE,
  kFsfxProgramTextureBlendVs = 0xF1,  // a vertex program
  kFsfxProgramTextureBlendWrap = 0x9C,
  kFsfxProgramTextureBlendClamp = 0x9D,
  kFsfxProgramNoise = 0x9E,
  kFsfxProgramColourCorrection = 0x9F,
  kFsfxProgramCustomFilter0 = 0x96,  // six in a row
  kFsfxProgramNone = 0xFF,
};
// Registers the kernels above with the raster stand-in (again on each call).
void FSFX_RegisterPassPrograms();
