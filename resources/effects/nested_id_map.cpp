/*
 * Reads, queries and frees a two-level map that leads from a group key and an id to another id.
 * Both readers share one block loop and differ only in how they treat an id that is already
 * mapped. The outer tree owns its heap-allocated groups, while the inner values are plain 32-bit
 * ids kept in the pointer word, so clearing deletes groups but never values.
 */
#include "resources/effects/nested_id_map.h"

#include <cstdint>

#include "foundation/streams/chunk_stream.h"
#include "resources/chunk_body.h"

namespace {

void NestedIdMapFreeGroup(uint32_t, void** value, void*) {
  AvlMap* group = static_cast<AvlMap*>(*value);
  AvlMap_Destroy(group);
  delete group;
  *value = nullptr;
}

// Reads the blocks of both rules; aliasRule keeps a mapping only when it is
// not the identity.
bool NestedIdMapReadBlock(NestedIdMap* map, ChunkReader* r, bool aliasRule) {
  uint32_t groupCount = 0;
  if (!ChunkBody_ReadCount(r, 8, &groupCount, "group count larger than the chunk; refused")) return false;
  for (uint32_t g = 0; g < groupCount; ++g) {
    uint32_t key = 0, pairs = 0;
    if (!ChunkReader_ReadChecked(r, &key, 4)) return false;
    if (!ChunkBody_ReadCount(r, 8, &pairs, "pair count larger than the chunk; refused")) return false;
    AvlMap* group = FxAliasMap_GetGroup(map, key);
    for (uint32_t i = 0; i < pairs; ++i) {
      uint32_t pair[2] = {};
      if (!ChunkReader_ReadChecked(r, pair, 8)) return false;
      // The pair is already consumed here, so dropping it keeps the reader aligned on the next
      // one.
      if (!group || pair[0] == 0) continue;
      void** present = AvlMap_Find(group, pair[0]);
      if (present) {
        const uint32_t old = uint32_t(uintptr_t(*present));
        // Under the alias rule 5->5 followed by 5->9 ends as 5->9, and a later 5->7 is dropped;
        // without it the first value stays.
        if (aliasRule && old == pair[0]) *present = reinterpret_cast<void*>(uintptr_t(pair[1]));
        continue;
      }
      AvlMap_Insert(group, pair[0], reinterpret_cast<void*>(uintptr_t(pair[1])));
    }
  }
  return true;
}

}  // namespace

NestedIdMap::~NestedIdMap() { NestedIdMap_Clear(this); }

AvlMap* FxAliasMap_GetGroup(FxAliasMap* map, uint32_t key) {
  if (void** slot = AvlMap_Find(&map->groups, key)) return static_cast<AvlMap*>(*slot);
  AvlMap* group = new AvlMap;
  if (!AvlMap_Insert(&map->groups, key, group)) {
    delete group;
    return nullptr;
  }
  return group;
}

bool NestedIdMap_Read(NestedIdMap* map, ChunkReader* r) { return NestedIdMapReadBlock(map, r, false); }

bool FxAliasMap_Read(FxAliasMap* map, ChunkReader* r) { return NestedIdMapReadBlock(map, r, true); }

bool NestedIdMap_Lookup(const NestedIdMap* map, uint32_t key, uint32_t id, uint32_t* value) {
  void** slot = AvlMap_Find(&map->groups, key);
  if (!slot) return false;
  void** inner = AvlMap_Find(static_cast<AvlMap*>(*slot), id);
  if (!inner) return false;
  *value = uint32_t(uintptr_t(*inner));
  return true;
}

void NestedIdMap_Clear(NestedIdMap* map) {
  // The groups go first, because the outer nodes hold the pointers needed to reach them.
  AvlMap_ForEach(&map->groups, map->groups.root, &NestedIdMapFreeGroup);
  AvlMap_Destroy(&map->groups);
}
