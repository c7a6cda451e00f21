// Block definitions: the stored description of one block of a container,
// made once per id from a "CONA" chunk and shared by every block and runtime
// component built from it. A definition's type id selects a kind of the
// container factory: kinds 0..18 are the engine's types 1..19, kinds 19..31
// the game's types 0x8000..0x800C. Each kind holds three creators: the
// definition, the block and the runtime component.
//
//   BlockDefinition* d = BlockDefinition_Create(kBlockType_Health);
//   if (d && d->Load(stream)) ... BlockDefinitionTable_Register(d) ...
//
// Every stored form starts with the type's version word and carries the
// base record {u32 version (1), id, settings key} at its end (types 16..19
// right after the version word). Readers accept every version up to the
// newest; a newer one reads nothing further, so the id stays 0 and the
// definition is not registered. Writers write the newest version.
#pragma once
#include <cstdint>

#include "foundation/text/name_hash.h"

class ChunkReader;
using ChunkWriter = ChunkReader;
class BlockDefinition;
class BlockOwner;
class ContainerBlock;
class ContainerComponent;

using BlockTypeId = uint32_t;

enum : BlockTypeId {
  kBlockType_Body = 1,
  kBlockType_Sound = 2,
  kBlockType_Group = 3,
  kBlockType_Instance = 4,
  kBlockType_Effect = 5,
  kBlockType_Render = 6,
  kBlockType_RangedRender = 7,
  kBlockType_Light = 8,
  kBlockType_BoxLight = 9,
  kBlockType_ToggleTimer = 10,
  kBlockType_ColourCurve = 11,
  kBlockType_Health = 12,
  kBlockType_PhysicsParams = 13,
  kBlockType_BlueprintLink = 14,
  kBlockType_TimedMessage = 15,
  kBlockType_DamageVolume = 16,
  kBlockType_Joint = 17,
  kBlockType_SimpleJoint = 18,
  kBlockType_Volume = 19,
  kBlockType_GameFirst = 0x8000,
  kBlockType_GameLast = 0x800C,
};

constexpr uint32_t kContainerFactoryKinds = 32;
// The blueprint every settings key is looked up under (except the blueprint
// link's own).
constexpr uint32_t kContainerSettingsBlueprint = 0x08A84412u;

// The factory kind of a type id, or -1 when it selects none.
int32_t BlockTypeId_FactoryKind(BlockTypeId type);

class BlockDefinition {
 public:
  virtual ~BlockDefinition();
  // Reads the stored form. False when the data ends early, a count does not
  // fit the bytes left or a record inside is of a version its reader does
  // not know (the rest would be read out of step): the chunk is refused.
  virtual bool Load(ChunkReader* stream) = 0;
  // Writes the stored form in its newest version.
  virtual bool Save(ChunkWriter* writer) const = 0;
  virtual uint32_t GetSettingsBlueprint() const;
  virtual uint32_t GetChannelCount() const;
  virtual bool IsOptionASet() const;
  virtual bool IsOptionBSet() const;
  virtual bool IsOptionCSet() const;

  BlockTypeId typeId = 0;
  uint32_t id = 0;
  uint32_t settingsKey = 0;
  uint16_t useCount = 0;
  uint16_t revision = 0;
};

// A definition with option A or C stands in the way of waypoint links.
inline bool BlockDefinition_BlocksNavigation(const BlockDefinition* d) {
  return d && (d->IsOptionASet() || d->IsOptionCSet());
}

// ---- the factory table ---------------------------------------------------------

using DefinitionCreateFn = BlockDefinition* (*)();
using BlockCreateFn = ContainerBlock* (*)(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
using ComponentCreateFn = ContainerComponent* (*)(BlockDefinition* definition, void* owner, uint32_t argument);
struct ContainerFactoryEntry {
  DefinitionCreateFn createDefinition = nullptr;
  BlockCreateFn createBlock = nullptr;
  ComponentCreateFn createComponent = nullptr;
};
// Kind 0..31, null outside.
ContainerFactoryEntry* ContainerFactory_Kind(int32_t kind);
// Fills the definition creators of the engine kinds 0..18 that are still
// empty (a creator the game set first stays).
void ContainerFactory_InstallEngineDefinitions();

// Null for a type without a kind or creator, or when allocation fails; else
// a new definition with its type id set and every other base field 0.
BlockDefinition* BlockDefinition_Create(BlockTypeId type);
ContainerBlock* BlockDefinition_CreateBlock(BlockDefinition* d, BlockOwner* owner, ContainerBlock* parent);
ContainerComponent* BlockDefinition_CreateComponent(BlockDefinition* d, void* owner, uint32_t argument);

// The base record: version 0 (id), 1 (id, settings key); another version
// reads nothing further (true: the definition keeps id 0). False when the
// data ends early.
bool BlockDefinition_LoadBase(BlockDefinition* d, ChunkReader* stream);
bool BlockDefinition_SaveBase(const BlockDefinition* d, ChunkWriter* writer);

// Settings overrides: the attribute `attribKey` of the property the
// definition's settings key names in its settings blueprint, or `stored`
// when the key is 0 or the property or attribute is absent.
float BlockDefinition_SettingFloat(const BlockDefinition* d, NameHash attribKey, float stored);
bool BlockDefinition_SettingBool(const BlockDefinition* d, NameHash attribKey, bool stored);
uint32_t BlockDefinition_SettingHash(const BlockDefinition* d, NameHash attribKey, uint32_t stored);
