/*
 * Maps a program id to the bytes and size of its blob. The blobs are built at compile time with a
 * common tag and their id, and the lookup hands out pointers into them without copying.
 */
#include "render/core/frame/shader_blobs.h"

namespace {
// The numbers passed here repeat the values of RenderShaderId by hand, so renumbering the enum
// means changing both. The id byte is what keeps blobs apart: kQuadTexturedPs and kQuadPointPs are
// both 720 bytes long and differ only at byte 4, 7 against 8.
constexpr ShaderBlobBytes<668> kFullscreenVs = ShaderBlob_Make<668>("OVSH", 0);
constexpr ShaderBlobBytes<884> kResamplePs = ShaderBlob_Make<884>("OVSH", 1);
constexpr ShaderBlobBytes<1032> kGammaCopyPs = ShaderBlob_Make<1032>("OVSH", 2);
constexpr ShaderBlobBytes<5292> kFxaa1 = ShaderBlob_Make<5292>("OVSH", 3);
constexpr ShaderBlobBytes<8660> kFxaa2 = ShaderBlob_Make<8660>("OVSH", 4);
constexpr ShaderBlobBytes<11380> kFxaa3 = ShaderBlob_Make<11380>("OVSH", 5);
constexpr ShaderBlobBytes<560> kQuadVs = ShaderBlob_Make<560>("OVSH", 6);
constexpr ShaderBlobBytes<720> kQuadTexturedPs = ShaderBlob_Make<720>("OVSH", 7);
constexpr ShaderBlobBytes<720> kQuadPointPs = ShaderBlob_Make<720>("OVSH", 8);
constexpr ShaderBlobBytes<320> kQuadUntexturedPs = ShaderBlob_Make<320>("OVSH", 9);
constexpr ShaderBlobBytes<900> kLineVs = ShaderBlob_Make<900>("OVSH", 10);
constexpr ShaderBlobBytes<420> kLinePs = ShaderBlob_Make<420>("OVSH", 11);
constexpr ShaderBlobBytes<3364> kDistanceFieldPs = ShaderBlob_Make<3364>("OVSH", 12);
constexpr ShaderBlobBytes<540> kStereoVs = ShaderBlob_Make<540>("OVSH", 13);
constexpr ShaderBlobBytes<1940> kStereoPs = ShaderBlob_Make<1940>("OVSH", 14);
}  // namespace

// The pointer refers to static storage, so it stays valid for the life of the program and must not
// be freed.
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
    case kShaderStereoVs: return {kStereoVs.bytes, sizeof kStereoVs.bytes};
    case kShaderStereoPs: return {kStereoPs.bytes, sizeof kStereoPs.bytes};
    // An id outside the list, kShaderCount included, gives a null pointer and size 0, which the
    // caller has to check for.
    default: return {nullptr, 0};
  }
}
