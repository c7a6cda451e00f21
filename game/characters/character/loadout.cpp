// The loadout record and its stream block.
#include "game/characters/character/loadout.h"

#include <cstring>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"

// Empties the item list only: weapons, extraItem, blueprintKey and explicitChoice keep their
// values. Nulling the pointers lets the record be reset or reserved again without freeing the
// arrays twice.
void Loadout_Reset(Loadout* l) {
  Heap_Free(l->itemIds);
  Heap_Free(l->itemCounts);
  l->itemIds = l->itemCounts = nullptr;
  l->itemCapacity = l->itemsStored = l->itemCount = 0;
}

namespace {
// Allocates both new arrays before freeing the old ones, so a failure leaves the record untouched.
// Old entries are not carried over, and itemCount is left for the caller to set. A capacity of 0
// succeeds with both pointers null.
bool LoadoutReserve(Loadout* l, uint32_t capacity) {
  int32_t* ids = capacity ? static_cast<int32_t*>(Heap_AllocArray(sizeof(int32_t), capacity)) : nullptr;
  int32_t* counts = capacity ? static_cast<int32_t*>(Heap_AllocArray(sizeof(int32_t), capacity)) : nullptr;
  if (capacity && (!ids || !counts)) {
    Heap_Free(ids);
    Heap_Free(counts);
    return false;
  }
  Heap_Free(l->itemIds);
  Heap_Free(l->itemCounts);
  l->itemIds = ids;
  l->itemCounts = counts;
  l->itemCapacity = capacity;
  l->itemsStored = 0;
  return true;
}
}  // namespace

bool Loadout_Copy(Loadout* to, const Loadout& from) {
  // Copying a record onto itself would free the arrays about to be read.
  if (to == &from) return true;
  // Runs before any field is written, so a failed copy leaves the target as it was. The room is
  // the pairs in use, not the source's capacity.
  if (!LoadoutReserve(to, from.itemsStored)) return false;
  to->itemCount = from.itemCount;
  to->explicitChoice = from.explicitChoice;
  to->blueprintKey = from.blueprintKey;
  std::memcpy(to->weapons, from.weapons, sizeof(to->weapons));
  to->extraItem = from.extraItem;
  for (uint32_t i = 0; i < from.itemsStored; ++i) {
    to->itemIds[i] = from.itemIds[i];
    to->itemCounts[i] = from.itemCounts[i];
  }
  to->itemsStored = from.itemsStored;
  return true;
}

void Loadout_Write(const Loadout* l, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kLoadoutVersion);
  ChunkWriter_WriteU32(w, l->blueprintKey);
  for (uint32_t i = 0; i < 4; ++i) ChunkWriter_WriteU32(w, l->weapons[i]);
  ChunkWriter_WriteU32(w, l->extraItem);
  // The count written is the pairs written, so the block reads back whole.
  ChunkWriter_WriteU32(w, l->itemsStored);
  // The order of these writes must match the version 4 path of Loadout_Read: the count, this byte,
  // then the pairs.
  ChunkWriter_WriteU8(w, l->explicitChoice);
  for (uint32_t i = 0; i < l->itemsStored; ++i) {
    ChunkWriter_WriteI32(w, l->itemIds[i]);
    ChunkWriter_WriteI32(w, l->itemCounts[i]);
  }
}

bool Loadout_Read(Loadout* l, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  if (!in.ok) {
    Console_PrintfNarrow("Loadout: block missing");
    return false;
  }
  if (version > kLoadoutVersion) {
    Console_PrintfNarrow("Loadout: block version %u not known (up to %u); not read", version, kLoadoutVersion);
    return false;
  }
  // Everything is read into this local record and handed over only at the end.
  Loadout next;
  next.blueprintKey = in.U32();
  next.weapons[0] = in.U32();
  // Fields an older version lacks keep their zero defaults. Version 0 holds just the key and
  // weapons 0 and 2.
  if (version >= 2) next.weapons[1] = in.U32();
  next.weapons[2] = in.U32();
  if (version >= 3) next.weapons[3] = in.U32();
  if (version >= 4) next.extraItem = in.U32();
  if (version >= 1) {
    next.itemCount = in.U32();
    next.explicitChoice = in.U8();
    // Only version 2 has this further byte; it is read and dropped so that the pairs start at the
    // right place.
    if (version == 2) in.U8();
  }
  if (!in.ok) {
    Console_PrintfNarrow("Loadout: block of version %u cut short; not read", version);
    return false;
  }
  // Nothing is allocated for a count the block cannot hold.
  if (next.itemCount > kLoadoutMaxItems || uint64_t(next.itemCount) * 8 > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("Loadout: %u items in a block of %u bytes left; not read", next.itemCount,
                         uint32_t(ChunkReader_BytesAvailable(r) > 0xFFFFFFFFu ? 0xFFFFFFFFu
                                                                              : ChunkReader_BytesAvailable(r)));
    return false;
  }
  if (!LoadoutReserve(&next, next.itemCount)) return false;
  for (uint32_t i = 0; i < next.itemCount; ++i) {
    const int32_t id = int32_t(in.U32());
    const int32_t count = int32_t(in.U32());
    if (next.itemsStored < next.itemCapacity) {
      next.itemIds[next.itemsStored] = id;
      next.itemCounts[next.itemsStored] = count;
      ++next.itemsStored;
    }
  }
  if (!in.ok) {
    // The struct has no destructor, so its arrays must be freed by hand here.
    Loadout_Reset(&next);
    return false;
  }
  // The old arrays go first; the plain assignment then passes the new pointers to l, and next is
  // not reset, leaving one owner.
  Loadout_Reset(l);
  *l = next;
  return true;
}
