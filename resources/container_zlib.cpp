/*
 * Decodes one zlib stream piece by piece, through buffers of fixed size. Init checks the header
 * against the file and opens the inflater; Read then hands out pending bytes, refills the input
 * and inflates until the request is met, the stream ends or an error occurs. The running output
 * total is held against the declared size after each successful inflate step. An error clears ok,
 * which stops further inflating until the next successful Init.
 */
#include "resources/container_zlib.h"

#include <zlib.h>

#include <cstring>

#include "foundation/text/text_format.h"
#include "resources/container_codec.h"
#include "resources/container_stream_buffer.h"
#include "resources/container_zalloc.h"

namespace {

constexpr uint32_t kZlibInputSize = 256 * 1024;
constexpr uint32_t kZlibOutputSize = 16 * 1024;

}  // namespace

struct ZlibDecoder {
  z_stream z{};
  bool zOpen = false;
  ContainerStreamBuffer io{kZlibInputSize, kZlibOutputSize};
  ContainerInput* input = nullptr;
  const char* name = "";
  uint64_t compressedLeft = 0;  // still in the file
  uint64_t declared = 0;        // the decoded size of the container header
  bool ok = false;
  bool ended = false;
};

ZlibDecoder* ZlibDecoder_Create() { return StreamDecoder_Create<ZlibDecoder>(); }

bool ZlibDecoder_Failed(const ZlibDecoder* s) { return !s || !s->ok; }

// Init calls this first, even on a record that was never opened, so zOpen guards inflateEnd. A
// repeated call changes nothing more.
void ZlibDecoder_End(ZlibDecoder* s) {
  if (s->zOpen) inflateEnd(&s->z);
  s->zOpen = false;
  s->ok = false;
  StreamBuffer_DropPending(&s->io);
}

void ZlibDecoder_Destroy(ZlibDecoder* s) { StreamDecoder_Destroy(s, ZlibDecoder_End); }

namespace {

// The stream must decode to the size its header declares, which becomes the
// file's length: more would hide the chunks past it, fewer would promise
// bytes that are not there. A disagreement is a decode error (reported, and
// at open the file is refused; the decoder works ahead, so a small file
// shows it there).
bool ZlibDecoder_SizeAgrees(ZlibDecoder* s) {
  // total_out counts direct and buffered output alike, including bytes not handed out yet, so a
  // mismatch can show before the caller has read that far.
  const uint64_t out = s->z.total_out;
  char why[160];
  if (out > s->declared) {
    String_Format(why, "zlib stream decodes to more than the %I64u bytes its header declares", sizeof why, 1,
                  s->declared);
  } else if (s->ended && out < s->declared) {
    String_Format(why, "zlib stream decodes to %I64u bytes, fewer than the %I64u its header declares", sizeof why, 1,
                  out, s->declared);
  } else {
    return true;
  }
  Container_Report(s->name, why);
  s->ok = false;
  StreamBuffer_DropPending(&s->io);
  return false;
}

}  // namespace

bool ZlibDecoder_Init(ZlibDecoder* s, ContainerInput* input, const char* name, uint64_t* decodedSize) {
  ZlibDecoder_End(s);
  s->input = input;
  s->name = name;
  uint8_t header[kZlibHeaderSize];
  if (!input->Read(header, sizeof header)) {
    Container_Report(name, "zlib container header is truncated");
    return false;
  }
  uint32_t compressed = Container_LoadU32(header + 4);
  *decodedSize = Container_LoadU32(header + 8);
  s->declared = *decodedSize;
  if (compressed > input->Remaining()) {
    Container_Report(name, "zlib stream runs past the end of the file");
    return false;
  }
  if (!StreamBuffer_Allocate(&s->io)) {
    Container_Report(name, "out of memory for the zlib decoder");
    return false;
  }
  // ZlibDecoder_End has already released an earlier inflater; clearing the stream before that
  // would lose its memory.
  std::memset(&s->z, 0, sizeof s->z);
  Container_SetZlibAllocator(&s->z);
  if (inflateInit2(&s->z, kZlibWindowBits) != Z_OK) {
    Container_Report(name, "cannot start the zlib inflater");
    return false;
  }
  s->zOpen = true;
  s->compressedLeft = compressed;
  s->ok = true;
  s->ended = false;
  return true;
}

uint32_t ZlibDecoder_Read(ZlibDecoder* s, uint8_t* dst, uint32_t len) {
  uint32_t produced = 0;
  for (;;) {
    produced += StreamBuffer_Drain(&s->io, dst + produced, len - produced);
    // Draining comes before this test, so bytes held when the stream ended still reach the caller
    // on later reads.
    if (produced == len || !s->ok || s->ended) return produced;

    ContainerStreamTarget t = StreamBuffer_Target(&s->io, dst + produced, len - produced);
    if (s->z.avail_in == 0) {
      uint32_t n = StreamBuffer_Refill(&s->io, s->input, &s->compressedLeft);
      if (n == 0) {
        Container_Report(s->name, "zlib stream is truncated");
        s->ok = false;
        return produced;
      }
      s->z.next_in = s->io.in;
      s->z.avail_in = n;
    }
    s->z.next_out = t.at;
    s->z.avail_out = t.room;
    // Z_BUF_ERROR means that inflate could make no progress. With the input used up this is no
    // failure, as the next pass refills.
    int ret = inflate(&s->z, Z_NO_FLUSH);
    uint32_t got = t.room - s->z.avail_out;
    if (ret == Z_STREAM_END) {
      s->ended = true;
    } else if (ret != Z_OK && !(ret == Z_BUF_ERROR && (got != 0 || s->z.avail_in == 0))) {
      Container_Report(s->name, s->z.msg ? s->z.msg : "zlib stream is corrupt");
      s->ok = false;
    }
    // Checked before the new bytes are counted or held, so a step that breaks the declared size
    // adds nothing to the returned count.
    if (s->ok && !ZlibDecoder_SizeAgrees(s)) return produced;
    if (t.direct) {
      produced += got;
    } else {
      StreamBuffer_Hold(&s->io, got);
    }
  }
}
