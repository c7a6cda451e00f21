/*
 * Reads a level's sound zones, streamed sound entries, texture animations, one level value and the
 * weather. The readers follow the version in the chunk header and read or skip fields in stored
 * order, because one missed field shifts everything after it. Counts are held against the bytes
 * left before arrays are sized from them. Sound zones, animations and weather zones are built
 * aside and handed over once read, while streamed sounds are registered one by one. The handlers
 * must be installed before the dispatcher can route these tags here.
 */
#include "resources/level/level_chunks.h"

#include <cstring>
#include <new>
#include <vector>

#include "foundation/graphics/texture_anim.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/curve.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_util.h"
#include "resources/chunk_body.h"
#include "resources/dispatch_internal.h"
#include "resources/res_file.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_sound_data.h"
#include "resources/services/render_service.h"
#include "resources/services/texture_service.h"

namespace {

// The zone array is allocated with its count in front (16 bytes, so the
// zones stay aligned).
constexpr uint32_t kZoneArrayHeader = 16;
// Bytes every zone of every version takes at least: word A, two boxes and
// the dropped string.
constexpr uint32_t kZoneMinBytes = 4 + 48 + 4;

SoundZone* g_zones = nullptr;
uint32_t g_zoneCount = 0;
SoundZoneSettings g_zoneSettings;
uint32_t g_zoneTreeRoot[6] = {};
uint8_t* g_zoneTreeNodes = nullptr;

uint32_t g_wpsgValue = 0;
WeatherSettings g_weather;

uint32_t LevelStringHash(ChunkReader* r, uint32_t bytes) {
  char name[2048];
  ChunkReader_ReadString(r, name, bytes < sizeof name ? bytes : sizeof name);
  return NameHash_Compute(name);
}

// Reinterprets the stored bits without a numeric conversion: 0x40000000 gives 2.0.
float LevelBits(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

void SoundZoneDestroy(SoundZone* z) {
  if (z->volume) VolumeService_Get()->Destroy(z->volume);
  // Cleared so that a second call does not hand the same volume back twice.
  z->volume = nullptr;
}

void SoundZoneTreeClear() {
  Heap_Free(g_zoneTreeNodes);
  g_zoneTreeNodes = nullptr;
  std::memset(g_zoneTreeRoot, 0, sizeof g_zoneTreeRoot);
}

// Returns the first zone, 16 bytes into the block, so the result must be released through
// SoundZone_Delete with flag 2 and not passed to Heap_Free. The size is computed in 64 bits so
// that a large count cannot wrap it. The zones are constructed in place because the block is raw
// memory.
SoundZone* SoundZoneArrayNew(uint32_t count) {
  uint8_t* block = static_cast<uint8_t*>(Heap_Alloc(kZoneArrayHeader + uint64_t(count) * sizeof(SoundZone)));
  if (!block) return nullptr;
  std::memcpy(block, &count, 4);
  SoundZone* zones = reinterpret_cast<SoundZone*>(block + kZoneArrayHeader);
  for (uint32_t i = 0; i < count; ++i) new (&zones[i]) SoundZone();
  return zones;
}

bool SoundZoneRead(SoundZone* z, ChunkReader* r, uint32_t v) {
  *z = SoundZone();  // the zone's reset
  if (v == 0) ChunkBody_Skip(r, 4);
  z->wordA = ChunkBody_U32(r);
  ChunkReader_ReadWords6(r, z->box1);
  ChunkReader_ReadWords6(r, z->box2);
  if (v > 1)
    for (float& p : z->params) p = ChunkBody_F32(r);
  if (v > 3) z->wordF = ChunkBody_U32(r);
  if (v > 4) ChunkBody_Skip(r, 4);
  z->nameHash = v > 12 ? ChunkBody_U32(r) : LevelStringHash(r, 256);
  if (v > 5) {
    z->flags = ChunkBody_U32(r);
    z->zoneId = ChunkBody_U32(r);
    z->entityGuid = ChunkBody_U32(r);
  } else {
    z->flags = 1;
    // Versions below 6 store no id, so each zone takes the next number. The counter lives in the
    // settings and carries on over later chunks until one above version 5 overwrites it.
    z->zoneId = ++g_zoneSettings.zoneIdCounter;
    z->entityGuid = kEntityGuidNone;
  }
  if (v > 6) {
    z->distances[0] = ChunkBody_F32(r);
    z->distances[1] = ChunkBody_F32(r);
    for (float& c : z->centre) c = ChunkBody_F32(r);
  } else {
    // box2 holds its bounds in pairs, one pair per axis, as raw bits: bounds of 2.0 and 6.0 give a
    // centre of 4.0.
    for (int i = 0; i < 3; ++i) z->centre[i] = (LevelBits(z->box2[2 * i]) + LevelBits(z->box2[2 * i + 1])) * 0.5f;
  }
  if (v > 8) z->wordG = ChunkBody_U32(r);
  if (v > 9) ChunkBody_Skip(r, 8);
  if (v > 10) {
    z->wordH = ChunkBody_U32(r);
    z->moreDistances[0] = ChunkBody_F32(r);
    z->moreDistances[1] = ChunkBody_F32(r);
  } else {
    // Up to version 10 this value is bit 1 of flags, so it is copied out before the bit is
    // cleared: flags 3 becomes wordH 1 and flags 1.
    z->wordH = (z->flags >> 1) & 1u;
    z->flags &= ~2u;
  }
  ChunkReader_SkipString(r);
  if (z->flags & 4u) {
    // Volumes are in the entity framework's format.
    z->volume = VolumeService_Get()->Load(r);
    if (!z->volume) return false;
  }
  if (v > 13) ChunkReader_SkipNamedBlock(r);
  return ChunkBody_Ok(r);
}

}  // namespace

// ---- sound zones -------------------------------------------------------------------

SoundZone* SoundZones_Get() { return g_zones; }
uint32_t SoundZones_Count() { return g_zoneCount; }
SoundZoneSettings* SoundZones_Settings() { return &g_zoneSettings; }
const uint32_t* SoundZones_TreeRoot() { return g_zoneTreeRoot; }
const uint8_t* SoundZones_TreeNodes() { return g_zoneTreeNodes; }

// Bit 1 of flags means that zone is the first of an array from SoundZoneArrayNew: the count is
// read from in front of it and the whole block is freed. Bit 0 alone deletes a single zone made
// with new. With neither bit only the volume is released.
void SoundZone_Delete(SoundZone* zone, uint32_t flags) {
  if (!zone) return;
  if (flags & 2u) {
    uint8_t* block = reinterpret_cast<uint8_t*>(zone) - kZoneArrayHeader;
    uint32_t count = 0;
    std::memcpy(&count, block, 4);
    for (uint32_t i = 0; i < count; ++i) {
      SoundZoneDestroy(&zone[i]);
      zone[i].~SoundZone();
    }
    Heap_Free(block);
    return;
  }
  SoundZoneDestroy(zone);
  if (flags & 1u) delete zone;
}

// Must run before another set of zones can load, since SoundZones_ReadChunk refuses a chunk while
// g_zones is set.
void SoundZones_Clear() {
  SoundZone_Delete(g_zones, 2);
  g_zones = nullptr;
  g_zoneCount = 0;
  SoundZoneTreeClear();
}

bool SoundZones_ReadChunk(const ChunkHeader& header, ChunkReader* r) {
  SoundZoneTreeClear();
  if (g_zones) return false;
  const uint32_t v = header.Version();
  SoundZoneSettings& s = g_zoneSettings;
  if (v > 5) s.zoneIdCounter = ChunkBody_U32(r);
  if (v > 4 && ChunkBody_U32(r) != 1) {
    Dispatch_Report(r, "SBSN", "zone set count other than 1; refused");
    return false;
  }
  s.setMask = v >= 8 ? ChunkBody_U32(r) : 1;
  s.valueP = ChunkBody_U32(r);
  s.nameHashQ = v > 12 ? ChunkBody_U32(r) : LevelStringHash(r, 256);
  if (v > 3) s.valueR = ChunkBody_U32(r);
  s.valueS = v > 2 ? header.Extra(1) : 0;
  // The count sits in the chunk header, not in the body. When it is 0 only the settings are taken.
  const uint32_t n = header.Extra(0);
  if (n == 0) return ChunkBody_Ok(r);
  // The zone count comes from the header: its zones and tree must fit.
  if (!ChunkBody_CountFits(r, n, kZoneMinBytes + 12, "zone count larger than the chunk; refused")) return false;
  SoundZone* zones = SoundZoneArrayNew(n);
  if (!zones) return false;
  for (uint32_t i = 0; i < n; ++i) {
    if (!SoundZoneRead(&zones[i], r, v)) {
      SoundZone_Delete(zones, 2);
      return false;
    }
  }
  ChunkReader_ReadWords6(r, g_zoneTreeRoot);
  // n zones come with n - 1 nodes of 12 bytes: 5 zones need 48. A single zone has none; the
  // one-byte allocation below then keeps the pointer non-null, so that null still means failure.
  const uint64_t nodeBytes = uint64_t(n - 1) * 12;
  if (!ChunkBody_CountFits(r, nodeBytes, 1, "zone tree larger than the chunk; refused")) {
    SoundZone_Delete(zones, 2);
    return false;
  }
  g_zoneTreeNodes = static_cast<uint8_t*>(Heap_Alloc(nodeBytes ? nodeBytes : 1));
  if (!g_zoneTreeNodes || (nodeBytes && !ChunkReader_ReadChecked(r, g_zoneTreeNodes, uint32_t(nodeBytes)))) {
    SoundZone_Delete(zones, 2);
    SoundZoneTreeClear();
    return false;
  }
  // Set only now: the failures above delete the local array, so g_zones never points at a
  // half-read set.
  g_zones = zones;
  g_zoneCount = n;
  return true;
}

void SoundZones_WriteState(ChunkWriter* w) {
  if (!g_zones || g_zoneCount == 0) return;
  ChunkWriter_BeginChunk(w, ChunkTag("SBIG"), 0, 0);
  ChunkWriter_WriteU32(w, g_zoneCount);
  for (uint32_t i = 0; i < g_zoneCount; ++i) ChunkWriter_WriteU32(w, g_zones[i].state);
  ChunkWriter_EndChunk(w);
}

// ---- streamed sounds ------------------------------------------------------------------

bool SoundStreams_CompanionName(const char* path, char* out, uint32_t outSize) {
  // The first dot of the file's own name: a dot in a folder name is no
  // extension.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  const char* dot = std::strchr(name, '.');
  if (!dot) return false;
  // keep counts up to and including the first dot, and the 4 bytes after it are "ovx" with its
  // terminator. "Town.en.pc" keeps 5 bytes, becomes "Town.ovx" and needs an outSize of 9.
  const uint64_t keep = uint64_t(dot - path) + 1;
  if (keep + 4 > outSize) return false;
  std::memcpy(out, path, keep);
  std::memcpy(out + keep, "ovx", 4);
  return true;
}

// Version 0 puts a sound's data straight after its entry. Later versions store an offset, with the
// data after the last entry unless a companion file is named. Entries are registered as they are
// read, so a failure further on leaves the earlier ones in place.
bool SoundStreams_ReadChunk(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t v = header.Version();
  if (v > 2) return false;
  uint32_t count = 0;
  if (!ChunkBody_ReadCount(r, 9, &count, "stream count larger than the chunk; refused")) return false;
  const bool companion = v >= 2 && ChunkBody_U8(r) != 0;
  char file[256] = {};
  const int32_t slot = r->GetFileIndex();
  if (slot >= 0) String_CopyN(file, ResFile_Name(slot), sizeof file);
  if (companion) {
    char other[256];
    if (SoundStreams_CompanionName(file, other, sizeof other)) String_CopyN(file, other, sizeof file);
  }
  AudioSoundData* audio = AudioSoundData_Get();
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    char name[256];
    ChunkReader_ReadString(r, name, sizeof name);
    const bool loop = ChunkBody_U8(r) != 0;
    const uint32_t size = ChunkBody_U32(r);
    uint32_t offset;
    if (v == 0) {
      // Taken before the skip, while the stream stands on the first data byte.
      offset = r->Tell();
      if (!ChunkBody_Skip(r, size)) return false;
    } else {
      offset = ChunkBody_U32(r);
      total += size;
    }
    if (!ChunkBody_Ok(r)) return false;
    if (size != 0) audio->RegisterSoundStream(name, file, offset, loop);
  }
  // Steps over the data behind the entry list in one go. total is 64 bits wide so that the sum of
  // the sizes cannot wrap.
  if (v >= 1 && !companion && !ChunkBody_Skip(r, total)) return false;
  return ChunkBody_Ok(r);
}

// ---- texture animations ----------------------------------------------------------------

bool TextureAnim_ReadChunk(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t v = header.Version();
  char name[128] = {};
  ChunkReader_ReadString(r, name, sizeof name);
  if (TextureAnim_Find(NameHash_Compute(name))) return true;  // kept; the rest is skipped
  if (v > 2) ChunkReader_SkipString(r);
  uint32_t count = 0;
  if (!ChunkBody_ReadCount(r, 12, &count, "sequence count larger than the chunk; refused")) return false;
  struct ReadSequence {
    float duration;
    uint8_t flags;
    std::vector<TextureAnimFrame> frames;
  };
  // The whole chunk is read into temporaries first, so a truncated one returns before an animation
  // is created under the name.
  std::vector<ReadSequence> sequences(count);
  const uint32_t frameBytes = v == 0 ? 12 : 20;
  for (ReadSequence& s : sequences) {
    s.duration = ChunkBody_F32(r);
    s.flags = uint8_t(ChunkBody_U32(r));
    uint32_t k = 0;
    if (!ChunkBody_ReadCount(r, frameBytes, &k, "frame count larger than the chunk; refused")) return false;
    s.frames.resize(k);
    for (TextureAnimFrame& fr : s.frames) {
      fr.u = ChunkBody_F32(r);
      fr.v = ChunkBody_F32(r);
      fr.start = ChunkBody_F32(r);
      // Version 1 stores both words, 12 + 8 = 20 bytes a frame, so they must be read to stay in
      // step although they are zeroed below.
      fr.flags = v >= 1 ? ChunkBody_U32(r) : 0;
      fr.flagMask = v >= 1 ? ChunkBody_U32(r) : 0;
      // Frame flags are kept from version 2 on.
      if (v < 2) fr.flags = fr.flagMask = 0;
    }
  }
  if (!ChunkBody_Ok(r)) return false;
  TextureAnim* anim = nullptr;
  TextureAnim_FindOrCreate(name, &anim);
  if (!anim || !TextureAnim_AllocSequences(anim, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    TextureAnimSequence& out = anim->sequences[i];
    out.duration = sequences[i].duration;
    out.flags = sequences[i].flags;
    const int32_t k = int32_t(sequences[i].frames.size());
    if (k && !TextureAnimSequence_AllocFrames(&out, k)) return false;
    for (int32_t f = 0; f < k; ++f) out.frames[f] = sequences[i].frames[f];
  }
  TextureAnim_ResetCache();
  return true;
}

// ---- the level value and the weather -------------------------------------------------------

uint32_t Wpsg_LevelValue() { return g_wpsgValue; }

// Keeps one word and steps over the rest. The body is 29 bytes in versions 1 and 2 (1 + 4 + 4 +
// 20) and 30 in versions 0 and 3, which start with one more byte. The value is stored only after
// the whole read succeeded, so a short chunk leaves the previous one.
bool WpsgChunk_Read(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t v = header.Version();
  if (v > 3) return false;
  if (v == 0 || v == 3) ChunkBody_U8(r);
  ChunkBody_U8(r);
  ChunkBody_U32(r);
  const uint32_t value = ChunkBody_U32(r);
  ChunkBody_Skip(r, 20);
  if (!ChunkBody_Ok(r)) return false;
  g_wpsgValue = value;
  return true;
}

WeatherSettings* Weather_Settings() { return &g_weather; }

// Drops the curves and zones but leaves values and setMask as they are. It takes no lock, so the
// caller must keep the frame from using them meanwhile.
void Weather_Clear() {
  for (Curve*& c : g_weather.curves) {
    if (c) Curve_Delete(c);
    c = nullptr;
  }
  delete[] g_weather.zones;
  g_weather.zones = nullptr;
  g_weather.zoneCount = 0;
}

bool Weather_ReadChunk(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t v = header.Version();
  WeatherSettings& w = g_weather;
  // The frame uses the sets and the zones they are made of: the loader
  // thread releases and replaces them under the render mutex, which the
  // frame holds while it uses them.
  RenderService* render = RenderService_Get();
  render->RenderMutex_Lock();
  for (Curve*& c : w.curves) {
    if (c) Curve_Delete(c);
    c = nullptr;
  }
  render->ResetEnvironmentSets();
  render->RenderMutex_Unlock();
  if (v < 10) {
    // Versions below 10 start with six words. In versions 4 to 9 the first counts 36-byte records
    // to step over, so 3 means 108 bytes.
    uint32_t words[6] = {};
    ChunkReader_ReadWords6(r, words);
    if (words[0] != 0 && v >= 4 && v <= 9 && !ChunkBody_Skip(r, uint64_t(words[0]) * 36)) return false;
  }
  for (uint32_t i = 1; i <= 7; ++i) w.values[i] = ChunkBody_U32(r);
  if (v >= 8 && v <= 16) ChunkBody_Skip(r, 8);
  w.values[8] = ChunkBody_U32(r);
  w.values[9] = ChunkBody_U32(r);
  if (v >= 11 && v <= 13) ChunkBody_Skip(r, 12);
  if (v < 17) {
    if (v >= 13) {
      uint32_t m = 0;
      if (!ChunkBody_ReadCount(r, 4, &m, "value count larger than the chunk; refused")) return false;
      for (uint32_t i = 0; i < m; ++i) {
        const uint32_t word = ChunkBody_U32(r);
        if (i == 0) w.values[10] = word;
      }
    }
    w.setMask |= 1u;
    if (v >= 11 && v <= 13) ChunkBody_Skip(r, 1);
  }
  if (v >= 12 && v <= 16) {
    uint32_t m = 0;
    if (!ChunkBody_ReadCount(r, 4, &m, "value count larger than the chunk; refused")) return false;
    // Picks the fifth word, or the last of a shorter list: m = 3 keeps index 2, m = 9 keeps index
    // 4. With m = 0 the subtraction wraps, but the loop does not run, so values[11] and its mask
    // bit stay untouched.
    const uint32_t keep = m < 5 ? m - 1 : 4;
    for (uint32_t i = 0; i < m; ++i) {
      const uint32_t word = ChunkBody_U32(r);
      if (i == keep) {
        w.values[11] = word;
        w.setMask |= 2u;
      }
    }
  }
  // Version 16 has both the value lists above and the zones; from version 17 on only the zones
  // follow.
  if (v > 15) {
    uint32_t z = 0;
    if (!ChunkBody_ReadCount(r, 64, &z, "environment zone count larger than the chunk; refused")) return false;
    if (z == 0) {
      render->RenderMutex_Lock();
      render->ApplyDefaultEnvironmentSet();
      render->RenderMutex_Unlock();
    } else {
      // Filled without the lock, so the frame waits only for the swap below. When the read fails
      // the new array is deleted and the one in use stays.
      WeatherZone* zones = new WeatherZone[z];
      TextureStreamingService* textures = TextureStreamingService_Get();
      for (uint32_t i = 0; i < z; ++i) {
        zones[i].nameHash = LevelStringHash(r, 256);
        for (uint32_t& p : zones[i].params) p = ChunkBody_U32(r);
        char texture[256];
        ChunkReader_ReadString(r, texture, sizeof texture);
        // An empty name means no texture, -1. Other names are looked up but not added, so a
        // texture has to be in the streaming table already to be found.
        zones[i].textureSlot = texture[0] ? textures->FindSlot(NameHash_ComputeNoExtension(texture)) : -1;
      }
      if (!ChunkBody_Ok(r)) {
        delete[] zones;
        return false;
      }
      render->RenderMutex_Lock();
      delete[] w.zones;
      w.zones = zones;
      w.zoneCount = z;
      render->RenderMutex_Unlock();
    }
  }
  return ChunkBody_Ok(r);
}

// The handlers are function-local statics because the dispatcher is given their addresses: they
// must outlive this call, and a repeated call installs the same objects again.
void LevelChunks_InstallChunkHandlers() {
  static ChunkFunctionHandler zones(&SoundZones_ReadChunk);
  static ChunkFunctionHandler streams(&SoundStreams_ReadChunk);
  static ChunkFunctionHandler anims(&TextureAnim_ReadChunk);
  static ChunkFunctionHandler wpsg(&WpsgChunk_Read);
  static ChunkFunctionHandler weather(&Weather_ReadChunk);
  ChunkDispatcher_Install(ChunkTag("SBSN"), &zones);
  ChunkDispatcher_Install(ChunkTag("ASTS"), &streams);
  ChunkDispatcher_Install(ChunkTag("TXAN"), &anims);
  ChunkDispatcher_Install(ChunkTag("WPSG"), &wpsg);
  ChunkDispatcher_Install(ChunkTag("WTHR"), &weather);
}
