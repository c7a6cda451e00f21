// The ambient tint of an effect instance: the lighting at the effect's
// position, desaturated toward grey by the template's desaturation, colours
// its particles. Made when a particle definition of the template is Tinted.
//
//   EffectTint* tint = EffectTint_Create();
//   EffectTint_Update(tint, effectTemplate->desaturation, position);  // worker thread
//   const float* rgba = EffectTint_Colour(tint);                      // vertex writers
//   EffectTint_Destroy(tint);
#pragma once
#include "foundation/math/vec.h"
#include "physics/lighting/lighting.h"

struct EffectTint {
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // The lighting cache at the sampled position (bits 0 to 2 clear at
  // creation: nothing sampled, the sun not tested).
  LitObject sampler{};
};

EffectTint* EffectTint_Create();
void EffectTint_Destroy(EffectTint* tint);
// Samples again only once the effect moved at least 0.1 m from the sampled
// position; then colour = 2 x the summed magnitudes of each channel's
// desaturated coefficients, scaled down to luminance 1 when brighter.
void EffectTint_Update(EffectTint* tint, float desaturation, const Vec3& position);
// The tint colour, or a shared white (1, 1, 1, 1) without a tint.
const float* EffectTint_Colour(const EffectTint* tint);
// Moves each of the four coefficient columns toward its grey by d (clamped
// to [0, 1]; 0 changes nothing).
void AmbientSample_Desaturate(LightSh* sample, float d);
