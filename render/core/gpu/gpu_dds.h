// The layout the DDS loader reads from an image: the final format, the kept
// top size and mip count, the slices and where each kept level's data lies.
// GpuTexture_CreateFromDds (gpu_object.h) creates the texture from it.
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t kDdsHeaderBytes = 128;
constexpr uint32_t kDdsExtendedHeaderBytes = 148;

struct DdsLevel {
  uint64_t offset;  // from the start of the image
  uint32_t rowPitch;
};
struct DdsLayout {
  uint32_t format = 0;
  uint32_t width = 0, height = 0;
  uint32_t mipLevels = 0;
  uint32_t arraySize = 0;
  bool cube = false;
  std::vector<DdsLevel> levels;  // arraySize x mipLevels, slice by slice
};

uint32_t Dds_PixelFormatToDxgi(uint32_t flags, uint32_t fourCC, uint32_t bitCount, const uint32_t masks[4]);
// False, with a console message, for an image the loader refuses.
bool Dds_Parse(const void* image, uint64_t bytes, bool makeSrgb, uint32_t maxSize, DdsLayout* out);
