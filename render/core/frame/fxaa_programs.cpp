#include "render/core/frame/fxaa_programs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu_glsl.h"
#include "platform/gpu_lanes.h"
#include "render/core/frame/shader_blobs.h"

namespace {
using gpu::RasterEnv;
using gpu::RasterLane;
using gpu::RasterPixel;
using gpu::RasterTexels;

// Luma as the square root of the linear luminance (close to how the eye
// weighs steps, so dark edges count as light ones do).
constexpr float kLumaR = 0.2126f, kLumaG = 0.7152f, kLumaB = 0.0722f;
// An edge: the five lumas span at least this much, and at least this
// share of the brightest of them.
constexpr float kEdgeFloor = 0.04f, kEdgeShare = 0.125f;
// A walked pair of texels leaves the edge when its mean luma is this share
// of the edge's step away from the edge's middle.
constexpr float kEndShare = 0.25f;
// Most of the pixel given to its neighbour for a pixel unlike all around it.
constexpr float kStandOut = 0.75f;

float FxAbs(float v) { return std::fabs(v); }
float FxClamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

struct FxTaps {
  const RasterTexels& t;
  int32_t x, y;
  float At(int32_t dx, int32_t dy) const {
    float c[4];
    t.Load(x + dx, y + dy, c);
    return Fxaa_Luma(c);
  }
};

// How far (1 to steps; steps + 1 for none) the edge at (x, y) between its
// row and the side (sx, sy) runs in direction (dx, dy) before it steps,
// and whether it steps towards the pixel's side (the far colour crossing
// into the pixel's row) rather than away.
uint32_t FxEdgeEnd(const FxTaps& at, int32_t dx, int32_t dy, int32_t sx, int32_t sy, uint32_t steps, float mid,
                 float limit, float lumaSide, float lumaCentre, bool* toward) {
  *toward = false;
  for (uint32_t k = 1; k <= steps; ++k) {
    const int32_t ox = dx * int32_t(k), oy = dy * int32_t(k);
    const float own = at.At(ox, oy), far = at.At(ox + sx, oy + sy);
    if (FxAbs((own + far) * 0.5f - mid) >= limit) {
      *toward = FxAbs(own - lumaSide) < FxAbs(own - lumaCentre);
      return k;
    }
  }
  return steps + 1;
}
}  // namespace

float Fxaa_Luma(const float* rgb) { return std::sqrt(std::max(0.0f, kLumaR * rgb[0] + kLumaG * rgb[1] + kLumaB * rgb[2])); }

bool Fxaa_IsEdge(float centre, float north, float south, float west, float east) {
  const float hi = std::max(std::max(std::max(std::max(centre, north), south), west), east);
  const float lo = std::min(std::min(std::min(std::min(centre, north), south), west), east);
  return hi - lo >= std::max(kEdgeFloor, hi * kEdgeShare);
}

bool Fxaa_Filter(const RasterTexels& texels, int32_t x, int32_t y, uint32_t steps, float out[4]) {
  float c[4];
  texels.Load(x, y, c);
  std::memcpy(out, c, sizeof c);
  const FxTaps at{texels, x, y};
  const float lc = Fxaa_Luma(c), ln = at.At(0, -1), ls = at.At(0, 1), lw = at.At(-1, 0), le = at.At(1, 0);
  if (!Fxaa_IsEdge(lc, ln, ls, lw, le)) return false;
  const float lnw = at.At(-1, -1), lne = at.At(1, -1), lsw = at.At(-1, 1), lse = at.At(1, 1);
  // Change across rows against change across columns, the centre column
  // (row) counted twice: the larger says which way the edge runs.
  const float vertical = 2.0f * (FxAbs(ln - lc) + FxAbs(ls - lc)) + FxAbs(lnw - lw) + FxAbs(lsw - lw) + FxAbs(lne - le) + FxAbs(lse - le);
  const float horizontal = 2.0f * (FxAbs(lw - lc) + FxAbs(le - lc)) + FxAbs(lnw - ln) + FxAbs(lne - ln) + FxAbs(lsw - ls) + FxAbs(lse - ls);
  const bool alongRow = vertical >= horizontal;
  const float before = alongRow ? ln : lw, after = alongRow ? ls : le;
  const bool first = FxAbs(before - lc) > FxAbs(after - lc);
  const float lumaSide = first ? before : after;
  const int32_t toSide = first ? -1 : 1;
  const int32_t sx = alongRow ? 0 : toSide, sy = alongRow ? toSide : 0;
  const int32_t dx = alongRow ? 1 : 0, dy = alongRow ? 0 : 1;

  float weight = 0.0f;
  if (steps > 0) {
    const float mid = (lc + lumaSide) * 0.5f, limit = FxAbs(lumaSide - lc) * kEndShare;
    bool towardBack = false, towardOn = false;
    const uint32_t back = FxEdgeEnd(at, -dx, -dy, sx, sy, steps, mid, limit, lumaSide, lc, &towardBack);
    const uint32_t on = FxEdgeEnd(at, dx, dy, sx, sy, steps, mid, limit, lumaSide, lc, &towardOn);
    // The run of texels along the edge is back + on - 1 long; its step
    // nearer the pixel decides: where it comes towards the pixel's side the
    // edge crosses the pixel, covering half of the pixel at the run's end
    // and nothing at its middle.
    const uint32_t nearer = std::min(back, on);
    const bool toward = back < on ? towardBack : towardOn;
    if (nearer <= steps && toward) weight = 0.5f - (float(nearer) - 0.5f) / float(back + on - 1);
  }
  const float hi = std::max(std::max(std::max(std::max(lc, ln), ls), lw), le);
  const float lo = std::min(std::min(std::min(std::min(lc, ln), ls), lw), le);
  const float around = (2.0f * (ln + ls + lw + le) + (lnw + lne + lsw + lse)) / 12.0f;
  const float standOut = FxClamp01(FxAbs(around - lc) / (hi - lo));
  const float smooth = standOut * standOut * (3.0f - 2.0f * standOut);
  weight = std::max(weight, smooth * smooth * kStandOut);

  float side[4];
  texels.Load(x + sx, y + sy, side);
  for (int k = 0; k < 4; ++k) out[k] = c[k] + (side[k] - c[k]) * weight;
  return true;
}

namespace {
template <uint32_t kQuality>
bool FxaaPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  gpu::RasterTexelsScratch scratch;
  const RasterTexels t = env.Texels(0, &scratch);
  Fxaa_Filter(t, int32_t(std::floor(in.x)), int32_t(std::floor(in.y)), kFxaaSearchSteps[kQuality], out);
  return true;
}

// Lumas of `count` texels of four floats, four at a time (the tail of the
// last four read from zeroed floats).
void FxRowLumas(const float* texels, uint32_t count, float* luma) {
  using gpu::Lane_Gather4;
  using gpu::Lane_Splat;
  for (uint32_t i = 0; i < count; i += gpu::kRasterLanes) {
    const float* p = texels + 4 * i;
    const RasterLane sum = Lane_Splat(kLumaR) * Lane_Gather4(p) + Lane_Splat(kLumaG) * Lane_Gather4(p + 1) +
                           Lane_Splat(kLumaB) * Lane_Gather4(p + 2);
    gpu::Lane_Store(luma + i, gpu::Lane_Sqrt(gpu::Lane_Max(Lane_Splat(0.0f), sum)));
  }
}

// A row: its three rows of texels read once, the edge test four pixels at
// a time, and only the pixels on an edge filtered one by one.
template <uint32_t kQuality>
void FxaaRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool*) {
  gpu::RasterTexelsScratch scratch;
  const RasterTexels t = env.Texels(0, &scratch);
  constexpr uint32_t kStride = 4 * gpu::kRasterTargets, kSteps = kFxaaSearchSteps[kQuality];
  const int32_t x0 = int32_t(std::floor(in[0].x)), y = int32_t(std::floor(in[0].y));
  bool inRow = t.level != nullptr;
  for (uint32_t i = 0; i < count && inRow; ++i)
    inRow = int32_t(std::floor(in[i].x)) == x0 + int32_t(i) && int32_t(std::floor(in[i].y)) == y;
  if (!inRow) {
    for (uint32_t i = 0; i < count; ++i)
      Fxaa_Filter(t, int32_t(std::floor(in[i].x)), int32_t(std::floor(in[i].y)), kSteps, out + i * kStride);
    return;
  }
  // Texels x0 - 1 .. x0 + count of the rows above, at and below, room to
  // a whole four past them.
  constexpr uint32_t kRoom = gpu::kRasterRowMax + 2 + gpu::kRasterLanes;
  float rows[3][4 * kRoom];
  float luma[3][kRoom + gpu::kRasterLanes];
  const uint32_t n = count + 2, padded = (n + gpu::kRasterLanes - 1) / gpu::kRasterLanes * gpu::kRasterLanes;
  for (uint32_t r = 0; r < 3; ++r) {
    t.LoadRow(x0 - 1, y - 1 + int32_t(r), n, rows[r]);
    std::memset(rows[r] + 4 * n, 0, 4 * (padded - n) * sizeof(float));
    std::memset(luma[r] + padded, 0, gpu::kRasterLanes * sizeof(float));
    FxRowLumas(rows[r], n, luma[r]);
  }
  using gpu::Lane_Load;
  using gpu::Lane_Max;
  using gpu::Lane_Min;
  for (uint32_t i = 0; i < count; i += gpu::kRasterLanes) {
    const RasterLane c = Lane_Load(luma[1] + i + 1), north = Lane_Load(luma[0] + i + 1),
                     south = Lane_Load(luma[2] + i + 1), west = Lane_Load(luma[1] + i),
                     east = Lane_Load(luma[1] + i + 2);
    const RasterLane hi = Lane_Max(Lane_Max(Lane_Max(Lane_Max(c, north), south), west), east);
    const RasterLane lo = Lane_Min(Lane_Min(Lane_Min(Lane_Min(c, north), south), west), east);
    const gpu::RasterLaneMask edge = hi - lo >= Lane_Max(gpu::Lane_Splat(kEdgeFloor), hi * gpu::Lane_Splat(kEdgeShare));
    const uint32_t lanes = std::min(gpu::kRasterLanes, count - i);
    for (uint32_t k = 0; k < lanes; ++k) {
      float* o = out + (i + k) * kStride;
      if (edge[k])
        Fxaa_Filter(t, x0 + int32_t(i + k), y, kSteps, o);
      else
        std::memcpy(o, rows[1] + 4 * (i + k + 1), 4 * sizeof(float));
    }
  }
}

// The same filter in GLSL (gpu_glsl.h), the walk's length first.
#define ORVEX_FXAA_PS(steps)                                                                        \
  "const int kSteps = " #steps ";\n"                                                                \
  "float luma_(vec4 c) { return sqrt(max(0.0, 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b)); }\n"   \
  "float lumaAt(ivec2 p) { return luma_(LOAD(0, p)); }\n"                                          \
  "int edgeEnd(ivec2 p, ivec2 d, ivec2 s, float mid, float limit, float ls, float lc, out bool toward) {\n" \
  "  toward = false;\n"                                                                             \
  "  for (int k = 1; k <= kSteps; ++k) {\n"                                                         \
  "    float own = lumaAt(p + d * k), other = lumaAt(p + d * k + s);\n"                               \
  "    if (abs((own + other) * 0.5 - mid) >= limit) { toward = abs(own - ls) < abs(own - lc); return k; }\n" \
  "  }\n"                                                                                           \
  "  return kSteps + 1;\n"                                                                          \
  "}\n"                                                                                             \
  "bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {\n"   \
  "  ivec2 p = ivec2(floor(gl_FragCoord.xy));\n"                                                    \
  "  vec4 c = LOAD(0, p);\n"                                                                        \
  "  o0 = c;\n"                                                                                     \
  "  float lc = luma_(c), ln = lumaAt(p + ivec2(0, -1)), ls = lumaAt(p + ivec2(0, 1));\n"           \
  "  float lw = lumaAt(p + ivec2(-1, 0)), le = lumaAt(p + ivec2(1, 0));\n"                          \
  "  float hi = max(max(max(max(lc, ln), ls), lw), le), lo = min(min(min(min(lc, ln), ls), lw), le);\n" \
  "  if (hi - lo < max(0.04, hi * 0.125)) return true;\n"                                           \
  "  float lnw = lumaAt(p + ivec2(-1, -1)), lne = lumaAt(p + ivec2(1, -1));\n"                      \
  "  float lsw = lumaAt(p + ivec2(-1, 1)), lse = lumaAt(p + ivec2(1, 1));\n"                        \
  "  float vert = 2.0 * (abs(ln - lc) + abs(ls - lc)) + abs(lnw - lw) + abs(lsw - lw) + abs(lne - le) + abs(lse - le);\n" \
  "  float horz = 2.0 * (abs(lw - lc) + abs(le - lc)) + abs(lnw - ln) + abs(lne - ln) + abs(lsw - ls) + abs(lse - ls);\n" \
  "  bool alongRow = vert >= horz;\n"                                                               \
  "  float before = alongRow ? ln : lw, after = alongRow ? ls : le;\n"                              \
  "  bool first = abs(before - lc) > abs(after - lc);\n"                                            \
  "  float lside = first ? before : after;\n"                                                       \
  "  int toSide = first ? -1 : 1;\n"                                                                \
  "  ivec2 s = alongRow ? ivec2(0, toSide) : ivec2(toSide, 0), d = alongRow ? ivec2(1, 0) : ivec2(0, 1);\n" \
  "  float weight = 0.0;\n"                                                                         \
  "  if (kSteps > 0) {\n"                                                                           \
  "    float mid = (lc + lside) * 0.5, limit = abs(lside - lc) * 0.25;\n"                           \
  "    bool tb, ton;\n"                                                                             \
  "    int back = edgeEnd(p, -d, s, mid, limit, lside, lc, tb);\n"                                  \
  "    int on = edgeEnd(p, d, s, mid, limit, lside, lc, ton);\n"                                    \
  "    int nearer = min(back, on);\n"                                                               \
  "    bool toward = back < on ? tb : ton;\n"                                                       \
  "    if (nearer <= kSteps && toward) weight = 0.5 - (float(nearer) - 0.5) / float(back + on - 1);\n" \
  "  }\n"                                                                                           \
  "  float around = (2.0 * (ln + ls + lw + le) + (lnw + lne + lsw + lse)) / 12.0;\n"                \
  "  float so = clamp(abs(around - lc) / (hi - lo), 0.0, 1.0);\n"                                   \
  "  float sm = so * so * (3.0 - 2.0 * so);\n"                                                      \
  "  weight = max(weight, sm * sm * 0.75);\n"                                                       \
  "  o0 = c + (LOAD(0, p + s) - c) * weight;\n"                                                     \
  "  return true;\n"                                                                                \
  "}\n"
const char kFxaa1Text[] = ORVEX_FXAA_PS(0);
const char kFxaa2Text[] = ORVEX_FXAA_PS(4);
const char kFxaa3Text[] = ORVEX_FXAA_PS(10);
#undef ORVEX_FXAA_PS
static_assert(kFxaaSearchSteps[1] == 0 && kFxaaSearchSteps[2] == 4 && kFxaaSearchSteps[3] == 10,
              "the GLSL walks as far as the rasteriser's programs");
}  // namespace

void FxaaPrograms_Register() {
  gpu::Raster_SetPixelProgram(kShaderFxaa1Ps, FxaaPs<1>);
  gpu::Raster_SetPixelProgram(kShaderFxaa2Ps, FxaaPs<2>);
  gpu::Raster_SetPixelProgram(kShaderFxaa3Ps, FxaaPs<3>);
  gpu::Raster_SetRowProgram(kShaderFxaa1Ps, FxaaRow<1>, gpu::kRasterRowReadsPosition);
  gpu::Raster_SetRowProgram(kShaderFxaa2Ps, FxaaRow<2>, gpu::kRasterRowReadsPosition);
  gpu::Raster_SetRowProgram(kShaderFxaa3Ps, FxaaRow<3>, gpu::kRasterRowReadsPosition);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kShaderFxaa1Ps, kFxaa1Text);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kShaderFxaa2Ps, kFxaa2Text);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kShaderFxaa3Ps, kFxaa3Text);
}
