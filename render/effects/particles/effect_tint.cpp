/*
 * Reduces the lighting at an effect's position to one RGBA tint. Each update lets the sampler,
 * which caches between calls, fill a local coefficient set, greys that local copy, then folds each
 * channel's four coefficients into one number, so desaturation can change without a new sample.
 */
#include "render/effects/particles/effect_tint.h"

#include <cmath>

namespace {
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace

EffectTint* EffectTint_Create() {
  auto* tint = new EffectTint;
  tint->sampler.position = Vec3{0, 0, 0};
  tint->sampler.flags = 0;
  return tint;
}

void EffectTint_Destroy(EffectTint* tint) { delete tint; }

void AmbientSample_Desaturate(LightSh* sample, float d) {
  d = d < 0.0f ? 0.0f : (d > 1.0f ? 1.0f : d);
  if (d == 0.0f) return;
  for (int c = 0; c < 4; ++c) {
    float& r = sample->v[c];
    float& g = sample->v[4 + c];
    float& b = sample->v[8 + c];
    const float grey = (0.3f * r + 0.59f * g + 0.11f * b) * d;
    r = r * (1.0f - d) + grey;
    g = g * (1.0f - d) + grey;
    b = b * (1.0f - d) + grey;
  }
}

void EffectTint_Update(EffectTint* tint, float desaturation, const Vec3& position) {
  LitObject& s = tint->sampler;
  if (s.flags & kLitAmbientComputed) {
    const float dx = position.x - s.position.x, dy = position.y - s.position.y, dz = position.z - s.position.z;
    // The distance is measured from the last sampled position, not from the last frame's, so slow
    // drift adds up: at 0.04 m a frame the third frame (0.12 m) drops the cached sample.
    if (dx * dx + dy * dy + dz * dz >= 0.010000001f) {
      s.flags &= ~uint32_t(kLitAmbientComputed | kLitSunTested);
      s.position = position;
    }
  } else {
    s.position = position;
  }
  LightSh sh;
  LitObject_ComputeLighting(&s, &sh);
  AmbientSample_Desaturate(&sh, desaturation);
  float rgb[3];
  for (int ch = 0; ch < 3; ++ch) {
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) sum += std::fabs(sh.v[4 * ch + k]);
    rgb[ch] = 2.0f * sum;
  }
  const float y = 0.3f * rgb[0] + 0.59f * rgb[1] + 0.11f * rgb[2];
  // This caps luminance, not each channel: rgb (0, 0, 10) has y = 1.1 and becomes about (0, 0,
  // 9.09).
  if (y > 1.0f)
    for (float& c : rgb) c /= y;
  tint->colour[0] = rgb[0];
  tint->colour[1] = rgb[1];
  tint->colour[2] = rgb[2];
  tint->colour[3] = 1.0f;
}

const float* EffectTint_Colour(const EffectTint* tint) { return tint ? tint->colour : kWhite; }
