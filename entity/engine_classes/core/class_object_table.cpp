#include "entity/engine_classes/core/class_object_table.h"

#include "entity/core/entity_core.h"

namespace {
uint32_t ClassTableKey(const void* item) { return static_cast<const Entity*>(item)->guid; }
}  // namespace

bool ClassObjectTable_Init(ClassObjectTable* table, uint32_t buckets) {
  table->hash = HashSet{};
  return HashSet_Init(&table->hash, buckets, &ClassTableKey);
}

bool ClassObjectTable_Insert(ClassObjectTable* table, Entity* entity) {
  if (ClassObjectTable_Find(table, entity->guid)) return false;
  return HashSet_Add(&table->hash, entity);
}

bool ClassObjectTable_Remove(ClassObjectTable* table, Entity* entity) { return HashSet_Remove(&table->hash, entity); }

Entity* ClassObjectTable_Find(const ClassObjectTable* table, EntityGuid guid) {
  const HashSet& h = table->hash;
  if (!h.buckets || EntityLevel_IsClearing()) return nullptr;
  if (guid == kHashSetNoneId && !h.option) return nullptr;
  for (HashSetNode* n = h.buckets[guid & (h.bucketCount - 1)]; n; n = n->next) {
    if (n->removed) continue;
    auto* entity = static_cast<Entity*>(n->item);
    // A member pending destruction is passed over, so a live one of the same
    // GUID further down the chain is still found.
    if (entity->guid == guid && !EntityCore_IsPending(entity)) return entity;
  }
  return nullptr;
}

void ClassObjectTable_Clear(ClassObjectTable* table) { HashSet_Clear(&table->hash); }
void ClassObjectTable_Destroy(ClassObjectTable* table) { HashSet_Destroy(&table->hash); }
int32_t ClassObjectTable_Count(const ClassObjectTable* table) { return table->hash.elementCount; }

ClassObjectTableWalk::ClassObjectTableWalk(ClassObjectTable* table)
    : walk_(&table->hash), locked_(EntityLevel_IsClearing()) {}

Entity* ClassObjectTableWalk::Next() {
  if (locked_) return nullptr;
  while (void* member = walk_.Next()) {
    Entity* entity = static_cast<Entity*>(member);
    if (!EntityCore_IsPending(entity)) return entity;
  }
  return nullptr;
}
