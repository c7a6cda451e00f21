// The colour passes of the full-screen effects (brightness and contrast,
// desaturate and tint, gamma, noise, colour map, colour correction table,
// double vision, texture blend, custom filters): the constants each one
// uploads, built by plain functions, and the CPU forms of the shader
// arithmetic the passes rely on.
#pragma once
#include <cstdint>

class FSFXNoise;
class FSFXColourMap;
class FSFXColourTable;
class FSFXTextureBlend;
class FSFXCustomFilter;

// ---- constant layouts (byte offsets are the shader interface) ----------------------
struct FsfxBrightnessContrastConstants {
  float coefficients[2];  // g_xCoefficients at 0
  float pad[2];
};
struct FsfxDesaturateTintConstants {
  float tint[3];   // g_xTintColour at 0
  float strength;  // g_fStrength at 12
};
struct FsfxGammaConstants {
  float rows[4][4];  // g_axCoefficients at 0, 16, 32, 48
};
struct FsfxIntensityConstants {
  float intensity;  // g_fIntensity at 0
  float pad[3];
};
struct FsfxDoubleVisionConstants {
  float xOffset1, yOffset1, xOffset2, yOffset2;  // 0, 4, 8, 12
  float xAdd, yAdd, xMul, yMul;                  // 16, 20, 24, 28
};
struct FsfxNoiseConstants {
  float uvFrom[2];  // g_xUVFrom at 0
  float uvMult[2];  // g_xUVMult at 8
  float intensity;  // g_fIntensity at 16
  float pad[3];
};
struct FsfxTextureBlendVsConstants {
  float rows[3][4];  // g_xTextureRotationScaleOffset
};
struct FsfxTextureBlendPsConstants {
  float intensity, blendAmount, colourModeAdjust, clampTexture;  // 0, 4, 8, 12
  float border;                                                  // 16
  float pad[3];
};
struct FsfxCustomFilterConstants {
  float rcp[4];       // g_WKRCP at 0
  float rcp2[4];      // g_WKRCP2 at 16
  float saturate[4];  // g_WKSaturate at 32
  float intensity;    // g_fIntensity at 48
  float pad[3];
};
static_assert(sizeof(FsfxDoubleVisionConstants) == 32, "DoubleVisionConstants are 32 bytes");
static_assert(sizeof(FsfxNoiseConstants) == 32, "NoiseConstants are 32 bytes");
static_assert(sizeof(FsfxCustomFilterConstants) == 64, "WKCustomFiltersConstants are 64 bytes");
constexpr uint32_t kFsfxCustomFilterUploadBytes = 52;

// ---- constant builders ---------------------------------------------------------------
FsfxBrightnessContrastConstants FSFX_BrightnessContrast(float weight, float brightness, float contrast);
FsfxDesaturateTintConstants FSFX_DesaturateTint(float weight, const float* strengthAndTint);
// Per channel: lo = 10 * 0.1^(1/g), hi = 10 * (1 - 0.9^(1/g)); rows c0..c3 of
// the cubic from (0, 0) to (1, 1) with slope lo at 0 and hi at 1. A gamma
// of 0 or below is taken as 0.01.
FsfxGammaConstants FSFX_GammaCurve(float gammaR, float gammaG, float gammaB);
// The cubic of one channel (index 0..2) at x.
float FSFX_GammaApply(const FsfxGammaConstants& k, uint32_t channel, float x);
// `v` holds the type-14 settings in memory order; T is the game time, W and
// H the render size.
FsfxDoubleVisionConstants FSFX_DoubleVision(const float* v, float weight, float time, float width, float height);
// Four draws of the global generator, in order.
FsfxNoiseConstants FSFX_NoiseFromDraws(const uint32_t draws[4], uint32_t repeatX, uint32_t repeatY, float weight);
// Blend index of a texture-blend mode: mode + 1 for 0..2, 5 above.
int32_t FSFX_TextureBlendIndex(int32_t blendMode);
FsfxTextureBlendVsConstants FSFX_TextureBlendTransform(const FSFXTextureBlend& e, float width, float height);
FsfxTextureBlendPsConstants FSFX_TextureBlendPixel(const FSFXTextureBlend& e, float weight);
FsfxCustomFilterConstants FSFX_CustomFilter(const FSFXCustomFilter& e, float weight, float width, float height);

// ---- the passes -------------------------------------------------------------------------
// Types 1, 7, 8, 9 and 14 keep their settings as floats (memory order);
// other float types draw nothing here.
void FSFX_RenderFloatEffect(uint32_t typeId, const float* v, float weight);
void FSFX_RenderGamma(float gammaR, float gammaG, float gammaB);
void FSFX_RenderNoise(const FSFXNoise& e, float weight);
void FSFX_RenderColourMap(const FSFXColourMap& e, float weight);
void FSFX_RenderColourTable(const FSFXColourTable& e, float weight);
void FSFX_RenderTextureBlend(const FSFXTextureBlend& e, float weight);
void FSFX_RenderCustomFilter(const FSFXCustomFilter& e, float weight);
// Forgets the colour table's one-entry cache (shutdown, new textures).
void FSFX_ResetColourTableCache();
