/*
 * Serves chunk reads from two places in turn: a small push-back buffer filled by a peek, then the
 * resource-file slot. After a peek the slot stands ahead of the reader by pushedBytes, so reads
 * and skips drain the buffer first and the reported position subtracts it. chunkBytes grows by
 * what was delivered or skipped; a peek leaves it alone.
 */
#include "resources/file_stream.h"

#include <cstring>

#include "resources/res_file.h"

namespace {

// Takes up to len bytes off the front and closes the gap, so the next byte is at index 0 again:
// with 4 pushed and len 1, 3 stay. A null out drops the bytes, which is how Skip uses it.
uint32_t TakePushed(FileStream* s, uint32_t len, uint8_t* out) {
  uint32_t n = len < s->pushedBytes ? len : s->pushedBytes;
  if (n) {
    if (out) memcpy(out, s->pushBack, n);
    memmove(s->pushBack, s->pushBack + n, s->pushedBytes - n);
    s->pushedBytes -= n;
  }
  return n;
}

// The rarer paths of FileStream::Read, out of line so the plain read stays
// short: a read that starts with pushed-back bytes (after a peek), and a
// failed slot read (zero-filled, nothing counted).
[[gnu::noinline]] uint32_t ReadWithPushBack(FileStream* s, uint32_t len, uint8_t* out) {
  uint32_t fromPush = TakePushed(s, len, out);
  s->chunkBytes += fromPush;
  uint32_t rest = len - fromPush;
  if (rest == 0) return len;
  if (ResFile_Read(s->slot, out + fromPush, rest)) {
    s->chunkBytes += rest;
    return len;
  }
  memset(out + fromPush, 0, rest);
  return fromPush;
}

[[gnu::noinline]] uint32_t FailedRead(uint8_t* out, uint32_t len) {
  memset(out, 0, len);
  return 0;
}

}  // namespace

uint32_t FileStream::Read(uint32_t len, void* dst) {
  uint8_t* out = static_cast<uint8_t*>(dst);
  if (pushedBytes == 0 && len != 0) {
    if (ResFile_Read(slot, out, len)) {
      chunkBytes += len;
      return len;
    }
    return FailedRead(out, len);
  }
  return ReadWithPushBack(this, len, out);
}

uint32_t FileStream::Skip(uint32_t len) {
  uint32_t fromPush = TakePushed(this, len, nullptr);
  chunkBytes += fromPush;
  uint32_t rest = len - fromPush;
  if (rest == 0) return len;
  if (ResFile_Skip(slot, rest)) {
    chunkBytes += rest;
    return len;
  }
  return fromPush;
}

uint32_t FileStream::PeekU32() {
  uint32_t v = 0;
  if (pushedBytes < 4) {
    // Tops up only what is missing: with 1 byte left over, 3 come from the slot. pushedBytes
    // changes only once that read succeeded.
    uint32_t need = 4 - pushedBytes;
    if (!ResFile_Read(slot, pushBack + pushedBytes, need)) return 0;
    pushedBytes = 4;
  }
  memcpy(&v, pushBack, 4);
  return v;
}

uint32_t FileStream::Tell() { return ResFile_Tell(slot) - pushedBytes; }

uint64_t FileStream::Length() { return ResFile_DecodedSize(slot); }
