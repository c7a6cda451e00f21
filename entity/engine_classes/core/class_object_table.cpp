#include "entity/engine_classes/core/class_object_table.h"

#include "entity/core/entity_core.h"

namespace {
uint32_t ClassTableLog2(uint32_t buckets) {
  uint32_t log2 = 0;
  while ((1u << log2) < buckets && log2 < 20) ++log2;
  return log2;
}
}  // namespace

bool ClassObjectTable_Init(ClassObjectTable* table, uint32_t buckets) {
  return EntitySet_InitEntities(table, ClassTableLog2(buckets));
}

bool ClassObjectTable_Insert(ClassObjectTable* table, Entity* entity) {
  return EntitySet_InsertEntityUnique(table, entity);
}

bool ClassObjectTable_Remove(ClassObjectTable* table, Entity* entity) {
  return EntitySet_RemoveEntityBoth(table, entity);
}

Entity* ClassObjectTable_Find(const ClassObjectTable* table, EntityGuid guid) {
  return EntitySet_FindEntityByGuid(table, guid);
}

void ClassObjectTable_Clear(ClassObjectTable* table) { EntitySet_Clear(table); }
int32_t ClassObjectTable_Count(const ClassObjectTable* table) { return EntitySet_Count(table); }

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
