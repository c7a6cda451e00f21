// A map of groups keyed by a 32-bit group key, each group a map from a
// 32-bit id to a 32-bit id: the preset remap tables of the full-screen
// effects ("AFSO") and the alias groups of the effect template tables
// ("APFO"). Body format: u32 group count; per group u32 key, u32 pair count
// and pairs {u32 key, u32 value}.
#pragma once
#include <cstdint>

#include "foundation/containers/avl_map.h"

class ChunkReader;

struct NestedIdMap {
  AvlMap groups;  // group key -> AvlMap* (id -> id held in the value word)

  NestedIdMap() = default;
  ~NestedIdMap();
  NestedIdMap(const NestedIdMap&) = delete;
  NestedIdMap& operator=(const NestedIdMap&) = delete;
};
// The alias map of an effect template table has the same shape.
using FxAliasMap = NestedIdMap;

// Reads one block: key 0 is skipped, a key already present keeps its value.
// False when a count does not fit the chunk (what was read stays).
bool NestedIdMap_Read(NestedIdMap* map, ChunkReader* r);
// Reads one alias block: a from id of 0 is skipped; a from id already mapped
// to an id other than itself keeps its mapping.
bool FxAliasMap_Read(FxAliasMap* map, ChunkReader* r);
// The group of `key`, created when absent (null when memory runs out).
AvlMap* FxAliasMap_GetGroup(FxAliasMap* map, uint32_t key);
// The value of id in group `key`; false when either is absent.
bool NestedIdMap_Lookup(const NestedIdMap* map, uint32_t key, uint32_t id, uint32_t* value);
void NestedIdMap_Clear(NestedIdMap* map);
