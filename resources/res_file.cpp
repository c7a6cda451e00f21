#include "resources/res_file.h"

#include <atomic>
#include <cstring>

#include "app/files.h"
#include "foundation/memory/heap.h"
#include "foundation/containers/id_pool.h"
#include "foundation/text/log_hook.h"
#include "foundation/streams/md5.h"
#include "foundation/memory/recursive_lock.h"
#include "foundation/text/text_util.h"
#include "resources/container_codec.h"

ResFilePlainRead gResFilePlainReads[kResFileSlotCount];

namespace {

// Skipped and re-decoded bytes land here; one buffer per slot, so slots on
// different threads never share it. Allocated on first use.
constexpr uint32_t kScratchSize = 64 * 1024;
constexpr uint32_t kMaxStoredString = 2048;

// The mapped file of a slot as a decoder's input.
class SlotInput : public ContainerInput {
 public:
  int32_t slot = -1;
  bool Read(void* dst, uint32_t len) override { return MappedFile_Read(slot, dst, len); }
  uint64_t Remaining() override { return uint64_t(MappedFile_Size(slot)) - MappedFile_Position(slot); }
};

struct ResFileSlot {
  bool inUse = false;  // changed under the file-layer lock only
  char name[kResFileNameSize] = {};
  // Written by the owning thread; read for progress by others.
  std::atomic<uint32_t> position{0};
  std::atomic<uint64_t> decodedSize{0};
  int32_t codec = kCodecNone;  // stays set when a restart of the decoder fails
  bool digestOn = false;
  uint32_t digestMark = 0;  // positions below it have been fed to the digest
  Md5Context md5;
  ContainerDecoder decoder;
  SlotInput input;
  MappedFile* mapped = nullptr;  // the mapped-file record of the same index
  uint8_t* scratch = nullptr;
  char text[kResFileStringSize] = {};
};

RecursiveLock gFileLock;  // guards the free list and inUse
IdBlock gFreeSlots;
bool gFreeSlotsMade = false;
ResFileSlot gSlots[kResFileSlotCount];

// The fast-path table of res_file.h points at each slot's position.
struct PlainReadTable {
  PlainReadTable() {
    for (int32_t i = 0; i < kResFileSlotCount; ++i) gResFilePlainReads[i].position = &gSlots[i].position;
  }
};
PlainReadTable gPlainReadTable;
std::atomic<int32_t> gLoaderSlot{-1};

ResFileSlot* Open(int32_t slot) {
  if (slot < 0 || slot >= kResFileSlotCount || !gSlots[slot].inUse) return nullptr;
  return &gSlots[slot];
}

uint8_t* Scratch(ResFileSlot* s) {
  if (!s->scratch) s->scratch = static_cast<uint8_t*>(Heap_Alloc(kScratchSize));
  return s->scratch;
}

// Feeds the part of [position, position + n) that the digest has not seen.
void FeedDigest(ResFileSlot* s, uint32_t position, const uint8_t* data, uint32_t n) {
  if (!s->digestOn) return;
  uint64_t end = uint64_t(position) + n;
  if (end <= s->digestMark) return;
  uint32_t from = s->digestMark > position ? s->digestMark - position : 0;
  Md5_Update(&s->md5, data + from, n - from);
  s->digestMark = uint32_t(end);
}

// Reads and drops len bytes through ResFile_Read (decoder and digest).
bool ReadThrough(int32_t slot, ResFileSlot* s, uint64_t len) {
  uint8_t* scratch = Scratch(s);
  if (!scratch) {
    Log_Printf("%s: out of memory for the skip buffer\n", s->name);
    return false;
  }
  while (len) {
    uint32_t piece = len < kScratchSize ? uint32_t(len) : kScratchSize;
    if (!ResFile_Read(slot, scratch, piece)) return false;
    len -= piece;
  }
  return true;
}

}  // namespace

int32_t ResFile_Open(const char* path, bool withDigest) {
  if (!path) return -1;
  int32_t slot;
  {
    RecursiveLockScope hold(&gFileLock);
    if (!gFreeSlotsMade) gFreeSlotsMade = IdBlock_Construct(&gFreeSlots, kResFileSlotCount);
    slot = gFreeSlotsMade ? IdBlock_Allocate(&gFreeSlots) : -1;
    if (slot < 0) {
      // All in use: the caller reports the failed load; this says why.
      Log_Printf("Resources: %s cannot be opened: all %d file slots are in use\n", path, kResFileSlotCount);
      return -1;
    }
    gSlots[slot].inUse = true;
  }
  ResFileSlot* s = &gSlots[slot];
  if (!MappedFile_Open(slot, path)) {
    RecursiveLockScope hold(&gFileLock);
    s->inUse = false;
    gFreeSlots.Release(slot);
    return -1;
  }
  String_CopyN(s->name, path, kResFileNameSize);
  s->position.store(0, std::memory_order_relaxed);
  s->decodedSize.store(MappedFile_Size(slot), std::memory_order_relaxed);
  s->codec = kCodecNone;
  s->decoder.codec = kCodecNone;
  s->input.slot = slot;
  s->mapped = MappedFile_Record(slot);
  s->digestOn = withDigest;
  s->digestMark = 0;
  if (withDigest) Md5_Init(&s->md5);
  gResFilePlainReads[slot].view = withDigest ? nullptr : s->mapped;
  return slot;
}

bool ResFile_Probe(int32_t slot) {
  ResFileSlot* s = Open(slot);
  if (!s) return false;
  uint8_t magic[kContainerMagicSize];
  if (!ResFile_Read(slot, magic, sizeof magic)) {
    Log_Printf("%s: too short for a resource file\n", s->name);
    return false;
  }
  int32_t codec = Container_CodecForMagic(magic);
  if (codec < 0) {
    Log_Printf("%s: not a resource file\n", s->name);
    return false;
  }
  if (codec == kCodecNone) return true;
  s->codec = codec;
  gResFilePlainReads[slot].view = nullptr;
  if (!Codec_Init(&s->decoder, codec, &s->input, s->name)) return false;
  const uint64_t decoded = s->decoder.decodedSize;
  s->decodedSize.store(decoded, std::memory_order_relaxed);
  // A decoded size that cannot hold the chunk file header, or the all-ones
  // word of a 32-bit size field, is no size a writer gives (LZMA's all-ones
  // 64-bit field means "unknown" and is allowed).
  if (decoded < kContainerMagicSize || (codec != kCodecLzma && decoded == 0xFFFFFFFFu)) {
    Log_Printf("%s: decoded size %I64u in the container header is not valid\n", s->name, decoded);
    return false;
  }
  // The decoded file header is checked here and counted nowhere. A decoder
  // works ahead of what is asked, so an error in the data it decoded so far
  // shows here too: such a file is refused now rather than half read later.
  uint8_t header[kContainerMagicSize];
  const uint32_t got = Codec_Read(&s->decoder, header, sizeof header);
  if (Codec_Failed(&s->decoder)) {
    Log_Printf("%s: the container's data does not decode; not a resource file\n", s->name);
    return false;
  }
  if (got != sizeof header || !Container_IsChunkFileHeader(header)) {
    Log_Printf("%s: decoded data is not a chunk file\n", s->name);
    return false;
  }
  return true;
}

// Every read that is not a plain copy inside the current view: decoded
// reads, the digest, remaps and refusals. Kept out of line so the fast path
// in ResFile_Read stays a few instructions.
bool ResFile_ReadSlow(int32_t slot, void* dst, uint32_t len) {
  ResFileSlot* s = Open(slot);
  if (!s || len == 0 || !dst) return false;
  uint32_t pos = s->position.load(std::memory_order_relaxed);
  if (uint64_t(pos) + len > 0xFFFFFFFFu) return false;  // positions are 32-bit
  uint8_t* out = static_cast<uint8_t*>(dst);
  if (s->codec != kCodecNone) {
    uint32_t n = Codec_Read(&s->decoder, out, len);
    FeedDigest(s, pos, out, n);
    s->position.store(pos + n, std::memory_order_relaxed);
    return n == len;
  }
  if (!MappedFile_Read(slot, out, len)) return false;
  FeedDigest(s, pos, out, len);
  s->position.store(pos + len, std::memory_order_relaxed);
  return true;
}

bool ResFile_Skip(int32_t slot, uint32_t len) {
  ResFileSlot* s = Open(slot);
  if (!s) return false;
  uint32_t pos = s->position.load(std::memory_order_relaxed);
  if (s->codec != kCodecNone) return ReadThrough(slot, s, len);
  uint64_t target = uint64_t(pos) + len;
  if (target > MappedFile_Size(slot)) return false;
  // What the digest has already seen needs no reading.
  uint32_t direct = uint32_t(target);
  if (s->digestOn && target > s->digestMark) direct = pos > s->digestMark ? pos : s->digestMark;
  if (direct != pos) {
    if (!MappedFile_SetPosition(slot, direct)) return false;
    s->position.store(direct, std::memory_order_relaxed);
  }
  return direct == target || ReadThrough(slot, s, target - direct);
}

bool ResFile_Seek(int32_t slot, uint32_t offset) {
  ResFileSlot* s = Open(slot);
  if (!s) return false;
  uint32_t pos = s->position.load(std::memory_order_relaxed);
  if (s->codec == kCodecNone) {
    if (offset >= MappedFile_Size(slot)) return false;
    if (offset >= pos) return ResFile_Skip(slot, offset - pos);
    if (!MappedFile_SetPosition(slot, offset)) return false;
    s->position.store(offset, std::memory_order_relaxed);
    return true;
  }
  if (offset >= pos) return ReadThrough(slot, s, offset - pos);
  // A decoder cannot go back: start again after the container magic. The
  // decoded stream then begins with its file header, at position 0.
  if (!MappedFile_SetPosition(slot, kContainerMagicSize)) return false;
  s->position.store(0, std::memory_order_relaxed);
  if (!Codec_Init(&s->decoder, s->codec, &s->input, s->name)) return false;
  return ReadThrough(slot, s, offset);
}

uint32_t ResFile_Tell(int32_t slot) {
  if (slot < 0 || slot >= kResFileSlotCount) return 0;
  return gSlots[slot].position.load(std::memory_order_relaxed);
}

uint64_t ResFile_Size(int32_t slot) { return Open(slot) ? MappedFile_Size(slot) : 0; }

uint64_t ResFile_DecodedSize(int32_t slot) {
  ResFileSlot* s = Open(slot);
  return s ? s->decodedSize.load(std::memory_order_relaxed) : 0;
}

int32_t ResFile_Codec(int32_t slot) {
  ResFileSlot* s = Open(slot);
  return s ? s->codec : -1;
}

const char* ResFile_Name(int32_t slot) {
  ResFileSlot* s = Open(slot);
  return s ? s->name : "";
}

const char* ResFile_ReadString(int32_t slot, bool* ok) {
  if (ok) *ok = true;
  ResFileSlot* s = Open(slot);
  if (!s) {
    if (ok) *ok = false;
    return "";
  }
  char* text = s->text;
  uint32_t filled = 0;
  for (uint32_t consumed = 0; consumed < kMaxStoredString; consumed += 4) {
    uint8_t w[4];
    if (!ResFile_Read(slot, w, 4)) break;
    if (consumed == 0 && Container_LoadU32(w) == 0x00FFFF00u) return nullptr;
    for (uint8_t c : w) {
      if (c == 0) {
        text[filled] = 0;
        return text;
      }
      // Past 511 characters the string is cut, but still read to its end.
      if (filled < kResFileStringSize - 1) text[filled++] = char(c);
    }
  }
  Log_Printf("%s: stored string is truncated or has no terminator\n", s->name);
  text[0] = 0;
  if (ok) *ok = false;
  return text;
}

void ResFile_Close(int32_t slot, uint8_t* digestOut) {
  ResFileSlot* s = Open(slot);
  if (!s) return;
  gResFilePlainReads[slot].view = nullptr;
  Codec_End(&s->decoder);
  s->codec = kCodecNone;
  if (s->digestOn) {
    uint8_t digest[16];
    Md5_Final(&s->md5, digest);
    if (digestOut) std::memcpy(digestOut, digest, 16);
  }
  s->digestOn = false;
  MappedFile_Close(slot);
  int32_t loader = slot;
  gLoaderSlot.compare_exchange_strong(loader, -1);
  s->position.store(0, std::memory_order_relaxed);
  s->name[0] = 0;
  RecursiveLockScope hold(&gFileLock);
  s->inUse = false;
  gFreeSlots.Release(slot);
}

void ResFile_SetLoaderSlot(int32_t slot) { gLoaderSlot.store(slot); }

uint32_t ResFile_CurrentFileSize() {
  int32_t slot = gLoaderSlot.load();
  if (slot < 0 || slot >= kResFileSlotCount) return 0;
  return uint32_t(gSlots[slot].decodedSize.load(std::memory_order_relaxed));
}

void ResFile_MatchFolderPrefix(int32_t slot, char* path) {
  ResFileSlot* s = Open(slot);
  if (!s || !path) return;
  int32_t folderLen = -1;
  for (int32_t i = 0; s->name[i]; ++i) {
    if (s->name[i] == '/' || s->name[i] == '\\') folderLen = i + 1;
  }
  if (folderLen <= 0) return;
  auto fold = [](char c) { return c == '/' ? '\\' : Char_ToLowerAscii(c); };
  for (int32_t i = 0; i < folderLen; ++i) {
    if (!path[i] || fold(path[i]) != fold(s->name[i])) return;
  }
  std::memcpy(path, s->name, size_t(folderLen));
}

int32_t ResFile_OpenCount() {
  RecursiveLockScope hold(&gFileLock);
  int32_t n = 0;
  for (const ResFileSlot& s : gSlots) n += s.inUse ? 1 : 0;
  return n;
}

void ResFile_ReleaseBuffers() {
  RecursiveLockScope hold(&gFileLock);
  for (ResFileSlot& s : gSlots) {
    if (s.inUse) continue;
    Codec_Release(&s.decoder);
    Heap_Free(s.scratch);
    s.scratch = nullptr;
  }
}
