// What the container entity asks of the engine classes: its class table's
// remove and clear, the re-attaching of the constraints that use its blocks
// (PhysicsConstraints_AttachUsers, physics_constraint.h), the sorted sets of
// waypoint links its blocks cut, the box query over the waypoint tree that
// collects them, and the two entries of its context table.
//
//   BlockedLinkSet links;                        // sorted by block, waypoint, link
//   Array_ReservePtr(links, links.count + 1);    // inserting never grows
//   BlockedLinkSet_Insert(&links, BlockedLink{key, waypoint, link});
//   BlockedLinkSet_SetBlockBlocked(&links, key, true);  // the block closed its links
//   BlockedLinkSet_Save(&links, writer);         // u32 1, u32 n, n x 8 bytes
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"
#include "foundation/math/aabb.h"

class ChunkReader;
using ChunkWriter = ChunkReader;
class Entity;
struct HashTable;
class RegistryObject;

// ---- the container class table -------------------------------------------------

// Takes the container out of its class table (only flagged while the table
// is walked); false when it is not there.
bool ContainerEntityTable_Remove(Entity* container);
// Empties the container class table (program exit).
void ContainerEntityTable_Clear();

// ---- blocked links ------------------------------------------------------------------

// One waypoint link that a container block cuts; 8 bytes in the stream.
struct BlockedLink {
  uint32_t blockKey;
  uint16_t waypoint;
  uint16_t link;
};
static_assert(sizeof(BlockedLink) == 8);
using BlockedLinkSet = Array<BlockedLink>;

constexpr uint32_t kBlockedLinkSetVersion = 1;

// a before b: by block key, then waypoint, then link (unsigned).
bool BlockedLink_Before(const BlockedLink& a, const BlockedLink& b);
// The first position in begin .. end whose item does not come before key
// (end when all do): a new key goes in front of equal keys present.
uint32_t BlockedLink_LowerBound(const BlockedLinkSet& set, uint32_t begin, uint32_t end, const BlockedLink& key);

// Stores an 8-byte value at position, moving the later items up; refused
// (false, nothing changes) when the array is full or position > count.
template <class T>
bool Array_InsertPtrAt(Array<T>& a, uint32_t position, const T& value) {
  static_assert(sizeof(T) == 8);
  return Array_InsertAt(a, position, value) != nullptr;
}
// Copies src into dst (nothing when they are the same array): dst's count
// 0, at least src's capacity reserved, then src's items appended while they
// fit (a failed reservation drops the surplus). Answers dst.
template <class T>
Array<T>& Array_AssignPtr(Array<T>& dst, const Array<T>& src) {
  static_assert(sizeof(T) == 8);
  if (&dst == &src) return dst;
  dst.count = 0;
  Array_ReservePtr(dst, src.capacity);
  for (uint32_t i = 0; i < src.count && dst.count < dst.capacity; ++i) dst.items[dst.count++] = src.items[i];
  return dst;
}

// Places the key in order; false when the set is full (it never grows).
bool BlockedLinkSet_Insert(BlockedLinkSet* set, const BlockedLink& key);
// u32 version 1, u32 count, the entries in order. Always true.
bool BlockedLinkSet_Save(const BlockedLinkSet* set, ChunkWriter* writer);
// Adds the stored entries to what the set holds, in order. False for a
// version other than 1 (nothing more read), for a count larger than the
// bytes left allow, and at the first refused insert (the entries placed
// stay).
bool BlockedLinkSet_Load(BlockedLinkSet* set, ChunkReader* reader);
// Blocks or frees every link of one block's keys in the loaded waypoint
// table; keys naming a waypoint or link the table lacks are skipped.
// Answers how many links were changed.
uint32_t BlockedLinkSet_SetBlockBlocked(const BlockedLinkSet* set, uint32_t blockKey, bool blocked);

// ---- the waypoint box query ----------------------------------------------------------

// The container's link scanner: a block's key, its physics body or its
// collision shapes (at most one set), the set it fills. The container's
// tests cut each link of a waypoint against the body or the shapes.
class WaypointBoxScan {
 public:
  virtual ~WaypointBoxScan() = default;
  virtual void TestBody(uint32_t /*waypoint*/) {}
  virtual void TestShapes(uint32_t /*waypoint*/) {}

  BlockedLinkSet* output = nullptr;
  uint32_t blockKey = 0;
  const void* body = nullptr;
  const void* shapes = nullptr;
  Aabb bounds = Aabb_Empty();
};
inline void WaypointBoxScan_TestBody(WaypointBoxScan* scan, uint32_t waypoint) { scan->TestBody(waypoint); }
inline void WaypointBoxScan_TestShapes(WaypointBoxScan* scan, uint32_t waypoint) { scan->TestShapes(waypoint); }
// Hands every waypoint of the tree's leaves that the box meets to the
// scanner (its body test when it has a body, else its shape test, looked at
// afresh for each waypoint); nothing without a loaded tree. A walk that
// would keep more pending nodes than its stack holds stops with a console
// message (false).
bool WaypointTree_QueryBox(const Aabb& box, WaypointBoxScan* scanner);

// ---- the context table's entries ----------------------------------------------------------

constexpr uint32_t kContainerContextOwnerKind = 0xA6413EDEu;
constexpr uint32_t kContainerContextRootKind = 0x315D6F87u;
// Makes the entry of its kind (an alias of the kind picks the factory)
// through the container factory registry and files it under the kind. False
// when the kind has no factory, the factory makes nothing or the kind is in
// the table already (the new object is then destroyed at once).
bool ContainerContext_CreateOwnerEntry(HashTable* context, RegistryObject** out);
bool ContainerContext_CreateRootEntry(HashTable* context, RegistryObject** out);
