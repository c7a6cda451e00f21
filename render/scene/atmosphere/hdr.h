// The HDR pipeline: once a frame the lit floating-point scene is measured
// over a region of the screen (a quarter-size copy reduced to one texel
// through logarithms, so the exposure follows the geometric mean of the
// luminance), the exposure adapts over time in a ping-pong pair of one-texel
// targets, and the scene is tone-mapped into the renderer's final target
// with the HDR bloom and the radial glow that the bloom pass published.
//
//   Hdr_Init();      // renderer start: targets, shaders, buffers, states
//   Hdr_Render();    // each frame, after lighting, before the lens flares
//   Hdr_Release();
//
// Main thread, inside the frame's render mutex.
#pragma once
#include <cstdint>

#include "render/scene/atmosphere/hdr_settings.h"

class GpuTexture;
class GpuRenderTarget;

struct HdrTarget {
  GpuTexture* texture = nullptr;
  GpuRenderTarget* target = nullptr;
};

// The HDR passes' building blocks, shared with the HDR bloom: a shader of
// an "OVSH" program number (its blob lives as long as the program), a
// shader-resource render target of a size, and its release.
class GpuShader;
GpuShader* HdrShader_Create(uint8_t program, bool vertex);
HdrTarget HdrTarget_Create(int32_t format, uint32_t width, uint32_t height, const char* name);
void HdrTarget_Release(HdrTarget* target);

constexpr uint32_t kHdrQuarterParamsBytes = 16;
constexpr uint32_t kHdrBloomParamsBytes = 32;
constexpr uint32_t kHdrBloomParamsUpload = 24;
constexpr uint32_t kHdrReduceParamsBytes = 16;
constexpr uint32_t kHdrAdaptParamsBytes = 16;
constexpr uint32_t kHdrAdaptParamsUpload = 12;
constexpr uint32_t kHdrToneMapParamsBytes = 32;
// Scene values are clamped to this before measuring and tone mapping.
constexpr float kHdrMaxSceneValue = 31.875f;

void Hdr_Init();
void Hdr_Release();
void Hdr_CreateMainTarget();
void Hdr_ReleaseMainTarget();
void Hdr_Render();

// The targets (tests): "HDR Main", "HDR 64x64", "HDR 16x16", the adapted
// pair, and the index of the one written next frame.
const HdrTarget* Hdr_MainTarget();
const HdrTarget* Hdr_Target64();
const HdrTarget* Hdr_Target16();
const HdrTarget* Hdr_AdaptedTarget(uint32_t index);
uint32_t Hdr_AdaptedIndex();

// The frame time the adaptation steps by: the game's, or the real frame
// time while this answers true (photo mode; null: never).
void Hdr_SetRealTimeQuery(bool (*query)());

// The shaders' arithmetic, also used on the CPU side.
float Hdr_Luminance(const float c[3]);
// ln(L(clamp(c, 0, 31.875)) + 0.0001).
float Hdr_LogLuminance(const float c[3]);
// clamp(A + f (S - A), minimum, maximum).
float Hdr_Adapt(float adapted, float measured, float factor, float minimum, float maximum);
// min(rate x dt, 1).
float Hdr_AdaptationFactor(float rate, float dt);
// The "QuarterSizeParams" of the measurement region at an aspect ratio:
// scale x, scale y, offset x, offset y.
void Hdr_RegionUv(const float region[4], float aspect, float out[4]);
// "ToneMapParams" as uploaded (32 bytes).
struct HdrToneMapParams {
  float keyValue, whitePointSquared, scale[2], fixedLuminance;
  uint32_t dynamicExposure, useBloom, useGlow;
};
static_assert(sizeof(HdrToneMapParams) == 32, "the tone-map constants are 32 bytes");
HdrToneMapParams Hdr_ToneMapParams(const HdrSettings& s, bool bloom, bool glow);
// One pixel of the tone map: scene colour, adapted luminance, the bloom and
// glow samples (null: absent) with their weights; writes rgba.
void Hdr_ToneMapPixel(const HdrToneMapParams& k, const float scene[3], float adapted, const float* bloom, float wb,
                      const float* glow, float wg, float out[4]);
