/*
 * Keeps the texture table, which maps name hashes to slots, and streams texture data in and out
 * under a memory budget. Chunk readers fill the table and the streamed records; drawing code then
 * stamps records with priorities through TextureStreaming_RequestSlot. BeginFrame advances
 * evictions and submits the update, which picks at most one record to load and hands it to the
 * streaming thread through requestSem; the thread gives the turn back through idleSem. The state
 * lives in g_streaming, with streamLock around the table and threadLock around loading. Where both
 * locks are needed, threadLock is taken first.
 */
#include "resources/textures/texture_streaming.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/console.h"
#include "app/files.h"
#include "foundation/containers/avl_map.h"
#include "foundation/containers/id_pool.h"
#include "foundation/containers/string.h"
#include "foundation/memory/heap.h"
#include "foundation/memory/recursive_lock.h"
#include "foundation/tasks/semaphore.h"
#include "foundation/tasks/task_system.h"
#include "foundation/tasks/thread.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_util.h"
#include "foundation/time/clock.h"
#include "resources/chunk_dispatcher.h"
#include "resources/materials/material_table.h"
#include "resources/resource_load.h"
#include "resources/res_file.h"
#include "resources/resource_load.h"
#include "resources/services/renderer_services.h"

namespace {

// A loaded record without a current request still counts as recent when its last request lies at
// most 100 frames back: requested in frame 400, it turns old in frame 501.
constexpr uint32_t kStreamRecentFrames = 100;
// Above this share of the budget the oldest unrequested record is evicted at once; at or below it,
// that record merely becomes the first to go when room is needed.
constexpr float kStreamFillEvictOld = 0.9f;
// With a forward vector of unit length the distance formula stays below this value, being at most
// 2 times 10000 times something under 1, so a box around the viewer outranks those at a distance.
constexpr uint32_t kStreamInsidePriority = 20000;
constexpr uint32_t kStreamGroupNameMax = 256;
// Streamed records up to which a frame's update runs where it is submitted.
constexpr uint32_t kStreamingInlineRecords = 64;

// Owned by the table: allocated in TextureStreaming_AddTexture and destroyed through
// TextureMapRecord_Free. It keeps its own hash because a release starts from a slot and needs the
// key to remove the map entry.
struct TextureMapRecord {
  uint32_t slot;
  uint32_t nameHash;
  String name;
};

uint32_t StreamFrame_FromClock() { return FrameClock_Get().frameCounter; }
void StreamJob_Run(SingleRunJob* /*job*/, void* /*user*/) { TextureStreaming_Update(); }

// One texture slot: its group, its flags, its table record and the streamed
// record that feeds it (-1: none).
struct TextureSlot {
  // Free slots hold kTextureGroupFree. Used slots start in group 0 and can be moved by
  // TextureStreaming_SetSlotGroup or, after a failed load, to kTextureGroupFailed.
  int32_t group;
  uint32_t flags;
  TextureMapRecord* record;
  // Rebuilt from the records by each BeginFrame, so a record read in mid-frame gets no requests
  // through its slot until the next one.
  int16_t streamRecord;
};

// The module's whole state. TextureStreaming_Reset returns it to what it is
// at start-up.
struct TextureStreamingState {
  // ---- The texture table (guarded by streamLock) ----
  RecursiveLock streamLock;
  AvlMap textureMap;
  IdBlock slotPool;
  bool tableReady = false;
  TextureSlot slots[kTextureSlotCount];
  uint32_t textureCount = 0;
  int32_t currentGroup = kTextureGroupStartup;
  int32_t lastSlotAdded = -1;
  // Set when a texture is added and cleared by TextureStreaming_RebuildIndex, which does nothing
  // while it is false.
  bool textureChanged = false;
  // Slots of the textures in the last texture list, in file order; -1 marks a name not read yet or
  // one that got no slot. Releasing a group, a level or everything drops the list, as it could
  // point at freed slots.
  int32_t* fileList = nullptr;
  uint32_t fileListCount = 0;

  // ---- Streamed records ----
  StreamedTexture records[kStreamedTextureMax];
  std::atomic<uint32_t> recordCount{0};
  String groupNames[kStreamGroupMax];
  DiskFile* groupFiles[kStreamGroupMax];
  uint32_t groupCount = 0;
  // True from the opening of the group files until TextureStreaming_ResetRecords. While it is
  // true, new streamed texture chunks are refused.
  bool started = false;
  TextureStreamingStats stats;
  // The stamp given to requests. A record's priority counts only while its own stamp equals this
  // one, so moving the stamp on voids old priorities without touching the records.
  std::atomic<uint32_t> requestFrame{0};
  float radius = kTextureStreamingRadius;
  uint32_t viewIndex = 0;
  uint32_t nextView = 0;
  bool viewChanged = false;

  // ---- The thread and the job ----
  RecursiveLock threadLock;
  Semaphore requestSem;
  // Acts as the single turn to choose a load: the update takes it, and it comes back when nothing
  // was chosen or when the load is done.
  Semaphore idleSem;
  Semaphore exitSem;
  std::atomic<bool> streamThreadRunning{false};
  // Record index to load, or -1 for none. It is written before requestSem is signalled.
  std::atomic<int32_t> currentRequest{-1};
  bool semaphoresReady = false;
  bool jobSubmitted = false;
  uint32_t (*frameSource)() = &StreamFrame_FromClock;
  SingleRunJob updateJob{&StreamJob_Run, nullptr};
};

TextureStreamingState g_streaming;

// Before the first load only the size from the chunk is known. Afterwards the reported size is
// used, also while the record is unloaded, since unloading keeps loadedSize. A reported size of 0
// falls back to dataSize.
uint32_t StreamRecord_Size(const StreamedTexture& r) {
  const uint32_t loaded = r.loadedSize.load(std::memory_order_relaxed);
  return loaded ? loaded : r.dataSize;
}

// A priority stamped in an earlier frame reads as 0, so textures that are no longer requested lose
// their rank by themselves.
uint32_t StreamRecord_CurrentPriority(const StreamedTexture& r, uint32_t requestFrame) {
  return r.requestFrame.load(std::memory_order_relaxed) == requestFrame ? r.priority.load(std::memory_order_relaxed)
                                                                         : 0;
}

void StreamSemaphores_Create() {
  if (g_streaming.semaphoresReady) return;
  Semaphore_Construct(&g_streaming.requestSem, 0);
  // Without a thread the idle signal stands ready, as if the thread waited.
  Semaphore_Construct(&g_streaming.idleSem, 1);
  Semaphore_Construct(&g_streaming.exitSem, 0);
  g_streaming.semaphoresReady = true;
}

void StreamSemaphores_Destroy() {
  if (!g_streaming.semaphoresReady) return;
  Semaphore_Destroy(&g_streaming.requestSem);
  Semaphore_Destroy(&g_streaming.idleSem);
  Semaphore_Destroy(&g_streaming.exitSem);
  g_streaming.semaphoresReady = false;
}

void TextureTable_EnsureReady() {
  if (g_streaming.tableReady) return;
  AvlMap_Init(&g_streaming.textureMap, true);
  IdBlock_Construct(&g_streaming.slotPool, kTextureSlotCount);
  for (uint32_t i = 0; i < kTextureSlotCount; ++i) {
    g_streaming.slots[i].group = kTextureGroupFree;
    g_streaming.slots[i].flags = 0;
    g_streaming.slots[i].record = nullptr;
    g_streaming.slots[i].streamRecord = -1;
  }
  g_streaming.textureCount = 0;
  g_streaming.currentGroup = kTextureGroupStartup;
  g_streaming.lastSlotAdded = -1;
  g_streaming.tableReady = true;
}

void TextureMapRecord_Free(TextureMapRecord* record) {
  record->~TextureMapRecord();
  Heap_Free(record);
}

void FileList_Forget() {
  Heap_Free(g_streaming.fileList);
  g_streaming.fileList = nullptr;
  g_streaming.fileListCount = 0;
}

void TextureGroup_Switch(int32_t group) {
  // The rebuild happens only on a real change, so adding many names to the group already current
  // costs none.
  if (group == g_streaming.currentGroup) return;
  TextureStreaming_RebuildIndex();
  g_streaming.currentGroup = group;
}

// Opens the group files as data paths through the file layer, which keeps
// them inside the game root; a name from data never becomes a host path.
void StreamGroups_OpenFiles() {
  // Files already open are skipped. A group whose file cannot be opened keeps a null entry, and
  // loads from it end in the failure branch of StreamRecord_Load.
  for (uint32_t i = 0; i < g_streaming.groupCount; ++i) {
    if (g_streaming.groupFiles[i]) continue;
    const char* name = String_Text(&g_streaming.groupNames[i]);
    char safe[kStreamGroupNameMax];
    if (!Resource_ConfineDataPath(name, safe, sizeof safe)) {
      Console_PrintfNarrow("Texture streaming: group file \"%s\" is not a plain data path; not opened", name);
      continue;
    }
    void* memory = Heap_Alloc(sizeof(DiskFile));
    if (!memory) continue;
    DiskFile* file = new (memory) DiskFile(safe);
    if (!file->Open(kDiskFileRead)) {
      Console_PrintfNarrow("Texture streaming: cannot open group file \"%s\"", safe);
      file->~DiskFile();
      Heap_Free(file);
      continue;
    }
    g_streaming.groupFiles[i] = file;
  }
}

void StreamGroups_CloseFiles() {
  for (uint32_t i = 0; i < kStreamGroupMax; ++i) {
    if (!g_streaming.groupFiles[i]) continue;
    g_streaming.groupFiles[i]->Close();
    g_streaming.groupFiles[i]->~DiskFile();
    Heap_Free(g_streaming.groupFiles[i]);
    g_streaming.groupFiles[i] = nullptr;
  }
}

// Loads record `index` on the calling thread (the thread lock is held).
void StreamRecord_Load(uint32_t index) {
  StreamedTexture& r = g_streaming.records[index];
  // In the loading state the record is neither counted as loaded nor offered as waiting by
  // StreamRecords_Choose, so it is not chosen twice.
  r.state.store(kStreamedLoading, std::memory_order_relaxed);
  DiskFile* own = nullptr;
  DiskFileBase* file = nullptr;
  if (r.groupIndex == kStreamGroupOwnFile) {
    // The top four bits of the hash pick the folder: hash a1b2c3d4 with second key 12 (both
    // hexadecimal) gives folder a and file a1b2c3d4_00000012.ovx. The full path takes 42
    // characters, so 64 bytes hold it with its terminator.
    char path[64];
    std::snprintf(path, sizeof path, "streaming_textures\\%01x\\%08x_%08x.ovx", r.nameHash >> 28, r.nameHash,
                  r.secondKey);
    void* memory = Heap_Alloc(sizeof(DiskFile));
    if (memory) {
      own = new (memory) DiskFile(path);
      // When the open fails file stays null, while own still points at the object so that the
      // cleanup below frees it.
      if (own->Open(kDiskFileRead)) file = own;
    }
  } else if (r.groupIndex >= 0 && uint32_t(r.groupIndex) < kStreamGroupMax) {
    file = g_streaming.groupFiles[r.groupIndex];
  }
  uint32_t size = 0;
  // Once the file is there the record becomes resident whatever the load
  // answers: a failed image leaves the renderer's blank texture, and the
  // size it reports is what the budget counts.
  const bool opened = file && file->Seek(r.offset);
  if (opened) RendererServices_Get()->StreamTexture_Load(r, index, file, &size);
  if (own) {
    own->Close();
    own->~DiskFile();
    Heap_Free(own);
  }
  if (opened) {
    // The size goes in before the release store of the state, so a reader that sees
    // kStreamedLoaded through an acquire load, as StreamRecords_Choose does, also sees the size.
    r.loadedSize.store(size, std::memory_order_relaxed);
    r.state.store(kStreamedLoaded, std::memory_order_release);
    return;
  }
  // The texture stays in the loading state without data; its slot goes
  // with the level.
  RecursiveLockScope lock(&g_streaming.streamLock);
  // streamLock is taken here while the caller holds the thread lock. Code that needs both must
  // take them in this order, or it and the streaming thread could wait for each other.
  if (r.slot >= 0 && r.slot < int32_t(kTextureSlotCount)) g_streaming.slots[r.slot].group = kTextureGroupFailed;
}

void StreamThread_Main(void* /*arg*/) {
  // One turn of the loop reports idle, sleeps on requestSem and serves one record. The running
  // flag is tested again after waking because TextureStreaming_StopThread uses the same semaphore
  // to end the thread.
  while (g_streaming.streamThreadRunning.load(std::memory_order_acquire)) {
    Semaphore_Signal(&g_streaming.idleSem);
    Semaphore_Wait(&g_streaming.requestSem);
    RecursiveLockScope lock(&g_streaming.threadLock);
    // Read under the thread lock, since TextureStreaming_ResetRecords may have set it to -1
    // between the signal and this point.
    const int32_t request = g_streaming.currentRequest.load(std::memory_order_acquire);
    if (g_streaming.streamThreadRunning.load(std::memory_order_acquire) && request >= 0) StreamRecord_Load(uint32_t(request));
  }
  // This is the thread's last use of the semaphores; TextureStreaming_StopThread waits for it
  // before destroying them.
  Semaphore_Signal(&g_streaming.exitSem);
}

void StreamRecord_Unload(StreamedTexture& r, uint32_t index) {
  RendererServices_Get()->StreamedTexture_Release(index);
  // A set flag keeps a countdown from being cancelled in StreamRecords_Choose; after the unload
  // the record goes on without it.
  r.flag = 0;
  r.state.store(kStreamedNotLoaded, std::memory_order_release);
}

void StreamRecords_UnloadAll() {
  const uint32_t n = g_streaming.recordCount.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < n; ++i)
    if (g_streaming.records[i].state.load(std::memory_order_relaxed) != kStreamedNotLoaded) {
      RendererServices_Get()->StreamedTexture_Release(i);
      g_streaming.records[i].state.store(kStreamedNotLoaded, std::memory_order_release);
    }
}

// The scan and the choice of one load and one eviction (the update's steps
// 3 to 9). `allowEvict` is off for the loading pass.
int32_t StreamRecords_Choose(bool allowEvict) {
  const uint32_t now = g_streaming.frameSource();
  const uint32_t requestFrame = g_streaming.requestFrame.load(std::memory_order_relaxed);
  const uint32_t n = g_streaming.recordCount.load(std::memory_order_relaxed);
  uint64_t sum = 0;
  uint32_t loaded = 0;
  // b and B are the lowest priority among loaded records in recent use and its index, c and W the
  // highest among waiting records, and O is the loaded record whose last request is oldest.
  // Records in loading or countdown enter none of them, nor the size sum.
  uint32_t b = 0xFFFFFFFFu, c = 0;
  int32_t B = -1, O = -1, W = -1;
  uint32_t oldest = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const StreamedTexture& r = g_streaming.records[i];
    const int32_t state = r.state.load(std::memory_order_acquire);
    const uint32_t cp = StreamRecord_CurrentPriority(r, requestFrame);
    if (state == kStreamedLoaded) {
      sum += StreamRecord_Size(r);
      ++loaded;
      const uint32_t last = r.requestFrame.load(std::memory_order_relaxed);
      // Both age tests use differences, which survive a wrap of the frame counter: a last request
      // at hexadecimal fffffff0 against an oldest of 5 gives a negative signed difference and so
      // counts as older.
      if (cp != 0 || now - last <= kStreamRecentFrames) {
        if (cp < b || B < 0) {
          b = cp;
          B = int32_t(i);
        }
      } else if (O < 0 || int32_t(last - oldest) < 0) {
        oldest = last;
        O = int32_t(i);
      }
    } else if (state == kStreamedNotLoaded) {
      if (cp > c) {
        c = cp;
        W = int32_t(i);
      }
    }
  }
  g_streaming.stats.cancelledUnloads = 0;
  for (uint32_t i = 0; i < n; ++i) {
    StreamedTexture& r = g_streaming.records[i];
    const int32_t state = r.state.load(std::memory_order_relaxed);
    if (state < kStreamedCountdown1 || state > kStreamedCountdown3 || r.flag) continue;
    const uint32_t cp = StreamRecord_CurrentPriority(r, requestFrame);
    // A record on its way out comes back when it is requested more strongly than the best waiting
    // record and, if there is both a waiting and a loaded candidate, than the lowest loaded one.
    // With c 500 and b 300, a priority of 800 rescues it and 400 does not.
    if (cp > c && (c == 0 || B < 0 || cp > b)) {
      r.state.store(kStreamedLoaded, std::memory_order_relaxed);
      ++g_streaming.stats.cancelledUnloads;
    }
  }
  const uint32_t budget = RendererServices_Get()->TextureStreaming_Budget();
  // Signed and 64 bits wide because the loaded sum can exceed the budget: 100 MB of budget with
  // 120 MB loaded gives minus 20 MB. A budget of 0 means no limit.
  const int64_t freeBytes = budget == 0 ? INT64_MAX : int64_t(budget) - int64_t(sum);
  const float fill = budget == 0 ? 0.0f : (freeBytes == 0 ? 1.0f : float(double(sum) / double(budget)));
  g_streaming.stats.loadedCount = loaded;
  g_streaming.stats.loadedSize = sum;
  g_streaming.stats.fill = fill;
  g_streaming.stats.lowestLoadedPriority = B >= 0 ? b : 0;
  g_streaming.stats.highestWaitingPriority = c;

  if (allowEvict) {
    if (O >= 0) {
      // Above the limit O starts its countdown at once, and B may follow in the same call.
      // Otherwise O takes the place of B with priority 0, so that a waiting record outranks it.
      if (fill > kStreamFillEvictOld) {
        g_streaming.records[O].state.store(kStreamedCountdown3, std::memory_order_relaxed);
      } else {
        b = 0;
        B = O;
      }
    }
    if (B >= 0) {
      const bool over = loaded > kStreamingMaxLoaded || freeBytes < 0;
      // Room is made only for a more urgent record. With b 300, c 900, 1 MB free and a waiting
      // record of 4 MB, B begins its countdown; from the next scan on its size is out of the sum,
      // so W may then fit.
      const bool makeRoom = W >= 0 && b < c &&
                            (loaded == kStreamingMaxLoaded || freeBytes < int64_t(StreamRecord_Size(g_streaming.records[W])));
      if (over || makeRoom) g_streaming.records[B].state.store(kStreamedCountdown3, std::memory_order_relaxed);
    }
  }
  // The count and the free bytes are those of the scan, before this call's evictions, so a record
  // that depends on them waits for a later update.
  if (c > 0 && W >= 0 && loaded < kStreamingMaxLoaded && int64_t(StreamRecord_Size(g_streaming.records[W])) < freeBytes)
    return W;
  return -1;
}

}  // namespace

// ---- The texture table -------------------------------------------------------

void TextureStreaming_Init() {
  TextureStreaming_StartThread();
  RecursiveLockScope lock(&g_streaming.streamLock);
  // Clearing the flag makes TextureTable_EnsureReady build the map, the slot pool and the slots
  // anew. It expects that no table exists yet or that TextureStreaming_Shutdown has destroyed the
  // last one.
  g_streaming.tableReady = false;
  TextureTable_EnsureReady();
  FileList_Forget();
  RendererServices_Get()->BlankTexture_Create();
}

// The order matters: the thread ends before the records and group files go, and textures are
// released while the map and the pool still exist, because TextureStreaming_ReleaseTexture gives
// its key and slot back to them.
void TextureStreaming_Shutdown() {
  TextureStreaming_StopThread();
  TextureStreaming_ResetRecords();
  TextureStreaming_ReleaseAll();
  RecursiveLockScope lock(&g_streaming.streamLock);
  if (g_streaming.tableReady) {
    AvlMap_Destroy(&g_streaming.textureMap);
    IdBlock_Destruct(&g_streaming.slotPool);
    g_streaming.tableReady = false;
  }
  g_streaming.textureCount = 0;
  FileList_Forget();
  RendererServices_Get()->BlankTexture_Release();
}

// Besides shutting down, it restores the settings that a shutdown keeps, such as radius, view and
// frame source. The thread stays stopped until it is started again.
void TextureStreaming_Reset() {
  TextureStreaming_Shutdown();
  RecursiveLockScope lock(&g_streaming.streamLock);
  g_streaming.currentGroup = kTextureGroupStartup;
  g_streaming.lastSlotAdded = -1;
  g_streaming.textureChanged = false;
  g_streaming.requestFrame.store(0, std::memory_order_relaxed);
  g_streaming.radius = kTextureStreamingRadius;
  g_streaming.viewIndex = 0;
  g_streaming.nextView = 0;
  g_streaming.viewChanged = false;
  g_streaming.frameSource = &StreamFrame_FromClock;
}

// Returns the slot of a name, making one if its hash is not in the table yet, or -1 for an empty
// name, a full table or failed memory. wasNew tells that the name was missing from the table, so
// it can be true together with -1.
int32_t TextureStreaming_AddTexture(const char* name, int32_t group, bool* wasNew) {
  if (wasNew) *wasNew = false;
  if (!name || !name[0]) return -1;
  RecursiveLockScope lock(&g_streaming.streamLock);
  TextureTable_EnsureReady();
  const int32_t previous = g_streaming.currentGroup;
  TextureGroup_Switch(group);
  const uint32_t hash = NameHash_ComputeNoExtension(name);
  int32_t slot = -1;
  if (void** found = AvlMap_Find(&g_streaming.textureMap, hash)) {
    slot = int32_t(static_cast<TextureMapRecord*>(*found)->slot);
  } else {
    if (wasNew) *wasNew = true;
    if (g_streaming.textureCount < kTextureSlotCount) {
      slot = IdBlock_Allocate(&g_streaming.slotPool);
      void* memory = slot >= 0 ? Heap_Alloc(sizeof(TextureMapRecord)) : nullptr;
      if (memory) {
        TextureMapRecord* record = new (memory) TextureMapRecord();
        record->slot = uint32_t(slot);
        record->nameHash = hash;
        String_Assign(&record->name, name);
        if (AvlMap_Insert(&g_streaming.textureMap, hash, record)) {
          ++g_streaming.textureCount;
          g_streaming.textureChanged = true;
          g_streaming.lastSlotAdded = slot;
          g_streaming.slots[slot].record = record;
          // A new slot is put in group 0, not in the group passed in; that argument only sets the
          // current group during the call. Group 0 is among those that
          // TextureStreaming_ReleaseLevel frees.
          g_streaming.slots[slot].group = 0;
          g_streaming.slots[slot].flags = 0;
        } else {
          // Without a map entry no lookup could find the record again, so both the record and the
          // slot number go back.
          TextureMapRecord_Free(record);
          g_streaming.slotPool.Release(slot);
          slot = -1;
        }
      } else if (slot >= 0) {
        g_streaming.slotPool.Release(slot);
        slot = -1;
      }
    }
  }
  TextureGroup_Switch(previous);
  return slot;
}

int32_t TextureStreaming_FindSlot(uint32_t nameHash) {
  if (nameHash == 0) return -1;
  RecursiveLockScope lock(&g_streaming.streamLock);
  if (!g_streaming.tableReady) return -1;
  void** found = AvlMap_Find(&g_streaming.textureMap, nameHash);
  return found ? int32_t(static_cast<TextureMapRecord*>(*found)->slot) : -1;
}

void TextureStreaming_RebuildIndex() {
  RecursiveLockScope lock(&g_streaming.streamLock);
  if (!g_streaming.textureChanged) return;
  g_streaming.textureChanged = false;
  if (g_streaming.tableReady && !AvlMap_IsIterated(&g_streaming.textureMap)) AvlMap_FlushRemovals(&g_streaming.textureMap);
}

// The hash for the map removal is read from the record, so the record must be freed after it. An
// unused slot returns early, which lets TextureStreaming_ReleaseAll pass every index.
void TextureStreaming_ReleaseTexture(int32_t slot) {
  if (slot < 0 || slot >= int32_t(kTextureSlotCount)) return;
  RecursiveLockScope lock(&g_streaming.streamLock);
  TextureMapRecord* record = g_streaming.slots[slot].record;
  if (!record) return;
  RendererServices_Get()->GpuTexture_ReleaseRef(slot);
  g_streaming.slots[slot].group = kTextureGroupFree;
  g_streaming.slots[slot].record = nullptr;
  AvlMap_Remove(&g_streaming.textureMap, record->nameHash);
  TextureMapRecord_Free(record);
  g_streaming.slotPool.Release(slot);
  --g_streaming.textureCount;
  if (g_streaming.lastSlotAdded == slot) g_streaming.lastSlotAdded = -1;
}

void TextureStreaming_ReleaseGroup(int32_t group) {
  RecursiveLockScope lock(&g_streaming.streamLock);
  for (int32_t s = 0; s < int32_t(kTextureSlotCount); ++s)
    if (g_streaming.slots[s].record && g_streaming.slots[s].group == group) TextureStreaming_ReleaseTexture(s);
  FileList_Forget();
}

// Records are reset first, which unloads streamed data and closes the group files. Then the
// textures go whose group is 0, the failed one or above 1; those of the remaining groups are kept
// across levels.
void TextureStreaming_ReleaseLevel() {
  TextureStreaming_ResetRecords();
  RecursiveLockScope lock(&g_streaming.streamLock);
  for (int32_t s = 0; s < int32_t(kTextureSlotCount); ++s) {
    const int32_t g = g_streaming.slots[s].group;
    if (g_streaming.slots[s].record && (g == 0 || g == kTextureGroupFailed || g > 1)) TextureStreaming_ReleaseTexture(s);
  }
  FileList_Forget();
}

void TextureStreaming_ReleaseAll() {
  RecursiveLockScope lock(&g_streaming.streamLock);
  for (int32_t s = 0; s < int32_t(kTextureSlotCount); ++s) TextureStreaming_ReleaseTexture(s);
  FileList_Forget();
}

uint32_t TextureStreaming_TextureCount() { return g_streaming.textureCount; }
int32_t TextureStreaming_CurrentGroup() { return g_streaming.currentGroup; }

void TextureStreaming_SetCurrentGroup(int32_t group) {
  RecursiveLockScope lock(&g_streaming.streamLock);
  TextureGroup_Switch(group);
}

int32_t TextureStreaming_SlotGroup(int32_t slot) {
  return slot >= 0 && slot < int32_t(kTextureSlotCount) ? g_streaming.slots[slot].group : kTextureGroupFree;
}

void TextureStreaming_SetSlotGroup(int32_t slot, int32_t group) {
  if (slot < 0 || slot >= int32_t(kTextureSlotCount)) return;
  RecursiveLockScope lock(&g_streaming.streamLock);
  if (g_streaming.slots[slot].record) g_streaming.slots[slot].group = group;
}

uint32_t TextureStreaming_SlotFlags(int32_t slot) {
  return slot >= 0 && slot < int32_t(kTextureSlotCount) ? g_streaming.slots[slot].flags : 0;
}

void TextureStreaming_OrSlotFlags(int32_t slot, uint32_t flags) {
  if (slot < 0 || slot >= int32_t(kTextureSlotCount)) return;
  RecursiveLockScope lock(&g_streaming.streamLock);
  g_streaming.slots[slot].flags |= flags;
}

void TextureStreaming_SetFileTextureCount(uint32_t count) {
  RecursiveLockScope lock(&g_streaming.streamLock);
  FileList_Forget();
  if (count == 0) return;
  g_streaming.fileList = static_cast<int32_t*>(Heap_AllocArray(sizeof(int32_t), count));
  // The length is still 0 here, so after a failed allocation TextureStreaming_FileTextureSlot
  // answers -1 for each index instead of reading the null list.
  if (!g_streaming.fileList) return;
  for (uint32_t i = 0; i < count; ++i) g_streaming.fileList[i] = -1;
  g_streaming.fileListCount = count;
}

uint32_t TextureStreaming_FileTextureCount() { return g_streaming.fileListCount; }

int32_t TextureStreaming_FileTextureSlot(uint32_t index) {
  RecursiveLockScope lock(&g_streaming.streamLock);
  return index < g_streaming.fileListCount ? g_streaming.fileList[index] : -1;
}

bool TextureStreaming_LoadFileInGroup(const char* path, int32_t group) {
  int32_t previous;
  {
    RecursiveLockScope lock(&g_streaming.streamLock);
    previous = g_streaming.currentGroup;
    TextureGroup_Switch(group);
  }
  // The load runs without this function holding streamLock, so other threads can use the table
  // meanwhile. The earlier group comes back whether or not the load succeeded.
  const bool ok = Resource_LoadFile(path);
  RecursiveLockScope lock(&g_streaming.streamLock);
  TextureGroup_Switch(previous);
  return ok;
}

void TextureStreaming_SetView(uint32_t viewIndex) {
  RecursiveLockScope lock(&g_streaming.streamLock);
  if (viewIndex == g_streaming.viewIndex) return;
  g_streaming.nextView = viewIndex;
  g_streaming.viewChanged = true;
}

// ---- Requests -----------------------------------------------------------------

uint32_t TextureStreaming_InstancePriority(const StreamingView& view, const StreamingInstance& inst, float radius) {
  float R = radius;
  // A level-of-detail setting above the zoom widens the radius, 2 against 1 doubling it; a smaller
  // ratio does not narrow it. The zoom test also avoids a division by 0.
  if (view.zoom > 0.0f && view.lodSetting / view.zoom > 1.0f) R *= view.lodSetting / view.zoom;
  float d[3];
  for (int i = 0; i < 3; ++i) {
    const float p = view.position[i];
    const float nearest = p < inst.boundsMin[i] ? inst.boundsMin[i] : (p > inst.boundsMax[i] ? inst.boundsMax[i] : p);
    d[i] = nearest - p;
  }
  const float r = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const float R2 = R * R;
  if (r >= R2) return 0;  // at the radius or beyond: nothing
  // Inside the box or within 0.01 of it there is no usable direction, and len would be too close
  // to 0 to divide by.
  if (r <= 0.0001f) return kStreamInsidePriority;
  const float len = std::sqrt(r);
  // With a unit forward vector f runs from 0 behind the viewer to 2 straight ahead. With R 100 and
  // a box 50 away, ahead gives 2 times 0.75 times 10000, which is 15000, to the side 7500 and
  // behind 0.
  const float f = (d[0] * view.forward[0] + d[1] * view.forward[1] + d[2] * view.forward[2]) / len + 1.0f;
  const float p = std::floor((f > 0.0f ? f : 0.0f) * (1.0f - r / R2) * 10000.0f);
  return p > 0.0f ? uint32_t(p) : 0;
}

void ModelInstance_UpdateTextureStreaming(uint32_t instanceIndex) {
  RendererServices* svc = RendererServices_Get();
  StreamingInstance inst{};
  StreamingView view{};
  if (!svc->DrawnInstance_Get(instanceIndex, &inst) || !inst.hasStreamedTextures) return;
  if (!svc->View_Get(g_streaming.viewIndex, &view)) return;
  const uint32_t p = TextureStreaming_InstancePriority(view, inst, g_streaming.radius);
  if (p != 0) svc->ModelInstance_RequestTextures(instanceIndex, p);
}

void TextureStreaming_RequestSlot(int32_t slot, uint32_t priority) {
  if (slot < 0 || slot >= int32_t(kTextureSlotCount)) return;
  const int16_t index = g_streaming.slots[slot].streamRecord;
  if (index < 0 || uint32_t(index) >= g_streaming.recordCount.load(std::memory_order_relaxed)) return;
  StreamedTexture& r = g_streaming.records[index];
  const uint32_t frame = g_streaming.requestFrame.load(std::memory_order_relaxed);
  // Within one frame the highest priority wins: 3000, 12000 and 500 leave 12000. The first request
  // with a new stamp replaces the old value even if it is lower.
  if (r.requestFrame.load(std::memory_order_relaxed) == frame) {
    if (priority > r.priority.load(std::memory_order_relaxed)) r.priority.store(priority, std::memory_order_relaxed);
  } else {
    r.requestFrame.store(frame, std::memory_order_relaxed);
    r.priority.store(priority, std::memory_order_relaxed);
  }
}

void Material_RequestTextures(uint32_t materialId, uint32_t priority, bool remap) {
  const MaterialRecord* m = Material_Find(materialId, remap);
  if (!m) return;
  // Weight per texture slot; slot 6 is never requested.
  static const uint8_t kWeights[kMaterialTextureSlots] = {4, 3, 1, 5, 1, 1, 0, 1, 2, 2};
  // A priority of 1000 asks for slot 3 with 5000 and for slot 0 with 4000, so the textures of one
  // material compete in the order of their weights. Even 5 times kStreamInsidePriority is only
  // 100000, far from overflowing.
  for (uint32_t i = 0; i < kMaterialTextureSlots; ++i)
    if (kWeights[i]) TextureStreaming_RequestSlot(m->textureIndex[i], priority * kWeights[i]);
}

void TextureStreaming_CollectRequests() {
  RendererServices* svc = RendererServices_Get();
  const uint32_t n = svc->DrawnInstance_Count();
  for (uint32_t i = 0; i < n; ++i) ModelInstance_UpdateTextureStreaming(i);
  svc->EntityManager_PendingTextureUpdate();
  StreamingView view{};
  const bool haveView = svc->View_Get(g_streaming.viewIndex, &view);
  // A view other than 0 is used until one collection has run with it; the next BeginFrame then
  // falls back to view 0.
  if (g_streaming.viewIndex != 0) {
    g_streaming.nextView = 0;
    g_streaming.viewChanged = true;
  }
  if (haveView) {
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
      lo[i] = view.position[i] - 10.0f;
      hi[i] = view.position[i] + 10.0f;
    }
    svc->SceneryTree_RequestInBox(lo, hi);
  }
  svc->EnvironmentTextures_Request(kTextureStreamingRadius);  // environment geometry passes
}

void TextureStreaming_SetRadius(float radius) {
  RecursiveLockScope lock(&g_streaming.streamLock);
  g_streaming.radius = radius;
}

// ---- Per frame ------------------------------------------------------------------

void TextureStreaming_BeginFrame() {
  {
    RecursiveLockScope lock(&g_streaming.streamLock);
    if (g_streaming.viewChanged) {
      g_streaming.viewIndex = g_streaming.nextView;
      g_streaming.viewChanged = false;
    }
    const uint32_t n = g_streaming.recordCount.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < kTextureSlotCount; ++i) g_streaming.slots[i].streamRecord = -1;
    for (uint32_t i = 0; i < n; ++i) {
      StreamedTexture& r = g_streaming.records[i];
      // A chunk can bring a record before its texture has a slot, so the lookup is repeated each
      // frame until the name turns up.
      if (r.slot < 0) r.slot = g_streaming.tableReady ? TextureStreaming_FindSlot(r.nameHash) : -1;
      if (r.slot >= 0 && r.slot < int32_t(kTextureSlotCount)) g_streaming.slots[r.slot].streamRecord = int16_t(i);
      // Eviction is spread over three frames: a record set to kStreamedCountdown3 steps to 2, then
      // to 1, and the third BeginFrame unloads it. Until then StreamRecords_Choose can still take
      // it back unless its flag is set.
      switch (r.state.load(std::memory_order_relaxed)) {
        case kStreamedCountdown1:
          StreamRecord_Unload(r, i);
          break;
        case kStreamedCountdown2:
          r.state.store(kStreamedCountdown1, std::memory_order_relaxed);
          break;
        case kStreamedCountdown3:
          r.state.store(kStreamedCountdown2, std::memory_order_relaxed);
          break;
        default:
          break;
      }
    }
  }
  // With few streamed records the update is a short look over them (none
  // at all in a level without streamed textures): it runs here, as without
  // workers, instead of waking one for it.
  g_streaming.updateJob.runInline =
      g_streaming.recordCount.load(std::memory_order_relaxed) <= kStreamingInlineRecords;
  // Submitted after streamLock is let go, because TextureStreaming_Update takes that lock and a
  // worker would otherwise have to wait for it.
  TaskSystem_Submit(&g_streaming.updateJob);
  g_streaming.jobSubmitted = true;
}

void TextureStreaming_EndFrame() {
  // Without a submitted job the update runs right here, so a caller that skips BeginFrame still
  // gets one.
  if (!g_streaming.jobSubmitted) {
    TextureStreaming_Update();
    return;
  }
  Job_Wait(&g_streaming.updateJob);
  g_streaming.jobSubmitted = false;
}

void TextureStreaming_Update() {
  RecursiveLockScope lock(&g_streaming.streamLock);
  StreamSemaphores_Create();
  // Group files are opened at the first update that finds records, which lets several chunks add
  // groups and records before then.
  if (!g_streaming.started && g_streaming.recordCount.load(std::memory_order_relaxed) > 0) {
    StreamGroups_OpenFiles();
    g_streaming.started = true;
  }
  // Taking the idle unit claims the turn to choose. While a load is still pending no choice is
  // made, yet the stamp moves on so that new requests are told apart from old ones.
  if (!Semaphore_TryWait(&g_streaming.idleSem)) {
    g_streaming.requestFrame.store(g_streaming.frameSource(), std::memory_order_relaxed);
    return;
  }
  RendererServices_Get()->InstancedScenery_RequestTextures();
  TextureStreaming_CollectRequests();
  const int32_t chosen = StreamRecords_Choose(true);
  g_streaming.currentRequest.store(chosen, std::memory_order_release);
  // The unit must go somewhere: to the thread, which returns it through idleSem after loading, or
  // straight back. If it were lost, later updates would get no turn and loading would stop.
  Semaphore_Signal(chosen >= 0 ? &g_streaming.requestSem : &g_streaming.idleSem);
  // The stamp moves only after the choice; moved earlier, the priorities just collected could read
  // as 0.
  g_streaming.requestFrame.store(g_streaming.frameSource(), std::memory_order_relaxed);
}

// Loads one record on the calling thread, without starting evictions, and returns the priority it
// had, or 0 when no waiting record can be loaded. It works from requests already stamped and can
// be repeated until it returns 0. The thread lock keeps StreamThread_Main from loading at the same
// time.
uint32_t TextureStreaming_UpdateNow() {
  RecursiveLockScope threadLock(&g_streaming.threadLock);
  RecursiveLockScope lock(&g_streaming.streamLock);
  if (!g_streaming.started && g_streaming.recordCount.load(std::memory_order_relaxed) > 0) {
    StreamGroups_OpenFiles();
    g_streaming.started = true;
  }
  const int32_t chosen = StreamRecords_Choose(false);
  if (chosen < 0) return 0;
  StreamRecord_Load(uint32_t(chosen));
  return g_streaming.stats.highestWaitingPriority;
}

// ---- Streamed records -------------------------------------------------------------

bool TextureList_ReadChunk(const ChunkHeader& header, ChunkReader* s, int32_t group) {
  const uint32_t n = header.Extra(0);
  // Each name takes at least one word.
  if (n > ChunkReader_BytesLeft(s) / 4) {
    Console_PrintfNarrow("Texture list chunk: %u names do not fit the chunk; refused", n);
    return false;
  }
  TextureStreaming_SetFileTextureCount(n);
  char name[200];
  for (uint32_t i = 0; i < n; ++i) {
    ChunkReader_ReadString(s, name, sizeof name);
    // A broken string ends the read; names before it stay in the table, and the later list entries
    // remain -1.
    if (s->state == kChunkFailed) return false;
    RecursiveLockScope lock(&g_streaming.streamLock);
    const int32_t slot = TextureStreaming_AddTexture(name, group);
    // The lock is taken anew for each name, so the list may have been dropped in between, or its
    // allocation may have failed; the count check covers both.
    if (i < g_streaming.fileListCount) g_streaming.fileList[i] = slot;
  }
  return true;
}

bool StreamedTextures_ReadChunk(const ChunkHeader& header, ChunkReader* s) {
  RecursiveLockScope lock(&g_streaming.streamLock);
  if (g_streaming.started) {
    Console_PrintfNarrow("Streamed texture chunk: streaming has started; refused");
    return false;
  }
  const uint32_t v = header.Version();
  // Chunks below version 2 store no group count: one group name follows, and their records, which
  // have no group word either, fall to group 0.
  uint32_t groups = 1, count = 0;
  if (v >= 2 && !ChunkReader_ReadChecked(s, &groups, 4)) return false;
  if (groups > kStreamGroupMax) {
    Console_PrintfNarrow("Streamed texture chunk: %u stream groups; refused", groups);
    return false;
  }
  if (!ChunkReader_ReadChecked(s, &count, 4)) return false;
  // Turns the chunk's group numbers into the module's. Names compare without regard to case, so
  // two chunks that name the same file share one group and one open file.
  int32_t groupMap[kStreamGroupMax];
  const int32_t file = s->GetFileIndex();
  for (uint32_t g = 0; g < groups; ++g) {
    char name[kStreamGroupNameMax];
    ChunkReader_ReadString(s, name, sizeof name);
    if (s->state == kChunkFailed) return false;
    if (file >= 0) ResFile_MatchFolderPrefix(file, name);
    groupMap[g] = -1;
    for (uint32_t k = 0; k < g_streaming.groupCount; ++k)
      if (String_EqualsNoCaseText(&g_streaming.groupNames[k], name)) groupMap[g] = int32_t(k);
    if (groupMap[g] < 0 && g_streaming.groupCount < kStreamGroupMax && String_Assign(&g_streaming.groupNames[g_streaming.groupCount], name))
      groupMap[g] = int32_t(g_streaming.groupCount++);
  }
  // Bytes per record are 12, 16, 20, 24 and 29 for versions 0 to 4. With 100 bytes left, a version
  // 4 chunk may claim at most 3 records.
  const uint32_t recordBytes = 12 + (v >= 1 ? 4 : 0) + (v >= 2 ? 4 : 0) + (v >= 3 ? 4 : 0) + (v >= 4 ? 5 : 0);
  if (count > ChunkReader_BytesLeft(s) / recordBytes) {
    Console_PrintfNarrow("Streamed texture chunk: %u records do not fit the chunk; refused", count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t w[7] = {};
    uint8_t flag = 0;
    bool ok = ChunkReader_ReadChecked(s, w, 12);
    if (ok && v >= 1) ok = ChunkReader_ReadChecked(s, &w[3], 4);
    if (ok && v >= 2) ok = ChunkReader_ReadChecked(s, &w[4], 4);
    if (ok && v >= 3) ok = ChunkReader_ReadChecked(s, &w[5], 4);
    if (ok && v >= 4) ok = ChunkReader_ReadChecked(s, &w[6], 4) && ChunkReader_ReadChecked(s, &flag, 1);
    if (!ok) return false;
    int32_t group = int32_t(w[4]);
    if (group >= 0 && uint32_t(group) < groups) group = groupMap[group];
    if (group != kStreamGroupOwnFile && (group < 0 || uint32_t(group) >= g_streaming.groupCount)) continue;
    const uint32_t index = g_streaming.recordCount.load(std::memory_order_relaxed);
    if (index >= kStreamedTextureMax) {
      Console_PrintfNarrow("Streamed texture chunk: more than %u streamed textures; the rest is refused",
                           kStreamedTextureMax);
      return false;
    }
    StreamedTexture& r = g_streaming.records[index];
    r.nameHash = w[0];
    r.offset = w[1];
    r.dataSize = w[2];
    r.wordA = w[3];
    r.groupIndex = group;
    r.secondKey = w[5];
    r.wordB = w[6];
    r.flag = flag;
    r.slot = TextureStreaming_FindSlot(r.nameHash);
    r.priority.store(0, std::memory_order_relaxed);
    r.requestFrame.store(0, std::memory_order_relaxed);
    r.loadedSize.store(0, std::memory_order_relaxed);
    r.state.store(kStreamedNotLoaded, std::memory_order_relaxed);
    r.spare = -1;
    // Published last and with release order, so a reader that gets the count through
    // StreamedTexture_Count sees the new record completely filled.
    g_streaming.recordCount.store(index + 1, std::memory_order_release);
  }
  return true;
}

void TextureStreaming_ResetRecords() {
  // Waits for a load in progress to end and keeps the thread out until the
  // group files it reads from are closed.
  RecursiveLockScope threadLock(&g_streaming.threadLock);
  RecursiveLockScope lock(&g_streaming.streamLock);
  // Must come before recordCount is set to 0, because the loop runs up to that count and would
  // release nothing afterwards.
  StreamRecords_UnloadAll();
  g_streaming.recordCount.store(0, std::memory_order_release);
  g_streaming.currentRequest.store(-1, std::memory_order_release);
  g_streaming.stats = TextureStreamingStats{};
  for (uint32_t i = 0; i < kTextureSlotCount; ++i) g_streaming.slots[i].streamRecord = -1;
  StreamGroups_CloseFiles();
  for (uint32_t i = 0; i < kStreamGroupMax; ++i) String_Free(&g_streaming.groupNames[i]);
  g_streaming.groupCount = 0;
  g_streaming.started = false;
}

uint32_t StreamedTexture_Count() { return g_streaming.recordCount.load(std::memory_order_acquire); }
// Points into a fixed array, so the address stays valid, but after TextureStreaming_ResetRecords
// the entry can be filled with another texture.
StreamedTexture* StreamedTexture_Get(uint32_t index) {
  return index < StreamedTexture_Count() ? &g_streaming.records[index] : nullptr;
}
uint32_t StreamGroup_Count() { return g_streaming.groupCount; }
const char* StreamGroup_Name(uint32_t index) { return index < g_streaming.groupCount ? String_Text(&g_streaming.groupNames[index]) : ""; }
bool TextureStreaming_Started() { return g_streaming.started; }
const TextureStreamingStats& TextureStreaming_Stats() { return g_streaming.stats; }
int32_t TextureStreaming_CurrentRequest() { return g_streaming.currentRequest.load(std::memory_order_acquire); }

// ---- The thread ---------------------------------------------------------------------

void TextureStreaming_StartThread() {
  if (g_streaming.streamThreadRunning.load()) return;
  // Semaphores left from use without a thread start with an idle unit of their own. Added to the
  // thread's first signal, it would allow two turns at once, so they are rebuilt with none.
  StreamSemaphores_Destroy();
  Semaphore_Construct(&g_streaming.requestSem, 0);
  Semaphore_Construct(&g_streaming.idleSem, 0);  // the thread signals when it waits
  Semaphore_Construct(&g_streaming.exitSem, 0);
  g_streaming.semaphoresReady = true;
  // Set before the thread starts, since its loop ends at once if it finds the flag false.
  g_streaming.streamThreadRunning.store(true, std::memory_order_release);
  Thread_StartNamed("TextureStreamingThread", &StreamThread_Main, nullptr);
}

void TextureStreaming_StopThread() {
  // The job uses the semaphores and may choose a load, so it has to finish before the thread is
  // stopped.
  if (g_streaming.jobSubmitted) {
    Job_Wait(&g_streaming.updateJob);
    g_streaming.jobSubmitted = false;
  }
  if (g_streaming.streamThreadRunning.load()) {
    // Withdrawing the request keeps a load that has not begun from starting. One already running
    // is finished first, as the exit signal comes only after it.
    g_streaming.currentRequest.store(-1, std::memory_order_release);
    g_streaming.streamThreadRunning.store(false, std::memory_order_release);
    Semaphore_Signal(&g_streaming.requestSem);
    Semaphore_Wait(&g_streaming.exitSem);
  }
  {
    RecursiveLockScope lock(&g_streaming.streamLock);
    StreamRecords_UnloadAll();
  }
  StreamSemaphores_Destroy();
}

bool TextureStreaming_ThreadRunning() { return g_streaming.streamThreadRunning.load(std::memory_order_acquire); }

void TextureStreaming_SetFrameCounterSource(uint32_t (*source)()) {
  g_streaming.frameSource = source ? source : &StreamFrame_FromClock;
}

// Takes the thread's part when none runs: it serves a request left by TextureStreaming_Update and
// returns the idle unit, even if the request was withdrawn meanwhile. False means that a thread is
// running or that nothing was requested.
bool TextureStreaming_ServeRequestInline() {
  if (g_streaming.streamThreadRunning.load() || !g_streaming.semaphoresReady) return false;
  if (!Semaphore_TryWait(&g_streaming.requestSem)) return false;
  {
    RecursiveLockScope lock(&g_streaming.threadLock);
    const int32_t request = g_streaming.currentRequest.load(std::memory_order_acquire);
    if (request >= 0) StreamRecord_Load(uint32_t(request));
  }
  Semaphore_Signal(&g_streaming.idleSem);
  return true;
}
