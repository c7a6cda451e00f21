// Depth of field: the hexagonal bokeh blur by a circle of confusion, and
// the half-size gaussian blur in front of and behind the focal range.
#include <cmath>

#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/render_scale.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/textures/texture_table.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_frame.h"
#include "render/effects/fullscreen/fsfx_pass_kit.h"
#include "render/effects/fullscreen/fsfx_pass_modules.h"

namespace {
// Holds the five bokeh targets, indexed by the enum below, with the unscaled sizes they were made
// at.
BokehDofModule g_bokeh;
// Holds two half-size buffers that the gaussian blur swaps between; lastDrawn names the one with
// the newest result, which the composite reads.
GaussianDofModule g_gauss;

float Saturate(float x) { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }

// Overwrites both output pointers without releasing what they held, so callers drop the old
// objects first. If the texture cannot be made, both outputs end up null.
void MakeTarget(GpuTexture** texture, GpuRenderTarget** target, int32_t format, uint32_t bind, int32_t w, int32_t h,
                const char* textureName, const char* targetName) {
  GpuTexture* t =
      GpuTexture_Create2D(format, bind, uint32_t(w), uint32_t(h), kGpuUsageDefault, kGpuCpuNone, nullptr);
  if (t && textureName) {
    t->SetName(textureName);
    if (t->resource) t->resource->SetName(textureName);
  }
  *texture = t;
  *target = t ? GpuRenderTarget_Create(t, kGpuFormatNone) : nullptr;
  if (*target && (*target)->view && targetName) (*target)->view->SetName(targetName);
}

// ---- bokeh -------------------------------------------------------------------------------
enum : uint32_t { kBkDepthMap = 0, kBkBright, kBkTemp0, kBkTemp1, kBkHexagon };

void DropBokehTargets() {
  // The count must match the enum above. A new entry there needs this loop and the module's arrays
  // to grow with it.
  for (uint32_t i = 0; i < 5; ++i) {
    GpuObject_Drop(g_bokeh.targets[i]);
    GpuObject_Drop(g_bokeh.textures[i]);
  }
}

GpuTexture* BokehTexture(uint32_t i) { return g_bokeh.textures[i]; }

// ---- gaussian -------------------------------------------------------------------------------
void DropGaussTargets() {
  for (uint32_t i = 0; i < 2; ++i) {
    GpuObject_Drop(g_gauss.targets[i]);
    GpuObject_Drop(g_gauss.buffers[i]);
  }
}

// Reads the buffer that is not the target, so the two indices can only be 0 and 1. It records its
// target in lastDrawn and relies on GaussianDof_Render having set the half-size viewport.
void GaussBlurInto(uint32_t target, float du, float dv, const FSFXGaussianDof& e, float weight, float saturation) {
  GaussianDof_UploadConstants(e.focus, weight, e.bleedScale, saturation, du, dv);
  FSFX_BindOwnTarget(g_gauss.targets[target]);
  Render_BindShaderResource(kGpuStagePixel, 0, g_gauss.buffers[1 - target]);
  FSFX_SelectBlend(0);
  FSFX_DrawWith(g_gauss.blur);
  // Slot 0 has to be freed because the buffer just read becomes the render target of the next
  // step.
  FSFX_UnbindPixelTextures(0, 1);
  g_gauss.lastDrawn = target;
}
}  // namespace

// ---- bokeh ------------------------------------------------------------------------------------
BokehDofModule* BokehDof_Get() { return &g_bokeh; }

float BokehDof_CircleOfConfusion(float depth, const float d[4]) {
  const float a = Saturate((depth - d[0]) / std::fmax(d[1] - d[0], 0.01f));
  const float b = Saturate((depth - d[2]) / std::fmax(d[3] - d[2], 0.01f));
  return std::fmin(1.0f - a + b, 1.0f);
}

// Gives three unit vectors 120 degrees apart, starting at 90 degrees plus the rotation. At
// rotation 0 they are (0, -1), (-0.866, 0.5) and (0.866, 0.5). The sine is negated because texture
// coordinates grow downwards.
void BokehDof_Direction(float rotationDegrees, uint32_t i, float out[2]) {
  const float pi = 3.14159265f;
  const float angle = rotationDegrees * pi / 180.0f + pi / 2.0f + float(i) * 2.0f * pi / 3.0f;
  out[0] = std::cos(angle);
  out[1] = -std::sin(angle);
}

// These four apply the render scale at the time of the call, so the viewport and texel sizes
// follow a scale change while the textures keep their size.
float BokehDof_QuarterWidth() { return float(g_bokeh.quarterW) * RenderScale_GetPair().x; }
float BokehDof_QuarterHeight() { return float(g_bokeh.quarterH) * RenderScale_GetPair().y; }
float BokehDof_FullWidth() { return float(g_bokeh.fullW) * RenderScale_GetPair().x; }
float BokehDof_FullHeight() { return float(g_bokeh.fullH) * RenderScale_GetPair().y; }

// Can be called again at any time after the first: old targets are dropped under the same lock
// that covers making the new ones.
void BokehDof_CreateTargets() {
  RenderMutex_Lock();
  DropBokehTargets();
  const RenderDevice* rd = RenderDevice_Get();
  g_bokeh.fullW = rd->renderWidth;
  g_bokeh.fullH = rd->renderHeight;
  // The shift rounds down, so 1366 gives 341. A width or height below 4 gives 0, and no targets
  // are made.
  g_bokeh.quarterW = rd->renderWidth >> 2;
  g_bokeh.quarterH = rd->renderHeight >> 2;
  if (rd->device && g_bokeh.quarterW > 0 && g_bokeh.quarterH > 0) {
    const uint32_t rt = kGpuBindShaderResource | kGpuBindRenderTarget;
    // The depth map keeps full size because the combine pass reads it while drawing the full-size
    // image; the four colour targets are a quarter of each side.
    MakeTarget(&g_bokeh.textures[kBkDepthMap], &g_bokeh.targets[kBkDepthMap], kGpuFormatRG16Float,
               rt | kGpuBindUnorderedAccess, g_bokeh.fullW, g_bokeh.fullH, "Bokeh Depth", "Boken Depth Map");
    MakeTarget(&g_bokeh.textures[kBkBright], &g_bokeh.targets[kBkBright], kGpuFormatRGBA16Float, rt,
               g_bokeh.quarterW, g_bokeh.quarterH, "Bokeh DOF Texture", "Bokeh DOF RT");
    MakeTarget(&g_bokeh.textures[kBkTemp0], &g_bokeh.targets[kBkTemp0], kGpuFormatRGBA16Float, rt, g_bokeh.quarterW,
               g_bokeh.quarterH, "Bokeh DOF Texture Temp 0", "Bokeh DOF RT TEMP 0");
    MakeTarget(&g_bokeh.textures[kBkTemp1], &g_bokeh.targets[kBkTemp1], kGpuFormatRGBA16Float, rt, g_bokeh.quarterW,
               g_bokeh.quarterH, "Bokeh DOF Texture Temp 1", "Bokeh DOF RT TEMP 1");
    // Only this final blur result is held at 8 bits a channel; the passes that feed it work in
    // half floats.
    MakeTarget(&g_bokeh.textures[kBkHexagon], &g_bokeh.targets[kBkHexagon], kGpuFormatRGBA8, rt, g_bokeh.quarterW,
               g_bokeh.quarterH, nullptr, nullptr);
  }
  RenderMutex_Unlock();
}

void BokehDof_Init() {
  g_bokeh.coc = FSFX_CreatePixelShader("FSFX BokehCoc", kFsfxProgramBokehCoc);
  g_bokeh.bright = FSFX_CreatePixelShader("FSFX BokehBrightPass", kFsfxProgramBokehBright);
  g_bokeh.blur1 = FSFX_CreatePixelShader("FSFX BokehBlur1", kFsfxProgramBokehBlur1);
  g_bokeh.blur2 = FSFX_CreatePixelShader("FSFX BokehBlur2", kFsfxProgramBokehBlur2);
  g_bokeh.combine = FSFX_CreatePixelShader("FSFX BokehCombine", kFsfxProgramBokehCombine);
  // The sizes are multiples of 16 bytes, as constant buffers require, so some are larger than the
  // 24, 12 or 8 bytes that the render uploads.
  g_bokeh.cocConstants = FSFX_NamedConstants(16, "CocConstants");
  g_bokeh.bokehConstants = FSFX_NamedConstants(32, "BokehConstants");
  g_bokeh.brightConstants = FSFX_NamedConstants(16, "BokehBrightnessConstants");
  g_bokeh.combineConstants = FSFX_NamedConstants(16, "BokehCombineConstants");
  g_bokeh.depthOff = FSFX_CreateDepthOff();
  BokehDof_CreateTargets();
}

void BokehDof_Release() {
  DropBokehTargets();
  GpuObject_Drop(g_bokeh.coc);
  GpuObject_Drop(g_bokeh.bright);
  GpuObject_Drop(g_bokeh.blur1);
  GpuObject_Drop(g_bokeh.blur2);
  GpuObject_Drop(g_bokeh.combine);
  GpuObject_Drop(g_bokeh.cocConstants);
  GpuObject_Drop(g_bokeh.bokehConstants);
  GpuObject_Drop(g_bokeh.brightConstants);
  GpuObject_Drop(g_bokeh.combineConstants);
  GpuObject_Drop(g_bokeh.depthOff);
  // Resetting the module clears its sizes and pointers together, so the target check in the render
  // stops any later draw.
  g_bokeh = BokehDofModule();
}

void BokehDof_Render(const float* v, float /*weight*/) {
  // The weight is not read: a preset at weight 0 still draws the blur in
  // full. Without a device nothing is drawn.
  if (!FSFX_DeviceReady() || !g_bokeh.targets[kBkHexagon]) return;
  FSFX_TracePass("bokeh depth of field");
  FSFX_SelectBlend(0);
  FSFX_BindPassStates(nullptr, g_bokeh.depthOff);
  // Taken before an own target is bound; both restores further down hand back this same set.
  const FsfxSavedTargets saved = FSFX_SaveTargets();
  Render_BeginFullscreenPass(true);
  FSFX_BindRegionRaster();

  const float depths[4] = {v[kBkDepth0], v[kBkDepth1], v[kBkDepth2], v[kBkDepth3]};
  FSFX_UploadAt(g_bokeh.cocConstants, 16, depths, kGpuStagePixel, 1);
  Render_BindShaderResource(kGpuStagePixel, 1, RenderTargets_Get()->normal);
  FSFX_BindOwnTarget(g_bokeh.targets[kBkDepthMap]);
  FSFX_DrawWith(g_bokeh.coc);
  FSFX_UnbindPixelTextures(1, 1);
  // The next pass reads this target as a texture, and a resource cannot be an input and an output
  // at once. The other own-target passes below unbind for the same reason.
  Render_UnbindRenderTargets();

  const float qw = BokehDof_QuarterWidth(), qh = BokehDof_QuarterHeight();
  FSFX_SetViewportSize(qw, qh);
  // About 2.512. The bright pass gets this value and the second blur gets its inverse, about
  // 0.398, so both must come from the same variable.
  const float power = std::pow(10.0f, 0.4f);
  const float bright[4] = {1.0f / qw, 1.0f / qh, power, 0.0f};
  FSFX_UploadAt(g_bokeh.brightConstants, 12, bright, kGpuStagePixel, 1);
  // Paired with the flip before the combine pass; dropping one of them would leave the ping-pong
  // buffers swapped for whatever draws next.
  FSFX_FlipPingPong();
  Render_BindShaderResource(kGpuStagePixel, 1, BokehTexture(kBkDepthMap));
  FSFX_BindOwnTarget(g_bokeh.targets[kBkBright]);
  FSFX_DrawWith(g_bokeh.bright);
  FSFX_UnbindPixelTextures(0, 2);
  Render_UnbindRenderTargets();

  float dir[3][2];
  for (uint32_t i = 0; i < 3; ++i) BokehDof_Direction(v[kBkRotation], i, dir[i]);
  // The directions have unit length, so a blur size of 6 gives steps of length 2 along each of
  // them.
  const float s = v[kBkBlurSize] / 3.0f;
  const float first[6] = {dir[0][0] * s, dir[0][1] * s, dir[1][0] * s, dir[1][1] * s, 1.0f / qw, 1.0f / qh};
  FSFX_UploadAt(g_bokeh.bokehConstants, 24, first, kGpuStagePixel, 1);
  Render_BindShaderResource(kGpuStagePixel, 0, BokehTexture(kBkBright));
  // One draw fills both temporary targets, which the second blur then reads together.
  FSFX_BindOwnTargets(g_bokeh.targets[kBkTemp0], g_bokeh.targets[kBkTemp1]);
  FSFX_DrawWith(g_bokeh.blur1);
  FSFX_UnbindPixelTextures(0, 1);
  Render_UnbindRenderTargets();

  // Direction 1 is used again here, paired with direction 2 in place of direction 0. The two blur
  // passes thus cover all three directions.
  const float second[6] = {dir[1][0] * s, dir[1][1] * s, dir[2][0] * s, dir[2][1] * s, 1.0f / qw, 1.0f / qh};
  FSFX_UploadAt(g_bokeh.bokehConstants, 24, second, kGpuStagePixel, 1);
  const float inverse[4] = {0.0f, 0.0f, 1.0f / power, 0.0f};
  // This goes to slot 2 because slot 1 holds the direction constants in this pass. The inverse
  // sits in the third float, where the bright pass had the power itself.
  FSFX_UploadAt(g_bokeh.brightConstants, 12, inverse, kGpuStagePixel, 2);
  Render_BindShaderResource(kGpuStagePixel, 0, BokehTexture(kBkTemp0));
  Render_BindShaderResource(kGpuStagePixel, 1, BokehTexture(kBkTemp1));
  FSFX_BindOwnTarget(g_bokeh.targets[kBkHexagon]);
  FSFX_DrawWith(g_bokeh.blur2);
  FSFX_UnbindPixelTextures(0, 2);
  Render_UnbindRenderTargets();

  const float fw = BokehDof_FullWidth(), fh = BokehDof_FullHeight();
  FSFX_SetViewportSize(fw, fh);
  // The combine adds to an existing image, so it needs a blend other than the plain write used by
  // the passes above. Blend 0 is selected again after the draw.
  FSFX_SelectBlend(1);
  const float combine[4] = {1.0f / fw, 1.0f / fh, 0.0f, 0.0f};
  FSFX_UploadAt(g_bokeh.combineConstants, 8, combine, kGpuStagePixel, 1);
  // Back to the buffer that holds the image; the combine blends onto it.
  FSFX_RestoreTargets(saved, false);
  FSFX_FlipPingPong();
  Render_BindShaderResource(kGpuStagePixel, 0, BokehTexture(kBkHexagon));
  Render_BindShaderResource(kGpuStagePixel, 1, BokehTexture(kBkDepthMap));
  FSFX_DrawWith(g_bokeh.combine);
  FSFX_UnbindPixelTextures(0, 2);
  FSFX_SelectBlend(0);
  FSFX_RestoreTargets(saved, false);
}

// ---- gaussian --------------------------------------------------------------------------------
GaussianDofModule* GaussianDof_Get() { return &g_gauss; }

// With {1, 3, 10, 20}, depth 2 gives 0.5, depth 5 gives 0 and depth 15 gives 0.5. Where the ramps
// overlap the larger one wins, unlike the bokeh version, which sums them: two ramps at 0.6 give
// 0.6 here and 1 there.
float GaussianDof_BlurAmount(float depth, const float f[4]) {
  const float nearRamp = std::fmax(f[1] - f[0], 0.01f), farRamp = std::fmax(f[3] - f[2], 0.01f);
  const float nearA = Saturate(1.0f - (depth - f[0]) / nearRamp);
  const float farA = Saturate((depth - f[2]) / farRamp);
  return std::fmax(nearA, farA);
}

FsfxMaskRows FSFX_MaskRows(const FsfxMask& mask, float aspect) {
  FsfxMaskRows m{};
  // A negative slot means no mask, and the identity leaves the texture coordinates as they are.
  if (mask.slot < 0) {
    m.rows[0][0] = m.rows[1][1] = m.rows[2][2] = 1.0f;
    return m;
  }
  // For a row vector (u, v, 1) this gives u * scaleX - offsetX, and the same for v. With scale 2
  // and offset 0.5, u = 0.5 stays at 0.5. The aspect factor widens the horizontal scale only: at
  // 16:9 a scale of 2 becomes about 3.56, and the offset is not multiplied.
  m.rows[0][0] = mask.aspect ? mask.scaleX * aspect : mask.scaleX;
  m.rows[1][1] = mask.scaleY;
  m.rows[2][0] = -mask.offsetX;
  m.rows[2][1] = -mask.offsetY;
  m.rows[2][2] = 1.0f;
  return m;
}

// The sizes come from the module and not from the arguments, so GaussianDof_UpdateScaledSizes must
// have run since the last scale change.
GaussianDofConstants GaussianDof_BuildConstants(const float* focal, float strength, float bleedScale, float saturation,
                                                float du, float dv) {
  GaussianDofConstants k{};
  for (int i = 0; i < 4; ++i) {
    k.blurSize[i] = g_gauss.blurSize[i];
    k.framebufferSize[i] = g_gauss.fullSize[i];
    k.focal[i] = focal[i];
  }
  k.uvOffset[0] = du;
  k.uvOffset[1] = dv;
  k.strength = strength;
  k.bleedScale = bleedScale;
  k.saturation = saturation;
  // The near ramp's width, held to 0.01 as the far one is in the kernel.
  k.yMinusX = std::fmax(focal[1] - focal[0], 0.01f);
  // The margin just below 1 keeps rounding from switching desaturation on. A saturation of 1 gives
  // 0, and 0.75 gives 1.
  k.desaturate = saturation < 0.99999f ? 1u : 0u;
  return k;
}

// Returns the flag it uploaded, so the caller picks the downsample shader from the same test that
// set the constants.
bool GaussianDof_UploadConstants(const float* focal, float strength, float bleedScale, float saturation, float du,
                                 float dv) {
  const GaussianDofConstants k = GaussianDof_BuildConstants(focal, strength, bleedScale, saturation, du, dv);
  FSFX_UploadAt(g_gauss.constants, kGaussianDofUploadBytes, &k, kGpuStagePixel, 2);
  return k.desaturate != 0;
}

void GaussianDof_UpdateScaledSizes() {
  const FsfxSize b = FSFX_ScaledSize(g_gauss.blurW, g_gauss.blurH);
  const FsfxSize f = FSFX_ScaledSize(g_gauss.fullW, g_gauss.fullH);
  for (int i = 0; i < 4; ++i) {
    g_gauss.blurSize[i] = b.v[i];
    g_gauss.fullSize[i] = f.v[i];
  }
}

void GaussianDof_CreateTargets() {
  RenderMutex_Lock();
  DropGaussTargets();
  const RenderDevice* rd = RenderDevice_Get();
  g_gauss.fullW = rd->renderWidth;
  g_gauss.fullH = rd->renderHeight;
  // Rounds halves up: 1081 gives 541 and 1080 gives 540. A size of 0 stays 0 and makes no targets.
  g_gauss.blurW = int32_t(float(rd->renderWidth) * 0.5f + 0.5f);
  g_gauss.blurH = int32_t(float(rd->renderHeight) * 0.5f + 0.5f);
  const GpuTexture* colour = RenderTargets_Get()->colour;
  // The buffers take the format of the scene colour target, and fall back to the back buffer's
  // format while that target does not exist.
  const int32_t format = colour ? colour->format : rd->backBufferFormat;
  if (rd->device && g_gauss.blurW > 0 && g_gauss.blurH > 0) {
    const uint32_t bind = kGpuBindShaderResource | kGpuBindRenderTarget | kGpuBindUnorderedAccess;
    MakeTarget(&g_gauss.buffers[0], &g_gauss.targets[0], format, bind, g_gauss.blurW, g_gauss.blurH,
               "DOF Blur Buffer 0", "DOF Blur Target 0");
    MakeTarget(&g_gauss.buffers[1], &g_gauss.targets[1], format, bind, g_gauss.blurW, g_gauss.blurH,
               "DOF Blur Buffer 1", "DOF Blur Target 1");
  }
  // Old contents are gone, so the index returns to buffer 0, the one the downsample fills first.
  g_gauss.lastDrawn = 0;
  RenderMutex_Unlock();
  GaussianDof_UpdateScaledSizes();
}

void GaussianDof_Init() {
  g_gauss.downsample = FSFX_CreatePixelShader("FSFX DOFDownsample", kFsfxProgramDofDownsample);
  g_gauss.downsampleDesaturate = FSFX_CreatePixelShader("FSFX DOFDownsampleDesaturate", kFsfxProgramDofDownsampleDesaturate);
  g_gauss.blur = FSFX_CreatePixelShader("FSFX DOFBlur", kFsfxProgramDofBlur);
  g_gauss.maskVs = FSFX_CreateVertexShader("FSFX TextureMaskVS", kFsfxProgramTextureMaskVs);
  g_gauss.composite = FSFX_CreatePixelShader("FSFX DOFComposite", kFsfxProgramDofComposite);
  g_gauss.compositeMasked = FSFX_CreatePixelShader("FSFX DOFCompositeMasked", kFsfxProgramDofCompositeMasked);
  g_gauss.constants = FSFX_NamedConstants(sizeof(GaussianDofConstants), "DepthOfFieldConstants");
  g_gauss.constantsVs = FSFX_NamedConstants(sizeof(FsfxMaskRows), "DepthOfFieldConstantsVS");
  g_gauss.depthOff = FSFX_CreateDepthOff();
  g_gauss.raster = FSFX_CreatePassRaster();
  GaussianDof_CreateTargets();
  // A resize runs the creation again, which also refreshes the scaled sizes.
  Render_RegisterResizeCallback(&GaussianDof_CreateTargets);
}

void GaussianDof_Release() {
  DropGaussTargets();
  GpuObject_Drop(g_gauss.downsample);
  GpuObject_Drop(g_gauss.downsampleDesaturate);
  GpuObject_Drop(g_gauss.blur);
  GpuObject_Drop(g_gauss.maskVs);
  GpuObject_Drop(g_gauss.composite);
  GpuObject_Drop(g_gauss.compositeMasked);
  GpuObject_Drop(g_gauss.constants);
  GpuObject_Drop(g_gauss.constantsVs);
  GpuObject_Drop(g_gauss.depthOff);
  GpuObject_Drop(g_gauss.raster);
  g_gauss = GaussianDofModule();
}

void GaussianDof_Render(const FSFXGaussianDof& e, float weight) {
  GaussianDof_UpdateScaledSizes();
  // Unlike the bokeh pass, a weight of 0 skips the whole effect. Target 1 is made last, so a
  // missing one also covers the case where creation was skipped.
  if (!FSFX_DeviceReady() || weight == 0.0f || !g_gauss.targets[1]) return;
  FSFX_TracePass("gaussian depth of field");
  FSFX_BindPassStates(g_gauss.raster, g_gauss.depthOff);
  Render_BindShaderResource(kGpuStagePixel, 1, RenderTargets_Get()->normal);
  FSFX_FlipPingPong();
  const FsfxSavedTargets saved = FSFX_SaveTargets();
  FSFX_SetViewportSize(g_gauss.blurSize[0], g_gauss.blurSize[1]);

  // Desaturation 0 gives 1, which keeps the colours and selects the plain downsample; 0.25 gives
  // 0.75 and selects the desaturating one.
  const float saturation = 1.0f - e.desaturation;
  const bool desaturate = GaussianDof_UploadConstants(e.focus, weight, e.bleedScale, saturation, 0.0f, 0.0f);
  FSFX_BindOwnTarget(g_gauss.targets[0]);
  FSFX_SelectBlend(0);
  Render_BeginFullscreenPass(true);
  FSFX_BindRegionRaster();
  FSFX_DrawWith(desaturate ? g_gauss.downsampleDesaturate : g_gauss.downsample);
  FSFX_UnbindPixelTextures(0, 1);
  // Without this, zero iterations would leave the composite reading the index of an earlier frame.
  g_gauss.lastDrawn = 0;

  // Each round blurs across from buffer 0 into 1, then down from 1 back into 0, so the result ends
  // in buffer 0 after any number of rounds. A spread of 1.5 at width 960 gives an offset of 1.5 /
  // 960, about 0.0016.
  for (int32_t i = 0; i < e.iterations; ++i) {
    GaussBlurInto(1, e.blurSpread / g_gauss.blurSize[0], 0.0f, e, weight, saturation);
    GaussBlurInto(0, 0.0f, e.blurSpread / g_gauss.blurSize[1], e, weight, saturation);
  }

  FSFX_RestoreTargets(saved, true);
  FSFX_FlipPingPong();

  const RenderDevice* rd = RenderDevice_Get();
  // The fallback of 1 avoids dividing by a height of 0.
  const float aspect = rd->renderHeight > 0 ? float(rd->renderWidth) / float(rd->renderHeight) : 1.0f;
  const FsfxMaskRows rows = FSFX_MaskRows(e.mask, aspect);
  // Uploaded even without a mask, because both composites use the same vertex shader; it then
  // receives the identity rows.
  FSFX_UploadAt(g_gauss.constantsVs, sizeof rows, &rows, kGpuStageVertex, 3);
  const bool masked = e.mask.slot >= 0;
  // The blank texture keeps slot 2 filled when there is no mask.
  Render_BindShaderResource(kGpuStagePixel, 2, masked ? Texture_GetByIndex(e.mask.slot) : Texture_Blank());
  Render_BindShaderResource(kGpuStagePixel, 0, g_gauss.buffers[g_gauss.lastDrawn]);
  Render_BindShaderResource(kGpuStagePixel, 1, RenderTargets_Get()->normal);
  // The pixel constants are still those of the last blur or downsample upload. Strength and focal
  // range were the same in each, so the composite needs no upload of its own.
  FSFX_SelectBlend(1);
  Render_BeginFullscreenPass(false);
  FSFX_BindRegionRaster();
  FSFX_BindVertexShader(g_gauss.maskVs);
  FSFX_DrawWith(masked ? g_gauss.compositeMasked : g_gauss.composite);
  // Frees all three inputs, including the blur buffer that the next frame will draw into.
  FSFX_UnbindPixelTextures(0, 3);
}

void FSFXGaussianDof::Render(float weight) { GaussianDof_Render(*this, weight); }
