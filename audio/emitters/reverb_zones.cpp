/*
 * Loads the level's reverb zones from their chunk into one shared set and looks up the preset and
 * wet level that hold at a point. The set is created on first use, so lookups and clearing accept
 * that it does not exist yet.
 */
#include "audio/emitters/reverb_zones.h"

#include "app/console.h"
#include "audio/core/sound_system.h"
#include "resources/chunk_body.h"
#include "resources/chunk_dispatcher.h"

namespace {
ReverbZoneSet* g_set = nullptr;
}  // namespace

// A box of 2 by 3 by 4 gives -24 and one of 10 by 10 by 10 gives -1000, so the smaller box ranks
// higher.
float ReverbZone::GetPriority(int32_t box) {
  if (box < 0 || uint32_t(box) >= boxCount) return 0.0f;
  const Aabb& b = boxes[box].box;
  return -((b.maxX - b.minX) * (b.maxY - b.minY) * (b.maxZ - b.minZ));
}

// Version, the region record, the preset id and from version 1 the wet
// level.
bool ReverbZone::Load(ChunkReader* stream) {
  const uint32_t version = ChunkBody_U32(stream);
  if (!ChunkBody_Ok(stream) || !Region::Load(stream)) return false;
  presetId = ChunkBody_U32(stream);
  wet = 1.0f;
  if (version >= 1) wet = ChunkBody_F32(stream);
  return ChunkBody_Ok(stream);
}

ReverbZoneSet* ReverbZones_Set() {
  if (!g_set) g_set = new ReverbZoneSet;
  return g_set;
}

bool ReverbZones_ReadChunk(const ChunkHeader& header, ChunkReader* r) {
  if (header.Version() != 0) return true;
  ReverbZoneSet* set = ReverbZones_Set();
  if (set->Load(r)) {
    if (Sound_Trace()) Console_PrintfNarrow("Sound.Trace: %u reverb zones", set->regionCount);
    return true;
  }
  // A load can fail after some zones were read; clearing leaves the level with none instead of a
  // part of them.
  RegionSet_Clear(set);
  Console_PrintfNarrow("RVBV: reverb zones refused");
  return false;
}

// On false both outputs are left unwritten, so the caller's values stand.
bool ReverbZones_Find(const Vec3& point, uint32_t* presetId, float* wet) {
  if (!g_set || g_set->regionCount == 0) return false;
  Region* region = RegionSet_FindRegion(g_set, point);
  if (!region) return false;
  const ReverbZone* zone = static_cast<ReverbZone*>(region);
  *presetId = zone->presetId;
  *wet = zone->wet;
  return true;
}

void ReverbZones_Clear() {
  if (g_set) RegionSet_Clear(g_set);
}

void ReverbZones_InstallChunk() {
  static ChunkFunctionHandler handler(&ReverbZones_ReadChunk);
  ChunkDispatcher_Install(ChunkTag("RVBV"), &handler);
}
