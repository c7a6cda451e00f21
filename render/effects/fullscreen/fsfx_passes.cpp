/*
 * Turns a colour effect's settings and weight into shader constants and draws the result over the
 * whole image. The builders depend on their arguments alone; each render function returns without
 * drawing when the device is not ready, and otherwise uploads, binds and draws. Passes that
 * rewrite the image flip the ping-pong pair and write opaquely, while noise and texture blend skip
 * the flip and let the blend state combine them with the target. The colour table instead needs
 * the image in the scene colour and reads a copy of it. The frame's ping-pong position and the
 * one-entry table cache carry over between calls.
 */
#include "render/effects/fullscreen/fsfx_passes.h"

#include <cmath>

#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/resources/volume_textures.h"
#include "render/core/textures/texture_table.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_frame.h"
#include "render/effects/fullscreen/fsfx_pass_kit.h"
#include "resources/textures/texture_streaming.h"

namespace {
float RenderW() { return float(RenderDevice_Get()->renderWidth); }
float RenderH() { return float(RenderDevice_Get()->renderHeight); }

// The id indexes the array unchecked, so it must be one of the kFsfxShader values.
GpuShader* Shader(uint32_t id) { return FsfxFrame_Get()->pixelShaders[id]; }

// The common steps of a pass that rewrites the image: its constants at
// pixel slot 2, the flip, opaque blend, its shader and the triangle.
template <class K>
void DrawRewritePass(FsfxConstantId constants, const K& k, uint32_t shader) {
  FSFX_UploadConstants(constants, sizeof k, &k, kGpuStagePixel, 2);
  // The flip makes the image drawn so far the input of this draw, since a shader cannot read the
  // target it is writing.
  FSFX_FlipPingPong();
  FSFX_SelectBlend(0);
  FSFX_BindPixelShader(Shader(shader));
  FSFX_BeginPass(true);
  FSFX_DrawTriangle();
}

// The colour table's texture by name hash, with a cache of the last hash:
// a loaded texture of that name, else the level's volume texture filed
// under the hash (image files hold no volumes, so the tables come in the
// level's volume-texture chunk).
struct TableCache {
  // Hash 0 marks an empty cache: TableTexture returns for a zero hash before it compares.
  uint32_t hash = 0;
  int32_t slot = -1;
} g_tableCache;
GpuTexture* TableTexture(uint32_t hash) {
  if (hash == 0) return nullptr;
  // A miss is remembered like a hit, so the slot stands until another hash is asked for or
  // FSFX_ResetColourTableCache runs.
  if (g_tableCache.hash != hash) {
    g_tableCache.hash = hash;
    g_tableCache.slot = TextureStreaming_FindSlot(hash);
  }
  // The slot is resolved again on each call; when it yields no texture, the level's volume
  // textures are tried.
  if (GpuTexture* t = Texture_GetByIndex(g_tableCache.slot)) return t;
  return VolumeTextures_Find(hash);
}
}  // namespace

// ---- constant builders ------------------------------------------------------------
FsfxBrightnessContrastConstants FSFX_BrightnessContrast(float weight, float brightness, float contrast) {
  // Settings are percentages. Taking half the contrast off the offset makes the line offset +
  // scale * x pivot at 0.5: weight 1, brightness 10 and contrast 20 give offset 0 and scale 1.2,
  // so 0.5 becomes 0.6, which is the brightness alone. Weight 0 gives offset 0 and scale 1, the
  // identity.
  const float c = weight * contrast * 0.01f;
  FsfxBrightnessContrastConstants k{};
  k.coefficients[0] = weight * brightness * 0.01f - 0.5f * c;
  k.coefficients[1] = 1.0f + c;
  return k;
}

// The weight scales the strength only; the tint keeps its full colour, so a fading effect loses
// strength without changing hue.
FsfxDesaturateTintConstants FSFX_DesaturateTint(float weight, const float* v) {
  FsfxDesaturateTintConstants k{};
  k.tint[0] = v[kDtTintR] * 0.01f;
  k.tint[1] = v[kDtTintG] * 0.01f;
  k.tint[2] = v[kDtTintB] * 0.01f;
  k.strength = weight * v[kDtStrength] * 0.01f;
  return k;
}

FsfxGammaConstants FSFX_GammaCurve(float gammaR, float gammaG, float gammaB) {
  FsfxGammaConstants k{};
  // A gamma of 0 or below (gamma 0 at full weight) would divide by zero:
  // it is taken as 0.01.
  float g[3] = {gammaR, gammaG, gammaB};
  // Written as a negated test so that a NaN is replaced too.
  for (float& x : g)
    if (!(x > 0.0f)) x = 0.01f;
  for (int i = 0; i < 3; ++i) {
    // The end slopes are those of the chords of x^(1/g) over the first and last tenth, because the
    // true slope at 0 is infinite for a gamma above 1. Gamma 1 gives lo = hi = 1 and so the
    // straight line; gamma 2 gives lo of about 3.16 and hi of about 0.51.
    const float lo = 10.0f * std::pow(0.1f, 1.0f / g[i]);
    const float hi = 10.0f * (1.0f - std::pow(0.9f, 1.0f / g[i]));
    k.rows[0][i] = 0.0f;
    k.rows[1][i] = lo;
    // With the constant term 0, the linear, square and cubic terms must sum to 1 for white to stay
    // white: lo + (3 - 2 lo - hi) + (lo + hi - 2) = 1.
    k.rows[2][i] = 3.0f - 2.0f * lo - hi;
    k.rows[3][i] = lo + hi - 2.0f;
  }
  for (auto& row : k.rows) row[3] = 1.0f;
  return k;
}

// Reads one column of the rows, so the channel must be 0 to 2; the fourth column is filled with
// ones and holds no curve.
float FSFX_GammaApply(const FsfxGammaConstants& k, uint32_t c, float x) {
  return k.rows[0][c] + k.rows[1][c] * x + k.rows[2][c] * x * x + k.rows[3][c] * x * x * x;
}

FsfxDoubleVisionConstants FSFX_DoubleVision(const float* v, float w, float time, float width, float height) {
  // The angles are in radians. Sine drives x and cosine drives y, so each copy circles its fixed
  // offset on an ellipse whose half-axes are the wobble settings.
  const float a1 = time * v[kDvFrequency1] + v[kDvPhase1];
  const float a2 = time * v[kDvFrequency2] + v[kDvPhase2];
  const float o1 = std::sin(a1) * w * v[kDvWobbleX1], p1 = std::cos(a1) * w * v[kDvWobbleY1];
  const float o2 = std::sin(a2) * w * v[kDvWobbleX2], p2 = std::cos(a2) * w * v[kDvWobbleY2];
  FsfxDoubleVisionConstants k{};
  k.xOffset1 = (o1 + w * v[kDvOffsetX1]) * 0.01f;
  k.yOffset1 = (p1 + w * v[kDvOffsetY1]) * 0.01f;
  k.xOffset2 = (o2 + w * v[kDvOffsetX2]) * 0.01f;
  k.yOffset2 = (p2 + w * v[kDvOffsetY2]) * 0.01f;
  // Shrink the image about its centre so neither copy pulls in the border.
  const float sx = 1.0f / (0.01f * std::fmax(std::fabs(w * v[kDvOffsetX2]) + std::fabs(o2),
                                             std::fabs(w * v[kDvOffsetX1]) + std::fabs(o1)) +
                           1.0f);
  // The larger reach of the two copies sets the shrink, so one scale serves both. A reach of 25
  // percent gives 1 / 1.25 = 0.8, and no reach gives 1.
  const float sy = 1.0f / (0.01f * std::fmax(std::fabs(w * v[kDvOffsetY2]) + std::fabs(p2),
                                             std::fabs(w * v[kDvOffsetY1]) + std::fabs(p1)) +
                           1.0f);
  // Width and height are divisors here and must not be zero. At scale 1 the add terms are 0 and
  // the multipliers are plain reciprocals of the size.
  k.xAdd = (1.0f - sx) / width;
  k.yAdd = (1.0f - sy) / height;
  k.xMul = (2.0f * sx - 1.0f) / width;
  k.yMul = (2.0f * sy - 1.0f) / height;
  return k;
}

FsfxNoiseConstants FSFX_NoiseFromDraws(const uint32_t draws[4], uint32_t repeatX, uint32_t repeatY, float weight) {
  float u[4];
  // Dropping the low bit leaves 31 bits, which the factor 2^-31 maps to 0 to 1; the largest draws
  // round up to exactly 1 as floats. A draw of 0x80000000 gives 0.5.
  for (int i = 0; i < 4; ++i) u[i] = float(draws[i] >> 1) * (1.0f / 2147483648.0f);
  FsfxNoiseConstants k{};
  k.uvFrom[0] = u[0];
  k.uvFrom[1] = u[1];
  // The first two draws shift the noise and the last two mirror it per axis. Exactly 0.5 does not
  // mirror.
  k.uvMult[0] = float(repeatX) * (u[2] > 0.5f ? -1.0f : 1.0f);
  k.uvMult[1] = float(repeatY) * (u[3] > 0.5f ? -1.0f : 1.0f);
  k.intensity = weight;
  return k;
}

int32_t FSFX_TextureBlendIndex(int32_t blendMode) {
  // A negative mode falls to 5 as well, so no input can give an index outside 1, 2, 3 and 5.
  return blendMode >= 0 && blendMode <= 2 ? blendMode + 1 : 5;
}

FsfxTextureBlendVsConstants FSFX_TextureBlendTransform(const FSFXTextureBlend& e, float width, float height) {
  const float a = e.rotation * 3.14159265f / 180.0f;
  // The aspect correction touches x alone: at 1920 by 1080 a scale of 1 becomes about 1.78. A zero
  // height leaves the scale as set, avoiding the division.
  const float sx = e.aspect && height > 0.0f ? e.scaleX * width / height : e.scaleX;
  const float sy = e.scaleY;
  FsfxTextureBlendVsConstants k{};
  // The first two rows hold the rotation with each column scaled by its own axis; rotation 0
  // leaves just sx and sy on the diagonal. The fourth column stays zero.
  k.rows[0][0] = sx * std::cos(a);
  k.rows[0][1] = -sy * std::sin(a);
  k.rows[1][0] = sx * std::sin(a);
  k.rows[1][1] = sy * std::cos(a);
  k.rows[2][0] = -e.offsetX;
  k.rows[2][1] = -e.offsetY;
  k.rows[2][2] = 1.0f;
  return k;
}

FsfxTextureBlendPsConstants FSFX_TextureBlendPixel(const FSFXTextureBlend& e, float weight) {
  const int32_t b = FSFX_TextureBlendIndex(e.blendMode);
  FsfxTextureBlendPsConstants k{};
  k.intensity = weight;
  k.blendAmount = e.blendAmount;
  // Tested on the blend index, not the mode, so it agrees with the blend state chosen in
  // FSFX_RenderTextureBlend: modes 1 and 2 give 1, while mode 0 and out-of-range modes give 0.
  k.colourModeAdjust = b == 1 || b == 5 ? 0.0f : 1.0f;
  k.clampTexture = e.clamp ? 1.0f : 0.0f;
  k.border = e.border ? 1.0f : 0.0f;
  return k;
}

FsfxCustomFilterConstants FSFX_CustomFilter(const FSFXCustomFilter& e, float weight, float width, float height) {
  FsfxCustomFilterConstants k{};
  // An empty render size yields 0 instead of an infinite reciprocal.
  k.rcp[0] = width > 0.0f ? 1.0f / width : 0.0f;
  k.rcp[1] = height > 0.0f ? 1.0f / height : 0.0f;
  k.rcp[2] = 0.65f;
  k.rcp[3] = 0.1f;
  k.rcp2[0] = 150.0f;
  k.saturate[0] = e.saturation;
  k.saturate[1] = e.exposure;
  k.intensity = weight;
  return k;
}

// ---- the passes ---------------------------------------------------------------------
void FSFX_RenderGamma(float gammaR, float gammaG, float gammaB) {
  // Checked here as well as in FSFX_RenderFloatEffect, because this function can be called
  // directly.
  if (!FSFX_DeviceReady()) return;
  FSFX_TracePass("gamma");
  DrawRewritePass(kFsfxConstGamma, FSFX_GammaCurve(gammaR, gammaG, gammaB), kFsfxShaderGamma);
}

void FSFX_RenderFloatEffect(uint32_t typeId, const float* v, float w) {
  if (!FSFX_DeviceReady()) return;
  switch (typeId) {
    case kFsfxBrightnessContrast:
      FSFX_TracePass("brightness and contrast");
      DrawRewritePass(kFsfxConstBrightnessContrast, FSFX_BrightnessContrast(w, v[kBcBrightness], v[kBcContrast]),
                      kFsfxShaderBrightnessContrast);
      break;
    case kFsfxDesaturateTint:
      FSFX_TracePass("desaturate and tint");
      DrawRewritePass(kFsfxConstDesaturateTint, FSFX_DesaturateTint(w, v), kFsfxShaderDesaturateTint);
      break;
    case kFsfxGamma: {
      // The weight fades the gamma from the neutral 1 to its setting: 2.2 at weight 0.5 gives 1.6.
      // Scaling the setting alone would drive it towards 0 as the effect fades.
      const float g = w * v[0] + (1.0f - w);
      FSFX_RenderGamma(g, g, g);
      break;
    }
    case kFsfxGammaRgb:
      FSFX_RenderGamma(w * v[0] + (1.0f - w), w * v[1] + (1.0f - w), w * v[2] + (1.0f - w));
      break;
    case kFsfxDoubleVision:
      FSFX_TracePass("double vision");
      DrawRewritePass(kFsfxConstDoubleVision, FSFX_DoubleVision(v, w, GameClock_Time(), RenderW(), RenderH()),
                      kFsfxShaderDoubleVision);
      break;
    default: break;  // the lens, blur and depth passes draw elsewhere
  }
}

void FSFX_RenderNoise(const FSFXNoise& e, float w) {
  if (!FSFX_DeviceReady()) return;
  FSFX_TracePass("noise");
  uint32_t draws[4];
  // Four values are taken from the global generator per drawn pass, and their order decides which
  // are offsets and which are mirror flags. Fresh draws move the pattern each time.
  for (uint32_t& d : draws) d = Random_Next();
  const FsfxNoiseConstants k = FSFX_NoiseFromDraws(draws, e.repeatX, e.repeatY, w);
  FSFX_UploadConstants(kFsfxConstNoise, sizeof k, &k, kGpuStagePixel, 2);
  Render_BindShaderResource(kGpuStagePixel, 1, Texture_GetByIndex(e.textureSlot));
  // image * (1 + noise * intensity): source x destination + destination.
  FSFX_SelectBlend(9);
  FSFX_BindPixelShader(Shader(kFsfxShaderNoise));
  FSFX_BeginPass(true);
  FSFX_DrawTriangle();
}

void FSFX_RenderColourMap(const FSFXColourMap& e, float w) {
  if (!FSFX_DeviceReady()) return;
  FSFX_TracePass("colour map");
  const FsfxIntensityConstants k{w, {}};
  FSFX_UploadConstants(kFsfxConstColourMap, sizeof k, &k, kGpuStagePixel, 2);
  Render_BindShaderResource(kGpuStagePixel, 1, Texture_GetByIndex(e.textureSlot));
  // The shader replaces the image, so the old one has to become its input; the weight reaches it
  // as the intensity constant.
  FSFX_FlipPingPong();
  FSFX_SelectBlend(0);
  FSFX_BindPixelShader(Shader(kFsfxShaderColourMap));
  FSFX_BeginPass(true);
  FSFX_DrawTriangle();
}

void FSFX_RenderColourTable(const FSFXColourTable& e, float w) {
  // At weight 0 the table would leave the image as it is, so the copy and both draws are saved.
  if (!FSFX_DeviceReady() || w == 0.0f) return;
  FSFX_TracePass("colour table");
  FsfxFrame* fx = FsfxFrame_Get();
  FSFX_SelectBlend(0);
  if (fx->latestInPingPong) {
    // Bring the image back into the scene colour first; the table then
    // blends over it there.
    FSFX_FlipPingPong();
    FSFX_BindPixelShader(Shader(kFsfxShaderCopy));
    FSFX_BeginPass(true);
    FSFX_DrawTriangle();
  }
  // The table pass writes the scene colour, so it must read from this copy. It is taken after the
  // step above, or it would hold an outdated image.
  GpuTexture* copy = FSFX_CopySceneToPingPong();
  Render_BindShaderResource(kGpuStagePixel, 0, copy);
  const FsfxIntensityConstants k{w, {}};
  FSFX_UploadConstants(kFsfxConstColourCorrection, sizeof k, &k, kGpuStagePixel, 2);
  Render_BindShaderResource(kGpuStagePixel, 1, TableTexture(e.tableHash));
  // A partial weight needs the blend with the scene already in the target; at exactly 1 the result
  // covers it and opaque is enough.
  FSFX_SelectBlend(w != 1.0f ? 1 : 0);
  FSFX_BindPixelShader(Shader(kFsfxShaderColourCorrection));
  FSFX_BeginPass(true);
  FSFX_DrawTriangle();
}

void FSFX_RenderTextureBlend(const FSFXTextureBlend& e, float w) {
  if (!FSFX_DeviceReady()) return;
  FSFX_TracePass("texture blend");
  FsfxFrame* fx = FsfxFrame_Get();
  const FsfxTextureBlendPsConstants ps = FSFX_TextureBlendPixel(e, w);
  FSFX_UploadConstants(kFsfxConstTextureBlendPs, sizeof ps, &ps, kGpuStagePixel, 2);
  const FsfxTextureBlendVsConstants vs = FSFX_TextureBlendTransform(e, RenderW(), RenderH());
  FSFX_UploadConstants(kFsfxConstTextureBlendVs, sizeof vs, &vs, kGpuStageVertex, 3);
  Render_BindShaderResource(kGpuStagePixel, 1, Texture_GetByIndex(e.textureSlot));
  // There is no flip in this pass: the texture is combined with the image by the blend state, in
  // the target itself.
  FSFX_SelectBlend(FSFX_TextureBlendIndex(e.blendMode));
  FSFX_BindPixelShader(Shader(e.clamp ? kFsfxShaderTextureBlendClamp : kFsfxShaderTextureBlendWrap));
  FSFX_BeginPass(false);
  // The overlay has its own vertex stage, which applies the rotation, scale and offset uploaded to
  // vertex slot 3. It is set after FSFX_BeginPass, and the draw must follow it.
  gpu::Context* c = RenderDevice_Get()->context;
  c->SetShader(gpu::kStageVertex, fx->textureBlendVs ? fx->textureBlendVs->shader : nullptr);
  c->SetInputLayout(fx->textureBlendLayout ? fx->textureBlendLayout->layout : nullptr);
  Render_BindVertexBuffer(fx->textureBlendVertices, 24, 0, 0);
  Render_SetTopology(1);  // triangle list
  FSFX_DrawTriangle();
}

void FSFX_RenderCustomFilter(const FSFXCustomFilter& e, float w) {
  if (!FSFX_DeviceReady()) return;
  const int32_t filter = e.ActiveFilter();
  // A negative index means no filter is selected; leaving before the flip keeps the image where it
  // is.
  if (filter < 0) return;
  FSFX_TracePass("custom filter");
  const FsfxCustomFilterConstants k = FSFX_CustomFilter(e, w, RenderW(), RenderH());
  // The upload ends right after the intensity at byte 48, so it is shorter than the struct and
  // leaves out the padding.
  FSFX_UploadConstants(kFsfxConstCustomFilters, kFsfxCustomFilterUploadBytes, &k, kGpuStagePixel, 2);
  Render_BindShaderResource(kGpuStagePixel, 3, RenderTargets_Get()->normal);
  FSFX_FlipPingPong();
  FSFX_SelectBlend(0);
  // The filter shaders must have consecutive ids in the order of the ActiveFilter indices.
  FSFX_BindPixelShader(Shader(kFsfxShaderCustomFilter0 + uint32_t(filter)));
  FSFX_BeginPass(true);
  FSFX_DrawTriangle();
}

// Needed whenever slots may have changed meaning, since a cached slot is not looked up again while
// the hash stays the same.
void FSFX_ResetColourTableCache() { g_tableCache = TableCache(); }

// ---- the effects' Render ----------------------------------------------------------
void FSFXNoise::Render(float weight) { FSFX_RenderNoise(*this, weight); }
// These overrides pass the effect itself along, so the pass reads its current settings at draw
// time.
void FSFXColourMap::Render(float weight) { FSFX_RenderColourMap(*this, weight); }
void FSFXColourTable::Render(float weight) { FSFX_RenderColourTable(*this, weight); }
void FSFXTextureBlend::Render(float weight) { FSFX_RenderTextureBlend(*this, weight); }
void FSFXCustomFilter::Render(float weight) { FSFX_RenderCustomFilter(*this, weight); }
