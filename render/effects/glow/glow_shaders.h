// The glow modules' compiled programs: "OVSH" blobs with program numbers
// from 0xB0 on (coronas, light shafts, lens flares).
#pragma once
#include <cstdint>

class GpuShader;

enum GlowShaderId : uint8_t {
  kGlowCoronaVs = 0xB0,
  kGlowCoronaPlainPs = 0xB1,
  kGlowCoronaSoftPs = 0xB2,
  kGlowShaftVs = 0xB3,
  kGlowShaftPs = 0xB4,
  kGlowShaftGlowVs = 0xB5,
  kGlowShaftGlowPs = 0xB6,
  kGlowFlareVisibilityVs = 0xB7,
  kGlowFlareVisibilityPs = 0xB8,
  kGlowFlareBlurVs = 0xB9,
  kGlowFlareBlurHorizontalPs = 0xBA,
  kGlowFlareBlurVerticalPs = 0xBB,
  kGlowFlareSpriteVs = 0xBC,
  kGlowFlareSpritePs = 0xBD,
  kGlowShaderEnd = 0xBE,
};

GpuShader* GlowShader_Create(GlowShaderId id, bool vertex);
