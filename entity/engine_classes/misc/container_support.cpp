/*
 * Keeps the waypoint links cut by container blocks in one sorted array and builds the container's
 * context entries. The whole link section rests on the order set by BlockedLink_Before: inserting,
 * loading and finding a block's run of entries go through BlockedLink_LowerBound, which needs a
 * sorted set. A box query passes the scanner through the tree walk as an untyped context, and a
 * small visitor turns it back and picks the test.
 */
#include "entity/engine_classes/misc/container_support.h"

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/containers/registry.h"
#include "foundation/logic/logic.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/navigation/waypoint_tree.h"
#include "foundation/streams/chunk_stream.h"

// ---- the container class table -------------------------------------------------

bool ContainerEntityTable_Remove(Entity* container) {
  // A null container answers false before the table is touched.
  return container && EntitySet_RemoveEntityBoth(EntitySets_Containers(), container);
}

void ContainerEntityTable_Clear() { EntitySet_Clear(EntitySets_Containers()); }

// ---- blocked links ------------------------------------------------------------------

bool BlockedLink_Before(const BlockedLink& a, const BlockedLink& b) {
  // Block key decides first, so the entries of one block lie side by side. For example (5, 9, 1)
  // comes before (5, 10, 0): the waypoint settles it and the link is not looked at.
  if (a.blockKey != b.blockKey) return a.blockKey < b.blockKey;
  if (a.waypoint != b.waypoint) return a.waypoint < b.waypoint;
  return a.link < b.link;
}

uint32_t BlockedLink_LowerBound(const BlockedLinkSet& set, uint32_t begin, uint32_t end, const BlockedLink& key) {
  // An empty set returns here, so items[lo] below is not read without an item behind it.
  if (begin >= set.count) return begin;
  if (end > set.count) end = set.count;
  uint32_t lo = begin, hi = end;
  // Halves the window until one item is left, which the last line tests. With block keys 10, 20,
  // 20, 30 and a search for 20, hi goes 4, 2, 1; item 0 comes before the key, so the answer is 1,
  // the first of the equals.
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (BlockedLink_Before(set.items[mid], key)) lo = mid;
    else hi = mid;
  }
  return BlockedLink_Before(set.items[lo], key) ? hi : lo;
}

bool BlockedLinkSet_Insert(BlockedLinkSet* set, const BlockedLink& key) {
  // Equal keys are not looked for, so inserting the same link twice stores it twice.
  const uint32_t at = BlockedLink_LowerBound(*set, 0, set->count, key);
  return Array_InsertPtrAt(*set, at, key);
}

bool BlockedLinkSet_Save(const BlockedLinkSet* set, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kBlockedLinkSetVersion);
  ChunkWriter_WriteU32(w, set->count);
  for (const BlockedLink& l : *set) {
    // The widths 4 + 2 + 2 match the 8 bytes an entry that the loader uses to check the count.
    ChunkWriter_WriteU32(w, l.blockKey);
    ChunkWriter_WriteU16(w, l.waypoint);
    ChunkWriter_WriteU16(w, l.link);
  }
  return true;
}

bool BlockedLinkSet_Load(BlockedLinkSet* set, ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (version != kBlockedLinkSetVersion) return false;
  uint32_t n = 0;
  ChunkReader_ReadU32(r, &n);
  // A count the stored bytes cannot hold is refused before anything is
  // reserved for it.
  if (uint64_t(n) * sizeof(BlockedLink) > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("Container: %u blocked links past the end of the saved data; none read", n);
    return false;
  }
  // Keeps the sum passed to the reservation from wrapping round 32 bits.
  if (uint64_t(set->count) + n > 0xFFFFFFFFu) return false;
  Array_ReservePtr(*set, set->count + n);
  for (uint32_t i = 0; i < n; ++i) {
    BlockedLink l{};
    ChunkReader_ReadU32(r, &l.blockKey);
    ChunkReader_ReadU16(r, &l.waypoint);
    ChunkReader_ReadU16(r, &l.link);
    // Inserting one by one keeps the order even when the set held entries before. It is also where
    // a reservation that gave too little room shows up.
    if (!BlockedLinkSet_Insert(set, l)) return false;
  }
  return true;
}

uint32_t BlockedLinkSet_SetBlockBlocked(const BlockedLinkSet* set, uint32_t blockKey, bool blocked) {
  const WaypointTable* t = WaypointTable_Get();
  uint32_t changed = 0;
  // Waypoint 0 and link 0 make the smallest key of the block, so the search lands on its first
  // entry and the loop ends at the next block's key.
  const BlockedLink first{blockKey, 0, 0};
  for (uint32_t i = BlockedLink_LowerBound(*set, 0, set->count, first);
       i < set->count && set->items[i].blockKey == blockKey; ++i) {
    const BlockedLink& l = set->items[i];
    // Saved keys name waypoints of the level they were made in.
    if (!t->waypoints || l.waypoint >= t->count || !t->waypoints[l.waypoint].links ||
        l.link >= t->waypoints[l.waypoint].linkCount)
      continue;
    Waypoint_SetLinkBlocked(l.waypoint, l.link, blocked);
    // Counts entries handed on, so a link stored twice counts twice and one already in the wanted
    // state counts too.
    ++changed;
  }
  return changed;
}

// ---- the waypoint box query ----------------------------------------------------------

namespace {
void WaypointScanVisit(uint32_t waypoint, void* context) {
  WaypointBoxScan* scan = static_cast<WaypointBoxScan*>(context);
  if (scan->body) WaypointBoxScan_TestBody(scan, waypoint);
  else if (scan->shapes) WaypointBoxScan_TestShapes(scan, waypoint);
}
}  // namespace

bool WaypointTree_QueryBox(const Aabb& box, WaypointBoxScan* scanner) {
  // Without a scanner there is nothing to report to; that is a success, and the tree is not
  // walked.
  if (!scanner) return true;
  return WaypointTree_QueryBox(box, &WaypointScanVisit, scanner);
}

// ---- the context table's entries ----------------------------------------------------------

namespace {
bool ContainerContextCreate(HashTable* context, uint32_t kind, RegistryObject** out) {
  if (!context) return false;
  // The factory lookup follows the registry's aliases; the entry is filed
  // under the kind itself.
  RegistryFactory* factory = Registry_FindFactory(ContainerFactoryRegistry(), kind);
  if (!factory) return false;
  RegistryObject* object = factory->Create();
  if (!object) return false;
  // Once the entry is filed the object stays with the table and out merely points at it. On each
  // failure path out is left as it was.
  if (!ContextTable_Put(context, kind, object)) {
    delete object;
    return false;
  }
  if (out) *out = object;
  return true;
}
}  // namespace

bool ContainerContext_CreateOwnerEntry(HashTable* context, RegistryObject** out) {
  return ContainerContextCreate(context, kContainerContextOwnerKind, out);
}

bool ContainerContext_CreateRootEntry(HashTable* context, RegistryObject** out) {
  return ContainerContextCreate(context, kContainerContextRootKind, out);
}
