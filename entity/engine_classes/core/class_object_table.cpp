#include "entity/engine_classes/core/class_object_table.h"

#include <atomic>
#include <cstring>

#include "entity/core/entity_core.h"
#include "foundation/memory/heap.h"

namespace {
uint32_t ClassTableKey(const void* item) { return static_cast<const Entity*>(item)->guid; }

constexpr uint32_t kClassTableFirstSlots = 8;

// Fibonacci hashing: level GUIDs come in dense runs, and the top bits of
// the product spread a run evenly over the slots.
inline uint32_t Slot_Home(const ClassObjectTable* t, uint32_t guid) { return (guid * 2654435769u) >> t->slotShift; }

// Places the entity on its GUID's probe, ahead of the older members of the
// same GUID (each moves one place along), in the first empty slot at last.
void Slots_Place(ClassObjectTable* t, uint32_t guid, Entity* entity) {
  ClassObjectTableSlot placed{guid, EntityCore_IsPending(entity) ? 1u : 0u, entity};
  for (uint32_t i = Slot_Home(t, guid);; i = (i + 1) & t->slotMask) {
    ClassObjectTableSlot& s = t->slots[i];
    if (!s.entity) {
      s = placed;
      return;
    }
    if (s.guid == guid) {
      const ClassObjectTableSlot older = s;
      s = placed;
      placed = older;
    }
  }
}

// The tables that may hold an entity whose pending flag changes.
std::atomic<ClassObjectTable*> g_classTables{nullptr};
std::atomic_flag g_classTablesLock = ATOMIC_FLAG_INIT;

void ClassTables_Lock() {
  while (g_classTablesLock.test_and_set(std::memory_order_acquire)) {
  }
}
void ClassTables_Unlock() { g_classTablesLock.clear(std::memory_order_release); }

// The watcher: every table's slot of the entity (found along its GUID's
// probe) takes the entity's flag again.
void ClassTables_NotePending(EntityCore* core) {
  const uint32_t pending = EntityCore_IsPending(core) ? 1u : 0u;
  for (ClassObjectTable* t = g_classTables.load(std::memory_order_acquire); t; t = t->nextTable) {
    if (!t->slots) continue;
    for (uint32_t i = Slot_Home(t, core->guid);; i = (i + 1) & t->slotMask) {
      ClassObjectTableSlot& s = t->slots[i];
      if (!s.entity) break;
      if (s.guid == core->guid && static_cast<EntityCore*>(s.entity) == core) s.pending = pending;
    }
  }
}

void ClassTables_List(ClassObjectTable* table) {
  ClassTables_Lock();
  if (!table->listed) {
    EntityCore_SetPendingWatcher(&ClassTables_NotePending);
    table->nextTable = g_classTables.load(std::memory_order_relaxed);
    table->listed = true;
    g_classTables.store(table, std::memory_order_release);
  }
  ClassTables_Unlock();
}

void ClassTables_Unlist(ClassObjectTable* table) {
  ClassTables_Lock();
  if (table->listed) {
    ClassObjectTable* head = g_classTables.load(std::memory_order_relaxed);
    if (head == table) {
      g_classTables.store(table->nextTable, std::memory_order_release);
    } else {
      for (ClassObjectTable* t = head; t; t = t->nextTable)
        if (t->nextTable == table) {
          t->nextTable = table->nextTable;
          break;
        }
    }
    table->nextTable = nullptr;
    table->listed = false;
  }
  ClassTables_Unlock();
}

// Room for one more member: false when a larger array could not be had.
bool Slots_Reserve(ClassObjectTable* t) {
  const uint32_t count = t->slotMask ? t->slotMask + 1 : 0;
  if (count && uint64_t(t->slotsUsed + 1) * 4 <= uint64_t(count) * 3) return true;
  const uint32_t grown = count ? count * 2 : kClassTableFirstSlots;
  if (grown == 0 || grown > (1u << 30)) return false;
  auto* slots = static_cast<ClassObjectTableSlot*>(Heap_AllocArray(sizeof(ClassObjectTableSlot), grown));
  if (!slots) return false;
  std::memset(slots, 0, sizeof(ClassObjectTableSlot) * grown);
  ClassObjectTableSlot* old = t->slots;
  t->slots = slots;
  t->slotMask = grown - 1;
  uint32_t bits = 0;
  while ((1u << bits) < grown) ++bits;
  t->slotShift = 32 - bits;
  // The old slots in probe order from an empty one keep every GUID's
  // members in their order.
  if (old) {
    uint32_t start = 0;
    while (old[start].entity) ++start;  // at most 3/4 full: an empty one exists
    for (uint32_t k = 0; k < count; ++k) {
      const ClassObjectTableSlot& s = old[(start + k) % count];
      if (!s.entity) continue;
      // Appended behind the members of its GUID already placed (older
      // ones come later on the old probe).
      for (uint32_t i = Slot_Home(t, s.guid);; i = (i + 1) & t->slotMask)
        if (!t->slots[i].entity) {
          t->slots[i] = s;
          break;
        }
    }
    Heap_Free(old);
  }
  return true;
}

// Takes the entity's slot out, moving later members of the run back so that
// every probe still reaches its own (their order is kept). False when it
// holds no slot.
bool Slots_Remove(ClassObjectTable* t, Entity* entity) {
  if (!t->slots) return false;
  uint32_t hole = UINT32_MAX;
  for (uint32_t i = Slot_Home(t, entity->guid);; i = (i + 1) & t->slotMask) {
    if (!t->slots[i].entity) break;
    if (t->slots[i].entity == entity) {
      hole = i;
      break;
    }
  }
  if (hole == UINT32_MAX) {
    // Inserted under another GUID than it carries now.
    for (uint32_t i = 0; i <= t->slotMask && hole == UINT32_MAX; ++i)
      if (t->slots[i].entity == entity) hole = i;
    if (hole == UINT32_MAX) return false;
  }
  for (uint32_t j = hole;;) {
    j = (j + 1) & t->slotMask;
    if (!t->slots[j].entity) break;
    const uint32_t home = Slot_Home(t, t->slots[j].guid);
    // A member whose home lies after the hole, up to its own place, stays.
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (stays) continue;
    t->slots[hole] = t->slots[j];
    hole = j;
  }
  t->slots[hole] = ClassObjectTableSlot{0, 0, nullptr};
  --t->slotsUsed;
  return true;
}
}  // namespace

bool ClassObjectTable_Init(ClassObjectTable* table, uint32_t buckets) {
  table->hash = HashSet{};
  table->slots = nullptr;
  table->slotMask = table->slotShift = table->slotsUsed = 0;
  ClassTables_List(table);
  if (!HashSet_Init(&table->hash, buckets, &ClassTableKey)) return false;
  // A class's instances come and go with the levels: their nodes are kept.
  HashSet_UseNodeBlocks(&table->hash);
  return true;
}

bool ClassObjectTable_Insert(ClassObjectTable* table, Entity* entity) {
  if (!table->hash.buckets || !Slots_Reserve(table)) return false;
  // One probe both tests for a live twin (as a find would) and reaches the
  // empty slot where a GUID without members goes.
  const uint32_t guid = entity->guid;
  const bool findable =
      !EntityLevel_IsClearing() && !(guid == kHashSetNoneId && !table->hash.option);
  uint32_t i = Slot_Home(table, guid);
  bool twin = false;
  for (;; i = (i + 1) & table->slotMask) {
    const ClassObjectTableSlot& s = table->slots[i];
    if (!s.entity) break;
    if (s.guid == guid) {
      if (findable && !s.pending) return false;
      twin = true;
    }
  }
  if (!HashSet_AddKeyed(&table->hash, entity, guid)) return false;
  if (twin) {
    Slots_Place(table, guid, entity);  // ahead of its older members
  } else {
    table->slots[i] = ClassObjectTableSlot{guid, EntityCore_IsPending(entity) ? 1u : 0u, entity};
  }
  ++table->slotsUsed;
  return true;
}

bool ClassObjectTable_Remove(ClassObjectTable* table, Entity* entity) {
  if (!HashSet_RemoveKeyed(&table->hash, entity, entity->guid)) return false;
  Slots_Remove(table, entity);
  return true;
}

Entity* ClassObjectTable_Find(const ClassObjectTable* table, EntityGuid guid) {
  const HashSet& h = table->hash;
  if (!h.buckets || !table->slots || EntityLevel_IsClearing()) return nullptr;
  if (guid == kHashSetNoneId && !h.option) return nullptr;
  for (uint32_t i = Slot_Home(table, guid);; i = (i + 1) & table->slotMask) {
    const ClassObjectTableSlot& s = table->slots[i];
    if (!s.entity) return nullptr;
    // A member pending destruction is passed over, so a live one of the same
    // GUID further along is still found.
    if (s.guid == guid && !s.pending) return s.entity;
  }
}

void ClassObjectTable_Clear(ClassObjectTable* table) {
  HashSet_Clear(&table->hash);
  if (table->slots) std::memset(table->slots, 0, sizeof(ClassObjectTableSlot) * (table->slotMask + 1));
  table->slotsUsed = 0;
}

void ClassObjectTable_Destroy(ClassObjectTable* table) {
  ClassTables_Unlist(table);
  HashSet_Destroy(&table->hash);
  Heap_Free(table->slots);
  table->slots = nullptr;
  table->slotMask = table->slotShift = table->slotsUsed = 0;
}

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
