/*
 * Keeps graph nodes that carry two lists of GUIDs, and moves those lists to and from the stream. A
 * node enters the tactical registry when it is constructed and leaves it when destroyed, which is
 * what lets it be found by GUID. Load and Save put a version and the node block ahead of the
 * lists, and the lists are stored as a count followed by the GUIDs.
 */
#include "game/entities/ai_markup/tactical_node.h"

#include <new>

#include "app/console.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "game/entities/base/entity_registries.h"

namespace {
// Reads a count and that many GUIDs onto the list's tail; a count beyond
// the bytes left (a negative one among them) reads nothing and fails.
bool TacticalReadList(TacticalNode* n, ChunkReader* r, TacticalGuidList* list) {
  uint32_t count = 0;
  ChunkReader_ReadU32(r, &count);
  if (count > ChunkReader_BytesLeft(r) / 4) {
    Console_PrintfNarrow("Tactical node %u: %u links past the end of its data", n->guid, count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t guid = kEntityGuidNone;
    ChunkReader_ReadU32(r, &guid);
    // Entries appended before a failure stay on the list.
    if (!TacticalGuidList_Append(list, guid)) return false;
  }
  return true;
}

// The count is written from the list and the GUIDs from a walk, so the two must agree or a reader
// loses its place.
void TacticalWriteList(ChunkWriter* w, const TacticalGuidList& list) {
  ChunkWriter_WriteU32(w, list.count);
  for (const TacticalGuidEntry* e = list.head; e; e = e->next) ChunkWriter_WriteU32(w, *e->guid);
}
}  // namespace

// Both allocations are made before the list is touched, and the value is released if the entry
// cannot be had.
bool TacticalGuidList_Append(TacticalGuidList* list, uint32_t guid) {
  uint32_t* value = new (std::nothrow) uint32_t(guid);
  if (!value) return false;
  TacticalGuidEntry* e = new (std::nothrow) TacticalGuidEntry{list->tail, nullptr, value};
  if (!e) {
    delete value;
    return false;
  }
  if (list->tail) list->tail->next = e;
  else list->head = e;
  list->tail = e;
  ++list->count;
  return true;
}

void TacticalGuidList_Clear(TacticalGuidList* list) {
  for (TacticalGuidEntry* e = list->head; e;) {
    // The next pointer is taken before the entry that holds it is deleted.
    TacticalGuidEntry* next = e->next;
    delete e->guid;
    delete e;
    e = next;
  }
  *list = TacticalGuidList{};
}

TacticalNode::TacticalNode(EntityGuid id) : Node(id, kTacticalNodeClassId) {
  EntityRegistry_Add(TacticalNodeRegistry(), this);
}

TacticalNode::~TacticalNode() {
  EntityRegistry_Remove(TacticalNodeRegistry(), this);
  TacticalGuidList_Clear(&links);
  TacticalGuidList_Clear(&second);
}

Entity* TacticalNode_Create(EntityGuid guid) { return new (std::nothrow) TacticalNode(guid); }

TacticalNode* TacticalNode_FindById(EntityGuid guid) {
  Entity* e = TacticalNodeRegistry_Find(guid);
  // The registry answers a plain Entity, so the class is checked before the cast.
  return e && e->classId == kTacticalNodeClassId ? static_cast<TacticalNode*>(e) : nullptr;
}

uint32_t TacticalNode_LinkCount(const TacticalNode* n) { return n->links.count; }

// Walks from the head for each call, so the cost grows with i.
uint32_t TacticalNode_LinkAt(const TacticalNode* n, uint32_t i) {
  const TacticalGuidEntry* e = n->links.head;
  for (; e && i > 0; --i) e = e->next;
  return e ? *e->guid : kEntityGuidNone;
}

void TacticalNode::Load(ChunkReader* r) {
  uint32_t version = 0;
  // A version that cannot be read becomes -1 when taken as signed, which skips both lists below.
  if (!ChunkReader_ReadChecked(r, &version, 4)) version = 0xFFFFFFFFu;
  Node_LoadBlock(this, r);
  const int32_t v = int32_t(version);
  // Version 0 has no lists, version 1 only the links. The second list lies behind the first, so it
  // is read only when the first was read whole.
  if (v > 0 && TacticalReadList(this, r, &links) && v >= 2) TacticalReadList(this, r, &second);
}

void TacticalNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kTacticalNodeVersion);
  Node_SaveBlock(this, w);
  TacticalWriteList(w, links);
  TacticalWriteList(w, second);
}
