/*
 * Builds a lookup from region guid to attribute values, with one heap value per region record. The
 * map's nodes point at the values, while the values array owns them, so lookups hand out borrowed
 * pointers that last until AttribTableMap_Free.
 */
#include <cstdlib>
#include <cstring>

#include "foundation/containers/avl_map.h"
#include "game/flow/render_extras.h"
#include "resources/blueprint.h"
#include "resources/regions/region_table.h"

namespace {

AttribTableMap g_attribTableMap;

}  // namespace

AttribTableMap* AttribTableMap_Get() { return &g_attribTableMap; }

bool AttribTableMap_Insert(AttribTableMap* map, uint32_t id, AttribTableValue* value) {
  // Inserting while the tree is being iterated is refused, as is a locked map; the caller then
  // still owns the value.
  if (!map || map->locked || AvlMap_IsIterated(&map->map)) return false;
  return AvlMap_Insert(&map->map, id, value) != nullptr;
}

AttribTableValue* AttribTableMap_Find(const AttribTableMap* map, uint32_t id) {
  if (!map) return nullptr;
  void** slot = AvlMap_Find(&map->map, id);
  return slot ? static_cast<AttribTableValue*>(*slot) : nullptr;
}

void AttribTableMap_Build(AttribTableMap* map) {
  if (!map) return;
  const RegionTable* table = RegionTable_Get();
  const uint64_t total = uint64_t(table->smallCount) + table->largeCount;
  if (total == 0) return;
  const uint64_t newCount = uint64_t(map->valueCount) + total;
  // Caps the array at 0x0FFFFFFF pointers, which at 8 bytes each is 0x7FFFFFF8 bytes. The sum is
  // taken in 64 bits so that it cannot wrap before this test.
  if (newCount > 0x0FFFFFFFu) return;
  AttribTableValue** grown =
      static_cast<AttribTableValue**>(std::realloc(map->values, size_t(newCount) * sizeof(AttribTableValue*)));
  // When realloc fails the old block is still valid, so the map keeps its earlier values
  // untouched.
  if (!grown) return;
  map->values = grown;
  for (uint32_t i = 0; i < uint32_t(total); ++i) {
    const RegionRecord* entry = RegionTable_Record(i);
    if (!entry) continue;
    AttribTableValue* value = new AttribTableValue;
    value->entryId = entry->guid;
    // Stored in the owning array before the insert, so the value is freed even if the map refuses
    // it. Missing records add nothing, so valueCount may end below newCount.
    map->values[map->valueCount++] = value;
    if (const AttribSet* row = Blueprint_FindProperty(kAttribTableBlueprint, entry->guid)) value->Apply(row);
    // A second node of an id is dropped; its value object stays in the array.
    AttribTableMap_Insert(map, entry->guid, value);
  }
}

void AttribTableMap_Free(AttribTableMap* map) {
  if (!map) return;
  // The tree goes first because its nodes point at the values deleted next.
  AvlMap_Destroy(&map->map);
  for (uint32_t i = 0; i < map->valueCount; ++i) delete map->values[i];
  std::free(map->values);
  map->values = nullptr;
  map->valueCount = 0;
}
