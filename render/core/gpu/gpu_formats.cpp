/*
 * Translates the engine's small codes into the device's numbers, converts pixel formats back, and
 * works out how many bytes a device format takes. The functions depend only on their arguments and
 * constant tables, so there is no call order to keep. A code outside its list falls to a fixed
 * default instead of failing. The size functions build on the two block tests, and the DDS loader
 * and the texture memory sum depend on them.
 */
#include "render/core/gpu/gpu_formats.h"

#include "platform/gpu.h"

namespace {
// Indexed by the engine's format code, so the order must match the GpuFormat enum.
// GpuFormat_FromDxgi searches the same table in reverse. Code 21 has no entry and becomes unknown.
const uint32_t kGpuFormatTable[21] = {
    gpu::kFmtB8G8R8A8UnormSrgb, gpu::kFmtR16G16B16A16Unorm, gpu::kFmtB8G8R8A8Unorm, gpu::kFmtR8G8B8A8Unorm,
    gpu::kFmtR16Unorm,          gpu::kFmtR10G10B10A2Unorm,  gpu::kFmtR16G16B16A16Float, gpu::kFmtR32G32B32A32Float,
    gpu::kFmtR32G32B32Float,    gpu::kFmtR8G8B8A8Typeless,  gpu::kFmtR8G8B8A8UnormSrgb, gpu::kFmtR11G11B10Float,
    gpu::kFmtR16G16B16A16Snorm, gpu::kFmtR16G16Float,       gpu::kFmtR32G32Float,       gpu::kFmtR8G8B8A8Uint,
    gpu::kFmtR32Float,          gpu::kFmtA8Unorm,           gpu::kFmtR32Uint,           gpu::kFmtR8Unorm,
    gpu::kFmtR8G8Unorm,
};

bool InRange(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }
}  // namespace

bool Dxgi_IsBlock8(uint32_t f) { return InRange(f, 70, 72) || InRange(f, 79, 81); }
bool Dxgi_IsBlock16(uint32_t f) { return InRange(f, 73, 78) || InRange(f, 82, 84) || InRange(f, 94, 99); }

uint32_t GpuFormat_ToDxgi(int32_t format) {
  return format >= 0 && format <= 20 ? kGpuFormatTable[format] : gpu::kFmtUnknown;
}

int32_t GpuFormat_FromDxgi(uint32_t dxgi) {
  // Tested before the search because the table does contain two of these, at 5 and 20, and the
  // loop would return those codes.
  if (dxgi == gpu::kFmtR10G10B10A2Unorm || dxgi == gpu::kFmtR8G8Unorm || dxgi == gpu::kFmtUnknown) return kGpuFormatNone;
  for (int32_t i = 0; i <= 20; ++i)
    if (kGpuFormatTable[i] == dxgi) return i;
  return kGpuFormatNone;
}

uint32_t Dxgi_ToSrgb(uint32_t f) {
  // The whole 8-bit RGBA family, integer and signed forms included, becomes sRGB. A format without
  // a listed counterpart comes back unchanged, so the result is not proof of an sRGB format.
  if (InRange(f, gpu::kFmtR8G8B8A8Typeless, gpu::kFmtR8G8B8A8Sint)) return gpu::kFmtR8G8B8A8UnormSrgb;
  if (f == gpu::kFmtBC1Typeless || f == gpu::kFmtBC1Unorm) return gpu::kFmtBC1UnormSrgb;
  if (f == gpu::kFmtBC2Typeless || f == gpu::kFmtBC2Unorm) return gpu::kFmtBC2UnormSrgb;
  if (f == gpu::kFmtBC3Typeless || f == gpu::kFmtBC3Unorm) return gpu::kFmtBC3UnormSrgb;
  if (f == gpu::kFmtB8G8R8A8Unorm || f == gpu::kFmtB8G8R8A8Typeless) return gpu::kFmtB8G8R8A8UnormSrgb;
  if (f == gpu::kFmtBC7Typeless || f == gpu::kFmtBC7Unorm) return gpu::kFmtBC7UnormSrgb;
  return f;
}

uint32_t Dxgi_BitsPerPixel(uint32_t f) {
  // Numbers from 100 up are not covered and count as 0 bits, the same as unknown.
  if (f == 0 || f >= 100) return 0;
  if (InRange(f, 1, 4)) return 128;
  if (InRange(f, 5, 8)) return 96;
  if (InRange(f, 9, 22)) return 64;
  if (InRange(f, 48, 59) || f == 85 || f == 86) return 16;
  if (InRange(f, 60, 65)) return 8;
  if (f == 66) return 1;
  if (Dxgi_IsBlock8(f)) return 4;
  if (Dxgi_IsBlock16(f)) return 8;
  // The remaining formats below 100 are taken as 32 bits, so a format of another size needs its
  // own test above this line.
  return 32;
}

uint32_t Dxgi_SurfaceSize(uint32_t width, uint32_t height, uint32_t f) {
  if (f == 0 || f >= 100) return 0;
  if (Dxgi_IsBlock8(f) || Dxgi_IsBlock16(f)) {
    // Counted in 64 bits so the product does not wrap before the block size is applied. A 10 x 6
    // surface is 3 x 2 blocks, or 96 bytes at 16 bytes per block.
    const uint64_t blocks = uint64_t((width + 3) / 4) * ((height + 3) / 4);
    return uint32_t(blocks * (Dxgi_IsBlock8(f) ? 8 : 16));
  }
  // One bit per pixel, with each row padded to a whole byte: 9 pixels take 2 bytes.
  if (f == 66) return uint32_t(uint64_t((width + 7) / 8) * height);
  return uint32_t(uint64_t(width) * height * Dxgi_BitsPerPixel(f) / 8);
}

uint32_t GpuUsage_ToDevice(uint32_t usage) { return usage <= 3 ? usage : gpu::kUsageDefault; }

uint32_t GpuCpuAccess_ToDevice(uint32_t access) {
  return ((access & 1) ? gpu::kCpuRead : 0) | ((access & 2) ? gpu::kCpuWrite : 0);
}

uint32_t GpuTextureBind_ToDevice(uint32_t bits) {
  return ((bits & kGpuBindShaderResource) ? gpu::kBindShaderResource : 0) |
         ((bits & kGpuBindRenderTarget) ? gpu::kBindRenderTarget : 0) |
         ((bits & kGpuBindDepthStencil) ? gpu::kBindDepthStencil : 0) |
         ((bits & kGpuBindUnorderedAccess) ? gpu::kBindUnorderedAccess : 0);
}

uint32_t GpuTopology_ToDevice(uint32_t t) {
  switch (t) {
    case kGpuTriangleStrip: return gpu::kTopologyTriangleStrip;
    case kGpuLineList: return gpu::kTopologyLineList;
    case kGpuPointList: return gpu::kTopologyPointList;
    default: return gpu::kTopologyTriangleList;
  }
}

uint32_t GpuMapMode_ToDevice(uint32_t mode) {
  if (mode == kGpuMapNoOverwrite) return gpu::kMapWriteNoOverwrite;
  if (mode == kGpuMapRead) return gpu::kMapRead;
  // Discard is the fallback, so an unlisted mode gives up the buffer's old contents.
  return gpu::kMapWriteDiscard;
}

// Comparison codes 1..7 are the device's 1..7; everything else is always (8).
uint32_t GpuComparison_ToDevice(uint32_t code) { return InRange(code, 1, 7) ? code : 8; }
// Stencil operations 1..8 are the device's; everything else keeps (1).
uint32_t GpuStencilOp_ToDevice(uint32_t code) { return InRange(code, 1, 8) ? code : 1; }
uint32_t GpuBlendFactor_ToDevice(uint32_t code) {
  // Codes 12 and 13 fall in the gap between the two ranges and become zero as well.
  return InRange(code, 2, 11) || InRange(code, 14, 19) ? code : 1;  // 1: zero
}
uint32_t GpuBlendOp_ToDevice(uint32_t code) { return InRange(code, 2, 5) ? code : 1; }
// Address modes 0..4 become the device's 1..5; anything else clamps (3).
uint32_t GpuAddress_ToDevice(uint32_t code) { return code <= 4 ? code + 1 : 3; }

uint32_t GpuFilter_ToDevice(uint32_t code) {
  // Minification, magnification and mip filter in the device's order; the
  // comparison filters sit 0x80 above the plain ones.
  static const uint32_t kPlain[8] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15};
  // Codes 0..7 are the plain filters, 8 is anisotropic, 9..16 repeat the plain ones as comparison
  // filters and 17 is the anisotropic comparison. Code 9 gives 0x80 and code 16 gives 0x95. Higher
  // codes fall back to linear filtering throughout.
  if (code <= 7) return kPlain[code];
  if (code == 8) return 0x55;
  if (code <= 16) return 0x80 | kPlain[code - 9];
  if (code == 17) return 0xD5;
  return 0x15;
}
