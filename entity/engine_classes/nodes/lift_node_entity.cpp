/*
 * Keeps lift nodes in a table of their own for lookup by guid, switches bit 0 of liftFlags by
 * message, and saves and loads those flags behind the oriented node's block.
 */
#include "entity/engine_classes/nodes/lift_node_entity.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_message.h"

namespace {
ClassObjectTable* LiftNodeTable() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 128);
  (void)made;
  return &table;
}
}  // namespace

LiftNodeEntity::LiftNodeEntity(EntityGuid id, uint16_t cls) : OrientedNode(id, cls) {
  ClassObjectTable_Insert(LiftNodeTable(), this);
}

LiftNodeEntity::~LiftNodeEntity() { ClassObjectTable_Remove(LiftNodeTable(), this); }

Entity* LiftNodeEntity_Create(EntityGuid guid) { return new (std::nothrow) LiftNodeEntity(guid); }

LiftNodeEntity* LiftNode_FindById(EntityGuid guid) {
  // The cast holds because only LiftNodeEntity's constructor inserts into this table.
  return static_cast<LiftNodeEntity*>(ClassObjectTable_Find(LiftNodeTable(), guid));
}

bool LiftNodeEntity::HandleMessage(NetMessage* m) {
  if (!m) return false;
  if (m->type != kLiftNodeMessageSwitch) return OrientedNode::HandleMessage(m);
  if (m->payload) {
    // A payload too short for its word is dropped whole.
    if (m->payloadLength < 4) {
      Console_PrintfNarrow("LiftNode %u: message 72 with %u payload bytes dropped", guid, uint32_t(m->payloadLength));
      return true;
    }
    uint32_t word = 0;
    std::memcpy(&word, m->payload, 4);
    // Bit 1 wins over bit 0: a word of 3 clears the flag, 1 sets it, and 0 leaves it as it was.
    if (word & 0x2u) liftFlags &= ~0x1u;
    else if (word & 0x1u) liftFlags |= 0x1u;
  }
  return true;
}

void LiftNodeEntity::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  OrientedNode_SaveBlock(this, w);
  ChunkWriter_WriteU32(w, liftFlags);
}

void LiftNodeEntity::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  // Any version above 0 stops here, before the oriented node's block is read, so the node keeps
  // the state it had.
  if (int32_t(version) > 0) return;
  OrientedNode_LoadBlock(this, r);
  ChunkReader_ReadU32(r, &liftFlags);
}
