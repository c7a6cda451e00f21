// The HDR bloom and the radial glow: before tone mapping, the bright parts
// of the floating-point scene become a thresholded, repeatedly blurred
// quarter-size image, and bright sky pixels become streaks blurred towards
// a screen-space centre such as the sun. Both are published with their
// intensities for the tone map (HdrBloom_Outputs).
//
//   HdrBloom_Init();                     // engine start: states, shaders, targets
//   HdrBloom_Render(bloom, radial);      // the render world, once a frame
//   HdrBloom_Release();
//
// Main thread, inside the frame's render mutex.
#pragma once
#include <cstdint>

#include "render/scene/atmosphere/hdr.h"
#include "resources/services/render_service.h"

class GpuTexture;
class GpuRenderTarget;

constexpr uint32_t kHdrBloomConstantsBytes = 80;


// "HDRBloomConstants" as the shaders declare them.
struct HdrBloomConstants {
  float radialCentreAndAspect[4];   // centre x x aspect, centre y, aspect, 1
  float invAspectAndBrightness[4];  // 1 / aspect, 1, brightness, 1
  float params1[4];                 // bloom threshold, scale, spread, fourth
  float params2[4];                 // radial threshold, 0, 0, 0
  float invSizes[4];                // 1 / bloom width, 1 / bloom height, 1 / screen width, 1 / screen height
};
static_assert(sizeof(HdrBloomConstants) == kHdrBloomConstantsBytes, "HDRBloomConstants is 80 bytes");

void HdrBloom_Init();
// The shaders' programs for the software rasteriser (HdrBloom_Init registers
// them), and their numbers: 0 the vertex program, then the bright pass,
// radial bright pass, vertical blur, horizontal blur and radial blur.
void HdrBloomPrograms_Register();
uint8_t HdrBloom_Program(uint32_t which);
void HdrBloom_Release();
// The four quarter-size targets at the scene colour's size; also the
// renderer's resize callback, which clears the last result and both
// decisions until the render world sets them again.
void HdrBloom_CreateTargets();
void HdrBloom_ReleaseTargets();
// Between levels: the last result and both decisions cleared.
void HdrBloom_Reset();
HdrBloomConstants HdrBloom_BuildConstants(const HdrBloomSettings& bloom, const HdrRadialSettings& radial);
void HdrBloom_UploadConstants(const HdrBloomSettings& bloom, const HdrRadialSettings& radial);
void HdrBloom_Render(const HdrBloomSettings& bloom, const HdrRadialSettings& radial);

// Radial A, radial B, bloom C, bloom D (tests).
const HdrTarget* HdrBloom_Target(uint32_t index);
// Target C after the last bloom's iterations (null: none since the reset).
GpuTexture* HdrBloom_LastResult();

// The shaders' arithmetic.
// A bright-pass sample's weight: saturate(luminance - threshold).
float HdrBloom_BrightWeight(float luminance, float threshold);
// A radial bright-pass sample's weight: saturate((luminance - 0.75 t) / (0.25 t)).
float HdrBloom_RadialWeight(float luminance, float threshold);
// The radial bright pass keeps only the sky and very distant scenery.
constexpr float kHdrRadialMinDepth = 2000.0f;
// The separable blur: five taps at 0, +-1.36363637 and +-3.18181825 x spread.
constexpr float kHdrBlurOffsets[3] = {0.0f, 1.36363637f, 3.18181825f};
constexpr float kHdrBlurWeights[3] = {0.246575341f, 0.322896272f, 0.0538160466f};
// One row of the blur over a line of values at texel positions, clamped at
// the ends, with linear filtering between texels.
float HdrBloom_BlurSample(const float* line, uint32_t count, float centre, float spread);
