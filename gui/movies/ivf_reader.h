// Reader of IVF movie files: a 32-byte "DKIF" header, then frames of a
// 12-byte header {size u32, timestamp u64} and that many bytes of VP8 data,
// strictly in order. Each frame read is decoded at once; `image` then holds
// the newest picture (the decoder owns its planes until the next read).
//
//   IvfReader* r = IvfReader_Create();
//   IvfReader_Open(r, "FMV\\intro.ivf");
//   while (IvfReader_ReadFrame(r)) Show(r->image);
//   IvfReader_Destroy(r);
//
// Failures only end the movie: an open failure leaves `isOpen` at 0, a bad
// frame sets `status` to -1; the reason is kept in `error` for the caller.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr uint32_t kIvfHeaderBytes = 32;
constexpr uint32_t kIvfFrameHeaderBytes = 12;
constexpr uint32_t kIvfMaxFrameBytes = 0x200000;  // the largest frame accepted
constexpr uint32_t kIvfPathChars = 512;

struct IvfImage {
  uint32_t width = 0, height = 0;  // display size
  const uint8_t* planes[3] = {};   // Y, U, V
  int32_t strides[3] = {};
};

struct IvfReader {
  int32_t isOpen;
  char path[kIvfPathChars];
  int32_t status;  // -1 after an error: no further frame is read
  std::FILE* file;
  void* decoder;  // the VP8 decoder context (owned)
  uint32_t frameCounter;
  uint8_t header[kIvfHeaderBytes];
  uint8_t frameHeader[kIvfFrameHeaderBytes];
  uint8_t frameBuffer[kIvfMaxFrameBytes];
  uint32_t frameSize;
  bool hasImage;
  IvfImage image;
  uint32_t rate, scale, frameCount;
  int64_t frameDurationNs;
  char error[512];
};

// The frame duration of a header's rate and scale: a scale other than 1
// makes the rate rate / (scale - 1); the duration is (1 / rate) x 10^9 in
// single precision, truncated. 0 when no rate remains (rate 0, or 0 after
// the division), which the reader refuses.
int64_t Ivf_FrameDurationNs(uint32_t rate, uint32_t scale, uint32_t* effectiveRate);

// A zeroed reader on the heap (about 2 MB), null without memory; Destroy
// closes it first.
IvfReader* IvfReader_Create();
void IvfReader_Destroy(IvfReader* reader);
// Opens the data path (resolved inside the game root). The reader is usable
// for ReadFrame afterwards whatever happened.
void IvfReader_Open(IvfReader* reader, const char* path);
// The same on a stream already open (taken over; closed by Close); `name`
// names it in the messages.
void IvfReader_OpenStream(IvfReader* reader, std::FILE* file, const char* name);
// True when a frame was read and decoded.
bool IvfReader_ReadFrame(IvfReader* reader);
void IvfReader_Close(IvfReader* reader);
// Keeps the formatted message in `error`; nothing is printed.
void IvfReader_ReportError(IvfReader* reader, const char* format, ...);
