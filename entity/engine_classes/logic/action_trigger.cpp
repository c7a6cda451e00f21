/*
 * Keeps triggers that answer to an action key and delivers such keys to them. On the host a fired
 * key marks the matching running triggers found through the shared class table; the poll then sees
 * the mark in ShouldTrigger and OnTrigger answers it. Elsewhere the key leaves as a message and no
 * local trigger is marked.
 */
#include "entity/engine_classes/logic/action_trigger.h"

#include <cstring>
#include <new>

#include "entity/core/guid_table.h"
#include "entity/engine_classes/engine_classes.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

ClassObjectTable* ActionTrigger_Table() {
  static ClassObjectTable table;
  // The static initialiser makes the table ready once, on the first call.
  static bool made = ClassObjectTable_Init(&table, 16);
  (void)made;
  return &table;
}

ActionTrigger::ActionTrigger(EntityGuid id) : PolledTrigger(kActionTriggerClassId, id) {
  Entity_RemoveFromGuidTable(this);
  ClassObjectTable_Insert(ActionTrigger_Table(), this);
}

ActionTrigger::~ActionTrigger() { ClassObjectTable_Remove(ActionTrigger_Table(), this); }

Entity* ActionTrigger_Create(EntityGuid guid) { return new (std::nothrow) ActionTrigger(guid); }

void ActionTrigger::OnTrigger() {
  // Cleared before the links fire, so a key fired again from within them marks the trigger for
  // another poll instead of being lost.
  fired = false;
  EngineClass_FireEventLinks(this, kTriggerKeyTriggered);
  if (once) EntityCore_SetActive(this, false);
}

void ActionTrigger::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kActionTriggerVersion);
  PolledTrigger_Save(this, writer);
  ChunkWriter_WriteU32(writer, key);
  ChunkWriter_WriteU8(writer, once ? 1 : 0);
}

void ActionTrigger::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  // Save puts the version ahead of the base state, so a mismatch leaves the base state unread too.
  if (version != kActionTriggerVersion) return;
  PolledTrigger_Load(this, reader);
  uint8_t onceByte = once ? 1 : 0;
  ChunkReader_ReadU32(reader, &key);
  ChunkReader_ReadU8(reader, &onceByte);
  once = onceByte != 0;
}

void ActionTrigger_FireByKey(uint32_t key) {
  if (NetGame_IsHost()) {
    ClassObjectTableWalk walk(ActionTrigger_Table());
    while (Entity* entity = walk.Next()) {
      auto* trigger = static_cast<ActionTrigger*>(entity);
      if (EntityCore_IsRunning(trigger) && trigger->key == key) trigger->fired = true;
    }
    return;
  }
  uint8_t payload[4];
  std::memcpy(payload, &key, 4);
  NetMessage* m = NetMessage_Alloc(kActionTriggerMessage, 4, 0, payload);
  if (!m) return;
  m->destination = 0;
  m->target = 999;
  m->flags &= ~kNetMessageReliable;
  NetMessage_Route(m, true, true);
}
