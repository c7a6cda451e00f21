/*
 * Loads distance limits for each waypoint and tells whether two waypoints lie too far apart for
 * them. Reading checks the entry count against the global waypoint table, then sizes the block
 * through Prepare and fills it, so the waypoints must be published first. The range test measures
 * between two ahead points and looks up one limit at each end.
 */
#include "foundation/navigation/waypoint_dir_table.h"

#include <cmath>
#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"

WaypointDirTable::~WaypointDirTable() { WaypointDirTable_Free(this); }

bool WaypointDirTable::Prepare() {
  // Freeing first means a failed allocation leaves an empty, unloaded table. With zero waypoints
  // data stays null, yet the table counts as loaded.
  WaypointDirTable_Free(this);
  uint32_t n = WaypointTable_Get()->count;
  if (n) {
    data = static_cast<uint8_t*>(Heap_AllocArray(16, n));
    if (!data) return false;
    std::memset(data, 0, 16ull * n);
  }
  nodeCount = n;
  loaded = true;
  return true;
}

void WaypointDirTable_Free(WaypointDirTable* t) {
  Heap_Free(t->data);
  t->data = nullptr;
  t->nodeCount = 0;
  t->loaded = false;
}

bool WaypointDirTable_Read(WaypointDirTable* t, ChunkReader* r) {
  uint32_t word = 0, count = 0;
  bool present = false;
  ChunkReader_ReadU32(r, &word);
  ChunkReader_ReadBool(r, &present);
  // An absent table is a success unless the reader failed, and whatever the table held before is
  // kept.
  if (!present) return r->state != kChunkFailed;
  ChunkReader_ReadU32(r, &count);
  uint64_t bytes = 16ull * count;
  if (count != WaypointTable_Get()->count || bytes > ChunkReader_BytesAvailable(r)) {
    Log_Printf("Chunk \"NAV1\": direction table of %u entries for %u waypoints refused\n", count,
               WaypointTable_Get()->count);
    WaypointDirTable_Free(t);
    return false;
  }
  if (!t->Prepare()) return false;
  if (bytes && !ChunkReader_ReadChecked(r, t->data, uint32_t(bytes))) {
    WaypointDirTable_Free(t);
    return false;
  }
  return true;
}

uint8_t WaypointDirTable_Limit(const WaypointDirTable* t, uint32_t i, uint32_t octant) {
  if (!t->data || i >= t->nodeCount) return 0;
  // Waypoint 3, octant 2 reads byte 16 * 3 + 8 + 2 = 58.
  return t->data[16ull * i + 8 + (octant & 7)];
}

Vec3 Waypoint_AheadPoint(uint32_t index) {
  const WaypointTable* t = WaypointTable_Get();
  if (index >= t->count) return Vec3{0.0f, 0.0f, 0.0f};
  const Waypoint* w = &t->waypoints[index];
  Vec3 out;
  if (WaypointPositionOverrideFn fn = Waypoint_PositionOverride()) return *fn(&out, w);
  return Vec3_Add(Waypoint_Position(*w), Waypoint_Normal(w->normalIndex));
}

bool WaypointDirTable_OutOfRange(const WaypointDirTable* t, uint32_t a, uint32_t b) {
  if (!t || !t->loaded || a == b) return false;
  uint32_t n = WaypointTable_Get()->count;
  if (a >= n || b >= n || a >= t->nodeCount || b >= t->nodeCount) return false;
  Vec3 d = Vec3_Sub(Waypoint_AheadPoint(b), Waypoint_AheadPoint(a));
  float length = Vec3_Normalize(&d);
  // Rounds to whole metres to match the byte limits: 7.4 gives 7, 7.5 gives 8, and 300 is capped
  // at 255.
  float rounded = std::floor(length + 0.5f);
  // A NaN length (waypoints read from a file) counts as beyond every limit.
  uint32_t distance = rounded >= 1.0f ? (rounded > 254.0f ? 255u : uint32_t(rounded)) : (rounded < 1.0f ? 0u : 255u);
  uint32_t o = Vec3_Octant(d);
  // Both ends must allow the distance; b is asked about the octant that points back to a.
  return !(distance <= WaypointDirTable_Limit(t, a, o) && distance <= WaypointDirTable_Limit(t, b, Vec3_OppositeOctant(o)));
}

bool Waypoint_Covers(const Waypoint* w, const Vec3& point) {
  Vec3 d = Vec3_Sub(point, Waypoint_Position(*w));
  // The radius is stored in hundredths: 250 becomes 2.5.
  float r = float(w->radius) * 0.01f;
  if (Vec3_LengthSq(d) > r * r) return false;
  return Vec3_Dot(d, Waypoint_Normal(w->normalIndex)) > -0.0871557f;
}
