/*
 * Runs resource files through the chunk dispatcher, reading from a patch file with the original as
 * its base when a patch opens. Resource_LoadFile wraps Resource_ProcessSlot in an open and a
 * close, and chunks that load further files come back in through the same functions. The
 * per-thread nesting count bounds that recursion and tells which file is the outermost. The abort
 * request and base name live in a load record, the thread's own unless another is bound.
 */
#include "resources/resource_load.h"

#include <atomic>

#include "foundation/text/log_hook.h"
#include "foundation/text/text_util.h"
#include "resources/dispatch_internal.h"
#include "resources/file_stream.h"
#include "resources/patch_file.h"
#include "resources/res_file.h"

namespace {

constexpr uint32_t kLoadNameBuffer = kResFileNameSize + kPatchFileSuffixLength + 8;

BeginFileHook g_beginHook = nullptr;
EndFileHook g_endHook = nullptr;

// Per thread: the loader's thread and the main thread process files
// independently.
thread_local uint32_t t_directDepth = 0;
thread_local uint32_t t_nesting = 0;
thread_local ResourceLoadState t_ownLoad;
thread_local ResourceLoadState* t_boundLoad = nullptr;

}  // namespace

void ChunkDispatcher_SetFileHooks(BeginFileHook begin, EndFileHook end) {
  g_beginHook = begin;
  g_endHook = end;
}

void Resource_EnterDirectLoad() { ++t_directDepth; }

void Resource_LeaveDirectLoad() {
  // An unmatched leave stays at 0; wrapping to a huge depth would keep the file hooks off on this
  // thread.
  if (t_directDepth) --t_directDepth;
}

ResourceLoadState* Resource_CurrentLoad() { return t_boundLoad ? t_boundLoad : &t_ownLoad; }

void Resource_BindLoad(ResourceLoadState* load) { t_boundLoad = load; }

// Takes what lies between the last separator and the last dot after it: "Envs\Town.v2.pc" gives
// "town.v2". Longer names are cut to 255 characters plus the terminator.
void ResourceLoad_SetBaseName(ResourceLoadState* load, const char* path) {
  if (!path) {
    load->haveBaseName = false;
    return;
  }
  const char* start = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/') start = p + 1;
  const char* dot = nullptr;
  for (const char* p = start; *p; p++)
    if (*p == '.') dot = p;
  uint32_t n = 0;
  const char* end = dot ? dot : start + String_Length(start);
  while (start + n < end && n + 1 < kResourceBaseNameSize) {
    load->baseName[n] = Char_ToLowerAscii(start[n]);
    ++n;
  }
  load->baseName[n] = 0;
  load->haveBaseName = true;
}

void Resource_SetAbort(bool abort) { Resource_CurrentLoad()->abort.store(abort); }

bool Resource_AbortRequested() { return Resource_CurrentLoad()->abort.load(std::memory_order_relaxed); }

bool Resource_LoadFile(const char* path) {
  if (!path) return false;
  if (t_nesting >= kResourceMaxFileNesting) {
    Log_Printf("Resource %s: loaded inside %u other files; nesting too deep, not loaded\n", path, t_nesting);
    return false;
  }
  ++t_directDepth;
  const int32_t slot = ResFile_Open(path, false);
  if (slot < 0) {
    --t_directDepth;
    return false;
  }
  const bool result = Resource_ProcessSlot(slot);
  ResFile_Close(slot, nullptr);
  --t_directDepth;
  return result;
}

bool Resource_ProcessSlot(int32_t slot) {
  const char* slotName = ResFile_Name(slot);
  if (!slotName[0]) return false;
  char name[kLoadNameBuffer];
  String_CopyN(name, slotName, sizeof name);
  // Checked again because a caller can pass an open slot without going through Resource_LoadFile.
  if (t_nesting >= kResourceMaxFileNesting) {
    Log_Printf("Resource %s: processed inside %u other files; nesting too deep, not loaded\n", name, t_nesting);
    return false;
  }

  int32_t readSlot = slot;
  int32_t baseSlot = -1;
  int32_t patchSlot = -1;
  if (!PatchFile_IsPatchName(name)) {
    char patchName[kLoadNameBuffer];
    if (PatchFile_NameFor(name, patchName, kResFileNameSize)) patchSlot = ResFile_Open(patchName, false);
    if (patchSlot >= 0) {
      // The later probe covers only the file that is read, here the patch, so the original is
      // probed now.
      if (!ResFile_Probe(slot)) {
        ResFile_Close(patchSlot, nullptr);
        return false;
      }
      readSlot = patchSlot;
      baseSlot = slot;
    }
  }

  if (t_directDepth == 0 && g_beginHook) g_beginHook(name);
  bool result = false;
  {
    // This scope destroys the stream before the patch slot under it is closed.
    FileStream stream(readSlot);
    if (ResFile_Probe(readSlot)) {
      std::atomic<bool>& abort = Resource_CurrentLoad()->abort;
      // Only the outermost file clears the flag; a nested one doing so would lose an abort meant
      // for the whole load.
      if (t_nesting == 0) {
        abort.store(false);
        ChunkDispatcher_BeginReportFile();
      }
      ++t_nesting;
      // The file fails when its own chunks or nested ones marked a failure;
      // the mark is put back so a nested file does not fail the one that
      // loaded it.
      const uint32_t mark = Dispatch_FailureMark();
      while (!abort.load(std::memory_order_relaxed) && Chunk_Dispatch(&stream, baseSlot)) {
      }
      result = Dispatch_FailureMark() == mark;
      Dispatch_RestoreFailureMark(mark);
      --t_nesting;
      if (t_nesting == 0) abort.store(false);
    }
  }
  if (t_directDepth == 0 && g_endHook) g_endHook(result);
  if (patchSlot >= 0) ResFile_Close(patchSlot, nullptr);
  return result;
}
