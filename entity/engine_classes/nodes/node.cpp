#include "entity/engine_classes/nodes/node.h"

#include <new>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "network/base/net_message.h"

namespace {
constexpr uint16_t kNodeMessageDestroy = 2;
NodeIndex g_nodeIndex;

// Clears the alive byte of the node's entry, when it has one.
void NodeIndexForget(const Node* node) {
  for (uint32_t i = 0; i < g_nodeIndex.count; ++i)
    if (g_nodeIndex.entries[i].node == node) g_nodeIndex.alive[i] = 0;
}

float NodeIndexAxis(const NodeIndexEntry* e, uint32_t axis) { return axis == 0 ? e->x : axis == 1 ? e->y : e->z; }

// Rearranges a[lo..hi] so that a[p] holds what sorting by the axis would put
// there, not-greater ones before it and not-smaller ones after it (Hoare
// partitioning around the last element of the range).
void NodeIndexSelect(NodeIndexEntry** a, int64_t lo, int64_t hi, int64_t p, uint32_t axis) {
  while (hi > lo) {
    const float pivot = NodeIndexAxis(a[hi], axis);
    int64_t i = lo - 1, j = hi;
    for (;;) {
      while (NodeIndexAxis(a[++i], axis) < pivot) {
      }
      while (j > lo && NodeIndexAxis(a[--j], axis) > pivot) {
      }
      if (i >= j) break;
      NodeIndexEntry* t = a[i];
      a[i] = a[j];
      a[j] = t;
    }
    NodeIndexEntry* t = a[i];
    a[i] = a[hi];
    a[hi] = t;
    if (i == p) return;
    if (i < p) lo = i + 1;
    else hi = i - 1;
  }
}

void NodeIndexBuildTree(NodeIndexEntry** a, int64_t lo, int64_t hi, uint32_t slot, uint32_t depth) {
  for (;;) {
    const int64_t m = hi - lo + 1;
    if (m <= 0) return;
    if (m == 1) {
      g_nodeIndex.entries[slot - 1] = *a[lo];
      return;
    }
    int64_t d = 1;
    if (m >= 4)
      while (4 * d <= m) d *= 2;
    const int64_t p = 3 * d <= m ? lo + 2 * d - 1 : hi - d + 1;
    NodeIndexSelect(a, lo, hi, p, depth % 3);
    g_nodeIndex.entries[slot - 1] = *a[p];
    NodeIndexBuildTree(a, lo, p - 1, 2 * slot, depth + 1);
    lo = p + 1;
    slot = 2 * slot + 1;
    ++depth;
  }
}
}  // namespace

ClassObjectTable* Node_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 512);
  (void)made;
  return &table;
}

Node::Node(EntityGuid id, uint16_t cls) : Entity(cls, id) {
  Entity_RemoveFromGuidTable(this);
  if (regFlags & kEntityRegInUpdateSet) {
    EntitySet_RemoveEntityBoth(EntitySets_Update(), this);
    regFlags &= ~kEntityRegInUpdateSet;
  }
  ClassObjectTable_Insert(Node_Table(), this);
}

Node::~Node() {
  Heap_Free(nodeLinks);
  // An index entry never outlives its node: searches skip it from now on.
  NodeIndexForget(this);
  ClassObjectTable_Remove(Node_Table(), this);
}

Entity* Node_Create(EntityGuid guid) { return new (std::nothrow) Node(guid); }

Node* Node_FindById(EntityGuid guid) { return static_cast<Node*>(ClassObjectTable_Find(Node_Table(), guid)); }

bool Node::HandleMessage(NetMessage* message) {
  if (message && message->type == kNodeMessageDestroy) NodeIndexForget(this);
  return Entity_HandleMessage(this, message);
}

bool Node::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kNodePropOccupied) {
    VariantPtr_SetBool(out, (flags & kNodeFlagOccupied) != 0);
    return true;
  }
  if (nameHash == kNodePropPosition) {
    VariantPtr_SetVec3(out, position[0], position[1], position[2]);
    return true;
  }
  return EntityCore_GetProperty(this, nameHash, out, argument);
}

bool Node::IsAvailable() {
  return (flags & kNodeFlagEnabled) && EntityCore_IsRunning(this) && !(flags & kNodeFlagOccupied);
}

void Node::SetOccupied(bool occupied) {
  if (occupied) flags |= kNodeFlagOccupied;
  else flags &= ~kNodeFlagOccupied;
}

void Node::Save(ChunkWriter* writer) { Node_SaveBlock(this, writer); }
void Node::Load(ChunkReader* reader) { Node_LoadBlock(this, reader); }

void Node_SaveBlock(Node* n, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kNodeVersion);
  n->Entity::Save(w);
  ChunkWriter_WriteU32(w, n->flags);
  ChunkWriter_WriteVec3(w, n->position);
  for (uint32_t i = 0; i < n->LinkCount(); ++i) ChunkWriter_WriteU32(w, n->nodeLinks ? n->nodeLinks[i] : 999u);
  ChunkWriter_WriteU32(w, 0);
}

void Node_LoadBlock(Node* n, ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (version > kNodeVersion) return;
  if (version > 0) n->Entity::Load(r);
  ChunkReader_ReadU32(r, &n->flags);
  ChunkReader_ReadVec3(r, n->position);
  Heap_Free(n->nodeLinks);
  n->nodeLinks = nullptr;
  const uint32_t count = n->LinkCount();
  if (count) {
    // The count comes from the stream: a list longer than what is left is
    // refused and the node keeps no links.
    if (uint64_t(count) * 4 > ChunkReader_BytesAvailable(r)) {
      Console_PrintfNarrow("Node %u: %u links past the end of its data dropped", n->guid, count);
      n->flags &= ~kNodeLinkCountMask;
      ChunkReader_SkipChecked(r, uint32_t(ChunkReader_BytesAvailable(r) & 0xFFFFFFFFu));
      return;
    }
    n->nodeLinks = static_cast<uint32_t*>(Heap_AllocArray(4, count));
    if (!n->nodeLinks) {
      n->flags &= ~kNodeLinkCountMask;
      return;
    }
    for (uint32_t i = 0; i < count; ++i) ChunkReader_ReadU32(r, &n->nodeLinks[i]);
  }
  if (version == 3) {
    uint32_t ignored = 0;
    ChunkReader_ReadU32(r, &ignored);
  } else if (version <= 1) {
    n->ownState = (n->flags & kNodeFlagStartActive) ? 1 : 0;
    n->coreFlags &= ~kCoreFlagStateAnnounced;
  }
}

const NodeIndex* NodeIndex_Get() { return &g_nodeIndex; }

void NodeIndex_Free() {
  Heap_Free(g_nodeIndex.entries);
  Heap_Free(g_nodeIndex.alive);
  g_nodeIndex = NodeIndex{};
}

bool NodeIndex_Build() {
  NodeIndex_Free();
  ClassObjectTable* table = Node_Table();
  const uint32_t n = uint32_t(ClassObjectTable_Count(table));
  if (n == 0) return true;
  auto* work = static_cast<NodeIndexEntry*>(Heap_AllocArray(sizeof(NodeIndexEntry), uint64_t(n) + 1));
  auto** ptrs = static_cast<NodeIndexEntry**>(Heap_AllocArray(sizeof(NodeIndexEntry*), uint64_t(n) + 1));
  uint32_t got = 0;
  if (work && ptrs) {
    ClassObjectTableWalk walk(table);
    while (got < n) {
      Entity* e = walk.Next();
      if (!e) break;
      Node* node = static_cast<Node*>(e);
      ++got;
      work[got] = NodeIndexEntry{node->position[0], node->position[1], node->position[2], node};
      ptrs[got] = &work[got];
    }
  }
  // Nodes pending destruction (or flagged removed) are left out and the tree
  // is built over the ones collected, so one dying node does not cost the
  // level its whole index.
  bool ok = work && ptrs;
  if (ok && got) {
    g_nodeIndex.entries = static_cast<NodeIndexEntry*>(Heap_AllocArray(sizeof(NodeIndexEntry), got));
    g_nodeIndex.alive = static_cast<uint8_t*>(Heap_Alloc(got));
    ok = g_nodeIndex.entries && g_nodeIndex.alive;
    if (ok) {
      for (uint32_t i = 0; i < got; ++i) g_nodeIndex.alive[i] = 1;
      g_nodeIndex.count = got;
      NodeIndexBuildTree(ptrs, 1, got, 1, 0);
    } else {
      NodeIndex_Free();
    }
  }
  Heap_Free(work);
  Heap_Free(ptrs);
  return ok;
}
