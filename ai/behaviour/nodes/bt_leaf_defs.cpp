// The simple category-100 definitions and their stored versions.
#include "ai/behaviour/nodes/bt_leaf_defs.h"

#include <new>

#include "ai/behaviour/nodes/bt_common_def.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"

namespace {

bool BTReadParam(ChunkReader* reader, BTParam* p) { return BTParam_Load(p, reader); }

}  // namespace

BTCategory100Def::BTCategory100Def(uint32_t typeCode, uint32_t runtimeType, uint32_t n)
    : BTDefNode(typeCode, runtimeType), newest(n) {}

bool BTCategory100Def::IsA(uint32_t code) const {
  return code == 100 || code == 99 || code == 1 || (code == typeCode && code >= 101 && code <= 123);
}

bool BTCategory100Def::Load(ChunkReader* reader) {
  uint32_t version = 0;
  const int frame = BTCategoryDef_LoadFrame(this, reader, newest, &version);
  return frame == 0 || (frame > 0 && LoadFields(reader, version));
}

void BTCategory100Def::Save(ChunkWriter* w) {
  BTCategoryDef_SaveFrame(this, w, newest);
  SaveFields(w);
}

// ---- 108 --------------------------------------------------------------------------

BTPlayAnimationDef::BTPlayAnimationDef(uint32_t typeCode, uint32_t runtimeType)
    : BTCategory100Def(typeCode, runtimeType, 2) {
  tickOnDone = 1;
}

bool BTPlayAnimationDef::LoadFields(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  const int32_t id = int32_t(in.U32());
  if (version >= 1) in.U8();  // stored, but every loaded node waits for the end
  if (!in.ok) return false;
  animationId = id;
  waitForEnd = 1;
  if (version < 2) tickOnDone = 1;
  return true;
}

void BTPlayAnimationDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteI32(w, animationId);
  ChunkWriter_WriteU8(w, waitForEnd);
}

// ---- 110 --------------------------------------------------------------------------

BTSetVariableDef::BTSetVariableDef(uint32_t typeCode, uint32_t runtimeType)
    : BTCategory100Def(typeCode, runtimeType, 3) {
  BTParam_Init(&target);
  BTParam_Init(&value);
}

BTSetVariableDef::~BTSetVariableDef() {
  BTParam_Destruct(&target);
  BTParam_Destruct(&value);
}

bool BTSetVariableDef::LoadFields(ChunkReader* reader, uint32_t version) {
  if (version == 3) return BTReadParam(reader, &target) && BTReadParam(reader, &value);
  RecordReader in{reader};
  const uint32_t scope = in.U32(), name = in.U32();
  if (!in.ok) return false;
  BTParam_Destruct(&target);
  BTParam_InitVariableKey(&target, scope, name, 0);
  if (version == 2) return BTReadParam(reader, &value);
  VariantPtr v{nullptr};
  const bool ok = version == 1 ? Variant_Read(&v, reader) : Variant_ReadLegacy(&v, reader);
  if (ok) {
    value.kind = kBTParamConstant;
    Variant_Assign(&value.value, &v);
  }
  VariantPtr_Release(&v);
  return ok;
}

void BTSetVariableDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&target, w);
  BTParam_Save(&value, w);
}

// ---- 113 and 122 --------------------------------------------------------------------

BTOwnerNamedDef::BTOwnerNamedDef(uint32_t typeCode, uint32_t runtimeType) : BTCategory100Def(typeCode, runtimeType, 0) {
  BTParam_Init(&name);
}

BTOwnerNamedDef::~BTOwnerNamedDef() { BTParam_Destruct(&name); }

bool BTOwnerNamedDef::LoadFields(ChunkReader* reader, uint32_t) {
  if (!BTReadParam(reader, &name)) return false;
  RecordReader in{reader};
  if (typeCode == 113) flags = in.U32();
  else wait = in.U8() != 0 ? 1 : 0;
  return in.ok;
}

void BTOwnerNamedDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&name, w);
  if (typeCode == 113) ChunkWriter_WriteU32(w, flags);
  else ChunkWriter_WriteU8(w, wait);
}

// ---- 116, 119 -------------------------------------------------------------------------

bool BTCommentDef::LoadFields(ChunkReader* reader, uint32_t) { return BTDef_ReadString(reader, &text); }
void BTCommentDef::SaveFields(ChunkWriter* w) { ChunkWriter_WriteString(w, &text); }

bool BTNoteDef::LoadFields(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  if (version >= 2) word = in.U32();
  if (version >= 1) value = in.F32();
  return in.ok && BTDef_ReadString(reader, &text);
}

void BTNoteDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, word);
  ChunkWriter_WriteF32(w, value);
  ChunkWriter_WriteString(w, &text);
}

// ---- 121 --------------------------------------------------------------------------------

BTCheckDef::~BTCheckDef() { NodeTree_Clear(&condition); }

bool BTCheckDef::LoadFields(ChunkReader* reader, uint32_t) {
  NodeTree read{nullptr};
  if (!NodeTree_Read(&read, reader)) {
    NodeTree_Clear(&read);
    return false;
  }
  NodeTree_Clear(&condition);
  condition = read;
  return true;
}

void BTCheckDef::SaveFields(ChunkWriter* w) { NodeTree_Write(&condition, w); }

// ---- 123 --------------------------------------------------------------------------------

BTSetTransformDef::BTSetTransformDef(uint32_t typeCode, uint32_t runtimeType)
    : BTCategory100Def(typeCode, runtimeType, 6) {
  BTParam_Init(&position);
  BTParam_Init(&rotation);
}

BTSetTransformDef::~BTSetTransformDef() {
  BTParam_Destruct(&position);
  BTParam_Destruct(&rotation);
}

bool BTSetTransformDef::LoadFields(ChunkReader* reader, uint32_t version) {
  if (version < 6) return true;
  if (!BTReadParam(reader, &position) || !BTReadParam(reader, &rotation)) return false;
  RecordReader in{reader};
  rotationFromParam = in.U8() != 0 ? 1 : 0;
  return in.ok;
}

void BTSetTransformDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&position, w);
  BTParam_Save(&rotation, w);
  ChunkWriter_WriteU8(w, rotationFromParam);
}

// ---- registration ---------------------------------------------------------------------------

namespace {
template <class T>
BTDefNode* BTLeafDefMake(uint32_t typeCode, uint32_t runtimeType) {
  return new (std::nothrow) T(typeCode, runtimeType);
}
// 103 (one ignored word in version 0) and 120 have no fields.
class BTEmptyLeafDef final : public BTCategory100Def {
 public:
  BTEmptyLeafDef(uint32_t typeCode, uint32_t runtimeType)
      : BTCategory100Def(typeCode, runtimeType, typeCode == 103 ? 1 : 0) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override {
    if (typeCode != 103 || version != 0) return true;
    RecordReader in{reader};
    in.U32();
    return in.ok;
  }
};
}  // namespace

void BTLeafDefs_Register() {
  BTDefFactory_Register(103, &BTLeafDefMake<BTEmptyLeafDef>);
  BTDefFactory_Register(108, &BTLeafDefMake<BTPlayAnimationDef>);
  BTDefFactory_Register(110, &BTLeafDefMake<BTSetVariableDef>);
  BTDefFactory_Register(113, &BTLeafDefMake<BTOwnerNamedDef>);
  BTDefFactory_Register(116, &BTLeafDefMake<BTCommentDef>);
  BTDefFactory_Register(119, &BTLeafDefMake<BTNoteDef>);
  BTDefFactory_Register(120, &BTLeafDefMake<BTEmptyLeafDef>);
  BTDefFactory_Register(121, &BTLeafDefMake<BTCheckDef>);
  BTDefFactory_Register(122, &BTLeafDefMake<BTOwnerNamedDef>);
  BTDefFactory_Register(123, &BTLeafDefMake<BTSetTransformDef>);
}
