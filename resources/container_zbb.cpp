#include "resources/container_zbb.h"

#include <zlib.h>

#include <cstring>

#include "foundation/text/text_format.h"
#include "resources/container_codec.h"
#include "resources/container_stream_buffer.h"
#include "resources/container_zalloc.h"

namespace {

constexpr uint32_t kZbbInputSize = 8 * 1024;
constexpr uint32_t kZbbOutputSize = 16 * 1024;

}  // namespace

struct ZbbDecoder {
  z_stream z{};
  bool zOpen = false;     // inflateInit2 done (reused across blocks by reset)
  bool inBlock = false;   // a block's stream is being inflated
  ContainerStreamBuffer io{kZbbInputSize, kZbbOutputSize};
  ContainerInput* input = nullptr;
  const char* name = "";
  uint64_t totalLeft = 0;  // bytes of later blocks, headers included
  uint64_t blockLeft = 0;  // bytes of the current block still in the file
  uint64_t declared = 0;   // the decoded size of the container header
  uint64_t decoded = 0;    // inflated so far, every block
  bool ok = false;
};

ZbbDecoder* ZbbDecoder_Create() { return StreamDecoder_Create<ZbbDecoder>(); }

bool ZbbDecoder_Failed(const ZbbDecoder* s) { return !s || !s->ok; }

void ZbbDecoder_End(ZbbDecoder* s) {
  if (s->zOpen) inflateEnd(&s->z);
  s->zOpen = false;
  s->inBlock = false;
  s->ok = false;
  StreamBuffer_DropPending(&s->io);
}

void ZbbDecoder_Destroy(ZbbDecoder* s) { StreamDecoder_Destroy(s, ZbbDecoder_End); }

namespace {

bool Fail(ZbbDecoder* s, const char* why) {
  Container_Report(s->name, why);
  s->ok = false;
  return false;
}

// Reads the next block header and starts its inflater. True with inBlock
// clear when the total is used up.
bool NextBlock(ZbbDecoder* s) {
  s->inBlock = false;
  if (s->totalLeft == 0) return true;
  if (s->totalLeft < kZbbBlockHeaderSize) return Fail(s, "zlib block header runs past the blocks' total");
  uint8_t header[kZbbBlockHeaderSize];
  if (!s->input->Read(header, sizeof header)) return Fail(s, "zlib block header is truncated");
  s->totalLeft -= kZbbBlockHeaderSize;
  uint32_t size = Container_LoadU32(header);
  if (size > s->totalLeft) return Fail(s, "zlib block is larger than the blocks' total");
  s->totalLeft -= size;
  s->blockLeft = size;
  int ret = s->zOpen ? inflateReset2(&s->z, kZbbWindowBits) : inflateInit2(&s->z, kZbbWindowBits);
  if (ret != Z_OK) return Fail(s, "cannot start the zlib inflater");
  s->zOpen = true;
  s->z.avail_in = 0;
  s->inBlock = true;
  return true;
}

// The blocks must decode to the size the header declares, which becomes the
// file's length (see the one-stream decoder): a disagreement is a decode
// error. `ended`: the last block's stream has ended.
bool SizeAgrees(ZbbDecoder* s, bool ended) {
  char why[160];
  if (s->decoded > s->declared) {
    String_Format(why, "zlib blocks decode to more than the %I64u bytes their header declares", sizeof why, 1,
                  s->declared);
  } else if (ended && s->decoded < s->declared) {
    String_Format(why, "zlib blocks decode to %I64u bytes, fewer than the %I64u their header declares", sizeof why, 1,
                  s->decoded, s->declared);
  } else {
    return true;
  }
  Fail(s, why);
  StreamBuffer_DropPending(&s->io);
  return false;
}

// Passes over what is left of a block whose stream has ended.
bool DropBlockRest(ZbbDecoder* s) {
  s->z.avail_in = 0;
  while (s->blockLeft) {
    if (!StreamBuffer_Refill(&s->io, s->input, &s->blockLeft)) return Fail(s, "zlib block is truncated");
  }
  return true;
}

}  // namespace

bool ZbbDecoder_Init(ZbbDecoder* s, ContainerInput* input, const char* name, uint64_t* decodedSize) {
  ZbbDecoder_End(s);
  s->input = input;
  s->name = name;
  uint8_t header[kZbbHeaderSize];
  if (!input->Read(header, sizeof header)) {
    Container_Report(name, "zlib block container header is truncated");
    return false;
  }
  uint32_t total = Container_LoadU32(header);
  *decodedSize = Container_LoadU32(header + 4);
  s->declared = *decodedSize;
  s->decoded = 0;
  if (total > input->Remaining()) {
    Container_Report(name, "zlib blocks run past the end of the file");
    return false;
  }
  if (!StreamBuffer_Allocate(&s->io)) {
    Container_Report(name, "out of memory for the zlib block decoder");
    return false;
  }
  std::memset(&s->z, 0, sizeof s->z);
  Container_SetZlibAllocator(&s->z);
  s->totalLeft = total;
  s->blockLeft = 0;
  s->ok = true;
  return NextBlock(s);
}

uint32_t ZbbDecoder_Read(ZbbDecoder* s, uint8_t* dst, uint32_t len) {
  uint32_t produced = 0;
  for (;;) {
    produced += StreamBuffer_Drain(&s->io, dst + produced, len - produced);
    if (produced == len || !s->ok || !s->inBlock) return produced;

    if (s->z.avail_in == 0) {
      if (s->blockLeft == 0) {
        Fail(s, "zlib block ends before its stream");
        return produced;
      }
      uint32_t n = StreamBuffer_Refill(&s->io, s->input, &s->blockLeft);
      if (n == 0) {
        Fail(s, "zlib block is truncated");
        return produced;
      }
      s->z.next_in = s->io.in;
      s->z.avail_in = n;
    }
    s->z.next_out = s->io.out;
    s->z.avail_out = kZbbOutputSize;
    int ret = inflate(&s->z, Z_NO_FLUSH);
    uint32_t got = kZbbOutputSize - s->z.avail_out;
    StreamBuffer_Hold(&s->io, got);
    s->decoded += got;
    if (ret == Z_STREAM_END) {
      if (DropBlockRest(s)) NextBlock(s);
    } else if (ret != Z_OK && !(ret == Z_BUF_ERROR && (got != 0 || s->z.avail_in == 0))) {
      Fail(s, s->z.msg ? s->z.msg : "zlib block is corrupt");
    }
    if (s->ok && !SizeAgrees(s, !s->inBlock)) return produced;
  }
}
