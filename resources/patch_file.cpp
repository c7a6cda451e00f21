/*
 * Recognises and builds patch file names, and replays byte ranges of the patched file while its
 * patch file is being read. A replay takes the range from the chunk header, moves the patched
 * file's slot to the start of it and hands the chunks there to the ordinary dispatcher.
 */
#include "resources/patch_file.h"

#include <cstring>

#include "foundation/text/text_format.h"
#include "foundation/text/text_util.h"
#include "resources/dispatch_internal.h"
#include "resources/file_stream.h"
#include "resources/res_file.h"
#include "resources/resource_load.h"

bool PatchFile_IsPatchName(const char* name) {
  const size_t n = strlen(name);
  return n >= kPatchFileSuffixLength && String_EqualNoCase(name + n - kPatchFileSuffixLength, kPatchFileSuffix);
}

void PatchFile_PatchedName(const char* name, char* out, uint32_t outSize) {
  if (!out || outSize == 0) return;
  String_CopyN(out, name, outSize);
  if (PatchFile_IsPatchName(out)) out[strlen(out) - kPatchFileSuffixLength] = 0;
}

bool PatchFile_NameFor(const char* name, char* out, uint32_t outSize) {
  // The test keeps room for the terminating zero: the suffix has 9 characters, so a 16-byte buffer
  // takes names of up to 6.
  if (!out || outSize == 0 || strlen(name) + kPatchFileSuffixLength >= outSize) return false;
  String_Format(out, "%s%s", outSize, 1, name, kPatchFileSuffix);
  return true;
}

void PatchFile_ReplayRange(const ChunkHeader& h, int32_t baseSlot) {
  if (baseSlot < 0) return;  // not reading a patch file
  const uint32_t length = h.words[5];
  const uint64_t offset = uint64_t(h.words[6]) | (uint64_t(h.words[7]) << 32);
  FileStream base(baseSlot);
  // Slot positions are 32-bit, so the casts below would cut a larger offset to a wrong place.
  if (offset > 0xFFFFFFFFull) {
    Dispatch_Report(&base, "PTCH", "range starts past the end of the patched file");
    return;
  }
  if (!ChunkDispatcher_EnterNested(&base, "PTCH")) return;
  const uint32_t position = ResFile_Tell(baseSlot);
  bool reached = true;
  if (offset < position) {
    reached = ResFile_Seek(baseSlot, uint32_t(offset));
  } else if (offset > position) {
    reached = ResFile_Skip(baseSlot, uint32_t(offset - position));
  }
  if (!reached) {
    Dispatch_Report(&base, "PTCH", "range starts outside the patched file");
    return;
  }
  // The replayed chunks are chunks of the file being processed: a load the
  // game cancels stops after the current one of them too.
  const uint64_t end = offset + length;
  // The end is tested between chunks only: with offset 100 and length 50, a chunk starting at 149
  // is still dispatched.
  while (ResFile_Tell(baseSlot) < end && !Resource_AbortRequested()) {
    if (!Chunk_Dispatch(&base, -1)) break;
  }
}
