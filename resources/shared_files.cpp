/*
 * Opens up to two optional shared resource files, keeps their slots, and loads chunks from them
 * when another resource refers to one. Opening first closes the old pair, then checks and probes
 * both names and publishes the slots, with -1 for a file not in use. A reference picks a slot by
 * its flag, dispatches the chunk at its offset and returns the outer stream to its place if both
 * read the same file.
 */
#include "resources/shared_files.h"

#include <atomic>

#include "foundation/text/log_hook.h"
#include "platform/fs.h"
#include "resources/dispatch_internal.h"
#include "resources/file_stream.h"
#include "resources/res_file.h"

namespace {
std::atomic<int32_t> g_sharedSlot{-1};
std::atomic<int32_t> g_sharedPatchSlot{-1};
}  // namespace

namespace {
// What stands at a shared file's name when it is not a file that opens:
// null for an absent file (it is optional), else the words that name it.
const char* SharedFileUnusable(const char* dataPath) {
  char host[kPlatFsMaxHostPath];
  // A path that does not resolve counts as absent, so the caller skips it without a log line.
  if (!PlatFs_ResolveDataPath(dataPath, host, sizeof host, true)) return nullptr;
  switch (PlatFs_NodeType(host, true)) {
    case kPlatFsNodeNone: return nullptr;
    case kPlatFsNodeFile: break;
    case kPlatFsNodeDir: return "a folder";
    case kPlatFsNodeFifo: return "a FIFO";
    case kPlatFsNodeDevice: return "a device";
    case kPlatFsNodeSocket: return "a socket";
    default: return "not a file";
  }
  const int32_t fd = PlatFs_Open(host, kPlatFsRead);
  if (fd < 0) return "a file that cannot be read";
  const int64_t size = PlatFs_Size(fd);
  PlatFs_Close(fd);
  if (size == 0) return "empty";
  if (size < 0) return "a file whose size cannot be read";
  return "";  // a file that opens: any later failure names itself
}
}  // namespace

void Resource_SetSharedSlots(int32_t sharedSlot, int32_t sharedPatchSlot) {
  g_sharedSlot.store(sharedSlot);
  g_sharedPatchSlot.store(sharedPatchSlot);
}

int32_t Resource_SharedSlot(bool patch) { return patch ? g_sharedPatchSlot.load() : g_sharedSlot.load(); }

int32_t Resource_OpenSharedFiles() {
  Resource_CloseSharedFiles();
  int32_t slots[2] = {-1, -1};
  const char* const names[2] = {"Misc\\Shared.ovx", "Misc\\SharedPatch.ovx"};
  int32_t opened = 0;
  for (int i = 0; i < 2; ++i) {
    const char* unusable = SharedFileUnusable(names[i]);
    if (!unusable) continue;  // absent
    if (*unusable) {
      Log_Printf("Resource %s is %s; not opened\n", names[i], unusable);
      continue;
    }
    slots[i] = ResFile_Open(names[i], false);
    if (slots[i] < 0) {
      Log_Printf("Resource %s cannot be opened\n", names[i]);
      continue;
    }
    if (!ResFile_Probe(slots[i])) {
      ResFile_Close(slots[i], nullptr);
      slots[i] = -1;
      continue;
    }
    ++opened;
  }
  // Stored after both names were tried, so a rejected file shows as -1: with the first in slot 4
  // and no patch file, this stores 4 and -1 and the function returns 1.
  Resource_SetSharedSlots(slots[0], slots[1]);
  return opened;
}

void Resource_CloseSharedFiles() {
  // The exchange takes the slot and leaves -1 in one step, so a repeated call does not close it
  // twice.
  const int32_t shared = g_sharedSlot.exchange(-1);
  const int32_t patch = g_sharedPatchSlot.exchange(-1);
  if (shared >= 0) ResFile_Close(shared, nullptr);
  if (patch >= 0) ResFile_Close(patch, nullptr);
}

void SharedFile_ProcessReference(const ChunkHeader& h, ChunkReader* stream) {
  const int32_t slot = Resource_SharedSlot((h.Flags() & 1) != 0);
  // Without the shared file the reference is skipped, and the stream is not marked failed.
  if (slot < 0) return;
  if (!ChunkDispatcher_EnterNested(stream, "SOVX")) return;
  const uint32_t offset = h.words[4];
  // A reference inside the shared file itself moves the slot the outer
  // stream reads: put it back afterwards.
  const bool sameSlot = stream->GetFileIndex() == slot;
  const uint32_t resume = ResFile_Tell(slot);
  {
    FileStream shared(slot);
    if (ResFile_Seek(slot, offset)) {
      Chunk_Dispatch(&shared, -1);
    } else {
      Dispatch_Report(&shared, "SOVX", "offset lies outside the shared file");
    }
  }
  // If the outer stream stood at 4096 in this slot, it goes back to 4096. Should that seek fail,
  // its next read would start at the wrong bytes, so it is marked failed.
  if (sameSlot && ResFile_Tell(slot) != resume && !ResFile_Seek(slot, resume)) stream->state = kChunkFailed;
}
