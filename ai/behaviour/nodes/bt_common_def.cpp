/*
 * Reads and writes the frame that opens a category definition's body, sets up bindings in a known
 * state and evaluates bindings to one expected type. A load runs from BTCategoryDef_LoadFrame
 * through BTCommonDef_Load to BTDefNode_Load, and the words read on the way decide whether the
 * next level follows; the save functions write the same words in the same order. The typed reads
 * share BTEvalTyped, which lends out the value held by the caller's VariantPtr, so each of them
 * copies the payload before releasing it.
 */
#include "ai/behaviour/nodes/bt_common_def.h"

#include "ai/behaviour/core/bt_def_node.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"

bool BTCommonDef_Load(BTDefNode* node, ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t word = in.U32();
  if (!in.ok) return false;
  // A nonzero word still counts as a successful load; the node then keeps the common values it
  // already had.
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
  // With a nonzero category word the common level is absent, and the class's own fields start
  // right after that word.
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
  // The key is written in place into the value BTParam_Init left there. If that value is not a
  // VariantValueRef the key is dropped, but the path is still set.
  if (VariantValueRef* key = Variant_Cast<VariantValueRef>(p->value.value)) key->payload = VariantWords2{scope, name};
  p->path[0] = firstPath;
}

bool BTParam_IsConstFloat(const BTParam* p, float value) {
  if (p->kind != kBTParamConstant) return false;
  const VariantFloat* f = Variant_Cast<VariantFloat>(p->value.value);
  // Exact comparison without a tolerance, so a NaN matches nothing.
  return f && f->payload == value;
}

// ---- typed reads ------------------------------------------------------------------

namespace {
// The value of the binding when it has the type, else null (v released by
// the caller).
const Variant* BTEvalTyped(const BTParam* p, BTNode* node, VariantPtr* v, int32_t type, const VariantPtr* context) {
  // The null test must come before TypeId(), because an evaluation can succeed and still give no
  // value.
  if (!BTParam_Evaluate(p, node, v, context) || !v->value || v->value->TypeId() != type) return nullptr;
  return v->value;
}
}  // namespace

bool BTParam_EvalFloat(const BTParam* p, BTNode* node, float* out, const VariantPtr* context) {
  VariantPtr v{nullptr};
  const Variant* x = BTEvalTyped(p, node, &v, kVariantType_Float, context);
  // The output is written only on success, so a caller may preset a default and ignore the result.
  if (x) *out = static_cast<const VariantFloat*>(x)->payload;
  // Released on the failing path too, since v may hold a value of the wrong type.
  VariantPtr_Release(&v);
  return x != nullptr;
}

bool BTParam_EvalBool(const BTParam* p, BTNode* node, bool* out) {
  VariantPtr v{nullptr};
  const Variant* x = BTEvalTyped(p, node, &v, kVariantType_Bool, nullptr);
  if (x) *out = static_cast<const VariantBool*>(x)->payload != 0;
  VariantPtr_Release(&v);
  return x != nullptr;
}

bool BTParam_EvalPoint(const BTParam* p, BTNode* node, Vec3* out, const VariantPtr* context) {
  VariantPtr v{nullptr};
  const Variant* x = BTEvalTyped(p, node, &v, kVariantType_Vec3, context);
  if (x) {
    const VariantVec3 q = static_cast<const VariantVec3Value*>(x)->payload;
    *out = Vec3{q.x, q.y, q.z};
  }
  VariantPtr_Release(&v);
  return x != nullptr;
}

bool BTParam_EvalQuat(const BTParam* p, BTNode* node, Quat* out) {
  VariantPtr v{nullptr};
  const Variant* x = BTEvalTyped(p, node, &v, kVariantType_Vec4, nullptr);
  if (x) {
    const VariantVec4 q = static_cast<const VariantVec4Value*>(x)->payload;
    *out = Quat{q.x, q.y, q.z, q.w};
  }
  VariantPtr_Release(&v);
  return x != nullptr;
}

bool BTParam_EvalEntity(const BTParam* p, BTNode* node, uint32_t* outId, uint32_t* outClass) {
  VariantPtr v{nullptr};
  const Variant* x = BTEvalTyped(p, node, &v, kVariantType_EntityRef, nullptr);
  if (x) {
    *outId = static_cast<const VariantEntityRef*>(x)->payload.guid;
    if (outClass) *outClass = static_cast<const VariantEntityRef*>(x)->payload.second;
  }
  VariantPtr_Release(&v);
  return x != nullptr;
}

bool BTDef_ReadString(ChunkReader* reader, String* s) {
  RecordReader in{reader};
  // Tested before the read, so with too few bytes left s is not touched.
  if (!in.Has(4)) return false;
  ChunkReader_ReadStringOwned(reader, s);
  // The string read reports failure only through the reader's state here.
  return reader->state != kChunkFailed;
}
