/*
 * Connects block definitions to the factory table and holds the parts they share. A type id is
 * turned into a factory kind, and that kind's creators make the definition, its blocks and its
 * components. Load and save of the base record, and the settings lookups with their stored
 * fallback, serve the derived definitions.
 */
#include "entity/containers/definitions/block_definition.h"

#include "entity/containers/definitions/definition_types.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/blueprint.h"
#include "resources/chunk_body.h"

namespace {

const AttribSet* SettingsOf(const BlockDefinition* d) {
  // Callers read null as "no override" and keep their stored value.
  if (!d || d->settingsKey == 0) return nullptr;
  return Blueprint_FindProperty(d->GetSettingsBlueprint(), d->settingsKey);
}

}  // namespace

int32_t BlockTypeId_FactoryKind(BlockTypeId type) {
  if (type >= 1 && type <= 19) return int32_t(type - 1);
  // The game range follows the engine's 19 kinds: 0x8000 - 0x7FED = 19 and 0x800C - 0x7FED = 31,
  // the last kind.
  if (type >= kBlockType_GameFirst && type <= kBlockType_GameLast) return int32_t(type - 0x7FED);
  return -1;
}

BlockDefinition::~BlockDefinition() = default;
uint32_t BlockDefinition::GetSettingsBlueprint() const { return kContainerSettingsBlueprint; }
uint32_t BlockDefinition::GetChannelCount() const { return 1; }
// With A and C both false, a definition does not block navigation unless its type overrides one of
// them.
bool BlockDefinition::IsOptionASet() const { return false; }
bool BlockDefinition::IsOptionBSet() const { return false; }
bool BlockDefinition::IsOptionCSet() const { return false; }

void ContainerFactory_InstallEngineDefinitions() {
  for (int32_t kind = 0; kind < 19; ++kind) {
    ContainerFactoryEntry* e = ContainerFactory_Kind(kind);
    if (!e->createDefinition) e->createDefinition = BlockDefinition_EngineCreator(kind);
  }
}

BlockDefinition* BlockDefinition_Create(BlockTypeId type) {
  const ContainerFactoryEntry* k = ContainerFactory_Kind(BlockTypeId_FactoryKind(type));
  if (!k || !k->createDefinition) return nullptr;
  BlockDefinition* d = k->createDefinition();
  // Block and component creation find their kind again through this id, so it must be set before
  // either is called.
  if (d) d->typeId = type;
  return d;
}

// Leaves useCount alone: Make in the definition table links the block to its definition and raises
// the count that ReleaseInstance lowers.
ContainerBlock* BlockDefinition_CreateBlock(BlockDefinition* d, BlockOwner* owner, ContainerBlock* parent) {
  const ContainerFactoryEntry* k = d ? ContainerFactory_Kind(BlockTypeId_FactoryKind(d->typeId)) : nullptr;
  if (!k || !k->createBlock) return nullptr;
  return k->createBlock(d, owner, parent);
}

ContainerComponent* BlockDefinition_CreateComponent(BlockDefinition* d, void* owner, uint32_t argument) {
  const ContainerFactoryEntry* k = d ? ContainerFactory_Kind(BlockTypeId_FactoryKind(d->typeId)) : nullptr;
  if (!k || !k->createComponent) return nullptr;
  return k->createComponent(d, owner, argument);
}

bool BlockDefinition_LoadBase(BlockDefinition* d, ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (version == 0 || version == 1) {
    d->id = ChunkBody_U32(s);
    // Version 0 has no key word, so reading one would consume bytes that are not part of the
    // record.
    d->settingsKey = version == 1 ? ChunkBody_U32(s) : 0;
  }
  return ChunkBody_Ok(s);
}

bool BlockDefinition_SaveBase(const BlockDefinition* d, ChunkWriter* w) {
  // A record loaded as version 0 is saved as version 1 with settings key 0.
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, d->id);
  ChunkWriter_WriteU32(w, d->settingsKey);
  return w->state != kChunkFailed;
}

float BlockDefinition_SettingFloat(const BlockDefinition* d, NameHash attribKey, float stored) {
  const AttribSet* s = SettingsOf(d);
  return s ? AttribSet_GetFloat(s, attribKey, stored) : stored;
}

bool BlockDefinition_SettingBool(const BlockDefinition* d, NameHash attribKey, bool stored) {
  const AttribSet* s = SettingsOf(d);
  return s ? AttribSet_GetBool(s, attribKey, stored) : stored;
}

uint32_t BlockDefinition_SettingHash(const BlockDefinition* d, NameHash attribKey, uint32_t stored) {
  const AttribSet* s = SettingsOf(d);
  return s ? AttribSet_GetHash(s, attribKey, stored) : stored;
}
