/*
 * Keeps waves in a hash-keyed registry and fills them either at once from the asset stream or
 * later from a resource file. A deferred load records only the file name's hash and the byte
 * offset; LoadFromFile then finds the name, opens the file, skips to the offset and runs the same
 * parse as a resident load. Unload drops the samples but keeps that place, so the wave can be read
 * again. The names sit in a counted list shared by the waves, and a wave gives up its use when it
 * is destroyed.
 */
#include "audio/device/wave_data.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/console.h"
#include "audio/device/wav_reader.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "resources/file_stream.h"
#include "resources/res_file.h"

namespace {
// The callback turns the registry's untyped pointer back into a WaveData, so the virtual
// destructor runs and frees the samples and the name's use.
ResourceRegistryTable<1024> g_waves([](void* object) { delete static_cast<WaveData*>(object); });

// `users` counts the adds not yet released; the entry goes when it falls to 0.
struct FileName {
  uint32_t hash;
  uint32_t users;
  std::string name;
};
std::vector<FileName> g_fileNames;

// The wmaBuffer points into secondTable, so both are reset together. buffer.data is left as it is:
// ReadInto sets it straight afterwards, and the other caller is the destructor.
void FreeData(WaveData* w) {
  if (w->data) AlignedFree(w->data);
  w->data = nullptr;
  if (w->secondTable) AlignedFree(w->secondTable);
  w->secondTable = nullptr;
  w->wmaBuffer = PlatAudioWmaBuffer();
}

// Parses the header and reads the data into the wave; the format, the
// buffer's size and data and the packet table change only on success.
bool ReadInto(WaveData* w, ChunkReader* stream, uint64_t limit, const char* name) {
  PlatWaveFormat format;
  uint32_t size = 0, packets = 0;
  uint8_t* data = nullptr;
  uint32_t* packetTable = nullptr;
  WavReader r;
  r.stream = stream;
  r.limit = limit;
  r.format = &format;
  r.dataSize = &size;
  r.data = &data;
  r.packetTable = &packetTable;
  r.packetCount = &packets;
  r.name = name;
  // A successful parse alone does not prove that both chunks were present, so the two flags are
  // checked as well.
  const bool ok = WavReader_Parse(&r) && r.formatSeen && r.dataSeen;
  if (!ok) {
    if (data) AlignedFree(data);
    if (packetTable) AlignedFree(packetTable);
    return false;
  }
  // The old samples go only once the new ones are complete, so a reload holds both in memory for a
  // moment.
  FreeData(w);
  w->format = format;
  w->data = data;
  w->buffer.bytes = size;
  w->buffer.data = data;
  w->secondTable = packetTable;
  w->wmaBuffer.packets = packetTable;
  w->wmaBuffer.count = packets;
  return true;
}
}  // namespace

// Each add needs one matching release. Entries are matched by hash alone, and the name stored
// first is kept.
uint32_t SoundFileNames_Add(const char* fileName) {
  const uint32_t hash = NameHash_Compute(fileName ? fileName : "");
  for (FileName& f : g_fileNames) {
    if (f.hash == hash) {
      ++f.users;
      return hash;
    }
  }
  g_fileNames.push_back({hash, 1, fileName ? fileName : ""});
  return hash;
}

// The pointer belongs to the list's string, so it must not be kept across an add or a release,
// which can move or remove the entry.
const char* SoundFileNames_Find(uint32_t hash) {
  for (const FileName& f : g_fileNames)
    if (f.hash == hash) return f.name.c_str();
  return nullptr;
}

void SoundFileNames_Release(uint32_t hash) {
  for (size_t i = 0; i < g_fileNames.size(); ++i) {
    // The count drops only when the hash matches, as the left side is tested first. With two users
    // the first release leaves 1 and the entry stays.
    if (g_fileNames[i].hash == hash && --g_fileNames[i].users == 0) {
      g_fileNames.erase(g_fileNames.begin() + long(i));
      return;
    }
  }
}

WaveData::~WaveData() {
  if (fileNameHash) {
    // A deferred wave waits (at most 2 s) for the job that reads it.
    for (int i = 0; i < 200 && jobPending; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The name is released last, after the wait, because the job looks it up by this hash.
  FreeData(this);
  if (fileNameHash) SoundFileNames_Release(fileNameHash);
}

// A wave without a file hash came with its asset and counts as ready at once. A deferred one needs
// its samples, no load in progress and at least one user.
bool WaveData::IsReady() {
  if (fileNameHash == 0) return true;
  return data != nullptr && !loading && userCount != 0;
}

// Reads the file on the calling thread. If the file cannot be opened or the offset reached,
// `loading` is cleared and the wave keeps whatever data it had.
void WaveData::LoadFromFile() {
  loading = true;
  const char* name = SoundFileNames_Find(fileNameHash);
  const int32_t slot = name ? ResFile_Open(name, false) : -1;
  if (slot < 0) {
    loading = false;
    return;
  }
  const bool there = byteOffset == 0 || ResFile_Skip(slot, byteOffset);
  bool ok = false;
  // The inner block ends the FileStream's life before its slot is closed below.
  if (there) {
    FileStream stream(slot);
    ok = ReadInto(this, &stream, UINT64_MAX, name);
    if (ok) buffer.data = data;
  }
  ResFile_Close(slot, nullptr);
  // A header the reader refused keeps the wave loading: it never becomes
  // ready.
  if (ok || !there) loading = false;
}

// fileNameHash and byteOffset survive, which is what lets LoadFromFile bring the data back. The
// tag test fits loaded data, since the reader accepts no format with tag 0.
void WaveData::Unload() {
  if (format.tag != 0 && data) AlignedFree(data);
  data = nullptr;
  buffer.data = nullptr;
  if (secondTable) AlignedFree(secondTable);
  secondTable = nullptr;
  wmaBuffer = PlatAudioWmaBuffer();
  format = PlatWaveFormat();
}

ResourceRegistry* WaveData_Table() { return &g_waves; }

WaveData* WaveData_Find(uint32_t nameHash) { return static_cast<WaveData*>(ResourceRegistry_Find(&g_waves, nameHash)); }

WaveData* WaveData_FindOrCreate(const char* fileName, bool* alreadyThere) {
  return WaveData_FindOrCreateHash(NameHash_Compute(fileName ? fileName : ""), alreadyThere);
}

WaveData* WaveData_FindOrCreateHash(uint32_t hash, bool* alreadyThere) {
  *alreadyThere = false;
  // An existing wave is inserted again with a null object, which fetches the held pointer through
  // `held`.
  if (ResourceRegistry_Find(&g_waves, hash)) {
    void* held = nullptr;
    ResourceRegistry_Insert(&g_waves, hash, nullptr, &held);  // adds the context's bit
    *alreadyThere = true;
    return static_cast<WaveData*>(held);
  }
  WaveData* wave = new (std::nothrow) WaveData;
  if (!wave) return nullptr;
  if (ResourceRegistry_Insert(&g_waves, hash, wave) != kResourceInserted) {
    delete wave;
    return nullptr;
  }
  return wave;
}

// After true, `wave` may already be destroyed in favour of the one held, so look it up again
// before using it. After false the caller still owns it.
bool WaveData_Register(uint32_t nameHash, WaveData* wave) {
  void* held = nullptr;
  switch (ResourceRegistry_Insert(&g_waves, nameHash, wave, &held)) {
    case kResourceInserted:
      return true;
    case kResourceDuplicate:
      // Registering the same object twice is harmless: it is the one held and must not be deleted.
      if (held != wave) delete wave;
      return true;
    default:
      return false;
  }
}

bool WaveData_Load(WaveData* wave, ChunkReader* stream, uint32_t assetBytes, uint32_t assetFlags) {
  const uint64_t start = stream->Tell();
  const uint64_t end = start + assetBytes;
  bool ok = true;
  if (assetFlags & kWaveAssetDeferred) {
    const int32_t slot = stream->GetFileIndex();
    const char* file = slot >= 0 ? ResFile_Name(slot) : nullptr;
    if (!file || !*file) {
      // Only a resource file can be read again later.
      Console_PrintfNarrow("Audio: a deferred wave outside a resource file; refused");
      ok = false;
    } else {
      // Loading the same wave again keeps its first use of the name, so the single release in the
      // destructor still balances.
      if (!wave->fileNameHash) wave->fileNameHash = SoundFileNames_Add(file);
      wave->byteOffset = uint32_t(start);
    }
  } else {
    // Messages name the resource file the asset sits in.
    const int32_t slot = stream->GetFileIndex();
    const char* file = slot >= 0 ? ResFile_Name(slot) : nullptr;
    ok = ReadInto(wave, stream, end, file && *file ? file : "a resident asset");
    if (ok) wave->buffer.data = wave->data;
  }
  wave->buffer.flags = kPlatAudioEndOfStream;
  if (assetFlags & kWaveAssetLooping) wave->buffer.loopCount = kPlatAudioLoopInfinite;
  // The stream stands at the asset's end whatever the parse left.
  const uint64_t at = stream->Tell();
  // The difference is at most assetBytes, so it fits 32 bits. For a deferred wave this skips the
  // whole asset, as nothing was read.
  if (at < end) stream->Skip(uint32_t(end - at));
  return ok;
}

// These wrappers accept null: it is never ready, and loading or unloading it does nothing.
bool WaveData_IsReady(WaveData* wave) { return wave && wave->IsReady(); }
void WaveData_LoadFromFile(WaveData* wave) {
  if (wave) wave->LoadFromFile();
}
void WaveData_Unload(WaveData* wave) {
  if (wave) wave->Unload();
}
void WaveData_ClearTable() { ResourceRegistry_Clear(&g_waves); }
