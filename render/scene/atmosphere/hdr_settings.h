// The HDR records shared by the tone map and the HDR bloom: the camera's
// exposure settings, read from the camera's environment block, and what the
// bloom pass publishes for the frame's tone map.
//
//   HdrSettings s = HdrSettings_FromCamera(Camera_Current());
//   HdrBloom_Outputs()->bloom ...   // set by the bloom pass, read by the tone map
#pragma once
#include <cstdint>

struct Camera;
class GpuTexture;

// Words 0 to 11 of the camera's environment block.
struct HdrSettings {
  float region[4] = {-0.9f, -0.9f, 0.9f, 0.9f};  // x0, y0, x1, y1
  float keyValue = 0.18f;
  float adaptationRate = 0.5f;
  float minLuminance = 0.2f;
  float maxLuminance = 10.0f;
  float whitePoint = 3.0f;
  float blackPoint = 0.0f;
  float fixedLuminance = 0.18f;
  uint8_t dynamicExposure = 1;
};
// The defaults without a camera.
HdrSettings HdrSettings_FromCamera(const Camera* camera);

// The bloom and radial glow settings records (HdrBloomSettings,
// HdrRadialSettings) are the effect service's: the render world reads them
// from the camera (SunGlare_ReadSettings) and hands them to the bloom pass.

// What the HDR bloom published for this frame (null textures: none), with
// the render world's two enable decisions.
constexpr float kHdrBloomFactor = 0.03125f;
struct HdrBloomOutputs {
  GpuTexture* bloom = nullptr;   // not owned
  GpuTexture* radial = nullptr;  // not owned
  float radialIntensity = 0.0f;
  float bloomFactor = kHdrBloomFactor;
  float bloomIntensity = 0.0f;
  uint8_t bloomOn = 0;
  uint8_t radialOn = 0;
};
HdrBloomOutputs* HdrBloom_Outputs();
