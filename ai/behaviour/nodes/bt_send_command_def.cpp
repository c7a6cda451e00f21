/*
 * Loads, saves and owns the single command record of a type-111 definition. LoadFields looks the
 * command type up by id and has it create and read the record; the definition keeps that type
 * beside the record, because the same type must later size, write and destroy it. A type has to be
 * registered before the definition loads, or a later save writes the id with no record.
 */
#include "ai/behaviour/nodes/bt_send_command_def.h"

#include <new>

#include "ai/actors/system/ai_system.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"

BTCommandType* BTCommandType_Find(uint32_t id) {
  AISystem* ai = AISystem_Get();
  // The cast is unchecked, so the id must belong to a command type.
  return ai && ai->world ? static_cast<BTCommandType*>(AIWorld_FindById(ai->world, id)) : nullptr;
}

void* BTCommandType_ReadNew(BTCommandType* kind, ChunkReader* reader) {
  void* record = kind->Create();
  if (record && !kind->Read(record, reader)) {
    kind->Destroy(record);
    return nullptr;
  }
  return record;
}

BTSendCommandDef::BTSendCommandDef(uint32_t typeCode, uint32_t runtimeType)
    : BTCategory100Def(typeCode, runtimeType, 3) {
  tickOnDone = 1;
}

BTSendCommandDef::~BTSendCommandDef() { DropCommand(); }

void BTSendCommandDef::DropCommand() {
  // Clearing both pointers makes a second call harmless.
  if (command && commandOwner) commandOwner->Destroy(command);
  command = nullptr;
  commandOwner = nullptr;
}

bool BTSendCommandDef::LoadFields(ChunkReader* reader, uint32_t v) {
  RecordReader in{reader};
  const uint32_t type = in.U32();
  if (!in.ok) return false;
  if (v < 3) tickOnDone = 1;
  // The old record goes first, while commandOwner still names the type that made it.
  DropCommand();
  commandType = type;
  BTCommandType* kind = BTCommandType_Find(type);
  // Version 0 stores neither a presence byte nor a size, so its record is taken as present.
  bool has = true;
  if (v >= 1) has = in.U8() != 0;
  if (!in.ok) return false;
  if (has) {
    uint32_t size = 0;
    if (v >= 1) {
      size = in.U32();
      // A record is never larger than what is left of the stream.
      if (!in.ok || size > ChunkReader_BytesAvailable(reader)) return false;
    }
    if (kind) {
      void* record = BTCommandType_ReadNew(kind, reader);
      if (!record) return false;
      command = record;
      commandOwner = kind;
    } else if (v >= 1) {
      in.Skip(size);
      if (!in.ok) return false;
    }
  }
  if (v >= 2) interruptible = in.U8() != 0 ? 1 : 0;
  return in.ok;
}

void BTSendCommandDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, commandType);
  if (command && commandOwner) {
    ChunkWriter_WriteU8(w, 1);
    ChunkWriter_WriteU32(w, commandOwner->StreamSize(command));
    commandOwner->Write(command, w);
  } else {
    ChunkWriter_WriteU8(w, 0);
  }
  ChunkWriter_WriteU8(w, interruptible);
}

namespace {
BTDefNode* BTSendCommandDefMake(uint32_t typeCode, uint32_t runtimeType) {
  return new (std::nothrow) BTSendCommandDef(typeCode, runtimeType);
}
}  // namespace

void BTSendCommandDef_Register() { BTDefFactory_Register(111, &BTSendCommandDefMake); }
