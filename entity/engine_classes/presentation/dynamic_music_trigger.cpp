/*
 * Sends one music request over the network when the trigger fires, picking the message by mode.
 * Each object enters a shared class table when built and leaves it when destroyed. Save and Load
 * keep the same field order, so a change to one needs the other.
 */
#include "entity/engine_classes/presentation/dynamic_music_trigger.h"

#include <cstring>
#include <new>

#include "entity/engine_classes/presentation/presentation_net.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_message.h"

ClassObjectTable* DynamicMusicTrigger_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 16);
  (void)made;
  return &table;
}

DynamicMusicTrigger::DynamicMusicTrigger(EntityGuid id) : PolledTrigger(kDynamicMusicTriggerClassId, id) {
  ClassObjectTable_Insert(DynamicMusicTrigger_Table(), this);
}

DynamicMusicTrigger::~DynamicMusicTrigger() { ClassObjectTable_Remove(DynamicMusicTrigger_Table(), this); }

Entity* DynamicMusicTrigger_Create(EntityGuid guid) { return new (std::nothrow) DynamicMusicTrigger(guid); }

void DynamicMusicTrigger::OnTrigger() {
  if (mode == 0) {
    // The second word drops the music requests still pending.
    const uint32_t payload[2] = {musicId, 1};
    EngineClass_SendSystemMessage(this, kMusicStateRequestMessage, kNetDestEveryone, payload, 8);
  } else if (mode == 1) {
    EngineClass_SendSystemMessage(this, kMusicGraphSelectMessage, 0, &musicId, 4);
  }
}

void DynamicMusicTrigger::Save(ChunkWriter* writer) {
  PolledTrigger_Save(this, writer);
  ChunkWriter_WriteU32(writer, kDynamicMusicTriggerVersion);
  ChunkWriter_WriteU32(writer, musicId);
  ChunkWriter_WriteU32(writer, mode);
}

void DynamicMusicTrigger::Load(ChunkReader* reader) {
  PolledTrigger_Load(this, reader);
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  ChunkReader_ReadU32(reader, &musicId);
  // Reset before the version test: records up to version 2 hold no mode word, so without this a
  // reloaded trigger would keep its earlier mode. Version 2 gives mode 0, version 3 the stored
  // word.
  mode = 0;
  if (version > 2) ChunkReader_ReadU32(reader, &mode);
}
