/*
 * Turns the back buffer into a PNG file, and prints the software rasteriser's timings if it was
 * collecting them. RenderShot_WriteIfAsked checks whether a path was requested and calls
 * RenderShot_Write, which reads the pixels back, has RenderShot_EncodePng build the whole file in
 * memory and writes it out. The encoder assembles the format by hand from a signature and three
 * chunks, with zlib supplying the compression and the checksums.
 */
#include "render/core/draw2d/frame_shot.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "app/app_shot.h"
#include "app/console.h"
#include "app/engine.h"
#include "app/user_files.h"
#include "foundation/memory/heap.h"
#include "platform/gpu_raster.h"
#include "render/core/draw2d/screen.h"

namespace {
// PNG stores integers with the high byte first, so the bytes are shifted out explicitly and do not
// depend on the machine's order: 1920 becomes 00 00 07 80.
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  out->insert(out->end(), b, b + 4);
}
// The length field counts the data alone, while the CRC covers type and data. For the 13-byte IHDR
// the checksum runs over 17 bytes and the chunk takes 25 in all. `data` may be null when `size` is
// 0.
void PutChunk(std::vector<uint8_t>* out, const char type[4], const uint8_t* data, uint32_t size) {
  PutU32(out, size);
  const size_t at = out->size();
  out->insert(out->end(), type, type + 4);
  if (size) out->insert(out->end(), data, data + size);
  PutU32(out, uint32_t(crc32(0, out->data() + at, uInt(size + 4))));
}
}  // namespace

bool RenderShot_EncodePng(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t pitch,
                          std::vector<uint8_t>* out) {
  out->clear();
  // The pitch test is done in 64 bits so that width * 4 cannot wrap. At the limit of 16384 x 16384
  // the raw data is about 1 GB. `out` was cleared first, so it is empty after any failure.
  if (!rgba || width == 0 || height == 0 || width > 16384 || height > 16384 || pitch < uint64_t(width) * 4)
    return false;
  // Each row: filter byte 0 (none), then the pixels.
  const uint64_t rowBytes = uint64_t(width) * 4 + 1;
  std::vector<uint8_t> raw(size_t(rowBytes * height));
  for (uint32_t y = 0; y < height; ++y) {
    raw[size_t(y * rowBytes)] = 0;
    uint8_t* row = &raw[size_t(y * rowBytes + 1)];
    // Copied row by row because the source rows may have padding up to `pitch`, which must not get
    // into the image.
    std::memcpy(row, rgba + uint64_t(y) * pitch, size_t(width) * 4);
    // A screen is opaque: what blends left in the alpha channel is not shown.
    for (uint32_t x = 0; x < width; ++x) row[x * 4 + 3] = 0xFF;
  }
  // Goes in as the capacity, the worst case for this input, and comes back from compress2 as the
  // real length. The IDAT chunk therefore uses packedSize and not the size of the vector.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6) != Z_OK) return false;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  out->assign(kSignature, kSignature + 8);
  uint8_t header[13];
  const uint32_t wh[2] = {width, height};
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 4; ++k) header[i * 4 + k] = uint8_t(wh[i] >> (24 - 8 * k));
  header[8] = 8;   // bits per channel
  header[9] = 6;   // RGBA
  header[10] = 0;  // deflate
  header[11] = 0;  // adaptive filters
  header[12] = 0;  // not interlaced
  PutChunk(out, "IHDR", header, 13);
  PutChunk(out, "IDAT", packed.data(), uint32_t(packedSize));
  PutChunk(out, "IEND", nullptr, 0);
  return true;
}

bool RenderShot_Write(const char* hostPath) {
  RenderReadBack back;
  if (!Render_ReadBackBuffer(&back)) {
    Console_PrintfNarrow("Render: no back buffer to write to %s", hostPath);
    return false;
  }
  std::vector<uint8_t> png;
  // The buffer must really hold pitch * height bytes before the encoder walks through it.
  bool ok = back.bytes >= uint64_t(back.pitch) * back.height &&
            RenderShot_EncodePng(static_cast<const uint8_t*>(back.pixels), back.width, back.height, back.pitch, &png);
  // The read-back memory belongs to this function and is freed whether or not the encoding worked.
  // Only the sizes in `back` are used after this.
  AlignedFree(back.pixels);
  ok = ok && png.size() < 0xFFFFFFFFu && HostFile_WriteWhole(hostPath, uint32_t(png.size()), png.data());
  if (ok) Console_PrintfNarrow("Render: frame written to %s (%u x %u)", hostPath, back.width, back.height);
  // The statistics come only after a successful write, and only when the rasteriser was timing its
  // draws.
  if (ok && gpu::Raster_TimingDraws()) {
    // The benchmarks' view of the frames drawn: the rasteriser's time by program.
    gpu::RasterDrawTime times[gpu::kRasterPrograms + 2];
    const uint32_t n = gpu::Raster_DrawTimes(times, gpu::kRasterPrograms + 2);
    for (uint32_t i = 0; i < n; ++i)
      Console_PrintfNarrow("Render: raster program 0x%02x: %u draws, %.3f ms", times[i].program, times[i].draws,
                           times[i].ms);
    const gpu::RasterQueueTimes q = gpu::Raster_QueueTimes();
    if (q.fills)
      Console_PrintfNarrow("Render: raster queue: %llu fills of %llu pieces, %.3f ms; pieces %.3f ms, %.3f ms on a core",
                           static_cast<unsigned long long>(q.fills), static_cast<unsigned long long>(q.pieces),
                           q.fillMs, q.pieceMs, q.pieceCpuMs);
    // And the draws it could not run: the passes whose programs have no raster form.
    gpu::RasterSkippedDraw skips[64];
    const uint32_t k = gpu::Raster_SkippedDraws(skips, 64);
    static const char* const kWhy[] = {"no vertex program", "no pixel program", "topology not filled",
                                       "no compute program"};
    // Stops at the 64 entries of the array even if the returned count is larger.
    for (uint32_t i = 0; i < k && i < 64; ++i) {
      char first[16], second[16];
      // Two values are not program numbers: one stands for no program and one for an untagged
      // program. The longest text, "untagged", fits the 16 bytes that both buffers have.
      const auto number = [](uint32_t n, char* out) {
        if (n == gpu::kRasterNoProgram)
          std::snprintf(out, 16, "none");
        else if (n == gpu::kRasterPrograms)
          std::snprintf(out, 16, "untagged");
        else
          std::snprintf(out, 16, "0x%02x", n);
      };
      number(skips[i].first, first);
      number(skips[i].second, second);
      Console_PrintfNarrow("Render: raster skipped %u draws (%s): %s %s", skips[i].draws,
                           skips[i].kind < 4 ? kWhy[skips[i].kind] : "?", first, second);
    }
  }
  if (!ok) Console_PrintfNarrow("Render: the frame could not be written to %s", hostPath);
  return ok;
}

void RenderShot_WriteIfAsked() {
  // A run asked for a frame it did not get has failed: the exit code says
  // so unless an earlier failure already set one.
  if (const char* path = AppShot_Path()) {
    if (!RenderShot_Write(path) && App_ExitCode() == 0) App_SetExitCode(1);
  }
}
