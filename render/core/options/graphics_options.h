// The renderer's user-facing quality settings, the "Render.GraphicsOptions."
// console variables and commands that change them, what applying each one
// does, and the video-memory test of the display options page. Main thread.
//
//   Render_SetBrightness(0.25f);   // output gamma 1.15
//   bool fits = Render_FitsVideoMemory();
#pragma once
#include <cstdint>

struct GraphicsOptions {
  bool syncToGpu = false;
  bool motionBlur = true;
  bool parallaxMapping = true;
  bool ambientOcclusion = true;
  bool computeShaders = false;
  int32_t shadowFiltering = 0;
  bool vsync = true;
  float brightness = 0.5f;
  float gamma = 1.0f;  // the composite's output exponent
  float lodMultiplier = 4.0f;
  int32_t textureDetail = 3;
  uint32_t streamingBudget = 1073741824u;
  uint32_t maxAnisotropy = 4;
  int32_t shadowDetail = 3;
  bool shadowsOn = true;
  int32_t antiAliasing = 2;
  int32_t fxaaQuality = 2;
  // The detail switch: off hides the render models flagged as detail
  // objects and makes the instanced scenery draw its second (sparser) set.
  // No settings file or console variable changes it yet.
  bool detailObjects = true;
  // Small instanced scenery (items flagged 0x4000000) casts light shadows.
  bool smallObjectShadows = true;
};
GraphicsOptions* GraphicsOptions_Get();
// Back to the values before any settings file (tests).
void GraphicsOptions_Reset();

void Render_RegisterGraphicsOptions();
void Render_SetBrightness(float value);
void Render_SetTextureDetail(int32_t level);
void Render_SetStreamingTextureMemory(uint32_t bytes);
void Render_SetShadowDetail(int32_t level);
void Render_SetAntiAliasing(int32_t value);
// Stores the anisotropy (below 2: 1, above 15: 16) and remakes the samplers
// when it changed.
void Render_SetMaxAnisotropy(uint32_t value);
bool Render_FitsVideoMemory();
// The bytes the display options' pending choices need.
uint64_t Render_VideoMemoryNeed(int32_t supersamplingIndex, int32_t textureDetail, int32_t shadowDetail,
                                int32_t width, int32_t height);

// The supersampling factor of an index 0-2 and the display names.
float GraphicsOptions_SupersamplingFactor(uint32_t index);
const char* GraphicsOptions_SupersamplingName(float factor);
const char* GraphicsOptions_TextureDetailName(int32_t level);
const char* GraphicsOptions_ShadowDetailName(int32_t level);
const char* GraphicsOptions_FxaaName(int32_t level);
