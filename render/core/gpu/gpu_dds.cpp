// The DDS texture loader: the header, the optional extended header, the
// pixel-format table, the mip skip for a maximum size, and the walk over
// every stored level of every slice. Every offset is checked against the
// image's byte size before it is read.
#include <cstring>

#include "app/console.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/gpu/gpu_dds.h"
#include "render/core/gpu/gpu_object.h"

namespace {
constexpr uint32_t kDdsMagic = 0x20534444;  // "DDS "
constexpr uint32_t kFourCC = 0x4, kRgb = 0x40, kLuminance = 0x20000, kAlpha = 0x2;
constexpr uint32_t kHeaderDepthFlag = 0x800000;
constexpr uint32_t kMaxMips = 15;

// Packs four characters into one number, the first in the lowest byte, which is how U32 reads them
// from a little-endian file. "DXT1" becomes 0x31545844. Being constexpr, the result can serve as a
// case label.
constexpr uint32_t Code(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// Copying the bytes avoids an unaligned read through a cast pointer. The caller must already know
// that four bytes exist at this offset.
uint32_t U32(const uint8_t* p, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}

bool Masks(const uint32_t* m, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return m[0] == r && m[1] == g && m[2] == b && m[3] == a;
}


// Row pitch and row count of one stored level.
void LevelPitch(uint32_t format, uint32_t w, uint32_t h, uint64_t* pitch, uint64_t* rows) {
  if (Dxgi_IsBlock8(format) || Dxgi_IsBlock16(format)) {
    // Compressed levels are stored in whole 4 x 4 blocks, so both sides round up and a row means a
    // row of blocks. A 10 x 6 level at 16 bytes per block is 3 blocks wide, giving pitch 48, and
    // has 2 rows.
    const uint64_t bw = w ? (w + 3) / 4 : 0, bh = h ? (h + 3) / 4 : 0;
    *pitch = (bw ? bw : 1) * (Dxgi_IsBlock8(format) ? 8 : 16);
    *rows = bh ? bh : 1;
    // The minimum of one block is taken back for a zero side, so an empty level takes no bytes.
    if (!w) *pitch = 0;
    if (!h) *rows = 0;
    return;
  }
  *pitch = (uint64_t(w) * Dxgi_BitsPerPixel(format) + 7) / 8;
  *rows = h;
}
}  // namespace

// The flag groups are tried in order: RGB, luminance, alpha, four-character code. The first group
// that is set decides alone, so an RGB header with unlisted masks gives 0 even if its code field
// is valid. 0 means no match, and Dds_Parse refuses the image.
uint32_t Dds_PixelFormatToDxgi(uint32_t flags, uint32_t fourCC, uint32_t bitCount, const uint32_t masks[4]) {
  if (flags & kRgb) {
    if (bitCount == 16) {
      if (Masks(masks, 0xf800, 0x07e0, 0x001f, 0)) return gpu::kFmtB5G6R5Unorm;
      if (Masks(masks, 0x7c00, 0x03e0, 0x001f, 0x8000) || Masks(masks, 0x7c00, 0x03e0, 0x001f, 0))
        return gpu::kFmtB5G5R5A1Unorm;
    } else if (bitCount == 32) {
      if (Masks(masks, 0xff0000, 0xff00, 0xff, 0xff000000) || Masks(masks, 0xff0000, 0xff00, 0xff, 0))
        return gpu::kFmtB8G8R8A8Unorm;
      if (Masks(masks, 0xff, 0xff00, 0xff0000, 0xff000000) || Masks(masks, 0xff, 0xff00, 0xff0000, 0))
        return gpu::kFmtR8G8B8A8Unorm;
      if (Masks(masks, 0x3ff, 0xffc00, 0x3ff00000, 0xc0000000)) return gpu::kFmtR10G10B10A2Unorm;
      if (Masks(masks, 0xffff, 0xffff0000, 0, 0)) return gpu::kFmtR16G16Unorm;
      if (Masks(masks, 0xffffffff, 0, 0, 0)) return gpu::kFmtR32Float;
    }
    return 0;
  }
  if (flags & kLuminance) {
    if (bitCount == 8 && Masks(masks, 0xff, 0, 0, 0)) return gpu::kFmtR8Unorm;
    if (bitCount == 16 && Masks(masks, 0xffff, 0, 0, 0)) return gpu::kFmtR16Unorm;
    if (bitCount == 16 && Masks(masks, 0xff, 0, 0, 0xff00)) return gpu::kFmtR8G8Unorm;
    return 0;
  }
  if (flags & kAlpha) return bitCount == 8 ? uint32_t(gpu::kFmtA8Unorm) : 0u;
  if (flags & kFourCC) {
    switch (fourCC) {
      // The code field may hold a plain number instead of four letters; these numbers select
      // 16-bit and float formats.
      case 36: return gpu::kFmtR16G16B16A16Unorm;
      case 110: return gpu::kFmtR16G16B16A16Snorm;
      case 111: return gpu::kFmtR16Float;
      case 112: return gpu::kFmtR16G16Float;
      case 113: return gpu::kFmtR16G16B16A16Float;
      case 114: return gpu::kFmtR32Float;
      case 115: return gpu::kFmtR32G32Float;
      case 116: return gpu::kFmtR32G32B32A32Float;
      case Code("DXT1"): return gpu::kFmtBC1Unorm;
      case Code("DXT3"): return gpu::kFmtBC2Unorm;
      case Code("DXT5"): return gpu::kFmtBC3Unorm;
      case Code("GRGB"): return gpu::kFmtG8R8G8B8Unorm;
      case Code("RGBG"): return gpu::kFmtR8G8B8G8Unorm;
      default: return 0;
    }
  }
  return 0;
}

// Works in three stages: check the header and settle format and slices, choose the range of mip
// levels to keep, then walk the stored data to place them. On false the layout may be partly
// filled, because its fields are written before the walk can fail, so it must not be used.
bool Dds_Parse(const void* image, uint64_t bytes, bool makeSrgb, uint32_t maxSize, DdsLayout* out) {
  const uint8_t* p = static_cast<const uint8_t*>(image);
  out->levels.clear();
  if (!p || bytes < kDdsHeaderBytes) {
    Console_PrintfNarrow("DDS: an image of %u bytes is shorter than its %u-byte header", uint32_t(bytes),
                         kDdsHeaderBytes);
    return false;
  }
  if (U32(p, 0) != kDdsMagic) {
    Console_PrintfNarrow("DDS: the image does not begin with \"DDS \"");
    return false;
  }
  const uint32_t flags = U32(p, 8), height = U32(p, 12), width = U32(p, 16);
  uint32_t mips = U32(p, 28);
  const uint32_t pfFlags = U32(p, 80), fourCC = U32(p, 84), bitCount = U32(p, 88);
  const uint32_t masks[4] = {U32(p, 92), U32(p, 96), U32(p, 100), U32(p, 104)};
  const uint32_t caps2 = U32(p, 112);
  // An image without rows or columns has nothing to create, and the device
  // would make its smallest level one pixel and read it past the data.
  if (width == 0 || height == 0) {
    Console_PrintfNarrow("DDS: an image of %u x %u pixels is refused", width, height);
    return false;
  }
  // A count of 0 still means one stored level, and the arithmetic below relies on mips being at
  // least 1.
  if (mips == 0) mips = 1;
  if (mips > kMaxMips) {
    Console_PrintfNarrow("DDS: %u mip levels, at most %u are read", mips, kMaxMips);
    return false;
  }
  uint32_t format = 0, arraySize = 1;
  uint64_t dataAt = kDdsHeaderBytes;
  // The extended header names the device format directly, so the masks and the pixel-format table
  // are bypassed and the data starts 20 bytes later.
  if ((pfFlags & kFourCC) && fourCC == Code("DX10")) {
    if (bytes < kDdsExtendedHeaderBytes) {
      Console_PrintfNarrow("DDS: an image of %u bytes is shorter than its %u-byte extended header", uint32_t(bytes),
                           kDdsExtendedHeaderBytes);
      return false;
    }
    const uint32_t dimension = U32(p, 132);
    arraySize = U32(p, 140);
    if (dimension != 3 || arraySize > 2048) {
      Console_PrintfNarrow("DDS: extended header of dimension %u with %u slices refused", dimension, arraySize);
      return false;
    }
    format = U32(p, 128);
    dataAt = kDdsExtendedHeaderBytes;
  } else {
    // The older header has no slice count; a nonzero caps2 is taken as a cube map with six faces.
    arraySize = caps2 ? 6 : 1;
    format = Dds_PixelFormatToDxgi(pfFlags, fourCC, bitCount, masks);
    if (format == 0) {
      Console_PrintfNarrow("DDS: pixel format (flags %x, code %x, %u bits) has no device format", pfFlags, fourCC,
                           bitCount);
      return false;
    }
    if (flags & kHeaderDepthFlag) {
      Console_PrintfNarrow("DDS: volume images are not loaded");
      return false;
    }
  }
  // Done before the pitches are computed; the sRGB form has the same bit size, so the layout does
  // not change.
  if (makeSrgb) format = Dxgi_ToSrgb(format);

  uint32_t skipped = 0, w = width, h = height;
  if (maxSize) {
    // Halves until both sides fit but leaves at least the last level. With maxSize 256, a 1024 x
    // 512 image of 11 levels skips 2 and starts at 256 x 128. A maxSize of 0 means no limit.
    while ((w > maxSize || h > maxSize) && skipped < mips - 1) {
      ++skipped;
      w >>= 1;
      h >>= 1;
    }
  }
  uint32_t mipsLeft = mips;
  // True when the chain runs down to about one pixel; its two smallest levels are then left out. A
  // 256 x 256 image with 9 levels keeps 7 and ends at 4 x 4. The cap on mips keeps the shift in
  // range.
  if ((uint64_t(1) << mips) >= width && (uint64_t(1) << mips) >= height) mipsLeft = mips >= 2 ? mips - 2 : 0;
  // Dropping the two smallest levels of a short chain would leave nothing
  // to create: at least the first level past the skipped ones stays.
  if (mipsLeft <= skipped) mipsLeft = skipped + 1;

  out->format = format;
  out->arraySize = arraySize;
  out->cube = caps2 != 0;
  // A narrow image can reach 0 on one side: 1024 x 2 with three levels skipped gives 128 x 0,
  // which is raised to 128 x 1.
  out->width = w ? w : 1;
  out->height = h ? h : 1;
  out->mipLevels = mipsLeft - skipped;
  uint64_t at = dataAt;
  out->levels.reserve(size_t(arraySize) * out->mipLevels);
  // Each slice stores its full chain before the next slice begins. Levels that are not kept must
  // still be measured, or the offsets after them would be wrong, so the walk starts from the full
  // size and not the reduced one.
  for (uint32_t slice = 0; slice < arraySize; ++slice) {
    uint32_t lw = width, lh = height;
    for (uint32_t level = 0; level < mips; ++level) {
      uint64_t pitch = 0, rows = 0;
      LevelPitch(format, lw, lh, &pitch, &rows);
      const uint64_t size = pitch * rows;
      // The order of the tests matters. A pitch within 32 bits makes the product with a 32-bit row
      // count exact and fits DdsLevel, and size <= bytes keeps bytes - size from wrapping. The
      // offset itself therefore never passes the end of the image.
      if (pitch > 0xFFFFFFFFu || size > bytes || at > bytes - size) {
        Console_PrintfNarrow("DDS: level %u of slice %u ends past the image's %u bytes", level, slice, uint32_t(bytes));
        return false;
      }
      if (level >= skipped && level < mipsLeft) out->levels.push_back(DdsLevel{at, uint32_t(pitch)});
      at += size;
      lw = lw > 1 ? lw >> 1 : 1;
      lh = lh > 1 ? lh >> 1 : 1;
    }
  }
  return true;
}

GpuTexture* GpuTexture_CreateFromDds(const void* image, uint64_t bytes, bool makeSrgb, uint32_t maxSize) {
  gpu::Device* dev = RenderDevice_Get()->device;
  DdsLayout layout;
  if (!dev || !Dds_Parse(image, bytes, makeSrgb, maxSize, &layout)) return nullptr;
  std::vector<gpu::SubresourceData> init;
  init.reserve(layout.levels.size());
  const uint8_t* p = static_cast<const uint8_t*>(image);
  // The entries point into the caller's image, which must stay alive through CreateTexture. Their
  // order, slice by slice and largest level first, is the order in which the device numbers
  // subresources.
  for (const DdsLevel& l : layout.levels) init.push_back(gpu::SubresourceData{p + l.offset, l.rowPitch, 0});
  gpu::TextureDesc t{};
  t.width = layout.width;
  t.height = layout.height;
  t.depth = 1;
  t.mipLevels = layout.mipLevels;
  t.arraySize = layout.arraySize;
  t.format = layout.format;
  t.sampleCount = 1;
  t.usage = gpu::kUsageDefault;
  t.bindFlags = gpu::kBindShaderResource;
  t.miscFlags = layout.cube ? gpu::kMiscTextureCube : 0;
  gpu::Resource* r = nullptr;
  if (dev->CreateTexture(2, t, init.data(), &r) < 0) {
    Console_PrintfNarrow("DDS: the device refused a %u x %u texture of format %u", layout.width, layout.height,
                         layout.format);
    return nullptr;
  }
  gpu::ViewDesc v{};
  v.dimension = layout.cube ? gpu::kViewTextureCube : gpu::kViewTexture2D;
  v.mipLevels = layout.mipLevels;
  gpu::View* view = nullptr;
  const int32_t hr = dev->CreateShaderView(r, &v, &view);
  r->Release();  // the view holds the texture
  // The local reference is already given back, so a failed view needs no further cleanup here.
  if (hr < 0) return nullptr;
  // The wrapper's resource member is not set here; GpuTexture_MemorySize finds the texture through
  // the view instead.
  GpuTexture* tex = new GpuTexture();
  tex->shaderView = view;
  // Block-compressed formats have no engine code, so they are recorded as kGpuFormatNone.
  tex->format = GpuFormat_FromDxgi(layout.format);
  tex->dimension = 1;
  tex->width = layout.width;
  tex->height = layout.height;
  return tex;
}
