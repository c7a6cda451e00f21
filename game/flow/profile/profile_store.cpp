/*
 * Runs loads and saves of the two slots through a first-in, first-out queue and a small state
 * machine, and builds the file paths and check words they need. An operation queued while the
 * store is idle and empty does its file work at once; otherwise it waits for ProfileOp_Update,
 * which advances one step per call and removes the entry when done. ProfileStore_Init has to run
 * first, then ProfileStore_ScanSlots loads the files that exist and creates the others. A file
 * that could not be used is marked, and a later save sets it aside before writing.
 */
#include "game/flow/profile/profile_store.h"

#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "app/user_files.h"
#include "foundation/streams/byte_hash.h"
#include "foundation/streams/memory_stream.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/checkpoint.h"
#include "game/flow/profile/checkpoint_slot.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/profile_slots.h"

namespace {

ProfileStoreState g_profileStore;
ProfileRequest* g_profileRequests = nullptr;


void ProfileStoreQueue_RemoveHead() {
  ProfileStoreState& s = g_profileStore;
  if (s.queueCount == 0) return;
  // The ranges overlap, hence memmove; with a single entry it moves nothing.
  std::memmove(s.queue, s.queue + 1, sizeof(ProfileQueueEntry) * (s.queueCount - 1));
  --s.queueCount;
}

void ProfileStoreQueue_RemoveAt(uint32_t index) {
  ProfileStoreState& s = g_profileStore;
  if (index >= s.queueCount) return;
  // Closes the gap and keeps the order: removing index 1 of 4 moves the last 2 entries down.
  std::memmove(s.queue + index, s.queue + index + 1, sizeof(ProfileQueueEntry) * (s.queueCount - index - 1));
  --s.queueCount;
}

bool ProfileStoreQueue_Append(uint32_t type, ProfileRequest* request, bool headerOnly) {
  ProfileStoreState& s = g_profileStore;
  if (!s.queue) return false;  // the store is not set up
  if (s.queueCount >= kProfileQueueCapacity) {
    Console_PrintfNarrow("Profile: queue full, %s of slot %d dropped", type ? "save" : "load", request->key);
    return false;
  }
  ProfileQueueEntry& e = s.queue[s.queueCount++];
  // Type 1 is a save and 0 a load. ProfileOp_Update looks the request up again by key, while
  // ProfileOp_DropFailed goes through the pointer.
  e.type = type;
  e.key = uint32_t(request->key);
  e.headerOnly = headerOnly ? 1 : 0;
  e.request = request;
  return true;
}

// The slot-0 file failed its check: before the first overwrite the rejected
// file is kept beside it as "slot0.sav.bad" (one kept). False when it could
// not be kept: the write must not replace the only copy (the next save tries
// again).
bool ProfileStore_KeepRejectedSlot0(const char* path) {
  ProfileStoreState& s = g_profileStore;
  if (!s.slot0Rejected) return true;
  // An earlier rejected copy is never written over: this one takes the
  // next set-aside name.
  char bad[kUserPathSize], drop[kUserPathSize];
  bool kept = false;
  if (UserFile_AsideNames(path, bad, drop)) {
    const int64_t size = UserFile_Size(path);
    // Files of up to 16384 bytes, four images, are copied; a larger one is moved instead.
    if (size > 0 && size <= int64_t(kProfileSlotImageSize) * 4) {
      // A copy: the rejected file stays in place until the new one replaces it.
      uint8_t* bytes = new uint8_t[size_t(size)];
      uint32_t got = 0;
      // The copy counts only if the read returned the full size and the write succeeded.
      kept = UserFile_Read(uint32_t(size), bytes, path, &got) && got == uint64_t(size) && UserFile_Write(got, bytes, bad);
      delete[] bytes;
      if (kept) UserFile_DropOlderAside(drop);
    }
    // Too big to copy, or gone since it was read: moved whole (nothing there
    // needs no keeping).
    if (!kept) kept = UserFile_MoveAside(path, bad);
  } else {
    // No set-aside name could be made; this one only serves the message below, and the save is
    // refused.
    std::snprintf(bad, sizeof bad, "%s.bad", path);
  }
  if (!kept) {
    Console_PrintfNarrow("Profile: could not keep the rejected profile as %s; not written over", bad);
    return false;
  }
  // Cleared only once the file is kept, so after a failure the next save comes through here again.
  s.slot0Rejected = 0;
  if (bad[0]) Console_PrintfNarrow("Profile: the rejected profile is kept as %s", bad);
  return true;
}

// A load that read nothing, or less than the slot holds: say why. A file
// that is there but was not read is set aside before the slot is written;
// an absent one says nothing (the slot may be made afresh).
void ProfileStore_NoteUnread(const char* path, int32_t slot, uint32_t got, uint32_t want) {
  ProfileStoreState& s = g_profileStore;
  if (got != 0) {
    // A short slot 0 takes the rejected mark, which leads to a copy in
    // ProfileStore_KeepRejectedSlot0. A slot of which nothing was read takes the set-aside mark
    // further down, which leads to a move.
    if (slot == 0) {
      s.slot0Rejected = 1;
      Console_PrintfNarrow("Profile: %s is short (%u bytes); the profile is reset", path, got);
    } else {
      // A short checkpoint is kept as .bad before the next checkpoint save.
      if (slot > 0 && slot < 2) s.slotSetAside[slot] = 1;
      Console_PrintfNarrow("Profile: %s is short (%u of %u bytes); set aside as .bad before a write", path, got, want);
    }
    return;
  }
  UserFileInfo info;
  if (UserFile_Probe(path, &info) == kUserFileAbsent) return;
  if (slot >= 0 && slot < 2) s.slotSetAside[slot] = 1;
  Console_PrintfNarrow("Profile: %s is %s; not read, set aside as .bad before a write", path, info.what);
}

// Bytes behind what a slot holds are not read: say so.
void ProfileStore_NoteTrailing(const char* path, uint32_t want) {
  UserFileInfo info;
  // Only a notice: a 5000-byte file read as a 4096-byte image reports 904 extra bytes, and the
  // image is used all the same.
  if (UserFile_Probe(path, &info) == kUserFileReadable && info.size > int64_t(want)) {
    Console_PrintfNarrow("Profile: %s holds %lld bytes after its %u-byte image; they are not read", path,
                         static_cast<long long>(info.size - int64_t(want)), want);
  }
}

// A slot whose file was not read: its file goes aside before the first
// write. False when it is still there (the write must not replace it).
bool ProfileStore_SetAsideUnread(int32_t slot, const char* path) {
  ProfileStoreState& s = g_profileStore;
  // Without a mark there is nothing to move and the write may go ahead. The range test comes first
  // because it guards the two-entry array.
  if (slot < 0 || slot >= 2 || !s.slotSetAside[slot]) return true;
  char kept[kUserPathSize];
  if (UserFile_MoveAside(path, kept)) {
    s.slotSetAside[slot] = 0;
    if (kept[0]) Console_PrintfNarrow("Profile: the unread %s is kept as %s", path, kept);
    return true;
  }
  Console_PrintfNarrow("Profile: %s cannot be set aside; it is not written over", path);
  return false;
}

// The difficulty id of the running game kind.
uint32_t ProfileStore_RunningDifficulty() {
  const ProfileProgress& p = Profile_Get().progress;
  // Adversarial games get the co-op id as well, since only single-player is tested for.
  return GameType_IsSinglePlayer() ? p.difficulty.id : p.coopDifficulty.id;
}

void ProfileStore_StampRequest(ProfileRequest* request) {
  // Only a request with its own buffer, the checkpoint, is stamped. The stamp is taken when the
  // save is asked for, so savedAt can be earlier than the actual write.
  if (!request->OwnBuffer()) return;
  request->savedLevel = Profile_Get().progress.currentLevel;
  request->savedAt = Time_GetLocalDateTime();
  request->savedDifficulty = ProfileStore_RunningDifficulty();
}

void Request_Save(ProfileRequest* request) {
  ProfileStoreState& s = g_profileStore;
  // With the store switched off the save is dropped, not postponed. Removing the head is right
  // here because both callers run the request at the front of the queue.
  if (!s.storeEnabled) {
    ProfileStoreQueue_RemoveHead();
    request->queued = 0;
    s.state = kProfileOpIdle;
    s.result = kProfileResultCanceled;
    return;
  }
  char path[kProfilePathSize];
  ProfilePath_Slot(path, request->key);
  if (MemoryStream* own = request->OwnBuffer()) {
    // Set before the profile save is requested below: as the state is no longer idle, that call
    // only appends an entry and does not start a second save inside this one.
    s.state = kProfileOpSaveDone;
    bool written = false;
    // A full slot is written however much the buffer holds, so the capacity must cover it. Setting
    // the old file aside is the last test, so it is not moved when there is nothing to write in
    // its place.
    if (own->capacity >= s.checkpointSlotSize && own->Data() && ProfileStore_SetAsideUnread(request->key, path)) {
      written = UserFile_Write(s.checkpointSlotSize, own->Data(), path);
    }
    Profile_Get().lastSavedSlot = request->key;
    s.result = written ? kProfileResultComplete : kProfileResultFailed;
    if (!written) Console_PrintfNarrow("Profile: could not write %s", path);
    // The profile records lastSavedSlot: save it as well.
    ProfileOp_RequestByKey(0);
    return;
  }
  std::memset(s.slotBuffer, 0, s.slotBufferSize);
  request->WriteImage(s.slotBuffer, kProfileSlotImageSize);
  // The word covers only the bytes before it, so sealing an image that ProfileSlot_Write has
  // already sealed gives the same result.
  ProfileImage_Seal(s.slotBuffer, kProfileSlotImageSize);
  // Every path from here counts as done: a refused write leaves the result at failed and is not
  // repeated by itself.
  s.state = kProfileOpSaveDone;
  s.result = kProfileResultFailed;
  // Stays 0 until slot 0 has been through a load or the scan found no file, so a save cannot
  // replace a profile nobody has tried to read.
  if (!s.profileWritable) return;
  if (!ProfileStore_KeepRejectedSlot0(path)) return;
  if (!ProfileStore_SetAsideUnread(request->key, path)) return;
  if (UserFile_Write(kProfileSlotImageSize, s.slotBuffer, path)) {
    // Cleared only after a successful write; otherwise the profile still counts as changed.
    Profile_Get().changed = 0;
    s.result = kProfileResultComplete;
  } else {
    Console_PrintfNarrow("Profile: could not write %s", path);
  }
}

bool Request_ApplyLoaded(int32_t key, bool headerOnly);

void Request_Load(ProfileRequest* request) {
  ProfileStoreState& s = g_profileStore;
  char path[kProfilePathSize];
  ProfilePath_Slot(path, request->key);
  s.state = kProfileOpLoadDone;
  if (MemoryStream* own = request->OwnBuffer()) {
    own->BeginWrite(false);
    // A buffer smaller than the slot gives null, and the load then fails without touching the
    // file.
    uint8_t* dst = own->capacity >= s.checkpointSlotSize ? own->Reserve(int32_t(s.checkpointSlotSize)) : nullptr;
    uint32_t got = 0;
    // Only a complete slot counts; a shorter file is treated as unread.
    const bool read = dst && UserFile_Read(s.checkpointSlotSize, dst, path, &got) && got == s.checkpointSlotSize;
    if (read) ProfileStore_NoteTrailing(path, s.checkpointSlotSize);
    if (dst && !read) {
      ProfileStore_NoteUnread(path, request->key, got, s.checkpointSlotSize);
      // Part of the file may already be in the buffer. It is cleared and the stream started again,
      // so no half checkpoint remains.
      std::memset(dst, 0, s.checkpointSlotSize);
      own->BeginWrite(false);
    }
    // Complete makes ProfileOp_Update check and apply the checkpoint in its next step.
    s.result = read ? kProfileResultComplete : kProfileResultFailed;
    return;
  }
  std::memset(s.slotBuffer, 0, s.slotBufferSize);
  uint32_t got = 0;
  if (UserFile_Read(kProfileSlotImageSize, s.slotBuffer, path, &got) && got == kProfileSlotImageSize) {
    ProfileStore_NoteTrailing(path, kProfileSlotImageSize);
    // Cleared before the profile is applied, so a change flagged while applying is not lost.
    Profile_Get().changed = 0;
    // The profile is applied right here, while the shared slot buffer still holds its image; a
    // later save would overwrite it.
    if (!Request_ApplyLoaded(request->key, false)) {
      s.slot0Rejected = 1;
      Console_PrintfNarrow("Profile: %s failed its check; the profile is reset", path);
    }
  } else {
    ProfileStore_NoteUnread(path, request->key, got, kProfileSlotImageSize);
  }
  // Set even when the profile was read well. ProfileOp_Update applies only a complete result, so
  // this keeps it from applying the profile a second time; it then turns the result to inactive.
  s.result = kProfileResultFailed;
  // Saves are allowed from here even after a bad load, because the marks make them keep the old
  // file first.
  s.profileWritable = 1;
}

bool Request_ApplyLoaded(int32_t key, bool headerOnly) {
  ProfileStoreState& s = g_profileStore;
  ProfileRequest* request = ProfileOp_FindRequest(key);
  if (!request) return false;
  MemoryStream* own = request->OwnBuffer();
  if (!own) return request->ReadImage(s.slotBuffer, kProfileSlotImageSize);
  // The buffer must at least hold the check word and pass it before any of its contents are used.
  if (!own->Data() || own->Size() < 4 || !ProfileImage_CheckOk(own->Data(), own->Size())) {
    // The file is kept as .bad before the next checkpoint save replaces it.
    if (key > 0 && key < 2) s.slotSetAside[key] = 1;
    Console_PrintfNarrow("Profile: the checkpoint of slot %d failed its check; set aside as .bad before a write", key);
    return false;
  }
  // The startup scan asks for the header only; a full load applies the whole checkpoint.
  if (headerOnly) return CheckpointSlot_ReadHeader(request, true);
  return request->ApplyImage();
}

}  // namespace

ProfileStoreState& ProfileStore_Get() { return g_profileStore; }

// Resetting the state drops the freed pointers, so a second run, such as the one at exit after an
// explicit call, frees nothing twice.
void ProfileStore_Shutdown() {
  ProfileStore_DestroyRequests();
  delete[] g_profileStore.slotBuffer;
  delete[] g_profileStore.queue;
  g_profileStore = ProfileStoreState{};
}

namespace {
// Exit: the requests and buffers go with the program.
struct ProfileStoreExit {
  // Static objects of one source file are destroyed in reverse order, so this runs while
  // g_profileStore, defined earlier, still exists.
  ~ProfileStoreExit() { ProfileStore_Shutdown(); }
} g_profileStoreExit;
}  // namespace

void ProfileStore_CreateRequests() {
  // Existing requests are kept, so a repeated ProfileStore_Init does not create a second pair.
  if (g_profileRequests) return;
  ProfileRequest* first = ProfileSlots_CreateRequest(0);
  ProfileRequest* second = ProfileSlots_CreateRequest(1);
  first->next = second;
  g_profileRequests = first;
}

void ProfileStore_DestroyRequests() {
  while (g_profileRequests) {
    // The link is read before its owner is deleted.
    ProfileRequest* next = g_profileRequests->next;
    delete g_profileRequests;
    g_profileRequests = next;
  }
}

ProfileRequest* ProfileStore_FirstRequest() { return g_profileRequests; }

// Null when no request has this key, which callers must check.
ProfileRequest* ProfileOp_FindRequest(int32_t key) {
  for (ProfileRequest* r = g_profileRequests; r; r = r->next) {
    if (r->key == key) return r;
  }
  return nullptr;
}

void ProfileStore_Init(uint32_t checkpointSlotSize) {
  ProfileStore_CreateRequests();
  ProfileStoreState& s = g_profileStore;
  // A second call reuses the buffers. Entries still waiting are forgotten, and the queued flags of
  // the requests are cleared to match.
  if (!s.slotBuffer) {
    s.slotBuffer = new uint8_t[kProfileSlotImageSize];
    s.slotBufferSize = kProfileSlotImageSize;
  }
  std::memset(s.slotBuffer, 0, s.slotBufferSize);
  if (!s.queue) s.queue = new ProfileQueueEntry[kProfileQueueCapacity];
  s.queueCount = 0;
  s.checkpointSlotSize = checkpointSlotSize;
  for (ProfileRequest* r = g_profileRequests; r; r = r->next) {
    r->queued = 0;
    r->lastError = 0;
  }
  Checkpoint_ClearBuffer();
  s.result = kProfileResultInactive;
  s.state = kProfileOpIdle;
  s.errorDetail = kProfileErrorNone;
  // Also undoes an earlier ProfileOp_SwitchOff.
  s.storeEnabled = 1;
  s.profileWritable = 0;
  s.noProfileFile = 0;
  s.frontEndScanned = 0;
  s.slot0Rejected = 0;
  s.slotSetAside[0] = s.slotSetAside[1] = 0;
  std::snprintf(s.playerName, sizeof s.playerName, "%s", "Rookie");
}

void ProfileStore_ScanSlots() {
  ProfileStoreState& s = g_profileStore;
  s.frontEndScanned = 1;
  s.profileWritable = 0;
  bool exists[2];
  // Both files are probed before anything is queued, because queuing can write a file at once and
  // would then change the answer.
  for (int32_t slot = 0; slot < 2; ++slot) {
    char path[kProfilePathSize];
    ProfilePath_Slot(path, slot);
    // Whatever is there, readable or not, is loaded first (a load that
    // cannot read it says so and keeps it); only an absent file is made.
    exists[slot] = UserFile_Probe(path, nullptr) != kUserFileAbsent;
  }
  s.noProfileFile = exists[0] ? 0 : 1;
  for (int32_t slot = 0; slot < 2; ++slot) {
    ProfileRequest* request = ProfileOp_FindRequest(slot);
    if (!request) continue;
    if (exists[slot]) {
      ProfileOp_QueueLoadHeader(request);
    } else {
      // Must precede ProfileOp_Queue, which may write slot 0 immediately and is refused while this
      // is 0. With neither file present, slot 0 is written inside this loop and slot 1 waits for
      // ProfileOp_Update.
      if (slot == 0) s.profileWritable = 1;
      ProfileStore_StampRequest(request);
      ProfileOp_Queue(request);
    }
  }
}

void ProfileOp_RequestByKey(uint32_t key) {
  ProfileRequest* request = ProfileOp_FindRequest(int32_t(key));
  if (!request) return;
  // Stamped before queuing, since the save may run inside the next call.
  ProfileStore_StampRequest(request);
  ProfileOp_Queue(request);
}

void ProfileOp_Queue(ProfileRequest* request) {
  if (!request) return;
  ProfileStoreState& s = g_profileStore;
  // A co-operative network game keeps no checkpoint slots.
  if (!GameType_IsSinglePlayer() && !GameType_IsAdversarial() && (request->key == 1 || request->key == 2)) return;
  request->queued = 1;
  if (!ProfileStoreQueue_Append(1, request, false)) return;
  // Starts at once only if nothing else is under way or waiting. On return the file work is then
  // finished, but the entry stays queued until ProfileOp_Update closes it.
  if (s.state == kProfileOpIdle && s.queueCount == 1) {
    s.result = kProfileResultInProgress;
    s.state = kProfileOpSaveRequested;
    s.errorDetail = kProfileErrorNone;
    Request_Save(request);
  }
}

namespace {
void ProfileStore_QueueLoadEntry(ProfileRequest* request, bool headerOnly) {
  ProfileStoreState& s = g_profileStore;
  request->queued = 1;
  if (!ProfileStoreQueue_Append(0, request, headerOnly)) return;
  // As with saves, the file is read within this call when the store is idle and empty.
  if (s.state == kProfileOpIdle && s.queueCount == 1) {
    s.result = kProfileResultInProgress;
    s.state = kProfileOpLoadRequested;
    Request_Load(request);
  }
}
}  // namespace

void ProfileOp_QueueLoad(ProfileRequest* request) {
  // A request with a recorded error is not loaded again this way; ProfileOp_QueueLoadHeader has no
  // such test.
  if (!request || request->lastError != 0) return;
  ProfileStore_QueueLoadEntry(request, false);
}

void ProfileOp_QueueLoadHeader(ProfileRequest* request) {
  if (!request) return;
  ProfileStore_QueueLoadEntry(request, true);
}

void ProfileOp_Update() {
  ProfileStoreState& s = g_profileStore;
  // An operation whose entry has gone cannot be finished, so the machine returns to idle with a
  // failed result.
  if (s.state != kProfileOpIdle && s.queueCount == 0) {
    s.state = kProfileOpIdle;
    s.result = kProfileResultFailed;
    return;
  }
  if (s.queueCount == 0) {
    s.errorDetail = kProfileErrorNone;
    return;
  }
  // A copy, because removing the head shifts the entries while these values are still needed.
  const ProfileQueueEntry head = s.queue[0];
  ProfileRequest* request = ProfileOp_FindRequest(int32_t(head.key));
  switch (s.state) {
    // This step only picks the direction; the file work follows in the next call. A waiting entry
    // thus takes three calls (pick, run, close), one that was started when queued just the last.
    case kProfileOpIdle:
      if (!request) return;
      request->lastError = s.errorDetail;
      s.result = kProfileResultInactive;
      s.state = head.type == 0 ? kProfileOpLoadRequested : kProfileOpSaveRequested;
      break;
    case kProfileOpSaveRequested:
      if (!request) return;
      Request_Save(request);
      request->lastError = 0;
      break;
    case kProfileOpSaveDone:
      ProfileStoreQueue_RemoveHead();
      s.state = kProfileOpIdle;
      s.result = kProfileResultInactive;
      s.errorDetail = kProfileErrorNone;
      if (request) {
        request->lastError = 0;
        request->queued = 0;
      }
      break;
    case kProfileOpLoadRequested:
      if (!request) return;
      Request_Load(request);
      request->lastError = 0;
      break;
    case kProfileOpLoadDone: {
      // Stays true when the file was not read: that has been reported already and the queue moves
      // on. Only a checkpoint that was read but could not be applied ends as failed.
      bool ok = true;
      if (s.result == kProfileResultComplete) ok = Request_ApplyLoaded(int32_t(head.key), head.headerOnly != 0);
      if (head.key == 0) s.profileWritable = 1;
      if (request) {
        request->lastError = s.errorDetail;
        request->queued = 0;
      }
      ProfileStoreQueue_RemoveHead();
      s.state = kProfileOpIdle;
      if (ok) {
        s.result = kProfileResultInactive;
        s.errorDetail = kProfileErrorNone;
      } else {
        s.result = kProfileResultFailed;
        s.errorDetail = kProfileErrorApplyFailed;
      }
      break;
    }
    default:
      break;
  }
}

void ProfileOp_DropFailed() {
  ProfileStoreState& s = g_profileStore;
  // Run after every step while quitting: resetting the machine in the middle
  // of an operation would restart it at every frame and the queue would
  // never drain, so an operation under way keeps its state and its entry.
  const bool busy = s.state != kProfileOpIdle;
  if (!busy) {
    s.result = kProfileResultInactive;
    s.errorDetail = kProfileErrorNone;
  }
  // While an operation runs, entry 0 belongs to it and is left alone.
  uint32_t i = busy ? 1 : 0;
  while (i < s.queueCount) {
    const ProfileQueueEntry& e = s.queue[i];
    const int32_t err = e.request ? e.request->lastError : 0;
    // A save is dropped for error 1 or 2, a load only for 2.
    const bool drop = e.type == 1 ? (err == 1 || err == 2) : err == 2;
    if (drop) {
      // Has to come before the removal: e refers to a place in the array, which afterwards holds
      // the next entry. For the same reason i does not advance after a removal.
      if (e.request) e.request->queued = 0;
      ProfileStoreQueue_RemoveAt(i);
    } else {
      ++i;
    }
  }
}

// Includes the operation under way, whose entry stays until it is closed.
uint32_t ProfileOp_Pending() { return g_profileStore.queueCount; }

// Takes effect when a save runs, so saves already waiting are cancelled too; loads do not test it.
void ProfileOp_SwitchOff() { g_profileStore.storeEnabled = 0; }
bool ProfileOp_SwitchedOff() { return g_profileStore.storeEnabled == 0; }

bool ProfileOp_SaveInProgress() {
  // Tells of the current operation only; a save still waiting behind a load is not counted.
  const int32_t st = g_profileStore.state;
  return st == kProfileOpSaveRequested || st == kProfileOpSaveDone;
}

// Returns the store's latest result code, which a save sets as well as a load.
int32_t Profile_PendingLoad() { return g_profileStore.result; }

bool ProfilePath_Folder(char* out) {
  const int n = std::snprintf(out, kProfilePathSize, "%s%s/%s", "Quillfen", " DAZ", "PC_ProfileSaves");
  // snprintf returns the length the full text needs, so a value of the buffer size or more means
  // the path was cut.
  return n > 0 && n < int(kProfilePathSize);
}

bool ProfilePath_Slot(char* out, int32_t slot) {
  char folder[kProfilePathSize];
  ProfilePath_Folder(folder);
  const int n = std::snprintf(out, kProfilePathSize, "%s/slot%d.sav", folder, slot);
  return n > 0 && n < int(kProfilePathSize);
}

uint32_t ProfileImage_Hash(const uint8_t* bytes, uint32_t size) {
  return ByteHash_Compute(bytes, size);
}

uint32_t ProfileImage_CheckWord(const uint8_t* bytes, uint32_t size) {
  return ProfileImage_Hash(bytes, size) ^ kByteHashXor;
}

namespace {
uint32_t ProfileImage_LoadU32(const uint8_t* p) {
  // Put together byte by byte, so neither alignment nor the machine's byte order matters: 78 56 34
  // 12 gives 0x12345678.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}  // namespace

bool ProfileImage_CheckOk(const uint8_t* bytes, uint32_t size) {
  // Smaller sizes would make the unsigned size - 4 wrap to a huge length.
  if (size < 4) return false;
  const uint32_t stored = ProfileImage_LoadU32(bytes + size - 4);
  const uint32_t h = ProfileImage_Hash(bytes, size - 4);
  // Two forms are accepted, the hash combined with kByteHashXor, which ProfileImage_Seal writes,
  // and the plain hash.
  return stored == (h ^ kByteHashXor) || stored == h;
}

void ProfileImage_Seal(uint8_t* bytes, uint32_t size) {
  if (size < 4) return;
  // The hash covers everything before the last four bytes, 4092 of 4096 for a profile image, so
  // any later change to them calls for a new seal.
  const uint32_t w = ProfileImage_CheckWord(bytes, size - 4);
  bytes[size - 4] = uint8_t(w);
  bytes[size - 3] = uint8_t(w >> 8);
  bytes[size - 2] = uint8_t(w >> 16);
  bytes[size - 1] = uint8_t(w >> 24);
}
