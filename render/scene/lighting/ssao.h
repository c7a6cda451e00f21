// Screen-space ambient occlusion: one full-screen pass over the normal
// buffer, multiplied into the lit scene (mode 1 "SSAO_ON") or written
// opaquely for inspection (mode 2 "SSAO_OPAQUE"); mode 0 "OFF" draws
// nothing. The deferred lighting runs it after the sun when the mode is not
// 0 and "Render.GraphicsOptions.UseSSAO" is on.
//
//   Ssao_Init();       // engine start: "Render.SSAO.*" and the GPU objects
//   Ssao_Render();     // in the lighting frame
//   Ssao_Release();
#pragma once
#include <cstdint>

struct Mat44;

enum SsaoMode : int32_t { kSsaoOff = 0, kSsaoOn = 1, kSsaoOpaque = 2 };
constexpr uint32_t kSsaoConstantsBytes = 112;
constexpr uint32_t kSsaoConstantsWritten = 104;
constexpr float kSsaoBrightnessContrast = 3.0f;
constexpr float kSsaoDistanceFade = 0.4f;

// "SSAOConstants" as the shader declares it (112 bytes, 104 uploaded).
struct SsaoConstants {
  float view[16];            // 0  g_xViewMatrix
  float rtSize[2];           // 64 g_f2RTSize
  float twoOverScreen[2];    // 72 g_xTwoOverScreen
  float tanHalfFov[2];       // 80 g_xCameraTanHalfFOV
  float brightnessContrast;  // 88
  float distanceFade;        // 92
  float distanceBiasMul;     // 96
  float distanceBiasAdd;     // 100
  float pad[2];              // 104
};
static_assert(sizeof(SsaoConstants) == kSsaoConstantsBytes, "SSAOConstants is 112 bytes");

// The console values ("Render.SSAO.*").
struct SsaoVars {
  int32_t mode = kSsaoOn;
  float distanceFade = 0.8f;
  float contrast = 2.2f;
  float distanceBiasMul = 0.998f;
  float distanceBiasAdd = 0.001f;
};
SsaoVars* Ssao_Vars();
// "OFF", "SSAO_ON", "SSAO_OPAQUE".
const char* Ssao_ModeName(int32_t mode);
// The callback of "Render.SSAO.Mode": a query or help prints the mode's
// name; otherwise + steps up and - down, wrapping over 0..2. Always true.
bool Ssao_ModeCommand(bool value, bool noArgument, bool helpRequested);

// The constants of a view (screen w x h, vertical half-angle tangent and
// aspect) with the two bias variables.
SsaoConstants Ssao_BuildConstants(const Mat44& view, float width, float height, float tanHalfFovY, float aspect,
                                  const SsaoVars& vars);

// What the SSAO shader computes (reference arithmetic).
// The world normal encoded in the normal buffer's first two channels.
void Ssao_DecodeNormal(float e0, float e1, float out[3]);
// Sampling radius in pixels at a biased depth: 12 up to depth 10, then
// falling towards 1.
float Ssao_Radius(float depth);
// The occlusion term (red, green and blue) of pixel (x, y) of a w x h image
// of view depths with its world normal.
float Ssao_PixelAo(const SsaoConstants& k, const float* depths, int32_t w, int32_t h, int32_t x, int32_t y,
                   const float worldNormal[3]);
// The same over view depths read through `depthAt` (0 outside the image).
using SsaoDepthFn = float (*)(int32_t x, int32_t y, void* context);
float Ssao_PixelAoFrom(const SsaoConstants& k, SsaoDepthFn depthAt, void* context, int32_t x, int32_t y,
                       const float worldNormal[3]);
// The SSAO shader's program for the software rasteriser, under the
// atmosphere blobs' number of its shader.
void SsaoProgram_Register();

void Ssao_Init();
void Ssao_Release();
void Ssao_Render();
// Whether the deferred lighting runs the pass this frame.
bool Ssao_Wanted();
