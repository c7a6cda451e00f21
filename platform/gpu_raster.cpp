#include "platform/gpu_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/gpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#include <cpuid.h>
#endif

namespace gpu {

namespace {
// The registered programs by number, and the numbers whose programs are
// registered wide (RasterWideVertex).
struct RasterProgramTable {
  RasterVertexProgram vertex[kRasterPrograms] = {};
  RasterPixelProgram pixel[kRasterPrograms] = {};
  RasterRowProgram row[kRasterPrograms] = {};
  RasterRowReads rowReads[kRasterPrograms] = {};  // what the row form reads of its pixels
  RasterComputeProgram compute[kRasterPrograms] = {};
  bool wideVertex[kRasterPrograms] = {};
  bool widePixel[kRasterPrograms] = {};
};
RasterProgramTable g_programs;
bool g_on = false;

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
// std::floor then the integer, and std::fmax, without the library calls
// (the same results: the integer of a value past int32_t's range as the
// conversion gives it, the other operand of a NaN).
int32_t FloorInt(float f) {
  const int32_t i = int32_t(f);
  return float(i) > f && i != INT32_MIN ? i - 1 : i;
}
float MaxOf(float a, float b) { return a > b || b != b ? a : b; }
uint8_t To8(float v) { return uint8_t(Clamp01(v) * 255.0f + 0.5f); }

bool IsSrgb(uint32_t f) { return f == kFmtR8G8B8A8UnormSrgb || f == kFmtB8G8R8A8UnormSrgb || f == 72 || f == 75 || f == 78; }

// RGB565 to floats.
void Colour565(uint16_t c, float out[3]) {
  out[0] = float((c >> 11) & 31) / 31.0f;
  out[1] = float((c >> 5) & 63) / 63.0f;
  out[2] = float(c & 31) / 31.0f;
}

// The colour of pixel (px, py) of a block-compressed colour block.
void BlockColour(const uint8_t* b, uint32_t px, uint32_t py, bool fourAlways, float out[4]) {
  const uint16_t c0 = uint16_t(b[0] | b[1] << 8), c1 = uint16_t(b[2] | b[3] << 8);
  float a[3], c[3];
  Colour565(c0, a);
  Colour565(c1, c);
  const uint32_t bits = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
  const uint32_t i = (bits >> (2 * (py * 4 + px))) & 3;
  out[3] = 1.0f;
  for (int k = 0; k < 3; ++k) {
    if (c0 > c1 || fourAlways) {
      const float m[4] = {a[k], c[k], (2 * a[k] + c[k]) / 3, (a[k] + 2 * c[k]) / 3};
      out[k] = m[i];
    } else {
      const float m[4] = {a[k], c[k], (a[k] + c[k]) / 2, 0.0f};
      out[k] = m[i];
    }
  }
  if (!(c0 > c1 || fourAlways) && i == 3) out[3] = 0.0f;
}

// 16-bit floats (1, 5, 10 bits) as the float and packed-float targets store
// them; conversions round to nearest even and keep infinities, overflow
// gives infinity. Bit arithmetic: the pixels of every wide target pass
// through them.
[[gnu::always_inline]] inline float RasterHalf_ToFloat(uint32_t h) {
  const uint32_t sign = (h >> 15) & 1, exponent = (h >> 10) & 31, mantissa = h & 1023;
  if (exponent == 0) {
    const float v = float(mantissa) * 5.9604644775390625e-8f;  // 2^-24
    return sign ? -v : v;
  }
  if (exponent == 31) return sign ? -(mantissa ? NAN : INFINITY) : (mantissa ? NAN : INFINITY);
  const uint32_t bits = sign << 31 | (exponent + 112) << 23 | mantissa << 13;
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}
uint32_t RasterHalf_FromFloat(float f) {
  uint32_t x;
  std::memcpy(&x, &f, 4);
  const uint32_t sign = (x >> 16) & 0x8000u;
  const uint32_t a = x & 0x7FFFFFFFu;
  if (a > 0x7F800000u) return sign | 0x7E00u;   // NaN
  if (a >= 0x477FF000u) return sign | 0x7C00u;  // 65520 and above round to infinity
  if (a < 0x38800000u) {                         // below 2^-14: a subnormal half
    float m;
    std::memcpy(&m, &a, 4);
    return sign | uint32_t(std::nearbyint(m * 16777216.0f));
  }
  uint32_t h = (a - 0x38000000u) >> 13;
  const uint32_t rest = a & 0x1FFFu;
  if (rest > 0x1000u || (rest == 0x1000u && (h & 1u))) ++h;
  return sign | h;
}
#if defined(__SSE2__)
// The four floats of a pixel's colour gathered one by one: a row program
// mostly writes them a channel at a time just before they are stored,
// which one wide load would wait on (its stores cannot be forwarded to
// it). Single loads the compiler does not merge into that wide one.
[[gnu::always_inline]] inline __m128 RasterGather4(const float c[4]) {
  const __m128 lo = _mm_unpacklo_ps(_mm_load_ss(c), _mm_load_ss(c + 1));
  const __m128 hi = _mm_unpacklo_ps(_mm_load_ss(c + 2), _mm_load_ss(c + 3));
  return _mm_movelh_ps(lo, hi);
}
#endif
// Four floats to halves: by the processor's conversion where it has one
// (rounding to nearest even as RasterHalf_FromFloat does; a NaN made the
// NaN it makes), else one by one.
void RasterHalves_Plain(const float c[4], uint32_t out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = RasterHalf_FromFloat(c[k]);
}
#if defined(__x86_64__)
__attribute__((target("f16c"))) void RasterHalves_F16c(const float c[4], uint32_t out[4]) {
  alignas(16) uint16_t h[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(h), _mm_cvtps_ph(_mm_loadu_ps(c), 0));
  for (int k = 0; k < 4; ++k)
    out[k] = (h[k] & 0x7C00u) == 0x7C00u && (h[k] & 0x3FFu) ? (h[k] & 0x8000u) | 0x7E00u : h[k];
}
#endif
using RasterHalvesFn = void (*)(const float*, uint32_t*);
RasterHalvesFn RasterHalves_Choose() {
#if defined(__x86_64__)
  // F16C is VEX-encoded, so it needs the AVX state the system saves as
  // well as its own cpuid bit (leaf 1, ecx bit 29).
  unsigned int a = 0, b = 0, c = 0, d = 0;
  if (__builtin_cpu_supports("avx") && __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 29)))
    return RasterHalves_F16c;
#endif
  return RasterHalves_Plain;
}
const RasterHalvesFn RasterHalves = RasterHalves_Choose();

// An RGBA16 float texel stored from four floats, the bytes RasterPackTexel
// writes (little-endian halves, a NaN made 0x7E00 with its sign).
void RasterStoreHalves4_Plain(const float c[4], uint8_t* at) {
  uint32_t h[4];
  RasterHalves(c, h);
  for (uint32_t k = 0; k < 4; ++k) at[2 * k] = uint8_t(h[k]), at[2 * k + 1] = uint8_t(h[k] >> 8);
}
#if defined(__x86_64__)
__attribute__((target("f16c"))) void RasterStoreHalves4_F16c(const float c[4], uint8_t* at) {
  const __m128i h = _mm_cvtps_ph(RasterGather4(c), 0);
  const __m128i expMax = _mm_set1_epi16(0x7C00);
  const __m128i nan = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(h, _mm_set1_epi16(0x3FF)), _mm_setzero_si128()),
                                       _mm_cmpeq_epi16(_mm_and_si128(h, expMax), expMax));
  const __m128i quiet = _mm_or_si128(_mm_and_si128(h, _mm_set1_epi16(int16_t(0x8000))), _mm_set1_epi16(0x7E00));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_and_si128(nan, quiet), _mm_andnot_si128(nan, h)));
}
#endif
using RasterStoreHalves4Fn = void (*)(const float*, uint8_t*);
const RasterStoreHalves4Fn RasterStoreHalves4 =
#if defined(__x86_64__)
    RasterHalves == RasterHalves_F16c ? RasterStoreHalves4_F16c :
#endif
                                      RasterStoreHalves4_Plain;

// The unsigned 11- and 10-bit floats of R11G11B10 share the half's
// exponent: they are its top bits without the sign.
[[gnu::always_inline]] inline float RasterSmallFloat_ToFloat(uint32_t v, uint32_t mantissaBits) {
  return RasterHalf_ToFloat(v << (10 - mantissaBits));
}
// `half` is f's half.
uint32_t RasterSmallFloat_FromHalf(float f, uint32_t half, uint32_t mantissaBits) {
  if (!(f > 0.0f)) return 0;  // negative and NaN store 0
  const uint32_t shift = 10 - mantissaBits;
  uint32_t h = half;
  if ((h & 0x7C00u) == 0x7C00u) return (31u << mantissaBits);  // infinity
  h += (1u << shift) >> 1;  // round the dropped bits
  if ((h & 0x7C00u) == 0x7C00u) return (31u << mantissaBits);
  return h >> shift;
}

uint32_t RasterRead16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t RasterRead32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
float RasterReadFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

// Bytes per texel of the uncompressed formats the rasteriser reads and
// writes beside the 8-bit colour ones; 0 for others.
uint32_t RasterWideTexelBytes(uint32_t f) {
  switch (f) {
    case kFmtR32G32B32A32Float: return 16;
    case kFmtR16G16B16A16Float:
    case kFmtR16G16B16A16Unorm:
    case kFmtR32G32Float: return 8;
    case kFmtR11G11B10Float:
    case kFmtR10G10B10A2Unorm:
    case kFmtR16G16Float:
    case kFmtR32Float: return 4;
    case kFmtR8G8Unorm:
    case kFmtR16Unorm: return 2;
    case kFmtR8Unorm: return 1;
    default: return 0;
  }
}

// Writes a colour in a wide format (unorm channels clamped, float ones as
// they are); false for formats it cannot write.
bool RasterPackTexel(uint32_t f, const float c[4], uint8_t* at) {
  auto unorm = [](float v, float max) { return uint32_t(std::nearbyint((v < 0 ? 0 : v > 1 ? 1 : v) * max)); };
  auto put16 = [&](uint32_t i, uint32_t v) { at[2 * i] = uint8_t(v), at[2 * i + 1] = uint8_t(v >> 8); };
  auto put32 = [&](uint32_t i, uint32_t v) { std::memcpy(at + 4 * i, &v, 4); };
  auto putFloat = [&](uint32_t i, float v) { std::memcpy(at + 4 * i, &v, 4); };
  switch (f) {
    case kFmtR32G32B32A32Float:
      for (uint32_t k = 0; k < 4; ++k) putFloat(k, c[k]);
      return true;
    case kFmtR32G32Float:
      putFloat(0, c[0]), putFloat(1, c[1]);
      return true;
    case kFmtR32Float:
      putFloat(0, c[0]);
      return true;
    case kFmtR16G16B16A16Float: {
      uint32_t h[4];
      RasterHalves(c, h);
      for (uint32_t k = 0; k < 4; ++k) put16(k, h[k]);
      return true;
    }
    case kFmtR16G16Float: {
      uint32_t h[4];
      RasterHalves(c, h);
      put16(0, h[0]), put16(1, h[1]);
      return true;
    }
    case kFmtR16G16B16A16Unorm:
      for (uint32_t k = 0; k < 4; ++k) put16(k, unorm(c[k], 65535.0f));
      return true;
    case kFmtR16Unorm:
      put16(0, unorm(c[0], 65535.0f));
      return true;
    case kFmtR11G11B10Float: {
      uint32_t h[4];
      RasterHalves(c, h);
      put32(0, RasterSmallFloat_FromHalf(c[0], h[0], 6) | RasterSmallFloat_FromHalf(c[1], h[1], 6) << 11 |
                   RasterSmallFloat_FromHalf(c[2], h[2], 5) << 22);
      return true;
    }
    case kFmtR10G10B10A2Unorm:
      put32(0, unorm(c[0], 1023.0f) | unorm(c[1], 1023.0f) << 10 | unorm(c[2], 1023.0f) << 20 |
                   unorm(c[3], 3.0f) << 30);
      return true;
    case kFmtR8G8Unorm:
      at[0] = uint8_t(unorm(c[0], 255.0f)), at[1] = uint8_t(unorm(c[1], 255.0f));
      return true;
    case kFmtR8Unorm:
      at[0] = uint8_t(unorm(c[0], 255.0f));
      return true;
    default:
      return false;
  }
}

// An R11G11B10 float texel stored from three floats, the bytes
// RasterPackTexel writes: the halves by the processor's conversion where
// it has one.
#if defined(__x86_64__)
// RasterSmallFloat_FromHalf on the three channels' lanes at once. A
// channel above 0 has a half from 0 to 0x7C00 (infinity), so its rounded
// half reaches the exponent of all ones exactly when it is 0x7C00 or more;
// a NaN's or a negative channel's half does not matter: it stores 0.
__attribute__((target("f16c"))) void RasterPackSmallFloats_F16c(const float c[4], uint8_t* at) {
  const __m128 f = RasterGather4(c);
  const __m128i h = _mm_unpacklo_epi16(_mm_cvtps_ph(f, 0), _mm_setzero_si128());
  const __m128i rounded = _mm_add_epi32(h, _mm_setr_epi32(8, 8, 16, 0));
  const __m128i ten = _mm_setr_epi32(0, 0, -1, 0);
  const __m128i shifted =
      _mm_or_si128(_mm_andnot_si128(ten, _mm_srli_epi32(rounded, 4)), _mm_and_si128(ten, _mm_srli_epi32(rounded, 5)));
  const __m128i infinite = _mm_cmpgt_epi32(rounded, _mm_set1_epi32(0x7BFF));
  const __m128i small = _mm_or_si128(_mm_and_si128(infinite, _mm_setr_epi32(31 << 6, 31 << 6, 31 << 5, 0)),
                                     _mm_andnot_si128(infinite, shifted));
  alignas(16) uint32_t v[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(v), _mm_and_si128(_mm_castps_si128(_mm_cmpgt_ps(f, _mm_setzero_ps())), small));
  const uint32_t packed = v[0] | v[1] << 11 | v[2] << 22;
  std::memcpy(at, &packed, 4);
}
#endif
void RasterPackSmallFloats(const float c[4], uint8_t* at) {
#if defined(__x86_64__)
  if (RasterHalves == RasterHalves_F16c) return RasterPackSmallFloats_F16c(c, at);
#endif
  RasterPackTexel(kFmtR11G11B10Float, c, at);
}

// One texel of a subresource of `w` pixels per row, in the stored encoding
// (no sRGB decode); false for formats it cannot read.
bool Texel(const uint8_t* mem, uint32_t format, uint32_t pitch, uint32_t x, uint32_t y, float out[4]) {
  // One switch over the formats: every sampled texel passes through it.
  auto at = [&](uint32_t bytes) { return mem + uint64_t(y) * pitch + uint64_t(x) * bytes; };
  auto wide = [&]() { out[0] = out[1] = out[2] = 0.0f, out[3] = 1.0f; };
  switch (format) {
    case kFmtR32G32B32A32Float: {
      const uint8_t* p = at(16);
      for (uint32_t k = 0; k < 4; ++k) out[k] = RasterReadFloat(p + 4 * k);
      return true;
    }
    case kFmtR32G32Float: {
      const uint8_t* p = at(8);
      wide();
      out[0] = RasterReadFloat(p), out[1] = RasterReadFloat(p + 4);
      return true;
    }
    case kFmtR32Float:
      wide();
      out[0] = RasterReadFloat(at(4));
      return true;
    case kFmtR16G16B16A16Float: {
      const uint8_t* p = at(8);
      for (uint32_t k = 0; k < 4; ++k) out[k] = RasterHalf_ToFloat(RasterRead16(p + 2 * k));
      return true;
    }
    case kFmtR16G16Float: {
      const uint8_t* p = at(4);
      wide();
      out[0] = RasterHalf_ToFloat(RasterRead16(p)), out[1] = RasterHalf_ToFloat(RasterRead16(p + 2));
      return true;
    }
    case kFmtR16G16B16A16Unorm: {
      const uint8_t* p = at(8);
      for (uint32_t k = 0; k < 4; ++k) out[k] = float(RasterRead16(p + 2 * k)) / 65535.0f;
      return true;
    }
    case kFmtR16Unorm:
      wide();
      out[0] = float(RasterRead16(at(2))) / 65535.0f;
      return true;
    case kFmtR11G11B10Float: {
      const uint32_t v = RasterRead32(at(4));
      out[0] = RasterSmallFloat_ToFloat(v & 0x7FF, 6);
      out[1] = RasterSmallFloat_ToFloat((v >> 11) & 0x7FF, 6);
      out[2] = RasterSmallFloat_ToFloat(v >> 22, 5);
      out[3] = 1.0f;
      return true;
    }
    case kFmtR10G10B10A2Unorm: {
      const uint32_t v = RasterRead32(at(4));
      for (uint32_t k = 0; k < 3; ++k) out[k] = float((v >> (10 * k)) & 1023) / 1023.0f;
      out[3] = float(v >> 30) / 3.0f;
      return true;
    }
    case kFmtR8G8Unorm: {
      const uint8_t* p = at(2);
      wide();
      out[0] = p[0] / 255.0f, out[1] = p[1] / 255.0f;
      return true;
    }
    default: break;
  }
  switch (format) {
    case kFmtR32FloatX8X24Typeless:
      // The depth half of a 32-bit depth and stencil target read as a texture.
      out[0] = RasterReadFloat(mem + uint64_t(y) * pitch + uint64_t(x) * 8), out[1] = out[2] = 0.0f, out[3] = 1.0f;
      return true;
    case kFmtR8G8B8A8Typeless:
    case kFmtR8G8B8A8Unorm:
    case kFmtR8G8B8A8UnormSrgb: {
      const uint8_t* p = mem + uint64_t(y) * pitch + x * 4;
      for (int k = 0; k < 4; ++k) out[k] = float(p[k]) / 255.0f;
      return true;
    }
    case kFmtB8G8R8A8Unorm:
    case kFmtB8G8R8A8Typeless:
    case kFmtB8G8R8A8UnormSrgb: {
      const uint8_t* p = mem + uint64_t(y) * pitch + x * 4;
      out[0] = p[2] / 255.0f, out[1] = p[1] / 255.0f, out[2] = p[0] / 255.0f, out[3] = p[3] / 255.0f;
      return true;
    }
    case kFmtR8Unorm:
      out[0] = mem[uint64_t(y) * pitch + x] / 255.0f, out[1] = out[2] = 0.0f, out[3] = 1.0f;
      return true;
    case kFmtA8Unorm:
      out[0] = out[1] = out[2] = 0.0f, out[3] = mem[uint64_t(y) * pitch + x] / 255.0f;
      return true;
    case kFmtBC1Unorm:
    case kFmtBC1UnormSrgb:
    case kFmtBC1Typeless:
      BlockColour(mem + uint64_t(y / 4) * pitch + (x / 4) * 8, x & 3, y & 3, false, out);
      return true;
    case kFmtBC2Unorm:
    case kFmtBC2UnormSrgb:
    case kFmtBC2Typeless: {
      const uint8_t* b = mem + uint64_t(y / 4) * pitch + (x / 4) * 16;
      BlockColour(b + 8, x & 3, y & 3, true, out);
      const uint32_t i = (y & 3) * 4 + (x & 3);
      out[3] = float((b[i / 2] >> (4 * (i & 1))) & 15) / 15.0f;
      return true;
    }
    case kFmtBC3Unorm:
    case kFmtBC3UnormSrgb:
    case kFmtBC3Typeless: {
      const uint8_t* b = mem + uint64_t(y / 4) * pitch + (x / 4) * 16;
      BlockColour(b + 8, x & 3, y & 3, true, out);
      const float a0 = b[0] / 255.0f, a1 = b[1] / 255.0f;
      uint64_t bits = 0;
      for (int k = 0; k < 6; ++k) bits |= uint64_t(b[2 + k]) << (8 * k);
      const uint32_t i = uint32_t(bits >> (3 * ((y & 3) * 4 + (x & 3)))) & 7;
      float a;
      if (i == 0) a = a0;
      else if (i == 1) a = a1;
      else if (b[0] > b[1]) a = (float(8 - i) * a0 + float(i - 1) * a1) / 7.0f;
      else if (i == 6) a = 0.0f;
      else if (i == 7) a = 1.0f;
      else a = (float(6 - i) * a0 + float(i - 1) * a1) / 5.0f;
      out[3] = a;
      return true;
    }
    default:
      return false;
  }
}

// sRGB through tables: the 256 stored values decoded, and linear values
// encoded in 4096 steps (the per-pixel pow would dominate a frame).
struct SrgbTables {
  float decode[256];
  float unorm[256];  // i / 255 as the 8-bit readers divide
  uint8_t encode[4097];
  SrgbTables() {
    for (int i = 0; i < 256; ++i) decode[i] = Raster_SrgbToLinear(float(i) / 255.0f), unorm[i] = float(i) / 255.0f;
    for (int i = 0; i <= 4096; ++i) encode[i] = To8(Raster_LinearToSrgb(float(i) / 4096.0f));
  }
};
const SrgbTables g_srgbTables;  // made at start-up: no guard on the per-pixel reads
const SrgbTables& Tables() { return g_srgbTables; }
float DecodeSrgb8(float stored) { return Tables().decode[To8(stored)]; }
// A NaN encodes as 0, as To8 stores it (its index would fall far outside
// the table).
float ClampSrgbIndex(float linear) { return linear > 0.0f ? (linear < 1.0f ? linear : 1.0f) : 0.0f; }
uint8_t EncodeSrgb8(float linear) { return Tables().encode[int(ClampSrgbIndex(linear) * 4096.0f + 0.5f)]; }

}  // namespace

// A subresource's clear waiting per tile of kClearTileWidth x kClearTileRows
// texels (the rows of a raster band, so no two bands share a tile).
constexpr uint32_t kClearTileWidth = kRasterClearTileWidth, kClearTileRows = kRasterClearTileRows;
struct RasterClears {
  uint32_t sub = 0;
  uint8_t* mem = nullptr;
  uint32_t w = 0, h = 0, pitch = 0, bytes = 0;
  uint8_t texel[16] = {};
  bool zero = false;
  uint32_t tilesX = 0, tilesY = 0;
  std::vector<uint8_t> waiting;  // per tile: 1 while it holds the clear value only
  std::vector<uint8_t> row;      // a tile's row of clear texels
  bool AnyWaiting() const { return std::memchr(waiting.data(), 1, waiting.size()) != nullptr; }
  bool Waiting(uint32_t x, uint32_t y) const {
    return waiting[(y / kClearTileRows) * tilesX + x / kClearTileWidth] != 0;
  }
  void Write(uint32_t tx, uint32_t ty) {
    const uint32_t x0 = tx * kClearTileWidth, y0 = ty * kClearTileRows;
    const uint32_t x1 = x0 + kClearTileWidth < w ? x0 + kClearTileWidth : w;
    const uint32_t y1 = y0 + kClearTileRows < h ? y0 + kClearTileRows : h;
    const size_t n = size_t(x1 - x0) * bytes;
    for (uint32_t y = y0; y < y1; ++y) {
      uint8_t* at = mem + uint64_t(y) * pitch + uint64_t(x0) * bytes;
      if (zero) std::memset(at, 0, n);
      else std::memcpy(at, row.data(), n);
    }
    waiting[ty * tilesX + tx] = 0;
  }
  // Writes out the waiting tiles that meet the texels [x0, x1) x [y0, y1).
  void Settle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > int32_t(w)) x1 = int32_t(w);
    if (y1 > int32_t(h)) y1 = int32_t(h);
    if (x0 >= x1 || y0 >= y1) return;
    for (uint32_t ty = uint32_t(y0) / kClearTileRows; ty <= uint32_t(y1 - 1) / kClearTileRows; ++ty)
      for (uint32_t tx = uint32_t(x0) / kClearTileWidth; tx <= uint32_t(x1 - 1) / kClearTileWidth; ++tx)
        if (waiting[ty * tilesX + tx]) Write(tx, ty);
  }
  void SettleAll() { Settle(0, 0, int32_t(w), int32_t(h)); }
  void SetTexel(const uint8_t* t) {
    std::memcpy(texel, t, bytes);
    zero = true;
    for (uint32_t k = 0; k < bytes; ++k) zero = zero && texel[k] == 0;
    row.resize(size_t(kClearTileWidth) * bytes);
    for (uint32_t x = 0; x < kClearTileWidth; ++x) std::memcpy(row.data() + size_t(x) * bytes, texel, bytes);
  }
};

namespace {
// Texel() for one format, its switch resolved when the view is.
using TexelReader = bool (*)(const uint8_t* mem, uint32_t format, uint32_t pitch, uint32_t x, uint32_t y,
                             float out[4]);
template <uint32_t Format>
[[gnu::flatten]] bool TexelOf(const uint8_t* mem, uint32_t, uint32_t pitch, uint32_t x, uint32_t y, float out[4]) {
  return Texel(mem, Format, pitch, x, y, out);
}
#if defined(__x86_64__)
// An RGBA16 float texel by the processor's conversion, exact as
// RasterHalf_ToFloat is for every half; a NaN comes out as its NaN (the
// quiet NaN with the half's sign), not with the half's payload.
__attribute__((target("f16c"))) bool TexelRgba16Float_F16c(const uint8_t* mem, uint32_t, uint32_t pitch, uint32_t x,
                                                           uint32_t y, float out[4]) {
  const __m128 v = _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + uint64_t(y) * pitch + uint64_t(x) * 8)));
  const __m128 nan = _mm_cmpunord_ps(v, v);
  const __m128 quiet = _mm_or_ps(_mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(int32_t(0x80000000u)))),
                                 _mm_castsi128_ps(_mm_set1_epi32(0x7FC00000)));
  _mm_storeu_ps(out, _mm_or_ps(_mm_and_ps(nan, quiet), _mm_andnot_ps(nan, v)));
  return true;
}
// An R11G11B10 float texel the same way: each channel is a half's top bits
// without the sign (RasterSmallFloat_ToFloat), alpha 1.
__attribute__((target("f16c"))) inline bool TexelR11G11B10Float_F16c(const uint8_t* mem, uint32_t, uint32_t pitch,
                                                                     uint32_t x, uint32_t y, float out[4]) {
  const uint32_t v = RasterRead32(mem + uint64_t(y) * pitch + uint64_t(x) * 4);
  const __m128i h = _mm_setr_epi16(int16_t((v & 0x7FFu) << 4), int16_t(((v >> 11) & 0x7FFu) << 4),
                                   int16_t((v >> 22) << 5), 0x3C00, 0, 0, 0, 0);
  const __m128 f = _mm_cvtph_ps(h);
  const __m128 nan = _mm_cmpunord_ps(f, f);
  _mm_storeu_ps(out, _mm_or_ps(_mm_and_ps(nan, _mm_castsi128_ps(_mm_set1_epi32(0x7FC00000))), _mm_andnot_ps(nan, f)));
  return true;
}
#endif
// The four texels (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1)
// of a bilinear sample inside the texture, each as TexelReader reads it
// (false where a read fails leaves that texel's answer to the caller).
using QuadReader = void (*)(const uint8_t* mem, uint32_t format, uint32_t pitch, uint32_t x0, uint32_t y0,
                            float c[4][4], bool ok[4]);
template <TexelReader Read>
[[gnu::flatten]] void QuadOf(const uint8_t* mem, uint32_t format, uint32_t pitch, uint32_t x0, uint32_t y0,
                             float c[4][4], bool ok[4]) {
  for (uint32_t i = 0; i < 4; ++i) ok[i] = Read(mem, format, pitch, x0 + (i & 1), y0 + (i >> 1), c[i]);
}
#if defined(__x86_64__)
__attribute__((target("f16c"))) void QuadRgba16Float_F16c(const uint8_t* mem, uint32_t format, uint32_t pitch,
                                                           uint32_t x0, uint32_t y0, float c[4][4], bool ok[4]) {
  for (uint32_t i = 0; i < 4; ++i)
    ok[i] = TexelRgba16Float_F16c(mem, format, pitch, x0 + (i & 1), y0 + (i >> 1), c[i]);
}
// Four halves of unsigned floats to floats, a NaN the positive quiet NaN.
__attribute__((target("f16c"))) inline __m128 UnsignedHalves_F16c(__m128i h) {
  const __m128 f = _mm_cvtph_ps(h);
  const __m128 nan = _mm_cmpunord_ps(f, f);
  return _mm_or_ps(_mm_and_ps(nan, _mm_castsi128_ps(_mm_set1_epi32(0x7FC00000))), _mm_andnot_ps(nan, f));
}
// The four R11G11B10 texels at once: each channel's halves of the four
// in one conversion, then back to a texel a row, as the reader gives them.
__attribute__((target("f16c"))) void QuadR11G11B10Float_F16c(const uint8_t* mem, uint32_t, uint32_t pitch,
                                                              uint32_t x0, uint32_t y0, float c[4][4], bool ok[4]) {
  const uint8_t* top = mem + uint64_t(y0) * pitch + uint64_t(x0) * 4;
  const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + pitch)));
  const __m128i eleven = _mm_set1_epi32(0x7FF);
  const __m128i r = _mm_slli_epi32(_mm_and_si128(v, eleven), 4);
  const __m128i g = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(v, 11), eleven), 4);
  const __m128i b = _mm_slli_epi32(_mm_srli_epi32(v, 22), 5);
  // Every half is below 0x8000, so the signed packs keep it.
  const __m128i rg = _mm_packs_epi32(r, g), ba = _mm_packs_epi32(b, _mm_set1_epi32(0x3C00));
  __m128 fr = UnsignedHalves_F16c(rg), fg = UnsignedHalves_F16c(_mm_srli_si128(rg, 8));
  __m128 fb = UnsignedHalves_F16c(ba), fa = UnsignedHalves_F16c(_mm_srli_si128(ba, 8));
  _MM_TRANSPOSE4_PS(fr, fg, fb, fa);
  _mm_storeu_ps(c[0], fr), _mm_storeu_ps(c[1], fg), _mm_storeu_ps(c[2], fb), _mm_storeu_ps(c[3], fa);
  ok[0] = ok[1] = ok[2] = ok[3] = true;
}
// The four texels of QuadRgba16Float_F16c and QuadR11G11B10Float_F16c in
// registers, texel i in t[i].
__attribute__((target("f16c"))) inline void Rgba16FloatTexels4_F16c(const uint8_t* mem, uint32_t pitch, uint32_t x0,
                                                                     uint32_t y0, __m128 t[4]) {
  const __m128i sign = _mm_set1_epi32(int32_t(0x80000000u)), quietBits = _mm_set1_epi32(0x7FC00000);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint8_t* at = mem + uint64_t(y0 + (i >> 1)) * pitch + uint64_t(x0 + (i & 1)) * 8;
    const __m128 v = _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
    const __m128 nan = _mm_cmpunord_ps(v, v);
    const __m128 quiet = _mm_or_ps(_mm_and_ps(v, _mm_castsi128_ps(sign)), _mm_castsi128_ps(quietBits));
    t[i] = _mm_or_ps(_mm_and_ps(nan, quiet), _mm_andnot_ps(nan, v));
  }
}
__attribute__((target("f16c"))) inline void R11G11B10Texels4_F16c(const uint8_t* mem, uint32_t pitch, uint32_t x0,
                                                                   uint32_t y0, __m128 t[4]) {
  const uint8_t* top = mem + uint64_t(y0) * pitch + uint64_t(x0) * 4;
  const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + pitch)));
  const __m128i eleven = _mm_set1_epi32(0x7FF);
  const __m128i r = _mm_slli_epi32(_mm_and_si128(v, eleven), 4);
  const __m128i g = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(v, 11), eleven), 4);
  const __m128i b = _mm_slli_epi32(_mm_srli_epi32(v, 22), 5);
  const __m128i rg = _mm_packs_epi32(r, g), ba = _mm_packs_epi32(b, _mm_set1_epi32(0x3C00));
  t[0] = UnsignedHalves_F16c(rg), t[1] = UnsignedHalves_F16c(_mm_srli_si128(rg, 8));
  t[2] = UnsignedHalves_F16c(ba), t[3] = UnsignedHalves_F16c(_mm_srli_si128(ba, 8));
  _MM_TRANSPOSE4_PS(t[0], t[1], t[2], t[3]);
}
// A row of bilinear samples of a half-float level, each as the quad
// reader and BilinearWeigh give it, its four texels kept in registers;
// the samples whose texels are not all inside are listed in edge[] (their
// count answered) for the caller's whole path.
template <void (*Texels4)(const uint8_t*, uint32_t, uint32_t, uint32_t, __m128[4])>
__attribute__((target("f16c"))) uint32_t BilinearHalvesRow_F16c(const uint8_t* mem, uint32_t w, uint32_t h,
                                                                 uint32_t pitch, const float* u, const float* v,
                                                                 uint32_t count, float* out, uint32_t* edge) {
  const float fw = float(w), fh = float(h);
  uint32_t edges = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const float sx = u[i] * fw - 0.5f, sy = v[i] * fh - 0.5f;
    const int32_t x0 = FloorInt(sx), y0 = FloorInt(sy);
    if (!(x0 >= 0 && y0 >= 0 && int64_t(x0) + 1 < int64_t(w) && int64_t(y0) + 1 < int64_t(h))) {
      edge[edges++] = i;
      continue;
    }
    __m128 t[4];
    Texels4(mem, pitch, uint32_t(x0), uint32_t(y0), t);
    const float tx = sx - float(x0), ty = sy - float(y0);
    const __m128 ux = _mm_set1_ps(1 - tx), vx = _mm_set1_ps(tx), uy = _mm_set1_ps(1 - ty), vy = _mm_set1_ps(ty);
    const __m128 top = _mm_add_ps(_mm_mul_ps(t[0], ux), _mm_mul_ps(t[1], vx));
    const __m128 bottom = _mm_add_ps(_mm_mul_ps(t[2], ux), _mm_mul_ps(t[3], vx));
    _mm_storeu_ps(out + 4 * i, _mm_add_ps(_mm_mul_ps(top, uy), _mm_mul_ps(bottom, vy)));
  }
  return edges;
}
#endif
#if defined(__SSE2__)
// The four RGBA16 unorm texels at once: each channel widened and divided
// by 65535 on four lanes, as the reader divides each (the same quotient).
void QuadRgba16Unorm(const uint8_t* mem, uint32_t, uint32_t pitch, uint32_t x0, uint32_t y0, float c[4][4],
                     bool ok[4]) {
  const uint8_t* top = mem + uint64_t(y0) * pitch + uint64_t(x0) * 8;
  const __m128 scale = _mm_set1_ps(65535.0f);
  const __m128i zero = _mm_setzero_si128();
  for (uint32_t row = 0; row < 2; ++row) {
    const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + uint64_t(row) * pitch));
    _mm_storeu_ps(c[2 * row], _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(two, zero)), scale));
    _mm_storeu_ps(c[2 * row + 1], _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(two, zero)), scale));
  }
  ok[0] = ok[1] = ok[2] = ok[3] = true;
}
#endif
QuadReader QuadReaderOf(TexelReader read);
TexelReader ReaderOf(uint32_t format) {
  switch (format) {
    case kFmtR32Float: return TexelOf<kFmtR32Float>;
    case kFmtR16G16B16A16Float:
#if defined(__x86_64__)
      if (RasterHalves == RasterHalves_F16c) return TexelRgba16Float_F16c;
#endif
      return TexelOf<kFmtR16G16B16A16Float>;
    case kFmtR11G11B10Float:
#if defined(__x86_64__)
      if (RasterHalves == RasterHalves_F16c) return TexelR11G11B10Float_F16c;
#endif
      return TexelOf<kFmtR11G11B10Float>;
    case kFmtR16G16Float: return TexelOf<kFmtR16G16Float>;
    case kFmtR32G32B32A32Float: return TexelOf<kFmtR32G32B32A32Float>;
    case kFmtR32FloatX8X24Typeless: return TexelOf<kFmtR32FloatX8X24Typeless>;
    case kFmtR8G8B8A8Unorm: return TexelOf<kFmtR8G8B8A8Unorm>;
    case kFmtR8G8B8A8UnormSrgb: return TexelOf<kFmtR8G8B8A8UnormSrgb>;
    case kFmtR8G8B8A8Typeless: return TexelOf<kFmtR8G8B8A8Typeless>;
    case kFmtB8G8R8A8Unorm: return TexelOf<kFmtB8G8R8A8Unorm>;
    case kFmtB8G8R8A8UnormSrgb: return TexelOf<kFmtB8G8R8A8UnormSrgb>;
    case kFmtB8G8R8A8Typeless: return TexelOf<kFmtB8G8R8A8Typeless>;
    case kFmtR32G32Float: return TexelOf<kFmtR32G32Float>;
    case kFmtR16G16B16A16Unorm: return TexelOf<kFmtR16G16B16A16Unorm>;
    case kFmtR16Unorm: return TexelOf<kFmtR16Unorm>;
    case kFmtR10G10B10A2Unorm: return TexelOf<kFmtR10G10B10A2Unorm>;
    case kFmtR8G8Unorm: return TexelOf<kFmtR8G8Unorm>;
    case kFmtR8Unorm: return TexelOf<kFmtR8Unorm>;
    case kFmtA8Unorm: return TexelOf<kFmtA8Unorm>;
    case kFmtBC1Unorm: return TexelOf<kFmtBC1Unorm>;
    case kFmtBC1UnormSrgb: return TexelOf<kFmtBC1UnormSrgb>;
    case kFmtBC2Unorm: return TexelOf<kFmtBC2Unorm>;
    case kFmtBC2UnormSrgb: return TexelOf<kFmtBC2UnormSrgb>;
    case kFmtBC3Unorm: return TexelOf<kFmtBC3Unorm>;
    case kFmtBC3UnormSrgb: return TexelOf<kFmtBC3UnormSrgb>;
    default: return Texel;
  }
}
QuadReader QuadReaderOf(TexelReader read) {
#if defined(__x86_64__)
  if (read == TexelRgba16Float_F16c) return QuadRgba16Float_F16c;
  if (read == TexelR11G11B10Float_F16c) return QuadR11G11B10Float_F16c;
#endif
#define ORVEX_QUAD(F) \
  if (read == TexelOf<F>) return QuadOf<TexelOf<F>>;
  ORVEX_QUAD(kFmtR32Float)
  ORVEX_QUAD(kFmtR16G16B16A16Float)
  ORVEX_QUAD(kFmtR11G11B10Float)
  ORVEX_QUAD(kFmtR16G16Float)
  ORVEX_QUAD(kFmtR32G32B32A32Float)
  ORVEX_QUAD(kFmtR8G8B8A8Unorm)
  ORVEX_QUAD(kFmtR8G8B8A8UnormSrgb)
  ORVEX_QUAD(kFmtB8G8R8A8Unorm)
  ORVEX_QUAD(kFmtB8G8R8A8UnormSrgb)
#if defined(__SSE2__)
  if (read == TexelOf<kFmtR16G16B16A16Unorm>) return QuadRgba16Unorm;
#endif
  ORVEX_QUAD(kFmtR16G16B16A16Unorm)
  ORVEX_QUAD(kFmtR16Unorm)
  ORVEX_QUAD(kFmtR8Unorm)
  ORVEX_QUAD(kFmtBC1Unorm)
  ORVEX_QUAD(kFmtBC1UnormSrgb)
  ORVEX_QUAD(kFmtBC3Unorm)
  ORVEX_QUAD(kFmtBC3UnormSrgb)
#undef ORVEX_QUAD
  return QuadOf<Texel>;
}
struct Level {
  const uint8_t* mem;
  uint32_t w, h, pitch;
  const RasterClears* clears;  // the clear that waits in some of its tiles, or null
  TexelReader read;            // Texel() for the view's format
  QuadReader quad;             // the four texels of a bilinear sample inside the texture, for `read`
  uint32_t bytes8 = 0;         // 8-bit colour texels: 1 RGBA, 2 BGRA (their bytes read straight), else 0
};
uint32_t Bytes8Of(uint32_t format) {
  if (format == kFmtR8G8B8A8Unorm || format == kFmtR8G8B8A8UnormSrgb || format == kFmtR8G8B8A8Typeless) return 1;
  if (format == kFmtB8G8R8A8Unorm || format == kFmtB8G8R8A8UnormSrgb || format == kFmtB8G8R8A8Typeless) return 2;
  return 0;
}

[[gnu::always_inline]] inline void Fetch(const Level& l, uint32_t format, bool srgb, int32_t x, int32_t y, bool wrap,
                                         float out[4]) {
  const int32_t w = int32_t(l.w), h = int32_t(l.h);
  if (wrap) {
    x %= w, y %= h;
    if (x < 0) x += w;
    if (y < 0) y += h;
  } else {
    x = x < 0 ? 0 : x >= w ? w - 1 : x;
    y = y < 0 ? 0 : y >= h ? h - 1 : y;
  }
  const bool waiting = l.clears && l.clears->Waiting(uint32_t(x), uint32_t(y));
  if (l.bytes8 && !waiting && l.mem) {
    // As the 8-bit reader and the sRGB decode give it (see SampleLevel).
    const float* decode = srgb ? Tables().decode : Tables().unorm;
    const uint8_t* p = l.mem + uint64_t(uint32_t(y)) * l.pitch + uint64_t(uint32_t(x)) * 4;
    const uint32_t r = l.bytes8 == 2 ? 2 : 0;
    out[0] = decode[p[r]], out[1] = decode[p[1]], out[2] = decode[p[2 - r]], out[3] = Tables().unorm[p[3]];
    return;
  }
  const TexelReader read = l.read ? l.read : Texel;
  if (waiting ? !read(l.clears->texel, format, 0, 0, 0, out)
              : !read(l.mem, format, l.pitch, uint32_t(x), uint32_t(y), out)) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    return;
  }
  if (srgb)
    for (int k = 0; k < 3; ++k) out[k] = DecodeSrgb8(out[k]);
}

// A bilinear sample's four texels (top left, top right, bottom left,
// bottom right) weighed by the sample's place between them.
[[gnu::always_inline]] inline void BilinearWeigh(const float c[4][4], float tx, float ty, float out[4]) {
#if defined(__SSE2__)
  // The same products and sums on four lanes.
  const __m128 ux = _mm_set1_ps(1 - tx), vx = _mm_set1_ps(tx), uy = _mm_set1_ps(1 - ty), vy = _mm_set1_ps(ty);
  // The texels gathered channel by channel: most readers store them one
  // float at a time, which a wide load would wait on.
  __m128 t[4];
  for (uint32_t i = 0; i < 4; ++i) t[i] = _mm_setr_ps(c[i][0], c[i][1], c[i][2], c[i][3]);
  const __m128 top = _mm_add_ps(_mm_mul_ps(t[0], ux), _mm_mul_ps(t[1], vx));
  const __m128 bottom = _mm_add_ps(_mm_mul_ps(t[2], ux), _mm_mul_ps(t[3], vx));
  _mm_storeu_ps(out, _mm_add_ps(_mm_mul_ps(top, uy), _mm_mul_ps(bottom, vy)));
#else
  for (int k = 0; k < 4; ++k)
    out[k] = (c[0][k] * (1 - tx) + c[1][k] * tx) * (1 - ty) + (c[2][k] * (1 - tx) + c[3][k] * tx) * ty;
#endif
}

[[gnu::always_inline]] inline void SampleLevelInline(const Level& l, uint32_t format, bool srgb, bool linear, bool wrap,
                                                   float u, float v, float out[4]) {
  const float fx = u * float(l.w), fy = v * float(l.h);
  if (!linear) {
    Fetch(l, format, srgb, FloorInt(fx), FloorInt(fy), wrap, out);
    return;
  }
  const float sx = fx - 0.5f, sy = fy - 0.5f;
  const int32_t x0 = FloorInt(sx), y0 = FloorInt(sy);
  const float tx = sx - float(x0), ty = sy - float(y0);
  if (l.bytes8 && tx == 0.0f && ty == 0.0f) {
    // On a texel's centre (a copy's, a screen pass's): the other three
    // weigh 0, and an 8-bit texel's finite channels of at least 0 give the
    // first one bit for bit.
    Fetch(l, format, srgb, x0, y0, wrap, out);
    return;
  }
  float c[4][4];
  if (!l.clears && l.read && x0 >= 0 && y0 >= 0 && int64_t(x0) + 1 < int64_t(l.w) && int64_t(y0) + 1 < int64_t(l.h)) {
    // All four inside, nothing waiting: the reads Fetch would make.
    bool ok[4];
    if (l.bytes8) {
      // The bytes through the decode tables: i / 255, or its sRGB decode
      // (DecodeSrgb8 of i / 255 is decode[i]).
      const float* decode = srgb ? Tables().decode : Tables().unorm;
      const float* unorm = Tables().unorm;
      const uint32_t r = l.bytes8 == 2 ? 2 : 0, b = 2 - r;
      for (uint32_t i = 0; i < 4; ++i) {
        const uint8_t* p = l.mem + uint64_t(uint32_t(y0) + (i >> 1)) * l.pitch + uint64_t(uint32_t(x0) + (i & 1)) * 4;
        c[i][0] = decode[p[r]], c[i][1] = decode[p[1]], c[i][2] = decode[p[b]], c[i][3] = unorm[p[3]];
      }
    } else if (l.quad) {
      l.quad(l.mem, format, l.pitch, uint32_t(x0), uint32_t(y0), c, ok);
    } else {
      for (uint32_t i = 0; i < 4; ++i) ok[i] = l.read(l.mem, format, l.pitch, uint32_t(x0) + (i & 1), uint32_t(y0) + (i >> 1), c[i]);
    }
    for (uint32_t i = 0; i < 4 && !l.bytes8; ++i) {
      float* t = c[i];
      if (!ok[i]) {
        t[0] = t[1] = t[2] = t[3] = 0.0f;
      } else if (srgb) {
        for (int k = 0; k < 3; ++k) t[k] = DecodeSrgb8(t[k]);
      }
    }
  } else {
    Fetch(l, format, srgb, x0, y0, wrap, c[0]);
    Fetch(l, format, srgb, x0 + 1, y0, wrap, c[1]);
    Fetch(l, format, srgb, x0, y0 + 1, wrap, c[2]);
    Fetch(l, format, srgb, x0 + 1, y0 + 1, wrap, c[3]);
  }
  BilinearWeigh(c, tx, ty, out);
}

void SampleLevel(const Level& l, uint32_t format, bool srgb, bool linear, bool wrap, float u, float v, float out[4]) {
  SampleLevelInline(l, format, srgb, linear, wrap, u, v, out);
}

float BlendFactor(uint32_t f, const float src[4], const float dst[4], int k) {
  const bool a = k == 3;
  switch (f) {
    case 1: return 0.0f;
    case 2: return 1.0f;
    case 3: return src[k];
    case 4: return 1.0f - src[k];
    case 5: return src[3];
    case 6: return 1.0f - src[3];
    case 7: return dst[3];
    case 8: return 1.0f - dst[3];
    case 9: return dst[k];
    case 10: return 1.0f - dst[k];
    case 11: return a ? 1.0f : (src[3] < 1.0f - dst[3] ? src[3] : 1.0f - dst[3]);
    default: return 1.0f;
  }
}

float BlendOp(uint32_t op, float s, float d, float sf, float df) {
  switch (op) {
    case 2: return s * sf - d * df;
    case 3: return d * df - s * sf;
    case 4: return s < d ? s : d;
    case 5: return s > d ? s : d;
    default: return s * sf + d * df;
  }
}

// Inline: the row fill runs it for every pixel a light's volume covers.
[[gnu::always_inline]] inline bool DepthPass(uint32_t func, float z, float stored) {
  switch (func) {
    case 1: return false;
    case 2: return z < stored;
    case 3: return z == stored;
    case 4: return z <= stored;
    case 5: return z > stored;
    case 6: return z != stored;
    case 7: return z >= stored;
    default: return true;
  }
}

bool Colour8(uint32_t f) {
  return f == kFmtR8G8B8A8Unorm || f == kFmtR8G8B8A8UnormSrgb || f == kFmtB8G8R8A8Unorm || f == kFmtB8G8R8A8UnormSrgb;
}
bool Writable(uint32_t f) { return Colour8(f) || RasterWideTexelBytes(f) != 0; }
}  // namespace

bool Raster_ReadTexel(const uint8_t* mem, uint32_t format, uint32_t pitch, uint32_t x, uint32_t y, float out[4]) {
  return mem && Texel(mem, format, pitch, x, y, out);
}
float Raster_HalfToFloat(uint32_t bits) { return RasterHalf_ToFloat(bits & 0xFFFFu); }
float Raster_SrgbToLinear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float Raster_LinearToSrgb(float c) {
  c = Clamp01(c);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

namespace {
std::atomic<uint32_t> g_programClashes{0};

template <class Fn>
void SetProgram(Fn* table, uint32_t number, Fn fn, const char* stage) {
  if (number >= kRasterPrograms) return;
  if (fn && table[number] && table[number] != fn) {
    g_programClashes.fetch_add(1, std::memory_order_relaxed);
    std::fprintf(stderr, "Raster: %s program 0x%02x replaced by another\n", stage, unsigned(number));
  }
  table[number] = fn;
}
}  // namespace

void Raster_SetVertexProgram(uint32_t number, RasterVertexProgram fn) {
  SetProgram(g_programs.vertex, number, fn, "vertex");
  if (number < kRasterPrograms) g_programs.wideVertex[number] = false;
}
void Raster_SetPixelProgram(uint32_t number, RasterPixelProgram fn) {
  // A row form belongs to the pixel program it was given for.
  if (number < kRasterPrograms && g_programs.pixel[number] != fn) g_programs.row[number] = nullptr;
  SetProgram(g_programs.pixel, number, fn, "pixel");
  if (number < kRasterPrograms) g_programs.widePixel[number] = false;
}
void Raster_SetWideVertexProgram(uint32_t number, RasterVertexProgram fn) {
  SetProgram(g_programs.vertex, number, fn, "vertex");
  if (number < kRasterPrograms) g_programs.wideVertex[number] = fn != nullptr;
}
void Raster_SetWidePixelProgram(uint32_t number, RasterPixelProgram fn) {
  if (number < kRasterPrograms) g_programs.row[number] = nullptr;
  SetProgram(g_programs.pixel, number, fn, "pixel");
  if (number < kRasterPrograms) g_programs.widePixel[number] = fn != nullptr;
}
void Raster_SetRowProgram(uint32_t number, RasterRowProgram fn, RasterRowReads reads) {
  if (number < kRasterPrograms && g_programs.widePixel[number]) return;  // a wide pixel program has no row form
  SetProgram(g_programs.row, number, fn, "row");
  if (number < kRasterPrograms) g_programs.rowReads[number] = reads;
}
RasterRowProgram Raster_RowProgram(uint32_t number) { return number < kRasterPrograms ? g_programs.row[number] : nullptr; }
void Raster_SetComputeProgram(uint32_t number, RasterComputeProgram fn) {
  SetProgram(g_programs.compute, number, fn, "compute");
}
RasterComputeProgram Raster_ComputeProgram(uint32_t number) {
  return number < kRasterPrograms ? g_programs.compute[number] : nullptr;
}
uint32_t Raster_ProgramClashes() { return g_programClashes.load(std::memory_order_relaxed); }
RasterVertexProgram Raster_VertexProgram(uint32_t number) {
  return number < kRasterPrograms ? g_programs.vertex[number] : nullptr;
}
RasterPixelProgram Raster_PixelProgram(uint32_t number) {
  return number < kRasterPrograms ? g_programs.pixel[number] : nullptr;
}
namespace {
void FinishDeferredDraws();
}  // namespace
void Raster_Enable(bool on) {
  FinishDeferredDraws();
  g_on = on;
}
bool Raster_On() { return g_on; }

namespace {
// Draws and dispatches run on the thread that calls them: one table.
struct RasterTimes {
  uint64_t ns[kRasterPrograms + 2] = {};
  uint32_t draws[kRasterPrograms + 2] = {};
  // The queue's fills (see Raster_QueueTimes): counted on the calling
  // thread, their pieces' times added by every thread that fills one.
  uint64_t fills = 0, pieces = 0, fillNs = 0;
  std::atomic<uint64_t> pieceNs{0}, pieceCpuNs{0};
};
RasterTimes& Times() {
  static RasterTimes times;
  return times;
}
bool TimingOn() {
  static const bool on = [] {
    const char* e = std::getenv("QUILLFEN_RASTER_TIMES");
    return e && e[0] == '1' && e[1] == 0;
  }();
  return on;
}
// The calling thread's processor time in ns (what it ran on a core).
uint64_t ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}
// The wall time of the queued draws filled on this thread (see
// DeferredDraws::FinishLocked), which shares it out among their programs
// itself.
thread_local uint64_t t_queueNs = 0;
// Adds the time from its making to its end to `bucket` (when timing),
// less the queued draws' fills run meanwhile (a draw that must see what
// they wrote fills them first, and they count as their own programs' time).
class DrawTimer {
 public:
  // `draw`: the time is a draw's (counted), else more of the bucket's work.
  explicit DrawTimer(uint32_t bucket, bool draw = true) : bucket_(bucket), on_(TimingOn()), draw_(draw) {
    if (on_) start_ = std::chrono::steady_clock::now(), queued_ = t_queueNs;
  }
  ~DrawTimer() {
    if (!on_ || bucket_ > kRasterPrograms + 1) return;
    RasterTimes& t = Times();
    const uint64_t ns = uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count());
    const uint64_t queued = t_queueNs - queued_;
    t.ns[bucket_] += ns > queued ? ns - queued : 0;
    if (draw_) ++t.draws[bucket_];
  }
  DrawTimer(const DrawTimer&) = delete;
  DrawTimer& operator=(const DrawTimer&) = delete;

 private:
  uint32_t bucket_;
  bool on_;
  bool draw_;
  std::chrono::steady_clock::time_point start_{};
  uint64_t queued_ = 0;
};
}  // namespace

namespace {
// The draws and dispatches that reached the rasteriser with a program it
// does not run, by their pair of program numbers (kRasterPrograms for a
// blob without a number, none for a missing stage); main thread only.
struct RasterSkips {
  static constexpr uint32_t kMax = 64;
  RasterSkippedDraw rows[kMax] = {};
  uint32_t count = 0;  // pairs past kMax are not kept
};
RasterSkips& Skips() {
  static RasterSkips skips;
  return skips;
}
uint32_t SkipNumber(const Shader* s) {
  if (!s) return kRasterNoProgram;
  return s->Program() < kRasterPrograms ? s->Program() : kRasterPrograms;
}
void CountSkip(uint32_t kind, const Shader* first, const Shader* second) {
  RasterSkips& t = Skips();
  const uint32_t a = SkipNumber(first), b = SkipNumber(second);
  for (uint32_t i = 0; i < t.count; ++i) {
    RasterSkippedDraw& r = t.rows[i];
    if (r.kind == kind && r.first == a && r.second == b) {
      ++r.draws;
      return;
    }
  }
  if (t.count < RasterSkips::kMax) t.rows[t.count++] = RasterSkippedDraw{kind, a, b, 1};
}
}  // namespace

uint32_t Raster_SkippedDraws(RasterSkippedDraw* out, uint32_t max) {
  const RasterSkips& t = Skips();
  for (uint32_t i = 0; i < t.count && i < max && out; ++i) out[i] = t.rows[i];
  return t.count;
}
void Raster_ForgetSkippedDraws() { Skips() = RasterSkips{}; }

bool Raster_TimingDraws() { return TimingOn(); }
RasterQueueTimes Raster_QueueTimes() {
  const RasterTimes& t = Times();
  return RasterQueueTimes{t.fills, t.pieces, double(t.fillNs) / 1.0e6,
                          double(t.pieceNs.load(std::memory_order_relaxed)) / 1.0e6,
                          double(t.pieceCpuNs.load(std::memory_order_relaxed)) / 1.0e6};
}
uint32_t Raster_DrawTimes(RasterDrawTime* out, uint32_t max) {
  const RasterTimes& t = Times();
  uint32_t n = 0;
  for (uint32_t k = 0; k < kRasterPrograms + 2; ++k) {
    if (!t.draws[k]) continue;
    if (out && n < max) out[n] = RasterDrawTime{k, t.draws[k], double(t.ns[k]) / 1.0e6};
    ++n;
  }
  return n;
}

// The context's bound state, read by the draw and by the programs.
struct Raster {
  static const uint8_t* Constants(const Context* c, uint32_t stage, uint32_t slot, uint32_t bytes) {
    if (stage >= kStageCount || slot >= kConstantSlots) return nullptr;
    Resource* b = c->constants_[stage][slot];
    if (!b || b->Buffer().byteWidth < bytes) return nullptr;
    return Memory(b, 0);
  }
  // A subresource's memory as it is, pending clears included.
  static uint8_t* Memory(Resource* r, uint32_t sub) {
    if (sub >= r->SubresourceCount() || !r->memory_) return nullptr;
    return r->memory_ + r->offsets_[sub];
  }
  // The clear waiting on subresource `sub`, or null.
  static RasterClears* Clears(Resource* r, uint32_t sub) {
    return r->clears_ && r->clears_->sub == sub ? r->clears_ : nullptr;
  }
  // Makes `sub` wait for a clear to the texel's `bytes` bytes.
  static void Clear(Resource* r, uint32_t sub, uint32_t w, uint32_t h, const uint8_t* texel, uint32_t bytes);
  static void Settle(Resource* r) {
    if (!r->clears_) return;  // nothing waits (and nothing is written)
    r->clears_->SettleAll();
    Drop(r);
  }
  static void Drop(Resource* r) {
    delete r->clears_;
    r->clears_ = nullptr;
  }
  // One past the last bound pixel view.
  static uint32_t PixelViewCount(const Context* c) {
    uint32_t n = c->viewsEnd_[kStagePixel] < kShaderViewSlots ? c->viewsEnd_[kStagePixel] : kShaderViewSlots;
    while (n && !c->views_[kStagePixel][n - 1]) --n;
    return n;
  }
  static View* PixelView(const Context* c, uint32_t slot) {
    return slot < kShaderViewSlots ? c->views_[kStagePixel][slot] : nullptr;
  }
  static const Shader* ComputeShader(const Context* c) { return c->shaders_[kStageCompute]; }
  static State* Sampler(const Context* c, uint32_t slot) {
    return slot < kSamplerSlots ? c->samplers_[kStagePixel][slot] : nullptr;
  }
  // `indices` (null for a plain draw) of `indexSize` bytes each, `indexBytes`
  // of them readable, biased by `baseVertex`.
  static void Draw(Context* c, uint32_t count, uint32_t start, const uint8_t* indices, uint32_t indexSize,
                   uint64_t indexBytes, int32_t baseVertex);
  static void DrawIndexed(Context* c, uint32_t count, uint32_t start, int32_t baseVertex);
};


constexpr uint32_t kRasterCachedMips = 16;
struct RasterViewInfo {
  bool bound = false;
  bool srgb = false;
  uint32_t format = 0;
  uint32_t mips = 0;        // the view's mip count
  uint32_t levelCount = 0;  // levels resolved (those with memory, at most kRasterCachedMips)
  uint32_t width = 0, height = 0;  // mip 0's size
  Level levels[kRasterCachedMips];
  // The view's resource and first mip, for the reads that find their own
  // subresources (a cube's faces, a volume's slices).
  Resource* resource = nullptr;
  uint32_t firstMip = 0;
};
struct RasterSamplerInfo {
  uint32_t filter = 0x15u;  // no sampler: all linear, clamped
  bool wrap = false;
};
struct RasterConstantInfo {
  const uint8_t* mem = nullptr;
  uint32_t bytes = 0;  // the buffer's size, 0 without one
};
// A bound volume's texels decoded for the draws (as Fetch reads each: sRGB
// decoded, a texel the format cannot read 0), four floats a texel, slice by
// slice, row by row, with the bytes they were decoded from: a later draw
// that binds the same bytes keeps them. Only for volumes of up to
// kRasterVolumeTableTexels.
constexpr uint64_t kRasterVolumeTableTexels = 1u << 16;
struct RasterVolumeTable {
  bool ready = false;
  uint32_t w = 0, h = 0, d = 0, format = 0, pitch = 0;
  std::vector<uint8_t> bytes;
  std::vector<float> texels;
};
// What a draw's programs read, taken at its submit: a queued draw fills
// after the context has moved on (other views bound, its constant buffers
// written again for the next draw), so nothing here points back at the
// context. Views [0, viewCount) are resolved, every later slot is unbound;
// `constantBytes` holds the constant buffers' bytes of a queued draw.
struct RasterBindings {
  uint32_t viewCount = 0;
  std::vector<RasterViewInfo> views;
  std::vector<const RasterVolumeTable*> volumes;  // a view's decoded volume, or null
  RasterSamplerInfo samplers[kSamplerSlots];
  RasterConstantInfo constants[kStageCount][kConstantSlots];
  std::vector<uint8_t> constantBytes;
  const RasterViewInfo& View(uint32_t slot) const {
    static const RasterViewInfo unbound{};
    return slot < viewCount ? views[slot] : unbound;
  }
  const RasterVolumeTable* Volume(uint32_t slot) const { return slot < viewCount ? volumes[slot] : nullptr; }
};

const uint8_t* RasterEnv::Constants(uint32_t stage, uint32_t slot, uint32_t bytes) const {
  if (bindings && stage < kStageCount && slot < kConstantSlots) {
    const RasterConstantInfo& k = bindings->constants[stage][slot];
    return k.bytes >= bytes ? k.mem : nullptr;
  }
  return Raster::Constants(context, stage, slot, bytes);
}

namespace {
void RasterResolveView(View* view, RasterViewInfo* info) {
  *info = RasterViewInfo{};
  if (!view || view->GetResource()->IsBuffer()) return;
  Resource* r = view->GetResource();
  const ViewDesc& vd = view->Desc();
  info->bound = true;
  info->resource = r;
  info->firstMip = vd.mostDetailedMip;
  info->format = vd.format;
  info->srgb = IsSrgb(vd.format);
  info->mips = vd.mipLevels ? vd.mipLevels : 1;
  uint32_t d = 1;
  r->LevelSize(vd.mostDetailedMip, &info->width, &info->height, &d);
  const uint32_t wanted = info->mips < kRasterCachedMips ? info->mips : kRasterCachedMips;
  for (uint32_t m = 0; m < wanted; ++m) {
    const uint32_t mip = vd.mostDetailedMip + m;
    Level l{};
    r->LevelSize(mip, &l.w, &l.h, &d);
    l.mem = Raster::Memory(r, mip);
    l.pitch = r->SubresourceRowPitch(mip);
    l.clears = Raster::Clears(r, mip);
    // A clear written out everywhere leaves nothing to answer: the reads go
    // straight to the memory (nothing settles or clears a view's resource
    // while a draw reads it).
    if (l.clears && !l.clears->AnyWaiting()) l.clears = nullptr;
    l.read = ReaderOf(vd.format);
    l.quad = QuadReaderOf(l.read);
    l.bytes8 = Bytes8Of(vd.format);
    if (!l.mem) break;
    info->levels[info->levelCount++] = l;
  }
}
// Set on a thread while it fills queued draws.
thread_local bool t_fillingQueue = false;
// A view of the context as it is now, for an environment made by hand
// (tests, dispatches): the draws still queued fill first, so that it reads
// what they write (unless it is made inside one of them).
void RasterResolveBound(const Context* c, uint32_t slot, RasterViewInfo* info) {
  if (!t_fillingQueue) FinishDeferredDraws();
  RasterResolveView(Raster::PixelView(c, slot), info);
}
void RasterResolveSampler(const State* s, RasterSamplerInfo* info) {
  *info = RasterSamplerInfo{};
  if (!s) return;
  // The device's filter bits: 0x10 minification, 0x04 magnification and
  // 0x01 mip blending linear.
  info->filter = s->Sampler().filter;
  info->wrap = s->Sampler().addressU == 1;
}
}  // namespace

void RasterEnv::ViewSize(uint32_t slot, uint32_t* width, uint32_t* height) const {
  *width = *height = 0;
  if (!bindings) {
    RasterViewInfo local;
    RasterResolveBound(context, slot, &local);
    if (local.bound) *width = local.width, *height = local.height;
    return;
  }
  const RasterViewInfo& info = bindings->View(slot);
  if (info.bound) *width = info.width, *height = info.height;
}

namespace {
void RasterLoad(const RasterViewInfo& info, int32_t x, int32_t y, float out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  if (!info.levelCount) return;
  const Level& l = info.levels[0];
  if (!l.w || !l.h) return;
  Fetch(l, info.format, info.srgb, x, y, false, out);
}
}  // namespace

void RasterTexels::Load(int32_t x, int32_t y, float out[4]) const {
  const Level* l = static_cast<const Level*>(level);
  if (!l) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    return;
  }
#if defined(__x86_64__)
  // A half-float texel inside the mip with no clear waiting (the geometry
  // buffers' normals, read by the lights and SSAO): Fetch's clamps leave it
  // where it is and its tests all fail, so its read is the one step left.
  if (l->read == TexelRgba16Float_F16c && !l->clears && !srgb && l->mem && uint32_t(x) < l->w && uint32_t(y) < l->h) {
    TexelRgba16Float_F16c(l->mem, format, l->pitch, uint32_t(x), uint32_t(y), out);
    return;
  }
#endif
  Fetch(*l, format, srgb, x, y, false, out);
}

namespace {
[[gnu::always_inline]] inline float ChannelInside(const RasterTexels& r, int32_t x, int32_t y, uint32_t channel) {
  const Level* l = static_cast<const Level*>(r.level);
  if (!l || x < 0 || y < 0 || uint32_t(x) >= r.width || uint32_t(y) >= r.height) return 0.0f;
  float t[4];
  Fetch(*l, r.format, r.srgb, x, y, false, t);
  return t[channel & 3];
}
}  // namespace

namespace {
#if defined(__x86_64__)
// Four halves at a time by the processor's conversion, as
// TexelRgba16Float_F16c converts a texel's (a NaN the quiet NaN of its
// sign); a texel outside the mip reads the half 0, which is 0.
// A texel still waiting for a clear (`clears`, or null for none) reads the
// clear's half.
[[gnu::always_inline]] inline uint16_t HalfInside(const uint8_t* at, uint32_t pitch, uint32_t width, uint32_t height,
                                                  const RasterClears* clears, uint32_t channel, int32_t px,
                                                  int32_t py) {
  // Without branches: a texel outside reads the first one and answers 0.
  const bool inside = uint32_t(px) < width && uint32_t(py) < height;
  const uint64_t offset = inside ? uint64_t(uint32_t(py)) * pitch + uint64_t(uint32_t(px)) * 8 : 0;
  uint16_t h = uint16_t(RasterRead16(at + offset));
  if (clears && inside && clears->Waiting(uint32_t(px), uint32_t(py)))
    h = uint16_t(RasterRead16(clears->texel + 2 * (channel & 3)));
  return inside ? h : uint16_t(0);
}
// F16C comes with AVX (see RasterHalves_Choose), so SSE4.1's multiplies
// and extracts are there too.
__attribute__((target("f16c,sse4.1"))) void HalfChannelF16c(const uint8_t* at, uint32_t pitch, uint32_t width,
                                                            uint32_t height, const RasterClears* clears,
                                                            uint32_t channel, const int32_t* x, const int32_t* y,
                                                            uint32_t count, float* out) {
  // Nothing waiting and every offset within 31 bits: four texels' places
  // on the lanes (HalfInside's, the half 0 outside), then their reads.
  const bool lanes = !clears && width < (1u << 30) && height < (1u << 30) &&
                     uint64_t(pitch) * height + uint64_t(width) * 8 < (uint64_t(1) << 31);
  uint32_t i = 0;
  if (lanes) {
    const __m128i w = _mm_set1_epi32(int32_t(width)), h = _mm_set1_epi32(int32_t(height));
    const __m128i rowBytes = _mm_set1_epi32(int32_t(pitch)), minus = _mm_set1_epi32(-1);
    for (; i + 4 <= count; i += 4) {
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
      const __m128i py = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i));
      // 0 <= p < size, as the unsigned comparison of HalfInside.
      const __m128i inside = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(px, minus), _mm_cmpgt_epi32(w, px)),
                                           _mm_and_si128(_mm_cmpgt_epi32(py, minus), _mm_cmpgt_epi32(h, py)));
      const __m128i offset =
          _mm_and_si128(inside, _mm_add_epi32(_mm_mullo_epi32(py, rowBytes), _mm_slli_epi32(px, 3)));
      __m128i halves = _mm_setzero_si128();
      halves = _mm_insert_epi16(halves, RasterRead16(at + uint32_t(_mm_cvtsi128_si32(offset))), 0);
      halves = _mm_insert_epi16(halves, RasterRead16(at + uint32_t(_mm_extract_epi32(offset, 1))), 1);
      halves = _mm_insert_epi16(halves, RasterRead16(at + uint32_t(_mm_extract_epi32(offset, 2))), 2);
      halves = _mm_insert_epi16(halves, RasterRead16(at + uint32_t(_mm_extract_epi32(offset, 3))), 3);
      halves = _mm_and_si128(halves, _mm_packs_epi32(inside, _mm_setzero_si128()));
      const __m128 v = _mm_cvtph_ps(halves);
      const __m128 nan = _mm_cmpunord_ps(v, v);
      const __m128 quiet = _mm_or_ps(_mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(int32_t(0x80000000u)))),
                                     _mm_castsi128_ps(_mm_set1_epi32(0x7FC00000)));
      _mm_storeu_ps(out + i, _mm_or_ps(_mm_and_ps(nan, quiet), _mm_andnot_ps(nan, v)));
    }
  }
  for (; i < count; i += 4) {
    alignas(16) uint16_t h[8] = {};
    const uint32_t n = count - i < 4 ? count - i : 4;
    if (clears) {
      for (uint32_t j = 0; j < n; ++j) h[j] = HalfInside(at, pitch, width, height, clears, channel, x[i + j], y[i + j]);
    } else {
      for (uint32_t j = 0; j < n; ++j) h[j] = HalfInside(at, pitch, width, height, nullptr, channel, x[i + j], y[i + j]);
    }
    const __m128 v = _mm_cvtph_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(h)));
    const __m128 nan = _mm_cmpunord_ps(v, v);
    const __m128 quiet = _mm_or_ps(_mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(int32_t(0x80000000u)))),
                                   _mm_castsi128_ps(_mm_set1_epi32(0x7FC00000)));
    const __m128 f = _mm_or_ps(_mm_and_ps(nan, quiet), _mm_andnot_ps(nan, v));
    if (n == 4) {
      _mm_storeu_ps(out + i, f);
    } else {
      alignas(16) float part[4];
      _mm_store_ps(part, f);
      for (uint32_t j = 0; j < n; ++j) out[i + j] = part[j];
    }
  }
}
#endif
}  // namespace

void RasterTexels::LoadChannelInside(const int32_t* x, const int32_t* y, uint32_t count, uint32_t channel,
                                     float* out) const {
  const Level* l = static_cast<const Level*>(level);
  if (l && format == kFmtR16G16B16A16Float && l->mem) {
    // The one half of each texel (or of the clear a tile still waits for),
    // converted as the texel's reader converts all four.
    const uint8_t* at = l->mem + 2 * (channel & 3);
    const RasterClears* clears = l->clears;
#if defined(__x86_64__)
    if (RasterHalves == RasterHalves_F16c)
      return HalfChannelF16c(at, l->pitch, width, height, clears, channel, x, y, count, out);
#endif
    for (uint32_t i = 0; i < count; ++i)
      out[i] = RasterHalf_ToFloat(HalfInside(at, l->pitch, width, height, clears, channel, x[i], y[i]));
    return;
  }
  for (uint32_t i = 0; i < count; ++i) out[i] = ChannelInside(*this, x[i], y[i], channel);
}

namespace {
// Eight-bit texels of one row, red at byte R and blue at byte B, decoded
// as Fetch decodes them; x clamped to the row.
template <uint32_t R, uint32_t B, bool Srgb>
void LoadRow8(const uint8_t* row, int32_t w, int32_t x, uint32_t count, float* out) {
  const float* decode = Srgb ? Tables().decode : Tables().unorm;
  const float* unorm = Tables().unorm;
  auto put = [&](const uint8_t* p, float* o) {
    o[0] = decode[p[R]], o[1] = decode[p[1]], o[2] = decode[p[B]], o[3] = unorm[p[3]];
  };
  uint32_t i = 0;
  for (; i < count && x + int32_t(i) < 0; ++i) put(row, out + 4 * i);
  const uint8_t* p = row + uint32_t(x + int32_t(i)) * 4;
  for (; i < count && x + int32_t(i) < w; ++i, p += 4) put(p, out + 4 * i);
  for (; i < count; ++i) put(row + uint32_t(w - 1) * 4, out + 4 * i);
}
}  // namespace

void RasterTexels::LoadRow(int32_t x, int32_t y, uint32_t count, float* out) const {
  const Level* l = static_cast<const Level*>(level);
  if (!l) {
    for (uint32_t i = 0; i < 4 * count; ++i) out[i] = 0.0f;
    return;
  }
  const bool rgba = format == kFmtR8G8B8A8Unorm || format == kFmtR8G8B8A8UnormSrgb || format == kFmtR8G8B8A8Typeless;
  const bool bgra = format == kFmtB8G8R8A8Unorm || format == kFmtB8G8R8A8UnormSrgb || format == kFmtB8G8R8A8Typeless;
  if (l->clears || !l->mem || !(rgba || bgra)) {
    for (uint32_t i = 0; i < count; ++i) Fetch(*l, format, srgb, x + int32_t(i), y, false, out + 4 * i);
    return;
  }
  // Eight-bit texels with nothing waiting: the bytes read as Fetch reads
  // them.
  const int32_t w = int32_t(l->w), h = int32_t(l->h);
  const uint8_t* row = l->mem + uint64_t(y < 0 ? 0 : y >= h ? h - 1 : y) * l->pitch;
  if (bgra)
    srgb ? LoadRow8<2, 0, true>(row, w, x, count, out) : LoadRow8<2, 0, false>(row, w, x, count, out);
  else
    srgb ? LoadRow8<0, 2, true>(row, w, x, count, out) : LoadRow8<0, 2, false>(row, w, x, count, out);
}

namespace {
// The inline reads of RasterTexels::First for a mip of 32-bit float texels
// read by their first channel (as Texel reads R32 float and the depth half
// of D32S8), the mip's own size.
void RasterTexels_SetFloats(RasterTexels* t) {
  const Level* l = static_cast<const Level*>(t->level);
  const uint32_t stride = t->format == kFmtR32Float ? 4 : t->format == kFmtR32FloatX8X24Typeless ? 8 : 0;
  if (!stride || !l->mem || l->w != t->width || l->h != t->height) return;
  if (l->clears) {
    float c[4];
    if (!Texel(l->clears->texel, t->format, 0, 0, 0, c)) return;
    t->waiting = l->clears->waiting.data(), t->tilesX = l->clears->tilesX, t->cleared = c[0];
  }
  t->floats = l->mem, t->pitch = l->pitch, t->stride = stride;
}
}  // namespace

RasterTexels RasterEnv::Texels(uint32_t slot, RasterTexelsScratch* scratch) const {
  static_assert(sizeof(Level) <= sizeof(RasterTexelsScratch::bytes));
  RasterTexels t;
  const RasterViewInfo* info = nullptr;
  if (bindings) {
    info = &bindings->View(slot);
  } else if (scratch) {
    RasterViewInfo local;
    RasterResolveBound(context, slot, &local);
    if (!local.levelCount || !local.levels[0].w || !local.levels[0].h) return t;
    t.level = new (scratch->bytes) Level(local.levels[0]);
    t.format = local.format, t.srgb = local.srgb, t.width = local.width, t.height = local.height;
    RasterTexels_SetFloats(&t);
    return t;
  }
  if (!info || !info->levelCount || !info->levels[0].w || !info->levels[0].h) return t;
  t.level = &info->levels[0];
  t.format = info->format, t.srgb = info->srgb, t.width = info->width, t.height = info->height;
  RasterTexels_SetFloats(&t);
  return t;
}

void RasterEnv::Load(uint32_t slot, int32_t x, int32_t y, float out[4]) const {
  if (bindings) return RasterLoad(bindings->View(slot), x, y, out);
  RasterViewInfo local;
  RasterResolveBound(context, slot, &local);
  RasterLoad(local, x, y, out);
}

void RasterEnv::SampleCube(uint32_t slot, uint32_t sampler, const float dir[3], float out[4]) const {
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  RasterViewInfo local;
  const RasterViewInfo* info = &local;
  if (bindings) info = &bindings->View(slot);
  else RasterResolveBound(context, slot, &local);
  Resource* r = info->resource;
  if (!r) return;
  const TextureDesc& td = r->Texture();
  if (td.arraySize < 6 || r->SubresourceCount() % td.arraySize) return;
  const uint32_t mips = r->SubresourceCount() / td.arraySize;
  const float ax = std::fabs(dir[0]), ay = std::fabs(dir[1]), az = std::fabs(dir[2]);
  // The face and its coordinates (s, t) over the major component m.
  uint32_t face;
  float s, t, m;
  if (ax >= ay && ax >= az) {
    face = dir[0] >= 0.0f ? 0 : 1, m = ax, s = dir[0] >= 0.0f ? -dir[2] : dir[2], t = -dir[1];
  } else if (ay >= az) {
    face = dir[1] >= 0.0f ? 2 : 3, m = ay, s = dir[0], t = dir[1] >= 0.0f ? dir[2] : -dir[2];
  } else {
    face = dir[2] >= 0.0f ? 4 : 5, m = az, s = dir[2] >= 0.0f ? dir[0] : -dir[0], t = -dir[1];
  }
  if (!(m > 0.0f)) return;
  const uint32_t sub = face * mips + (info->firstMip < mips ? info->firstMip : 0);
  Level l{};
  uint32_t d = 1;
  r->LevelSize(sub % mips, &l.w, &l.h, &d);
  l.mem = Raster::Memory(r, sub);
  l.pitch = r->SubresourceRowPitch(sub);
  l.clears = Raster::Clears(r, sub);
  if (!l.mem || !l.w || !l.h) return;
  RasterSamplerInfo si;
  if (bindings && sampler < kSamplerSlots) si = bindings->samplers[sampler];
  else RasterResolveSampler(Raster::Sampler(context, sampler), &si);
  const uint32_t format = info->format ? info->format : td.format;
  l.bytes8 = Bytes8Of(format);
  SampleLevel(l, format, IsSrgb(format), (si.filter & 0x04) != 0, false, 0.5f * (s / m + 1.0f),
              0.5f * (t / m + 1.0f), out);
}

namespace {
// A volume view resolved for its samples: each slice is a level of its own
// to the 2D reads (rows of the same pitch, one after another).
struct RasterVolume {
  Level slice{};
  const uint8_t* mem = nullptr;
  uint64_t slicePitch = 0;
  uint32_t format = 0, d = 0;
  bool linear = false, srgb = false, wrap = false;
};
bool RasterResolveVolume(const RasterEnv& env, uint32_t slot, uint32_t sampler, RasterVolume* out) {
  RasterViewInfo local;
  const RasterViewInfo* info = &local;
  if (env.bindings) info = &env.bindings->View(slot);
  else RasterResolveBound(env.context, slot, &local);
  Resource* r = info->resource;
  if (!r || r->Dimension() != 3) return false;
  const uint32_t mips = r->SubresourceCount();
  const uint32_t sub = info->firstMip < mips ? info->firstMip : 0;
  uint32_t w = 0, h = 0, d = 0;
  r->LevelSize(sub, &w, &h, &d);
  const uint8_t* mem = Raster::Memory(r, sub);
  const uint32_t format = info->format ? info->format : r->Texture().format;
  const TexelReader read = ReaderOf(format);
  if (!mem || !read || !w || !h || !d) return false;
  RasterSamplerInfo si;
  if (env.bindings && sampler < kSamplerSlots) si = env.bindings->samplers[sampler];
  else RasterResolveSampler(Raster::Sampler(env.context, sampler), &si);
  out->slice.w = w, out->slice.h = h, out->slice.pitch = r->SubresourceRowPitch(sub);
  out->slice.read = read;
  out->slice.quad = QuadReaderOf(read);
  out->slice.bytes8 = Bytes8Of(format);
  out->mem = mem;
  out->slicePitch = uint64_t(out->slice.pitch) * Format_RowCount(format, h);
  out->format = format, out->d = d;
  out->linear = (si.filter & 0x04) != 0, out->srgb = IsSrgb(format), out->wrap = si.wrap;
  return true;
}
void RasterSampleVolumeAt(const RasterVolume& vol, const float uvw[3], float out[4]) {
  auto sliceAt = [&](int32_t z) {
    if (vol.wrap) {
      z %= int32_t(vol.d);
      if (z < 0) z += int32_t(vol.d);
    } else {
      z = z < 0 ? 0 : z >= int32_t(vol.d) ? int32_t(vol.d) - 1 : z;
    }
    Level l = vol.slice;
    l.mem = vol.mem + uint64_t(z) * vol.slicePitch;
    return l;
  };
  const float fz = uvw[2] * float(vol.d);
  if (!vol.linear) {
    SampleLevel(sliceAt(FloorInt(fz)), vol.format, vol.srgb, false, vol.wrap, uvw[0], uvw[1], out);
    return;
  }
  const float sz = fz - 0.5f;
  const int32_t z0 = FloorInt(sz);
  const float t = sz - float(z0);
  float a[4], b[4];
  SampleLevel(sliceAt(z0), vol.format, vol.srgb, true, vol.wrap, uvw[0], uvw[1], a);
  SampleLevel(sliceAt(z0 + 1), vol.format, vol.srgb, true, vol.wrap, uvw[0], uvw[1], b);
  for (int k = 0; k < 4; ++k) out[k] = a[k] * (1.0f - t) + b[k] * t;
}

// Decodes the volume of `view` into `table` unless it holds these bytes
// already (left not ready for a view that is no volume, one the reads
// cannot take or one past the table's size). `beforeChange` runs before
// the table changes: queued draws may still read it.
void RasterDecodeVolume(View* view, RasterVolumeTable* table, void (*beforeChange)()) {
  const bool wasReady = table->ready;
  auto unready = [&] {
    if (!table->ready) return;
    beforeChange();
    table->ready = false;
  };
  if (!view || view->GetResource()->Dimension() != 3) return unready();
  Resource* r = view->GetResource();
  const ViewDesc& vd = view->Desc();
  const uint32_t mips = r->SubresourceCount();
  const uint32_t sub = vd.mostDetailedMip < mips ? vd.mostDetailedMip : 0;
  uint32_t w = 0, h = 0, d = 0;
  r->LevelSize(sub, &w, &h, &d);
  const uint8_t* mem = Raster::Memory(r, sub);
  const uint32_t format = vd.format ? vd.format : r->Texture().format;
  const TexelReader read = ReaderOf(format);
  if (!mem || !read || !w || !h || !d || uint64_t(w) * h * d > kRasterVolumeTableTexels) return unready();
  Level slice{};
  slice.w = w, slice.h = h, slice.pitch = r->SubresourceRowPitch(sub);
  slice.read = read;
  slice.quad = QuadReaderOf(read);
  slice.bytes8 = Bytes8Of(format);
  const uint64_t slicePitch = uint64_t(slice.pitch) * Format_RowCount(format, h);
  const uint64_t bytes = slicePitch * d;
  if (bytes > r->SubresourceBytes(sub)) return unready();
  if (wasReady && table->w == w && table->h == h && table->d == d && table->format == format &&
      table->pitch == slice.pitch && table->bytes.size() == bytes &&
      std::memcmp(table->bytes.data(), mem, bytes) == 0)
    return;
  beforeChange();
  table->ready = false;
  table->bytes.assign(mem, mem + bytes);
  const bool srgb = IsSrgb(format);
  table->texels.resize(size_t(uint64_t(w) * h * d * 4));
  float* out = table->texels.data();
  for (uint32_t z = 0; z < d; ++z) {
    slice.mem = mem + uint64_t(z) * slicePitch;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x, out += 4) Fetch(slice, format, srgb, int32_t(x), int32_t(y), false, out);
  }
  table->w = w, table->h = h, table->d = d, table->format = format, table->pitch = slice.pitch;
  table->ready = true;
}

// The table's texels and sizes read once for a row (the stores of its
// samples would have them read again for each).
struct VolumeTableView {
  const float* texels;
  uint32_t w, h, d;
};
// RasterSampleVolumeAt over the decoded texels: the same texels, weights,
// products and sums (the filter and the address mode constants of a row's
// loop).
template <bool kLinear, bool kWrap>
[[gnu::always_inline]] inline void RasterSampleVolumeTableOf(const VolumeTableView& t, const float uvw[3],
                                                             float out[4]) {
  auto index = [](int32_t i, uint32_t size) {
    const int32_t n = int32_t(size);
    if (kWrap) {
      i %= n;
      if (i < 0) i += n;
      return uint32_t(i);
    }
    return uint32_t(i < 0 ? 0 : i >= n ? n - 1 : i);
  };
  // Texel (x, y, z) is at ((z h + y) w + x) * 4: a row's start once for
  // its two texels.
  auto rowOf = [&](uint32_t y, uint32_t z) { return t.texels + (uint64_t(z) * t.h + y) * t.w * 4; };
  const float fx = uvw[0] * float(t.w), fy = uvw[1] * float(t.h), fz = uvw[2] * float(t.d);
  if (!kLinear) {
    const uint32_t x = index(FloorInt(fx), t.w);
    std::memcpy(out, rowOf(index(FloorInt(fy), t.h), index(FloorInt(fz), t.d)) + uint64_t(x) * 4, 4 * sizeof(float));
    return;
  }
  const float sx = fx - 0.5f, sy = fy - 0.5f, sz = fz - 0.5f;
  const int32_t x0 = FloorInt(sx), y0 = FloorInt(sy), z0 = FloorInt(sz);
  const float tx = sx - float(x0), ty = sy - float(y0), tz = sz - float(z0);
  const uint32_t xa = index(x0, t.w) * 4, xb = index(x0 + 1, t.w) * 4, ya = index(y0, t.h), yb = index(y0 + 1, t.h);
#if defined(__SSE2__)
  // Both slices' bilinear sums and their blend on four lanes, each lane the
  // scalar products and sums below.
  const __m128 ux = _mm_set1_ps(1 - tx), vx = _mm_set1_ps(tx), uy = _mm_set1_ps(1 - ty), vy = _mm_set1_ps(ty);
  __m128 ab[2];
  for (uint32_t s = 0; s < 2; ++s) {
    const uint32_t z = index(z0 + int32_t(s), t.d);
    const float *a = rowOf(ya, z), *b = rowOf(yb, z);
    const __m128 top = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(a + xa), ux), _mm_mul_ps(_mm_loadu_ps(a + xb), vx));
    const __m128 bottom = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(b + xa), ux), _mm_mul_ps(_mm_loadu_ps(b + xb), vx));
    ab[s] = _mm_add_ps(_mm_mul_ps(top, uy), _mm_mul_ps(bottom, vy));
  }
  _mm_storeu_ps(out, _mm_add_ps(_mm_mul_ps(ab[0], _mm_set1_ps(1.0f - tz)), _mm_mul_ps(ab[1], _mm_set1_ps(tz))));
#else
  float ab[2][4];
  for (uint32_t s = 0; s < 2; ++s) {
    const uint32_t z = index(z0 + int32_t(s), t.d);
    const float *a = rowOf(ya, z), *b = rowOf(yb, z);
    const float* c[4] = {a + xa, a + xb, b + xa, b + xb};
    for (int k = 0; k < 4; ++k)
      ab[s][k] = (c[0][k] * (1 - tx) + c[1][k] * tx) * (1 - ty) + (c[2][k] * (1 - tx) + c[3][k] * tx) * ty;
  }
  for (int k = 0; k < 4; ++k) out[k] = ab[0][k] * (1.0f - tz) + ab[1][k] * tz;
#endif
}
template <bool kLinear, bool kWrap>
void RasterSampleVolumeTableRow(const RasterVolumeTable& table, const float* uvw, uint32_t count, float* out) {
  const VolumeTableView t{table.texels.data(), table.w, table.h, table.d};
  for (uint32_t i = 0; i < count; ++i) RasterSampleVolumeTableOf<kLinear, kWrap>(t, uvw + 3 * i, out + 4 * i);
}
}  // namespace

void RasterEnv::SampleVolume(uint32_t slot, uint32_t sampler, const float uvw[3], float out[4]) const {
  SampleVolumeRow(slot, sampler, uvw, 1, out);
}

void RasterEnv::SampleVolumeRow(uint32_t slot, uint32_t sampler, const float* uvw, uint32_t count, float* out) const {
  const RasterVolumeTable* table = bindings && sampler < kSamplerSlots ? bindings->Volume(slot) : nullptr;
  if (table && table->ready) {
    const RasterSamplerInfo& si = bindings->samplers[sampler];
    const bool linear = (si.filter & 0x04) != 0;
    if (linear && !si.wrap) return RasterSampleVolumeTableRow<true, false>(*table, uvw, count, out);
    if (linear) return RasterSampleVolumeTableRow<true, true>(*table, uvw, count, out);
    if (!si.wrap) return RasterSampleVolumeTableRow<false, false>(*table, uvw, count, out);
    return RasterSampleVolumeTableRow<false, true>(*table, uvw, count, out);
  }
  RasterVolume vol;
  if (!RasterResolveVolume(*this, slot, sampler, &vol)) {
    std::memset(out, 0, sizeof(float) * 4 * count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) RasterSampleVolumeAt(vol, uvw + 3 * i, out + 4 * i);
}

namespace {
void RasterSample(const RasterViewInfo* info, const RasterSamplerInfo* si, float u, float v, float dudx, float dvdx,
                  float dudy, float dvdy, float out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  if (!info->levelCount) return;
  const uint32_t filter = si->filter;
  const bool wrap = si->wrap;
  if (dudx == 0.0f && dvdx == 0.0f && dudy == 0.0f && dvdy == 0.0f) {
    // No footprint: mip 0 by the magnification filter, as the general
    // path below picks it (lod 0, no blend with the next mip).
    SampleLevel(info->levels[0], info->format, info->srgb, (filter & 0x44) != 0, wrap, u, v, out);
    return;
  }
  const uint32_t mips = info->mips;
  auto level = [&](uint32_t m) -> const Level& {
    return info->levels[m < info->levelCount ? m : info->levelCount - 1];
  };
  const Level& top = info->levels[0];
  const float fx = MaxOf(std::fabs(dudx) * float(top.w), std::fabs(dvdx) * float(top.h));
  const float fy = MaxOf(std::fabs(dudy) * float(top.w), std::fabs(dvdy) * float(top.h));
  const float footprint = MaxOf(fx, fy);
  float lod = footprint > 1.0f ? std::log2(footprint) : 0.0f;
  if (lod > float(mips - 1)) lod = float(mips - 1);
  const bool srgb = info->srgb;
  const uint32_t format = info->format;
  const bool linear = (filter & 0x40) || (footprint > 1.0f ? (filter & 0x10) : (filter & 0x04));
  if (!(filter & 0x01) && !(filter & 0x40)) {
    const uint32_t m = uint32_t(lod + 0.5f);
    SampleLevel(level(m), format, srgb, linear, wrap, u, v, out);
    return;
  }
  const uint32_t m0 = uint32_t(lod);
  const float t = lod - float(m0);
  SampleLevel(level(m0), format, srgb, linear, wrap, u, v, out);
  if (t > 0.0f && m0 + 1 < mips) {
    float b[4];
    SampleLevel(level(m0 + 1), format, srgb, linear, wrap, u, v, b);
    for (int k = 0; k < 4; ++k) out[k] = out[k] * (1 - t) + b[k] * t;
  }
}
}  // namespace

namespace {
// SampleLevelInline over a row for a level with nothing waiting for a
// clear, clamped (kWrap false) and of one 8-bit layout (kBytes8, 0 for
// none): the level copied into a local with those fields constant, so the
// loop tests neither; the filter by its own loop.
template <bool kWrap, uint32_t kBytes8>
void SampleRowOf(const Level& level, uint32_t format, bool srgb, bool linear, const float* u, const float* v,
                 uint32_t count, float* out) {
  Level l = level;
  l.clears = nullptr;
  l.bytes8 = kBytes8;
  if (linear && l.h == 1) {
    // A level one texel high (a ramp's): SampleLevelInline's four reads
    // are two, its lower texels the upper ones (both rows are row 0 by the
    // clamp or the wrap), and its weights the same.
    const float w = float(l.w);
    for (uint32_t i = 0; i < count; ++i) {
      const float sx = u[i] * w - 0.5f, sy = v[i] * 1.0f - 0.5f;
      const int32_t x0 = FloorInt(sx), y0 = FloorInt(sy);
      const float tx = sx - float(x0), ty = sy - float(y0);
      if (kBytes8 && tx == 0.0f && ty == 0.0f) {
        Fetch(l, format, srgb, x0, y0, kWrap, out + 4 * i);
        continue;
      }
      float c[4][4];
      Fetch(l, format, srgb, x0, y0, kWrap, c[0]);
      Fetch(l, format, srgb, x0 + 1, y0, kWrap, c[1]);
      std::memcpy(c[2], c[0], sizeof c[0]);
      std::memcpy(c[3], c[1], sizeof c[1]);
      BilinearWeigh(c, tx, ty, out + 4 * i);
    }
    return;
  }
  if (linear)
    for (uint32_t i = 0; i < count; ++i) SampleLevelInline(l, format, srgb, true, kWrap, u[i], v[i], out + 4 * i);
  else
    for (uint32_t i = 0; i < count; ++i) SampleLevelInline(l, format, srgb, false, kWrap, u[i], v[i], out + 4 * i);
}
}  // namespace

void RasterEnv::SampleRow(uint32_t slot, uint32_t sampler, const float* u, const float* v, uint32_t count,
                          float* out) const {
  if (!bindings || sampler >= kSamplerSlots) {
    for (uint32_t i = 0; i < count; ++i) Sample(slot, sampler, u[i], v[i], 0, 0, 0, 0, out + 4 * i);
    return;
  }
  const RasterViewInfo& info = bindings->View(slot);
  if (!info.levelCount) {
    std::memset(out, 0, sizeof(float) * 4 * count);
    return;
  }
  // RasterSample's path without a footprint.
  const RasterSamplerInfo& si = bindings->samplers[sampler];
  const bool linear = (si.filter & 0x44) != 0;
  const Level& level = info.levels[0];
  const uint32_t format = info.format;
  const bool srgb = info.srgb, wrap = si.wrap;
  // (A level one texel high never has its four texels inside: it takes
  // the row loops below.)
  if (linear && !srgb && !level.bytes8 && !level.clears && level.read && level.quad && level.h > 1) {
    // The wide formats' bilinear samples (the copies', the blurs', the tone
    // map's): SampleLevelInline's arithmetic, its four texels read by the
    // quad reader wherever they lie inside and all read; any other sample
    // takes the whole path.
#if defined(__x86_64__)
    // The half-float formats' samples straight through their texels in
    // registers, the few at the edges through the whole path.
    using HalvesRow = uint32_t (*)(const uint8_t*, uint32_t, uint32_t, uint32_t, const float*, const float*, uint32_t,
                                   float*, uint32_t*);
    HalvesRow halves = nullptr;
    if (level.quad == QuadRgba16Float_F16c) halves = BilinearHalvesRow_F16c<Rgba16FloatTexels4_F16c>;
    else if (level.quad == QuadR11G11B10Float_F16c) halves = BilinearHalvesRow_F16c<R11G11B10Texels4_F16c>;
    if (halves) {
      uint32_t edge[kRasterRowMax];
      for (uint32_t first = 0; first < count; first += kRasterRowMax) {
        const uint32_t n = count - first < kRasterRowMax ? count - first : kRasterRowMax;
        const uint32_t edges = halves(level.mem, level.w, level.h, level.pitch, u + first, v + first, n,
                                      out + 4 * first, edge);
        for (uint32_t e = 0; e < edges; ++e) {
          const uint32_t i = first + edge[e];
          SampleLevelInline(level, format, srgb, linear, wrap, u[i], v[i], out + 4 * i);
        }
      }
      return;
    }
#endif
    const float w = float(level.w), h = float(level.h);
    for (uint32_t i = 0; i < count; ++i) {
      const float sx = u[i] * w - 0.5f, sy = v[i] * h - 0.5f;
      const int32_t x0 = FloorInt(sx), y0 = FloorInt(sy);
      float c[4][4];
      bool ok[4];
      if (x0 >= 0 && y0 >= 0 && int64_t(x0) + 1 < int64_t(level.w) && int64_t(y0) + 1 < int64_t(level.h)) {
        level.quad(level.mem, format, level.pitch, uint32_t(x0), uint32_t(y0), c, ok);
        if (ok[0] && ok[1] && ok[2] && ok[3]) {
          const float tx = sx - float(x0), ty = sy - float(y0);
          BilinearWeigh(c, tx, ty, out + 4 * i);
          continue;
        }
      }
      SampleLevelInline(level, format, srgb, linear, wrap, u[i], v[i], out + 4 * i);
    }
    return;
  }
  // The row's loop with the sample inlined, its view and sampler fixed:
  // the filter, the address mode, whether a clear waits and the 8-bit
  // layout made constants of the loop for the common cases.
  if (!wrap && !level.clears) {
    if (level.bytes8 == 1) return SampleRowOf<false, 1>(level, format, srgb, linear, u, v, count, out);
    if (level.bytes8 == 0) return SampleRowOf<false, 0>(level, format, srgb, linear, u, v, count, out);
  }
  for (uint32_t i = 0; i < count; ++i) SampleLevelInline(level, format, srgb, linear, wrap, u[i], v[i], out + 4 * i);
}

void RasterEnv::Sample(uint32_t slot, uint32_t sampler, float u, float v, float dudx, float dvdx, float dudy,
                       float dvdy, float out[4]) const {
  if (bindings && sampler < kSamplerSlots)
    return RasterSample(&bindings->View(slot), &bindings->samplers[sampler], u, v, dudx, dvdx, dudy, dvdy, out);
  RasterViewInfo local;
  RasterSamplerInfo localSampler;
  const RasterViewInfo* info = &local;
  const RasterSamplerInfo* si = &localSampler;
  if (bindings) info = &bindings->View(slot);
  else RasterResolveBound(context, slot, &local);
  if (bindings && sampler < kSamplerSlots) si = &bindings->samplers[sampler];
  else RasterResolveSampler(Raster::Sampler(context, sampler), &localSampler);
  RasterSample(info, si, u, v, dudx, dvdx, dudy, dvdy, out);
}

namespace {
struct Target {
  uint8_t* mem = nullptr;
  RasterClears* clears = nullptr;  // written out where a draw may write
  uint32_t w = 0, h = 0, pitch = 0, format = 0;
  bool srgb = false, bgra = false;
  uint32_t wideBytes = 0;  // bytes per texel of a wide format, 0 for 8-bit colour
};
struct DepthBuf {
  uint8_t* mem = nullptr;
  RasterClears* clears = nullptr;
  uint32_t w = 0, h = 0, pitch = 0, stride = 0;
  bool unorm16 = false;  // 16-bit unorm depth, else 32-bit float
};

float RasterDepth_Load(const DepthBuf& d, const uint8_t* at) {
  return d.unorm16 ? float(RasterRead16(at)) / 65535.0f : RasterReadFloat(at);
}
void RasterDepth_Store(const DepthBuf& d, uint8_t* at, float z) {
  if (!d.unorm16) {
    std::memcpy(at, &z, 4);
    return;
  }
  const uint32_t v = uint32_t(std::nearbyint((z < 0 ? 0 : z > 1 ? 1 : z) * 65535.0f));
  at[0] = uint8_t(v), at[1] = uint8_t(v >> 8);
}
struct SetupMore;
struct Pipeline {
  RasterEnv env;
  RasterPixelProgram ps;
  RasterRowProgram row;  // the pixel program's row form, or null
  RasterRowReads rowReads;  // what the row form reads of its pixels
  // A wide pixel program's draw: its pixels are RasterWidePixels, their
  // further varyings set up per triangle in more[triangle's more].
  bool wide;
  const SetupMore* more;
  Target targets[kRasterTargets];
  uint32_t targetCount;  // bound colour targets the rasteriser can write (the first ones)
  DepthBuf depth;
  DepthStencilDesc depthDesc;
  bool depthOn;  // the depth test runs
  // The stencil test runs: a 32-bit depth and 8-bit stencil target (its
  // stencil byte follows the depth's four) under a state that enables it.
  bool stencilOn;
  uint8_t stencilRef;
  BlendTargetDesc blend[kRasterTargets];
  int32_t clip[4];  // left, top, right, bottom (exclusive)
  // Depth bias: the constant (in units of the depth format's resolution),
  // the slope factor and the clamp (0: none).
  float biasUnits, biasSlope, biasClamp;
  float zMin, zMax;  // the viewport's depth range, which depth is clamped to
};

// Writes out the waiting clears of the draw's targets over the texels
// [x0, x1) x [y0, y1), before the draw writes or blends there.
void SettleTargets(const Pipeline& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  for (uint32_t k = 0; k < p.targetCount; ++k)
    if (p.targets[k].mem && p.targets[k].clears) p.targets[k].clears->Settle(x0, y0, x1, y1);
  if ((p.depthOn || p.stencilOn) && p.depth.clears) p.depth.clears->Settle(x0, y0, x1, y1);
}

// The blend rows over a source and a destination colour.
void RasterBlend(const BlendTargetDesc& b, const float c[4], const float d[4], float o[4]) {
  if (b.enable && b.src == 2 && b.dest == 2 && b.op == 1 && b.srcAlpha == 2 && b.destAlpha == 2 && b.opAlpha == 1) {
    // The lights' sum: c * 1 + d * 1 is c + d, bit for bit.
    for (int k = 0; k < 4; ++k) o[k] = c[k] + d[k];
    return;
  }
  int first = 0;
  if (b.enable && b.src == 5 && b.dest == 6 && b.op == 1) {
    // Over: c * a + d * (1 - a), as the factors' rows give it.
    const float a = c[3], rest = 1.0f - c[3];
    for (int k = 0; k < 3; ++k) o[k] = c[k] * a + d[k] * rest;
    first = 3;
  }
  for (int k = first; k < 4; ++k) {
    if (!b.enable) {
      o[k] = c[k];
      continue;
    }
    const bool a = k == 3;
    const float sf = BlendFactor(a ? b.srcAlpha : b.src, c, d, k);
    const float df = BlendFactor(a ? b.destAlpha : b.dest, c, d, k);
    o[k] = BlendOp(a ? b.opAlpha : b.op, c[k], d[k], sf, df);
  }
}

// A wide target: read, blend and mask in floats, then pack.
void ShadeWidePixel(const Target& t, const BlendTargetDesc& blend, const float c[4], int32_t x, int32_t y) {
  uint8_t* at = t.mem + uint64_t(y) * t.pitch + uint64_t(x) * t.wideBytes;
  const uint8_t mask = blend.writeMask;
  if (!blend.enable && (mask & 15) == 15) {
    if (t.format == kFmtR16G16B16A16Float) RasterStoreHalves4(c, at);
    else if (t.format == kFmtR11G11B10Float) RasterPackSmallFloats(c, at);
    else RasterPackTexel(t.format, c, at);
    return;
  }
  float d[4];
  if (!Texel(t.mem, t.format, t.pitch, uint32_t(x), uint32_t(y), d)) return;
  float o[4];
  RasterBlend(blend, c, d, o);
  for (int k = 0; k < 4; ++k)
    if (!(mask & (1u << k))) o[k] = d[k];
  RasterPackTexel(t.format, o, at);
}

// The blends of the lights and the screen passes on a float target, each
// channel as RasterBlend computes it with the factors known: source times
// Src plus destination times Dest.
template <uint32_t Src, uint32_t Dest>
[[gnu::always_inline]] inline float BlendAdd(const float c[4], const float d[4], int k) {
  return c[k] * BlendFactor(Src, c, d, k) + d[k] * BlendFactor(Dest, c, d, k);
}
// A row of an R11G11B10 or RGBA16 float target under a blend that adds
// (op 1 on every channel, all four written): each kept pixel read, blended
// and packed as ShadeWidePixel does it, the factors resolved once for the
// row. False for another target or blend (ShadeWidePixel's then).
#if defined(__x86_64__)
// BlendWideRowOf's R11G11B10 row with the processor's half conversion: the
// texel's read and the pack inline in the row's loop, each as the reader
// and RasterPackSmallFloats give them.
template <uint32_t Src, uint32_t Dest>
__attribute__((target("f16c"))) void BlendSmallFloatRowOf_F16c(const Target& t, const float* c, uint32_t stride,
                                                                const int32_t* xs, const bool* keep, uint32_t count,
                                                                int32_t y) {
  uint8_t* row = t.mem + uint64_t(y) * t.pitch;
  for (uint32_t i = 0; i < count; ++i) {
    if (!keep[i]) continue;
    const float* s = c + i * stride;
    float d[4], o[4];
    TexelR11G11B10Float_F16c(t.mem, t.format, t.pitch, uint32_t(xs[i]), uint32_t(y), d);
    for (int k = 0; k < 3; ++k) o[k] = BlendAdd<Src, Dest>(s, d, k);
    o[3] = 0.0f;  // R11G11B10 keeps no alpha
    RasterPackSmallFloats_F16c(o, row + uint64_t(xs[i]) * 4);
  }
}
#endif
template <uint32_t Src, uint32_t Dest, bool Rgba16>
void BlendWideRowOf(const Target& t, const BlendTargetDesc& blend, const float* c, uint32_t stride, const int32_t* xs,
                    const bool* keep, uint32_t count, int32_t y) {
  const TexelReader read = ReaderOf(t.format);
#if defined(__x86_64__)
  if (!Rgba16 && read == TexelR11G11B10Float_F16c)
    return BlendSmallFloatRowOf_F16c<Src, Dest>(t, c, stride, xs, keep, count, y);
#endif
  uint8_t* row = t.mem + uint64_t(y) * t.pitch;
  for (uint32_t i = 0; i < count; ++i) {
    if (!keep[i]) continue;
    const float* s = c + i * stride;
    float d[4], o[4];
    read(t.mem, t.format, t.pitch, uint32_t(xs[i]), uint32_t(y), d);
    for (int k = 0; k < 3; ++k) o[k] = BlendAdd<Src, Dest>(s, d, k);
    if (Rgba16) {
      // The alpha's own factors.
      o[3] = s[3] * BlendFactor(blend.srcAlpha, s, d, 3) + d[3] * BlendFactor(blend.destAlpha, s, d, 3);
      RasterStoreHalves4(o, row + uint64_t(xs[i]) * 8);
    } else {
      o[3] = 0.0f;  // R11G11B10 keeps no alpha
      RasterPackSmallFloats(o, row + uint64_t(xs[i]) * 4);
    }
  }
}
template <bool Rgba16>
bool BlendWideRowFor(const Target& t, const BlendTargetDesc& blend, const float* c, uint32_t stride, const int32_t* xs,
                     const bool* keep, uint32_t count, int32_t y) {
  const uint32_t pair = blend.src << 8 | blend.dest;
  switch (pair) {
    case 5u << 8 | 2u: BlendWideRowOf<5, 2, Rgba16>(t, blend, c, stride, xs, keep, count, y); return true;
    case 2u << 8 | 2u: BlendWideRowOf<2, 2, Rgba16>(t, blend, c, stride, xs, keep, count, y); return true;
    case 9u << 8 | 1u: BlendWideRowOf<9, 1, Rgba16>(t, blend, c, stride, xs, keep, count, y); return true;
    case 5u << 8 | 6u: BlendWideRowOf<5, 6, Rgba16>(t, blend, c, stride, xs, keep, count, y); return true;
    default: return false;
  }
}
bool BlendWideRow(const Target& t, const BlendTargetDesc& blend, const float* c, uint32_t stride, const int32_t* xs,
                  const bool* keep, uint32_t count, int32_t y) {
  if (!blend.enable || (blend.writeMask & 15) != 15 || blend.op != 1 || blend.opAlpha != 1) return false;
  if (t.format == kFmtR11G11B10Float) return BlendWideRowFor<false>(t, blend, c, stride, xs, keep, count, y);
  if (t.format == kFmtR16G16B16A16Float) return BlendWideRowFor<true>(t, blend, c, stride, xs, keep, count, y);
  return false;
}

// An opaque write of an 8-bit colour target: it need not read the target.
[[gnu::always_inline]] inline void StoreColour8(const Target& t, const float c[4], uint8_t* at) {
#if defined(__SSE2__)
  if (!t.srgb) {
    // To8 on four lanes: clamp (a NaN passes, as Clamp01 lets it), scale,
    // truncate; a NaN's integer packs to 0 as its byte does.
    __m128 v = _mm_max_ps(_mm_setzero_ps(), _mm_min_ps(_mm_set1_ps(1.0f), _mm_loadu_ps(c)));
    if (t.bgra) v = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2));
    const __m128i i = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    const __m128i b = _mm_packus_epi16(_mm_packs_epi32(i, i), _mm_setzero_si128());
    const int32_t word = _mm_cvtsi128_si32(b);
    std::memcpy(at, &word, 4);
    return;
  }
  {
    // EncodeSrgb8's indices on four lanes (a NaN clamps to 0: maxps gives
    // its second operand then), the alpha To8 as above.
    const __m128 in = _mm_loadu_ps(c);
    const __m128 v = _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(in, _mm_setzero_ps()));
    alignas(16) int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index),
                    _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(4096.0f)), _mm_set1_ps(0.5f))));
    const uint8_t* encode = Tables().encode;
    const int ri = t.bgra ? 2 : 0, bi = t.bgra ? 0 : 2;
    at[ri] = encode[index[0]], at[1] = encode[index[1]], at[bi] = encode[index[2]];
    at[3] = To8(c[3]);
    return;
  }
#else
  const int ri = t.bgra ? 2 : 0, bi = t.bgra ? 0 : 2;
  for (int k = 0; k < 3; ++k) at[k == 0 ? ri : k == 1 ? 1 : bi] = t.srgb ? EncodeSrgb8(c[k]) : To8(c[k]);
  at[3] = To8(c[3]);
#endif
}

void ShadeColour8(const Target& t, const BlendTargetDesc& blend, const float c[4], int32_t x, int32_t y) {
  uint8_t* at = t.mem + uint64_t(y) * t.pitch + uint64_t(x) * 4;
  const int ri = t.bgra ? 2 : 0, bi = t.bgra ? 0 : 2;
  if (!blend.enable && blend.writeMask == 15) {
    StoreColour8(t, c, at);
    return;
  }
  float d[4];
  d[0] = at[ri] / 255.0f, d[1] = at[1] / 255.0f, d[2] = at[bi] / 255.0f, d[3] = at[3] / 255.0f;
  if (t.srgb)
    for (int k = 0; k < 3; ++k) d[k] = Tables().decode[at[k == 0 ? ri : k == 1 ? 1 : bi]];
  float o[4];
  RasterBlend(blend, c, d, o);
  const uint8_t mask = blend.writeMask;
  uint8_t enc[4];
  for (int k = 0; k < 3; ++k) enc[k] = t.srgb ? EncodeSrgb8(o[k]) : To8(o[k]);
  enc[3] = To8(o[3]);
  if (mask & 1) at[ri] = enc[0];
  if (mask & 2) at[1] = enc[1];
  if (mask & 4) at[bi] = enc[2];
  if (mask & 8) at[3] = enc[3];
}

// ShadeColour8 over a row under a blend that adds (op 1 on every channel,
// all four written), the factors resolved once for the row.
template <uint32_t Src, uint32_t Dest>
void BlendColour8RowOf(const Target& t, const BlendTargetDesc& blend, const float* c, uint32_t stride,
                       const int32_t* xs, const bool* keep, uint32_t count, int32_t y) {
  const int ri = t.bgra ? 2 : 0, bi = t.bgra ? 0 : 2;
  uint8_t* row = t.mem + uint64_t(y) * t.pitch;
  const float* decode = Tables().decode;
  for (uint32_t i = 0; i < count; ++i) {
    if (!keep[i]) continue;
    uint8_t* at = row + uint64_t(xs[i]) * 4;
    const float* s = c + i * stride;
    float d[4];
    if (t.srgb) d[0] = decode[at[ri]], d[1] = decode[at[1]], d[2] = decode[at[bi]];
    else d[0] = at[ri] / 255.0f, d[1] = at[1] / 255.0f, d[2] = at[bi] / 255.0f;
    d[3] = at[3] / 255.0f;
    float o[4];
    for (int k = 0; k < 3; ++k) o[k] = BlendAdd<Src, Dest>(s, d, k);
    o[3] = s[3] * BlendFactor(blend.srcAlpha, s, d, 3) + d[3] * BlendFactor(blend.destAlpha, s, d, 3);
    if (t.srgb) at[ri] = EncodeSrgb8(o[0]), at[1] = EncodeSrgb8(o[1]), at[bi] = EncodeSrgb8(o[2]);
    else at[ri] = To8(o[0]), at[1] = To8(o[1]), at[bi] = To8(o[2]);
    at[3] = To8(o[3]);
  }
}
bool BlendColour8Row(const Target& t, const BlendTargetDesc& blend, const float* c, uint32_t stride, const int32_t* xs,
                     const bool* keep, uint32_t count, int32_t y) {
  if (!blend.enable || blend.writeMask != 15 || blend.op != 1 || blend.opAlpha != 1) return false;
  switch (blend.src << 8 | blend.dest) {
    case 5u << 8 | 6u: BlendColour8RowOf<5, 6>(t, blend, c, stride, xs, keep, count, y); return true;
    case 5u << 8 | 2u: BlendColour8RowOf<5, 2>(t, blend, c, stride, xs, keep, count, y); return true;
    case 2u << 8 | 2u: BlendColour8RowOf<2, 2>(t, blend, c, stride, xs, keep, count, y); return true;
    default: return false;
  }
}

// The stencil comparison of the reference against the stored value, both
// through the read mask (1 never .. 8 always).
[[gnu::always_inline]] inline bool StencilPass(uint32_t func, uint8_t ref, uint8_t stored) {
  switch (func) {
    case 1: return false;
    case 2: return ref < stored;
    case 3: return ref == stored;
    case 4: return ref <= stored;
    case 5: return ref > stored;
    case 6: return ref != stored;
    case 7: return ref >= stored;
    default: return true;
  }
}
// Applies a stencil operation (1 keep, 2 zero, 3 replace, 4 and 5 add and
// take one saturating, 6 invert, 7 and 8 add and take one wrapping) through
// the write mask.
[[gnu::always_inline]] inline void StencilApplyWith(uint8_t ref, uint8_t mask, uint8_t* at, uint32_t op) {
  const uint8_t old = at[4];
  uint8_t v = old;
  switch (op) {
    case 2: v = 0; break;
    case 3: v = ref; break;
    case 4: v = old == 255 ? 255 : uint8_t(old + 1); break;
    case 5: v = old == 0 ? 0 : uint8_t(old - 1); break;
    case 6: v = uint8_t(~old); break;
    case 7: v = uint8_t(old + 1); break;
    case 8: v = uint8_t(old - 1); break;
    default: return;
  }
  at[4] = uint8_t((old & ~mask) | (v & mask));
}
void StencilApply(const Pipeline& p, uint8_t* at, uint32_t op) {
  const uint8_t old = at[4];
  uint8_t v = old;
  switch (op) {
    case 2: v = 0; break;
    case 3: v = p.stencilRef; break;
    case 4: v = old == 255 ? 255 : uint8_t(old + 1); break;
    case 5: v = old == 0 ? 0 : uint8_t(old - 1); break;
    case 6: v = uint8_t(~old); break;
    case 7: v = uint8_t(old + 1); break;
    case 8: v = uint8_t(old - 1); break;
    default: return;
  }
  const uint8_t mask = p.depthDesc.stencilWriteMask;
  at[4] = uint8_t((old & ~mask) | (v & mask));
}

// The stencil and depth tests of a pixel before its program runs: false
// when it stops there (the tests' operations applied). `stored` is its
// depth and stencil texel (null without either test), `face` the stencil
// face in use (null without the stencil test).
bool PixelTests(const Pipeline& p, const RasterPixel& px, int32_t x, int32_t y, bool front, uint8_t** storedOut,
                const StencilFaceDesc** faceOut) {
  uint8_t* stored = nullptr;
  if (p.depthOn || p.stencilOn) stored = p.depth.mem + uint64_t(y) * p.depth.pitch + uint64_t(x) * p.depth.stride;
  const StencilFaceDesc* face = nullptr;
  *storedOut = stored;
  *faceOut = nullptr;
  if (p.stencilOn) {
    face = front ? &p.depthDesc.front : &p.depthDesc.back;
    const uint8_t mask = p.depthDesc.stencilReadMask;
    if (!StencilPass(face->func, uint8_t(p.stencilRef & mask), uint8_t(stored[4] & mask))) {
      StencilApply(p, stored, face->failOp);
      return false;
    }
  }
  if (p.depthOn && !DepthPass(p.depthDesc.depthFunc, px.z, RasterDepth_Load(p.depth, stored))) {
    if (face) StencilApply(p, stored, face->depthFailOp);
    return false;
  }
  *faceOut = face;
  return true;
}

// What a kept pixel writes: depth, the stencil's pass operation and one
// colour per bound target.
void PixelWrites(const Pipeline& p, float z, uint8_t* stored, const StencilFaceDesc* face, const float* c, int32_t x,
                 int32_t y) {
  if (p.depthOn && p.depthDesc.depthWriteMask) RasterDepth_Store(p.depth, stored, z);
  if (face) StencilApply(p, stored, face->passOp);
  for (uint32_t k = 0; k < p.targetCount; ++k) {
    const Target& t = p.targets[k];
    if (!t.mem) continue;
    if (t.wideBytes) ShadeWidePixel(t, p.blend[k], c + 4 * k, x, y);
    else ShadeColour8(t, p.blend[k], c + 4 * k, x, y);
  }
}

// One pixel in the device's order: the stencil test, the depth test, the
// program (a discard changes nothing), then the depth, stencil and colour
// writes. `front` picks the stencil face.
void ShadePixel(const Pipeline& p, RasterPixel& px, int32_t x, int32_t y, bool front) {
  uint8_t* stored;
  const StencilFaceDesc* face;
  if (!PixelTests(p, px, x, y, front, &stored, &face)) return;
  if (!p.ps) {
    // Depth and stencil only.
    if (p.depthOn && p.depthDesc.depthWriteMask) RasterDepth_Store(p.depth, stored, px.z);
    if (face) StencilApply(p, stored, face->passOp);
    return;
  }
  // One colour per bound target; a program that writes only the first
  // leaves the others at opaque black.
  float c[4 * kRasterTargets];
  for (uint32_t k = 0; k < kRasterTargets; ++k) c[4 * k] = c[4 * k + 1] = c[4 * k + 2] = 0.0f, c[4 * k + 3] = 1.0f;
  if (!p.ps(p.env, px, c)) return;
  PixelWrites(p, px.z, stored, face, c, x, y);
}

// The pixels of one row of a triangle that passed their tests, waiting for
// the row program: each pixel's tests ran before any of the row's programs
// and writes, which the row's distinct pixels cannot tell apart from the
// one-by-one order.
struct RowBatch {
  static constexpr uint32_t kMax = kRasterRowMax;
  RasterPixel px[kMax];
  int32_t x[kMax];
  uint8_t* stored[kMax];
  const StencilFaceDesc* face[kMax];
  float out[kMax * 4 * kRasterTargets];
  bool keep[kMax];
  uint32_t count = 0;
};

void FlushRow(const Pipeline& p, RowBatch& b, int32_t y) {
  // The row's count and the targets' records are read once into locals:
  // the stores of 8-bit texels may alias anything, which would have them
  // read again for every pixel.
  const uint32_t n = b.count;
  if (!n) return;
  bool* const keep = b.keep;
  const int32_t* const xs = b.x;
  // Opaque black in the colours of the bound targets (the others are not
  // written out, whatever the program leaves there).
  const uint32_t targets = p.targetCount;
  const uint32_t stride = 4 * kRasterTargets;
  for (uint32_t i = 0; i < n; ++i) {
    float* c = b.out + i * stride;
#if defined(__SSE2__)
    const __m128 black = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
    _mm_storeu_ps(c, black);  // the first always: unread without a target
    for (uint32_t k = 1; k < targets; ++k) _mm_storeu_ps(c + 4 * k, black);
#else
    for (uint32_t k = 0; k < targets; ++k) c[4 * k] = c[4 * k + 1] = c[4 * k + 2] = 0.0f, c[4 * k + 3] = 1.0f;
#endif
    keep[i] = true;
  }
  p.row(p.env, b.px, n, b.out, keep);
  // PixelWrites target by target: the row's pixels are distinct, so the
  // order of their writes does not show.
  if (p.depthOn && p.depthDesc.depthWriteMask)
    for (uint32_t i = 0; i < n; ++i)
      if (keep[i]) RasterDepth_Store(p.depth, b.stored[i], b.px[i].z);
  if (p.stencilOn)
    for (uint32_t i = 0; i < n; ++i)
      if (keep[i] && b.face[i]) StencilApply(p, b.stored[i], b.face[i]->passOp);
  for (uint32_t k = 0; k < targets; ++k) {
    const Target t = p.targets[k];
    if (!t.mem) continue;
    const BlendTargetDesc blend = p.blend[k];
    const float* c = b.out + 4 * k;
    const bool opaque = !blend.enable && (blend.writeMask & 15) == 15;
    uint8_t* const row = t.mem + uint64_t(y) * t.pitch;
    if (opaque && t.format == kFmtR16G16B16A16Float) {
      for (uint32_t i = 0; i < n; ++i)
        if (keep[i]) RasterStoreHalves4(c + i * stride, row + uint64_t(xs[i]) * 8);
    } else if (opaque && t.format == kFmtR11G11B10Float) {
      // ShadeWidePixel's opaque store of the format.
      for (uint32_t i = 0; i < n; ++i)
        if (keep[i]) RasterPackSmallFloats(c + i * stride, row + uint64_t(xs[i]) * 4);
    } else if (t.wideBytes) {
      if (!BlendWideRow(t, blend, c, stride, xs, keep, n, y))
        for (uint32_t i = 0; i < n; ++i)
          if (keep[i]) ShadeWidePixel(t, blend, c + i * stride, xs[i], y);
    } else if (!blend.enable && blend.writeMask == 15) {
      for (uint32_t i = 0; i < n; ++i)
        if (keep[i]) StoreColour8(t, c + i * stride, row + uint64_t(xs[i]) * 4);
    } else if (!BlendColour8Row(t, blend, c, stride, xs, keep, n, y)) {
      for (uint32_t i = 0; i < n; ++i)
        if (keep[i]) ShadeColour8(t, blend, c + i * stride, xs[i], y);
    }
  }
  b.count = 0;
}

// A row fill's depth and stencil tests: the draw's state and the
// triangle's stencil face copied out of the pipeline once, so that the
// stencil's byte stores (which may alias anything) do not have every field
// read again for each pixel. The tests are PixelTests' own.
struct RowTests {
  uint8_t* mem = nullptr;
  uint64_t pitch = 0, stride = 0;
  bool any = false;  // a depth or stencil test runs
  bool stencil = false, depth = false, unorm16 = false;
  uint32_t depthFunc = 0;
  uint8_t ref = 0, refMasked = 0, readMask = 0, writeMask = 0;
  StencilFaceDesc face{};
  const StencilFaceDesc* faceOf = nullptr;  // the pipeline's, for FlushRow's pass operation
  RowTests(const Pipeline& p, bool front) {
    stencil = p.stencilOn, depth = p.depthOn, any = stencil || depth;
    if (!any) return;
    mem = p.depth.mem, pitch = p.depth.pitch, stride = p.depth.stride, unorm16 = p.depth.unorm16;
    depthFunc = p.depthDesc.depthFunc;
    ref = p.stencilRef, readMask = p.depthDesc.stencilReadMask, writeMask = p.depthDesc.stencilWriteMask;
    refMasked = uint8_t(ref & readMask);
    if (stencil) faceOf = front ? &p.depthDesc.front : &p.depthDesc.back, face = *faceOf;
  }
};

// The depth and stencil tests of pixel (x, y) at depth z for the row's
// next slot (count): false when it fails them (its failing operation
// applied), else the slot's stored texel and face are set. The fill runs
// them before it computes the pixel's varyings, which a failed pixel never
// needs.
[[gnu::always_inline]] inline bool RowPixelTests(RowBatch* b, uint32_t count, int32_t x, int32_t y, float z,
                                                 const RowTests& rt) {
  // Without a depth or stencil test every pixel passes (the full-screen
  // passes): no texel to find, and FlushRow reads no stored texel or face.
  if (!rt.any) return true;
  uint8_t* stored = rt.mem + uint64_t(uint32_t(y)) * rt.pitch + uint64_t(uint32_t(x)) * rt.stride;
  const StencilFaceDesc* face = nullptr;
  if (rt.stencil) {
    if (!StencilPass(rt.face.func, rt.refMasked, uint8_t(stored[4] & rt.readMask))) {
      StencilApplyWith(rt.ref, rt.writeMask, stored, rt.face.failOp);
      return false;
    }
    face = rt.faceOf;
  }
  if (rt.depth && !DepthPass(rt.depthFunc, z, rt.unorm16 ? float(RasterRead16(stored)) / 65535.0f
                                                         : RasterReadFloat(stored))) {
    if (face) StencilApplyWith(rt.ref, rt.writeMask, stored, rt.face.depthFailOp);
    return false;
  }
  b->stored[count] = stored;
  b->face[count] = face;
  return true;
}

// The pixel just computed in b->px[count], its tests passed, joins the row
// for the row program. The fill keeps the row's count in a register
// (count) and hands it to the batch only to flush it.
[[gnu::always_inline]] inline void RowPixel(const Pipeline& p, RowBatch* b, uint32_t& count, int32_t x, int32_t y) {
  const uint32_t i = count;
  count = i + 1;
  b->x[i] = x;
  if (count == RowBatch::kMax) {
    b->count = count;
    FlushRow(p, *b, y);
    count = 0;
  }
}

struct Screen {
  float x, y, z;
  float rw;  // 1 / clip w
  const float* v;
  const float* more;  // a wide draw's further varyings, else null
};

// Edge function of (a, b) at p: positive inside a clockwise (y down) triangle.
float Edge(const Screen& a, const Screen& b, float px, float py) {
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}
bool TopLeft(const Screen& a, const Screen& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return (dy == 0.0f && dx > 0.0f) || dy < 0.0f;
}

// A triangle ready to fill: its screen vertices in clockwise order, the
// pixel box it covers and its varyings, perspective-correct unless every
// w is 1 (the 2D drawing), where they are plain screen-space planes.
struct SetupTriangle {
  Screen s[3];
  float inv;
  bool t0, t1, t2;
  bool perspective;
  bool front;  // front-facing (the stencil's face)
  int32_t x0, y0, x1, y1;
  float vw[3][kRasterVaryings];  // varyings over w, for the perspective case
  float ddx[kRasterVaryings], ddy[kRasterVaryings];  // the screen-space case
  float dpx[kRasterVaryings], dpy[kRasterVaryings];  // the varyings over w, per pixel (perspective)
  float dw[3][2];
  uint32_t more;  // a wide draw's: its further varyings in Pipeline::more
};
// A wide draw's further varyings of a triangle, over w (each w 1 for the
// screen-space planes), in the order of SetupTriangle::s.
struct SetupMore {
  float vw[3][kRasterMoreVaryings];
};

bool Setup(const Pipeline& p, Screen s0, Screen s1, Screen s2, uint32_t cull, bool frontCcw, SetupTriangle* t) {
  float area = Edge(s0, s1, s2.x, s2.y);
  if (area == 0.0f || !std::isfinite(area)) return false;
  const bool clockwise = area > 0.0f;
  const bool front = frontCcw ? !clockwise : clockwise;
  if ((cull == 3 && !front) || (cull == 2 && front)) return false;
  if (!clockwise) {
    const Screen tmp = s1;
    s1 = s2;
    s2 = tmp;
    area = -area;
  }
  const float minX = std::fmin(s0.x, std::fmin(s1.x, s2.x)), maxX = std::fmax(s0.x, std::fmax(s1.x, s2.x));
  const float minY = std::fmin(s0.y, std::fmin(s1.y, s2.y)), maxY = std::fmax(s0.y, std::fmax(s1.y, s2.y));
  // Clip the box in floats first: a vertex far off screen must not overflow the integers.
  t->x0 = int32_t(std::floor(std::fmax(minX, float(p.clip[0]))));
  t->y0 = int32_t(std::floor(std::fmax(minY, float(p.clip[1]))));
  t->x1 = int32_t(std::ceil(std::fmin(maxX, float(p.clip[2]))));
  t->y1 = int32_t(std::ceil(std::fmin(maxY, float(p.clip[3]))));
  if (t->x0 >= t->x1 || t->y0 >= t->y1) return false;
  t->s[0] = s0, t->s[1] = s1, t->s[2] = s2;
  t->front = front;
  t->t0 = TopLeft(s1, s2), t->t1 = TopLeft(s2, s0), t->t2 = TopLeft(s0, s1);
  t->inv = 1.0f / area;
  const float inv = t->inv;
  // Barycentric weights change by these per pixel; the varyings'
  // derivatives follow from them.
  const float dw[3][2] = {{-(s2.y - s1.y) * inv, (s2.x - s1.x) * inv},
                          {-(s0.y - s2.y) * inv, (s0.x - s2.x) * inv},
                          {-(s1.y - s0.y) * inv, (s1.x - s0.x) * inv}};
  std::memcpy(t->dw, dw, sizeof dw);
  t->perspective = !(s0.rw == 1.0f && s1.rw == 1.0f && s2.rw == 1.0f);
  if (p.biasUnits != 0.0f || p.biasSlope != 0.0f) {
    const float dzdx = dw[0][0] * s0.z + dw[1][0] * s1.z + dw[2][0] * s2.z;
    const float dzdy = dw[0][1] * s0.z + dw[1][1] * s1.z + dw[2][1] * s2.z;
    float bias = p.biasUnits + p.biasSlope * std::fmax(std::fabs(dzdx), std::fabs(dzdy));
    if (p.biasClamp > 0.0f && bias > p.biasClamp) bias = p.biasClamp;
    if (p.biasClamp < 0.0f && bias < p.biasClamp) bias = p.biasClamp;
    for (Screen& sc : t->s) sc.z += bias;
  }
  for (uint32_t k = 0; k < kRasterVaryings; ++k) {
    t->ddx[k] = dw[0][0] * s0.v[k] + dw[1][0] * s1.v[k] + dw[2][0] * s2.v[k];
    t->ddy[k] = dw[0][1] * s0.v[k] + dw[1][1] * s1.v[k] + dw[2][1] * s2.v[k];
    for (int i = 0; i < 3; ++i) t->vw[i][k] = t->s[i].v[k] * t->s[i].rw;
    t->dpx[k] = dw[0][0] * t->vw[0][k] + dw[1][0] * t->vw[1][k] + dw[2][0] * t->vw[2][k];
    t->dpy[k] = dw[0][1] * t->vw[0][k] + dw[1][1] * t->vw[1][k] + dw[2][1] * t->vw[2][k];
  }
  return true;
}

// The pixels [*first, *last) of a row (centre cy) that can be inside the
// edge (a, b): the edge function is linear in x, so its sign changes once;
// a pixel of margin on each side keeps rounding on the side of testing.
void EdgeSpan(const Screen& a, const Screen& b, float cy, int32_t* first, int32_t* last) {
  const float dy = b.y - a.y;
  const float c = (b.x - a.x) * (cy - a.y);
  if (dy == 0.0f) {
    if (c < 0.0f) *last = *first;
    return;
  }
  // e(x) = c - dy (x + 0.5 - a.x) >= 0
  const float cross = a.x + c / dy - 0.5f;
  if (!std::isfinite(cross)) return;
  if (dy > 0.0f) {
    const float lim = std::floor(cross) + 2.0f;
    if (lim < float(*last)) *last = lim < float(*first) ? *first : int32_t(lim);
  } else {
    const float lim = std::ceil(cross) - 1.0f;
    if (lim > float(*first)) *first = lim > float(*last) ? *last : int32_t(lim);
  }
}

// A set-up triangle's edge functions along the row of centre cy, the
// pixels' span cut to where they can be inside, tested one pixel or four
// at a time (each lane the scalar arithmetic; x + 0.5 + i is exact).
struct RowEdges {
  // Edge(a, b, cx, cy) = (b.x - a.x) (cy - a.y) - (b.y - a.y) (cx - a.x),
  // its first product the row's.
  // The vertices' x and the top-left flags are copied in: the fill's
  // stores into its pixels cannot alias them, so they stay in registers.
  RowEdges(const SetupTriangle& t, float cy) : x0(t.s[0].x), x1(t.s[1].x), x2(t.s[2].x), t0(t.t0), t1(t.t1), t2(t.t2) {
    const Screen &s0 = t.s[0], &s1 = t.s[1], &s2 = t.s[2];
    first = t.x0, last = t.x1;
    EdgeSpan(s1, s2, cy, &first, &last);
    EdgeSpan(s2, s0, cy, &first, &last);
    EdgeSpan(s0, s1, cy, &first, &last);
    r0 = (s2.x - s1.x) * (cy - s1.y), d0 = s2.y - s1.y;
    r1 = (s0.x - s2.x) * (cy - s2.y), d1 = s0.y - s2.y;
    r2 = (s1.x - s0.x) * (cy - s0.y), d2 = s1.y - s0.y;
  }
  // Pixel x's edge functions; false outside (below 0, or at 0 on an edge
  // that is not top or left).
  bool Inside(int32_t x, float e[3]) const {
    const float cx = float(x) + 0.5f;
    e[0] = r0 - d0 * (cx - x1), e[1] = r1 - d1 * (cx - x2), e[2] = r2 - d2 * (cx - x0);
    if (e[0] < 0.0f || e[1] < 0.0f || e[2] < 0.0f) return false;
    return !((e[0] == 0.0f && !t0) || (e[1] == 0.0f && !t1) || (e[2] == 0.0f && !t2));
  }
#if defined(__SSE2__)
  // The same for pixels x .. x + 3: a mask of those inside (a NaN passes,
  // as the scalar tests let it).
  __m128 Inside4(int32_t x, __m128 e[3]) const {
    const __m128 zero = _mm_setzero_ps();
    const __m128 cx = _mm_add_ps(_mm_set1_ps(float(x)), _mm_setr_ps(0.5f, 1.5f, 2.5f, 3.5f));
    e[0] = _mm_sub_ps(_mm_set1_ps(r0), _mm_mul_ps(_mm_set1_ps(d0), _mm_sub_ps(cx, _mm_set1_ps(x1))));
    e[1] = _mm_sub_ps(_mm_set1_ps(r1), _mm_mul_ps(_mm_set1_ps(d1), _mm_sub_ps(cx, _mm_set1_ps(x2))));
    e[2] = _mm_sub_ps(_mm_set1_ps(r2), _mm_mul_ps(_mm_set1_ps(d2), _mm_sub_ps(cx, _mm_set1_ps(x0))));
    auto inside = [&](__m128 v, bool topLeft) {
      const __m128 m = _mm_cmpnlt_ps(v, zero);
      return topLeft ? m : _mm_and_ps(m, _mm_cmpneq_ps(v, zero));
    };
    return _mm_and_ps(_mm_and_ps(inside(e[0], t0), inside(e[1], t1)), inside(e[2], t2));
  }
#endif
  float x0, x1, x2;
  bool t0, t1, t2;
  int32_t first, last;
  float r0, d0, r1, d1, r2, d2;
};

// A pixel's depth clamped to the viewport's range (a NaN kept).
inline float ClampDepth(const Pipeline& p, float z) { return z < p.zMin ? p.zMin : z > p.zMax ? p.zMax : z; }

// The band's batch for the row program: one per thread, whichever form of
// the fill runs (the rows of every form share it).
RowBatch& ThreadRowBatch() {
  static thread_local RowBatch batch;
  return batch;
}

// Fills the rows [y0, y1) of a set-up triangle, its pixels batched for the
// row program (kBatch) or shaded one by one, its varyings perspective-correct
// (kPerspective, the triangle's own flag) or screen-space planes: FillRows
// picks the form, so the pixel's loop tests neither. A row form that reads
// less of its pixels (kReads, see RasterRowReads) is given 0 for the rest
// (written once a slot of the batch), without their arithmetic.
template <bool kBatch, bool kPerspective, bool kWide = false, RasterRowReads kReads = kRasterRowReadsAll>
void FillRowsOf(const Pipeline& p, const SetupTriangle& t, int32_t y0, int32_t y1) {
  static_assert(!(kBatch && kWide), "a wide pixel program has no row form");
  const Screen &s0 = t.s[0], &s1 = t.s[1], &s2 = t.s[2];
  std::conditional_t<kWide, RasterWidePixel, RasterPixel> single{};
  const SetupMore* more = kWide ? &p.more[t.more] : nullptr;
  if (!kPerspective) {
    std::memcpy(single.ddx, t.ddx, sizeof single.ddx);
    std::memcpy(single.ddy, t.ddy, sizeof single.ddy);
  }
  const float dq[2] = {t.dw[0][0] * s0.rw + t.dw[1][0] * s1.rw + t.dw[2][0] * s2.rw,
                       t.dw[0][1] * s0.rw + t.dw[1][1] * s1.rw + t.dw[2][1] * s2.rw};
  RowBatch* const batch = kBatch ? &ThreadRowBatch() : nullptr;
  // The draw's switches and the triangle's planes read once: the pixels'
  // stores could alias the pipeline and the triangle, which would have
  // them read again for every pixel.
  const bool shaded = p.ps != nullptr;
  const RowTests tests(p, t.front);
  const bool front = t.front;
#if defined(__SSE2__)
  static_assert(kRasterVaryings == 8, "two lanes of four varyings");
  const __m128 vw0a = _mm_loadu_ps(t.vw[0]), vw0b = _mm_loadu_ps(t.vw[0] + 4);
  const __m128 vw1a = _mm_loadu_ps(t.vw[1]), vw1b = _mm_loadu_ps(t.vw[1] + 4);
  const __m128 vw2a = _mm_loadu_ps(t.vw[2]), vw2b = _mm_loadu_ps(t.vw[2] + 4);
  const __m128 dpxa = _mm_loadu_ps(t.dpx), dpxb = _mm_loadu_ps(t.dpx + 4);
  const __m128 dpya = _mm_loadu_ps(t.dpy), dpyb = _mm_loadu_ps(t.dpy + 4);
  const __m128 qx = _mm_set1_ps(dq[0]), qy = _mm_set1_ps(dq[1]);
#endif
  const float rw0 = s0.rw, rw1 = s1.rw, rw2 = s2.rw;
  // The leading slots of the batch that hold this triangle's screen-space
  // derivatives already.
  uint32_t ddReady = 0;
  // The batch's count, kept here (see RowPixel).
  uint32_t count = kBatch ? batch->count : 0;
  for (int32_t y = y0; y < y1; ++y) {
    const float cy = float(y) + 0.5f;
    const RowEdges edges(t, cy);
    // Pixel x, inside the triangle with weights w0 to w2 and depth z
    // clamped to the viewport's range (ClampDepth).
    auto pixel = [&](int32_t x, float w0, float w1, float w2, float z) __attribute__((always_inline)) {
      const float cx = float(x) + 0.5f;
      if (kBatch && !RowPixelTests(batch, count, x, y, z, tests)) return;
      // A pixel for the row program is computed in its place in the batch
      // (copied there, it would be read back before its stores settle).
      RasterPixel& px = kBatch ? batch->px[count] : single;
      if (kBatch && (!kPerspective || kReads != kRasterRowReadsAll) && count >= ddReady) {
        if (kReads == kRasterRowReadsPosition) std::memset(px.v, 0, sizeof px.v);
        if (kPerspective || kReads == kRasterRowReadsPosition) {
          std::memset(px.ddx, 0, sizeof px.ddx);
          std::memset(px.ddy, 0, sizeof px.ddy);
        } else {
          std::memcpy(px.ddx, t.ddx, sizeof px.ddx);
          std::memcpy(px.ddy, t.ddy, sizeof px.ddy);
        }
        ddReady = count + 1;
      }
      px.x = cx, px.y = cy;
      px.z = z;
      if (!shaded || kReads == kRasterRowReadsPosition) {
        // Depth only, or a row form that reads no varying.
      } else if (!kPerspective) {
#if defined(__SSE2__)
        // Four varyings at a time, each lane the scalar arithmetic.
        const __m128 a0 = _mm_set1_ps(w0), a1 = _mm_set1_ps(w1), a2 = _mm_set1_ps(w2);
        _mm_storeu_ps(px.v, _mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, vw0a), _mm_mul_ps(a1, vw1a)), _mm_mul_ps(a2, vw2a)));
        _mm_storeu_ps(px.v + 4,
                      _mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, vw0b), _mm_mul_ps(a1, vw1b)), _mm_mul_ps(a2, vw2b)));
#else
        for (uint32_t k = 0; k < kRasterVaryings; ++k) px.v[k] = w0 * t.vw[0][k] + w1 * t.vw[1][k] + w2 * t.vw[2][k];
#endif
        if constexpr (kWide)
          for (uint32_t k = 0; k < kRasterMoreVaryings; ++k)
            single.more[k] = w0 * more->vw[0][k] + w1 * more->vw[1][k] + w2 * more->vw[2][k];
      } else {
        // v = P / Q with P the varying over w and Q = 1 / w, both planes in
        // screen space; dv = (dP - v dQ) / Q.
        const float q = w0 * rw0 + w1 * rw1 + w2 * rw2;
        const float rq = q != 0.0f ? 1.0f / q : 0.0f;
#if defined(__SSE2__)
        const __m128 a0 = _mm_set1_ps(w0), a1 = _mm_set1_ps(w1), a2 = _mm_set1_ps(w2), r = _mm_set1_ps(rq);
        const __m128 va =
            _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, vw0a), _mm_mul_ps(a1, vw1a)), _mm_mul_ps(a2, vw2a)), r);
        const __m128 vb =
            _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, vw0b), _mm_mul_ps(a1, vw1b)), _mm_mul_ps(a2, vw2b)), r);
        _mm_storeu_ps(px.v, va);
        _mm_storeu_ps(px.v + 4, vb);
        if (kReads == kRasterRowReadsAll) {
          _mm_storeu_ps(px.ddx, _mm_mul_ps(_mm_sub_ps(dpxa, _mm_mul_ps(va, qx)), r));
          _mm_storeu_ps(px.ddx + 4, _mm_mul_ps(_mm_sub_ps(dpxb, _mm_mul_ps(vb, qx)), r));
          _mm_storeu_ps(px.ddy, _mm_mul_ps(_mm_sub_ps(dpya, _mm_mul_ps(va, qy)), r));
          _mm_storeu_ps(px.ddy + 4, _mm_mul_ps(_mm_sub_ps(dpyb, _mm_mul_ps(vb, qy)), r));
        }
#else
        for (uint32_t k = 0; k < kRasterVaryings; ++k) {
          const float v = (w0 * t.vw[0][k] + w1 * t.vw[1][k] + w2 * t.vw[2][k]) * rq;
          px.v[k] = v;
          if (kReads == kRasterRowReadsAll) {
            px.ddx[k] = (t.dpx[k] - v * dq[0]) * rq;
            px.ddy[k] = (t.dpy[k] - v * dq[1]) * rq;
          }
        }
#endif
        if constexpr (kWide)
          for (uint32_t k = 0; k < kRasterMoreVaryings; ++k)
            single.more[k] = (w0 * more->vw[0][k] + w1 * more->vw[1][k] + w2 * more->vw[2][k]) * rq;
      }
      if (kBatch) RowPixel(p, batch, count, x, y);
      else ShadePixel(p, px, x, y, front);
    };
    int32_t x = edges.first;
    const int32_t xLast = edges.last;
#if defined(__SSE2__)
    // The weights and the depth of four pixels at a time, each lane the
    // scalar arithmetic below.
    {
      const __m128 vinv = _mm_set1_ps(t.inv), z0 = _mm_set1_ps(s0.z), z1 = _mm_set1_ps(s1.z), z2 = _mm_set1_ps(s2.z);
      const __m128 zMin = _mm_set1_ps(p.zMin), zMax = _mm_set1_ps(p.zMax);
      alignas(16) float w[3][4], zs[4];
      for (; x + 4 <= xLast; x += 4) {
        __m128 e[3];
        const int in = _mm_movemask_ps(edges.Inside4(x, e));
        if (!in) continue;
        const __m128 w0 = _mm_mul_ps(e[0], vinv), w1 = _mm_mul_ps(e[1], vinv), w2 = _mm_mul_ps(e[2], vinv);
        _mm_store_ps(w[0], w0), _mm_store_ps(w[1], w1), _mm_store_ps(w[2], w2);
        // ClampDepth on four lanes: maxps and minps answer their second
        // operand for a NaN or equal zeros, as the comparisons there do.
        const __m128 z = _mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, z0), _mm_mul_ps(w1, z1)), _mm_mul_ps(w2, z2));
        _mm_store_ps(zs, _mm_min_ps(zMax, _mm_max_ps(zMin, z)));
        if (in == 15) {
          // The whole four inside (the inner span of every row).
          for (int32_t i = 0; i < 4; ++i) pixel(x + i, w[0][i], w[1][i], w[2][i], zs[i]);
          continue;
        }
        for (int32_t i = 0; i < 4; ++i)
          if (in & (1 << i)) pixel(x + i, w[0][i], w[1][i], w[2][i], zs[i]);
      }
    }
#endif
    for (; x < xLast; ++x) {
      float e[3];
      if (!edges.Inside(x, e)) continue;
      const float w0 = e[0] * t.inv, w1 = e[1] * t.inv, w2 = e[2] * t.inv;
      pixel(x, w0, w1, w2, ClampDepth(p, w0 * s0.z + w1 * s1.z + w2 * s2.z));
    }
    if (kBatch) {
      batch->count = count;
      FlushRow(p, *batch, y);
      count = 0;
    }
  }
}

// Fills the rows [rowBegin, rowEnd) of a set-up triangle.
void FillRows(const Pipeline& p, const SetupTriangle& t, int32_t rowBegin, int32_t rowEnd) {
  const int32_t y0 = t.y0 > rowBegin ? t.y0 : rowBegin, y1 = t.y1 < rowEnd ? t.y1 : rowEnd;
  if (y0 >= y1) return;
  const bool batch = p.row && p.ps;
  if (p.wide && p.ps) {
    if (t.perspective) FillRowsOf<false, true, true>(p, t, y0, y1);
    else FillRowsOf<false, false, true>(p, t, y0, y1);
  } else if (batch && t.perspective) {
    if (p.rowReads == kRasterRowReadsPosition) FillRowsOf<true, true, false, kRasterRowReadsPosition>(p, t, y0, y1);
    else if (p.rowReads == kRasterRowReadsVaryings) FillRowsOf<true, true, false, kRasterRowReadsVaryings>(p, t, y0, y1);
    else FillRowsOf<true, true>(p, t, y0, y1);
  } else if (batch && p.rowReads == kRasterRowReadsPosition) {
    FillRowsOf<true, false, false, kRasterRowReadsPosition>(p, t, y0, y1);
  } else if (batch) FillRowsOf<true, false>(p, t, y0, y1);
  else if (t.perspective) FillRowsOf<false, true>(p, t, y0, y1);
  else FillRowsOf<false, false>(p, t, y0, y1);
}

// The depth-only fill of a 32-bit float depth target without stencil (the
// shadow maps' draws): the same edge functions, coverage and depth as
// FillRows and ShadePixel give, four pixels at a time.
template <uint32_t Func>
bool DepthCompare(float z, float stored) {
  return Func == 2 ? z < stored : Func == 3 ? z == stored : Func == 4 ? z <= stored : Func == 5 ? z > stored
         : Func == 6 ? z != stored : Func == 7 ? z >= stored : true;
}
#if defined(__SSE2__)
template <uint32_t Func>
__m128 DepthCompare4(__m128 z, __m128 stored) {
  switch (Func) {
    case 2: return _mm_cmplt_ps(z, stored);
    case 3: return _mm_cmpeq_ps(z, stored);
    case 4: return _mm_cmple_ps(z, stored);
    case 5: return _mm_cmpgt_ps(z, stored);
    case 6: return _mm_cmpneq_ps(z, stored);
    case 7: return _mm_cmpge_ps(z, stored);
    default: return _mm_castsi128_ps(_mm_set1_epi32(-1));
  }
}
#endif
template <uint32_t Func>
void FillDepthRows(const Pipeline& p, const SetupTriangle& t, int32_t y0, int32_t y1) {
  const Screen &s0 = t.s[0], &s1 = t.s[1], &s2 = t.s[2];
  const float zMin = p.zMin, zMax = p.zMax, inv = t.inv;
  for (int32_t y = y0; y < y1; ++y) {
    const RowEdges edges(t, float(y) + 0.5f);
    const int32_t xLast = edges.last;
    float* row = reinterpret_cast<float*>(p.depth.mem + uint64_t(y) * p.depth.pitch);
    int32_t x = edges.first;
#if defined(__SSE2__)
    const __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
    const __m128 vinv = _mm_set1_ps(inv), z0 = _mm_set1_ps(s0.z), z1 = _mm_set1_ps(s1.z), z2 = _mm_set1_ps(s2.z);
    const __m128 lo = _mm_set1_ps(zMin), hi = _mm_set1_ps(zMax);
    for (; x + 4 <= xLast; x += 4) {
      __m128 e[3];
      const __m128 in = edges.Inside4(x, e);
      if (_mm_movemask_ps(in) == 0) continue;
      __m128 z = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(e[0], vinv), z0), _mm_mul_ps(_mm_mul_ps(e[1], vinv), z1)),
                            _mm_mul_ps(_mm_mul_ps(e[2], vinv), z2));
      // z < zMin ? zMin : z > zMax ? zMax : z: maxps and minps answer their
      // second operand for a NaN or equal zeros, as the comparisons do.
      z = _mm_min_ps(hi, _mm_max_ps(lo, z));
      const __m128 stored = _mm_loadu_ps(row + x);
      const __m128 write = _mm_and_ps(in, Func == 8 ? all : DepthCompare4<Func>(z, stored));
      _mm_storeu_ps(row + x, _mm_or_ps(_mm_and_ps(write, z), _mm_andnot_ps(write, stored)));
    }
#endif
    for (; x < xLast; ++x) {
      float e[3];
      if (!edges.Inside(x, e)) continue;
      float z = e[0] * inv * s0.z + e[1] * inv * s1.z + e[2] * inv * s2.z;
      z = z < zMin ? zMin : z > zMax ? zMax : z;
      if (DepthCompare<Func>(z, row[x])) row[x] = z;
    }
  }
}
using FillFn = void (*)(const Pipeline&, const SetupTriangle&, int32_t, int32_t);
// The fill of a draw: the depth-only one where it applies, else FillRows.
FillFn ChooseFill(const Pipeline& p) {
  if (p.ps || p.stencilOn || !p.depthOn || !p.depthDesc.depthWriteMask || p.depth.unorm16 || p.depth.stride != 4)
    return FillRows;
  switch (p.depthDesc.depthFunc) {
    case 2: return FillDepthRows<2>;
    case 3: return FillDepthRows<3>;
    case 4: return FillDepthRows<4>;
    case 5: return FillDepthRows<5>;
    case 6: return FillDepthRows<6>;
    case 7: return FillDepthRows<7>;
    case 8: return FillDepthRows<8>;
    default: return FillRows;
  }
}

// A line one pixel wide, stepped along its longer axis.
void Line(const Pipeline& p, const Screen& a, const Screen& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = std::fmax(std::fabs(dx), std::fabs(dy));
  const int32_t steps = int32_t(len) > 0 ? int32_t(len) : 1;
  // A wide pixel program reads a wide pixel (its further varyings zero
  // after a vertex program that is not wide).
  RasterWidePixel px{};
  for (uint32_t k = 0; k < kRasterVaryings; ++k) {
    px.ddx[k] = len > 0 ? (b.v[k] - a.v[k]) / len : 0.0f;
    px.ddy[k] = px.ddx[k];
  }
  for (int32_t i = 0; i < steps; ++i) {
    const float t = (float(i) + 0.5f) / float(steps);
    const int32_t x = int32_t(std::floor(a.x + dx * t)), y = int32_t(std::floor(a.y + dy * t));
    if (x < p.clip[0] || y < p.clip[1] || x >= p.clip[2] || y >= p.clip[3]) continue;
    px.x = float(x) + 0.5f, px.y = float(y) + 0.5f;
    px.z = a.z + (b.z - a.z) * t;
    for (uint32_t k = 0; k < kRasterVaryings; ++k) px.v[k] = a.v[k] + (b.v[k] - a.v[k]) * t;
    if (a.more && b.more)
      for (uint32_t k = 0; k < kRasterMoreVaryings; ++k) px.more[k] = a.more[k] + (b.more[k] - a.more[k]) * t;
    ShadePixel(p, px, x, y, true);
  }
}
}  // namespace

namespace {
// The workers that fill a draw's triangles band by band. A band is a run
// of rows that one thread fills with every triangle of the draw in draw
// order, so each pixel sees the same writes in the same order whatever the
// worker count: the pixels do not depend on it.
constexpr int32_t kBandRows = int32_t(kClearTileRows);
constexpr int32_t kBandColumns = 4 * int32_t(kClearTileWidth);
constexpr size_t kColumnTriangles = 16;
// Draws covering fewer pixels than this are filled on the calling thread.
constexpr uint64_t kParallelPixels = 64 * 64;

class RasterPool {
 public:
  ~RasterPool();
  uint32_t Workers() {
    std::lock_guard<std::mutex> hold(lock_);
    return workers_;
  }
  void SetWorkers(uint32_t n) {
    if (n < 1) n = 1;
    if (n > kRasterMaxWorkers) n = kRasterMaxWorkers;
    std::lock_guard<std::mutex> hold(lock_);
    workers_ = n;
  }
  // Runs task(i) for i in [0, count) on the calling thread and the workers.
  // It waits for the pieces taken, not for the workers: one that wakes
  // after the calling thread has taken every piece finds none of this run
  // (each piece is claimed under the run's number) and sleeps again.
  void Run(uint32_t count, const std::function<void(uint32_t)>& task) {
    if (count == 0) return;
    uint32_t helpers;
    uint32_t run;
    {
      std::lock_guard<std::mutex> hold(lock_);
      helpers = workers_ - 1;
      if (helpers > count - 1) helpers = count - 1;
      while (threads_.size() < helpers) threads_.emplace_back([this] { Loop(); });
      task_ = &task;
      count_ = count;
      run = uint32_t(++generation_);
      finished_.store(0, std::memory_order_relaxed);
      claim_.store(uint64_t(run) << 32, std::memory_order_release);
      wanted_ = helpers;
    }
    if (helpers) wake_.notify_all();
    Drain(run, &task, count);
    if (finished_.load(std::memory_order_acquire) < count) {
      std::unique_lock<std::mutex> hold(lock_);
      done_.wait(hold, [&] { return finished_.load(std::memory_order_acquire) >= count; });
    }
    std::lock_guard<std::mutex> hold(lock_);
    task_ = nullptr;
  }

 private:
  // Takes the next piece of run `run`: false once they are all taken or
  // another run has begun.
  bool Claim(uint32_t run, uint32_t count, uint32_t* piece) {
    uint64_t c = claim_.load(std::memory_order_acquire);
    for (;;) {
      if (uint32_t(c >> 32) != run || uint32_t(c) >= count) return false;
      if (claim_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) {
        *piece = uint32_t(c);
        return true;
      }
    }
  }
  void Drain(uint32_t run, const std::function<void(uint32_t)>* task, uint32_t count) {
    for (uint32_t i; Claim(run, count, &i);) {
      (*task)(i);
      if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
        { std::lock_guard<std::mutex> hold(lock_); }
        done_.notify_all();
      }
    }
  }
  void Loop() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [&] { return stop_ || (generation_ != seen && wanted_ > 0); });
      if (stop_) return;
      seen = generation_;
      --wanted_;
      // A run that has ended leaves task_ null; its pieces are all taken.
      const std::function<void(uint32_t)>* task = task_;
      const uint32_t count = count_, run = uint32_t(generation_);
      if (!task) continue;
      hold.unlock();
      Drain(run, task, count);
      hold.lock();
    }
  }
  std::mutex lock_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void(uint32_t)>* task_ = nullptr;
  uint32_t count_ = 0, wanted_ = 0;
  uint64_t generation_ = 0;
  // The run's number (high half) and its next piece (low half).
  std::atomic<uint64_t> claim_{0};
  std::atomic<uint32_t> finished_{0};
  bool stop_ = false;
  uint32_t workers_ = DefaultWorkers();

  static uint32_t DefaultWorkers() {
    if (const char* e = std::getenv("QUILLFEN_RASTER_WORKERS")) {
      const long n = std::strtol(e, nullptr, 10);
      if (n >= 1 && n <= long(kRasterMaxWorkers)) return uint32_t(n);
    }
    const uint32_t hw = std::thread::hardware_concurrency();
    return hw < 1 ? 1 : hw > 8 ? 8 : hw;
  }
};
RasterPool& Pool() {
  static RasterPool pool;
  return pool;
}

// With workers, the draws of triangles wait here instead of filling at
// once, and fill together when something comes that must see their pixels:
// each band of rows (and, for queues of few triangles, each column of
// tiles in it) on one worker through every queued draw in draw order, so
// every pixel sees the same writes in the same order as when each draw
// filled alone, whatever the worker count. A queued draw keeps what its
// programs read (its triangles set up, its views, samplers and constants'
// bytes, RasterBindings), so the context may change after it. The queue
// fills first
// - before a draw that samples a resource a queued draw writes, or writes
//   one a queued draw samples (Before): a render target becoming a
//   shader input, or the reverse;
// - before a line list, a dispatch, a clear or any other access to a
//   resource a queued draw writes, samples or tests (its memory, its
//   clears, its copies, its release: For);
// - when the workers change or the pool ends.
// Two draws that write the same target, or test one depth buffer, need no
// fill between them: each pixel is one worker's through the whole queue.
// Nor does a draw that samples the depth half of a depth and stencil target
// after one that writes only its stencil bytes (see DrawResources).
struct DeferredDraw {
  Pipeline p;
  FillFn fill;
  size_t first, count;  // the draw's triangles in DeferredDraws::triangles
  size_t more;          // a wide draw's further varyings in DeferredDraws::more_
  uint32_t bucket;      // its timing bucket (see DrawTimer)
  RasterBindings* bindings;  // the queue's while it waits, or null (a depth-only draw)
};
// What a draw does with the resources it reaches, for the queue's order.
// A view of the depth half of a depth and stencil target (the scene depth
// under the sun) reads none of the stencil bytes a light volume's draw
// writes in the same texels: the two need no fill between them.
struct DrawResources {
  static constexpr uint32_t kMaxSampled = 32;
  Resource* written[kRasterTargets + 1];  // its targets, and its depth where it writes depth
  uint32_t writtenCount = 0;
  Resource* sampled[kMaxSampled];  // its views (read anywhere)
  uint32_t sampledCount = 0;
  Resource* depthHalves[kMaxSampled];  // its views of a depth and stencil target's depth half
  uint32_t depthHalfCount = 0;
  Resource* stencil = nullptr;  // its depth target where it writes the stencil alone
  Resource* tested = nullptr;   // its depth target where it only tests it
};
// A draw's bindings, handed back to the queue's spares unless the queue
// keeps them.
struct BindingsLease {
  RasterBindings* b;
  ~BindingsLease();
};
class DeferredDraws {
 public:
  // Fills the queued draws first when the draw about to come samples a
  // resource they write or writes one they sample.
  void Before(const DrawResources& d) {
    if (pending_.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> hold(lock_);
    for (uint32_t k = 0; k < d.sampledCount; ++k)
      if (Holds(written_, d.sampled[k]) || Holds(stencil_, d.sampled[k])) return FinishLocked(kReasonSampled);
    for (uint32_t k = 0; k < d.depthHalfCount; ++k)
      if (Holds(written_, d.depthHalves[k])) return FinishLocked(kReasonSampled);
    for (uint32_t k = 0; k < d.writtenCount; ++k)
      if (Holds(sampled_, d.written[k]) || Holds(depthHalves_, d.written[k])) return FinishLocked(kReasonWritten);
    if (d.stencil && Holds(sampled_, d.stencil)) FinishLocked(kReasonWritten);
  }
  // Queued, or false where the draw must fill now (the calling thread
  // then fills it alone or with the pool). A draw with a pixel program
  // hands over its bindings (*bindings becomes null).
  bool Add(const Pipeline& p, FillFn fill, uint32_t bucket, RasterBindings** bindings, const DrawResources& d,
           const std::vector<SetupTriangle>& setup, const std::vector<SetupMore>& more) {
    std::lock_guard<std::mutex> hold(lock_);
    if (poolGone_) return false;
    if (draws_.size() >= kMaxDraws || triangles_.size() + setup.size() > kMaxTriangles ||
        more_.size() + more.size() > kMaxTriangles ||
        Held() + d.writtenCount + d.sampledCount + d.depthHalfCount + 2 > kMaxResources)
      FinishLocked(kReasonFull);
    for (uint32_t k = 0; k < d.writtenCount; ++k) Note(&written_, d.written[k]);
    for (uint32_t k = 0; k < d.sampledCount; ++k) Note(&sampled_, d.sampled[k]);
    for (uint32_t k = 0; k < d.depthHalfCount; ++k) Note(&depthHalves_, d.depthHalves[k]);
    if (d.stencil) Note(&stencil_, d.stencil);
    if (d.tested) Note(&tested_, d.tested);
    pending_.store(uint32_t(Held()), std::memory_order_release);
    RasterBindings* kept = bindings ? *bindings : nullptr;
    if (bindings) *bindings = nullptr;
    draws_.push_back(DeferredDraw{p, fill, triangles_.size(), setup.size(), more_.size(), bucket, kept});
    draws_.back().p.env.bindings = kept;
    triangles_.insert(triangles_.end(), setup.begin(), setup.end());
    more_.insert(more_.end(), more.begin(), more.end());
    return true;
  }
  void Finish() {
    if (pending_.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> hold(lock_);
    FinishLocked(kReasonOther);
  }
  void For(const Resource* r) {
    if (!r || pending_.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> hold(lock_);
    if (Holds(written_, r) || Holds(sampled_, r) || Holds(tested_, r) || Holds(stencil_, r) || Holds(depthHalves_, r))
      FinishLocked(kReasonAccess);
  }
  // The pool is going (the program's end): from now on every draw fills
  // at once.
  void PoolGone() {
    std::lock_guard<std::mutex> hold(lock_);
    FinishLocked(kReasonOther);
    poolGone_ = true;
  }
  // A draw's bindings from the spares (their vectors keep their room).
  RasterBindings* TakeBindings() {
    std::lock_guard<std::mutex> hold(spareLock_);
    if (spares_.empty()) return new RasterBindings;
    RasterBindings* b = spares_.back();
    spares_.pop_back();
    return b;
  }
  void GiveBindings(RasterBindings* b) {
    if (!b) return;
    std::lock_guard<std::mutex> hold(spareLock_);
    spares_.push_back(b);
  }

 private:
  static constexpr size_t kMaxDraws = 1024, kMaxTriangles = size_t(1) << 20, kMaxResources = 96;
  // Queues of at most this many triangles fill by tiles' columns as well
  // as rows (full-screen passes and light volumes).
  static constexpr size_t kColumnQueueTriangles = 256;
  enum Reason { kReasonSampled, kReasonWritten, kReasonAccess, kReasonFull, kReasonOther };
  static bool Holds(const std::vector<Resource*>& set, const Resource* r) {
    for (const Resource* k : set)
      if (k == r) return true;
    return false;
  }
  static void Note(std::vector<Resource*>* set, Resource* r) {
    if (!Holds(*set, r)) set->push_back(r);
  }
  size_t Held() const {
    return written_.size() + sampled_.size() + tested_.size() + stencil_.size() + depthHalves_.size();
  }
  void Forget() {
    written_.clear(), sampled_.clear(), tested_.clear(), stencil_.clear(), depthHalves_.clear();
    pending_.store(0, std::memory_order_release);
  }
  void FinishLocked(Reason why);
  std::mutex lock_;
  std::vector<DeferredDraw> draws_;
  std::vector<SetupTriangle> triangles_;
  std::vector<SetupMore> more_;
  // The resources the queued draws write, sample (anywhere), sample the
  // depth half of, write the stencil bytes of alone and test (their depth,
  // pixel by pixel); see DrawResources.
  std::vector<Resource*> written_, sampled_, depthHalves_, stencil_, tested_;
  std::atomic<uint32_t> pending_{0};  // Held(), read without the lock
  bool poolGone_ = false;
  std::mutex spareLock_;
  std::vector<RasterBindings*> spares_;
};
// Never destroyed: resources released after the pool's end still ask it.
DeferredDraws& Deferred() {
  static DeferredDraws* deferred = new DeferredDraws;
  return *deferred;
}
void FinishDeferredDraws() { Deferred().Finish(); }
BindingsLease::~BindingsLease() { Deferred().GiveBindings(b); }

void DeferredDraws::FinishLocked(Reason) {
  if (draws_.empty()) return Forget();
  const bool timing = TimingOn();
  const auto began = timing ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
  int32_t top = INT32_MAX, bottom = 0, left = INT32_MAX, right = 0;
  for (DeferredDraw& d : draws_) {
    if (d.p.clip[1] < top) top = d.p.clip[1];
    if (d.p.clip[3] > bottom) bottom = d.p.clip[3];
    if (d.p.clip[0] < left) left = d.p.clip[0];
    if (d.p.clip[2] > right) right = d.p.clip[2];
    d.p.more = more_.data() + d.more;
  }
  const int32_t firstBand = top / kBandRows;
  const uint32_t bands = uint32_t((bottom + kBandRows - 1) / kBandRows - firstBand);
  const int32_t firstColumn = left / kBandColumns;
  const uint32_t columns =
      triangles_.size() > kColumnQueueTriangles ? 1u : uint32_t((right + kBandColumns - 1) / kBandColumns - firstColumn);
  // Each draw's time on the workers, to share the queue's wall time out
  // among the draws' programs.
  std::vector<std::atomic<uint64_t>> spent(timing ? draws_.size() : 0);
  const std::function<void(uint32_t)> piece = [&](uint32_t b) {
    t_fillingQueue = true;
    const auto pieceBegan = timing ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    const uint64_t cpuBegan = timing ? ThreadCpuNs() : 0;
    const int32_t r0 = (firstBand + int32_t(b / columns)) * kBandRows, r1 = r0 + kBandRows;
    const int32_t c0 = (firstColumn + int32_t(b % columns)) * kBandColumns, c1 = c0 + kBandColumns;
    for (size_t i = 0; i < draws_.size(); ++i) {
      const DeferredDraw& d = draws_[i];
      const int32_t d0 = r0 > d.p.clip[1] ? r0 : d.p.clip[1], d1 = r1 < d.p.clip[3] ? r1 : d.p.clip[3];
      if (d0 >= d1) continue;
      if (columns > 1 && (c0 >= d.p.clip[2] || c1 <= d.p.clip[0])) continue;
      const auto drawBegan = timing ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
      for (size_t k = d.first; k < d.first + d.count; ++k) {
        const SetupTriangle& t = triangles_[k];
        const int32_t y0 = t.y0 > d0 ? t.y0 : d0, y1 = t.y1 < d1 ? t.y1 : d1;
        if (y0 >= y1) continue;
        if (columns == 1) {
          SettleTargets(d.p, t.x0, y0, t.x1, y1);
          d.fill(d.p, t, y0, y1);
          continue;
        }
        if (t.x0 >= c1 || t.x1 <= c0) continue;
        SetupTriangle cut = t;
        if (cut.x0 < c0) cut.x0 = c0;
        if (cut.x1 > c1) cut.x1 = c1;
        SettleTargets(d.p, cut.x0, y0, cut.x1, y1);
        d.fill(d.p, cut, y0, y1);
      }
      if (timing)
        spent[i].fetch_add(uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now() - drawBegan)
                                        .count()),
                           std::memory_order_relaxed);
    }
    if (timing) {
      RasterTimes& t = Times();
      t.pieceCpuNs.fetch_add(ThreadCpuNs() - cpuBegan, std::memory_order_relaxed);
      t.pieceNs.fetch_add(uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::steady_clock::now() - pieceBegan)
                                       .count()),
                          std::memory_order_relaxed);
    }
    t_fillingQueue = false;
  };
  Pool().Run(bands * columns, piece);
  if (timing) {
    const double wall =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began).count());
    uint64_t total = 0;
    for (const auto& n : spent) total += n.load(std::memory_order_relaxed);
    t_queueNs += uint64_t(wall);
    RasterTimes& t = Times();
    ++t.fills;
    t.pieces += uint64_t(bands) * columns;
    t.fillNs += uint64_t(wall);
    for (size_t i = 0; i < draws_.size() && total; ++i)
      t.ns[draws_[i].bucket] += uint64_t(wall * double(spent[i].load(std::memory_order_relaxed)) / double(total));
  }
  for (DeferredDraw& d : draws_) GiveBindings(d.bindings);
  draws_.clear();
  triangles_.clear();
  more_.clear();
  Forget();
}

RasterPool::~RasterPool() {
  Deferred().PoolGone();
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

// Clip space to the viewport (`wide`: with the vertex's further varyings).
Screen ToScreen(const Viewport& vp, const RasterWideVertex& r, bool wide) {
  Screen s;
  const float cw = r.pos[3] != 0.0f ? r.pos[3] : 1.0f;
  s.x = vp.x + (r.pos[0] / cw * 0.5f + 0.5f) * vp.width;
  s.y = vp.y + (0.5f - r.pos[1] / cw * 0.5f) * vp.height;
  s.z = vp.minDepth + r.pos[2] / cw * (vp.maxDepth - vp.minDepth);
  s.rw = r.pos[3] != 0.0f ? 1.0f / r.pos[3] : 1.0f;
  s.v = r.v;
  s.more = wide ? r.more : nullptr;
  return s;
}

RasterWideVertex Lerp(const RasterWideVertex& a, const RasterWideVertex& b, float t, bool wide) {
  RasterWideVertex o;
  for (int k = 0; k < 4; ++k) o.pos[k] = a.pos[k] + (b.pos[k] - a.pos[k]) * t;
  for (uint32_t k = 0; k < kRasterVaryings; ++k) o.v[k] = a.v[k] + (b.v[k] - a.v[k]) * t;
  if (wide)
    for (uint32_t k = 0; k < kRasterMoreVaryings; ++k) o.more[k] = a.more[k] + (b.more[k] - a.more[k]) * t;
  return o;
}

// Clips a triangle to the near plane (z >= 0 in clip space, which also
// keeps w > 0 for a perspective projection): 0, 3 or 4 vertices.
uint32_t ClipNear(const RasterWideVertex* const in[3], RasterWideVertex out[4], bool wide) {
  uint32_t n = 0;
  for (int i = 0; i < 3; ++i) {
    const RasterWideVertex& a = *in[i];
    const RasterWideVertex& b = *in[(i + 1) % 3];
    const bool ina = a.pos[2] >= 0.0f, inb = b.pos[2] >= 0.0f;
    if (ina) out[n++] = a;
    if (ina != inb) out[n++] = Lerp(a, b, a.pos[2] / (a.pos[2] - b.pos[2]), wide);
  }
  return n;
}

}  // namespace

uint32_t Raster_Workers() { return Pool().Workers(); }
void Raster_SetWorkers(uint32_t workers) {
  FinishDeferredDraws();
  Pool().SetWorkers(workers);
}

void Raster::Draw(Context* c, uint32_t count, uint32_t start, const uint8_t* indices, uint32_t indexSize,
                  uint64_t indexBytes, int32_t baseVertex) {
  const Shader* vsShader = c->shaders_[kStageVertex];
  const Shader* psShader = c->shaders_[kStagePixel];
  if (!vsShader || vsShader->Program() >= kRasterPrograms || !g_programs.vertex[vsShader->Program()]) {
    CountSkip(kRasterSkipVertex, vsShader, psShader);
    return;
  }
  const RasterVertexProgram vs = g_programs.vertex[vsShader->Program()];
  if (c->topology_ != kTopologyTriangleList && c->topology_ != kTopologyLineList &&
      c->topology_ != kTopologyTriangleStrip) {
    CountSkip(kRasterSkipTopology, vsShader, psShader);
    return;
  }
  // With workers, a draw of triangles waits behind the draws queued already
  // (see DeferredDraws) and fills with them; a line list fills at once,
  // after them.
  const bool queueing = Pool().Workers() > 1 && c->topology_ != kTopologyLineList;
  if (!queueing) Deferred().Finish();
  const DrawTimer timer(psShader ? psShader->Program() : kRasterPrograms);
  Pipeline p{};
  p.env.context = c;
  p.ps = psShader && psShader->Program() < kRasterPrograms ? g_programs.pixel[psShader->Program()] : nullptr;
  if (psShader && !p.ps) {  // a program the rasteriser does not know
    CountSkip(kRasterSkipPixel, vsShader, psShader);
    return;
  }
  // QUILLFEN_RASTER_ROWS=0 runs every pixel program one pixel at a time
  // (to compare the two forms' pictures).
  static const bool rowsOn = [] {
    const char* e = std::getenv("QUILLFEN_RASTER_ROWS");
    return !(e && e[0] == '0' && e[1] == 0);
  }();
  p.row = p.ps && rowsOn ? g_programs.row[psShader->Program()] : nullptr;
  p.rowReads = p.row ? g_programs.rowReads[psShader->Program()] : kRasterRowReadsAll;
  // A wide pixel program's pixels carry the further varyings, which a wide
  // vertex program writes (else they stay zero).
  p.wide = p.ps && g_programs.widePixel[psShader->Program()];
  if (p.wide) p.row = nullptr;
  const bool wideVertex = g_programs.wideVertex[vsShader->Program()];
  const State* bs = c->blend_;
  uint32_t firstSize[2] = {0, 0};
  // The resources the draw writes (its targets' waiting clears included).
  DrawResources touched;
  for (uint32_t k = 0; k < kRasterTargets; ++k) {
    View* tv = c->targets_[k];
    p.blend[k] = bs ? bs->Blend().targets[bs->Blend().independentBlend ? k : 0] : BlendTargetDesc{0, 2, 1, 1, 2, 1, 1, 15};
    if (!tv) continue;
    Resource* r = tv->GetResource();
    const uint32_t mip = tv->Desc().mostDetailedMip;
    if (r->IsBuffer() || !Writable(tv->Desc().format)) continue;
    Target& t = p.targets[k];
    uint32_t d = 1;
    r->LevelSize(mip, &t.w, &t.h, &d);
    t.mem = Raster::Memory(r, mip);
    t.clears = Raster::Clears(r, mip);
    t.pitch = r->SubresourceRowPitch(mip);
    t.format = tv->Desc().format;
    t.srgb = IsSrgb(t.format);
    t.bgra = t.format == kFmtB8G8R8A8Unorm || t.format == kFmtB8G8R8A8UnormSrgb;
    t.wideBytes = Colour8(t.format) ? 0 : RasterWideTexelBytes(t.format);
    if (!t.mem) continue;
    if (!firstSize[0]) firstSize[0] = t.w, firstSize[1] = t.h;
    p.targetCount = k + 1;
    touched.written[touched.writtenCount++] = r;
  }
  const State* ds = c->depthState_;
  p.depthDesc = ds ? ds->DepthStencil() : DepthStencilDesc{1, 1, 2, 0, 0xFF, 0xFF, {}, {}};
  if (c->depth_ && (p.depthDesc.depthEnable || p.depthDesc.stencilEnable)) {
    Resource* r = c->depth_->GetResource();
    const uint32_t f = c->depth_->Desc().format;
    if (f == kFmtD32Float || f == kFmtD32FloatS8X24Uint || f == kFmtD16Unorm) {
      uint32_t d = 1;
      r->LevelSize(0, &p.depth.w, &p.depth.h, &d);
      p.depth.mem = Raster::Memory(r, 0);
      p.depth.clears = Raster::Clears(r, 0);
      p.depth.pitch = r->SubresourceRowPitch(0);
      p.depth.stride = f == kFmtD32Float ? 4 : f == kFmtD16Unorm ? 2 : 8;
      p.depth.unorm16 = f == kFmtD16Unorm;
      p.depthOn = p.depth.mem != nullptr && p.depthDesc.depthEnable;
      // A depth format without stencil passes the stencil test, as the
      // device does.
      p.stencilOn = p.depth.mem != nullptr && p.depthDesc.stencilEnable && f == kFmtD32FloatS8X24Uint;
      p.stencilRef = uint8_t(c->stencilRef_);
    }
  }
  if (!p.targetCount && !p.depthOn && !p.stencilOn) return;
  // Without a pixel program only depth and stencil are written: a draw that
  // writes neither changes nothing.
  const bool writesStencil = p.stencilOn && p.depthDesc.stencilWriteMask != 0;
  if (!p.ps && !(p.depthOn && p.depthDesc.depthWriteMask) && !writesStencil) return;
  const bool depthSized = p.depthOn || p.stencilOn;
  const uint32_t w = p.targetCount ? firstSize[0] : p.depth.w, h = p.targetCount ? firstSize[1] : p.depth.h;
  const Viewport vp = c->viewportCount_ ? c->viewports_[0] : Viewport{0, 0, float(w), float(h), 0, 1};
  const State* rs = c->rasterizer_;
  const RasterizerDesc rd = rs ? rs->Rasterizer() : RasterizerDesc{3, 3, 0, 0, 0, 0, 1, 0, 0, 0};
  p.zMin = std::fmin(vp.minDepth, vp.maxDepth), p.zMax = std::fmax(vp.minDepth, vp.maxDepth);
  p.clip[0] = int32_t(std::fmax(0.0f, vp.x));
  p.clip[1] = int32_t(std::fmax(0.0f, vp.y));
  p.clip[2] = int32_t(std::fmin(float(w), vp.x + vp.width));
  p.clip[3] = int32_t(std::fmin(float(h), vp.y + vp.height));
  for (uint32_t k = 0; k < p.targetCount; ++k) {
    if (!p.targets[k].mem) continue;
    if (p.clip[2] > int32_t(p.targets[k].w)) p.clip[2] = int32_t(p.targets[k].w);
    if (p.clip[3] > int32_t(p.targets[k].h)) p.clip[3] = int32_t(p.targets[k].h);
  }
  if (depthSized) {
    if (p.clip[2] > int32_t(p.depth.w)) p.clip[2] = int32_t(p.depth.w);
    if (p.clip[3] > int32_t(p.depth.h)) p.clip[3] = int32_t(p.depth.h);
  }
  if (rd.scissor && c->scissorCount_) {
    const ScissorRect& s = c->scissor_;
    if (s.left > p.clip[0]) p.clip[0] = s.left;
    if (s.top > p.clip[1]) p.clip[1] = s.top;
    if (s.right < p.clip[2]) p.clip[2] = s.right;
    if (s.bottom < p.clip[3]) p.clip[3] = s.bottom;
  }
  if (p.clip[0] >= p.clip[2] || p.clip[1] >= p.clip[3]) return;
  // The resources the draw samples (its pixel views) and what it does with
  // its depth target: writes its depth (or a waiting clear under it), writes
  // its stencil bytes alone, or only tests it.
  const uint32_t viewCount = p.ps ? Raster::PixelViewCount(c) : 0;
  bool sampledAll = true;
  for (uint32_t k = 0; k < viewCount && sampledAll; ++k) {
    View* v = Raster::PixelView(c, k);
    if (!v) continue;
    if (v->Desc().format == kFmtR32FloatX8X24Typeless) {
      if (touched.depthHalfCount == DrawResources::kMaxSampled) sampledAll = false;
      else touched.depthHalves[touched.depthHalfCount++] = v->GetResource();
    } else {
      if (touched.sampledCount == DrawResources::kMaxSampled) sampledAll = false;
      else touched.sampled[touched.sampledCount++] = v->GetResource();
    }
  }
  if (depthSized) {
    Resource* d = c->depth_->GetResource();
    const bool writesDepth =
        (p.depthOn && p.depthDesc.depthWriteMask) || (p.depth.clears && p.depth.clears->AnyWaiting());
    if (writesDepth) touched.written[touched.writtenCount++] = d;
    else if (writesStencil) touched.stencil = d;
    else touched.tested = d;
  }
  // Too many views to list: the draw fills alone, after the queued ones.
  if (queueing && sampledAll) Deferred().Before(touched);
  else Deferred().Finish();
  const bool queued = queueing && sampledAll;
  // The pixel stage's views, samplers and constants for the draw's pixels,
  // taken now: a queued draw fills after the context has changed, so it
  // reads its constants' bytes as they are now.
  BindingsLease lease{Deferred().TakeBindings()};
  RasterBindings& bindings = *lease.b;
  // The slots whose textures still wait for a clear where the program reads.
  constexpr uint32_t kMaxWaitingViews = 8;
  uint32_t waitingView[kMaxWaitingViews], waitingViews = 0;
  // Decoded volumes by slot, kept while the same bytes are bound there.
  static RasterVolumeTable volumeCache[kShaderViewSlots];
  bindings.viewCount = viewCount;
  if (bindings.views.size() < viewCount) bindings.views.resize(viewCount);
  if (bindings.volumes.size() < viewCount) bindings.volumes.resize(viewCount);
  for (uint32_t k = 0; k < viewCount; ++k) {
    View* v = Raster::PixelView(c, k);
    RasterResolveView(v, &bindings.views[k]);
    if (v && Raster::Clears(v->GetResource(), v->Desc().mostDetailedMip) && waitingViews < kMaxWaitingViews)
      waitingView[waitingViews++] = k;
    bindings.volumes[k] = nullptr;
    if (v && v->GetResource()->Dimension() == 3) {
      RasterDecodeVolume(v, &volumeCache[k], FinishDeferredDraws);
      if (volumeCache[k].ready) bindings.volumes[k] = &volumeCache[k];
    }
  }
  for (uint32_t k = 0; k < kSamplerSlots && p.ps; ++k)
    RasterResolveSampler(Raster::Sampler(c, k), &bindings.samplers[k]);
  // A depth-only draw's constants are read by its vertex program alone,
  // which runs now.
  const bool snapshot = queued && p.ps;
  uint64_t constantBytes = 0;
  for (uint32_t stage = 0; stage < kStageCount && snapshot; ++stage)
    for (uint32_t k = 0; k < kConstantSlots; ++k)
      if (Resource* b = c->constants_[stage][k]; b && Raster::Memory(b, 0)) constantBytes += b->Buffer().byteWidth;
  bindings.constantBytes.resize(size_t(constantBytes));
  uint64_t at = 0;
  for (uint32_t stage = 0; stage < kStageCount; ++stage)
    for (uint32_t k = 0; k < kConstantSlots; ++k) {
      Resource* b = c->constants_[stage][k];
      const uint8_t* mem = b ? Raster::Memory(b, 0) : nullptr;
      if (!mem) {
        bindings.constants[stage][k] = b ? RasterConstantInfo{nullptr, b->Buffer().byteWidth} : RasterConstantInfo{};
        continue;
      }
      const uint32_t bytes = b->Buffer().byteWidth;
      if (snapshot) {
        std::memcpy(bindings.constantBytes.data() + at, mem, bytes);
        mem = bindings.constantBytes.data() + at;
        at += bytes;
      }
      bindings.constants[stage][k] = RasterConstantInfo{mem, bytes};
    }
  p.env.bindings = &bindings;
  Resource* vb = c->vertex_[0];
  const uint32_t stride = c->strides_[0];
  const uint8_t* vmem = vb ? vb->SubresourceMemory(0) : nullptr;
  const uint64_t vbytes = vb ? vb->Buffer().byteWidth : 0;
  const uint32_t per = c->topology_ == kTopologyLineList ? 2 : 3;
  const bool frontCcw = rd.frontCounterClockwise != 0;
  if (p.depthOn) {
    // One unit is the depth format's resolution: 2^-16 for 16-bit unorm,
    // 2^-23 (a float's mantissa at depths below 1) for float depth.
    p.biasUnits = float(rd.depthBias) * (p.depth.unorm16 ? 1.0f / 65536.0f : 1.0f / 8388608.0f);
    p.biasSlope = rd.slopeScaledDepthBias;
    p.biasClamp = rd.depthBiasClamp;
  }
  RasterWideVertex rv[3];
  std::vector<SetupTriangle> setup;
  std::vector<SetupMore> setupMore;  // a wide draw's, one per triangle
  uint64_t covered = 0;
  auto add = [&](const RasterWideVertex& a, const RasterWideVertex& b, const RasterWideVertex& d) {
    SetupTriangle t;
    if (!Setup(p, ToScreen(vp, a, p.wide), ToScreen(vp, b, p.wide), ToScreen(vp, d, p.wide), rd.cullMode, frontCcw,
               &t))
      return;
    if (p.wide) {
      // In the set-up's (clockwise) order of the vertices, over w.
      SetupMore m;
      for (int i = 0; i < 3; ++i)
        for (uint32_t k = 0; k < kRasterMoreVaryings; ++k) m.vw[i][k] = t.s[i].more[k] * t.s[i].rw;
      t.more = uint32_t(setupMore.size());
      setupMore.push_back(m);
    }
    // The varyings live on in t.vw and t.ddx/ddy (and the wide draw's
    // setupMore); the vertices do not.
    for (Screen& sc : t.s) sc.v = nullptr, sc.more = nullptr;
    covered += uint64_t(t.x1 - t.x0) * uint64_t(t.y1 - t.y0);
    setup.push_back(t);
  };
  // Runs the vertex program on the draw's vertex k; false past the index
  // or vertex buffer (the validation reported those draws).
  auto fetch = [&](uint32_t k, RasterWideVertex* out) {
    uint32_t id = start + k;
    if (indices) {
      const uint64_t at = uint64_t(id) * indexSize;
      if (at + indexSize > indexBytes) return false;
      const int64_t v = int64_t(indexSize == 4 ? RasterRead32(indices + at) : RasterRead16(indices + at)) + baseVertex;
      if (v < 0 || v > int64_t(UINT32_MAX)) return false;
      id = uint32_t(v);
    }
    const uint8_t* vertex = nullptr;
    if (vmem) {
      const uint64_t at = uint64_t(c->offsets_[0]) + uint64_t(id) * stride;
      if (stride == 0 || at + stride > vbytes) return false;
      vertex = vmem + at;
    }
    // A wide vertex program writes the further varyings; a wide pixel
    // program after a plain one reads them zero.
    static_cast<RasterVertex&>(*out) = RasterVertex{};
    if (wideVertex || p.wide) std::memset(out->more, 0, sizeof out->more);
    vs(p.env, vertex, id, out);
    return true;
  };
  auto triangle = [&](const RasterWideVertex& a, const RasterWideVertex& b, const RasterWideVertex& d) {
    if (a.pos[2] >= 0.0f && b.pos[2] >= 0.0f && d.pos[2] >= 0.0f) {
      add(a, b, d);
      return;
    }
    const RasterWideVertex* const three[3] = {&a, &b, &d};
    RasterWideVertex poly[4];
    const uint32_t n = ClipNear(three, poly, p.wide);
    if (n >= 3) add(poly[0], poly[1], poly[2]);
    if (n == 4) add(poly[0], poly[2], poly[3]);
  };
  if (c->topology_ == kTopologyTriangleStrip) {
    // Triangle i joins vertices i, i + 1, i + 2; every odd one swaps its
    // first two, so the whole strip keeps the first triangle's winding.
    for (uint32_t k = 0; k < count; ++k) {
      if (!fetch(k, &rv[k % 3])) break;
      if (k < 2) continue;
      const RasterWideVertex &a = rv[(k - 2) % 3], &b = rv[(k - 1) % 3], &d = rv[k % 3];
      if ((k - 2) & 1) triangle(b, a, d);
      else triangle(a, b, d);
    }
  }
  for (uint32_t first = 0; c->topology_ != kTopologyTriangleStrip && first + per <= count; first += per) {
    bool ok = true;
    for (uint32_t k = 0; k < per && ok; ++k) ok = fetch(first + k, &rv[k]);
    if (!ok) break;
    if (per == 2) {
      if (rv[0].pos[2] < 0.0f || rv[1].pos[2] < 0.0f) continue;  // behind the near plane
      const Screen a = ToScreen(vp, rv[0], p.wide), b = ToScreen(vp, rv[1], p.wide);
      const float lx0 = std::fmax(std::fmin(a.x, b.x) - 1.0f, float(p.clip[0]));
      const float ly0 = std::fmax(std::fmin(a.y, b.y) - 1.0f, float(p.clip[1]));
      const float lx1 = std::fmin(std::fmax(a.x, b.x) + 1.0f, float(p.clip[2]));
      const float ly1 = std::fmin(std::fmax(a.y, b.y) + 1.0f, float(p.clip[3]));
      if (lx0 < lx1 && ly0 < ly1)
        SettleTargets(p, int32_t(lx0), int32_t(ly0), int32_t(std::ceil(lx1)), int32_t(std::ceil(ly1)));
      Line(p, a, b);
      continue;
    }
    triangle(rv[0], rv[1], rv[2]);
  }
  if (setup.empty()) return;
  p.more = setupMore.data();
  // A texture the program reads has its waiting clear written out first
  // when that costs less than testing the tiles of the reads: its waiting
  // texels at most a few times the pixels the draw may cover (a shadow
  // map's or the normal buffer's under a full-screen pass, read many times
  // a pixel; not a light's whole shadow atlas under its small volume). The
  // reads then skip each texel's tile test and take the paths for texels
  // known written. No queued draw writes the texture (Before saw to that);
  // those that read it fill first.
  for (uint32_t i = 0; i < waitingViews; ++i) {
    View* v = Raster::PixelView(c, waitingView[i]);
    const RasterClears* waiting = Raster::Clears(v->GetResource(), v->Desc().mostDetailedMip);
    if (!waiting || !waiting->AnyWaiting()) continue;  // written out for an earlier slot
    const uint64_t tiles = uint64_t(std::count(waiting->waiting.begin(), waiting->waiting.end(), uint8_t(1)));
    if (tiles * kClearTileWidth * kClearTileRows > 4 * covered) continue;
    // Written out but kept: the draw's own targets and depth (the texture
    // may be one of them, as the scene depth is under the sun) still hold
    // the record, now with no tile waiting. The pool writes the rows of
    // tiles side by side (a cascade map's 16 MB and their first touch of
    // its pages); each tile is one worker's.
    Deferred().For(v->GetResource());
    RasterClears* settle = Raster::Clears(v->GetResource(), v->Desc().mostDetailedMip);
    if (Pool().Workers() > 1 && settle->tilesY > 1) {
      Pool().Run(settle->tilesY, [settle](uint32_t ty) {
        settle->Settle(0, int32_t(ty * kClearTileRows), int32_t(settle->w), int32_t((ty + 1) * kClearTileRows));
      });
    } else {
      settle->SettleAll();
    }
    for (uint32_t k = 0; k < viewCount; ++k)
      if (Raster::PixelView(c, k) && Raster::PixelView(c, k)->GetResource() == v->GetResource())
        RasterResolveView(Raster::PixelView(c, k), &bindings.views[k]);
  }
  // Bands start at multiples of kBandRows, the rows of a clear's tile, so
  // each band writes out the waiting tiles of its own rows.
  const int32_t firstBand = p.clip[1] / kBandRows;
  const uint32_t bands = uint32_t((p.clip[3] + kBandRows - 1) / kBandRows - firstBand);
  const FillFn rowsOf = ChooseFill(p);
  if (queued) {
    const uint32_t bucket = p.ps ? psShader->Program() : kRasterPrograms;
    if (Deferred().Add(p, rowsOf, bucket, snapshot ? &lease.b : nullptr, touched, setup, setupMore))
      return;
  }
  Deferred().Finish();
  auto fill = [&](const SetupTriangle& t, int32_t r0, int32_t r1) {
    const int32_t y0 = t.y0 > r0 ? t.y0 : r0, y1 = t.y1 < r1 ? t.y1 : r1;
    if (y0 >= y1) return;
    SettleTargets(p, t.x0, y0, t.x1, y1);
    rowsOf(p, t, y0, y1);
  };
  if (Pool().Workers() <= 1 || covered < kParallelPixels || bands < 2) {
    for (const SetupTriangle& t : setup) fill(t, p.clip[1], p.clip[3]);
    return;
  }
  // A draw of few triangles (the full-screen passes) is cut into columns
  // too, a multiple of a clear's tile wide, so that a worker held up in one
  // piece holds up less of the draw; each pixel still belongs to one piece.
  const int32_t firstColumn = p.clip[0] / kBandColumns;
  const uint32_t columns =
      setup.size() > kColumnTriangles ? 1u : uint32_t((p.clip[2] + kBandColumns - 1) / kBandColumns - firstColumn);
  const std::function<void(uint32_t)> band = [&](uint32_t b) {
    const int32_t top = (firstBand + int32_t(b / columns)) * kBandRows;
    const int32_t r0 = top > p.clip[1] ? top : p.clip[1];
    const int32_t r1 = top + kBandRows < p.clip[3] ? top + kBandRows : p.clip[3];
    if (columns == 1) {
      for (const SetupTriangle& t : setup) fill(t, r0, r1);
      return;
    }
    const int32_t left = (firstColumn + int32_t(b % columns)) * kBandColumns;
    const int32_t c0 = left > p.clip[0] ? left : p.clip[0];
    const int32_t c1 = left + kBandColumns < p.clip[2] ? left + kBandColumns : p.clip[2];
    for (const SetupTriangle& t : setup) {
      if (t.x0 >= c1 || t.x1 <= c0 || t.y0 >= r1 || t.y1 <= r0) continue;
      SetupTriangle piece = t;
      if (piece.x0 < c0) piece.x0 = c0;
      if (piece.x1 > c1) piece.x1 = c1;
      fill(piece, r0, r1);
    }
  };
  Pool().Run(bands * columns, band);
}


void Raster_ClearColour(View* target, const float colour[4]) {
  if (!target) return;
  Resource* r = target->GetResource();
  Deferred().For(r);
  const uint32_t f = target->Desc().format;
  const uint32_t mip = target->Desc().mostDetailedMip;
  const uint32_t bytes = RasterWideTexelBytes(f);
  if (r->IsBuffer() || !bytes || Colour8(f) || !Raster::Memory(r, mip)) return;
  uint32_t w = 0, h = 0, d = 1;
  r->LevelSize(mip, &w, &h, &d);
  uint8_t texel[16];
  if (!RasterPackTexel(f, colour, texel)) return;
  Raster::Clear(r, mip, w, h, texel, bytes);
}

void Raster::Clear(Resource* r, uint32_t sub, uint32_t w, uint32_t h, const uint8_t* texel, uint32_t bytes) {
  if (r->clears_ && r->clears_->sub != sub) Settle(r);
  if (!r->clears_) r->clears_ = new RasterClears;
  RasterClears& c = *r->clears_;
  c.sub = sub;
  c.mem = Memory(r, sub);
  c.w = w, c.h = h, c.pitch = r->SubresourceRowPitch(sub), c.bytes = bytes;
  c.SetTexel(texel);
  c.tilesX = (w + kClearTileWidth - 1) / kClearTileWidth;
  c.tilesY = (h + kClearTileRows - 1) / kClearTileRows;
  c.waiting.assign(size_t(c.tilesX) * c.tilesY, 1);
}

void RasterEnv::ComputeLoad(uint32_t slot, int32_t x, int32_t y, float out[4]) const {
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  RasterViewInfo info;
  RasterResolveView(context ? context->BoundShaderView(kStageCompute, slot) : nullptr, &info);
  if (!info.levelCount) return;
  const Level& l = info.levels[0];
  if (!l.w || !l.h) return;
  Fetch(l, info.format, info.srgb, x, y, false, out);
}

const uint8_t* RasterEnv::ComputeBuffer(uint32_t slot, uint32_t* bytes) const {
  *bytes = 0;
  View* v = context ? context->BoundShaderView(kStageCompute, slot) : nullptr;
  if (!v || !v->GetResource()->IsBuffer()) return nullptr;
  Resource* r = v->GetResource();
  const uint8_t* mem = Raster::Memory(r, 0);
  const uint32_t width = r->Buffer().byteWidth;
  const uint32_t stride = r->Buffer().structureStride ? r->Buffer().structureStride : 16;
  const uint64_t first = uint64_t(v->Desc().firstElement) * stride;
  if (!mem || first > width) return nullptr;
  *bytes = uint32_t(width - first);
  return mem + first;
}

void RasterEnv::UnorderedSize(uint32_t slot, uint32_t* width, uint32_t* height) const {
  *width = *height = 0;
  View* v = context ? context->BoundUnorderedView(slot) : nullptr;
  if (!v || v->GetResource()->IsBuffer()) return;
  uint32_t d = 1;
  v->GetResource()->LevelSize(v->Desc().mostDetailedMip, width, height, &d);
}

bool RasterEnv::StoreUnordered(uint32_t slot, uint32_t x, uint32_t y, const float value[4]) const {
  View* v = context ? context->BoundUnorderedView(slot) : nullptr;
  if (!v || v->GetResource()->IsBuffer()) return false;
  Resource* r = v->GetResource();
  const uint32_t mip = v->Desc().mostDetailedMip;
  uint32_t w = 0, h = 0, d = 1;
  r->LevelSize(mip, &w, &h, &d);
  const uint32_t format = v->Desc().format ? v->Desc().format : r->Texture().format;
  const uint32_t texel = RasterWideTexelBytes(format);
  if (x >= w || y >= h || texel == 0) return false;
  // A clear still waiting on the texture is written out first.
  Raster::Settle(r);
  uint8_t* mem = Raster::Memory(r, mip);
  if (!mem) return false;
  return RasterPackTexel(format, value, mem + size_t(y) * r->SubresourceRowPitch(mip) + size_t(x) * texel);
}

void Raster_Dispatch(Context* context, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) {
  const Shader* cs = context ? Raster::ComputeShader(context) : nullptr;
  if (!context) return;
  const RasterComputeProgram fn = cs && cs->Program() < kRasterPrograms ? g_programs.compute[cs->Program()] : nullptr;
  if (!fn) {
    CountSkip(kRasterSkipCompute, cs, nullptr);
    return;
  }
  Deferred().Finish();
  const DrawTimer timer(kRasterPrograms + 1);
  const RasterEnv env{context};
  for (uint32_t z = 0; z < groupsZ; ++z)
    for (uint32_t y = 0; y < groupsY; ++y)
      for (uint32_t x = 0; x < groupsX; ++x) {
        const uint32_t group[3] = {x, y, z};
        fn(env, group);
      }
}

void Raster_FinishDraws() { Deferred().Finish(); }

void Raster_SettleClears(Resource* r) {
  if (!r) return;
  Deferred().For(r);
  Raster::Settle(r);
}
void Raster_DropClears(Resource* r) {
  if (!r) return;
  Deferred().For(r);
  Raster::Drop(r);
}

void Raster_ClearDepth(View* depth, bool clearDepth, float value, bool clearStencil, uint8_t stencil) {
  if (!depth) return;
  Resource* r = depth->GetResource();
  Deferred().For(r);
  const uint32_t f = depth->Desc().format;
  if (r->IsBuffer() || !Raster::Memory(r, 0)) return;
  const uint32_t stride = f == kFmtD32Float ? 4 : f == kFmtD16Unorm ? 2 : f == kFmtD32FloatS8X24Uint ? 8 : 0;
  if (!stride) return;
  uint32_t w = 0, h = 0, d = 1;
  r->LevelSize(0, &w, &h, &d);
  const uint32_t pitch = r->SubresourceRowPitch(0);
  const DepthBuf buf{nullptr, nullptr, w, h, pitch, stride, f == kFmtD16Unorm};
  // One texel made once, then copied along each row.
  uint8_t texel[8] = {};
  if (clearDepth) RasterDepth_Store(buf, texel, value);
  texel[4] = stencil;
  if (clearDepth && (clearStencil || stride != 8)) {
    Raster::Clear(r, 0, w, h, texel, stride);
    return;
  }
  if (stride != 8 || (!clearDepth && !clearStencil)) return;  // no stencil to clear alone
  // Depth alone or stencil alone: the other half keeps its values, in the
  // texels written and in the clear value of the tiles still waiting.
  uint8_t* mem = Raster::Memory(r, 0);
  RasterClears* waiting = Raster::Clears(r, 0);
  if (!waiting) Raster::Settle(r);
  if (waiting) {
    uint8_t t[8];
    std::memcpy(t, waiting->texel, 8);
    if (clearDepth) std::memcpy(t, texel, 4);
    if (clearStencil) t[4] = stencil;
    waiting->SetTexel(t);
  }
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = mem + uint64_t(y) * pitch;
    for (uint32_t x = 0; x < w; ++x) {
      if (waiting && waiting->Waiting(x, y)) {
        x = (x / kClearTileWidth + 1) * kClearTileWidth - 1;  // the rest of the tile's row waits too
        continue;
      }
      uint8_t* at = row + uint64_t(x) * stride;
      if (clearDepth) std::memcpy(at, texel, 4);
      if (clearStencil) at[4] = stencil;
    }
  }
}

void Raster_Draw(Context* context, uint32_t vertexCount, uint32_t start) {
  Raster::Draw(context, vertexCount, start, nullptr, 0, 0, 0);
}

void Raster::DrawIndexed(Context* c, uint32_t count, uint32_t start, int32_t baseVertex) {
  Resource* ib = c->index_;
  if (!ib || !ib->IsBuffer()) return;
  const uint8_t* mem = ib->SubresourceMemory(0);
  const uint64_t width = ib->Buffer().byteWidth;
  if (!mem || c->indexOffset_ > width) return;
  const uint32_t size = c->indexFormat_ == kFmtR32Uint ? 4 : 2;
  Draw(c, count, start, mem + c->indexOffset_, size, width - c->indexOffset_, baseVertex);
}

void Raster_DrawIndexed(Context* context, uint32_t indexCount, uint32_t start, int32_t baseVertex) {
  Raster::DrawIndexed(context, indexCount, start, baseVertex);
}

}  // namespace gpu
