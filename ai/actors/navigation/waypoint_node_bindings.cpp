/*
 * Maps a waypoint index to the GUIDs of the nodes that sit on it, in one process-wide hash table
 * of heap records. The table is filled either from a stream or by matching the entity service's
 * nodes against the excluded waypoints; the second way also writes the waypoint back to each
 * matched node. Records are keyed by waypoint index, so when waypoints are renumbered the table
 * has to be re-keyed with the same permutation. Rebuilding empties the table first, while reading
 * adds to what is already there.
 */
#include "ai/actors/navigation/waypoint_node_bindings.h"

#include <cstring>

#include "animation/services/engine_entity_service.h"
#include "foundation/containers/hash_table.h"
#include "foundation/math/quat.h"
#include "foundation/memory/heap.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"

namespace {

constexpr uint32_t kBindingBuckets = 64;
constexpr uint32_t kMaxNodesPerWaypoint = 128;
constexpr float kUpAxisMinDot = 0.9659258f;  // cos 15 degrees

// The table holds record pointers (8-byte values); the records are freed by
// Clear, so that Reorder can move them to new keys.
struct BindingTable {
  // Each key must equal the `waypoint` field of its record, because Clear's fallback path removes
  // entries by that field.
  HashTable table;
  BindingTable() { HashTable_Init(&table, kBindingBuckets); }
  ~BindingTable() {
    WaypointNodeBindings_Clear();
    HashTable_Destroy(&table);
  }
};

BindingTable& BindingTableGet() {
  static BindingTable bindings;
  return bindings;
}

// A count of 0 gives a valid record with null `guids`; a null return means only that memory ran
// out.
WaypointNodeBinding* BindingNewRecord(uint16_t waypoint, uint16_t count) {
  WaypointNodeBinding* r = static_cast<WaypointNodeBinding*>(Heap_Alloc(sizeof(WaypointNodeBinding)));
  if (!r) return nullptr;
  r->waypoint = waypoint;
  r->count = count;
  r->guids = count ? static_cast<uint32_t*>(Heap_AllocArray(4, count)) : nullptr;
  if (count && !r->guids) {
    Heap_Free(r);
    return nullptr;
  }
  return r;
}

void BindingFreeRecord(WaypointNodeBinding* r) {
  if (!r) return;
  Heap_Free(r->guids);
  Heap_Free(r);
}

// Waypoint indices are not GUIDs: every key, 999 too, is tested for a
// duplicate. A refused record belongs to nobody and is freed.
bool BindingInsert(WaypointNodeBinding* r) {
  HashTable& t = BindingTableGet().table;
  // An insert that returns bucketCount was refused because the key exists, so the earlier record
  // stays. Either way the caller gives up ownership of `r`.
  if (HashTable_Insert(&t, r->waypoint, r) != t.bucketCount) return true;
  BindingFreeRecord(r);
  return false;
}

WaypointNodeBinding* BindingLookup(uint32_t waypoint) {
  return static_cast<WaypointNodeBinding*>(HashTable_FindValue(&BindingTableGet().table, waypoint));
}

struct BindingCollected {
  WaypointNodeBinding** records;
  uint32_t count;
};

void BindingCollect(uint32_t, void* value, void* context) {
  BindingCollected* c = static_cast<BindingCollected*>(context);
  // ForEach passes the address of the stored value, hence the extra dereference. There is no
  // bounds check: the array must have room for entryCount pointers.
  c->records[c->count++] = *static_cast<WaypointNodeBinding**>(value);
}

}  // namespace

// Returns true with a count of 0 for a waypoint recorded without nodes. On false the outputs are
// untouched. The array still belongs to the record, so it must not be kept across a Clear, Read or
// Rebuild.
bool WaypointNodeBindings_Find(uint32_t waypoint, const uint32_t** guids, uint32_t* count) {
  const WaypointNodeBinding* r = BindingLookup(waypoint);
  if (!r) return false;
  *guids = r->guids;
  *count = r->count;
  return true;
}

uint32_t WaypointNodeBindings_Count() { return uint32_t(BindingTableGet().table.entryCount); }

bool WaypointNodeBindings_Read(ChunkReader* stream) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(stream, &version, 4)) return false;
  if (version != 1) {
    Log_Printf("waypoint node bindings: version %u is not read\n", version);
    return false;
  }
  // Dividing the bytes left, instead of multiplying the record count, keeps a huge count from
  // wrapping past the test.
  uint32_t records = 0;
  if (!ChunkReader_ReadChecked(stream, &records, 4)) return false;
  // Each record takes at least its four header bytes.
  if (records > ChunkReader_BytesAvailable(stream) / 4) {
    Log_Printf("waypoint node bindings: %u records in %u bytes\n", records,
               unsigned(ChunkReader_BytesAvailable(stream)));
    return false;
  }
  for (uint32_t i = 0; i < records; ++i) {
    uint16_t waypoint = 0, count = 0;
    if (!ChunkReader_ReadChecked(stream, &waypoint, 2) || !ChunkReader_ReadChecked(stream, &count, 2)) return false;
    // Tested before allocating: with 10 bytes left, 10 / 4 = 2, so a count of 3 is refused.
    if (count > ChunkReader_BytesAvailable(stream) / 4) {
      Log_Printf("waypoint node bindings: %u nodes in %u bytes\n", count,
                 unsigned(ChunkReader_BytesAvailable(stream)));
      return false;
    }
    WaypointNodeBinding* r = BindingNewRecord(waypoint, count);
    if (!r) return false;
    if (count && !ChunkReader_ReadChecked(stream, r->guids, 4u * count)) {
      BindingFreeRecord(r);
      return false;
    }
    // A repeated waypoint is dropped and reading goes on. Records inserted before a later failure
    // stay in the table.
    BindingInsert(r);
  }
  return true;
}

void WaypointNodeBindings_Clear() {
  HashTable& t = BindingTableGet().table;
  const uint32_t n = uint32_t(t.entryCount);
  if (n == 0) return;
  WaypointNodeBinding** records = static_cast<WaypointNodeBinding**>(Heap_AllocArray(sizeof(void*), n));
  if (records) {
    BindingCollected c{records, 0};
    HashTable_ForEach(&t, &BindingCollect, &c);
    for (uint32_t i = 0; i < c.count; ++i) BindingFreeRecord(records[i]);
    Heap_Free(records);
  } else {
    // No room for the list: free them one key at a time.
    while (t.entryCount > 0) {
      WaypointNodeBinding* first = nullptr;
      for (uint32_t b = 0; b < t.bucketCount && !first; ++b)
        if (t.buckets[b]) first = *static_cast<WaypointNodeBinding**>(HashTableNode_Value(t.buckets[b]));
      if (!first) break;
      // The key is read from the record, so removal has to come before the free.
      HashTable_RemoveKey(&t, first->waypoint);
      BindingFreeRecord(first);
    }
  }
  // After the bulk path the table still holds pointers to freed records; nothing may look them up
  // before this.
  HashTable_Clear(&t);
}

// `positions` maps old index to new. All records are taken out before any goes back, since
// re-keying in place would collide: with 3 and 5 swapped, record 3 would meet the old 5. Without
// memory for the list, the old keys stay.
void WaypointNodeBindings_Reorder(const uint32_t* positions, uint32_t count) {
  HashTable& t = BindingTableGet().table;
  const uint32_t n = uint32_t(t.entryCount);
  if (n == 0 || !positions) return;
  WaypointNodeBinding** records = static_cast<WaypointNodeBinding**>(Heap_AllocArray(sizeof(void*), n));
  if (!records) {
    Log_Printf("waypoint node bindings: no memory to reorder %u records\n", n);
    return;
  }
  BindingCollected c{records, 0};
  HashTable_ForEach(&t, &BindingCollect, &c);
  HashTable_Clear(&t);
  for (uint32_t i = 0; i < c.count; ++i) {
    WaypointNodeBinding* r = records[i];
    // Indices at or beyond `count` keep their key.
    if (r->waypoint < count) r->waypoint = uint16_t(positions[r->waypoint]);
    if (!BindingInsert(r)) Log_Printf("waypoint node bindings: record of waypoint %u lost\n", r->waypoint);
  }
  Heap_Free(records);
}

void WaypointNodeBindings_Rebuild() {
  WaypointNodeBindings_Clear();
  EngineEntityService* entities = EngineEntityService_Get();
  const uint32_t nodes = entities->GS2Node_Count();
  // Unbinds every node first, so nodes that match nothing below end up with kWaypointNone.
  for (uint32_t i = 0; i < nodes; ++i) entities->GS2Node_SetBoundWaypoint(i, kWaypointNone);
  const WaypointTable* table = WaypointTable_Get();
  uint32_t found[kMaxNodesPerWaypoint];
  uint32_t foundIndex[kMaxNodesPerWaypoint];
  for (uint32_t w = 0; table->waypoints && w < table->count; ++w) {
    const Waypoint& wp = table->waypoints[w];
    if (!(wp.flags & kWaypointFlagExcluded)) continue;
    const Vec3 at = Waypoint_Position(wp);
    const Vec3 normal = Waypoint_Normal(wp.normalIndex);
    uint32_t n = 0;
    for (uint32_t i = 0; i < nodes && n < kMaxNodesPerWaypoint; ++i) {
      uint32_t guid = 0, packed = 0;
      Vec3 position{};
      if (!entities->GS2Node_Get(i, &guid, &position, &packed)) continue;
      // 1e-6 is a squared distance, so the node must lie within 0.001 units of the waypoint. The
      // negated test also rejects NaN.
      if (!(Vec3_DistanceSq(position, at) < 1e-6f)) continue;
      Quat q;
      Quat_Decompress32(packed, &q);
      // The node's local -Y axis must lie within 15 degrees of the waypoint's normal.
      const Vec3 up = Quat_Rotated(q, Vec3{0.0f, -1.0f, 0.0f});
      if (!(Vec3_Dot(up, normal) >= kUpAxisMinDot)) continue;
      foundIndex[n] = i;
      found[n++] = guid;
    }
    // Made even when n is 0, so an excluded waypoint without nodes can still be found.
    WaypointNodeBinding* r = BindingNewRecord(uint16_t(w), uint16_t(n));
    if (!r) {
      Log_Printf("waypoint node bindings: no memory for waypoint %u\n", w);
      continue;
    }
    if (n) std::memcpy(r->guids, found, 4u * n);
    // Done only once the record exists. A node matching two waypoints is listed under both but
    // stays bound to the higher index, written last.
    for (uint32_t k = 0; k < n; ++k) entities->GS2Node_SetBoundWaypoint(foundIndex[k], uint16_t(w));
    BindingInsert(r);
  }
}
