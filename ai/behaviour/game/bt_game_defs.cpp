/*
 * Creates the game's node definitions by type code and moves their fields between chunk streams
 * and memory. The factory picks a constructor, which sets the defaults; loading then replaces them
 * field by field, with the record's version deciding which fields are present. Saving has one
 * layout per class, so a SaveFields must keep the field order that LoadFields expects for the
 * newest version. Bindings are managed by hand: each one is initialised in a constructor and
 * destructed in the matching destructor. Plain words are mostly read into locals and stored once
 * the reader's ok flag has been checked.
 */
#include "ai/behaviour/game/bt_game_defs.h"

#include <new>

#include "ai/behaviour/nodes/bt_common_def.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"

namespace {
void InitAll(BTParam* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) BTParam_Init(&p[i]);
}
void DestructAll(BTParam* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) BTParam_Destruct(&p[i]);
}
// Stops at the first binding that fails; those before it have already been replaced, and those
// after it keep what they held.
bool LoadAll(BTParam* p, uint32_t n, ChunkReader* reader) {
  for (uint32_t i = 0; i < n; ++i)
    if (!BTParam_Load(&p[i], reader)) return false;
  return true;
}
void SaveAll(const BTParam* p, uint32_t n, ChunkWriter* w) {
  for (uint32_t i = 0; i < n; ++i) BTParam_Save(&p[i], w);
}
// A constant binding; the caller sets its value.
VariantPtr* InitConstant(BTParam* p) {
  // Initialises without releasing anything, so a binding that is already set up must go through
  // BTParam_Destruct first, as BTNearCoverPositionDef does.
  BTParam_Init(p);
  p->kind = kBTParamConstant;
  return &p->value;
}
}  // namespace

// ---- category 100 -------------------------------------------------------------------

bool BTGameLeafDef::Load(ChunkReader* reader) {
  // A version below the oldest read stops the record after its word, as one
  // above the newest does in the frame.
  if (ChunkReader_BytesAvailable(reader) >= 4 && reader->PeekU32() < oldest) {
    // Takes just the version word and succeeds with the defaults in place. For BTStepAsideDef,
    // whose oldest version is 1, a record of version 0 ends here.
    RecordReader in{reader};
    in.U32();
    return in.ok;
  }
  // The word was only peeked at, so the base class gets the stream with the version still in it.
  // Fewer than four bytes also come this way and are left to the base class to judge.
  return BTCategory100Def::Load(reader);
}

BTShootAtTargetDef::BTShootAtTargetDef(uint32_t typeCode, uint32_t runtimeType)
    : BTGameLeafDef(typeCode, runtimeType, 0, 4) {
  BTParam_Init(&target);
}
BTShootAtTargetDef::~BTShootAtTargetDef() { BTParam_Destruct(&target); }

// The layout grew by one byte per version from 2 on. A version 2 record gives the target and
// finishWhenEmpty, while the other two take the fallbacks 1 and 0.
bool BTShootAtTargetDef::LoadFields(ChunkReader* reader, uint32_t version) {
  if (!BTParam_Load(&target, reader)) return false;
  RecordReader in{reader};
  const uint8_t empty = version >= 2 ? in.U8() : 0;
  const uint8_t dead = version >= 3 ? in.U8() : 1;
  const uint8_t alt = version >= 4 ? in.U8() : 0;
  // The three flags change together or not at all, but the target has already been replaced by the
  // time a missing byte is noticed.
  if (!in.ok) return false;
  finishWhenEmpty = empty;
  failWhenTargetDead = dead;
  altFire = alt;
  return true;
}

// Writes all three flags, the layout of version 4, which is the newest passed to the base class.
void BTShootAtTargetDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&target, w);
  ChunkWriter_WriteU8(w, finishWhenEmpty);
  ChunkWriter_WriteU8(w, failWhenTargetDead);
  ChunkWriter_WriteU8(w, altFire);
}

BTReloadDef::BTReloadDef(uint32_t typeCode, uint32_t runtimeType) : BTGameLeafDef(typeCode, runtimeType, 0, 1) {
  BTParam_Init(&param);
}
BTReloadDef::~BTReloadDef() { BTParam_Destruct(&param); }

bool BTSwitchWeaponDef::LoadFields(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint32_t c = in.U32();
  // A short record leaves the earlier class in place.
  if (in.ok) weaponClass = c;
  return in.ok;
}
void BTSwitchWeaponDef::SaveFields(ChunkWriter* w) { ChunkWriter_WriteU32(w, weaponClass); }

BTPlanTacticalPathDef::BTPlanTacticalPathDef(uint32_t typeCode, uint32_t runtimeType)
    : BTGameLeafDef(typeCode, runtimeType, 0, 6) {
  BTParam_Init(&from);
  BTParam_Init(&to);
}
BTPlanTacticalPathDef::~BTPlanTacticalPathDef() {
  BTParam_Destruct(&from);
  BTParam_Destruct(&to);
}
// The version is ignored: 0 to 6 share this layout of two bindings and a word.
bool BTPlanTacticalPathDef::LoadFields(ChunkReader* reader, uint32_t) {
  if (!BTParam_Load(&from, reader) || !BTParam_Load(&to, reader)) return false;
  RecordReader in{reader};
  const uint32_t m = in.U32();
  if (in.ok) mode = m;
  return in.ok;
}
void BTPlanTacticalPathDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&from, w);
  BTParam_Save(&to, w);
  ChunkWriter_WriteU32(w, mode);
}

BTSetBrainPropertyDef::BTSetBrainPropertyDef(uint32_t typeCode, uint32_t runtimeType)
    : BTGameLeafDef(typeCode, runtimeType, 0, 0) {
  BTParam_Init(&param);
  VariantPtr_SetTaggedInt(&value, 0, 0x022DF815u);
}
// Both the binding and the separate variant hold values of their own, so each needs its own
// release.
BTSetBrainPropertyDef::~BTSetBrainPropertyDef() {
  BTParam_Destruct(&param);
  VariantPtr_Release(&value);
}
// The variant follows the binding in the stream and is not touched if the binding fails.
bool BTSetBrainPropertyDef::LoadFields(ChunkReader* reader, uint32_t) {
  return BTParam_Load(&param, reader) && Variant_Read(&value, reader);
}
void BTSetBrainPropertyDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&param, w);
  Variant_Write(&value, w);
}

BTPointBeforeNodeDef::BTPointBeforeNodeDef(uint32_t typeCode, uint32_t runtimeType)
    : BTGameLeafDef(typeCode, runtimeType, 0, 6) {
  BTParam_Init(&node);
  // Gives a new node a constant distance of 1 until a record replaces it.
  BTParam_InitConstFloat(&distance, 1.0f);
}
BTPointBeforeNodeDef::~BTPointBeforeNodeDef() {
  BTParam_Destruct(&node);
  BTParam_Destruct(&distance);
}
bool BTPointBeforeNodeDef::LoadFields(ChunkReader* reader, uint32_t) {
  if (!BTParam_Load(&node, reader) || !BTParam_Load(&distance, reader)) return false;
  RecordReader in{reader};
  // The declarators are evaluated from left to right, so the scope is read before the name, in the
  // order SaveFields writes them.
  const uint32_t scope = in.U32(), name = in.U32();
  if (!in.ok) return false;
  outputScope = scope;
  outputName = name;
  return true;
}
void BTPointBeforeNodeDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&node, w);
  BTParam_Save(&distance, w);
  ChunkWriter_WriteU32(w, outputScope);
  ChunkWriter_WriteU32(w, outputName);
}

BTChooseCoverPositionDef::BTChooseCoverPositionDef(uint32_t typeCode, uint32_t runtimeType)
    : BTGameLeafDef(typeCode, runtimeType, 0, 2) {
  InitAll(p, 6);
}
BTChooseCoverPositionDef::~BTChooseCoverPositionDef() { DestructAll(p, 6); }

bool BTChooseCoverPositionDef::LoadFields(ChunkReader* reader, uint32_t version) {
  if (!LoadAll(p, 2, reader)) return false;
  // From version 2 on, the remaining four are full bindings like the first two, which is also what
  // SaveFields writes.
  if (version >= 2) return LoadAll(p + 2, 4, reader);
  // Older records hold variable keys for p3 on: four in version 1; two in
  // version 0, whose second serves p4 to p6.
  RecordReader in{reader};
  uint32_t keys[4][2];
  // Each key is two words, so version 1 holds 32 bytes here and version 0 holds 16.
  const uint32_t stored = version == 1 ? 4 : 2;
  for (uint32_t i = 0; i < stored; ++i) {
    keys[i][0] = in.U32();
    keys[i][1] = in.U32();
  }
  // All keys are read before a binding is changed, so a short record leaves p3 to p6 as they were.
  if (!in.ok) return false;
  for (uint32_t i = 0; i < 4; ++i) {
    // Indexes past the stored keys fall back to the last one. In version 0, i = 0, 1, 2, 3 gives k
    // = 0, 1, 1, 1; in version 1, k equals i.
    const uint32_t k = i < stored ? i : stored - 1;
    // The constructor has already initialised this binding, so its content is released before the
    // key is put in.
    BTParam_Destruct(&p[2 + i]);
    BTParam_InitVariableKey(&p[2 + i], keys[k][0], keys[k][1], 0);
  }
  return true;
}
void BTChooseCoverPositionDef::SaveFields(ChunkWriter* w) { SaveAll(p, 6, w); }

BTNoOpDef::BTNoOpDef(uint32_t typeCode, uint32_t runtimeType) : BTGameLeafDef(typeCode, runtimeType, 0, 0) {
  InitAll(p, 3);
}
BTNoOpDef::~BTNoOpDef() { DestructAll(p, 3); }
bool BTNoOpDef::LoadFields(ChunkReader* reader, uint32_t) { return LoadAll(p, 3, reader); }
void BTNoOpDef::SaveFields(ChunkWriter* w) { SaveAll(p, 3, w); }

bool BTVehicleDriveDef::LoadFields(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  // Version 0 has no byte here and sets the flag to 1, the same value as the member's default.
  const uint8_t f = version >= 1 ? in.U8() : 1;
  if (in.ok) flag = f;
  return in.ok;
}
void BTVehicleDriveDef::SaveFields(ChunkWriter* w) { ChunkWriter_WriteU8(w, flag); }

bool BTVehicleGunDef::LoadFields(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  // In version 0 neither byte is present and both flags become 0. From version 1 on, flagA comes
  // first.
  const uint8_t a = version >= 1 ? in.U8() : 0;
  const uint8_t b = version >= 1 ? in.U8() : 0;
  if (!in.ok) return false;
  flagA = a;
  flagB = b;
  return true;
}
void BTVehicleGunDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteU8(w, flagA);
  ChunkWriter_WriteU8(w, flagB);
}

BTGameParamDef::BTGameParamDef(uint32_t typeCode, uint32_t runtimeType, uint32_t fromVersion)
    : BTGameLeafDef(typeCode, runtimeType, 0, 1), fromVersion(fromVersion) {
  BTParam_Init(&param);
}
BTGameParamDef::~BTGameParamDef() { BTParam_Destruct(&param); }
bool BTGameParamDef::LoadFields(ChunkReader* reader, uint32_t version) {
  // A record older than fromVersion succeeds without reading, and the binding keeps its value.
  // BTSayLineDef passes 1, so its version 0 records have no binding; BTSetSniperPointDef passes 0,
  // and an unsigned version is never below that.
  return version < fromVersion || BTParam_Load(&param, reader);
}
void BTGameParamDef::SaveFields(ChunkWriter* w) { BTParam_Save(&param, w); }

BTStepAsideDef::BTStepAsideDef(uint32_t typeCode, uint32_t runtimeType)
    : BTGameLeafDef(typeCode, runtimeType, 1, 2) {
  InitAll(p, 4);
  tickOnDone = 1;
}
BTStepAsideDef::~BTStepAsideDef() { DestructAll(p, 4); }
bool BTStepAsideDef::LoadFields(ChunkReader* reader, uint32_t version) {
  // Version 1 holds p1 alone, and p2 to p4 then stay as initialised; version 2 holds all four.
  // Version 0 does not get this far, because the oldest version passed to the base class is 1.
  return LoadAll(p, 1, reader) && (version < 2 || LoadAll(p + 1, 3, reader));
}
void BTStepAsideDef::SaveFields(ChunkWriter* w) { SaveAll(p, 4, w); }

bool BTGameWordDef::LoadFields(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint32_t v = in.U32();
  if (in.ok) word = v;
  return in.ok;
}
void BTGameWordDef::SaveFields(ChunkWriter* w) { ChunkWriter_WriteU32(w, word); }

// ---- 111, game version ----------------------------------------------------------------

BTGameSendCommandDef::~BTGameSendCommandDef() { DropGameData(); }

// The data is an untyped pointer, so it has to go back to the command type that made it. Clearing
// both pointers makes a second call do nothing, which lets Load and the destructor share this.
void BTGameSendCommandDef::DropGameData() {
  if (gameData && gameDataOwner) gameDataOwner->DestroyGameData(gameData);
  gameData = nullptr;
  gameDataOwner = nullptr;
}

bool BTGameSendCommandDef::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // Any other game version succeeds with nothing more read, so the node keeps its current fields.
  if (version != 0) return true;
  if (!BTSendCommandDef::Load(reader)) return false;
  // Data from an earlier Load is dropped before new data can take its place.
  DropGameData();
  BTCommandType* kind = BTCommandType_Find(commandType);
  // Comes after the engine record, which supplies commandType. An unknown command, or one that
  // creates no data, is still a successful load.
  if (!kind) return true;
  void* data = kind->CreateGameData();
  if (!data) return true;
  // Ownership is recorded before the read, so the destructor also frees data whose read failed.
  gameData = data;
  gameDataOwner = kind;
  return kind->ReadGameData(data, reader);
}

void BTGameSendCommandDef::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  BTSendCommandDef::Save(w);
  BTCommandType* kind = BTCommandType_Find(commandType);
  // The command's own data goes last, since Load needs the command type from the engine record to
  // know who reads it.
  if (kind && kind->HasGameData() && gameData) kind->WriteGameData(gameData, w);
}

// ---- category 700 and 800 -----------------------------------------------------------

BTPhaseCycleDef::BTPhaseCycleDef(uint32_t typeCode, uint32_t runtimeType)
    : BTCompositeDef(typeCode, runtimeType, 0, 1) {
  BTParam_Init(&param);
}
BTPhaseCycleDef::~BTPhaseCycleDef() { BTParam_Destruct(&param); }
bool BTPhaseCycleDef::LoadFields(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  uint32_t words[6];
  // The six words are gathered first, so a short record changes none of w. The binding comes after
  // them, and if it fails the words have already been stored.
  for (uint32_t& x : words) x = in.U32();
  if (!in.ok) return false;
  for (int i = 0; i < 6; ++i) w[i] = words[i];
  return BTParam_Load(&param, reader);
}
// The parameter is called writer here because w is the member array.
void BTPhaseCycleDef::SaveFields(ChunkWriter* writer) {
  for (uint32_t x : w) ChunkWriter_WriteU32(writer, x);
  BTParam_Save(&param, writer);
}

BTAttachToEntityDef::BTAttachToEntityDef(uint32_t typeCode, uint32_t runtimeType)
    : BTGameDecoratorDef(typeCode, runtimeType, 0) {
  BTParam_Init(&p1);
  BTParam_Init(&p2);
}
BTAttachToEntityDef::~BTAttachToEntityDef() {
  BTParam_Destruct(&p1);
  BTParam_Destruct(&p2);
}
bool BTAttachToEntityDef::LoadFields(ChunkReader* reader, uint32_t) {
  return BTParam_Load(&p1, reader) && BTParam_Load(&p2, reader);
}
void BTAttachToEntityDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&p1, w);
  BTParam_Save(&p2, w);
}

BTFlagGateDef::BTFlagGateDef(uint32_t typeCode, uint32_t runtimeType) : BTGameDecoratorDef(typeCode, runtimeType, 1) {
  // These bindings are still raw memory, so InitConstant can be used without a destruct first.
  for (BTParam& x : p) VariantPtr_SetBool(InitConstant(&x), true);
}
BTFlagGateDef::~BTFlagGateDef() { DestructAll(p, 3); }
bool BTFlagGateDef::LoadFields(ChunkReader* reader, uint32_t version) {
  // A version 0 record holds p1 alone; p2 and p3 then keep the constant true from the constructor.
  return LoadAll(p, 1, reader) && (version < 1 || LoadAll(p + 1, 2, reader));
}
void BTFlagGateDef::SaveFields(ChunkWriter* w) { SaveAll(p, 3, w); }

bool BTTagByOutcomeDef::LoadFields(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  uint8_t f[4];
  int32_t v[4];
  // Four flag bytes come first, then four words, 20 bytes in all. They go through locals so that a
  // short record changes none of the eight members.
  for (uint8_t& x : f) x = in.U8();
  for (int32_t& x : v) x = int32_t(in.U32());
  if (!in.ok) return false;
  for (int i = 0; i < 4; ++i) {
    flags[i] = f[i];
    values[i] = v[i];
  }
  return true;
}
void BTTagByOutcomeDef::SaveFields(ChunkWriter* w) {
  for (uint8_t x : flags) ChunkWriter_WriteU8(w, x);
  // The cast keeps the bits: -1 is written as 0xFFFFFFFF, and the cast in LoadFields turns it back
  // into -1.
  for (int32_t x : values) ChunkWriter_WriteU32(w, uint32_t(x));
}

// ---- category 900 -------------------------------------------------------------------

BTGameConditionDef::BTGameConditionDef(uint32_t typeCode, uint32_t runtimeType, uint32_t paramCount, float interval)
    : BTWorldConditionDef(typeCode, runtimeType, 0, interval), paramCount(paramCount) {
  // All four bindings are initialised and later destructed whatever paramCount is; the count only
  // limits how many pass through the stream. LoadFields and SaveFields must use the same count, or
  // whatever follows in the stream is misread.
  InitAll(p, 4);
}
BTGameConditionDef::~BTGameConditionDef() { DestructAll(p, 4); }
bool BTGameConditionDef::LoadFields(ChunkReader* reader, uint32_t) { return LoadAll(p, paramCount, reader); }
void BTGameConditionDef::SaveFields(ChunkWriter* w) { SaveAll(p, paramCount, w); }

bool BTConditionParamDef::Load(ChunkReader* reader) {
  RecordReader in{reader};
  in.U32();
  // The order of the chain is the order of the stream: version word, condition block, then the
  // single binding. The first failure stops the rest.
  return in.ok && BTConditionDef_LoadBlock(this, reader) && LoadFields(reader, 1);
}

BTNearCoverPositionDef::BTNearCoverPositionDef(uint32_t typeCode, uint32_t runtimeType)
    : BTGameConditionDef(typeCode, runtimeType, 4) {
  // The base constructor has already initialised all four, so the three that get typed defaults
  // are destructed first. p4 keeps its plain initial state.
  for (int i = 0; i < 3; ++i) BTParam_Destruct(&p[i]);
  VariantPtr_SetEntityRef(InitConstant(&p[0]), kEntityGuidNone, 56);
  VariantPtr_SetVec3(InitConstant(&p[1]), 0.0f, 0.0f, 0.0f);
  VariantPtr_SetFloat(InitConstant(&p[2]), 0.0f);
}

BTPerceivedWithinDef::BTPerceivedWithinDef(uint32_t typeCode, uint32_t runtimeType)
    : BTGameConditionDef(typeCode, runtimeType, 4) {
  // Only p3 and p4 get typed defaults; p1 and p2 stay as the base constructor left them.
  BTParam_Destruct(&p[2]);
  BTParam_Destruct(&p[3]);
  VariantPtr_SetFloat(InitConstant(&p[2]), 1.0f);
  VariantPtr_SetTaggedInt(InitConstant(&p[3]), 0, 0xE30ED2C5u);
}

BTWaypointQueryFindsDef::BTWaypointQueryFindsDef(uint32_t typeCode, uint32_t runtimeType)
    : BTGameConditionDef(typeCode, runtimeType, 2, 0.0f) {}
// The query is given back here, and the base destructor then releases the bindings.
BTWaypointQueryFindsDef::~BTWaypointQueryFindsDef() { DropQuery(); }

void BTWaypointQueryFindsDef::DropQuery() {
  // The service that created the query must also destroy it. Clearing the pointer lets the next
  // Load or the destructor call this again.
  if (query) BTQueryDefService_Get()->DestroyQueryDef(query);
  query = nullptr;
}

bool BTWaypointQueryFindsDef::LoadFields(ChunkReader* reader, uint32_t) {
  // Dropped before anything is read, so a failed load can't leave the old query beside a new type.
  DropQuery();
  RecordReader in{reader};
  const uint32_t k = in.U32(), type = in.U32();
  if (!in.ok) return false;
  kind = k;
  queryType = type;
  query = BTQueryDefService_Get()->CreateQueryDef(type);
  // If the service makes no query for the type, no query record is read and the bindings follow
  // the type word directly, matching SaveFields. A query whose read fails stays owned and goes
  // with the next DropQuery.
  if (query && !BTQueryDefService_Get()->ReadQueryDef(query, reader)) return false;
  return BTGameConditionDef::LoadFields(reader, 0);
}

void BTWaypointQueryFindsDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kind);
  ChunkWriter_WriteU32(w, queryType);
  if (query) BTQueryDefService_Get()->WriteQueryDef(query, w);
  BTGameConditionDef::SaveFields(w);
}

// ---- 905, game version ----------------------------------------------------------------

bool BTGameLineOfSightDef::Load(ChunkReader* reader) {
  if (ChunkReader_BytesAvailable(reader) < 4) return false;
  // The peek leaves the stream in place, so the engine class reads its own record from the first
  // word.
  if (reader->PeekU32() < 1000) return BTLineOfSightDef::Load(reader);
  RecordReader in{reader};
  // Values above 1000 end here: 1001 is consumed, nothing else is read, and the node keeps its
  // fields.
  if (in.U32() != 1000) return in.ok;
  if (!BTLineOfSightDef::Load(reader)) return false;
  // The flag byte sits behind the whole engine record, so it can only be read once that has
  // loaded.
  const uint8_t flag = in.U8();
  if (!in.ok) return false;
  gameFlag = flag;
  // The flag adds one bit to the mask just loaded; a zero flag leaves the mask alone.
  if (gameFlag) excludeMask |= 0x8000;
  return true;
}

void BTGameLineOfSightDef::Save(ChunkWriter* w) {
  // This leading word is what sends Load down the game path instead of the engine's.
  ChunkWriter_WriteU32(w, 1000);
  BTLineOfSightDef::Save(w);
  ChunkWriter_WriteU8(w, gameFlag);
}

// ---- the factory ----------------------------------------------------------------------

namespace {
template <class T>
BTDefNode* Make(uint32_t typeCode, uint32_t runtimeType) {
  // With nothrow, a failed allocation gives null and the constructor is not run.
  return new (std::nothrow) T(typeCode, runtimeType);
}
}  // namespace

BTDefNode* GameBTNodeDef_Create(uint32_t typeCode, uint32_t runtimeType) {
  // The switch only picks a function, so creation happens in one place below. A new class needs a
  // case here, and its constructor must take the two codes that Make passes.
  BTDefMakeFn make = nullptr;
  switch (typeCode) {
    case 111: make = &Make<BTGameSendCommandDef>; break;
    case 905: make = &Make<BTGameLineOfSightDef>; break;
    case 1002: make = &Make<BTShootAtTargetDef>; break;
    case 1003: make = &Make<BTReloadDef>; break;
    case 1006: make = &Make<BTSwitchWeaponDef>; break;
    case 1009: make = &Make<BTPlanTacticalPathDef>; break;
    case 1010: make = &Make<BTAdvanceTacticalPathDef>; break;
    case 1011: make = &Make<BTSetBrainPropertyDef>; break;
    case 1012: make = &Make<BTUseItemDef>; break;
    case 1013: make = &Make<BTPointBeforeNodeDef>; break;
    case 1014: make = &Make<BTChooseCoverPositionDef>; break;
    case 1015: make = &Make<BTNoOpDef>; break;
    case 1016: make = &Make<BTMountTurretDef>; break;
    case 1017: make = &Make<BTDismountTurretDef>; break;
    case 1018: make = &Make<BTVehicleDriveDef>; break;
    case 1019: make = &Make<BTPickUpBodyDef>; break;
    case 1020: make = &Make<BTDropBodyDef>; break;
    case 1021: make = &Make<BTAttendBodyDef>; break;
    case 1022: make = &Make<BTVehicleSecondGunDef>; break;
    case 1023: make = &Make<BTSetCharacterFlagDef>; break;
    case 1024: make = &Make<BTVehicleMachineGunDef>; break;
    case 1025: make = &Make<BTSetSniperPointDef>; break;
    case 1026: make = &Make<BTReleaseSniperPointDef>; break;
    case 1027: make = &Make<BTWatchFromSniperPointDef>; break;
    case 1028: make = &Make<BTSnipeFromSniperPointDef>; break;
    case 1029: make = &Make<BTSayLineDef>; break;
    case 1030: make = &Make<BTStepAsideDef>; break;
    case 1031: make = &Make<BTGrenadeReactionDef>; break;
    case 1032: make = &Make<BTSetBehaviourTagDef>; break;
    case 1033: make = &Make<BTVehicleMainGunDef>; break;
    case 1034: make = &Make<BTLeaveVolumeDef>; break;
    case 1035: make = &Make<BTStopMoveDef>; break;
    case 2000: make = &Make<BTPhaseCycleDef>; break;
    case 3000: make = &Make<BTWatchBodyDef>; break;
    case 3001: make = &Make<BTAttachToEntityDef>; break;
    case 3002: make = &Make<BTFlagGateDef>; break;
    case 3003: make = &Make<BTTagByOutcomeDef>; break;
    case 4001: make = &Make<BTConditionParamDef>; break;
    case 4002: make = &Make<BTNearCoverPositionDef>; break;
    case 4003: make = &Make<BTPerceivedWithinDef>; break;
    case 4004: make = &Make<BTWaypointQueryFindsDef>; break;
    case 4005: make = &Make<BTTurretCanAimDef>; break;
    default: return nullptr;
  }
  return make(typeCode, runtimeType);
}

// Must run before trees with game codes are loaded, since this slot is how the definition factory
// reaches the classes above.
void BTGameDefs_Install() { BTDefFactory_SetGame(&GameBTNodeDef_Create); }
