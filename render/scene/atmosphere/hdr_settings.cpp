#include "render/scene/atmosphere/hdr_settings.h"

#include <cstring>

#include "game/cameras/view/camera.h"

namespace {
HdrBloomOutputs g_outputs;

float F(const Camera* c, int word) {
  float f;
  std::memcpy(&f, &c->environment.words[word], 4);
  return f;
}
// A byte flag sits in the first byte of its word.
uint8_t Flag(const Camera* c, int word) { return uint8_t(c->environment.words[word] & 0xFFu); }
}  // namespace

HdrSettings HdrSettings_FromCamera(const Camera* c) {
  HdrSettings s;
  if (!c) return s;
  for (int i = 0; i < 4; ++i) s.region[i] = F(c, i);
  s.keyValue = F(c, 4);
  s.adaptationRate = F(c, 5);
  s.minLuminance = F(c, 6);
  s.maxLuminance = F(c, 7);
  s.whitePoint = F(c, 8);
  s.blackPoint = F(c, 9);
  s.fixedLuminance = F(c, 10);
  s.dynamicExposure = Flag(c, 11) ? 1 : 0;
  return s;
}

void HdrGlow_FromCamera(const Camera* c, HdrBloomSettings* bloom, HdrRadialSettings* radial) {
  *bloom = HdrBloomSettings();
  *radial = HdrRadialSettings();
  if (!c) return;
  bloom->enabled = Flag(c, 12) ? 1 : 0;
  bloom->threshold = F(c, 13);
  bloom->scale = F(c, 14);
  bloom->spread = F(c, 15);
  bloom->iterations = int32_t(c->environment.words[16]);
  bloom->fourth = F(c, 17);
  radial->enabled = Flag(c, 18) ? 1 : 0;
  radial->threshold = F(c, 19);
  radial->intensity = F(c, 20);
  radial->centreX = F(c, 21);
  radial->centreY = F(c, 22);
  radial->brightness = F(c, 23);
}

HdrBloomOutputs* HdrBloom_Outputs() { return &g_outputs; }
