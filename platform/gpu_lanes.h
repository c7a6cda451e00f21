// Four floats side by side in the processor's vector lanes (SSE2 on
// x86-64, NEON on arm64) through the compiler's vector types, for row
// programs that compute four pixels of a row at once. +, -, *, / and the
// comparisons work lane by lane, each lane the same IEEE arithmetic as the
// scalar expression written in the same order, so a row program built on
// them gives its pixel program's bits (no fused multiply-adds: the lanes
// contract no more than the scalar code at the project's flags).
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

namespace gpu {

constexpr uint32_t kRasterLanes = 4;
typedef float RasterLane __attribute__((vector_size(16)));
typedef int32_t RasterLaneMask __attribute__((vector_size(16)));

inline RasterLane Lane_Splat(float f) { return RasterLane{f, f, f, f}; }
// Lanes [0, n) from p (n at most 4), the rest 0.
inline RasterLane Lane_Load(const float* p, uint32_t n = kRasterLanes) {
  RasterLane v = {0, 0, 0, 0};
  std::memcpy(&v, p, n * sizeof(float));
  return v;
}
// p[0], p[4], p[8], p[12]: one channel of four pixels of four floats each.
inline RasterLane Lane_Gather4(const float* p) { return RasterLane{p[0], p[4], p[8], p[12]}; }
inline void Lane_Store(float* p, RasterLane v, uint32_t n = kRasterLanes) { std::memcpy(p, &v, n * sizeof(float)); }
// m ? a : b lane by lane (m from a comparison: all ones or zero).
inline RasterLane Lane_Select(RasterLaneMask m, RasterLane a, RasterLane b) {
  RasterLaneMask ai, bi;
  std::memcpy(&ai, &a, sizeof a);
  std::memcpy(&bi, &b, sizeof b);
  const RasterLaneMask r = (ai & m) | (bi & ~m);
  RasterLane o;
  std::memcpy(&o, &r, sizeof o);
  return o;
}
// std::min and std::max lane by lane, NaNs included: min(a, b) is
// b < a ? b : a, max(a, b) is a < b ? b : a.
inline RasterLane Lane_Min(RasterLane a, RasterLane b) { return Lane_Select(b < a, b, a); }
inline RasterLane Lane_Max(RasterLane a, RasterLane b) { return Lane_Select(a < b, b, a); }
// The integer of std::floor of each lane, as the rasteriser's scalar
// FloorInt gives it: the truncation, one less where it rounded up (a value
// past int32_t's range or a NaN converts to INT32_MIN, as the scalar
// conversion does on this processor).
inline RasterLaneMask Lane_FloorInt(RasterLane f) {
#if defined(__SSE2__)
  const RasterLaneMask i = RasterLaneMask(__builtin_ia32_cvttps2dq(f));
#else
  const RasterLaneMask i = {int32_t(f[0]), int32_t(f[1]), int32_t(f[2]), int32_t(f[3])};
#endif
  const RasterLane back = __builtin_convertvector(i, RasterLane);
  // The masks are -1 where the lane rounded up: adding them subtracts one.
  return i + ((back > f) & (i != INT32_MIN));
}
// |v| of each lane (the sign bit cleared, as std::fabs).
inline RasterLane Lane_Abs(RasterLane v) {
  RasterLaneMask bits;
  std::memcpy(&bits, &v, sizeof v);
  bits &= 0x7fffffff;
  RasterLane o;
  std::memcpy(&o, &bits, sizeof o);
  return o;
}
// std::sqrt of each lane (correctly rounded either way).
inline RasterLane Lane_Sqrt(RasterLane v) {
#if defined(__SSE__)
  return __builtin_ia32_sqrtps(v);
#else
  return RasterLane{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}
// Pixel i of four lanes (channels) a, b, c, d as the four floats
// out[i stride ..], for i < n: each pixel one store, which the target's
// writer reads back whole.
inline void Lane_StorePixels(float* out, uint32_t stride, RasterLane a, RasterLane b, RasterLane c, RasterLane d,
                             uint32_t n) {
  const RasterLane px[4] = {{a[0], b[0], c[0], d[0]}, {a[1], b[1], c[1], d[1]}, {a[2], b[2], c[2], d[2]},
                            {a[3], b[3], c[3], d[3]}};
  for (uint32_t i = 0; i < n; ++i) std::memcpy(out + i * stride, &px[i], sizeof px[i]);
}

}  // namespace gpu
