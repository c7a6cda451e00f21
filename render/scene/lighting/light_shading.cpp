/*
 * Does the per-pixel arithmetic of deferred lighting: decoding normals, shading a surface through
 * a material's graph, fading point and spot lights, and turning shadow depths into a lit fraction
 * or alpha. Nothing is kept between calls; the tables are constant, and depths come from arrays or
 * callbacks the caller supplies. For cube shadows, a light-space direction picks a face and a
 * position on it, its major-axis length becomes the compare depth, and the filter searches for
 * blockers before it weighs comparisons. For cascades, a position becomes a lookup whose
 * comparisons are averaged, blended towards the next cascade and scaled by strength.
 */
#include "render/scene/lighting/light_shading.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

float LsSaturate(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
int32_t LsIabs(int32_t v) { return v < 0 ? -v : v; }

// The quality 1 table from its edge row to its centre row (mirrored below).
const float kLsTableA[4][7] = {
    {0.01f, 0.03f, 0.06f, 0.07f, 0.06f, 0.03f, 0.01f},
    {0.03f, 0.13f, 0.28f, 0.36f, 0.28f, 0.13f, 0.03f},
    {0.06f, 0.28f, 0.62f, 0.79f, 0.62f, 0.28f, 0.06f},
    {0.07f, 0.36f, 0.79f, 1.0f, 0.79f, 0.36f, 0.07f},
};
// Separable: a cell's weight is the product of its column and row entries, and it covers offsets
// -2..2 only.
const float kLsTableF[5] = {0.25f, 0.75f, 1.0f, 0.75f, 0.25f};
// Quality 3: the rings 3..7 and the inner 5 x 5 cells, row j = -2..2.
const float kLsRingsG[5] = {7.0f, 8.0f, 8.5f, 9.0f, 9.9f};
// Read with signed offsets as [j + 2][i + 2], so it can't be folded by absolute value as the
// quality 1 table is.
const float kLsInnerG[5][5] = {
    {0.3f, 0.3f, 0.0f, 3.0f, 1.0f}, {0.3f, 0.2f, 0.2f, 0.3f, 1.0f}, {0.3f, 0.1f, 0.2f, 0.3f, 1.0f},
    {0.3f, 0.2f, 0.2f, 0.3f, 1.0f}, {0.3f, 0.3f, 0.3f, 0.3f, 1.0f},
};
// Indexed by quality. The radii must match the cut-offs in CubeShadow_KernelWeight, or the filter
// would drop weighted cells or visit empty ones.
const uint32_t kLsFilterRadius[4] = {0, 3, 5, 7};

// Weight 1 out to ring n, 0.2 on the ring after it and 0 beyond: with n = 3, ring 4 gives 0.2 and
// ring 5 gives 0.
float LsBox(uint32_t n, int32_t i, int32_t j) {
  const uint32_t ring = uint32_t(std::max(LsIabs(i), LsIabs(j)));
  return ring <= n ? 1.0f : (ring == n + 1 ? 0.2f : 0.0f);
}
float LsCentre(int32_t i, int32_t j) {
  const int32_t ring = std::max(LsIabs(i), LsIabs(j));
  return ring == 0 ? 1.0f : (ring == 1 ? 0.8f : 0.0f);
}

// The face's depth at a texel, the indices held inside the face.
float LsTexel(const float* face, uint32_t size, int32_t x, int32_t y) {
  // Taps past a border repeat the edge texel instead of crossing to a neighbouring face. The size
  // must not be zero, as the upper bound would fall below the lower.
  x = std::clamp(x, 0, int32_t(size) - 1);
  y = std::clamp(y, 0, int32_t(size) - 1);
  return face[size_t(y) * size + size_t(x)];
}

// Carries a plain depth array through the callback's void pointer. It borrows the depths and must
// outlive the lookups.
struct LsArrayFace {
  const float* depths;
  uint32_t size;
};
float LsArrayTexel(int32_t x, int32_t y, void* context) {
  const LsArrayFace* f = static_cast<const LsArrayFace*>(context);
  return LsTexel(f->depths, f->size, x, y);
}

// The bilinear less-equal comparison at a point in texels.
float LsBilinearCompare(CubeFaceTexel texel, void* context, float px, float py, float z) {
  // Texel centres sit at half positions: px = 10.25 gives fx = 9.75, so texel 9 weighs 0.25 and
  // texel 10 weighs 0.75.
  const float fx = px - 0.5f, fy = py - 0.5f;
  const int32_t x0 = int32_t(std::floor(fx)), y0 = int32_t(std::floor(fy));
  const float tx = fx - float(x0), ty = fy - float(y0);
  // Each texel is compared before blending, because blending depths first would invent a surface
  // between near and far ones. Equal depth counts as lit.
  auto lit = [&](int32_t x, int32_t y) { return z <= texel(x, y, context) ? 1.0f : 0.0f; };
  const float top = lit(x0, y0) * (1.0f - tx) + lit(x0 + 1, y0) * tx;
  const float bottom = lit(x0, y0 + 1) * (1.0f - tx) + lit(x0 + 1, y0 + 1) * tx;
  return top * (1.0f - ty) + bottom * ty;
}

}  // namespace

// The squared length of the encoded pair gives z, and its direction gives the heading of x and y.
// For (0.6, 0), l = 0.36, z = -0.28 and xy = 0.96, a unit vector again.
Vec3 Deferred_DecodeNormal(float e0, float e1) {
  const float l = e0 * e0 + e1 * e1;
  const float z = 2.0f * l - 1.0f;
  const float len = std::sqrt(l);
  const float xy = std::sqrt(LsSaturate(1.0f - z * z));
  // A zero pair has no direction to divide out; it decodes to (0, 0, -1).
  if (len == 0.0f) return Vec3{0, 0, z};
  return Vec3{e0 / len * xy, e1 / len * xy, z};
}

// Once MaterialRow_SampleGraph has scaled by 256 and taken off half a texel, c lands at 125.5c +
// 125.5: -1 reads texel 0, 0 falls midway between 125 and 126, and 1 reads texel 251.
float GraphXToTexel(float c) { return c * 0.5f * 251.0f / 256.0f + 0.5f * 252.0f / 256.0f; }

float MaterialRow_SampleGraph(const MaterialRow& row, float u) {
  const float x = std::clamp(u * 256.0f - 0.5f, 0.0f, float(kMaterialGraphTexels - 1));
  const uint32_t i = uint32_t(x);
  // At the last texel both neighbours are the same one, which keeps the read inside the graph.
  const uint32_t j = std::min(i + 1, kMaterialGraphTexels - 1);
  const float t = x - float(i);
  return row.graph[i] * (1.0f - t) + row.graph[j] * t;
}

namespace {
// The response past the graph's lookup: `diffuse` is twice the graph at
// NdotL.
Vec3 MaterialResponse_Shade(const ShadedSurface& s, float diffuse, float ndotl, float rowColourise, float powerTerm,
                            float rimIntensity, const Vec3& L, const Vec3& C, float k) {
  const Vec3 n = s.normal;
  const float colourise = 2.0f * rowColourise;
  // k scales only the albedo's share of the specular colour; the diffuse term doesn't use it.
  const Vec3 tinted = Vec3_Scale(s.albedo, k);
  const Vec3 specColour = Vec3_Add(Vec3_Scale(C, 1.0f - colourise), Vec3_Scale(tinted, colourise));
  // The exponent grows with the square of the stored term: 0.0625 gives 16 * 16 = 256. A zero term
  // makes the highlight vanish, since p also multiplies it.
  const float p = (256.0f * powerTerm) * (256.0f * powerTerm);
  Vec3 h = Vec3_Add(L, s.toCamera);
  const float hl = Vec3_Length(h);
  // The half vector is zero when the light and the camera are exactly opposite, so the normal
  // stands in to avoid dividing by zero.
  h = hl > 0.0f ? Vec3_Scale(h, 1.0f / hl) : n;
  // The small floor keeps the base of the power positive when the half vector is behind the
  // surface. The p / 32 factor brightens the highlight as it narrows.
  const float phong = std::pow(std::fmax(Vec3_Dot(n, h), 0.000001f), p) * p / 32.0f * std::fmax(ndotl, 0.0f);
  // The added 0.5 lets the rim run past the point where the diffuse side turns away, until NdotL
  // reaches -0.5.
  const float rim = std::fmax(ndotl + 0.5f, 0.0f) * std::pow(1.0f - LsSaturate(Vec3_Dot(n, s.toCamera)), 5.0f) *
                    (2.0f * rimIntensity) * 2.5f;
  const float specular = (phong + rim) * s.specularMask;
  // NdotL isn't multiplied in here, because the graph lookup already holds the falloff.
  const Vec3 lit{diffuse * C.x * s.albedo.x, diffuse * C.y * s.albedo.y, diffuse * C.z * s.albedo.z};
  return Vec3_Add(lit, Vec3_Scale(specColour, specular));
}
}  // namespace

// Follows the same interpolation as MaterialRow_SampleGraph on a row whose texels all equal the
// value, so rounding takes the same path as the full lookup.
float MaterialRow_SampleFlatGraph(float value, float u) {
  const float x = std::clamp(u * 256.0f - 0.5f, 0.0f, float(kMaterialGraphTexels - 1));
  const float t = x - float(uint32_t(x));
  return value * (1.0f - t) + value * t;
}

Vec3 MaterialResponse_DynamicLight(const ShadedSurface& s, const MaterialRow& row, const Vec3& L, const Vec3& C,
                                   float k) {
  // Rounding can push the dot product of two unit vectors just above 1; the cap holds the lookup
  // at the graph's top position.
  const float ndotl = std::fmin(Vec3_Dot(s.normal, L), 1.0f);
  const float diffuse = 2.0f * MaterialRow_SampleGraph(row, GraphXToTexel(ndotl));
  return MaterialResponse_Shade(s, diffuse, ndotl, row.colourise, row.powerTerm, row.rimIntensity, L, C, k);
}

Vec3 MaterialResponse_DynamicLightFlat(const ShadedSurface& s, const MaterialTerms& t, const Vec3& L, const Vec3& C,
                                       float k) {
  const float ndotl = std::fmin(Vec3_Dot(s.normal, L), 1.0f);
  const float diffuse = 2.0f * MaterialRow_SampleFlatGraph(t.graph, GraphXToTexel(ndotl));
  return MaterialResponse_Shade(s, diffuse, ndotl, t.colourise, t.powerTerm, t.rimIntensity, L, C, k);
}

// Fades by distance, then by cone. With r * rcpRadius = 0.75, scale 2 and power 2 the result is
// 0.5 squared, 0.25. The power must be positive for the light to reach zero at its radius.
float PointLight_Attenuation(const PointLightTerms& t, float r, float cosine) {
  float a = std::pow(LsSaturate((1.0f - r * t.rcpRadius) * t.falloffScale), t.falloffPower);
  // angleOuter is added, so it holds the negated cosine of the outer edge: with -0.5 and a
  // rcpAngleRange of 4, cosine 0.5 gives 0, 0.625 gives 0.5 and 0.75 gives 1.
  if (t.spot) a *= LsSaturate((cosine + t.angleOuter) * t.rcpAngleRange);
  return a;
}

Vec3 PointLight_ClampColour(const Vec3& c) {
  return Vec3{std::fmin(c.x, kPointLightMaxColour), std::fmin(c.y, kPointLightMaxColour),
              std::fmin(c.z, kPointLightMaxColour)};
}

Vec3 PointLight_ProjectionTint(const Vec3& first, const Vec3& second, bool dual, float distance, float rcpRadius,
                               float rcpLerpDistance) {
  if (!dual) return first;
  // The second tint is reached at a fraction of the radius: with rcpRadius 0.1 and rcpLerpDistance
  // 2, at distance 5.
  return Vec3_Lerp(first, second, std::fmin(distance * rcpRadius * rcpLerpDistance, 1.0f));
}

// Uses only the upper 3 x 3 part, so the vector is turned but never translated.
Vec3 PointLight_CubeDirection(const float o[4][4], const Vec3& l) {
  return Vec3{o[0][0] * l.x + o[0][1] * l.y + o[0][2] * l.z, o[1][0] * l.x + o[1][1] * l.y + o[1][2] * l.z,
              o[2][0] * l.x + o[2][1] * l.y + o[2][2] * l.z};
}

// The atlas is two columns by three rows: the row is the major axis, the column its sign. (2, 1,
// 0) picks row 0, column 0, with faceU 0.5 and faceV 0.25, giving atlasU 0.25 and atlasV 0.25 / 3.
// Ties favour x, then y. The direction must not be zero, since it is divided by its major length.
CubeShadowLookup CubeShadow_Lookup(const Vec3& d, float clampWidth) {
  CubeShadowLookup out{};
  const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  float u, v, sign;
  if (ax >= ay && ax >= az) {
    out.row = 0;
    out.majorLength = ax;
    sign = d.x < 0.0f ? -1.0f : 1.0f;
    u = -sign * d.z / ax;
    v = -d.y / ax;
  } else if (ay >= az) {
    out.row = 1;
    out.majorLength = ay;
    sign = d.y < 0.0f ? -1.0f : 1.0f;
    u = d.x / ay;
    v = sign * d.z / ay;
  } else {
    out.row = 2;
    out.majorLength = az;
    sign = d.z < 0.0f ? -1.0f : 1.0f;
    u = sign * d.x / az;
    v = -d.y / az;
  }
  out.column = sign < 0.0f ? 1 : 0;
  // The inset keeps a filtered fetch from reaching into the face beside it in the atlas.
  out.faceU = std::clamp(0.5f * u + 0.5f, clampWidth, 1.0f - clampWidth);
  out.faceV = std::clamp(0.5f * v + 0.5f, clampWidth, 1.0f - clampWidth);
  out.atlasU = (float(out.column) + out.faceU) * 0.5f;
  out.atlasV = (float(out.row) + out.faceV) / 3.0f;
  return out;
}

// Projects the major-axis length, not the true distance, to match depths rendered through a flat
// face. m must not be zero.
float CubeShadow_CompareDepth(float m, const float depthProjection[2]) {
  return depthProjection[1] / m + depthProjection[0];
}

float CubeShadow_BasicAlpha(float strength, float sample) {
  return strength > 0.0f ? 1.0f - strength * sample : 1.0f;
}

float CubeShadow_KernelWeight(uint32_t quality, float s, int32_t i, int32_t j) {
  const float b0 = (1.0f - s) * (1.0f - s) * (1.0f - s);
  const float b1 = 3.0f * s * (1.0f - s) * (1.0f - s);
  const float b2 = 3.0f * s * s * (1.0f - s);
  const float b3 = s * s * s;
  const int32_t ai = LsIabs(i), aj = LsIabs(j);
  switch (quality) {
    case 1: {
      // The range check must come before the table reads, which it keeps in bounds.
      if (ai > 3 || aj > 3) return 0.0f;
      const float a = kLsTableA[3 - aj][i + 3];
      const float f = (ai <= 2 && aj <= 2) ? kLsTableF[i + 2] * kLsTableF[j + 2] : 0.0f;
      return b3 + b2 * a + b1 * f + b0 * (i == 0 && j == 0 ? 1.0f : 0.0f);
    }
    case 2:
      if (ai > 5 || aj > 5) return 0.0f;
      return b3 + b2 * LsBox(3, i, j) + b1 * LsBox(2, i, j) + b0 * LsCentre(i, j);
    case 3: {
      const int32_t ring = std::max(ai, aj);
      if (ring > 7) return 0.0f;
      // Rings 3 to 7 index the ring table; anything nearer has i and j within -2..2, which fits
      // the inner one.
      const float g = ring >= 3 ? kLsRingsG[ring - 3] : kLsInnerG[j + 2][i + 2];
      return b3 * g + b2 * LsBox(3, i, j) + b1 * LsBox(2, i, j) + b0 * LsCentre(i, j);
    }
    default:
      return i == 0 && j == 0 ? 1.0f : 0.0f;
  }
}

float CubeShadow_FilteredLit(const float* face, uint32_t size, float u, float v, float z, uint32_t quality,
                             float clampWidth, float sunWidth) {
  // Without a depth map the point counts as fully lit.
  if (!face || size == 0) return 1.0f;
  LsArrayFace f{face, size};
  return CubeShadow_FilteredLitWith(&LsArrayTexel, &f, size, u, v, z, quality, clampWidth, sunWidth);
}

float CubeShadow_FilteredLitWith(CubeFaceTexel texel, void* context, uint32_t size, float u, float v, float z,
                                 uint32_t quality, float clampWidth, float sunWidth) {
  if (!texel || size == 0) return 1.0f;
  // Quality 0 is filtered as quality 1, so the kernel's single-cell default isn't used from here.
  quality = std::clamp(quality, 1u, 3u);
  const int32_t R = int32_t(kLsFilterRadius[quality]);
  // The lookup point keeps its 2 x 2 footprint inside the face.
  u = std::clamp(u, clampWidth, 1.0f - 3.0f * clampWidth);
  // With clampWidth at half a texel and a size of 512, px runs from 0.5 to 510.5, so x0 stays
  // within 0..510 and x0 + 1 within the face.
  v = std::clamp(v, clampWidth, 1.0f - 3.0f * clampWidth);
  const float px = u * float(size), py = v * float(size);
  const int32_t x0 = int32_t(std::floor(px - 0.5f)), y0 = int32_t(std::floor(py - 0.5f));
  float blockerSum = 0.0f;
  uint32_t blockers = 0, searched = 0;
  // The window is exactly the texels the filter's bilinear taps can touch, 8 x 8 at quality 1 and
  // 16 x 16 at quality 3. Widening the filter means widening this too.
  for (int32_t y = y0 - R; y <= y0 + 1 + R; ++y)
    for (int32_t x = x0 - R; x <= x0 + 1 + R; ++x) {
      const float depth = texel(x, y, context);
      ++searched;
      // Strictly nearer, the opposite of the comparison's less-equal test, so both agree on which
      // texels block.
      if (depth < z) {
        blockerSum += depth;
        ++blockers;
      }
    }
  // If nothing or everything in the window blocks, every tap would agree, so the filter can be
  // skipped without changing the answer.
  if (blockers == 0) return 1.0f;
  if (blockers == searched) return 0.0f;
  const float zb = blockerSum / float(blockers);
  // The penumbra widens with the gap between receiver and average blocker: sunWidth 0.1, z 0.6 and
  // zb 0.5 give w = 0.2 and s = 0.04. A zero average would divide by zero, so it takes the widest
  // kernel.
  const float w = zb != 0.0f ? LsSaturate(10.0f * sunWidth * (z - zb) / zb) : 1.0f;
  const float s = w * w;
  float sum = 0.0f, weights = 0.0f;
  for (int32_t j = -R; j <= R; ++j)
    for (int32_t i = -R; i <= R; ++i) {
      const float weight = CubeShadow_KernelWeight(quality, s, i, j);
      if (weight == 0.0f) continue;
      sum += weight * LsBilinearCompare(texel, context, px + float(i), py + float(j), z);
      weights += weight;
    }
  // Dividing by the total means the kernel tables needn't sum to 1.
  return weights > 0.0f ? sum / weights : 1.0f;
}

CascadeLookup CascadeShadow_Lookup(const Vec3& s) {
  CascadeLookup out;
  out.u = s.x * 0.5f + 0.5f;
  // v runs downwards while y runs up: y = 1 gives v = 0.
  out.v = 1.0f - (s.y * 0.5f + 0.5f);
  out.depth = LsSaturate(s.z);
  // Tested on the unclamped z, since the saturated depth would always pass. u and v aren't
  // clamped, so callers need this flag to reject outside points.
  out.inside = std::fabs(s.x) <= 1.0f && std::fabs(s.y) <= 1.0f && s.z >= 0.0f && s.z <= 1.0f;
  return out;
}

// 0.5 at the centre, 0 on the border and negative outside.
float CascadeShadow_EdgeDistance(float u, float v) { return std::fmin(std::fmin(u, v), std::fmin(1.0f - u, 1.0f - v)); }

// Gives the next cascade at the edge and the current one at blendArea. The ratio isn't clamped, so
// edge must lie within 0..blendArea for the result to stay between the two. A zero area means no
// blending.
float CascadeShadow_Blend(float next, float current, float edge, float blendArea) {
  return blendArea != 0.0f ? next + (current - next) * edge / blendArea : current;
}

// All the points lie within the unit circle, so a radius multiplied in bounds the offset.
const float kCascadeDisk[kCascadeDiskPoints][2] = {
    {-0.326212f, -0.40581f}, {-0.840144f, -0.07358f}, {-0.695914f, 0.457137f}, {-0.203345f, 0.620716f},
    {0.96234f, -0.194983f},  {0.473434f, -0.480026f}, {0.519456f, 0.767022f},  {0.185461f, -0.893124f},
    {0.507431f, 0.064425f},  {0.89642f, 0.412458f},   {-0.32194f, -0.932615f}, {-0.791559f, -0.59771f},
};

float CascadeShadow_OneCascadeAlpha(const CascadeLookup& at, float strength, float weight0, float mapSize,
                                    CascadeCompare compare, void* context) {
  // The lambda binds the context to the function pointer, giving the shared routine a
  // three-argument comparison.
  return CascadeShadow_OneCascadeAlphaWith(at, strength, weight0, mapSize,
                                           [&](float u, float v, float d) { return compare(u, v, d, context); });
}

float CascadeShadow_BlendedAlpha(const CascadeLookup& c, const CascadeLookup& n, float currentDepth, float nextDepth,
                                 const float kernel[3][2], const float weights[2], float blendArea, float strength,
                                 CascadeCompare compareCurrent, CascadeCompare compareNext, void* context) {
  // Averages the centre and three offset taps. The weight scales the kernel for each cascade, so
  // one set of offsets can cover a suitable area in both maps.
  auto four = [&](const CascadeLookup& at, float depth, float weight, CascadeCompare compare) {
    float sum = compare(at.u, at.v, depth, context);
    for (int i = 0; i < 3; ++i) sum += compare(at.u + kernel[i][0] * weight, at.v + kernel[i][1] * weight, depth, context);
    return sum * 0.25f;
  };
  const float next = four(n, nextDepth, weights[1], compareNext);
  const float current = four(c, currentDepth, weights[0], compareCurrent);
  // The edge distance comes from the current cascade's position. With current 1, next 0.5, edge
  // 0.05, area 0.1 and strength 0.8, the blend is 0.75 and the alpha 0.4.
  return 1.0f - strength * CascadeShadow_Blend(next, current, CascadeShadow_EdgeDistance(c.u, c.v), blendArea);
}
