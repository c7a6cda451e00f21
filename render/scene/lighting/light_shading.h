// The arithmetic of the deferred light shaders, as plain functions: the
// geometry-buffer decode, the material's response to one light through its
// row of the materials texture, point and spot attenuation, the cube-face
// atlas lookup of point-light shadows with its filtered (soft) form, and the
// sun's cascade lookup with the blended band between cascades. The shaders
// compute the same; the CPU side and the tests use these.
//
//   const Vec3 n = Deferred_DecodeNormal(e0, e1);
//   const float a = PointLight_Attenuation(light, P);   // < 0.0001: discarded
//   const Vec3 c = MaterialResponse_DynamicLight(surface, row, L, C, k);
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

constexpr float kPointLightDiscard = 0.0001f;
constexpr float kPointLightMaxColour = 31.875f;
constexpr uint32_t kMaterialGraphTexels = 252;

// n from the normal buffer's first two channels.
Vec3 Deferred_DecodeNormal(float e0, float e1);
// The u coordinate of a cosine -1..1 in a material's response graph.
float GraphXToTexel(float cosine);

// One material row of the materials texture: the red channel of the
// response graph (texels 0..251), the colourise factor (texel 254, fourth
// channel), the specular power term r and the rim intensity (texel 255,
// first and fourth channels); raw texture values.
struct MaterialRow {
  float graph[kMaterialGraphTexels];
  float colourise;
  float powerTerm;
  float rimIntensity;
};
// The graph's red channel at u, filtered linearly between texel centres and
// clamped at both ends of the 256-texel row.
float MaterialRow_SampleGraph(const MaterialRow& row, float u);

struct ShadedSurface {
  Vec3 normal;
  Vec3 toCamera;  // V, unit length
  Vec3 albedo;
  float specularMask;
};
// The response to a light of colour C and strength k from the unit
// direction L (surface to light).
Vec3 MaterialResponse_DynamicLight(const ShadedSurface& s, const MaterialRow& row, const Vec3& toLight,
                                   const Vec3& colour, float strength);
// A row whose graph holds one value throughout (the programs read the graph
// once, at NdotL): the same response without the 252 texels.
struct MaterialTerms {
  float graph;
  float colourise;
  float powerTerm;
  float rimIntensity;
};
// MaterialRow_SampleGraph over a graph of `value` everywhere.
float MaterialRow_SampleFlatGraph(float value, float u);
Vec3 MaterialResponse_DynamicLightFlat(const ShadedSurface& s, const MaterialTerms& terms, const Vec3& toLight,
                                       const Vec3& colour, float strength);

// Point and spot attenuation at a distance r; the spot factor applies when
// `spot` is set (cosine: dot(L, light direction)).
struct PointLightTerms {
  float rcpRadius;
  float falloffScale;
  float falloffPower;
  bool spot;
  float angleOuter;     // the stored -cos(outer / 2)
  float rcpAngleRange;
};
float PointLight_Attenuation(const PointLightTerms& t, float distance, float cosine);
// The point shaders' colour clamp (the sun's output is not clamped).
Vec3 PointLight_ClampColour(const Vec3& c);
// The projection cubes' tint of a point light at a distance r: the first
// cube's colour, or with the dual cube the blend from the first to the
// second by min(r x rcpRadius x rcpLerpDistance, 1).
Vec3 PointLight_ProjectionTint(const Vec3& first, const Vec3& second, bool dual, float distance, float rcpRadius,
                               float rcpLerpDistance);
// The direction a light's projection cube is sampled in: L taken through
// the rows of the light's orientation (row k gives component k).
Vec3 PointLight_CubeDirection(const float orientation[4][4], const Vec3& toLight);

// The cube-face atlas lookup of a point-light shadow: d is
// (P.x - light.x, light.y - P.y, P.z - light.z).
struct CubeShadowLookup {
  uint32_t row, column;  // the face: row by major axis, column by its sign
  float faceU, faceV;    // in-face coordinates 0..1, clamped
  float atlasU, atlasV;  // in the atlas: (column + u) / 2, (row + v) / 3
  float majorLength;     // m, the largest absolute component
};
CubeShadowLookup CubeShadow_Lookup(const Vec3& d, float clampWidth);
// The comparison depth depthProjection.y / m + depthProjection.x.
float CubeShadow_CompareDepth(float majorLength, const float depthProjection[2]);
// The basic shader's alpha from one comparison sample c: 1 - strength x c,
// so c = 1 is a shadowed sample (its stored depth lies in front of the
// receiver) and c = 0 a lit one; strength 0 gives 1 whatever c is.
float CubeShadow_BasicAlpha(float strength, float sample);

// The filtered shadows' kernel weight of cell (i, j) (i along u, j along v)
// for quality 1..3 and the squared penumbra s.
float CubeShadow_KernelWeight(uint32_t quality, float s, int32_t i, int32_t j);
// The lit fraction of a filtered shadow on one face map of `size` texels
// square (row-major depths), at face coordinates (u, v) with comparison
// depth z; sunWidth as in "ShadowReadConstants".
float CubeShadow_FilteredLit(const float* faceDepths, uint32_t size, float u, float v, float z, uint32_t quality,
                             float clampWidth, float sunWidth);
// The same over a face read through `texel` (the depth at texel (x, y) of
// the face, clamped to its edges), as the shaders read the atlas.
using CubeFaceTexel = float (*)(int32_t x, int32_t y, void* context);
float CubeShadow_FilteredLitWith(CubeFaceTexel texel, void* context, uint32_t size, float u, float v, float z,
                                 uint32_t quality, float clampWidth, float sunWidth);

// The sun's cascade lookup of a position s in the cascade's shadow space.
struct CascadeLookup {
  float u, v;
  float depth;  // saturate(s.z)
  bool inside;  // |s.x|, |s.y| <= 1 and s.z in 0..1
};
CascadeLookup CascadeShadow_Lookup(const Vec3& shadowSpace);
// The blended band: e the least of u, v, 1 - u, 1 - v of this cascade's
// coordinate; the shadow moves from the next cascade's n (e = 0) to this
// one's c (e = blend area), unclamped.
float CascadeShadow_EdgeDistance(float u, float v);
float CascadeShadow_Blend(float next, float current, float edge, float blendArea);

// The sun shaders' shadow: a comparison returns 1 where the map's depth lies
// in front of `depth` (the pixel is shadowed), 0 where it does not.
using CascadeCompare = float (*)(float u, float v, float depth, void* context);
constexpr uint32_t kCascadeDiskPoints = 12;
extern const float kCascadeDisk[kCascadeDiskPoints][2];
// One cascade: the centre and the twelve-point disk scaled by
// 1.5 x weight0 / map size; alpha = 1 - inside x strength x sum / 13.
float CascadeShadow_OneCascadeAlpha(const CascadeLookup& at, float strength, float weight0, float mapSize,
                                    CascadeCompare compare, void* context);
// The same with the comparison inlined (a row program's), compare(u, v,
// depth) as the function pointer's.
template <class Compare>
inline float CascadeShadow_OneCascadeAlphaWith(const CascadeLookup& at, float strength, float weight0, float mapSize,
                                               const Compare& compare) {
  const float scale = mapSize > 0.0f ? 1.5f * weight0 / mapSize : 0.0f;
  float sum = compare(at.u, at.v, at.depth);
  for (const float* p : kCascadeDisk) sum += compare(at.u + p[0] * scale, at.v + p[1] * scale, at.depth);
  return 1.0f - (at.inside ? 1.0f : 0.0f) * strength * sum / 13.0f;
}
// The band between a cascade (c) and the next (n): four samples each, at the
// coordinate and its three kernel offsets (already over the map size) times
// that map's weight; alpha = 1 - strength x blend(n, c, edge), no inside test.
float CascadeShadow_BlendedAlpha(const CascadeLookup& current, const CascadeLookup& next, float currentDepth,
                                 float nextDepth, const float kernel[3][2], const float weights[2], float blendArea,
                                 float strength, CascadeCompare compareCurrent, CascadeCompare compareNext,
                                 void* context);
