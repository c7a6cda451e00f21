// The software rasteriser's programs of the skin effect's lit draws and of
// the skinned translucent pass: the lit vertex program (the skin vertex
// program's position and world normal, with the skinned position before the
// world transform for the noise); the deferred pixel program, which
// dissolves the model through the noise texture and the cut plane as the
// effect's parameters say and fills the geometry buffers like the world
// mesh's fill (the material's albedo modifier as albedo, the fill's fixed
// ambient, no texture); the forward pixel program of the effect's
// translucent colour draw (the same effect part); and the skinned
// renderer's forward program of its translucent submeshes. The forward
// lighting is a plain one: the albedo modifier lit by the primitive's probe
// light ("PrimitiveConstants"' SH rows, as the lit transparent items take
// it) and the sun of "SkinForwardParams" (N.L), its alpha the material's
// opacity (the albedo modifier's fourth value), not fogged, no texture.
//
//   SkinEffectPrograms_Register();   // with the renderer's other programs
//
// The refraction programs of the scene-copy pass (and of a transformed
// model's translucent colour draw) read the scene copy (pixel slot 2)
// through the filtered wrap sampler at slot 4, at the pixel or moved by the
// object's distortion (1 a ripple of the normal against the view, 2 a
// frosted 5 x 5 blur with a rim of the transition colour); their normal is
// the interpolated one (no normal or parallax map is read).
//
// The noise texture (pixel slot 3) is read texel by texel, its coordinates
// wrapped, whatever sampler is bound.
#pragma once
#include <cstdint>

namespace gpu {
struct RasterEnv;
struct RasterPixel;
}  // namespace gpu
struct SkinEffectParams;

constexpr uint32_t kSkinEffectSceneSampler = 4;

void SkinEffectPrograms_Register();
// The refracted scene colour c at a pixel of the refraction programs
// (varyings 0-2 the normal, 3-5 the point, both before the world
// transform).
void SkinEffectPrograms_Refracted(const gpu::RasterEnv& env, const gpu::RasterPixel& in, const SkinEffectParams& params,
                                  float c[3]);
// The noisy refraction program: the band of the transition colour over the
// refracted scene on both sides of the noise's edge (or on the kept side
// of the cut plane, the refracted scene alone beyond it); nothing with the
// secondary look or with neither noise nor plane.
bool SkinEffectPrograms_NoisyRefraction(const gpu::RasterEnv& env, const gpu::RasterPixel& in,
                                        const SkinEffectParams& params, float out[4]);
// The mean noise n of the deferred program at object-space point P: the
// red channel of the noise texture at P.xy k + o'x, P.yz k + o'y and
// P.zx k + o'z, times 0.333 (k = g_fParams.x, o' = g_fOffset.xyz).
float SkinEffectPrograms_Noise(const gpu::RasterEnv& env, const float p[3], const SkinEffectParams& params);
// Whether the deferred program keeps the pixel at object-space point P
// (world point W): not where e > 0 with the noise and no secondary look,
// nor behind the cut plane.
bool SkinEffectPrograms_Keeps(const gpu::RasterEnv& env, const float p[3], const float w[3],
                              const SkinEffectParams& params);
