// The ammunition definitions a weapon holder caches: one record per
// ammunition kind, read from the item-definition blueprint on first use and
// kept per holder, so the reserve count of an ammunition lives with its
// holder and outlasts the weapons that fire it.
//
//   WeaponDefTable t;  WeaponDefTable_Init(&t);
//   if (WeaponDef* d = WeaponDefTable_Get(&t, ammoKey)) use(d->gravity);
//   WeaponDefTable_AddAmmo(&t, 30, ammoKey);   // clamped to maxAmmo
//   WeaponDefTable_Clear(&t);  WeaponDefTable_Destroy(&t);
#pragma once
#include <cstdint>

#include "foundation/containers/hash_table.h"

class ChunkReader;
using ChunkWriter = ChunkReader;

// The item-definition blueprint: item and ammunition entries by name hash.
constexpr uint32_t kItemDefinitionBlueprint = 0x2D6282F8u;
constexpr uint32_t kWeaponDefCheckpointVersion = 14;

struct WeaponDef {
  uint32_t name;
  uint32_t damageType;
  uint32_t hitEffect;
  uint32_t ricochetEffect;
  uint32_t exitEffect;
  uint32_t trailA;
  uint32_t trailB;
  uint32_t trailAdversarialA;
  uint32_t trailAdversarialB;
  uint32_t extraKeyA;
  uint32_t extraKeyB;
  uint32_t caseModel;
  uint32_t ammo;
  uint32_t maxAmmo;
  uint8_t unlimited;
  float windFactor;
  float gravity;
  float damageModifier;
  float damageRadius;
  float factors[7];
  float impulseStrength;
};

void WeaponDef_SetDefaults(WeaponDef* def, uint32_t name = 0);
void WeaponDef_Construct(WeaponDef* def);
void WeaponDef_ConstructNamed(WeaponDef* def, uint32_t name);
void WeaponDef_Destroy(WeaponDef* def);
// Reads the blueprint entry of the record's name; false when the name is 0
// or the entry is missing. Ammunition goes to 0 unless unlimited.
bool WeaponDef_Validate(WeaponDef* def);
// The ammunition a user sees: maxAmmo while unlimited, else ammo.
inline uint32_t WeaponDef_CurrentAmmo(const WeaponDef* def) { return def->unlimited ? def->maxAmmo : def->ammo; }

// Name hash -> owned WeaponDef*.
struct WeaponDefTable {
  HashTable table;
};

void WeaponDefTable_Init(WeaponDefTable* t);
void WeaponDefTable_Destroy(WeaponDefTable* t);
// The cached record, else one read from the blueprint (null when it cannot
// be; misses are not cached).
WeaponDef* WeaponDefTable_Get(WeaponDefTable* t, uint32_t nameHash);
// The cached record only.
WeaponDef* WeaponDefTable_Find(const WeaponDefTable* t, uint32_t nameHash);
// Adds up to maxAmmo (in 64 bits); true when the count rose.
bool WeaponDefTable_AddAmmo(WeaponDefTable* t, uint32_t amount, uint32_t nameHash);
void WeaponDefTable_Clear(WeaponDefTable* t);
// Takes a new record under its name; a name already held keeps the first
// record and frees this one (false).
bool WeaponDefTable_Take(WeaponDefTable* t, WeaponDef* def);
uint32_t WeaponDefTable_Count(const WeaponDefTable* t);

// Streams. The readers replace the whole table; they expect a stream whose
// record has been measured whole (WeaponHolder_Load and _ReadState do that).
void WeaponDefTable_WriteCheckpoint(const WeaponDefTable* t, ChunkWriter* w);
bool WeaponDefTable_ReadCheckpoint(WeaponDefTable* t, ChunkReader* r);
void WeaponDefTable_WriteState(const WeaponDefTable* t, ChunkWriter* w);
bool WeaponDefTable_ReadState(WeaponDefTable* t, ChunkReader* r);
// One checkpoint record (its version word first) into a record with
// defaults; false for a version this build cannot read to its end.
bool WeaponDef_ReadCheckpoint(WeaponDef* def, ChunkReader* r);
void WeaponDef_WriteCheckpoint(const WeaponDef* def, ChunkWriter* w);
// The 4-byte words that follow a checkpoint record's version word, -1 for a
// version not known; the u8 flag of versions 6 and up counts as one more byte
// in WeaponDef_CheckpointRecordBytes.
int64_t WeaponDef_CheckpointRecordBytes(uint32_t version);
