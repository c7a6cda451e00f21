/*
 * Decides once a frame whether bloom and the radial sun glow draw, and passes their settings to
 * the HDR bloom. The settings live as raw 32-bit words in the current camera's environment block.
 * The update first projects the sun and writes its position into that block, then decodes the
 * block into two records, so the order of these steps matters. The resulting on/off decisions go
 * both to the shared flags and to the bloom outputs, even when neither effect draws.
 */
#include "render/scene/world/sun_glare.h"

#include <bit>
#include <cmath>

#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/scene/atmosphere/hdr_settings.h"
#include "render/scene/scene_switches.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_post_passes.h"

namespace {

SunGlareFlags g_glareFlags;
SunGlareVetoHook g_glareVeto = nullptr;

// The block stores floats as their bit patterns, so they are reinterpreted rather than converted:
// word 0x3F800000 reads as 1.0.
float GlareWordFloat(uint32_t w) { return std::bit_cast<float>(w); }
uint32_t GlareFloatWord(float f) { return std::bit_cast<uint32_t>(f); }
// A flag word holds its byte in the first (lowest) byte.
uint8_t GlareWordFlag(uint32_t w) { return uint8_t(w & 0xFFu); }

}  // namespace

const SunGlareFlags& SunGlare_Flags() { return g_glareFlags; }
void SunGlareVetoHook_Install(SunGlareVetoHook hook) { g_glareVeto = hook; }

bool SunGlare_ScreenPosition(CameraEnvironmentParams* glow) {
  const Camera* camera = Camera_Current();
  float x = -10.5f, y = -10.5f, factor = 0.0f;
  bool onScreen = false;
  if (camera) {
    const Vec3 s = ShadowCascades_LightDirection();
    const float g = Vec3_Dot(s, Matrix3_Column(camera->orientation, 2));
    // Only a negative g counts as in front, which also keeps the divisions below away from zero.
    if (g < 0.0f) {
      const float u = Vec3_Dot(s, Matrix3_Column(camera->orientation, 1)) * camera->cotHalfFovY * 0.5f / g;
      const float r = Vec3_Dot(s, Matrix3_Column(camera->orientation, 0)) * camera->cotHalfFovX * 0.5f / g;
      x = r + 0.5f;
      y = u + 0.5f;
      // With r = 0.3 and u = 0.4 the position is (0.8, 0.9), the distance from the centre 0.5 and
      // the factor 0.5 / 64 = 0.0078125. From distance 1 outwards the factor stays 0, yet the
      // result is still true, because only the side of the camera is tested.
      factor = std::fmax(0.0f, 1.0f - std::sqrt(r * r + u * u)) * 0.015625f;
      onScreen = true;
    }
  }
  glow->words[kGlowRadialScreenX] = GlareFloatWord(x);
  glow->words[kGlowRadialScreenY] = GlareFloatWord(y);
  glow->words[kGlowRadialFactor] = GlareFloatWord(factor);
  return onScreen;
}

void SunGlare_ReadSettings(const CameraEnvironmentParams& glow, HdrBloomSettings* bloom, HdrRadialSettings* radial) {
  const uint32_t* w = glow.words;
  bloom->enabled = GlareWordFlag(w[kGlowBloomOn]);
  bloom->threshold = GlareWordFloat(w[kGlowBloomThreshold]);
  bloom->scale = GlareWordFloat(w[kGlowBloomScale]);
  bloom->spread = GlareWordFloat(w[kGlowBloomSpread]);
  // The iteration count is a plain integer in its word, unlike its float neighbours.
  bloom->iterations = int32_t(w[kGlowBloomIterations]);
  bloom->fourth = GlareWordFloat(w[kGlowBloomFourth]);
  radial->enabled = GlareWordFlag(w[kGlowRadialOn]);
  radial->threshold = GlareWordFloat(w[kGlowRadialThreshold]);
  radial->intensity = GlareWordFloat(w[kGlowRadialIntensity]);
  radial->centreX = GlareWordFloat(w[kGlowRadialScreenX]);
  radial->centreY = GlareWordFloat(w[kGlowRadialScreenY]);
  radial->brightness = GlareWordFloat(w[kGlowRadialFactor]);
}

void SunGlare_Update() {
  if (g_glareVeto && !g_glareVeto()) return;
  if (!RenderSwitches[kSwitchSunGlare]) return;
  Camera* camera = Camera_Current();
  if (!camera) return;
  // The radial glow follows the sun only while the level has one that is
  // in front of the camera.
  const bool radialWanted = GlareWordFlag(camera->environment.words[kGlowRadialOn]) != 0;
  // The chain stops at the first false, so the block's position words are rewritten only when the
  // glow is wanted and a sun is active. This must come before SunGlare_ReadSettings, which copies
  // those words into the radial record.
  const bool sunOnScreen = radialWanted && ShadowCascades_SunActive() && SunGlare_ScreenPosition(&camera->environment);
  HdrBloomSettings bloom;
  HdrRadialSettings radial;
  SunGlare_ReadSettings(camera->environment, &bloom, &radial);
  g_glareFlags.bloom = bloom.enabled != 0;
  // The radial glow needs more than its stored flag, so the flag read from the block is replaced
  // by this result below.
  g_glareFlags.radial = sunOnScreen;
  bloom.enabled = g_glareFlags.bloom ? 1 : 0;
  radial.enabled = g_glareFlags.radial ? 1 : 0;
  HdrBloom_Outputs()->bloomOn = bloom.enabled;
  HdrBloom_Outputs()->radialOn = radial.enabled;
  if (g_glareFlags.bloom || g_glareFlags.radial) RenderEffectsPostPasses_Get()->HdrBloom_Render(bloom, radial);
}
