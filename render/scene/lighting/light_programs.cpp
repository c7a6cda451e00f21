#include "render/scene/lighting/light_programs.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_lanes.h"
#include "platform/gpu_raster.h"
#include "render/scene/lighting/deferred_lights.h"
#include "render/scene/lighting/light_shading.h"
#include "render/scene/lighting/projectors.h"

// The sun's light shaders as the software rasteriser runs them: the same
// slots, constants and arithmetic (light_shading.h) as the compiled ones.
namespace {
using gpu::RasterEnv;
using gpu::RasterPixel;

constexpr uint32_t LpkMaterialsSlot = 0, LpkNormalSlot = 24, LpkAlbedoSlot = 25, LpkMapSlot0 = 26, LpkMapSlot1 = 27,
                   LpkDepthSlot = 28;
constexpr uint32_t LpkParamsSlot = 4, LpkCascadeSlot = 5;
constexpr uint32_t LpkPointClamp = 1, LpkLinearClamp = 3;
constexpr uint32_t LpkProjectorCausticsSlot = 4;
constexpr uint32_t LpkFrameBytes = 416;

void LpFetch(const RasterEnv& env, uint32_t slot, uint32_t sampler, float u, float v, float out[4]) {
  env.Sample(slot, sampler, u, v, 0.0f, 0.0f, 0.0f, 0.0f, out);
}

// A map's mip 0 resolved once for the pixel's taps.
struct LpMapContext {
  gpu::RasterTexelsScratch scratch;
  gpu::RasterTexels texels;
  float width, height;
};
void LpMap(const RasterEnv& env, uint32_t slot, LpMapContext* out) {
  out->texels = env.Texels(slot, &out->scratch);
  out->width = float(out->texels.width), out->height = float(out->texels.height);
}
// The integer of std::floor(f), without the library call (a value past
// int32_t's range as the conversion gives it).
int32_t LpFloorInt(float f) {
  const int32_t i = int32_t(f);
  return float(i) > f && i != INT32_MIN ? i - 1 : i;
}
// std::fmin and std::fmax with the ordered case inline: a call to the
// library only for equal values (the sign of a zero) or a NaN, so each
// answers the library's bits.
inline float LpMin(float a, float b) { return a < b ? a : b < a ? b : std::fmin(a, b); }
inline float LpMax(float a, float b) { return a > b ? a : b > a ? b : std::fmax(a, b); }
// 1 where the map's depth lies in front of `depth` (the texel under the
// point, as the point-filtered comparison reads it).
inline float LpCompareMapAt(const LpMapContext& m, float u, float v, float depth) {
  return depth > m.texels.First(LpFloorInt(u * m.width), LpFloorInt(v * m.height)) ? 1.0f : 0.0f;
}
float LpCompareMap(float u, float v, float depth, void* context) {
  return LpCompareMapAt(*static_cast<const LpMapContext*>(context), u, v, depth);
}

void LpShadowSpace(const float m[16], const Vec3& p, float out[4]) {
  for (int j = 0; j < 4; ++j) out[j] = p.x * m[j] + p.y * m[4 + j] + p.z * m[8 + j] + m[12 + j];
}

struct LpSunPixel {
  Vec3 position;
  ShadedSurface surface;
  float row;  // v of the material's row
};

// What the pixels of a draw share for reading the geometry buffers: the
// frame constants' unpack, projection signs, camera matrix and position,
// and the buffers' mips.
struct LpFrame {
  float unpack[4];
  float sx, sy;
  float m[4][4];
  float camera[3];
  gpu::RasterTexelsScratch scratch[3];
  gpu::RasterTexels depth, normal, albedo;
};
bool LpReadFrame(const RasterEnv& env, LpFrame* f) {
  const uint8_t* fc = env.Constants(gpu::kStageVertex, 0, LpkFrameBytes);
  if (!fc) return false;
  std::memcpy(f->unpack, fc + 400, 16);
  // The projection's own signs of x and y (the camera's is negative in y):
  // the rebuilt point is the one the projection took to this pixel.
  float proj[4][4];
  std::memcpy(proj, fc + 64, sizeof proj);
  f->sx = proj[0][0] < 0.0f ? -1.0f : 1.0f, f->sy = proj[1][1] < 0.0f ? -1.0f : 1.0f;
  std::memcpy(f->m, fc + 192, sizeof f->m);
  std::memcpy(f->camera, fc + 384, 12);
  f->depth = env.Texels(LpkDepthSlot, &f->scratch[0]);
  f->normal = env.Texels(LpkNormalSlot, &f->scratch[1]);
  f->albedo = env.Texels(LpkAlbedoSlot, &f->scratch[2]);
  return true;
}

// The geometry buffers at the pixel, and the world position rebuilt from
// the scene depth; false for a pixel no surface covers.
bool LpReadPixelIn(const LpFrame& f, const RasterPixel& in, const SunlightParams& sp, LpSunPixel* out) {
  // The buffers are the render's size: the pixel's own texel.
  const int32_t x = int32_t(in.x), y = int32_t(in.y);
  const float depth = f.depth.First(x, y);
  if (!(depth < 1.0f)) return false;
  const float denominator = f.unpack[3] - depth;
  if (denominator == 0.0f) return false;
  const float viewZ = f.unpack[2] / denominator;
  const float ndcX = in.x * sp.twoOverScreenDims[0] - 1.0f, ndcY = 1.0f - in.y * sp.twoOverScreenDims[1];
  const float view[3] = {f.sx * ndcX * sp.cameraTanHalfFov[0] * viewZ, f.sy * ndcY * sp.cameraTanHalfFov[1] * viewZ,
                         viewZ};
  float p[3];
  for (int j = 0; j < 3; ++j) p[j] = view[0] * f.m[0][j] + view[1] * f.m[1][j] + view[2] * f.m[2][j] + f.m[3][j];
  out->position = Vec3{p[0], p[1], p[2]};
  Vec3 toCamera{f.camera[0] - p[0], f.camera[1] - p[1], f.camera[2] - p[2]};
  const float len = std::sqrt(toCamera.x * toCamera.x + toCamera.y * toCamera.y + toCamera.z * toCamera.z);
  if (len > 0.0f) toCamera = Vec3{toCamera.x / len, toCamera.y / len, toCamera.z / len};
  float normal[4], albedo[4];
  f.normal.Load(x, y, normal);
  f.albedo.Load(x, y, albedo);
  out->surface.normal = Deferred_DecodeNormal(normal[0], normal[1]);
  out->surface.specularMask = normal[2];
  out->surface.toCamera = toCamera;
  out->surface.albedo = Vec3{albedo[0], albedo[1], albedo[2]};
  out->row = albedo[3];
  return true;
}
bool LpReadPixel(const RasterEnv& env, const RasterPixel& in, const SunlightParams& sp, LpSunPixel* out) {
  LpFrame f;
  return LpReadFrame(env, &f) && LpReadPixelIn(f, in, sp, out);
}

// The material's response through its row of the materials texture: the
// graph at NdotL (filtered), the colourise factor and the power and rim
// terms (point-sampled), as MaterialResponse_DynamicLight computes it from
// a whole row.
// The point-sampled terms of a material row, kept for the next pixel of a
// row program (whose neighbours mostly share their material): the same
// reads of the same row give the same values.
struct LpRowTerms {
  bool valid = false;
  uint32_t rowBits = 0;
  float colourise = 0.0f, powerTerm = 0.0f, rimIntensity = 0.0f;
};
// The u of the graph's lookup at NdotL in the material's row.
float LpGraphU(const LpSunPixel& px, const Vec3& l) {
  const Vec3& n = px.surface.normal;
  return GraphXToTexel(LpMin(n.x * l.x + n.y * l.y + n.z * l.z, 1.0f));
}
// The point-sampled terms of the pixel's material row (from `kept` when it
// holds the same row).
void LpPointTerms(const RasterEnv& env, const LpSunPixel& px, LpRowTerms* kept, MaterialTerms* terms) {
  uint32_t rowBits;
  std::memcpy(&rowBits, &px.row, 4);
  if (kept && kept->valid && kept->rowBits == rowBits) {
    terms->colourise = kept->colourise;
    terms->powerTerm = kept->powerTerm;
    terms->rimIntensity = kept->rimIntensity;
    return;
  }
  float t[4];
  LpFetch(env, LpkMaterialsSlot, LpkPointClamp, 254.5f / 256.0f, px.row, t);
  terms->colourise = t[3];
  LpFetch(env, LpkMaterialsSlot, LpkPointClamp, 255.5f / 256.0f, px.row, t);
  terms->powerTerm = t[0];
  terms->rimIntensity = t[3];
  if (kept) *kept = LpRowTerms{true, rowBits, terms->colourise, terms->powerTerm, terms->rimIntensity};
}
// `graph`, when given, is the graph's value a row program looked up for
// the pixel (the same filtered sample at LpGraphU and the row's v).
Vec3 LpResponse(const RasterEnv& env, const LpSunPixel& px, const Vec3& l, const Vec3& c, float k,
                LpRowTerms* kept = nullptr, const float* graph = nullptr) {
  MaterialTerms terms{};
  float t[4];
  if (graph) {
    terms.graph = *graph;
  } else {
    LpFetch(env, LpkMaterialsSlot, LpkLinearClamp, LpGraphU(px, l), px.row, t);
    // One graph value stands for the row: the lookup at NdotL reads it back.
    terms.graph = t[0];
  }
  LpPointTerms(env, px, kept, &terms);
  return MaterialResponse_DynamicLightFlat(px.surface, terms, l, c, k);
}

bool LpReadSun(const RasterEnv& env, SunlightParams* sp, SunlightCascadeParamsPS* cp) {
  const uint8_t* a = env.Constants(gpu::kStagePixel, LpkParamsSlot, kSunlightParamsWritten);
  const uint8_t* b = env.Constants(gpu::kStagePixel, LpkCascadeSlot, sizeof(SunlightCascadeParamsPS));
  if (!a || !b) return false;
  std::memcpy(sp, a, kSunlightParamsWritten);
  std::memcpy(cp, b, sizeof *cp);
  return true;
}

// Whether the specular lobe's power can change the colour: the lobe is
// multiplied by `facing`, and where that is a zero and the lobe is
// finite (its base at most 1.001, its exponent at most 65536, so
// lobe * p / 32 is below 1e32) the product is that zero whatever the lobe,
// so the power is not computed and 0 stands for it (0 * p / 32 * facing is
// the same zero, p being at least +0).
inline bool LpLobeShows(float facing, float dotNH, float p) {
  return !(facing == 0.0f && p <= 65536.0f && dotNH <= 1.001f);
}
// The same for the rim's edge term pow(1 - c, 5), multiplied by `behind`
// and by the row's rim term: with c in [0, 1] (not a NaN) the edge is a
// finite value of at least +0, so where either factor is a zero the rim is
// that zero's sign either way.
inline bool LpEdgeShows(float behind, float rimTerm, float c) {
  return !((behind == 0.0f || rimTerm == 0.0f) && c == c);
}
// Whether a zero specular mask makes both powers unseen: the specular
// term (phong + rim) * mask is then a zero whose sign is the sum's, and
// with the lobe and the edge finite (as above) and the rim term from -0
// to 1e37 (the rim at most 1.5 * 2e37 * 2.5, finite), phong and rim keep
// their signs when 0 stands for the lobe and the edge, and so does their
// sum (-0 only where both are).
inline bool LpSpecularMasked(float mask, float dotNH, float p, float rimTerm, float c) {
  return mask == 0.0f && p <= 65536.0f && dotNH <= 1.001f && rimTerm >= 0.0f && rimTerm <= 1.0e37f && c == c;
}
// The light of up to four pixels in the vector lanes: the direction to
// it, its colour and strength k (the sun's the same in every lane).
struct LpLanesLight {
  gpu::RasterLane lx, ly, lz, cx, cy, cz, k;
};
// The colour of up to four pixels at once in the vector lanes:
// MaterialResponse_DynamicLightFlat's arithmetic through each pixel's graph
// value and row terms, each lane the scalar's in the same order (the
// library's minima, maxima and powers lane by lane). Pixel i's colour goes
// to out[i][0 .. 2].
void LpColourLanes(const RasterEnv& env, const LpLanesLight& light, const LpSunPixel* const* px,
                   const float* const* graph, uint32_t n, LpRowTerms* kept, float* const* out) {
  using gpu::RasterLane;
  // The lanes are put together from the pixels' fields in registers (lanes
  // past n 0): written into an array and loaded whole, each load would wait
  // for the four stores just made.
  static const LpSunPixel kNoPixel{};
  static const float kNoGraph = 0.0f;
  const LpSunPixel* q[gpu::kRasterLanes];
  const float* g[gpu::kRasterLanes];
  MaterialTerms terms[gpu::kRasterLanes] = {};
  for (uint32_t i = 0; i < gpu::kRasterLanes; ++i) {
    q[i] = i < n ? px[i] : &kNoPixel;
    g[i] = i < n ? graph[i] : &kNoGraph;
    if (i < n) LpPointTerms(env, *px[i], kept, &terms[i]);
  }
  auto lanes = [&](auto field) { return RasterLane{field(0), field(1), field(2), field(3)}; };
  const RasterLane nx = lanes([&](int i) { return q[i]->surface.normal.x; });
  const RasterLane ny = lanes([&](int i) { return q[i]->surface.normal.y; });
  const RasterLane nz = lanes([&](int i) { return q[i]->surface.normal.z; });
  const RasterLane vx = lanes([&](int i) { return q[i]->surface.toCamera.x; });
  const RasterLane vy = lanes([&](int i) { return q[i]->surface.toCamera.y; });
  const RasterLane vz = lanes([&](int i) { return q[i]->surface.toCamera.z; });
  const RasterLane ax = lanes([&](int i) { return q[i]->surface.albedo.x; });
  const RasterLane ay = lanes([&](int i) { return q[i]->surface.albedo.y; });
  const RasterLane az = lanes([&](int i) { return q[i]->surface.albedo.z; });
  const RasterLane mask = lanes([&](int i) { return q[i]->surface.specularMask; });
  const RasterLane rowColourise = lanes([&](int i) { return terms[i].colourise; });
  const RasterLane power = lanes([&](int i) { return terms[i].powerTerm; });
  const RasterLane rimTerm = lanes([&](int i) { return terms[i].rimIntensity; });
  const RasterLane value = lanes([&](int i) { return *g[i]; });
  const RasterLane lx = light.lx, ly = light.ly, lz = light.lz, cx = light.cx, cy = light.cy, cz = light.cz,
                   k = light.k;
  const RasterLane dotNL = nx * lx + ny * ly + nz * lz;
  RasterLane ndotl;
  for (uint32_t i = 0; i < gpu::kRasterLanes; ++i) ndotl[i] = LpMin(dotNL[i], 1.0f);
  // MaterialRow_SampleFlatGraph at GraphXToTexel(ndotl).
  const RasterLane gu = ndotl * 0.5f * 251.0f / 256.0f + 0.5f * 252.0f / 256.0f;
  const RasterLane gx0 = gu * 256.0f - 0.5f;
  const RasterLane gx = gpu::Lane_Select(gx0 < 0.0f, gpu::Lane_Splat(0.0f),
                                         gpu::Lane_Select(float(kMaterialGraphTexels - 1) < gx0,
                                                          gpu::Lane_Splat(float(kMaterialGraphTexels - 1)), gx0));
  RasterLane whole;
  for (uint32_t i = 0; i < gpu::kRasterLanes; ++i) whole[i] = float(uint32_t(gx[i]));
  const RasterLane gt = gx - whole;
  const RasterLane diffuse = 2.0f * (value * (1.0f - gt) + value * gt);
  // MaterialResponse_Shade.
  const RasterLane colourise = 2.0f * rowColourise;
  const RasterLane tx = ax * k, ty = ay * k, tz = az * k;
  const RasterLane sx = cx * (1.0f - colourise) + tx * colourise, sy = cy * (1.0f - colourise) + ty * colourise,
                   sz = cz * (1.0f - colourise) + tz * colourise;
  const RasterLane p = (256.0f * power) * (256.0f * power);
  RasterLane hx = lx + vx, hy = ly + vy, hz = lz + vz;
  const RasterLane hl = gpu::Lane_Sqrt(hx * hx + hy * hy + hz * hz);
  const RasterLane rl = 1.0f / hl;
  const auto longer = hl > 0.0f;
  hx = gpu::Lane_Select(longer, hx * rl, nx), hy = gpu::Lane_Select(longer, hy * rl, ny),
  hz = gpu::Lane_Select(longer, hz * rl, nz);
  const RasterLane dotNH = nx * hx + ny * hy + nz * hz, dotNV = nx * vx + ny * vy + nz * vz;
  RasterLane lobe, facing, behind, edge;
  for (uint32_t i = 0; i < gpu::kRasterLanes; ++i) {
    facing[i] = LpMax(ndotl[i], 0.0f);
    behind[i] = LpMax(ndotl[i] + 0.5f, 0.0f);
    const float c = dotNV[i] < 0.0f ? 0.0f : (dotNV[i] > 1.0f ? 1.0f : dotNV[i]);
    const bool unmasked = !LpSpecularMasked(mask[i], dotNH[i], p[i], rimTerm[i], c);
    lobe[i] = unmasked && LpLobeShows(facing[i], dotNH[i], p[i]) ? std::pow(LpMax(dotNH[i], 0.000001f), p[i]) : 0.0f;
    edge[i] = unmasked && LpEdgeShows(behind[i], rimTerm[i], c) ? std::pow(1.0f - c, 5.0f) : 0.0f;
  }
  const RasterLane phong = lobe * p / 32.0f * facing;
  const RasterLane rim = behind * edge * (2.0f * rimTerm) * 2.5f;
  const RasterLane specular = (phong + rim) * mask;
  const RasterLane rx = diffuse * cx * ax + sx * specular, ry = diffuse * cy * ay + sy * specular,
                   rz = diffuse * cz * az + sz * specular;
  for (uint32_t i = 0; i < n; ++i) out[i][0] = rx[i], out[i][1] = ry[i], out[i][2] = rz[i];
}

void LpSunColour(const RasterEnv& env, const SunlightParams& sp, const LpSunPixel& px, float out[4],
                 LpRowTerms* kept, const float* graph) {
  const Vec3 l{sp.lightDir[0], sp.lightDir[1], sp.lightDir[2]};
  const Vec3 c{sp.lightColour[0], sp.lightColour[1], sp.lightColour[2]};
  const Vec3 r = LpResponse(env, px, l, c, sp.lightColour[3], kept, graph);
  out[0] = r.x, out[1] = r.y, out[2] = r.z;
}

void LpSunOneCascade(const RasterEnv& env, const SunlightParams& sp, const SunlightCascadeParamsPS& cp,
                     const LpSunPixel& px, LpMapContext* map, float out[], LpRowTerms* kept = nullptr,
                     const float* graph = nullptr) {
  LpSunColour(env, sp, px, out, kept, graph);
  float s[4];
  LpShadowSpace(cp.shadowViewProj[0], px.position, s);
  const float rw = s[3] != 0.0f ? 1.0f / s[3] : 1.0f;
  const CascadeLookup at = CascadeShadow_Lookup(Vec3{s[0] * rw, s[1] * rw, s[2] * rw});
  out[3] = CascadeShadow_OneCascadeAlphaWith(at, sp.csmStrength, cp.csmBlurKernelWeights[0], sp.csmSize,
                                             [map](float u, float v, float d) { return LpCompareMapAt(*map, u, v, d); });
}

bool LpSunOneCascadePs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  SunlightParams sp;
  SunlightCascadeParamsPS cp;
  LpSunPixel px;
  if (!LpReadSun(env, &sp, &cp) || !LpReadPixel(env, in, sp, &px)) return false;
  LpMapContext map;
  LpMap(env, LpkMapSlot0, &map);
  LpSunOneCascade(env, sp, cp, px, &map, out);
  return true;
}

// A sun row's pixels read from the geometry buffers (keep[i] set for
// those a surface covers) and the graph's values at their NdotL, looked up
// for the row at once: graph + 4 j is the j-th kept pixel's.
struct LpSunRowGraphs {
  LpSunPixel px[gpu::kRasterRowMax];
  float graph[4 * gpu::kRasterRowMax];
};
void LpSunRowRead(const RasterEnv& env, const LpFrame& f, const SunlightParams& sp, const RasterPixel* in,
                  uint32_t count, bool* keep, LpSunRowGraphs* out) {
  const Vec3 l{sp.lightDir[0], sp.lightDir[1], sp.lightDir[2]};
  float u[gpu::kRasterRowMax], v[gpu::kRasterRowMax];
  uint32_t n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    keep[i] = LpReadPixelIn(f, in[i], sp, &out->px[i]);
    if (keep[i]) u[n] = LpGraphU(out->px[i], l), v[n++] = out->px[i].row;
  }
  env.SampleRow(LpkMaterialsSlot, LpkLinearClamp, u, v, n, out->graph);
}

// Channel 0 of the texels (x[k][i], y[k][i]) of `taps` times four lanes
// into out[k], each as RasterTexels::First reads it: the clamps to the mip,
// the texel's index and its clear tile's on the lanes, then the reads (a
// tile still waiting for its clear answers the clear's value).
constexpr uint32_t LpkMaxTaps = 13;
void LpFirstTaps(const gpu::RasterTexels& t, const gpu::RasterLaneMask* x, const gpu::RasterLaneMask* y,
                 uint32_t taps, gpu::RasterLane* out) {
  using gpu::RasterLaneMask;
  const bool lanes = t.floats && t.width && t.height && t.stride == 4 && t.pitch % 4 == 0 &&
                     uint64_t(t.pitch / 4) * t.height < (uint64_t(1) << 31);
  if (!lanes) {
    for (uint32_t k = 0; k < taps; ++k)
      for (uint32_t i = 0; i < gpu::kRasterLanes; ++i) out[k][i] = t.First(x[k][i], y[k][i]);
    return;
  }
  auto clamp = [](RasterLaneMask v, int32_t size) {
    const RasterLaneMask below = v < 0, above = (v >= size) & ~below;
    return (v & ~below & ~above) | (RasterLaneMask{size - 1, size - 1, size - 1, size - 1} & above);
  };
  alignas(16) int32_t index[LpkMaxTaps][gpu::kRasterLanes], tile[LpkMaxTaps][gpu::kRasterLanes];
  const int32_t rowFloats = int32_t(t.pitch / 4), tilesX = int32_t(t.tilesX);
  for (uint32_t k = 0; k < taps; ++k) {
    const RasterLaneMask cx = clamp(x[k], int32_t(t.width)), cy = clamp(y[k], int32_t(t.height));
    const RasterLaneMask at = cy * rowFloats + cx;
    std::memcpy(index[k], &at, sizeof at);
    if (t.waiting) {
      // Both are at least 0 here: the shifts are the tiles' divisions.
      static_assert(gpu::kRasterClearTileRows == 16 && gpu::kRasterClearTileWidth == 64, "the tiles' shifts");
      const RasterLaneMask tl = (cy >> 4) * tilesX + (cx >> 6);
      std::memcpy(tile[k], &tl, sizeof tl);
    }
  }
  const float* texels = reinterpret_cast<const float*>(t.floats);
  auto at = [&](int32_t i) {
    float f;
    std::memcpy(&f, texels + i, 4);
    return f;
  };
  // Each tap's lanes put together in registers from the four reads (not
  // stored and loaded whole, which would wait for the stores).
  for (uint32_t k = 0; k < taps; ++k) {
    const int32_t* ix = index[k];
    gpu::RasterLane read{at(ix[0]), at(ix[1]), at(ix[2]), at(ix[3])};
    if (t.waiting) {
      const int32_t* tl = tile[k];
      const RasterLaneMask waits{t.waiting[tl[0]] ? -1 : 0, t.waiting[tl[1]] ? -1 : 0, t.waiting[tl[2]] ? -1 : 0,
                                 t.waiting[tl[3]] ? -1 : 0};
      read = gpu::Lane_Select(waits, gpu::Lane_Splat(t.cleared), read);
    }
    out[k] = read;
  }
}

// The one cascade's shadow of up to four pixels at once in the vector
// lanes: LpSunOneCascade's shadow-space point, lookup and thirteen
// comparisons with each lane's arithmetic the scalar's in the same order
// (only the map's texel reads are made lane by lane). alpha[i] for i < n.
void LpOneCascadeAlphaLanes(const SunlightParams& sp, const SunlightCascadeParamsPS& cp, const LpMapContext& map,
                            const LpSunPixel* const* px, uint32_t n, float* alpha) {
  using gpu::RasterLane;
  using gpu::RasterLaneMask;
  static const LpSunPixel kNoPixel{};
  const LpSunPixel* q[gpu::kRasterLanes];
  for (uint32_t i = 0; i < gpu::kRasterLanes; ++i) q[i] = i < n ? px[i] : &kNoPixel;
  const RasterLane x{q[0]->position.x, q[1]->position.x, q[2]->position.x, q[3]->position.x};
  const RasterLane y{q[0]->position.y, q[1]->position.y, q[2]->position.y, q[3]->position.y};
  const RasterLane z{q[0]->position.z, q[1]->position.z, q[2]->position.z, q[3]->position.z};
  const float* m = cp.shadowViewProj[0];
  RasterLane s[4];
  for (int j = 0; j < 4; ++j) s[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j];
  const RasterLane one = gpu::Lane_Splat(1.0f), zero = gpu::Lane_Splat(0.0f);
  const RasterLane rw = gpu::Lane_Select(s[3] != 0.0f, one / s[3], one);
  const RasterLane sx = s[0] * rw, sy = s[1] * rw, sz = s[2] * rw;
  // CascadeShadow_Lookup.
  const RasterLane u = sx * 0.5f + 0.5f, v = 1.0f - (sy * 0.5f + 0.5f);
  const RasterLane depth = gpu::Lane_Select(sz < 0.0f, zero, gpu::Lane_Select(sz > 1.0f, one, sz));
  const RasterLaneMask inside = (gpu::Lane_Abs(sx) <= 1.0f) & (gpu::Lane_Abs(sy) <= 1.0f) & (sz >= 0.0f) & (sz <= 1.0f);
  const float scale = sp.csmSize > 0.0f ? 1.5f * cp.csmBlurKernelWeights[0] / sp.csmSize : 0.0f;
  // The centre, then the disk's twelve points.
  RasterLaneMask tx[LpkMaxTaps], ty[LpkMaxTaps];
  tx[0] = gpu::Lane_FloorInt(u * map.width), ty[0] = gpu::Lane_FloorInt(v * map.height);
  for (uint32_t k = 0; k < kCascadeDiskPoints; ++k) {
    const float* p = kCascadeDisk[k];
    tx[k + 1] = gpu::Lane_FloorInt((u + p[0] * scale) * map.width);
    ty[k + 1] = gpu::Lane_FloorInt((v + p[1] * scale) * map.height);
  }
  RasterLane d[LpkMaxTaps];
  LpFirstTaps(map.texels, tx, ty, kCascadeDiskPoints + 1, d);
  RasterLane sum = gpu::Lane_Select(depth > d[0], one, zero);
  for (uint32_t k = 1; k <= kCascadeDiskPoints; ++k) sum += gpu::Lane_Select(depth > d[k], one, zero);
  const RasterLane a = 1.0f - gpu::Lane_Select(inside, one, zero) * sp.csmStrength * sum / 13.0f;
  gpu::Lane_Store(alpha, a, n);
}

// A row of the sun's pixels four at a time: each kept pixel's graph values
// and row terms read, its colour through the lanes and its shadow's alpha
// from alphaOf(group, n, alpha), the cascade comparisons of the row's
// program.
template <typename AlphaOf>
void LpSunLanes(const RasterEnv& env, const LpFrame& f, const SunlightParams& sp, const RasterPixel* in,
                uint32_t count, float* out, bool* keep, AlphaOf&& alphaOf) {
  LpSunRowGraphs rg;
  LpSunRowRead(env, f, sp, in, count, keep, &rg);
  LpRowTerms kept;
  const LpLanesLight light{gpu::Lane_Splat(sp.lightDir[0]),    gpu::Lane_Splat(sp.lightDir[1]),
                           gpu::Lane_Splat(sp.lightDir[2]),    gpu::Lane_Splat(sp.lightColour[0]),
                           gpu::Lane_Splat(sp.lightColour[1]), gpu::Lane_Splat(sp.lightColour[2]),
                           gpu::Lane_Splat(sp.lightColour[3])};
  const LpSunPixel* group[gpu::kRasterLanes];
  const float* graph[gpu::kRasterLanes];
  float* to[gpu::kRasterLanes];
  uint32_t n = 0;
  auto shade = [&]() {
    float alpha[gpu::kRasterLanes];
    LpColourLanes(env, light, group, graph, n, &kept, to);
    alphaOf(group, n, alpha);
    for (uint32_t k = 0; k < n; ++k) to[k][3] = alpha[k];
    n = 0;
  };
  for (uint32_t i = 0, j = 0; i < count; ++i) {
    if (!keep[i]) continue;
    group[n] = &rg.px[i], graph[n] = rg.graph + 4 * j++, to[n++] = out + i * 4 * gpu::kRasterTargets;
    if (n == gpu::kRasterLanes) shade();
  }
  if (n) shade();
}

// The same over a row: the sun's constants, the frame's and the map read
// once, the shadows four pixels at a time.
void LpSunOneCascadeRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool* keep) {
  SunlightParams sp;
  SunlightCascadeParamsPS cp;
  LpFrame f;
  if (!LpReadSun(env, &sp, &cp) || !LpReadFrame(env, &f)) {
    for (uint32_t i = 0; i < count; ++i) keep[i] = false;
    return;
  }
  LpMapContext map;
  LpMap(env, LpkMapSlot0, &map);
  LpSunLanes(env, f, sp, in, count, out, keep, [&](const LpSunPixel* const* group, uint32_t n, float* alpha) {
    LpOneCascadeAlphaLanes(sp, cp, map, group, n, alpha);
  });
}

// One pixel of the sun over two cascades blended, its constants and the
// two maps read.
void LpSunBlended(const RasterEnv& env, const SunlightParams& sp, const SunlightCascadeParamsPS& cp,
                  const LpSunPixel& px, LpMapContext* map0, LpMapContext* map1, float out[],
                  LpRowTerms* kept = nullptr, const float* graph = nullptr) {
  LpSunColour(env, sp, px, out, kept, graph);
  float s0[4], s1[4];
  LpShadowSpace(cp.shadowViewProj[0], px.position, s0);
  LpShadowSpace(cp.shadowViewProj[1], px.position, s1);
  const float r0 = s0[3] != 0.0f ? 1.0f / s0[3] : 1.0f, r1 = s1[3] != 0.0f ? 1.0f / s1[3] : 1.0f;
  const Vec3 p0{s0[0] * r0, s0[1] * r0, s0[2] * r0}, p1{s1[0] * r1, s1[1] * r1, s1[2] * r1};
  const CascadeLookup current = CascadeShadow_Lookup(p0), next = CascadeShadow_Lookup(p1);
  struct Both {
    LpMapContext* current;
    LpMapContext* next;
  } both{map0, map1};
  const float kernel[3][2] = {{sp.csmBlurKernel[0][0], sp.csmBlurKernel[0][1]},
                              {sp.csmBlurKernel[1][0], sp.csmBlurKernel[1][1]},
                              {sp.csmBlurKernel[2][0], sp.csmBlurKernel[2][1]}};
  const float weights[2] = {cp.csmBlurKernelWeights[0], cp.csmBlurKernelWeights[1]};
  out[3] = CascadeShadow_BlendedAlpha(
      current, next, p0.z, p1.z, kernel, weights, cp.blendArea, sp.csmStrength,
      [](float u, float v, float d, void* c) { return LpCompareMap(u, v, d, static_cast<Both*>(c)->current); },
      [](float u, float v, float d, void* c) { return LpCompareMap(u, v, d, static_cast<Both*>(c)->next); }, &both);
}

bool LpSunBlendedPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  SunlightParams sp;
  SunlightCascadeParamsPS cp;
  LpSunPixel px;
  if (!LpReadSun(env, &sp, &cp) || !LpReadPixel(env, in, sp, &px)) return false;
  LpMapContext map0, map1;
  LpMap(env, LpkMapSlot0, &map0);
  LpMap(env, LpkMapSlot1, &map1);
  LpSunBlended(env, sp, cp, px, &map0, &map1, out);
  return true;
}

// The band between two cascades for up to four pixels at once in the
// vector lanes: LpSunBlended's two shadow-space points, lookups and four
// comparisons in each map, each lane the scalar's arithmetic in the same
// order (the edge distance's minima and the texel reads lane by lane).
void LpBlendedAlphaLanes(const SunlightParams& sp, const SunlightCascadeParamsPS& cp, const LpMapContext& map0,
                         const LpMapContext& map1, const LpSunPixel* const* px, uint32_t n, float* alpha) {
  using gpu::RasterLane;
  float pos[3][gpu::kRasterLanes] = {};
  for (uint32_t i = 0; i < n; ++i)
    pos[0][i] = px[i]->position.x, pos[1][i] = px[i]->position.y, pos[2][i] = px[i]->position.z;
  const RasterLane x = gpu::Lane_Load(pos[0]), y = gpu::Lane_Load(pos[1]), z = gpu::Lane_Load(pos[2]);
  const RasterLane one = gpu::Lane_Splat(1.0f), zero = gpu::Lane_Splat(0.0f);
  // The cascade's point over w: its u, v (CascadeShadow_Lookup's) and depth.
  auto lookup = [&](const float* m, RasterLane* u, RasterLane* v, RasterLane* d) {
    RasterLane s[4];
    for (int j = 0; j < 4; ++j) s[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + m[12 + j];
    const RasterLane rw = gpu::Lane_Select(s[3] != 0.0f, one / s[3], one);
    const RasterLane sx = s[0] * rw, sy = s[1] * rw;
    *d = s[2] * rw;
    *u = sx * 0.5f + 0.5f, *v = 1.0f - (sy * 0.5f + 0.5f);
  };
  auto four = [&](const LpMapContext& map, RasterLane u, RasterLane v, RasterLane depth, float weight) {
    gpu::RasterLaneMask tx[4], ty[4];
    tx[0] = gpu::Lane_FloorInt(u * map.width), ty[0] = gpu::Lane_FloorInt(v * map.height);
    for (int i = 0; i < 3; ++i) {
      tx[i + 1] = gpu::Lane_FloorInt((u + sp.csmBlurKernel[i][0] * weight) * map.width);
      ty[i + 1] = gpu::Lane_FloorInt((v + sp.csmBlurKernel[i][1] * weight) * map.height);
    }
    RasterLane t[4];
    LpFirstTaps(map.texels, tx, ty, 4, t);
    RasterLane sum = gpu::Lane_Select(depth > t[0], one, zero);
    for (int i = 1; i < 4; ++i) sum += gpu::Lane_Select(depth > t[i], one, zero);
    return sum * 0.25f;
  };
  RasterLane cu, cv, cd, nu, nv, nd;
  lookup(cp.shadowViewProj[0], &cu, &cv, &cd);
  lookup(cp.shadowViewProj[1], &nu, &nv, &nd);
  const RasterLane next = four(map1, nu, nv, nd, cp.csmBlurKernelWeights[1]);
  const RasterLane current = four(map0, cu, cv, cd, cp.csmBlurKernelWeights[0]);
  RasterLane blend = current;
  if (cp.blendArea != 0.0f) {
    RasterLane edge;
    for (uint32_t i = 0; i < gpu::kRasterLanes; ++i)
      edge[i] = CascadeShadow_EdgeDistance(cu[i], cv[i]);
    blend = next + (current - next) * edge / cp.blendArea;
  }
  gpu::Lane_Store(alpha, 1.0f - sp.csmStrength * blend, n);
}

// The same over a row: the sun's constants, the frame's and both maps read
// once, the shadows four pixels at a time.
void LpSunBlendedRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool* keep) {
  SunlightParams sp;
  SunlightCascadeParamsPS cp;
  LpFrame f;
  if (!LpReadSun(env, &sp, &cp) || !LpReadFrame(env, &f)) {
    for (uint32_t i = 0; i < count; ++i) keep[i] = false;
    return;
  }
  LpMapContext map0, map1;
  LpMap(env, LpkMapSlot0, &map0);
  LpMap(env, LpkMapSlot1, &map1);
  LpSunLanes(env, f, sp, in, count, out, keep, [&](const LpSunPixel* const* group, uint32_t n, float* alpha) {
    LpBlendedAlphaLanes(sp, cp, map0, map1, group, n, alpha);
  });
}

// The sun's programs in GLSL for a device on the graphics card
// (gpu_glsl.h): the same slots, constants and arithmetic.
const char kSunCommonText[] = R"(
struct SunPixel {
  vec3 position, normal, toCamera, albedo;
  float specularMask, row;
};
vec3 decodeNormal(float e0, float e1) {
  float l = e0 * e0 + e1 * e1;
  float z = 2.0 * l - 1.0;
  float len = sqrt(l);
  float xy = sqrt(clamp01(1.0 - z * z));
  if (len == 0.0) return vec3(0.0, 0.0, z);
  return vec3(e0 / len * xy, e1 / len * xy, z);
}
// "SunlightParams" at pixel slot 4, the frame's constants at vertex slot 0.
bool readPixel(out SunPixel px) {
  px = SunPixel(vec3(0.0), vec3(0.0), vec3(0.0), vec3(0.0), 0.0, 0.0);
  if (!vcbHas(0, 416)) return false;
  ivec2 xy = ivec2(gl_FragCoord.xy);
  float depth = LOAD(28, xy).r;
  if (!(depth < 1.0)) return false;
  vec4 unpack = vcbVec4(0, 400);
  float denominator = unpack.w - depth;
  if (denominator == 0.0) return false;
  float viewZ = unpack.z / denominator;
  float ndcX = gl_FragCoord.x * cbFloat(4, 72) - 1.0, ndcY = 1.0 - gl_FragCoord.y * cbFloat(4, 76);
  mat4 proj = vcbMatrix(0, 64);
  float sx = proj[0].x < 0.0 ? -1.0 : 1.0, sy = proj[1].y < 0.0 ? -1.0 : 1.0;
  vec3 view = vec3(sx * ndcX * cbFloat(4, 64) * viewZ, sy * ndcY * cbFloat(4, 68) * viewZ, viewZ);
  px.position = rowTimes(vec4(view, 1.0), vcbMatrix(0, 192)).xyz;
  vec3 toCamera = vcbVec4(0, 384).xyz - px.position;
  float len = length(toCamera);
  if (len > 0.0) toCamera /= len;
  vec4 normal = LOAD(24, xy), albedo = LOAD(25, xy);
  px.normal = decodeNormal(normal.x, normal.y);
  px.specularMask = normal.z;
  px.toCamera = toCamera;
  px.albedo = albedo.rgb;
  px.row = albedo.a;
  return true;
}
// The material's response through its row of the materials texture.
vec3 response(SunPixel px, vec3 l, vec3 c, float k) {
  vec3 n = px.normal;
  float ndotl = min(dot(n, l), 1.0);
  float graph = SAMPLE(0, 3, vec2(ndotl * 0.5 * 251.0 / 256.0 + 0.5 * 252.0 / 256.0, px.row), vec2(0.0), vec2(0.0)).r;
  float colourise = 2.0 * SAMPLE(0, 1, vec2(254.5 / 256.0, px.row), vec2(0.0), vec2(0.0)).a;
  vec4 t = SAMPLE(0, 1, vec2(255.5 / 256.0, px.row), vec2(0.0), vec2(0.0));
  vec3 specColour = c * (1.0 - colourise) + px.albedo * k * colourise;
  float p = (256.0 * t.r) * (256.0 * t.r);
  vec3 h = l + px.toCamera;
  float hl = length(h);
  h = hl > 0.0 ? h / hl : n;
  float phong = pow(max(dot(n, h), 0.000001), p) * p / 32.0 * max(ndotl, 0.0);
  float rim = max(ndotl + 0.5, 0.0) * pow(1.0 - clamp01(dot(n, px.toCamera)), 5.0) * (2.0 * t.a) * 2.5;
  return 2.0 * graph * c * px.albedo + specColour * ((phong + rim) * px.specularMask);
}
// 1 where the map's depth lies in front of `depth`.
float compare26(float u, float v, float depth) {
  vec2 size = vec2(VIEWSIZE(26));
  return depth > LOAD(26, ivec2(floor(u * size.x), floor(v * size.y))).r ? 1.0 : 0.0;
}
float compare27(float u, float v, float depth) {
  vec2 size = vec2(VIEWSIZE(27));
  return depth > LOAD(27, ivec2(floor(u * size.x), floor(v * size.y))).r ? 1.0 : 0.0;
}
// The cascade's map coordinates, depth and whether the point lies inside.
vec4 lookup(vec3 s) {
  bool inside = abs(s.x) <= 1.0 && abs(s.y) <= 1.0 && s.z >= 0.0 && s.z <= 1.0;
  return vec4(s.x * 0.5 + 0.5, 1.0 - (s.y * 0.5 + 0.5), clamp01(s.z), inside ? 1.0 : 0.0);
}
vec3 shadowSpace(vec3 p, int at) {
  vec4 s = rowTimes(vec4(p, 1.0), cbMatrix(5, at));
  return s.xyz * (s.w != 0.0 ? 1.0 / s.w : 1.0);
}
)";
const char kSunOneCascadeText[] = R"(
const vec2 kDisk[12] = vec2[12](vec2(-0.326212, -0.40581), vec2(-0.840144, -0.07358), vec2(-0.695914, 0.457137),
                                vec2(-0.203345, 0.620716), vec2(0.96234, -0.194983), vec2(0.473434, -0.480026),
                                vec2(0.519456, 0.767022), vec2(0.185461, -0.893124), vec2(0.507431, 0.064425),
                                vec2(0.89642, 0.412458), vec2(-0.32194, -0.932615), vec2(-0.791559, -0.59771));
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  SunPixel px;
  if (!cbHas(4, 88) || !cbHas(5, 144) || !readPixel(px)) return false;
  o0.rgb = response(px, cbVec3(4, 0), cbVec3(4, 16), cbFloat(4, 28));
  vec4 at = lookup(shadowSpace(px.position, 0));
  float size = cbFloat(4, 84);
  float scale = size > 0.0 ? 1.5 * cbFloat(5, 128) / size : 0.0;
  float sum = compare26(at.x, at.y, at.z);
  for (int i = 0; i < 12; ++i) sum += compare26(at.x + kDisk[i].x * scale, at.y + kDisk[i].y * scale, at.z);
  o0.a = 1.0 - at.w * cbFloat(4, 80) * sum / 13.0;
  return true;
}
)";
const char kSunBlendedText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  SunPixel px;
  if (!cbHas(4, 88) || !cbHas(5, 144) || !readPixel(px)) return false;
  o0.rgb = response(px, cbVec3(4, 0), cbVec3(4, 16), cbFloat(4, 28));
  vec3 p0 = shadowSpace(px.position, 0), p1 = shadowSpace(px.position, 64);
  vec4 c = lookup(p0), n = lookup(p1);
  float w0 = cbFloat(5, 128), w1 = cbFloat(5, 132), blendArea = cbFloat(5, 136);
  float next = compare27(n.x, n.y, p1.z), current = compare26(c.x, c.y, p0.z);
  for (int i = 0; i < 3; ++i) {
    vec2 k = vec2(cbFloat(4, 32 + 8 * i), cbFloat(4, 36 + 8 * i));
    next += compare27(n.x + k.x * w1, n.y + k.y * w1, p1.z);
    current += compare26(c.x + k.x * w0, c.y + k.y * w0, p0.z);
  }
  next *= 0.25;
  current *= 0.25;
  float edge = min(min(c.x, c.y), min(1.0 - c.x, 1.0 - c.y));
  float blend = blendArea != 0.0 ? next + (current - next) * edge / blendArea : current;
  o0.a = 1.0 - cbFloat(4, 80) * blend;
  return true;
}
)";
const char kCascadeVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(5, 64)) return;
  pos = rowTimes(vec4(vbVec3(0), 1.0), cbMatrix(5, 0));
}
)";

// ---- the point, spot and custom-volume lights

constexpr uint32_t LpkViewProjOffset = 128, LpkShadowReadSlot = 5;

const PointParams* LpPointParams(const RasterEnv& env, uint32_t stage, PointParams* out) {
  const uint8_t* k = env.Constants(stage, LpkParamsSlot, sizeof(PointParams));
  if (!k) return nullptr;
  std::memcpy(out, k, sizeof *out);
  return out;
}

// A world point through the frame's view-projection (row vectors).
void LpToClip(const RasterEnv& env, const float w[3], gpu::RasterVertex* out) {
  const uint8_t* fc = env.Constants(gpu::kStageVertex, 0, LpkFrameBytes);
  if (!fc) return;
  float m[4][4];
  std::memcpy(m, fc + LpkViewProjOffset, sizeof m);
  for (int j = 0; j < 4; ++j) out->pos[j] = w[0] * m[0][j] + w[1] * m[1][j] + w[2] * m[2][j] + m[3][j];
}

// The sphere's vertex (azimuth a, polar angle b) at the light's position,
// grown to the mesh radius; no rotation.
void LpSphereVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, gpu::RasterVertex* out) {
  PointParams pp;
  if (!vertex || !LpPointParams(env, gpu::kStageVertex, &pp)) return;
  float ab[2];
  std::memcpy(ab, vertex, 8);
  const float r = pp.lightMeshRadius;
  const float w[3] = {pp.lightPos[0] + r * std::cos(ab[0]) * std::sin(ab[1]),
                      pp.lightPos[1] + r * std::sin(ab[0]) * std::sin(ab[1]), pp.lightPos[2] + r * std::cos(ab[1])};
  LpToClip(env, w, out);
}

// The cone's vertex (azimuth a, fraction t of the half-angle, cap flag f):
// the apex at the light (f = 0), the spherical cap (f = 1), turned by the
// light's orientation rows.
void LpConeVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, gpu::RasterVertex* out) {
  PointParams pp;
  if (!vertex || !LpPointParams(env, gpu::kStageVertex, &pp)) return;
  float atf[3];
  std::memcpy(atf, vertex, 12);
  const float theta = atf[1] * pp.arcCosLimitAngle, f = atf[2], r = pp.lightMeshRadius;
  const float local[3] = {r * std::cos(atf[0]) * std::sin(theta) * f, r * std::sin(atf[0]) * std::sin(theta) * f,
                          r * std::fmin(std::cos(theta), f)};
  float w[3];
  for (int j = 0; j < 3; ++j)
    w[j] = local[0] * pp.lightOrientation[0][j] + local[1] * pp.lightOrientation[1][j] +
           local[2] * pp.lightOrientation[2][j] + pp.lightPos[j];
  LpToClip(env, w, out);
}

// The sun's cascade volume: the cube's corner through the matrix that
// takes the cascade's shadow space into the camera's clip space
// ("SunlightCascadeParamsVS" at vertex slot 5).
void LpCascadeVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, gpu::RasterVertex* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, LpkCascadeSlot, 64);
  if (!vertex || !k) return;
  float c[3], m[4][4];
  std::memcpy(c, vertex, 12);
  std::memcpy(m, k, sizeof m);
  for (int j = 0; j < 4; ++j) out->pos[j] = c[0] * m[0][j] + c[1] * m[1][j] + c[2] * m[2][j] + m[3][j];
}

// The custom volume's cube corner through the volume matrix.
void LpBoxVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, gpu::RasterVertex* out) {
  PointParams pp;
  if (!vertex || !LpPointParams(env, gpu::kStageVertex, &pp)) return;
  float c[3];
  std::memcpy(c, vertex, 12);
  float w[3];
  for (int j = 0; j < 3; ++j)
    w[j] = c[0] * pp.customVolumeMatrix[0][j] + c[1] * pp.customVolumeMatrix[1][j] + c[2] * pp.customVolumeMatrix[2][j] +
           pp.customVolumeMatrix[3][j];
  LpToClip(env, w, out);
}

// What a point light's pixels share for reading the geometry buffers: the
// frame constants' projection signs, camera matrix and position, and the
// normal and albedo buffers' mips (a row program reads them once a row).
struct LpPointView {
  float sx, sy;
  float m[4][4];
  float camera[3];
  gpu::RasterTexelsScratch scratch[2];
  gpu::RasterTexels normal, albedo;
};
void LpReadPointView(const RasterEnv& env, const uint8_t* fc, LpPointView* out) {
  float proj[4][4];
  std::memcpy(proj, fc + 64, sizeof proj);
  out->sx = proj[0][0] < 0.0f ? -1.0f : 1.0f, out->sy = proj[1][1] < 0.0f ? -1.0f : 1.0f;
  std::memcpy(out->m, fc + 192, sizeof out->m);
  std::memcpy(out->camera, fc + 384, 12);
  out->normal = env.Texels(LpkNormalSlot, &out->scratch[0]);
  out->albedo = env.Texels(LpkAlbedoSlot, &out->scratch[1]);
}

// The world position of the pixel's surface rebuilt from the view distance
// in the normal buffer's fourth channel (the normal texel read into
// `normal`); false where no surface was drawn (a distance of 0).
bool LpPointPosition(const LpPointView& f, const RasterPixel& in, const PointParams& pp, float normal[4], Vec3* out) {
  f.normal.Load(int32_t(in.x), int32_t(in.y), normal);
  const float viewZ = normal[3];
  if (!(viewZ > 0.0f)) return false;
  const float ndcX = in.x * pp.twoOverScreenDims[0] - 1.0f, ndcY = 1.0f - in.y * pp.twoOverScreenDims[1];
  const float view[3] = {f.sx * ndcX * pp.cameraTanHalfFov[0] * viewZ, f.sy * ndcY * pp.cameraTanHalfFov[1] * viewZ,
                         viewZ};
  float p[3];
  for (int j = 0; j < 3; ++j) p[j] = view[0] * f.m[0][j] + view[1] * f.m[1][j] + view[2] * f.m[2][j] + f.m[3][j];
  *out = Vec3{p[0], p[1], p[2]};
  return true;
}

// The rest of the geometry buffers at a lit pixel: normal, specular mask,
// albedo, material row and the direction to the camera.
void LpPointSurface(const LpPointView& f, const RasterPixel& in, const float normal[4], LpSunPixel* out) {
  const Vec3& p = out->position;
  Vec3 toCamera{f.camera[0] - p.x, f.camera[1] - p.y, f.camera[2] - p.z};
  const float len = std::sqrt(toCamera.x * toCamera.x + toCamera.y * toCamera.y + toCamera.z * toCamera.z);
  if (len > 0.0f) toCamera = Vec3{toCamera.x / len, toCamera.y / len, toCamera.z / len};
  float albedo[4];
  f.albedo.Load(int32_t(in.x), int32_t(in.y), albedo);
  out->surface.normal = Deferred_DecodeNormal(normal[0], normal[1]);
  out->surface.specularMask = normal[2];
  out->surface.toCamera = toCamera;
  out->surface.albedo = Vec3{albedo[0], albedo[1], albedo[2]};
  out->row = albedo[3];
}

// The point light's shadow from one comparison against the cube-face
// atlas at slot 28: 1 where the atlas holds a nearer depth.
// The atlas and the clamp width as a draw's pixels share them.
struct LpCubeShadowMap {
  float clampWidth = 0.0f;
  LpMapContext map;
};
void LpReadCubeShadowMap(const RasterEnv& env, LpCubeShadowMap* out) {
  if (const uint8_t* k = env.Constants(gpu::kStagePixel, LpkShadowReadSlot, 16)) std::memcpy(&out->clampWidth, k + 8, 4);
  LpMap(env, LpkDepthSlot, &out->map);
}
float LpCubeShadowSampleIn(const LpCubeShadowMap& m, const PointParams& pp, const Vec3& p) {
  const Vec3 d{p.x - pp.lightPos[0], pp.lightPos[1] - p.y, p.z - pp.lightPos[2]};
  const CubeShadowLookup at = CubeShadow_Lookup(d, m.clampWidth);
  if (!(at.majorLength > 0.0f)) return 0.0f;
  const float z = CubeShadow_CompareDepth(at.majorLength, pp.depthProjection);
  if (m.map.width <= 0.0f || m.map.height <= 0.0f) return 0.0f;
  return LpCompareMapAt(m.map, at.atlasU, at.atlasV, z);
}
float LpCubeShadowSample(const RasterEnv& env, const PointParams& pp, const Vec3& p) {
  LpCubeShadowMap m;
  LpReadCubeShadowMap(env, &m);
  return LpCubeShadowSampleIn(m, pp, p);
}

// The lit fraction of the filtered shadows (quality 1 to 3) over the
// pixel's face of the atlas at slot 28: the face's texels read from the
// atlas, clamped to the face.
struct LpAtlasFace {
  const RasterEnv* env;
  int32_t x0, y0, size;
};
float LpAtlasTexel(int32_t x, int32_t y, void* context) {
  const LpAtlasFace* f = static_cast<const LpAtlasFace*>(context);
  x = x < 0 ? 0 : x >= f->size ? f->size - 1 : x;
  y = y < 0 ? 0 : y >= f->size ? f->size - 1 : y;
  float t[4];
  f->env->Load(LpkDepthSlot, f->x0 + x, f->y0 + y, t);
  return t[0];
}
float LpCubeShadowFilteredLit(const RasterEnv& env, const PointParams& pp, const Vec3& p, uint32_t quality) {
  float read[4] = {0, 0, 0, 3.0f};  // filter 2D size, cube filter size, clamp width, sun width
  if (const uint8_t* k = env.Constants(gpu::kStagePixel, LpkShadowReadSlot, 16)) std::memcpy(read, k, 16);
  const Vec3 d{p.x - pp.lightPos[0], pp.lightPos[1] - p.y, p.z - pp.lightPos[2]};
  const CubeShadowLookup at = CubeShadow_Lookup(d, read[2]);
  uint32_t w = 0, h = 0;
  env.ViewSize(LpkDepthSlot, &w, &h);
  // The atlas: two faces across, three down.
  const int32_t size = int32_t(w / 2 < h / 3 ? w / 2 : h / 3);
  if (!(at.majorLength > 0.0f) || size <= 0) return 1.0f;
  const float z = CubeShadow_CompareDepth(at.majorLength, pp.depthProjection);
  LpAtlasFace face{&env, int32_t(at.column) * size, int32_t(at.row) * size, size};
  return CubeShadow_FilteredLitWith(&LpAtlasTexel, &face, uint32_t(size), at.faceU, at.faceV, z, quality, read[2],
                                    read[3]);
}

// The projection cubes' colour in the light's frame (slots 26 and 27,
// filtered), blended from the first to the second with the distance when
// the light has two.
Vec3 LpProjectionTint(const RasterEnv& env, const PointParams& pp, const Vec3& l, float r) {
  const Vec3 d = PointLight_CubeDirection(pp.lightOrientation, l);
  const float dir[3] = {d.x, d.y, d.z};
  float first[4], second[4] = {0, 0, 0, 0};
  env.SampleCube(LpkMapSlot0, LpkLinearClamp, dir, first);
  if (pp.useDualProjCube) env.SampleCube(LpkMapSlot1, LpkLinearClamp, dir, second);
  return PointLight_ProjectionTint(Vec3{first[0], first[1], first[2]}, Vec3{second[0], second[1], second[2]},
                                   pp.useDualProjCube != 0, r, pp.rcpLightRadius, pp.rcpProjCubeLerpDist);
}

// Every point-light shader's pixel: the attenuated light (spot cone
// included) tinted by its projection cubes, its response through the material row clamped to 31.875, and
// the shadow in alpha: one comparison for the basic shader, the soft
// shadow of its quality for a filtered one.
// One pixel of a point light with its constants read ("PointParams" and
// the frame's at vertex slot 0).
// A lit pixel of a point light up to its material's response: the
// surface, the direction and distance to the light and the light's colour
// there with its strength k.
struct LpPointLit {
  LpSunPixel px;
  Vec3 l, c;
  float r, k;
};
bool LpPointLight(const RasterEnv& env, const LpPointView& f, const RasterPixel& in, const PointParams& pp,
                  LpPointLit* out) {
  LpSunPixel& px = out->px;
  float normal[4];
  if (!LpPointPosition(f, in, pp, normal, &px.position)) return false;
  const Vec3 delta{pp.lightPos[0] - px.position.x, pp.lightPos[1] - px.position.y, pp.lightPos[2] - px.position.z};
  const float r = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
  const Vec3 l = r > 0.0f ? Vec3{delta.x / r, delta.y / r, delta.z / r} : Vec3{0, 0, 0};
  const PointLightTerms terms{pp.rcpLightRadius,   pp.lightFalloffScale, pp.lightFalloffPower,
                              pp.useLimitAngles != 0, pp.lightAngleOuter,   pp.rcpLightAngleRange};
  const float a = PointLight_Attenuation(terms, r, l.x * pp.lightDir[0] + l.y * pp.lightDir[1] + l.z * pp.lightDir[2]);
  if (!(a >= kPointLightDiscard)) return false;
  LpPointSurface(f, in, normal, &px);
  Vec3 c{a * pp.lightColour[0], a * pp.lightColour[1], a * pp.lightColour[2]};
  if (pp.useProjCube) {
    const Vec3 tint = LpProjectionTint(env, pp, l, r);
    c = Vec3{c.x * tint.x, c.y * tint.y, c.z * tint.z};
  }
  out->l = l, out->c = c, out->r = r;
  out->k = 0.333f * (c.x + c.y + c.z);
  return true;
}
// The shadow in alpha: the basic comparison against `shadow` when given
// (else its map read for the pixel), or the filtered shaders' soft shadow.
template <uint32_t kQuality>
void LpPointShadow(const RasterEnv& env, const PointParams& pp, const Vec3& p, const LpCubeShadowMap* shadow,
                   float out[]) {
  if (!(pp.shadowStrength > 0.0f)) out[3] = 1.0f;
  else if (kQuality == 0)
    out[3] = CubeShadow_BasicAlpha(pp.shadowStrength,
                                   shadow ? LpCubeShadowSampleIn(*shadow, pp, p) : LpCubeShadowSample(env, pp, p));
  else out[3] = 1.0f - pp.shadowStrength * (1.0f - LpCubeShadowFilteredLit(env, pp, p, kQuality));
}
// The rest of the pixel: its response, clamped, and the shadow in alpha.
template <uint32_t kQuality>
void LpPointFinish(const RasterEnv& env, const PointParams& pp, const LpPointLit& lit, float out[]) {
  const Vec3 colour = PointLight_ClampColour(LpResponse(env, lit.px, lit.l, lit.c, lit.k));
  out[0] = colour.x, out[1] = colour.y, out[2] = colour.z;
  LpPointShadow<kQuality>(env, pp, lit.px.position, nullptr, out);
}
template <uint32_t kQuality>
bool LpPointPixel(const RasterEnv& env, const RasterPixel& in, const PointParams& pp, const uint8_t* fc, float out[]) {
  LpPointView f;
  LpReadPointView(env, fc, &f);
  LpPointLit lit;
  if (!LpPointLight(env, f, in, pp, &lit)) return false;
  LpPointFinish<kQuality>(env, pp, lit, out);
  return true;
}

template <uint32_t kQuality>
bool LpPointPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  PointParams pp;
  const uint8_t* fc = env.Constants(gpu::kStageVertex, 0, LpkFrameBytes);
  if (!fc || !LpPointParams(env, gpu::kStagePixel, &pp)) return false;
  return LpPointPixel<kQuality>(env, in, pp, fc, out);
}

// The same over a row: the light's and the frame's constants and the
// shadow's atlas read once, the graph's values at the lit pixels' NdotL
// looked up for the row at once.
template <uint32_t kQuality>
void LpPointRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool* keep) {
  PointParams pp;
  const uint8_t* fc = env.Constants(gpu::kStageVertex, 0, LpkFrameBytes);
  if (!fc || !LpPointParams(env, gpu::kStagePixel, &pp)) {
    for (uint32_t i = 0; i < count; ++i) keep[i] = false;
    return;
  }
  LpCubeShadowMap shadow;
  const bool basicShadow = kQuality == 0 && pp.shadowStrength > 0.0f;
  if (basicShadow) LpReadCubeShadowMap(env, &shadow);
  LpPointView f;
  LpReadPointView(env, fc, &f);
  LpPointLit lit[gpu::kRasterRowMax];
  float u[gpu::kRasterRowMax], v[gpu::kRasterRowMax], graph[4 * gpu::kRasterRowMax];
  uint32_t n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    keep[i] = LpPointLight(env, f, in[i], pp, &lit[i]);
    if (keep[i]) u[n] = LpGraphU(lit[i].px, lit[i].l), v[n++] = lit[i].px.row;
  }
  env.SampleRow(LpkMaterialsSlot, LpkLinearClamp, u, v, n, graph);
  LpRowTerms kept;
  const LpPointLit* group[gpu::kRasterLanes];
  const float* at[gpu::kRasterLanes];
  uint32_t g = 0;
  // Four lit pixels' responses in the lanes, clamped, and their shadows.
  auto shade = [&]() {
    float l[7][gpu::kRasterLanes] = {};
    const LpSunPixel* px[gpu::kRasterLanes];
    float* to[gpu::kRasterLanes];
    for (uint32_t k = 0; k < g; ++k) {
      const LpPointLit& p = *group[k];
      const float v[7] = {p.l.x, p.l.y, p.l.z, p.c.x, p.c.y, p.c.z, p.k};
      for (int j = 0; j < 7; ++j) l[j][k] = v[j];
      px[k] = &p.px;
      to[k] = out + (group[k] - lit) * 4 * gpu::kRasterTargets;
    }
    const LpLanesLight light{gpu::Lane_Load(l[0]), gpu::Lane_Load(l[1]), gpu::Lane_Load(l[2]), gpu::Lane_Load(l[3]),
                             gpu::Lane_Load(l[4]), gpu::Lane_Load(l[5]), gpu::Lane_Load(l[6])};
    LpColourLanes(env, light, px, at, g, &kept, to);
    for (uint32_t k = 0; k < g; ++k) {
      const Vec3 c = PointLight_ClampColour(Vec3{to[k][0], to[k][1], to[k][2]});
      to[k][0] = c.x, to[k][1] = c.y, to[k][2] = c.z;
      LpPointShadow<kQuality>(env, pp, group[k]->px.position, basicShadow ? &shadow : nullptr, to[k]);
    }
    g = 0;
  };
  for (uint32_t i = 0, j = 0; i < count; ++i) {
    if (!keep[i]) continue;
    group[g] = &lit[i], at[g++] = graph + 4 * j++;
    if (g == gpu::kRasterLanes) shade();
  }
  if (g) shade();
}

// The point and spot lights' programs in GLSL ("PointParams" at slot 4 of
// either stage).
#define ORVEX_LIGHT_VS(body)                                                   \
  "void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {\n"     \
  "  if (!vbHas() || !cbHas(4, 240) || !cbHas(0, 416)) return;\n" body         \
  "  pos = rowTimes(vec4(w, 1.0), cbMatrix(0, 128));\n"                        \
  "}\n"
const char kSphereVsText[] = ORVEX_LIGHT_VS(
    "  vec2 ab = vec2(vbFloat(0), vbFloat(4));\n"
    "  vec3 w = cbVec3(4, 16) + cbFloat(4, 232) * vec3(cos(ab.x) * sin(ab.y), sin(ab.x) * sin(ab.y), cos(ab.y));\n");
const char kConeVsText[] = ORVEX_LIGHT_VS(
    "  vec3 atf = vbVec3(0);\n"
    "  float theta = atf.y * cbFloat(4, 208), f = atf.z, r = cbFloat(4, 232);\n"
    "  vec3 local = vec3(r * cos(atf.x) * sin(theta) * f, r * sin(atf.x) * sin(theta) * f, r * min(cos(theta), f));\n"
    "  mat4 o = cbMatrix(4, 32);\n"
    "  vec3 w = o[0].xyz * local.x + o[1].xyz * local.y + o[2].xyz * local.z + cbVec3(4, 16);\n");
const char kBoxVsText[] = ORVEX_LIGHT_VS("  vec3 w = rowTimes(vec4(vbVec3(0), 1.0), cbMatrix(4, 96)).xyz;\n");
#undef ORVEX_LIGHT_VS
// The filtered shadows' soft kernel (the point lights' and the
// projectors' filterings 1 to 3): the blockers' mean depth over the
// search square sets the penumbra, and the quality's weights over the
// cells within its radius (3, 5 or 7 texels) average bilinear
// comparisons. The program defines SOFT_TEXEL(x, y), the map's depth at a
// texel of the face, clamped to the face.
const char kSoftShadowText[] = R"(
const float kSoftA[28] = float[28](0.01, 0.03, 0.06, 0.07, 0.06, 0.03, 0.01, 0.03, 0.13, 0.28, 0.36, 0.28, 0.13, 0.03,
                                   0.06, 0.28, 0.62, 0.79, 0.62, 0.28, 0.06, 0.07, 0.36, 0.79, 1.0, 0.79, 0.36, 0.07);
const float kSoftF[5] = float[5](0.25, 0.75, 1.0, 0.75, 0.25);
const float kSoftRings[5] = float[5](7.0, 8.0, 8.5, 9.0, 9.9);
const float kSoftInner[25] = float[25](0.3, 0.3, 0.0, 3.0, 1.0, 0.3, 0.2, 0.2, 0.3, 1.0, 0.3, 0.1, 0.2, 0.3, 1.0,
                                       0.3, 0.2, 0.2, 0.3, 1.0, 0.3, 0.3, 0.3, 0.3, 1.0);
float softBox(int n, int i, int j) {
  int ring = max(abs(i), abs(j));
  return ring <= n ? 1.0 : (ring == n + 1 ? 0.2 : 0.0);
}
float softCentre(int i, int j) {
  int ring = max(abs(i), abs(j));
  return ring == 0 ? 1.0 : (ring == 1 ? 0.8 : 0.0);
}
float softWeight(int quality, float s, int i, int j) {
  float b0 = (1.0 - s) * (1.0 - s) * (1.0 - s);
  float b1 = 3.0 * s * (1.0 - s) * (1.0 - s);
  float b2 = 3.0 * s * s * (1.0 - s);
  float b3 = s * s * s;
  int ai = abs(i), aj = abs(j);
  if (quality == 1) {
    if (ai > 3 || aj > 3) return 0.0;
    float a = kSoftA[(3 - aj) * 7 + i + 3];
    float f = (ai <= 2 && aj <= 2) ? kSoftF[i + 2] * kSoftF[j + 2] : 0.0;
    return b3 + b2 * a + b1 * f + b0 * (i == 0 && j == 0 ? 1.0 : 0.0);
  }
  if (quality == 2) {
    if (ai > 5 || aj > 5) return 0.0;
    return b3 + b2 * softBox(3, i, j) + b1 * softBox(2, i, j) + b0 * softCentre(i, j);
  }
  int ring = max(ai, aj);
  if (ring > 7) return 0.0;
  float g = ring >= 3 ? kSoftRings[ring - 3] : kSoftInner[(j + 2) * 5 + i + 2];
  return b3 * g + b2 * softBox(3, i, j) + b1 * softBox(2, i, j) + b0 * softCentre(i, j);
}
// The bilinear less-equal comparison at a point in texels.
float softCompare(float px, float py, float z) {
  float fx = px - 0.5, fy = py - 0.5;
  int x0 = int(floor(fx)), y0 = int(floor(fy));
  float tx = fx - float(x0), ty = fy - float(y0);
  float l00 = z <= SOFT_TEXEL(x0, y0) ? 1.0 : 0.0, l10 = z <= SOFT_TEXEL(x0 + 1, y0) ? 1.0 : 0.0;
  float l01 = z <= SOFT_TEXEL(x0, y0 + 1) ? 1.0 : 0.0, l11 = z <= SOFT_TEXEL(x0 + 1, y0 + 1) ? 1.0 : 0.0;
  float top = l00 * (1.0 - tx) + l10 * tx;
  float bottom = l01 * (1.0 - tx) + l11 * tx;
  return top * (1.0 - ty) + bottom * ty;
}
// The lit fraction at face coordinates (u, v) of a face `size` texels
// square, with comparison depth z.
float softLit(float u, float v, float z, int size, int quality, float clampWidth, float sunWidth) {
  if (size <= 0) return 1.0;
  quality = clamp(quality, 1, 3);
  int R = quality == 1 ? 3 : (quality == 2 ? 5 : 7);
  u = clamp(u, clampWidth, 1.0 - 3.0 * clampWidth);
  v = clamp(v, clampWidth, 1.0 - 3.0 * clampWidth);
  float px = u * float(size), py = v * float(size);
  int x0 = int(floor(px - 0.5)), y0 = int(floor(py - 0.5));
  float blockerSum = 0.0;
  int blockers = 0, searched = 0;
  for (int y = y0 - R; y <= y0 + 1 + R; ++y)
    for (int x = x0 - R; x <= x0 + 1 + R; ++x) {
      float depth = SOFT_TEXEL(x, y);
      ++searched;
      if (depth < z) {
        blockerSum += depth;
        ++blockers;
      }
    }
  if (blockers == 0) return 1.0;
  if (blockers == searched) return 0.0;
  float zb = blockerSum / float(blockers);
  float w = zb != 0.0 ? clamp01(10.0 * sunWidth * (z - zb) / zb) : 1.0;
  float s = w * w;
  float sum = 0.0, weights = 0.0;
  for (int j = -R; j <= R; ++j)
    for (int i = -R; i <= R; ++i) {
      float weight = softWeight(quality, s, i, j);
      if (weight == 0.0) continue;
      sum += weight * softCompare(px + float(i), py + float(j), z);
      weights += weight;
    }
  return weights > 0.0 ? sum / weights : 1.0;
}
)";
// The point lights' face of the atlas at slot 28, as the soft kernel reads it.
const char kPointSoftTexelText[] = R"(
ivec2 g_softFace = ivec2(0);
int g_softSize = 0;
#define SOFT_TEXEL(x, y) LOAD(28, g_softFace + clamp(ivec2(x, y), ivec2(0), ivec2(g_softSize - 1))).r
)";
const char kPointPsText[] = R"(
// The atlas lookup of the pixel at p: the face's coordinates (u, v) and
// comparison depth, w 0 for none; `face` its column and row.
vec4 cubeShadowLookup(vec3 p, out vec2 face) {
  float clampWidth = cbHas(5, 16) ? cbFloat(5, 8) : 0.0;
  vec3 lp = cbVec3(4, 16);
  vec3 d = vec3(p.x - lp.x, lp.y - p.y, p.z - lp.z);
  vec3 a = abs(d);
  float u, v, sgn, m, row;
  if (a.x >= a.y && a.x >= a.z) {
    row = 0.0, m = a.x, sgn = d.x < 0.0 ? -1.0 : 1.0;
    u = -sgn * d.z / a.x, v = -d.y / a.x;
  } else if (a.y >= a.z) {
    row = 1.0, m = a.y, sgn = d.y < 0.0 ? -1.0 : 1.0;
    u = d.x / a.y, v = sgn * d.z / a.y;
  } else {
    row = 2.0, m = a.z, sgn = d.z < 0.0 ? -1.0 : 1.0;
    u = sgn * d.x / a.z, v = -d.y / a.z;
  }
  face = vec2(sgn < 0.0 ? 1.0 : 0.0, row);
  float fu = clamp(0.5 * u + 0.5, clampWidth, 1.0 - clampWidth), fv = clamp(0.5 * v + 0.5, clampWidth, 1.0 - clampWidth);
  if (!(m > 0.0)) return vec4(0.0);
  return vec4(fu, fv, cbFloat(4, 228) / m + cbFloat(4, 224), 1.0);
}
// The filtered shaders' lit fraction over the pixel's face of the atlas.
float cubeShadowSoftLit(vec3 p, int quality) {
  vec2 face;
  vec4 at = cubeShadowLookup(p, face);
  ivec2 view = VIEWSIZE(28);
  g_softSize = min(view.x / 2, view.y / 3);
  if (at.w == 0.0 || g_softSize <= 0) return 1.0;
  g_softFace = ivec2(face) * g_softSize;
  return softLit(at.x, at.y, at.z, g_softSize, quality, cbHas(5, 16) ? cbFloat(5, 8) : 0.0,
                 cbHas(5, 16) ? cbFloat(5, 12) : 3.0);
}
// One comparison against the cube-face atlas at slot 28.
float cubeShadowSample(vec3 p) {

  float clampWidth = cbHas(5, 16) ? cbFloat(5, 8) : 0.0;
  vec3 lp = cbVec3(4, 16);
  vec3 d = vec3(p.x - lp.x, lp.y - p.y, p.z - lp.z);
  vec3 a = abs(d);
  float u, v, sgn, m, row;
  if (a.x >= a.y && a.x >= a.z) {
    row = 0.0, m = a.x, sgn = d.x < 0.0 ? -1.0 : 1.0;
    u = -sgn * d.z / a.x, v = -d.y / a.x;
  } else if (a.y >= a.z) {
    row = 1.0, m = a.y, sgn = d.y < 0.0 ? -1.0 : 1.0;
    u = d.x / a.y, v = sgn * d.z / a.y;
  } else {
    row = 2.0, m = a.z, sgn = d.z < 0.0 ? -1.0 : 1.0;
    u = sgn * d.x / a.z, v = -d.y / a.z;
  }
  float column = sgn < 0.0 ? 1.0 : 0.0;
  float fu = clamp(0.5 * u + 0.5, clampWidth, 1.0 - clampWidth), fv = clamp(0.5 * v + 0.5, clampWidth, 1.0 - clampWidth);
  if (!(m > 0.0)) return 0.0;
  float z = cbFloat(4, 228) / m + cbFloat(4, 224);
  vec2 size = vec2(VIEWSIZE(28));
  if (size.x <= 0.0 || size.y <= 0.0) return 0.0;
  vec2 at = vec2((column + fu) * 0.5, (row + fv) / 3.0);
  return z > LOAD(28, ivec2(floor(at.x * size.x), floor(at.y * size.y))).r ? 1.0 : 0.0;
}
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!vcbHas(0, 416) || !cbHas(4, 240)) return false;
  ivec2 xy = ivec2(gl_FragCoord.xy);
  vec4 normal = LOAD(24, xy);
  float viewZ = normal.w;
  if (!(viewZ > 0.0)) return false;
  float ndcX = gl_FragCoord.x * cbFloat(4, 8) - 1.0, ndcY = 1.0 - gl_FragCoord.y * cbFloat(4, 12);
  mat4 proj = vcbMatrix(0, 64);
  float sx = proj[0].x < 0.0 ? -1.0 : 1.0, sy = proj[1].y < 0.0 ? -1.0 : 1.0;
  vec3 view = vec3(sx * ndcX * cbFloat(4, 0) * viewZ, sy * ndcY * cbFloat(4, 4) * viewZ, viewZ);
  SunPixel px;
  px.position = rowTimes(vec4(view, 1.0), vcbMatrix(0, 192)).xyz;
  vec3 delta = cbVec3(4, 16) - px.position;
  float r = length(delta);
  vec3 l = r > 0.0 ? delta / r : vec3(0.0);
  float a = pow(clamp01((1.0 - r * cbFloat(4, 172)) * cbFloat(4, 176)), cbFloat(4, 180));
  if (cbUint(4, 204) != 0u) a *= clamp01((dot(l, cbVec3(4, 160)) + cbFloat(4, 184)) * cbFloat(4, 188));
  if (!(a >= 0.0001)) return false;
  vec3 toCamera = vcbVec4(0, 384).xyz - px.position;
  float len = length(toCamera);
  px.toCamera = len > 0.0 ? toCamera / len : toCamera;
  vec4 albedo = LOAD(25, xy);
  px.normal = decodeNormal(normal.x, normal.y);
  px.specularMask = normal.z;
  px.albedo = albedo.rgb;
  px.row = albedo.a;
  vec3 c = a * cbVec3(4, 192);
  // The projection cubes' colour in the light's frame, blended from the
  // first to the second with the distance when the light has two.
  if (cbUint(4, 216) != 0u) {
    mat4 o = cbMatrix(4, 32);
    vec3 d = vec3(dot(o[0].xyz, l), dot(o[1].xyz, l), dot(o[2].xyz, l));
    vec3 tint = SAMPLECUBE(26, 3, d).rgb;
    if (cbUint(4, 220) != 0u)
      tint = mix(tint, SAMPLECUBE(27, 3, d).rgb, min(r * cbFloat(4, 172) * cbFloat(4, 212), 1.0));
    c *= tint;
  }
  float k = 0.333 * (c.x + c.y + c.z);
  o0.rgb = min(response(px, l, c, k), vec3(31.875));
  float strength = cbFloat(4, 236);
  if (!(strength > 0.0)) o0.a = 1.0;
  else if (POINT_QUALITY == 0) o0.a = 1.0 - strength * cubeShadowSample(px.position);
  else o0.a = 1.0 - strength * (1.0 - cubeShadowSoftLit(px.position, POINT_QUALITY));
  return true;
}
)";
// ---- the projectors

constexpr uint32_t LpkProjectorTextureSlot = 1, LpkProjectorDetailSlot = 2, LpkProjectorShadowSlot = 3;

// The projector's box corner (a world position) through the frame's
// view-projection.
void LpProjectorVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, gpu::RasterVertex* out) {
  if (!vertex) return;
  float w[3];
  std::memcpy(w, vertex, 12);
  LpToClip(env, w, out);
}

// A projector's pixel: the surface mapped through the projector matrix
// (discarded behind it and outside its texture), the light's colour with
// its distance fade, a falloff over the range along the projection axis
// and over the cone, the projected and detail textures of a textured
// shader, the material's response to the light from the projector's
// place, and the shadow in alpha: the map's twelve comparisons for
// filtering 0 and the caustics shader, the point lights' soft kernel for
// filterings 1 to 3. The caustics shader lays its animated pattern (t4's
// alpha) over the textured one's light.
struct LpCausticsContext {
  const RasterEnv* env;
};
float LpCausticsAlpha(float u, float v, void* context) {
  float t[4];
  static_cast<const LpCausticsContext*>(context)->env->Sample(LpkProjectorCausticsSlot, LpkLinearClamp, u, v, 0, 0, 0,
                                                              0, t);
  return t[3];
}
float LpProjectorMapTexel(int32_t x, int32_t y, void* context) {
  return static_cast<const LpMapContext*>(context)->texels.First(x, y);
}
template <bool kTextured, uint32_t kQuality, bool kCaustics>
bool LpProjectorPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  const uint8_t* fc = env.Constants(gpu::kStageVertex, 0, LpkFrameBytes);
  const uint8_t* k = env.Constants(gpu::kStagePixel, kProjectorParamsSlot, sizeof(ProjectorParams));
  if (!fc || !k) return false;
  ProjectorParams pj;
  std::memcpy(&pj, k, sizeof pj);
  PointParams view{};
  std::memcpy(view.cameraTanHalfFov, pj.cameraTanHalfFov, 8);
  std::memcpy(view.twoOverScreenDims, pj.twoOverScreenDims, 8);
  LpPointView frame;
  LpReadPointView(env, fc, &frame);
  LpSunPixel px;
  float normal[4], uvz[3];
  if (!LpPointPosition(frame, in, view, normal, &px.position) ||
      !Projector_ProjectPixel(pj, in.x, in.y, normal[3], uvz))
    return false;
  const Vec3 delta{pj.projectorPos[0] - px.position.x, pj.projectorPos[1] - px.position.y,
                   pj.projectorPos[2] - px.position.z};
  const float r = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
  const Vec3 l = r > 0.0f ? Vec3{delta.x / r, delta.y / r, delta.z / r} : Vec3{0, 0, 0};
  const float along = -(l.x * pj.projectionDirection[0] + l.y * pj.projectionDirection[1] +
                        l.z * pj.projectionDirection[2]);
  const float range = std::fmin(std::fmax((1.0f - (along * r - pj.minRange) * pj.rcpRange) * pj.lightFalloffScale, 0.0f), 1.0f);
  const float cone = std::fmin(std::fmax((along + pj.angularFalloffOfs) * pj.angularFalloffScale, 0.0f), 1.0f);
  const float a = std::pow(range, pj.lightFalloffPower) * cone;
  if (!(a >= kPointLightDiscard)) return false;
  float tint[4] = {1, 1, 1, 1};
  if (kTextured && pj.useTexture) env.Sample(LpkProjectorTextureSlot, LpkLinearClamp, uvz[0], uvz[1], 0, 0, 0, 0, tint);
  if (kTextured && pj.useDetailTexture) {
    float d[4];
    env.Sample(LpkProjectorDetailSlot, LpkLinearClamp, uvz[0] * pj.detailOffsetScale[2] + pj.detailOffsetScale[0],
               uvz[1] * pj.detailOffsetScale[3] + pj.detailOffsetScale[1], 0, 0, 0, 0, d);
    for (int i = 0; i < 3; ++i) tint[i] *= d[i];
  }
  if (kCaustics) {
    LpCausticsContext caustics{&env};
    const float k = Projector_CausticsFactor(pj, uvz[0], uvz[1], &LpCausticsAlpha, &caustics);
    for (int i = 0; i < 3; ++i) tint[i] *= k;
  }
  const float f = a * pj.distanceFade;
  const Vec3 c{f * pj.lightColour[0] * tint[0], f * pj.lightColour[1] * tint[1], f * pj.lightColour[2] * tint[2]};
  LpPointSurface(frame, in, normal, &px);
  const Vec3 colour = LpResponse(env, px, l, c, 0.333f * (c.x + c.y + c.z));
  out[0] = colour.x, out[1] = colour.y, out[2] = colour.z;
  float read[4] = {0, 0, 0, 3.0f};  // filter 2D size, cube filter size, clamp width, sun width
  if (const uint8_t* k = env.Constants(gpu::kStagePixel, LpkShadowReadSlot, 16)) std::memcpy(read, k, 16);
  const float filterSize = read[0];
  LpMapContext map;
  LpMap(env, LpkProjectorShadowSlot, &map);
  if (kQuality > 0) {
    out[3] = map.width > 0.0f ? Projector_ShadowAlphaFiltered(&LpProjectorMapTexel, &map, uint32_t(map.width), uvz[0],
                                                              uvz[1], uvz[2], kQuality, pj.shadowStrength, read[3])
                              : 1.0f;
    return true;
  }
  struct Compare {
    LpMapContext* map;
    float depth;
  } compare{&map, uvz[2]};
  out[3] = map.width > 0.0f ? Projector_ShadowAlphaBasic(
                                  uvz[0], uvz[1], filterSize, pj.shadowStrength,
                                  [](float u, float v, void* c) {
                                    const Compare* k = static_cast<const Compare*>(c);
                                    return LpCompareMap(u, v, k->depth, k->map);
                                  },
                                  &compare)
                            : 1.0f;
  return true;
}

// The projectors' programs in GLSL ("ProjectorParams" at pixel slot 4, the
// projected texture at 1, the detail texture at 2, the shadow map at 3).
const char kProjectorVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(0, 416)) return;
  pos = rowTimes(vec4(vbVec3(0), 1.0), cbMatrix(0, 128));
}
)";
#define ORVEX_PROJECTOR_PS(textured, caustics, quality)                                           \
  "const vec2 kTaps[12] = vec2[12](vec2(-0.326212, -0.405805), vec2(-0.840144, -0.07358),\n"      \
  "  vec2(-0.695914, 0.457137), vec2(-0.203345, 0.620716), vec2(0.96234, -0.194983),\n"           \
  "  vec2(0.473434, -0.480026), vec2(0.519456, 0.767022), vec2(0.185461, -0.893124),\n"           \
  "  vec2(0.507431, 0.064425), vec2(0.89642, 0.412458), vec2(-0.32194, -0.932615),\n"             \
  "  vec2(-0.791559, -0.597705));\n"                                                              \
  "float compare3(float u, float v, float depth) {\n"                                             \
  "  vec2 size = vec2(VIEWSIZE(3));\n"                                                            \
  "  return depth > LOAD(3, ivec2(floor(u * size.x), floor(v * size.y))).r ? 1.0 : 0.0;\n"        \
  "}\n"                                                                                           \
  "bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {\n" \
  "  if (!vcbHas(0, 416) || !cbHas(4, 208)) return false;\n"                                      \
  "  ivec2 xy = ivec2(gl_FragCoord.xy);\n"                                                        \
  "  vec4 normal = LOAD(24, xy);\n"                                                               \
  "  float viewZ = normal.w;\n"                                                                   \
  "  if (!(viewZ > 0.0)) return false;\n"                                                         \
  "  vec2 tanFov = cbVec4(4, 0).xy, two = cbVec4(4, 0).zw;\n"                                     \
  "  float ndcX = gl_FragCoord.x * two.x - 1.0, ndcY = 1.0 - gl_FragCoord.y * two.y;\n"           \
  "  mat4 proj = vcbMatrix(0, 64);\n"                                                             \
  "  float sx = proj[0].x < 0.0 ? -1.0 : 1.0, sy = proj[1].y < 0.0 ? -1.0 : 1.0;\n"               \
  "  vec3 view = vec3(sx * ndcX * tanFov.x * viewZ, sy * ndcY * tanFov.y * viewZ, viewZ);\n"      \
  "  SunPixel px;\n"                                                                              \
  "  px.position = rowTimes(vec4(view, 1.0), vcbMatrix(0, 192)).xyz;\n"                           \
  "  vec2 ndc = gl_FragCoord.xy * two - 1.0;\n"                                                   \
  "  vec4 r = rowTimes(vec4(ndc * tanFov * viewZ, viewZ, 1.0), cbMatrix(4, 16));\n"               \
  "  if (r.z < 0.0 || r.w == 0.0) return false;\n"                                                \
  "  vec3 uvz = r.xyz / r.w;\n"                                                                   \
  "  if (!(uvz.x >= 0.0 && uvz.x <= 1.0 && uvz.y >= 0.0 && uvz.y <= 1.0)) return false;\n"        \
  "  vec3 delta = cbVec3(4, 144) - px.position;\n"                                                \
  "  float dist = length(delta);\n"                                                               \
  "  vec3 l = dist > 0.0 ? delta / dist : vec3(0.0);\n"                                           \
  "  float along = -dot(l, cbVec3(4, 80));\n"                                                     \
  "  float range = clamp01((1.0 - (along * dist - cbFloat(4, 192)) * cbFloat(4, 196)) * cbFloat(4, 176));\n" \
  "  float cone = clamp01((along + cbFloat(4, 184)) * cbFloat(4, 188));\n"                        \
  "  float a = pow(range, cbFloat(4, 180)) * cone;\n"                                             \
  "  if (!(a >= 0.0001)) return false;\n"                                                         \
  "  vec3 tint = vec3(1.0);\n"                                                                    \
  "  bool textured = " textured ";\n"                                                             \
  "  if (textured && cbUint(4, 156) != 0u) tint = SAMPLE(1, 3, uvz.xy, vec2(0.0), vec2(0.0)).rgb;\n" \
  "  if (textured && cbUint(4, 204) != 0u) {\n"                                                   \
  "    vec4 ds = cbVec4(4, 96);\n"                                                                \
  "    tint *= SAMPLE(2, 3, uvz.xy * ds.zw + ds.xy, vec2(0.0), vec2(0.0)).rgb;\n"                 \
  "  }\n"                                                                                         \
  "  if (" caustics ") {\n"                                                                       \
  "    vec4 co = cbVec4(4, 112), co2 = cbVec4(4, 128);\n"                                         \
  "    float tiles = co.z > 0.0001 ? 1.0 / co.z : 1.0;\n"                                         \
  "    vec2 qa = vec2(uvz.x * tiles + co.x, uvz.y * tiles + co.y);\n"                             \
  "    vec2 qb = vec2(uvz.y * tiles - co.y, (1.0 - uvz.x) * tiles - co.x);\n"                     \
  "    float ca = SAMPLE(4, 3, qa - floor(qa), vec2(0.0), vec2(0.0)).a;\n"                        \
  "    float cb = SAMPLE(4, 3, qb - floor(qb), vec2(0.0), vec2(0.0)).a;\n"                        \
  "    tint *= co2.x + co2.z * ca * cb;\n"                                                        \
  "  }\n"                                                                                         \
  "  vec3 c = a * cbFloat(4, 172) * cbVec3(4, 160) * tint;\n"                                     \
  "  vec3 toCamera = vcbVec4(0, 384).xyz - px.position;\n"                                        \
  "  float len = length(toCamera);\n"                                                             \
  "  px.toCamera = len > 0.0 ? toCamera / len : toCamera;\n"                                      \
  "  vec4 albedo = LOAD(25, xy);\n"                                                               \
  "  px.normal = decodeNormal(normal.x, normal.y);\n"                                             \
  "  px.specularMask = normal.z;\n"                                                               \
  "  px.albedo = albedo.rgb;\n"                                                                   \
  "  px.row = albedo.a;\n"                                                                        \
  "  o0.rgb = response(px, l, c, 0.333 * (c.x + c.y + c.z));\n"                                   \
  "  float size = cbHas(5, 4) ? cbFloat(5, 0) : 0.0, strength = cbFloat(4, 200);\n"               \
  "  o0.a = 1.0;\n"                                                                               \
  "  if (" quality " > 0) {\n"                                                                    \
  "    float sunWidth = cbHas(5, 16) ? cbFloat(5, 12) : 3.0;\n"                                   \
  "    if (VIEWSIZE(3).x > 0 && strength > 0.0)\n"                                                \
  "      o0.a = 1.0 - strength * (1.0 - softLit(uvz.x, uvz.y, uvz.z, VIEWSIZE(3).x, " quality ", 0.0, sunWidth));\n" \
  "  } else if (VIEWSIZE(3).x > 0 && strength > 0.0) {\n"                                         \
  "    float sum = 0.0;\n"                                                                        \
  "    for (int i = 0; i < 12; ++i) sum += compare3(uvz.x + kTaps[i].x * size, uvz.y + kTaps[i].y * size, uvz.z);\n" \
  "    o0.a = 1.0 - sum * strength / 12.0;\n"                                                     \
  "  }\n"                                                                                         \
  "  return true;\n"                                                                              \
  "}\n"
const char* const kProjectorTexturedPsText[4] = {
    ORVEX_PROJECTOR_PS("true", "false", "0"), ORVEX_PROJECTOR_PS("true", "false", "1"),
    ORVEX_PROJECTOR_PS("true", "false", "2"), ORVEX_PROJECTOR_PS("true", "false", "3")};
const char* const kProjectorUntexturedPsText[4] = {
    ORVEX_PROJECTOR_PS("false", "false", "0"), ORVEX_PROJECTOR_PS("false", "false", "1"),
    ORVEX_PROJECTOR_PS("false", "false", "2"), ORVEX_PROJECTOR_PS("false", "false", "3")};
const char kProjectorCausticsPsText[] = ORVEX_PROJECTOR_PS("true", "true", "0");
// The projector's shadow map at slot 3 as the soft kernel reads it.
const char kProjectorSoftTexelText[] = "#define SOFT_TEXEL(x, y) LOAD(3, ivec2(x, y)).r\n";
#undef ORVEX_PROJECTOR_PS
}  // namespace

void LightPrograms_Register() {
  gpu::Raster_SetPixelProgram(kLightProgramSunOneCascadePs, LpSunOneCascadePs);
  gpu::Raster_SetRowProgram(kLightProgramSunOneCascadePs, LpSunOneCascadeRow, gpu::kRasterRowReadsPosition);
  gpu::Raster_SetPixelProgram(kLightProgramSunBlendedPs, LpSunBlendedPs);
  gpu::Raster_SetRowProgram(kLightProgramSunBlendedPs, LpSunBlendedRow, gpu::kRasterRowReadsPosition);
  static const std::string oneCascade = std::string(kSunCommonText) + kSunOneCascadeText;
  static const std::string blended = std::string(kSunCommonText) + kSunBlendedText;
  gpu::Glsl_SetProgram(gpu::kStagePixel, kLightProgramSunOneCascadePs, oneCascade.c_str());
  gpu::Glsl_SetProgram(gpu::kStagePixel, kLightProgramSunBlendedPs, blended.c_str());
  gpu::Glsl_SetProgram(gpu::kStageVertex, kLightProgramCascadeVs, kCascadeVsText);
  static std::string point[4];
  const uint8_t pointPs[4] = {kLightProgramPointPs, kLightProgramPointFiltered1Ps, kLightProgramPointFiltered2Ps,
                              kLightProgramPointFiltered3Ps};
  for (uint32_t q = 0; q < 4; ++q) {
    point[q] = std::string(kSunCommonText) + kPointSoftTexelText + kSoftShadowText + "#define POINT_QUALITY " +
               std::to_string(q) + "\n" + kPointPsText;
    gpu::Glsl_SetProgram(gpu::kStagePixel, pointPs[q], point[q].c_str());
  }
  gpu::Glsl_SetProgram(gpu::kStageVertex, kLightProgramSphereVs, kSphereVsText);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kLightProgramConeVs, kConeVsText);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kLightProgramBoxVs, kBoxVsText);
  gpu::Raster_SetVertexProgram(kLightProgramSphereVs, LpSphereVs);
  gpu::Raster_SetVertexProgram(kLightProgramConeVs, LpConeVs);
  gpu::Raster_SetVertexProgram(kLightProgramBoxVs, LpBoxVs);
  gpu::Raster_SetVertexProgram(kLightProgramCascadeVs, LpCascadeVs);
  gpu::Raster_SetPixelProgram(kLightProgramPointPs, LpPointPs<0>);
  gpu::Raster_SetPixelProgram(kLightProgramPointFiltered1Ps, LpPointPs<1>);
  gpu::Raster_SetPixelProgram(kLightProgramPointFiltered2Ps, LpPointPs<2>);
  gpu::Raster_SetPixelProgram(kLightProgramPointFiltered3Ps, LpPointPs<3>);
  gpu::Raster_SetRowProgram(kLightProgramPointPs, LpPointRow<0>, gpu::kRasterRowReadsPosition);
  gpu::Raster_SetRowProgram(kLightProgramPointFiltered1Ps, LpPointRow<1>, gpu::kRasterRowReadsPosition);
  gpu::Raster_SetRowProgram(kLightProgramPointFiltered2Ps, LpPointRow<2>, gpu::kRasterRowReadsPosition);
  gpu::Raster_SetRowProgram(kLightProgramPointFiltered3Ps, LpPointRow<3>, gpu::kRasterRowReadsPosition);
  gpu::Raster_SetVertexProgram(kProjectorProgramBase + kProjectorVs, LpProjectorVs);
  using Program = gpu::RasterPixelProgram;
  const Program texturedPs[4] = {LpProjectorPs<true, 0, false>, LpProjectorPs<true, 1, false>,
                               LpProjectorPs<true, 2, false>, LpProjectorPs<true, 3, false>};
  const Program untexturedPs[4] = {LpProjectorPs<false, 0, false>, LpProjectorPs<false, 1, false>,
                                 LpProjectorPs<false, 2, false>, LpProjectorPs<false, 3, false>};
  for (uint32_t f = 0; f < 4; ++f) {
    gpu::Raster_SetPixelProgram(kProjectorProgramBase + kProjectorTexturedPs0 + f, texturedPs[f]);
    gpu::Raster_SetPixelProgram(kProjectorProgramBase + kProjectorUntexturedPs0 + f, untexturedPs[f]);
  }
  gpu::Raster_SetPixelProgram(kProjectorProgramBase + kProjectorCausticsPs, LpProjectorPs<true, 0, true>);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kProjectorProgramBase + kProjectorVs, kProjectorVsText);
  static std::string textured[4], untextured[4];
  const std::string common = std::string(kSunCommonText) + kProjectorSoftTexelText + kSoftShadowText;
  for (uint32_t f = 0; f < 4; ++f) {
    textured[f] = common + kProjectorTexturedPsText[f];
    untextured[f] = common + kProjectorUntexturedPsText[f];
    gpu::Glsl_SetProgram(gpu::kStagePixel, kProjectorProgramBase + kProjectorTexturedPs0 + f, textured[f].c_str());
    gpu::Glsl_SetProgram(gpu::kStagePixel, kProjectorProgramBase + kProjectorUntexturedPs0 + f, untextured[f].c_str());
  }
  static const std::string caustics = common + kProjectorCausticsPsText;
  gpu::Glsl_SetProgram(gpu::kStagePixel, kProjectorProgramBase + kProjectorCausticsPs, caustics.c_str());
}
