/*
 * Keeps set members in two structures side by side: a GUID hash for lookups, and a doubly linked
 * list in which a ClassGroup record marks the first and last node of each class id. An insert goes
 * to the hash first and then files a node in the list; the Both removals take the same order,
 * while the plain ones touch a single structure. List walks share listIterations with removal:
 * while it is above zero, nodes are flagged, and the last walk to end frees them. The set's kind
 * decides how a stored void* is cast back, so an Init call must come first and members must match
 * it.
 */
#include "entity/core/entity_set.h"

#include "entity/core/entity_core.h"
#include "foundation/memory/block_pool.h"

namespace {

uint32_t EntitySetCoreKey(const void* item) { return static_cast<const EntityCore*>(item)->guid; }
uint32_t EntitySetRuntimeKey(const void* item) {
  return const_cast<RuntimeObject*>(static_cast<const RuntimeObject*>(item))->Core()->guid;
}
// The stored pointer is an Entity address, so it is turned back into Entity* before the step to
// its EntityCore base. A direct cast from void* to EntityCore* would skip any offset between the
// two.
uint32_t EntitySetEntityKey(const void* item) {
  return static_cast<const EntityCore*>(static_cast<const Entity*>(item))->guid;
}
uint32_t EntitySetGroupKey(const void* item) { return static_cast<const ClassGroup*>(item)->classId; }

// One pool, made on the first call, serves the nodes of all sets, so a node may only be given back
// here.
BlockPool* EntitySetNodePool() {
  static BlockPool* pool = BlockPool_New(256, sizeof(SetNode));
  return pool;
}
BlockPool* EntitySetGroupPool() {
  static BlockPool* pool = BlockPool_New(128, sizeof(ClassGroup));
  return pool;
}

bool EntitySetInitKind(EntitySet* set, uint32_t log2Buckets, uint8_t kind) {
  *set = EntitySet{};
  set->kind = kind;
  // Limits the table to 1u << 20 = 1048576 buckets and keeps the shift below the width of the
  // type, beyond which it is undefined. An argument of 8 gives 256 buckets.
  if (log2Buckets > 20) log2Buckets = 20;
  HashSetKeyFn key = kind == kEntitySetRuntime    ? &EntitySetRuntimeKey
                     : kind == kEntitySetEntities ? &EntitySetEntityKey
                                                  : &EntitySetCoreKey;
  const bool ok = HashSet_Init(&set->hash, 1u << log2Buckets, key);
  // Registries of a few buckets hold hundreds of members in a battle.
  if (ok) HashSet_EnableIndex(&set->hash);
  // The second init stands left of && so that it runs even if the GUID hash failed; the result is
  // true only when both succeeded.
  return HashSet_Init(&set->classIndex, 128, &EntitySetGroupKey) && ok;
}

// Takes the node out of the list, repairs its class group and frees it. The node's own links stay
// intact until the free, so the group can be corrected from them: in a run n3, n2, n1, dropping n3
// moves first to n2, dropping n1 moves last to n2, and dropping n2 leaves the group as it is.
void EntitySetUnlink(EntitySet* set, SetNode* node) {
  if (node->previous) node->previous->next = node->next;
  else set->listHead = node->next;
  if (node->next) node->next->previous = node->previous;
  ClassGroup* group = EntitySet_FindClassGroup(set, node->classId);
  if (group) {
    // The only node of its class takes the group record with it, so a later member of that class
    // starts a new run at the front of the list.
    if (group->first == node && group->last == node) {
      HashSet_Remove(&set->classIndex, group);
      BlockPool_Free(EntitySetGroupPool(), group);
    } else if (group->first == node) {
      group->first = node->next;
    } else if (group->last == node) {
      group->last = node->previous;
    }
  }
  BlockPool_Free(EntitySetNodePool(), node);
}

void EntitySetPurgeList(EntitySet* set) {
  SetNode* node = set->listHead;
  while (node) {
    // Read before the unlink, which frees the node.
    SetNode* next = node->next;
    if (node->removed) EntitySetUnlink(set, node);
    node = next;
  }
  set->setFlags &= ~kEntitySetListPurgePending;
}

// Returns false only when the hash refuses the member, and then the list is untouched. The node
// keeps the class id the core has at this moment, which later removals and unlinking depend on.
bool EntitySetInsertMember(EntitySet* set, void* member, EntityCore* core) {
  if (!HashSet_Add(&set->hash, member)) return false;
  auto* node = static_cast<SetNode*>(BlockPool_Alloc(EntitySetNodePool()));
  if (!node) return true;
  *node = SetNode{member, core->classId, 0, nullptr, nullptr};
  ClassGroup* group = EntitySet_FindClassGroup(set, core->classId);
  if (group) {
    // Links the node in just before the newest of its class, which keeps the run contiguous. With
    // the list B1, A2, A1, adding A3 gives B1, A3, A2, A1 and only the group's first changes; had
    // A2 been the head, listHead would move to A3 as well.
    SetNode* first = group->first;
    node->previous = first->previous;
    node->next = first;
    if (first->previous) first->previous->next = node;
    first->previous = node;
    if (set->listHead == first) set->listHead = node;
    group->first = node;
    return true;
  }
  group = static_cast<ClassGroup*>(BlockPool_Alloc(EntitySetGroupPool()));
  // A listed node needs a group record to be found by class, so without one the node is given back
  // and the member stays in the hash alone.
  if (!group) {
    BlockPool_Free(EntitySetNodePool(), node);
    return true;
  }
  *group = ClassGroup{node, node, core->classId};
  HashSet_Add(&set->classIndex, group);
  node->next = set->listHead;
  if (set->listHead) set->listHead->previous = node;
  set->listHead = node;
  return true;
}

void EntitySetDropNode(EntitySet* set, SetNode* node) {
  // A walk may be standing on this node and will read its next link, so the node stays linked and
  // is only marked until the walks are over.
  if (set->listIterations > 0) {
    node->removed = 1;
    set->setFlags |= kEntitySetListPurgePending;
  } else {
    EntitySetUnlink(set, node);
  }
}

// Matches by member address, not by GUID, and passes over nodes already flagged, so a second
// removal of the same member during a walk returns false. The class run is tried first because it
// is short; the full list is the fallback.
bool EntitySetRemoveListMember(EntitySet* set, void* member, uint16_t classId) {
  if (ClassGroup* group = EntitySet_FindClassGroup(set, classId)) {
    for (SetNode* node = group->first; node; node = node->next) {
      if (node->member == member && !node->removed) {
        EntitySetDropNode(set, node);
        return true;
      }
      // The links continue into the run of the next class, so the group's last node has to end the
      // search.
      if (node == group->last) break;
    }
  }
  // A runtime object joins the runtime set in its base constructor, before
  // its class sets its id: its node is filed under the id it had then.
  for (SetNode* node = set->listHead; node; node = node->next) {
    if (node->member == member && !node->removed) {
      EntitySetDropNode(set, node);
      return true;
    }
  }
  return false;
}

// A level clear hides the member even when pendingToo is set; pendingToo only lifts the test for
// pending destruction.
bool EntitySetVisible(const EntitySet* set, void* member, bool pendingToo) {
  if (!member || EntityLevel_IsClearing()) return false;
  return pendingToo || !EntityCore_IsPending(EntitySet_CoreOf(set, member));
}

}  // namespace

// The cast must name the type the pointer had when it was stored. A runtime object is not itself a
// core, so its core is fetched through Core().
EntityCore* EntitySet_CoreOf(const EntitySet* set, void* member) {
  if (!member) return nullptr;
  if (set->kind == kEntitySetRuntime) return static_cast<RuntimeObject*>(member)->Core();
  if (set->kind == kEntitySetEntities) return static_cast<Entity*>(member);
  return static_cast<EntityCore*>(member);
}

bool EntitySet_Init(EntitySet* set, uint32_t log2Buckets) { return EntitySetInitKind(set, log2Buckets, kEntitySetCores); }
bool EntitySet_InitRuntime(EntitySet* set, uint32_t log2Buckets) {
  return EntitySetInitKind(set, log2Buckets, kEntitySetRuntime);
}
bool EntitySet_InitEntities(EntitySet* set, uint32_t log2Buckets) {
  return EntitySetInitKind(set, log2Buckets, kEntitySetEntities);
}
void EntitySet_SetAllowNone(EntitySet* set, bool allow) { set->hash.option = allow ? 1 : 0; }
int32_t EntitySet_Count(const EntitySet* set) { return set->hash.elementCount; }

void EntitySet_Clear(EntitySet* set) {
  HashSet_Clear(&set->hash);
  SetNode* node = set->listHead;
  while (node) {
    SetNode* next = node->next;
    BlockPool_Free(EntitySetNodePool(), node);
    node = next;
  }
  set->listHead = nullptr;
  {
    // The group records are freed through the index that lists them, so this comes before the
    // index is cleared. The inner block ends the walk before that clear.
    HashSetWalk walk(&set->classIndex);
    while (void* group = walk.Next()) BlockPool_Free(EntitySetGroupPool(), group);
  }
  HashSet_Clear(&set->classIndex);
  set->setFlags &= ~kEntitySetListPurgePending;
}

// The flag goes up first, so that a Both removal arriving from here on leaves the list alone. The
// two walk counts are zeroed so that no walk counts as open while the contents are freed.
void EntitySet_Destroy(EntitySet* set) {
  set->setFlags |= kEntitySetTearingDown;
  set->listIterations = 0;
  set->hash.iterationCount = 0;
  EntitySet_Clear(set);
  HashSet_Destroy(&set->hash);
  HashSet_Destroy(&set->classIndex);
}

bool EntitySet_Insert(EntitySet* set, EntityCore* object) { return EntitySetInsertMember(set, object, object); }
bool EntitySet_InsertRuntime(EntitySet* set, RuntimeObject* object) {
  return EntitySetInsertMember(set, object, object->Core());
}
bool EntitySet_InsertEntity(EntitySet* set, Entity* entity) { return EntitySetInsertMember(set, entity, entity); }
// Only a live holder of the GUID blocks the insert. One pending destruction does not, and during a
// level clear the lookup finds nothing, so the insert goes ahead.
bool EntitySet_InsertRuntimeUnique(EntitySet* set, RuntimeObject* object) {
  if (EntitySet_FindRuntimeByGuid(set, object->Core()->guid)) return false;
  return EntitySet_InsertRuntime(set, object);
}

bool EntitySet_Remove(EntitySet* set, EntityCore* object) { return HashSet_Remove(&set->hash, object); }
bool EntitySet_RemoveRuntime(EntitySet* set, RuntimeObject* object) { return HashSet_Remove(&set->hash, object); }
// Takes Entity* because the hash and the list compare the stored address, which is that of the
// Entity. If the hash did not hold it, the list is not searched.
bool EntitySet_RemoveEntityBoth(EntitySet* set, Entity* entity) {
  if (!HashSet_Remove(&set->hash, entity)) return false;
  if (!(set->setFlags & kEntitySetTearingDown)) EntitySetRemoveListMember(set, entity, entity->classId);
  return true;
}
bool EntitySet_RemoveFromClassIndex(EntitySet* set, EntityCore* object) {
  return EntitySetRemoveListMember(set, object, object->classId);
}
bool EntitySet_RemoveRuntimeFromClassIndex(EntitySet* set, RuntimeObject* object) {
  return EntitySetRemoveListMember(set, object, object->Core()->classId);
}
bool EntitySet_RemoveBoth(EntitySet* set, EntityCore* object) {
  if (!EntitySet_Remove(set, object)) return false;
  if (!(set->setFlags & kEntitySetTearingDown)) EntitySet_RemoveFromClassIndex(set, object);
  return true;
}
bool EntitySet_RemoveRuntimeBoth(EntitySet* set, RuntimeObject* object) {
  if (!EntitySet_RemoveRuntime(set, object)) return false;
  if (!(set->setFlags & kEntitySetTearingDown)) EntitySet_RemoveRuntimeFromClassIndex(set, object);
  return true;
}

// The level clear matters only with liveOnly; without it, a member is returned even then. The key
// is compared at each node because different GUIDs can share a bucket.
void* EntitySet_FindMember(const EntitySet* set, EntityGuid guid, bool liveOnly) {
  const HashSet* h = &set->hash;
  if (!h->buckets || !h->keyOf) return nullptr;
  if (guid == kHashSetNoneId && !h->option) return nullptr;
  const bool locked = EntityLevel_IsClearing();  // read once for the whole chain
  for (HashSetNode* n = HashSet_FirstNodeOf(h, guid); n; n = n->next) {
    if (n->removed || n->key != guid) continue;
    // Passed over, not answered as absent: a live member of the same GUID
    // further down the chain is still found.
    if (liveOnly && (locked || EntityCore_IsPending(EntitySet_CoreOf(set, n->item)))) continue;
    return n->item;
  }
  return nullptr;
}

EntityCore* EntitySet_FindByGuid(const EntitySet* set, EntityGuid guid) {
  return EntitySet_CoreOf(set, EntitySet_FindMember(set, guid, true));
}
RuntimeObject* EntitySet_FindRuntimeByGuid(const EntitySet* set, EntityGuid guid) {
  return set->kind == kEntitySetRuntime ? static_cast<RuntimeObject*>(EntitySet_FindMember(set, guid, true)) : nullptr;
}
Entity* EntitySet_FindEntityByGuid(const EntitySet* set, EntityGuid guid) {
  return set->kind == kEntitySetEntities ? static_cast<Entity*>(EntitySet_FindMember(set, guid, true)) : nullptr;
}
// Goes straight to the hash, so neither a pending destruction nor a level clear hides the object.
// A set of another kind gives null, since its members are not RuntimeObjects.
RuntimeObject* EntitySet_FindRuntimeAny(const EntitySet* set, EntityGuid guid) {
  void* member = HashSet_Find(&set->hash, guid);
  return set->kind == kEntitySetRuntime && member ? static_cast<RuntimeObject*>(member) : nullptr;
}

ClassGroup* EntitySet_FindClassGroup(const EntitySet* set, uint16_t classId) {
  return static_cast<ClassGroup*>(HashSet_Find(&set->classIndex, classId));
}

EntitySetListWalk::EntitySetListWalk(EntitySet* set, bool skipPending)
    : set_(set), node_(nullptr), skipPending_(skipPending) {
  ++set_->listIterations;
}

// Nested walks purge once: with two open, the inner end takes the count from 2 to 1 and the outer
// from 1 to 0, where flagged nodes are freed. The test for a count above zero keeps it from going
// negative after Destroy has reset it.
EntitySetListWalk::~EntitySetListWalk() {
  if (set_->listIterations > 0 && --set_->listIterations == 0 && (set_->setFlags & kEntitySetListPurgePending))
    EntitySetPurgeList(set_);
}

// Steps on from the node returned last, which may have been flagged since but still has a valid
// next link. Once the end is reached, node_ stays null and further calls return null too.
void* EntitySetListWalk::Next() {
  for (;;) {
    node_ = started_ ? (node_ ? node_->next : nullptr) : set_->listHead;
    started_ = true;
    if (!node_) return nullptr;
    if (node_->removed) continue;
    if (skipPending_ && EntityCore_IsPending(EntitySet_CoreOf(set_, node_->member))) continue;
    return node_->member;
  }
}

EntitySetBucketWalk::EntitySetBucketWalk(EntitySet* set, bool skipPending)
    : set_(set), walk_(&set->hash), skipPending_(skipPending) {}

void* EntitySetBucketWalk::Next() {
  while (void* member = walk_.Next()) {
    // Tested for each member, so a level clear that begins in the middle of the walk ends it at
    // the next call.
    if (EntityLevel_IsClearing()) return nullptr;
    if (skipPending_ && EntityCore_IsPending(EntitySet_CoreOf(set_, member))) continue;
    return member;
  }
  return nullptr;
}

namespace {
struct EntityGlobalSets {
  EntitySet all, update, runtime, runtimeUpdate, containers;
  EntityGlobalSets() {
    EntitySet_InitEntities(&containers, 8);
    EntitySet_InitEntities(&all, 10);
    EntitySet_InitEntities(&update, 8);
    EntitySet_InitRuntime(&runtime, 10);
    EntitySet_InitRuntime(&runtimeUpdate, 7);
  }
};
// The sets are built on the first call, so code that runs during static initialization can use
// them whatever the order of the source files.
EntityGlobalSets& EntityGlobalSetsGet() {
  static EntityGlobalSets sets;
  return sets;
}
}  // namespace

EntitySet* EntitySets_All() { return &EntityGlobalSetsGet().all; }
EntitySet* EntitySets_Update() { return &EntityGlobalSetsGet().update; }
EntitySet* EntitySets_Runtime() { return &EntityGlobalSetsGet().runtime; }
EntitySet* EntitySets_RuntimeUpdate() { return &EntityGlobalSetsGet().runtimeUpdate; }
EntitySet* EntitySets_Containers() { return &EntityGlobalSetsGet().containers; }

// The hash lookup ignores the state of the member, and the visibility test is applied to the
// result. The flag is inverted on the way, as that test asks whether pending members count.
Entity* ContainerEntity_FindByGuid(EntityGuid guid, bool liveOnly) {
  const EntitySet* set = EntitySets_Containers();
  void* member = HashSet_Find(&set->hash, guid);
  return EntitySetVisible(set, member, !liveOnly) ? static_cast<Entity*>(member) : nullptr;
}

void EntitySets_ClearUpdateSets() {
  EntitySet_Clear(EntitySets_Update());
  EntitySet_Clear(EntitySets_RuntimeUpdate());
}
