#include "ai/behaviour/nodes/bt_common_def.h"

#include "ai/behaviour/core/bt_def_node.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"

bool BTCommonDef_Load(BTDefNode* node, ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t word = in.U32();
  if (!in.ok) return false;
  return word != 0 || BTDefNode_Load(node, reader);
}

void BTCommonDef_Save(const BTDefNode* node, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  BTDefNode_Save(node, w);
}

int BTCategoryDef_LoadFrame(BTDefNode* node, ChunkReader* reader, uint32_t newest, uint32_t* version) {
  RecordReader in{reader};
  *version = in.U32();
  if (!in.ok) return -1;
  if (*version > newest) return 0;
  const uint32_t category = in.U32();
  if (!in.ok) return -1;
  if (category == 0 && !BTCommonDef_Load(node, reader)) return -1;
  return 1;
}

void BTCategoryDef_SaveFrame(const BTDefNode* node, ChunkWriter* w, uint32_t newest) {
  ChunkWriter_WriteU32(w, newest);
  ChunkWriter_WriteU32(w, 0);
  BTCommonDef_Save(node, w);
}

void BTParam_InitConstFloat(BTParam* p, float value) {
  BTParam_Init(p);
  p->kind = kBTParamConstant;
  VariantPtr_SetFloat(&p->value, value);
}

void BTParam_InitVariableKey(BTParam* p, uint32_t scope, uint32_t name, uint32_t firstPath) {
  BTParam_Init(p);
  if (VariantValueRef* key = Variant_Cast<VariantValueRef>(p->value.value)) key->payload = VariantWords2{scope, name};
  p->path[0] = firstPath;
}

bool BTParam_IsConstFloat(const BTParam* p, float value) {
  if (p->kind != kBTParamConstant) return false;
  const VariantFloat* f = Variant_Cast<VariantFloat>(p->value.value);
  return f && f->payload == value;
}
