// The IVF reader and its VP8 decoding; the one place the decoder library is
// used.
#include "gui/movies/ivf_reader.h"

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/fs.h"

namespace {
// Assembles a little-endian value byte by byte, so neither the host's byte order nor the pointer's
// alignment matters. The bytes 00 00 20 00 give 0x200000.
uint32_t IvfU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

vpx_codec_ctx_t* IvfCodec(IvfReader* r) { return static_cast<vpx_codec_ctx_t*>(r->decoder); }

// Zeroes everything but the 2 MB frame buffer, which is overwritten before
// every use.
void IvfReset(IvfReader* r) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(r);
  // The two clears meet around frameBuffer and rely on frameSize being the member right after it;
  // a field put between them would keep its old value.
  std::memset(bytes, 0, offsetof(IvfReader, frameBuffer));
  std::memset(bytes + offsetof(IvfReader, frameSize), 0, sizeof(IvfReader) - offsetof(IvfReader, frameSize));
}

// Each early return leaves isOpen at 0 while the file stays in the reader, where IvfReader_Close
// finds and closes it.
void IvfStartDecoding(IvfReader* r) {
  if (std::fread(r->header, 1, kIvfHeaderBytes, r->file) != kIvfHeaderBytes ||
      std::memcmp(r->header, "DKIF", 4) != 0) {
    IvfReader_ReportError(r, "this is not an IVF file: '%s'", r->path);
    return;
  }
  const uint32_t rate = IvfU32(r->header + 16);
  r->scale = IvfU32(r->header + 20);
  r->frameCount = IvfU32(r->header + 24);
  r->frameDurationNs = Ivf_FrameDurationNs(rate, r->scale, &r->rate);
  // The scale is already worked into the effective rate, so it is stored as 1.
  if (r->scale != 1) r->scale = 1;
  if (r->frameDurationNs <= 0) {
    // No frame rate gives no frame duration to pace by.
    IvfReader_ReportError(r, "no frame rate in IVF file: '%s'", r->path);
    return;
  }
  // Owned locally until its initialisation succeeds; only then does the reader take it and count
  // as open.
  vpx_codec_ctx_t* codec = new (std::nothrow) vpx_codec_ctx_t();
  if (!codec) return;
  if (vpx_codec_dec_init(codec, vpx_codec_vp8_dx(), nullptr, 0) != VPX_CODEC_OK) {
    delete codec;
    return;
  }
  r->decoder = codec;
  r->isOpen = 1;
}
}  // namespace

int64_t Ivf_FrameDurationNs(uint32_t rate, uint32_t scale, uint32_t* effectiveRate) {
  // scale 0 divides by 0xFFFFFFFF, which leaves no rate for any header.
  if (scale != 1) rate = rate / (scale - 1u);
  // Reports the rate even when it is 0. For example, rate 30000 with scale 1001 gives 30000 / 1000
  // = 30, about 33.3 ms a frame, while rate 25 with scale 30 divides to 0 and yields no duration.
  if (effectiveRate) *effectiveRate = rate;
  if (rate == 0) return 0;
  const float seconds = 1.0f / float(rate);
  return int64_t(seconds * 1e9f);
}

IvfReader* IvfReader_Create() {
  void* p = std::calloc(1, sizeof(IvfReader));
  return static_cast<IvfReader*>(p);
}

void IvfReader_Destroy(IvfReader* r) {
  if (!r) return;
  IvfReader_Close(r);
  std::free(r);
}

void IvfReader_ReportError(IvfReader* r, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(r->error, sizeof r->error, format, args);
  va_end(args);
}

// Closing first zeroes the reader, so the path must not point into the reader itself. The longest
// path accepted has 511 characters.
void IvfReader_Open(IvfReader* r, const char* path) {
  IvfReader_Close(r);
  const size_t len = path ? std::strlen(path) : 0;
  if (!path || len >= kIvfPathChars) {
    IvfReader_ReportError(r, "unable to open file: '%s'", path && len < kIvfPathChars ? path : "");
    return;
  }
  std::memcpy(r->path, path, len + 1);
  char host[kPlatFsMaxHostPath];
  std::FILE* f = nullptr;
  if (PlatFs_ResolveDataPath(path, host, sizeof host, true)) f = std::fopen(host, "rb");
  if (!f) {
    IvfReader_ReportError(r, "unable to open file: '%s'", r->path);
    return;
  }
  r->file = f;
  IvfStartDecoding(r);
}

void IvfReader_OpenStream(IvfReader* r, std::FILE* file, const char* name) {
  IvfReader_Close(r);
  std::snprintf(r->path, sizeof r->path, "%s", name ? name : "");
  if (!file) {
    IvfReader_ReportError(r, "unable to open file: '%s'", r->path);
    return;
  }
  r->file = file;
  IvfStartDecoding(r);
}

// A short frame header is the normal end and leaves status alone. Later failures set it to -1,
// because the stream may then stand in the middle of a frame.
bool IvfReader_ReadFrame(IvfReader* r) {
  if (!r->isOpen || r->status == -1) return false;
  if (std::fread(r->frameHeader, 1, kIvfFrameHeaderBytes, r->file) != kIvfFrameHeaderBytes) return false;
  r->frameCounter += 1;
  vpx_codec_iter_t iter = nullptr;
  r->frameSize = IvfU32(r->frameHeader);
  // Checked before the read because the size comes from the file and the buffer is fixed: 0x200000
  // bytes still fit, one more is refused.
  if (r->frameSize > kIvfMaxFrameBytes) {
    IvfReader_ReportError(r, "Frame %d data too big for example code buffer", int(r->frameCounter));
    r->status = -1;
    return false;
  }
  if (std::fread(r->frameBuffer, 1, r->frameSize, r->file) != r->frameSize) {
    IvfReader_ReportError(r, "Frame %d failed to read complete frame", int(r->frameCounter));
    r->status = -1;
    return false;
  }
  if (r->frameSize == 0 ||
      vpx_codec_decode(IvfCodec(r), r->frameBuffer, r->frameSize, nullptr, 0) != VPX_CODEC_OK) {
    IvfReader_ReportError(r, "Frame %d failed to decode", int(r->frameCounter));
    r->status = -1;
    return false;
  }
  // Takes every picture the decoder offers and keeps the last. Its planes are borrowed, not
  // copied; a frame that yields no picture still returns true.
  const vpx_image_t* last = nullptr;
  while (const vpx_image_t* img = vpx_codec_get_frame(IvfCodec(r), &iter)) last = img;
  if (last && last->fmt == VPX_IMG_FMT_I420) {
    r->hasImage = true;
    r->image.width = last->d_w;
    r->image.height = last->d_h;
    for (int i = 0; i < 3; ++i) {
      r->image.planes[i] = last->planes[i];
      r->image.strides[i] = last->stride[i];
    }
  }
  return true;
}

// The codec's inner state goes before its memory. The reset comes last and nulls the pointers, so
// closing twice, or closing a fresh reader, does nothing more.
void IvfReader_Close(IvfReader* r) {
  if (r->isOpen && r->decoder) vpx_codec_destroy(IvfCodec(r));
  delete IvfCodec(r);
  if (r->file) std::fclose(r->file);
  IvfReset(r);
}
