#include "render/core/frame/shader_blobs.h"

namespace {
template <uint32_t N>
using Blob = RenderShaderBytes<N>;
template <uint32_t N>
constexpr Blob<N> MakeBlob(uint8_t id) {
  return RenderShaderBytes_Make<N>(id);
}
constexpr Blob<668> kFullscreenVs = MakeBlob<668>(0);
constexpr Blob<884> kResamplePs = MakeBlob<884>(1);
constexpr Blob<1032> kGammaCopyPs = MakeBlob<1032>(2);
constexpr Blob<5292> kFxaa1 = MakeBlob<5292>(3);
constexpr Blob<8660> kFxaa2 = MakeBlob<8660>(4);
constexpr Blob<11380> kFxaa3 = MakeBlob<11380>(5);
constexpr Blob<560> kQuadVs = MakeBlob<560>(6);
constexpr Blob<720> kQuadTexturedPs = MakeBlob<720>(7);
constexpr Blob<720> kQuadPointPs = MakeBlob<720>(8);
constexpr Blob<320> kQuadUntexturedPs = MakeBlob<320>(9);
constexpr Blob<900> kLineVs = MakeBlob<900>(10);
constexpr Blob<420> kLinePs = MakeBlob<420>(11);
constexpr Blob<3364> kDistanceFieldPs = MakeBlob<3364>(12);
}  // namespace

RenderShaderBlob RenderShader_Blob(uint32_t id) {
  switch (id) {
    case kShaderFullscreenVs: return {kFullscreenVs.bytes, sizeof kFullscreenVs.bytes};
    case kShaderResamplePs: return {kResamplePs.bytes, sizeof kResamplePs.bytes};
    case kShaderGammaCopyPs: return {kGammaCopyPs.bytes, sizeof kGammaCopyPs.bytes};
    case kShaderFxaa1Ps: return {kFxaa1.bytes, sizeof kFxaa1.bytes};
    case kShaderFxaa2Ps: return {kFxaa2.bytes, sizeof kFxaa2.bytes};
    case kShaderFxaa3Ps: return {kFxaa3.bytes, sizeof kFxaa3.bytes};
    case kShaderQuadVs: return {kQuadVs.bytes, sizeof kQuadVs.bytes};
    case kShaderQuadTexturedPs: return {kQuadTexturedPs.bytes, sizeof kQuadTexturedPs.bytes};
    case kShaderQuadPointPs: return {kQuadPointPs.bytes, sizeof kQuadPointPs.bytes};
    case kShaderQuadUntexturedPs: return {kQuadUntexturedPs.bytes, sizeof kQuadUntexturedPs.bytes};
    case kShaderLineVs: return {kLineVs.bytes, sizeof kLineVs.bytes};
    case kShaderLinePs: return {kLinePs.bytes, sizeof kLinePs.bytes};
    case kShaderDistanceFieldPs: return {kDistanceFieldPs.bytes, sizeof kDistanceFieldPs.bytes};
    default: return {nullptr, 0};
  }
}
