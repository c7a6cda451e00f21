/*
 * Turns a read-back of the back buffer into a bitmap file when photo mode's capturing flag is set.
 * The save routine takes the pixels from the host, looks for a free numbered name and hands both
 * to the writer, which encodes the whole file in memory before touching the disk. The counter is
 * the state kept between pictures, and it advances as names are tried, so a number is used up even
 * if the write then fails.
 */
#include "render/effects/photomode/photo_capture.h"

#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "platform/fs.h"
#include "render/core/draw2d/screen.h"
#include "render/effects/photomode/photo_mode.h"
#include "render/effects/photomode/photo_mode_host.h"

namespace {
uint32_t g_capCounter = 0;
constexpr uint32_t kCapPhotoStatCounter = 53;
constexpr uint32_t kCapMaxSide = 16384;

// Low byte first whatever the machine's own byte order, as the bitmap format requires: 0x1234 goes
// out as 34 12.
void CapPut16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}
void CapPut32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

uint32_t PhotoCapture_Counter() { return g_capCounter; }
void PhotoCapture_SetCounter(uint32_t value) { g_capCounter = value; }

uint32_t BmpFile_WriteHeader(std::vector<uint8_t>* out, uint32_t width, uint32_t height) {
  // Computed in 64 bits so that an oversized picture is detected rather than wrapped. Width 5 and
  // height 2 give a stride of 16 and a size of 86.
  const uint64_t size = Bmp_RowStride(width) * height + kBmpHeaderBytes;
  if (size > 0xFFFFFFFFu) return 0;
  out->push_back('B');
  out->push_back('M');
  CapPut32(out, uint32_t(size));
  CapPut16(out, 0);
  CapPut16(out, 0);
  CapPut32(out, kBmpHeaderBytes);
  CapPut32(out, 40);
  CapPut32(out, width);
  CapPut32(out, height);  // positive: rows bottom-up
  CapPut16(out, 1);
  CapPut16(out, 24);
  for (int i = 0; i < 6; ++i) CapPut32(out, 0);  // compression, image size, resolutions, colours
  return uint32_t(size);
}

bool Bmp_Encode(const RenderReadBack& image, std::vector<uint8_t>* out) {
  out->clear();
  const uint32_t w = image.width, h = image.height;
  if (!image.pixels || w == 0 || h == 0 || w > kCapMaxSide || h > kCapMaxSide) return false;
  // The last row needs only its pixels, not a full pitch: 2 x 3 pixels at pitch 16 need 16 x 2 + 8
  // = 40 bytes.
  if (image.pitch < uint64_t(w) * 4 || image.bytes < uint64_t(image.pitch) * (h - 1) + uint64_t(w) * 4) return false;
  const uint32_t size = BmpFile_WriteHeader(out, w, h);
  if (!size) return false;
  const uint64_t stride = Bmp_RowStride(w);
  // The header is already in place; the zeros added here also become the row padding, which the
  // loop below does not write.
  out->resize(size, 0);
  const uint8_t* src = static_cast<const uint8_t*>(image.pixels);
  uint8_t* dst = out->data() + kBmpHeaderBytes;
  for (uint32_t row = h; row-- > 0; dst += stride) {
    const uint8_t* p = src + uint64_t(row) * image.pitch;
    for (uint32_t x = 0; x < w; ++x, p += 4) {
      dst[x * 3 + 0] = p[2];
      dst[x * 3 + 1] = p[1];
      dst[x * 3 + 2] = p[0];
    }
  }
  return true;
}

bool PhotoCapture_WriteBmp(const char* hostPath, const RenderReadBack& image) {
  std::vector<uint8_t> file;
  if (!Bmp_Encode(image, &file)) return false;
  char temp[1100];
  if (std::snprintf(temp, sizeof temp, "%s.tmp", hostPath) >= int(sizeof temp)) return false;
  PlatFs_Remove(temp);  // one left by a write that died
  const int32_t fd = PlatFs_Open(temp, kPlatFsWriteCreate);
  if (fd < 0) return false;
  // A short write or a failed flush counts as failure, so an incomplete file does not get the
  // final name.
  const bool written = PlatFs_Write(fd, file.data(), file.size()) == int64_t(file.size()) && PlatFs_Flush(fd);
  PlatFs_Close(fd);
  if (!written || !PlatFs_RenameNoReplace(temp, hostPath)) {
    PlatFs_Remove(temp);
    return false;
  }
  return true;
}

void PhotoCapture_SaveIfRequested() {
  PhotoModeState& s = PhotoMode_State();
  if (!s.capturing) return;
  // Cleared before anything can fail, so a failed capture is not tried again on the next frame.
  s.capturing = false;
  PhotoModeHost* host = PhotoModeHost_Get();
  host->Stats_Add(kCapPhotoStatCounter, 1);
  RenderReadBack image;
  if (!host->ReadBackBuffer(&image)) {
    Console_PrintfNarrow("PhotoMode: no back buffer to save; no picture written");
    return;
  }
  char root[1024], folder[1040], path[1080];
  bool ok = PlatFs_GameRoot(root, sizeof root) &&
            std::snprintf(folder, sizeof folder, "%s/PhotoMode", root) < int(sizeof folder) && PlatFs_MakeDir(folder);
  if (ok) {
    // The first free name from the counter: no picture replaces an older one.
    for (;;) {
      std::snprintf(path, sizeof path, "%s/%08u.bmp", folder, g_capCounter);
      // Advanced before the test, so the chosen number is the counter minus one. Reaching 0 means
      // the last 32-bit number was tried and found taken.
      ++g_capCounter;
      if (PlatFs_Kind(path) == kPlatFsNone) break;
      if (g_capCounter == 0) {
        ok = false;  // every name is taken
        break;
      }
    }
  }
  if (ok && PhotoCapture_WriteBmp(path, image))
    Console_PrintfNarrow("PhotoMode: picture written to PhotoMode\\%08u.bmp (%u x %u)", g_capCounter - 1, image.width,
                         image.height);
  else
    Console_PrintfNarrow("PhotoMode: the picture could not be written");
  AlignedFree(image.pixels);
}
