/*
 * Copies words 0 to 11 of a camera's environment block into an exposure record, and holds the
 * single bloom output record that the passes reach by pointer.
 */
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
  // Only the low byte counts: a word of 0x0100 gives 0, while 0x0102 gives 1.
  s.dynamicExposure = Flag(c, 11) ? 1 : 0;
  return s;
}

HdrBloomOutputs* HdrBloom_Outputs() { return &g_outputs; }
