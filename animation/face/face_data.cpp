// The face rig and face clip registries and their chunk readers.
#include "animation/face/face_data.h"

#include <new>
#include <utility>

#include "app/console.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"

// Owns the loaded face rigs and face clips and turns their chunks into records. A handler reads
// the id, gets or creates the record registered under it, then passes it with the rest of the
// chunk to the matching read function. That function fills a local record first and touches the
// registered one under the loader's table lock, after the last read has succeeded. A record
// pointer therefore stays valid across a reload, while the arrays inside it do not.
FaceRig::~FaceRig() {
  delete[] channels;
  delete[] lookRows;
}

FaceClip::~FaceClip() {
  // The entry count is trusted only while the array exists, and an empty track has null keys,
  // which delete[] accepts. Look tracks carry no count of their own: the array is null or has
  // kFaceLookTrackCount entries.
  for (uint32_t i = 0; tracks && i < trackCount; ++i) delete[] tracks[i].keys;
  delete[] tracks;
  for (uint32_t i = 0; lookTracks && i < kFaceLookTrackCount; ++i) delete[] lookTracks[i].keys;
  delete[] lookTracks;
}

namespace {

// A registry whose releases and clears hold the loader's table lock, so the
// main thread never meets a record while it is being freed.
class FaceRecordTable : public ResourceRegistryTable<1024> {
 public:
  explicit FaceRecordTable(ResourceDestroyFn destroy) : ResourceRegistryTable<1024>(destroy) {}
  void ReleaseContext(int32_t contextIndex) override {
    LoaderTablesScope lock;
    ResourceRegistry::ReleaseContext(contextIndex);
  }
  void Clear() override {
    LoaderTablesScope lock;
    ResourceRegistry::Clear();
  }
};

// Made on first use (the list of registries is another file's static).
FaceRecordTable& FaceRigTable() {
  // The table stores void pointers, so the destroy function must cast back to the record type for
  // the destructor to run and free the inner arrays. It must match the type this table's Register
  // function inserts.
  static FaceRecordTable table([](void* o) { delete static_cast<FaceRig*>(o); });
  return table;
}
FaceRecordTable& FaceClipTable() {
  static FaceRecordTable table([](void* o) { delete static_cast<FaceClip*>(o); });
  return table;
}

// Starts from zero so that a read which stores nothing yields 0. Callers can therefore read
// several words in a row and test FaceRead_Failed once, before they commit anything.
uint32_t FaceRead_U32(ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(r, &v);
  return v;
}

float FaceRead_F32(ChunkReader* r) {
  float v = 0.0f;
  ChunkReader_ReadF32(r, &v);
  return v;
}

// A count of records of at least `minBytes` each must fit the bytes left.
bool FaceRead_CountFits(ChunkReader* r, uint32_t count, uint32_t minBytes) {
  // The product is taken in 64 bits: a count of 0x40000000 with 4 bytes each would wrap to 0 in 32
  // bits and pass. Checking before the allocation also keeps a bad count from asking for a huge
  // array.
  return uint64_t(count) * minBytes <= ChunkReader_BytesAvailable(r);
}

bool FaceRead_Failed(ChunkReader* r) { return r->state == kChunkFailed; }

// Keys of `size` bytes after a present word; false for a count that does not
// fit. Empty tracks leave keys null.
template <typename Key>
bool FaceRead_Keys(ChunkReader* r, uint32_t* count, Key** keys, const char* what) {
  *count = 0;
  *keys = nullptr;
  // A present word other than 1 means an empty track, and no count follows it in the stream.
  if (FaceRead_U32(r) != 1) return true;
  const uint32_t m = FaceRead_U32(r);
  if (!FaceRead_CountFits(r, m, sizeof(Key))) {
    Console_PrintfNarrow("Face: %s key count %u does not fit the chunk", what, m);
    return false;
  }
  if (m == 0) return true;
  Key* k = new (std::nothrow) Key[m];
  if (!k) return false;
  for (uint32_t i = 0; i < m; ++i) {
    // Works only because both key types consist of nothing but floats in stream order: 12 bytes
    // give three reads for a clip key, 8 bytes give two for a look key. A member of another type
    // would be filled wrongly.
    float* f = reinterpret_cast<float*>(&k[i]);
    for (uint32_t w = 0; w < sizeof(Key) / 4; ++w) f[w] = FaceRead_F32(r);
  }
  *count = m;
  *keys = k;
  // The array has been handed to the caller even when a read failed, so the destructor of the
  // record that owns the track frees it.
  return !FaceRead_Failed(r);
}

}  // namespace

ResourceRegistry* FaceRigTable_Get() { return &FaceRigTable(); }

void AnimData_ReleaseAll() {
  // Held across both clears, so that a reader under the lock cannot see the rigs gone and the
  // clips still there.
  LoaderTablesScope lock;
  ResourceRegistry_Clear(&FaceRigTable());
  ResourceRegistry_Clear(&FaceClipTable());
}
ResourceRegistry* FaceClipTable_Get() { return &FaceClipTable(); }

FaceRig* FaceRig_Find(uint32_t id) { return static_cast<FaceRig*>(ResourceRegistry_Find(&FaceRigTable(), id)); }
FaceClip* FaceClip_Find(uint32_t id) { return static_cast<FaceClip*>(ResourceRegistry_Find(&FaceClipTable(), id)); }

bool FaceRig_Register(uint32_t id, FaceRig* rig) {
  LoaderTablesScope lock;
  void* held = nullptr;
  const ResourceInsertResult r = ResourceRegistry_Insert(&FaceRigTable(), id, rig, &held);
  // The comparison matters when the same pointer is registered twice: it is then the record the
  // table holds and must not be freed.
  if (r == kResourceDuplicate && held != rig) delete rig;
  return r != kResourceInsertFailed;
}

bool FaceClip_Register(uint32_t id, FaceClip* clip) {
  LoaderTablesScope lock;
  void* held = nullptr;
  const ResourceInsertResult r = ResourceRegistry_Insert(&FaceClipTable(), id, clip, &held);
  if (r == kResourceDuplicate && held != clip) delete clip;
  return r != kResourceInsertFailed;
}

FaceRig* FaceRig_GetOrCreate(uint32_t id) {
  if (FaceRig* found = FaceRig_Find(id)) return found;
  FaceRig* rig = new (std::nothrow) FaceRig;
  if (!rig) return nullptr;
  // A failed insert leaves ownership here, so the new record is freed before null is returned.
  if (!FaceRig_Register(id, rig)) {
    delete rig;
    return nullptr;
  }
  return rig;
}

FaceClip* FaceClip_GetOrCreate(uint32_t id) {
  if (FaceClip* found = FaceClip_Find(id)) return found;
  FaceClip* clip = new (std::nothrow) FaceClip;
  if (!clip) return nullptr;
  if (!FaceClip_Register(id, clip)) {
    delete clip;
    return nullptr;
  }
  return clip;
}

// Everything is read into a local record, so an early return leaves the registered one as it was
// and the local destructor frees whatever had been allocated.
bool FaceRig_Read(FaceRig* rig, ChunkReader* r) {
  const uint32_t format = FaceRead_U32(r);
  if (format < 1 || format > 3) {
    // A failed stream also gives an unusable format, so the message is kept for chunks that were
    // readable but have another format.
    if (!FaceRead_Failed(r)) Console_PrintfNarrow("Face: rig format %u is not known", format);
    return false;
  }
  FaceRig fresh;
  const uint32_t n = FaceRead_U32(r);
  if (!FaceRead_CountFits(r, n, 4)) {
    Console_PrintfNarrow("Face: rig channel count %u does not fit the chunk", n);
    return false;
  }
  if (n) {
    fresh.channels = new (std::nothrow) FaceChannel[n];
    if (!fresh.channels) return false;
    fresh.channelCount = n;
  }
  for (uint32_t i = 0; i < n; ++i) {
    FaceChannel& c = fresh.channels[i];
    // An absent channel keeps its place in the array with zero animations, so the channels after
    // it do not move to other indices.
    if (FaceRead_U32(r) != 1) continue;
    c.kind = FaceRead_U32(r);
    const uint32_t count = FaceRead_U32(r);
    if (!FaceRead_CountFits(r, count, 4)) {
      Console_PrintfNarrow("Face: rig channel %u names %u animations past the chunk", i, count);
      return false;
    }
    // A channel holds two animations; further hashes are read and dropped.
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t h = FaceRead_U32(r);
      if (k < 2) c.animIds[k] = h;
    }
    c.animCount = count < 2 ? count : 2;
    if (FaceRead_Failed(r)) return false;
  }
  // Tells "rows were read and there are none" from "this format has no rows". A format 3 rig with
  // zero rows clears the old ones, while formats 1 and 2 leave them in place.
  bool rowsRead = false;
  if (format == 2) r->Skip(88);
  if (format == 3) {
    // The array order is the stream order of the eight limits and must not be rearranged.
    float* limits[8] = {&fresh.yawLimitA, &fresh.yawLimitB, &fresh.upLimit, &fresh.downLimit,
                        &fresh.upLimitAtFullYaw, &fresh.downLimitAtFullYaw, &fresh.yawRange, &fresh.pitchRange};
    for (float* l : limits) *l = FaceRead_F32(r);
    const uint32_t k = FaceRead_U32(r);
    if (!FaceRead_CountFits(r, k, sizeof(FaceLookRow))) {
      Console_PrintfNarrow("Face: rig look row count %u does not fit the chunk", k);
      return false;
    }
    if (k) {
      fresh.lookRows = new (std::nothrow) FaceLookRow[k];
      if (!fresh.lookRows) return false;
      fresh.lookRowCount = k;
      for (uint32_t i = 0; i < k; ++i) {
        FaceLookRow& row = fresh.lookRows[i];
        row.boneIndex = FaceRead_U32(r);
        row.lidOffset1 = FaceRead_F32(r);
        row.lidOffset0 = FaceRead_F32(r);
        row.minPitch = FaceRead_F32(r);
        row.maxPitch = FaceRead_F32(r);
        row.flags = FaceRead_U32(r);
      }
    }
    rowsRead = true;
  }
  // The row loop does not test its reads, so this check is what keeps a truncated chunk from being
  // swapped in.
  if (FaceRead_Failed(r)) return false;
  // Declared after the local record, so the lock is released before that record's destructor frees
  // the old tables. By then no registered record points to them, but a reader that kept an array
  // pointer past its own lock would be left dangling.
  LoaderTablesScope lock;
  std::swap(rig->channels, fresh.channels);
  std::swap(rig->channelCount, fresh.channelCount);
  if (rowsRead) {
    std::swap(rig->lookRows, fresh.lookRows);
    std::swap(rig->lookRowCount, fresh.lookRowCount);
    rig->downLimitAtFullYaw = fresh.downLimitAtFullYaw;
  }
  // Formats 1 and 2 restore the default limits; the sixth keeps its value.
  rig->yawLimitA = fresh.yawLimitA;
  rig->yawLimitB = fresh.yawLimitB;
  rig->upLimit = fresh.upLimit;
  rig->downLimit = fresh.downLimit;
  rig->upLimitAtFullYaw = fresh.upLimitAtFullYaw;
  rig->yawRange = fresh.yawRange;
  rig->pitchRange = fresh.pitchRange;
  return true;
}

bool FaceClip_Read(FaceClip* clip, ChunkReader* r) {
  const uint32_t format = FaceRead_U32(r);
  if (format < 1 || format > 2) {
    if (!FaceRead_Failed(r)) Console_PrintfNarrow("Face: clip format %u is not known", format);
    return false;
  }
  FaceClip fresh;
  fresh.duration = FaceRead_F32(r);
  const uint32_t t = FaceRead_U32(r);
  // The smallest track is its present word alone, hence 4 bytes each.
  if (!FaceRead_CountFits(r, t, 4)) {
    Console_PrintfNarrow("Face: clip track count %u does not fit the chunk", t);
    return false;
  }
  if (t) {
    fresh.tracks = new (std::nothrow) FaceClipTrack[t];
    if (!fresh.tracks) return false;
    fresh.trackCount = t;
  }
  for (uint32_t i = 0; i < t; ++i)
    if (!FaceRead_Keys(r, &fresh.tracks[i].keyCount, &fresh.tracks[i].keys, "clip track")) return false;
  // Format 1 ends after the tracks; the short circuit keeps it from reading a word that is not
  // there.
  if (format == 2 && FaceRead_U32(r) != 0) {
    fresh.lookTracks = new (std::nothrow) FaceClipLookTrack[kFaceLookTrackCount];
    if (!fresh.lookTracks) return false;
    for (uint32_t i = 0; i < kFaceLookTrackCount; ++i)
      if (!FaceRead_Keys(r, &fresh.lookTracks[i].keyCount, &fresh.lookTracks[i].keys, "look track")) return false;
  }
  if (FaceRead_Failed(r)) return false;
  LoaderTablesScope lock;
  clip->duration = fresh.duration;
  std::swap(clip->tracks, fresh.tracks);
  std::swap(clip->trackCount, fresh.trackCount);
  // Unlike the tracks, which are replaced even by an empty table, look curves already held stay
  // when the new body brings none.
  if (fresh.lookTracks) std::swap(clip->lookTracks, fresh.lookTracks);
  return true;
}

namespace {

class FaceRigChunks : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& h, ChunkReader* s) override {
    // Another chunk version is passed over as handled.
    if (h.Version() != 1) return true;
    uint32_t id = 0;
    ChunkReader_ReadU32(s, &id);
    FaceRig* rig = FaceRig_GetOrCreate(id);
    if (!rig) return false;
    // A body refused for its format or counts still counts as handled; only a failed stream is
    // reported. The record made above then stays registered with its former or default contents.
    if (!FaceRig_Read(rig, s) && FaceRead_Failed(s)) return false;
    return true;
  }
};

class FaceClipChunks : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& h, ChunkReader* s) override {
    if (h.Version() != 1) return true;
    uint32_t id = 0;
    ChunkReader_ReadU32(s, &id);
    FaceClip* clip = FaceClip_GetOrCreate(id);
    if (!clip) return false;
    if (!FaceClip_Read(clip, s) && FaceRead_Failed(s)) return false;
    return true;
  }
};

FaceRigChunks g_faceRigChunks;
FaceClipChunks g_faceClipChunks;

}  // namespace

bool FaceChunks_Install() {
  // Builds both tables before a handler is installed, and so before a chunk can reach them. Both
  // installs are attempted even if the first one fails.
  FaceRigTable();
  FaceClipTable();
  const bool a = ChunkDispatcher_Install(ChunkTag("FACE"), &g_faceRigChunks);
  const bool b = ChunkDispatcher_Install(ChunkTag("FAAN"), &g_faceClipChunks);
  return a && b;
}
