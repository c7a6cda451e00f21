/*
 * Keeps one linked list of ids in which an owner's nodes sit side by side, with a hashed record
 * marking the first and last node of that range. Adding uses the record to find the insertion
 * point; removing adjusts it, or drops it with the owner's last node. While a walk is counted,
 * removal only flags a node, and the end of the outermost walk sweeps the flagged ones.
 */
#include "foundation/updates/id_list_set.h"

#include "foundation/memory/block_pool.h"

namespace {

uint32_t IdListOwnerKey(const void* item) { return static_cast<const IdListOwner*>(item)->owner; }

void IdListUnlink(IdListSet* set, IdListNode* node) {
  if (node->prev)
    node->prev->next = node->next;
  else
    set->head = node->next;
  if (node->next) node->next->prev = node->prev;
  node->next = node->prev = nullptr;
}

}  // namespace

bool IdListSet_Init(IdListSet* set, BlockPool* nodePool, BlockPool* ownerPool, uint32_t buckets) {
  set->head = nullptr;
  set->iterationCount = 0;
  set->flags = 0;
  set->nodePool = nodePool;
  set->ownerPool = ownerPool;
  if (!HashSet_Init(&set->owners, buckets, &IdListOwnerKey)) return false;
  set->owners.option = 1;
  return true;
}

void IdListSet_Destroy(IdListSet* set) {
  for (IdListNode* n = set->head; n;) {
    IdListNode* next = n->next;
    BlockPool_Free(set->nodePool, n);
    n = next;
  }
  set->head = nullptr;
  {
    HashSetWalk walk(&set->owners);
    while (void* item = walk.Next()) BlockPool_Free(set->ownerPool, item);
  }
  HashSet_Destroy(&set->owners);
}

IdListOwner* IdListSet_FindOwner(IdListSet* set, uint16_t owner) {
  return static_cast<IdListOwner*>(HashSet_Find(&set->owners, owner));
}

IdListNode* IdListSet_Add(IdListSet* set, uint16_t owner, uint32_t id) {
  IdListNode* node = static_cast<IdListNode*>(BlockPool_Alloc(set->nodePool));
  if (!node) return nullptr;
  *node = IdListNode{nullptr, nullptr, owner, 0, id};
  IdListOwner* rec = IdListSet_FindOwner(set, owner);
  if (!rec) {
    rec = static_cast<IdListOwner*>(BlockPool_Alloc(set->ownerPool));
    if (!rec) {
      // Each failure path gives back what was taken so far, and linking comes last, so a failed
      // add leaves the list as it was.
      BlockPool_Free(set->nodePool, node);
      return nullptr;
    }
    *rec = IdListOwner{node, node, owner};
    if (!HashSet_Add(&set->owners, rec)) {
      BlockPool_Free(set->ownerPool, rec);
      BlockPool_Free(set->nodePool, node);
      return nullptr;
    }
    // At the head a new range cannot split another owner's range.
    node->next = set->head;
    if (set->head) set->head->prev = node;
    set->head = node;
    return node;
  }
  // Inserting after the range's last node keeps it contiguous: if the nodes' owners run 9, 5, 5,
  // adding to owner 9 gives 9, 9, 5, 5.
  IdListNode* last = rec->last;
  node->prev = last;
  node->next = last->next;
  if (last->next) last->next->prev = node;
  last->next = node;
  rec->last = node;
  return node;
}

void IdListSet_Remove(IdListSet* set, IdListNode* node) {
  if (set->iterationCount > 0) {
    // The node stays linked, so a walk standing on it can still follow next; code that walks has
    // to check removed itself.
    node->removed = 1;
    set->flags |= kIdListRemovalsPending;
    return;
  }
  IdListOwner* owner = IdListSet_FindOwner(set, node->owner);
  IdListSet_RemoveNode(set, node, &owner);
}

void IdListSet_RemoveNode(IdListSet* set, IdListNode* node, IdListOwner** ownerSlot) {
  IdListOwner* owner = ownerSlot ? *ownerSlot : nullptr;
  if (owner) {
    // The record is corrected before the unlink, which clears the node's next and prev. As ranges
    // are contiguous, the neighbour taken here has the same owner.
    if (owner->first == node && owner->last == node) {
      IdListSet_RemoveOwner(set, owner);
      *ownerSlot = nullptr;
    } else if (owner->first == node) {
      owner->first = node->next;
    } else if (owner->last == node) {
      owner->last = node->prev;
    }
  }
  IdListUnlink(set, node);
  BlockPool_Free(set->nodePool, node);
}

void IdListSet_RemoveOwner(IdListSet* set, IdListOwner* owner) {
  if (!HashSet_Remove(&set->owners, owner)) return;
  // During a walk of the hash set its node is only flagged; the purge never
  // reads the record, so it can go now.
  BlockPool_Free(set->ownerPool, owner);
}

void IdListSet_BeginIteration(IdListSet* set) { ++set->iterationCount; }

void IdListSet_EndIteration(IdListSet* set) {
  if (--set->iterationCount == 0 && (set->flags & kIdListRemovalsPending)) {
    IdListSet_PurgeRemoved(set);
    set->flags &= ~kIdListRemovalsPending;
  }
}

void IdListSet_PurgeRemoved(IdListSet* set) {
  IdListOwner* owner = nullptr;
  for (IdListNode* n = set->head; n;) {
    IdListNode* next = n->next;
    // One lookup serves a whole range: owners 5, 5, 9 need two. RemoveNode nulls owner when the
    // record goes, so this test does not read a freed one.
    if (!owner || owner->owner != n->owner) owner = IdListSet_FindOwner(set, n->owner);
    if (n->removed) IdListSet_RemoveNode(set, n, &owner);
    n = next;
  }
}
