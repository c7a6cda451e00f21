/*
 * Runs the entity side of triggers: messages and per-frame polls lead to virtual hooks, and
 * PolledTrigger's hooks fire the entity's event links. Saving and loading are layered, with each
 * class's block following that of its base, so both directions must keep the same order. Polled
 * triggers are also held in one shared class table from construction to destruction.
 */
#include "entity/engine_classes/core/trigger.h"

#include "entity/core/guid_table.h"
#include "entity/engine_classes/engine_classes.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "network/base/net_message.h"

namespace {
bool TriggerSwallows(const Trigger* trigger) { return EntityCore_IsPending(trigger) || EntityLevel_IsClearing(); }
}  // namespace

void EngineClass_AlignRead(ChunkReader* reader) {
  // At offset 13 the remainder is 1, so 3 bytes are skipped to reach 16; at 16 the outer mask
  // turns 4 into 0. Reader and writer offsets must agree modulo 4.
  const uint32_t pad = (4u - (reader->Tell() & 3u)) & 3u;
  if (pad) ChunkReader_SkipChecked(reader, pad);
}

void EngineClass_AlignWrite(ChunkWriter* writer) {
  while (writer->Tell() & 3u) ChunkWriter_WriteU8(writer, 0);
}

// ---- Trigger -------------------------------------------------------------------

Trigger::Trigger(uint16_t cls, EntityGuid id) : Entity(cls, id) { Entity_RemoveFromGuidTable(this); }

bool Trigger::HandleMessage(NetMessage* message) { return Trigger_HandleMessage(this, message); }

void Trigger::OnActivated() {
  Entity::OnActivated();
  OnActivate();
}

void Trigger::OnDeactivated() {
  Entity::OnDeactivated();
  OnDeactivate();
}

void Trigger::Load(ChunkReader* reader) { Trigger_Load(this, reader); }
void Trigger::Save(ChunkWriter* writer) { Trigger_Save(this, writer); }

void Trigger::OnDestroyMessage() {
  RequestDestroy();
  EntityCore_SetActive(this, false);
}

bool Trigger_HandleMessage(Trigger* trigger, NetMessage* message) {
  // Tested before the null check, so the base handler is not reached either.
  if (TriggerSwallows(trigger)) return true;
  if (!message) return Entity_HandleMessage(trigger, message);
  switch (message->type) {
    case 2:
      trigger->OnDestroyMessage();
      // Repeated after the hook, so an override that omits the deactivation still gets it.
      EntityCore_SetActive(trigger, false);
      return true;
    case 5:
      if (EntityCore_IsRunning(trigger)) trigger->OnTrigger();
      return true;
    case 10:
      if (EntityCore_IsRunning(trigger)) trigger->OnUntrigger();
      return true;
    default:
      return Entity_HandleMessage(trigger, message);
  }
}

void Trigger_Save(Trigger* trigger, ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kTriggerBlockVersion);
  // The qualified name bypasses virtual dispatch; a plain Save call would come back to this
  // function without end.
  trigger->Entity::Save(writer);
}

void Trigger_Load(Trigger* trigger, ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  if (version >= 3) trigger->Entity::Load(reader);
  // Version 3 has both the base block and this word, and the word then replaces the whole own
  // state: any nonzero value gives 1, and other bits are dropped.
  if (version < 4) {
    uint32_t active = 0;
    ChunkReader_ReadU32(reader, &active);
    trigger->ownState = active ? 1 : 0;
    trigger->coreFlags &= ~kCoreFlagStateAnnounced;
  }
}

// ---- PolledTrigger -----------------------------------------------------------

ClassObjectTable* PolledTrigger_Table() {
  static ClassObjectTable table;
  // A static initialiser runs once, at the first call, so the table is set up before its first
  // user gets it. The bucket count must be a power of two.
  static bool made = ClassObjectTable_Init(&table, 128);
  (void)made;
  return &table;
}

PolledTrigger::PolledTrigger(uint16_t cls, EntityGuid id) : Trigger(cls, id) {
  ClassObjectTable_Insert(PolledTrigger_Table(), this);
  Entity_RemoveFromGuidTable(this);
}

// The table looks the entity up by its GUID, which must therefore be unchanged at this point.
PolledTrigger::~PolledTrigger() { ClassObjectTable_Remove(PolledTrigger_Table(), this); }

void PolledTrigger::Update() { PolledTrigger_Update(this); }

bool PolledTrigger::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kPolledTriggerPropTriggered) {
    VariantPtr_SetBool(out, IsTriggered());
    return true;
  }
  return Entity::GetProperty(nameHash, out, argument);
}

void PolledTrigger::Load(ChunkReader* reader) { PolledTrigger_Load(this, reader); }
void PolledTrigger::Save(ChunkWriter* writer) { PolledTrigger_Save(this, writer); }
void PolledTrigger::OnTrigger() { EngineClass_FireEventLinks(this, kTriggerKeyTriggered); }
void PolledTrigger::OnUntrigger() { EngineClass_FireEventLinks(this, kTriggerKeyUntriggered); }

void PolledTrigger::OnDestroyMessage() {
  // Links fire before the destruction request and the deactivation, so their scripts start ahead
  // of both.
  EngineClass_FireEventLinks(this, kTriggerKeyDestroyed);
  RequestDestroy();
  EntityCore_SetActive(this, false);
}

void PolledTrigger::WriteState(ChunkWriter* writer) {
  // RuntimeTrigger::ReadState reads this same layout, so the two must change together. Three links
  // take 4 + 3 * 4 = 16 bytes.
  ChunkWriter_WriteU32(writer, uint32_t(linkCount));
  for (int32_t i = 0; i < linkCount; ++i) {
    ChunkWriter_WriteU16(writer, links[i].eventKey);
    ChunkWriter_WriteU16(writer, links[i].scriptIndex);
  }
}

void PolledTrigger_Update(PolledTrigger* trigger) {
  if (EntityCore_IsPending(trigger) || EntityLevel_IsClearing() || !EntityCore_IsRunning(trigger)) return;
  if (trigger->ShouldTrigger()) trigger->OnTrigger();
  else if (trigger->ShouldUntrigger()) trigger->OnUntrigger();
}

void PolledTrigger_Save(PolledTrigger* trigger, ChunkWriter* writer) {
  Trigger_Save(trigger, writer);
  ChunkWriter_WriteU32(writer, kPolledTriggerBlockVersion);
  // Padding comes last, where PolledTrigger_Load aligns its reader.
  EngineClass_AlignWrite(writer);
}

void PolledTrigger_Load(PolledTrigger* trigger, ChunkReader* reader) {
  Trigger_Load(trigger, reader);
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  // Older blocks carry ten more bytes here. If the version word ends at offset 24, the skip leads
  // to 34 and the alignment to 36.
  if (version < 6) ChunkReader_SkipChecked(reader, 10);
  EngineClass_AlignRead(reader);
}
