// The engine's device-layer codes and the tables that turn them into the
// device's numbers: pixel formats, usages, CPU access, bind bits, stages,
// topologies, map modes, comparisons, stencil and blend operations, address
// modes and filters; the bit sizes and surface sizes of device formats.
//
//   uint32_t f = GpuFormat_ToDxgi(kGpuFormatRGBA8Srgb);   // 29
//   uint32_t bytes = Dxgi_SurfaceSize(5, 3, 71);          // BC1: 16
#pragma once
#include <cstdint>

// GpuFormat: the engine's pixel-format code (0..21; 22 = no engine code).
enum GpuFormat : int32_t {
  kGpuFormatBGRA8Srgb = 0,
  kGpuFormatRGBA16Unorm = 1,
  kGpuFormatBGRA8 = 2,
  kGpuFormatRGBA8 = 3,
  kGpuFormatR16Unorm = 4,
  kGpuFormatRGB10A2 = 5,
  kGpuFormatRGBA16Float = 6,
  kGpuFormatRGBA32Float = 7,
  kGpuFormatRGB32Float = 8,
  kGpuFormatRGBA8Typeless = 9,
  kGpuFormatRGBA8Srgb = 10,
  kGpuFormatR11G11B10Float = 11,
  kGpuFormatRGBA16Snorm = 12,
  kGpuFormatRG16Float = 13,
  kGpuFormatRG32Float = 14,
  kGpuFormatRGBA8Uint = 15,
  kGpuFormatR32Float = 16,
  kGpuFormatA8 = 17,
  kGpuFormatR32Uint = 18,
  kGpuFormatR8 = 19,
  kGpuFormatRG8 = 20,
  kGpuFormatNone = 22,
};

uint32_t GpuFormat_ToDxgi(int32_t format);
// The inverse; R10G10B10A2 and R8G8, like every format outside the table,
// give 22.
int32_t GpuFormat_FromDxgi(uint32_t dxgi);
uint32_t Dxgi_ToSrgb(uint32_t dxgi);
// Block-compressed formats of 8 bytes (BC1, BC4) and 16 bytes (BC2, BC3,
// BC5, BC6H, BC7) per 4 x 4 block.
bool Dxgi_IsBlock8(uint32_t dxgi);
bool Dxgi_IsBlock16(uint32_t dxgi);
uint32_t Dxgi_BitsPerPixel(uint32_t dxgi);
uint32_t Dxgi_SurfaceSize(uint32_t width, uint32_t height, uint32_t dxgi);

// The smaller codes (any value outside a list takes the stated default).
enum GpuStage : uint32_t { kGpuStagePixel = 0, kGpuStageVertex = 1, kGpuStageCompute = 2 };
enum GpuUsage : uint32_t { kGpuUsageDefault = 0, kGpuUsageImmutable = 1, kGpuUsageDynamic = 2, kGpuUsageStaging = 3 };
enum GpuCpuAccess : uint32_t { kGpuCpuNone = 0, kGpuCpuRead = 1, kGpuCpuWrite = 2, kGpuCpuReadWrite = 3 };
enum GpuTextureBind : uint32_t {
  kGpuBindShaderResource = 1,
  kGpuBindRenderTarget = 2,
  kGpuBindDepthStencil = 4,
  kGpuBindUnorderedAccess = 8,
};
enum GpuTopology : uint32_t { kGpuTriangleStrip = 0, kGpuTriangleList = 1, kGpuLineList = 2, kGpuPointList = 3 };
enum GpuMapMode : uint32_t { kGpuMapNoOverwrite = 1, kGpuMapRead = 3, kGpuMapDiscard = 4 };

uint32_t GpuUsage_ToDevice(uint32_t usage);
uint32_t GpuCpuAccess_ToDevice(uint32_t access);
uint32_t GpuTextureBind_ToDevice(uint32_t bits);
uint32_t GpuTopology_ToDevice(uint32_t topology);
uint32_t GpuMapMode_ToDevice(uint32_t mode);
uint32_t GpuComparison_ToDevice(uint32_t code);
uint32_t GpuStencilOp_ToDevice(uint32_t code);
uint32_t GpuBlendFactor_ToDevice(uint32_t code);
uint32_t GpuBlendOp_ToDevice(uint32_t code);
uint32_t GpuAddress_ToDevice(uint32_t code);
uint32_t GpuFilter_ToDevice(uint32_t code);
