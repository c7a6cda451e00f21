// Resource-file slots: the 12 slots through which every resource file is
// read. A slot binds a path to the mapped file of the same index, keeps the
// logical read position in the decoded chunk file, carries the decoder of a
// compressed container and, on request, the MD5 digest of what was read.
//
//   int32_t slot = ResFile_Open("Envs\\Farm.pc", true);
//   if (slot < 0) ...                         // no free slot, or no such file
//   if (!ResFile_Probe(slot)) ...             // not a resource file
//   uint32_t tag;
//   ResFile_Read(slot, &tag, 4);              // decoded bytes, position 8 -> 12
//   ...
//   uint8_t digest[16];
//   ResFile_Close(slot, digest);              // the slot is free again
//
// Only the free list is locked: a slot is read, skipped and sought by the
// thread that opened it. Positions count bytes of the decoded chunk file
// (the first chunk is at 8); a container's own header is not counted.
// The digest of a plain file is the MD5 of the file; of a container, the MD5
// of its 8 magic bytes followed by the decoded bytes after the decoded file
// header. It covers the stream up to the furthest position reached, so
// seeking back and reading again does not feed it twice.
#pragma once
#include <atomic>
#include <cstdint>

#include "app/files.h"

constexpr int32_t kResFileSlotCount = 12;
constexpr uint32_t kResFileNameSize = 256;
constexpr uint32_t kResFileStringSize = 512;  // ResFile_ReadString's buffer

// Takes a free slot and opens `path` (a data path, "\" or "/") in the
// mapped file of that index. -1 when all slots are in use or the file cannot
// be opened. The slot starts at position 0 with no decoder.
int32_t ResFile_Open(const char* path, bool withDigest);
// Reads the 8-byte magic (counted in the position and the digest), attaches
// the decoder it names and checks that the decoded data starts with the
// chunk file header. False (with a console message naming the file) for
// anything that is not a resource file: among them a container whose
// decoded size is below 8 bytes or all ones (LZMA excepted, where all ones
// means unknown) and one whose decoder meets an error while probed. The
// slot stays open for the caller to close.
bool ResFile_Probe(int32_t slot);
// The read fast path's view of each slot: while a slot is open on a plain
// file without digest, `view` is its mapped file (reads are then straight
// copies) and `position` its logical position; else `view` is null.
struct ResFilePlainRead {
  MappedFile* view;
  std::atomic<uint32_t>* position;
};
extern ResFilePlainRead gResFilePlainReads[kResFileSlotCount];
// Every read the fast path below does not take.
bool ResFile_ReadSlow(int32_t slot, void* dst, uint32_t len);

// True when exactly len (> 0) bytes were delivered. A short read leaves the
// position after what was delivered. Inline for the common case: a read of
// 1 to 16 bytes (the chunk readers' fields) of a plain file inside the
// mapped view is one copy.
inline bool ResFile_Read(int32_t slot, void* dst, uint32_t len) {
  if (uint32_t(slot) < uint32_t(kResFileSlotCount) && len - 1 < 16 && dst) {
    const ResFilePlainRead& p = gResFilePlainReads[slot];
    if (p.view && MappedFile_ReadInView(p.view, dst, len)) {
      p.position->store(p.view->position, std::memory_order_relaxed);
      return true;
    }
  }
  return ResFile_ReadSlow(slot, dst, len);
}
// True when len bytes were passed over (read through the decoder, or fed to
// the digest, where there is one).
bool ResFile_Skip(int32_t slot, uint32_t len);
// True when the position is now `offset`. A plain file refuses offsets at or
// past its size; a compressed one that seeks back decodes again from the
// start of the container.
bool ResFile_Seek(int32_t slot, uint32_t offset);
// Logical position (0 for a slot that is not open).
uint32_t ResFile_Tell(int32_t slot);
// Size of the file on disk (0 for a slot that is not open).
uint64_t ResFile_Size(int32_t slot);
// Decoded size: the container header's figure (LZMA: all ones when unknown),
// the size on disk for a plain file.
uint64_t ResFile_DecodedSize(int32_t slot);
// Codec of the slot's container: 0 plain, 1 Huffman, 2 zlib, 3 zlib blocks,
// 6 LZMA; -1 for a slot that is not open.
int32_t ResFile_Codec(int32_t slot);
// The path given to open (cut to 255 characters); "" when not open.
const char* ResFile_Name(int32_t slot);

// The next stored string (characters, NUL, zero padding to 4) in the slot's
// own 512-byte buffer, valid until the slot's next ReadString: cut to 511
// characters, with the whole stored string consumed. Null for the null
// marker 0x00FFFF00. A read that fails or a string without a NUL within
// 2048 bytes gives "" and *ok = false (when ok is given).
const char* ResFile_ReadString(int32_t slot, bool* ok = nullptr);

// Ends the decoder, writes the digest into digestOut[16] when the digest is
// on and digestOut is given, closes the file and frees the slot. -1 and
// slots that are not open are ignored.
void ResFile_Close(int32_t slot, uint8_t* digestOut);

// The loader names the slot it is reading (-1: none) for progress figures.
void ResFile_SetLoaderSlot(int32_t slot);
// Decoded size of the file the loader is reading (low 32 bits of the LZMA
// figure), 0 when it reads none.
uint32_t ResFile_CurrentFileSize();

// When the slot's name has a folder part (up to its last "/" or "\") and
// `path` starts with the same folder (letters lowered, "/" taken as "\"),
// the folder part of `path` is overwritten with the slot's spelling of it.
void ResFile_MatchFolderPrefix(int32_t slot, char* path);

// Number of slots in use (for tests and the loader's diagnostics).
int32_t ResFile_OpenCount();
// Frees the decoder buffers of every slot that is not open (they are
// allocated on first use and kept for the next file of the slot).
void ResFile_ReleaseBuffers();
