// Advanced bloom: the bright part of the image above a threshold, kept over
// time in a half-size accumulation buffer, blurred and added back tinted.
#include <cmath>

#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_frame.h"
#include "render/effects/fullscreen/fsfx_pass_kit.h"
#include "render/effects/fullscreen/fsfx_pass_modules.h"

namespace {
// State shared by the functions below. Targets 0 and 1 take turns in the blur, and target 2 keeps
// the accumulated image between frames. The source pointer is borrowed from one of these targets,
// so it must not outlive them.
AdvancedBloomModule g_bloom;
// The renderer's global resolution factor of the blur step.
constexpr float kRenderResolutionScale = 1.0f;
const char* const kTextureNames[3] = {"AdvBloomt1", "AdvBloomt2", "AdvBloomt3"};
const char* const kTargetNames[3] = {"axBlurBuffer0", "axBlurBuffer1", "Blur Accum Buffer"};

// Each target goes before the texture it was made from. The source is cleared because it may point
// at a target dropped here.
void DropTargets() {
  for (uint32_t i = 0; i < 3; ++i) {
    GpuObject_Drop(g_bloom.targets[i]);
    GpuObject_Drop(g_bloom.buffers[i]);
  }
  g_bloom.source = nullptr;
}

// Rebuilds the whole block for each pass, although only the texture offset differs between the
// calls of one frame. The composite can therefore use whichever upload came last.
void Upload(const FSFXAdvancedBloom& e, float weight, float du, float dv) {
  const AdvancedBloomConstants k = AdvancedBloom_BuildConstants(e, weight, g_bloom.half, g_bloom.full, du, dv);
  if (g_bloom.constants) GpuConstantBuffer_Update(g_bloom.constants, kAdvancedBloomUploadBytes, &k);
  Render_BindConstantBuffer(kGpuStagePixel, 2, g_bloom.constants);
}

// One draw into an own half-size target from the current source.
void BlurInto(uint32_t index) {
  // The index must differ from the target that source points to, or the draw would read the
  // texture it writes. Moving source on at the end lets the next call read this result.
  FSFX_BindOwnTarget(g_bloom.targets[index]);
  FSFX_SetViewportSize(g_bloom.half[0], g_bloom.half[1]);
  Render_BindShaderResource(kGpuStagePixel, 0, g_bloom.source ? g_bloom.source->texture : nullptr);
  FSFX_SelectBlend(0);
  FSFX_BindPixelShader(g_bloom.blur);
  FSFX_DrawTriangle();
  FSFX_UnbindPixelTextures(0, 1);
  g_bloom.source = g_bloom.targets[index];
}
}  // namespace

AdvancedBloomModule* AdvancedBloom_Get() { return &g_bloom; }

// The weight scales the output colour alone, so fading the effect does not change the threshold or
// what is accumulated.
AdvancedBloomConstants AdvancedBloom_BuildConstants(const FSFXAdvancedBloom& e, float weight, const float* half,
                                                    const float* full, float du, float dv) {
  AdvancedBloomConstants k{};
  for (int i = 0; i < 4; ++i) {
    k.blurSize[i] = half[i];
    k.framebufferSize[i] = full[i];
  }
  k.uvOffset[0] = du;
  k.uvOffset[1] = dv;
  for (int i = 0; i < 3; ++i) {
    k.threshold[i] = e.threshold[i];
    k.outputColour[i] = e.colour[i] * weight;
  }
  k.outputColour[3] = 1.0f;
  k.saturation = e.saturation;
  k.inputScale = e.inputScale;
  k.accumFade = 1.0f - e.decay;
  return k;
}

// With colour (0.9, 0.6, 0.4), threshold 0.5 and input scale 2, the channels become (0.8, 0.2, 0)
// and grey is 0.3333. Saturation 0.5 then gives about (0.567, 0.267, 0.167); 0 would give plain
// grey and 1 would keep the colour. The alpha is the fade factor, not a coverage.
void AdvancedBloom_Threshold(const AdvancedBloomConstants& k, const float* colour, float out[4]) {
  float c[3];
  for (int i = 0; i < 3; ++i) {
    const float d = colour[i] - k.threshold[i];
    c[i] = (d < 0.0f ? 0.0f : d > 1.0f ? 1.0f : d) * k.inputScale;
  }
  const float grey = (c[0] + c[1] + c[2]) * 0.3333f;
  for (int i = 0; i < 3; ++i) out[i] = grey + k.saturation * (c[i] - grey);
  out[3] = k.accumFade;
}

// The integer sizes belong to the textures; these floats are the part in use now. They are
// refreshed at each render, so a new scale needs no new textures.
void AdvancedBloom_UpdateScaledSizes() {
  const FsfxSize h = FSFX_ScaledSize(g_bloom.halfW, g_bloom.halfH);
  const FsfxSize f = FSFX_ScaledSize(g_bloom.fullW, g_bloom.fullH);
  for (int i = 0; i < 4; ++i) {
    g_bloom.half[i] = h.v[i];
    g_bloom.full[i] = f.v[i];
  }
}

void AdvancedBloom_CreateTargets() {
  RenderMutex_Lock();
  DropTargets();
  const RenderDevice* rd = RenderDevice_Get();
  const int32_t W = rd->renderWidth, H = rd->renderHeight;
  g_bloom.fullW = W;
  g_bloom.fullH = H;
  // Odd sizes round up: 1921 gives 961, while 1920 gives 960. A size of 0 stays 0, and the check
  // below then makes no targets.
  g_bloom.halfW = int32_t(float(W + 1) * 0.5f);
  g_bloom.halfH = int32_t(float(H + 1) * 0.5f);
  if (rd->device && g_bloom.halfW > 0 && g_bloom.halfH > 0) {
    for (uint32_t i = 0; i < 3; ++i) {
      GpuTexture* t = GpuTexture_Create2D(rd->backBufferFormat, kGpuBindShaderResource | kGpuBindRenderTarget,
                                          uint32_t(g_bloom.halfW), uint32_t(g_bloom.halfH), kGpuUsageDefault,
                                          kGpuCpuNone, nullptr);
      if (t) {
        t->SetName(kTextureNames[i]);
        if (t->resource) t->resource->SetName(kTextureNames[i]);
      }
      g_bloom.buffers[i] = t;
      g_bloom.targets[i] = t ? GpuRenderTarget_Create(t, kGpuFormatNone) : nullptr;
      if (g_bloom.targets[i] && g_bloom.targets[i]->view) g_bloom.targets[i]->view->SetName(kTargetNames[i]);
    }
  }
  // The new textures are created without initial data, so the next threshold pass must overwrite
  // the buffer and not blend with it.
  g_bloom.accumFilled = false;
  RenderMutex_Unlock();
  AdvancedBloom_UpdateScaledSizes();
}

void AdvancedBloom_Init() {
  FSFX_RegisterPassPrograms();
  g_bloom.threshold = FSFX_CreatePixelShader("FSFX AdvancedBloomThreshold", kFsfxProgramBloomThreshold);
  g_bloom.blur = FSFX_CreatePixelShader("FSFX AdvancedBloomBlur", kFsfxProgramBloomBlur);
  g_bloom.composite = FSFX_CreatePixelShader("FSFX AdvancedBloomComposite", kFsfxProgramBloomComposite);
  g_bloom.constants = GpuConstantBuffer_Create(sizeof(AdvancedBloomConstants));
  if (g_bloom.constants && g_bloom.constants->buffer) g_bloom.constants->buffer->SetName("AdvancedBloomConstants");
  g_bloom.depthOff = FSFX_CreateDepthOff();
  g_bloom.raster = FSFX_CreatePassRaster();
  AdvancedBloom_CreateTargets();
  // The same function serves first creation and later resizes, which is why it drops the old
  // targets first.
  Render_RegisterResizeCallback(&AdvancedBloom_CreateTargets);
}

void AdvancedBloom_Release() {
  DropTargets();
  GpuObject_Drop(g_bloom.threshold);
  GpuObject_Drop(g_bloom.blur);
  GpuObject_Drop(g_bloom.composite);
  GpuObject_Drop(g_bloom.constants);
  GpuObject_Drop(g_bloom.depthOff);
  GpuObject_Drop(g_bloom.raster);
  g_bloom = AdvancedBloomModule();
}

void AdvancedBloom_Render(const FSFXAdvancedBloom& e, float weight) {
  AdvancedBloom_UpdateScaledSizes();
  // Returning here leaves the accumulation buffer and its flag untouched, so an effect that fades
  // back in blends with the image it last stored.
  if (!FSFX_DeviceReady() || weight == 0.0f || !g_bloom.targets[2]) return;
  FSFX_TracePass("advanced bloom");
  FSFX_BindPassStates(g_bloom.raster, g_bloom.depthOff);
  FSFX_FlipPingPong();
  Render_BeginFullscreenPass(true);
  FSFX_BindPassStates(g_bloom.raster, nullptr);
  const FsfxSavedTargets saved = FSFX_SaveTargets();
  Upload(e, weight, 0.0f, 0.0f);

  // Threshold into the accumulation buffer: a plain write after the
  // buffer was made, then accumulated or faded in.
  FSFX_BindOwnTarget(g_bloom.targets[2]);
  FSFX_SetViewportSize(g_bloom.half[0], g_bloom.half[1]);
  int32_t blend = 0;
  // The flag is set by the first draw into a new buffer. A later change of the accumulate setting
  // just picks another blend and keeps the stored image.
  if (!g_bloom.accumFilled) g_bloom.accumFilled = true;
  else blend = e.accumulate ? 14 : 1;
  FSFX_SelectBlend(blend);
  FSFX_BindPixelShader(g_bloom.threshold);
  FSFX_DrawTriangle();
  FSFX_UnbindPixelTextures(0, 1);
  g_bloom.source = g_bloom.targets[2];

  // The reads and writes run 2 to 1, 1 to 0, 0 to 1, 1 to 0 for two iterations. Target 2 is not
  // written here, so the blur does not build up in the history. With no iterations the composite
  // reads target 2 directly.
  for (int32_t i = 0; i < e.iterations; ++i) {
    // The offset is in texture coordinates along one axis: a spread of 2 at width 960 gives 2 /
    // 960, about 0.0021.
    Upload(e, weight, e.blurSpread * kRenderResolutionScale / g_bloom.half[0], 0.0f);
    BlurInto(1);
    Upload(e, weight, 0.0f, e.blurSpread * kRenderResolutionScale / g_bloom.half[1]);
    BlurInto(0);
  }

  FSFX_RestoreTargets(saved, true);
  FSFX_FlipPingPong();
  // Source cannot be null here: the entry check proved target 2 exists, and each blur step moves
  // source to the target it drew.
  Render_BindShaderResource(kGpuStagePixel, 0, g_bloom.source->texture);
  FSFX_SelectBlend(5);
  FSFX_BindPixelShader(g_bloom.composite);
  FSFX_DrawTriangle();
  FSFX_UnbindPixelTextures(0, 1);
}

// The object holds settings only, so several instances would share one module and one accumulation
// buffer.
void FSFXAdvancedBloom::Render(float weight) { AdvancedBloom_Render(*this, weight); }
