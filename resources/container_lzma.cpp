/*
 * Decodes an LZMA-alone stream with liblzma, taking compressed bytes from a ContainerInput piece
 * by piece. LzmaDecoder_Init checks the header, may change its dictionary size and queues it as
 * the first input; LzmaDecoder_Read then refills and decodes until the request is met, the stream
 * ends or an error stops it. Output goes straight to the caller or through the stream buffer,
 * whose leftovers open the next read.
 */
#include "resources/container_lzma.h"

#include <lzma.h>

#include <atomic>
#include <cstring>

#include "resources/container_codec.h"
#include "resources/container_stream_buffer.h"
#include "resources/container_zalloc.h"

namespace {

constexpr uint32_t kLzmaInputSize = 256 * 1024;
constexpr uint32_t kLzmaOutputSize = 16 * 1024;
constexpr uint32_t kMinDictionary = 4096;

// The largest dictionary the layout allows plus the largest probability
// tables (lc + lp = 12) and the decoder's own state.
std::atomic<uint64_t> gMemoryLimit{kLzmaMaxDictionary + (uint64_t(1) << 25)};

}  // namespace

// zOpen tells whether z holds liblzma state to free, ok whether reading may go on, and ended
// whether the end of the stream was seen. A finished stream keeps ok true, so it does not count as
// failed.
struct LzmaDecoder {
  lzma_stream z = LZMA_STREAM_INIT;
  bool zOpen = false;
  ContainerStreamBuffer io{kLzmaInputSize, kLzmaOutputSize};
  ContainerInput* input = nullptr;
  const char* name = "";
  uint64_t compressedLeft = 0;  // still in the file
  bool ok = false;
  bool ended = false;
};

// Takes effect at the next Init; a running decoder keeps the limit it was started with. Zero is
// stored as 1.
void LzmaDecoder_SetMemoryLimit(uint64_t bytes) { gMemoryLimit.store(bytes ? bytes : 1); }
uint64_t LzmaDecoder_MemoryLimit() { return gMemoryLimit.load(); }

LzmaDecoder* LzmaDecoder_Create() { return StreamDecoder_Create<LzmaDecoder>(); }

bool LzmaDecoder_Failed(const LzmaDecoder* s) { return !s || !s->ok; }

void LzmaDecoder_End(LzmaDecoder* s) {
  if (s->zOpen) lzma_end(&s->z);
  s->zOpen = false;
  s->ok = false;
  StreamBuffer_DropPending(&s->io);
}

void LzmaDecoder_Destroy(LzmaDecoder* s) { StreamDecoder_Destroy(s, LzmaDecoder_End); }

namespace {

// Both Init and Read need this: liblzma parses the queued header in lzma_code, so a dictionary
// over the memory limit shows up at the first read, not in Init.
const char* LzmaError(lzma_ret ret) {
  switch (ret) {
    case LZMA_MEM_ERROR: return "out of memory for the LZMA decoder";
    case LZMA_MEMLIMIT_ERROR: return "LZMA dictionary exceeds the decoder's memory limit";
    case LZMA_FORMAT_ERROR: return "LZMA header is not valid";
    case LZMA_OPTIONS_ERROR: return "LZMA options are not supported";
    case LZMA_BUF_ERROR: return "LZMA stream is truncated";
    default: return "LZMA stream is corrupt";
  }
}

}  // namespace

bool LzmaDecoder_Init(LzmaDecoder* s, ContainerInput* input, const char* name, uint64_t* decodedSize) {
  LzmaDecoder_End(s);
  s->input = input;
  s->name = name;
  uint8_t header[kLzmaHeaderSize];
  if (!input->Read(header, sizeof header)) {
    Container_Report(name, "LZMA header is truncated");
    return false;
  }
  uint32_t dict = Container_LoadU32(header + 1);
  uint64_t size = Container_LoadU64(header + 5);
  if (header[0] > kLzmaMaxProperties) {
    Container_Report(name, "LZMA properties byte is not valid");
    return false;
  }
  if (dict > kLzmaMaxDictionary) {
    Container_Report(name, "LZMA dictionary is larger than 2^28 bytes");
    return false;
  }
  *decodedSize = size;
  if (!StreamBuffer_Allocate(&s->io)) {
    Container_Report(name, "out of memory for the LZMA decoder");
    return false;
  }
  // No match reaches further back than the output is long, so a known size
  // below the dictionary bounds the dictionary the decoder needs.
  if (size != kContainerUnknownSize && size < dict) {
    // A size of 5000 with a 1 MiB dictionary gives 5000, written low byte first as 88 13 00 00; a
    // size of 100 gives 4096.
    uint32_t cut = size < kMinDictionary ? kMinDictionary : uint32_t(size);
    header[1] = uint8_t(cut);
    header[2] = uint8_t(cut >> 8);
    header[3] = uint8_t(cut >> 16);
    header[4] = uint8_t(cut >> 24);
  }
  s->z = LZMA_STREAM_INIT;
  s->z.allocator = Container_LzmaAllocator();
  lzma_ret ret = lzma_alone_decoder(&s->z, gMemoryLimit.load());
  if (ret != LZMA_OK) {
    Container_Report(name, LzmaError(ret));
    return false;
  }
  // Set only after success, so LzmaDecoder_End never calls lzma_end for a decoder that failed to
  // start.
  s->zOpen = true;
  // The decoder parses the header from its input like the rest of the stream.
  std::memcpy(s->io.in, header, kLzmaHeaderSize);
  s->z.next_in = s->io.in;
  s->z.avail_in = kLzmaHeaderSize;
  s->compressedLeft = input->Remaining();
  s->ok = true;
  s->ended = false;
  return true;
}

uint32_t LzmaDecoder_Read(LzmaDecoder* s, uint8_t* dst, uint32_t len) {
  uint32_t produced = 0;
  for (;;) {
    // Held bytes go out before ok and ended are tested, so output decoded just before an error or
    // the stream's end still reaches the caller.
    produced += StreamBuffer_Drain(&s->io, dst + produced, len - produced);
    if (produced == len || !s->ok || s->ended) return produced;

    ContainerStreamTarget t = StreamBuffer_Target(&s->io, dst + produced, len - produced);
    // Input left from an earlier pass is used up first; next_in still points into io.in, so
    // refilling early would lose those bytes.
    if (s->z.avail_in == 0 && s->compressedLeft) {
      uint32_t n = StreamBuffer_Refill(&s->io, s->input, &s->compressedLeft);
      if (n == 0) {
        Container_Report(s->name, "LZMA stream is truncated");
        s->ok = false;
        return produced;
      }
      s->z.next_in = s->io.in;
      s->z.avail_in = n;
    }
    s->z.next_out = t.at;
    s->z.avail_out = t.room;
    // With the whole file handed over, FINISH makes a stream that stops
    // short an error instead of a wait for more input.
    lzma_action action = (s->compressedLeft == 0) ? LZMA_FINISH : LZMA_RUN;
    lzma_ret ret = lzma_code(&s->z, action);
    uint32_t got = t.room - uint32_t(s->z.avail_out);
    if (ret == LZMA_STREAM_END) {
      s->ended = true;
    } else if (ret != LZMA_OK) {
      Container_Report(s->name, LzmaError(ret));
      s->ok = false;
    } else if (got == 0 && s->z.avail_in == 0 && s->compressedLeft == 0) {
      Container_Report(s->name, "LZMA stream is truncated");
      s->ok = false;
    }
    // Counted even when lzma_code failed, since it may have written bytes before the error.
    if (t.direct) {
      produced += got;
    } else {
      StreamBuffer_Hold(&s->io, got);
    }
  }
}
