// Ammunition definitions: the blueprint reading, the per-holder cache and
// its checkpoint and network lists.
#include "game/weapons/items/weapon_def.h"

#include <new>

#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/text/name_hash.h"
#include "game/weapons/items/weapon_def_layout.h"
#include "resources/blueprint.h"

namespace {
// Keeps one heap record per ammunition name in a hash table that owns it. A lookup that misses
// builds a record with defaults, fills it from the blueprint in WeaponDef_Validate and hands it to
// WeaponDefTable_Take, which owns it from then on. The two stream readers clear the table and fill
// it by the same steps, but keep a record even when validation fails. Validation zeroes the count,
// so a stored count has to be applied after it.
void FreeDef(void* value) {
  // The table hands its callbacks the address of the stored pointer, not the pointer itself, hence
  // the extra dereference; WriteDefEntry does the same.
  WeaponDef* def = *static_cast<WeaponDef**>(value);
  if (!def) return;
  WeaponDef_Destroy(def);
  delete def;
}

// Null when memory runs out, so callers test the result. The caller owns the record until
// WeaponDefTable_Take gets it.
WeaponDef* NewDef(uint32_t name) {
  WeaponDef* def = new (std::nothrow) WeaponDef;
  if (def) WeaponDef_ConstructNamed(def, name);
  return def;
}
}  // namespace

void WeaponDef_SetDefaults(WeaponDef* def, uint32_t name) {
  *def = WeaponDef{};
  def->name = name;
  // The line above zeroes every field. These values match the fallbacks in WeaponDef_Validate, so
  // a record that fails validation still has usable gravity and factors.
  def->gravity = 10.0f;
  def->damageModifier = 1.0f;
  for (float& f : def->factors) f = 1.0f;
}

void WeaponDef_Construct(WeaponDef* def) { WeaponDef_SetDefaults(def, 0); }
void WeaponDef_ConstructNamed(WeaponDef* def, uint32_t name) { WeaponDef_SetDefaults(def, name); }
void WeaponDef_Destroy(WeaponDef* /*def*/) {}

// Both early returns come before the first write, so a failed call leaves the record as it was,
// its ammunition count included.
bool WeaponDef_Validate(WeaponDef* def) {
  if (def->name == 0) return false;
  const AttribSet* s = Blueprint_FindProperty(kItemDefinitionBlueprint, def->name);
  if (!s) return false;
  static const uint32_t kImpactDamageType = NameHash_Compute("ImpactDamageType");
  static const uint32_t kBulletGravity = NameHash_Compute("BulletGravity");
  static const uint32_t kDamageModifier = NameHash_Compute("DamageModifier");
  static const uint32_t kDamageRadius = NameHash_Compute("DamageRadius");
  static const uint32_t kImpulseStrength = NameHash_Compute("ImpulseStrength");
  if (!def->unlimited) def->ammo = 0;
  // The step through int64_t drops the fraction (30.9 gives 30) and keeps a negative value
  // defined: -1.0 wraps to 4294967295, where a direct cast to uint32_t would be undefined. A
  // missing key gives 0, so nothing can be added to that reserve.
  def->maxAmmo = uint32_t(int64_t(AttribSet_GetFloat(s, 0x28B065EFu, 0.0f)));
  def->damageType = AttribSet_GetHash(s, kImpactDamageType, 0);
  def->hitEffect = AttribSet_GetHash(s, 0x627EED6Cu, 0);
  def->ricochetEffect = AttribSet_GetHash(s, 0x65254B95u, 0);
  def->exitEffect = AttribSet_GetHash(s, 0x2561750Eu, 0);
  def->trailA = AttribSet_GetHash(s, 0x4C0F397Cu, 0);
  def->trailB = AttribSet_GetHash(s, 0xEEDDACE5u, 0);
  def->trailAdversarialA = AttribSet_GetHash(s, 0xAAE40871u, 0);
  def->trailAdversarialB = AttribSet_GetHash(s, 0xA6D99CE8u, 0);
  def->extraKeyA = AttribSet_GetHash(s, 0x06426847u, 0);
  def->extraKeyB = AttribSet_GetHash(s, 0xBBD6D0B3u, 0);
  def->caseModel = AttribSet_GetHash(s, 0x0D4A151Au, 0);
  def->gravity = AttribSet_GetFloat(s, kBulletGravity, 10.0f);
  def->windFactor = AttribSet_GetFloat(s, 0xE089C9DFu, 0.0f);
  def->damageModifier = AttribSet_GetFloat(s, kDamageModifier, 1.0f);
  def->damageRadius = AttribSet_GetFloat(s, kDamageRadius, 1.0f);
  static constexpr uint32_t kFactorKeys[7] = {0x63FAC278u, 0x409C37AEu, 0xCA99001Cu, 0x92C15495u,
                                              0xD1A00C19u, 0xE6544F22u, 0xE9DE5E75u};
  for (uint32_t i = 0; i < 7; ++i) def->factors[i] = AttribSet_GetFloat(s, kFactorKeys[i], 1.0f);
  def->impulseStrength = AttribSet_GetFloat(s, kImpulseStrength, 0.0f);
  return true;
}

// ---- the table -----------------------------------------------------------------

void WeaponDefTable_Init(WeaponDefTable* t) {
  // This callback lets the table free the records it owns.
  t->table.releaseValue = FreeDef;
  HashTable_Reset(&t->table);
}

void WeaponDefTable_Destroy(WeaponDefTable* t) { HashTable_Destroy(&t->table); }

WeaponDef* WeaponDefTable_Find(const WeaponDefTable* t, uint32_t nameHash) {
  return static_cast<WeaponDef*>(HashTable_FindValue(&t->table, nameHash));
}

// Ownership passes in every case: after false the record is gone and the caller must not touch it.
bool WeaponDefTable_Take(WeaponDefTable* t, WeaponDef* def) {
  if (!def) return false;
  // An answer equal to bucketCount, one past the last bucket, means that nothing was inserted.
  if (HashTable_Insert(&t->table, def->name, def) == t->table.bucketCount) {
    WeaponDef_Destroy(def);
    delete def;
    return false;
  }
  return true;
}

WeaponDef* WeaponDefTable_Get(WeaponDefTable* t, uint32_t nameHash) {
  if (WeaponDef* def = WeaponDefTable_Find(t, nameHash)) return def;
  WeaponDef* def = NewDef(nameHash);
  if (!def) return nullptr;
  // A name of 0 fails here too, so a lookup never creates an entry under 0.
  if (!WeaponDef_Validate(def)) {
    WeaponDef_Destroy(def);
    delete def;
    return nullptr;
  }
  if (!WeaponDefTable_Take(t, def)) return nullptr;  // Take freed it
  return def;
}

bool WeaponDefTable_AddAmmo(WeaponDefTable* t, uint32_t amount, uint32_t nameHash) {
  WeaponDef* def = WeaponDefTable_Get(t, nameHash);
  if (!def) return false;
  const uint64_t current = WeaponDef_CurrentAmmo(def);
  // The 64-bit sum cannot wrap: 4294967290 + 10 gives 4294967300, which is then clamped, where 32
  // bits would give 4. With 100 of 120 held, adding 30 stores 120 and answers true.
  uint64_t next = current + amount;
  if (next > def->maxAmmo) next = def->maxAmmo;
  if (!def->unlimited) def->ammo = uint32_t(next);
  // An unlimited record already counts as maxAmmo, so it answers false.
  return next > current;
}

void WeaponDefTable_Clear(WeaponDefTable* t) { HashTable_Clear(&t->table); }

uint32_t WeaponDefTable_Count(const WeaponDefTable* t) { return uint32_t(t->table.entryCount); }

// ---- streams ---------------------------------------------------------------------

int64_t WeaponDef_CheckpointRecordBytes(uint32_t version) {
  if (version > kWeaponDefCheckpointVersion) return -1;
  const WeaponDefRecordLayout& l = kWeaponDefLayouts[version];
  // Version 14 gives 4 * (name + ammunition) + 1 = 9 bytes, and version 6 gives 4 * 14 + 1 = 57.
  // The version word itself is not counted.
  return 4 * int64_t(l.skipA + 1 + l.skipB + l.hasAmmo + l.skipC + l.skipD) + l.hasFlag;
}

// The order must match the last entry of kWeaponDefLayouts: name, ammunition, flag. Another order
// or field needs a new version with its own layout.
void WeaponDef_WriteCheckpoint(const WeaponDef* def, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kWeaponDefCheckpointVersion);
  ChunkWriter_WriteU32(w, def->name);
  ChunkWriter_WriteU32(w, def->ammo);
  ChunkWriter_WriteU8(w, def->unlimited);
}

bool WeaponDef_ReadCheckpoint(WeaponDef* def, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  // The version is checked before it indexes the layout table.
  if (!in.ok || version > kWeaponDefCheckpointVersion) return false;
  const WeaponDefRecordLayout& l = kWeaponDefLayouts[version];
  in.Skip(4u * l.skipA);
  def->name = in.U32();
  if (!in.ok) return false;
  // Validation runs first, so a stored count replaces the validated 0.
  WeaponDef_Validate(def);
  in.Skip(4u * l.skipB);
  // Versions 0 to 4 store no count, so those records keep the validated 0.
  if (l.hasAmmo) def->ammo = in.U32();
  in.Skip(4u * l.skipC);
  // Any nonzero byte becomes 1; versions before 6 leave the flag as it was.
  if (l.hasFlag) def->unlimited = in.U8() != 0 ? 1 : 0;
  in.Skip(4u * l.skipD);
  return in.ok;
}

namespace {
// Passed through the table walk so that one callback can write both record forms.
struct DefWriteContext {
  ChunkWriter* w;
  bool checkpoint;
};
void WriteDefEntry(uint32_t /*key*/, void* value, void* context) {
  const WeaponDef* def = *static_cast<WeaponDef**>(value);
  DefWriteContext* c = static_cast<DefWriteContext*>(context);
  if (c->checkpoint) {
    WeaponDef_WriteCheckpoint(def, c->w);
    return;
  }
  // A state entry has no version word, so it takes 9 bytes where a checkpoint entry takes 13.
  ChunkWriter_WriteU32(c->w, def->name);
  ChunkWriter_WriteU32(c->w, def->ammo);
  ChunkWriter_WriteU8(c->w, def->unlimited);
}
}  // namespace

void WeaponDefTable_WriteCheckpoint(const WeaponDefTable* t, ChunkWriter* w) {
  // The reader consumes this word and ignores it.
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, WeaponDefTable_Count(t));
  DefWriteContext c{w, true};
  HashTable_ForEach(&t->table, WriteDefEntry, &c);
}

void WeaponDefTable_WriteState(const WeaponDefTable* t, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, WeaponDefTable_Count(t));
  DefWriteContext c{w, false};
  HashTable_ForEach(&t->table, WriteDefEntry, &c);
}

bool WeaponDefTable_ReadCheckpoint(WeaponDefTable* t, ChunkReader* r) {
  RecordReader in{r};
  in.U32();
  const uint32_t count = in.U32();
  if (!in.ok) return false;
  // Cleared only once the header has been read, so a truncated header leaves the old records in
  // place. A failure further on leaves the records read so far.
  WeaponDefTable_Clear(t);
  for (uint32_t i = 0; i < count; ++i) {
    WeaponDef* def = NewDef(0);
    if (!def) return false;
    const bool ok = WeaponDef_ReadCheckpoint(def, r);
    // Kept whatever validation said; a repeated name keeps the first.
    WeaponDefTable_Take(t, def);
    // Tested only after the table has taken the record, so a failed read does not leak it.
    if (!ok) return false;
  }
  return true;
}

bool WeaponDefTable_ReadState(WeaponDefTable* t, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t count = in.U32();
  if (!in.ok) return false;
  WeaponDefTable_Clear(t);
  for (uint32_t i = 0; i < count; ++i) {
    WeaponDef* def = NewDef(0);
    if (!def) return false;
    def->name = in.U32();
    WeaponDef_Validate(def);
    // Must follow the validation above, which sets the count to 0.
    def->ammo = in.U32();
    def->unlimited = in.U8() != 0 ? 1 : 0;
    WeaponDefTable_Take(t, def);
    if (!in.ok) return false;
  }
  return true;
}
