// The sun glare: once a frame the render world decides from the current
// camera's glow block whether the HDR bloom and the radial sun glow draw,
// places the radial glow's centre where the sun is on screen and hands both
// settings to the HDR bloom.
//
//   SunGlare_Update();                        // the glow stage of the frame
//   const SunGlareFlags& f = SunGlare_Flags(); // what the tone map reads
#pragma once
#include <cstdint>

struct CameraEnvironmentParams;
struct HdrBloomSettings;
struct HdrRadialSettings;

// The words of the camera's 24-word environment block that hold the glow
// settings: the bloom's flag and five values, then the radial glow's flag,
// threshold, intensity, screen position and intensity factor.
enum SunGlareWord : uint32_t {
  kGlowBloomOn = 12,
  kGlowBloomThreshold = 13,
  kGlowBloomScale = 14,
  kGlowBloomSpread = 15,
  kGlowBloomIterations = 16,
  kGlowBloomFourth = 17,
  kGlowRadialOn = 18,
  kGlowRadialThreshold = 19,
  kGlowRadialIntensity = 20,
  kGlowRadialScreenX = 21,
  kGlowRadialScreenY = 22,
  kGlowRadialFactor = 23,
};

// The two decisions published for the HDR pipeline.
struct SunGlareFlags {
  bool bloom = false;
  bool radial = false;
};
const SunGlareFlags& SunGlare_Flags();

// The sun's place on the current camera's screen, written into the glow
// block: (-10.5, -10.5) and factor 0 with false when the sun is behind the
// camera, else the position in 0..1 and factor max(0, 1 - distance from
// the centre) / 64 with true.
bool SunGlare_ScreenPosition(CameraEnvironmentParams* glow);
// The glow block's two settings records (the flags as stored).
void SunGlare_ReadSettings(const CameraEnvironmentParams& glow, HdrBloomSettings* bloom, HdrRadialSettings* radial);
void SunGlare_Update();
// The game's veto (false: no glare this frame); null removes it.
using SunGlareVetoHook = bool (*)();
void SunGlareVetoHook_Install(SunGlareVetoHook hook);
