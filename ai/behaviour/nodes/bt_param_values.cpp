// Typed reads of bindings (see the header).
#include "ai/behaviour/nodes/bt_param_values.h"

#include "ai/behaviour/core/bt_param.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"

bool BTParam_EvaluateFloat(const BTParam* param, BTNode* node, float* out) {
  VariantPtr v{nullptr};
  const VariantFloat* f = BTParam_Evaluate(param, node, &v, nullptr) ? Variant_Cast<VariantFloat>(v.value) : nullptr;
  if (f) *out = f->payload;
  VariantPtr_Release(&v);
  return f != nullptr;
}

bool BTParam_EvaluateVec3(const BTParam* param, BTNode* node, Vec3* out, const VariantPtr* context) {
  VariantPtr v{nullptr};
  const float* p = BTParam_Evaluate(param, node, &v, context) ? Variant_AsVec3(&v) : nullptr;
  if (p) *out = Vec3{p[0], p[1], p[2]};
  VariantPtr_Release(&v);
  return p != nullptr;
}

bool BTParam_EvaluateEntity(const BTParam* param, BTNode* node, uint32_t* outGuid, uint32_t* outClass) {
  VariantPtr v{nullptr};
  const VariantEntityRef* e =
      BTParam_Evaluate(param, node, &v, nullptr) ? Variant_Cast<VariantEntityRef>(v.value) : nullptr;
  if (e) {
    *outGuid = e->payload.guid;
    if (outClass) *outClass = e->payload.second;
  }
  VariantPtr_Release(&v);
  return e != nullptr;
}

bool BTState_DropParams(ChunkReader* reader, uint32_t n) {
  bool ok = true;
  for (uint32_t i = 0; i < n && ok; ++i) {
    BTParam p;
    BTParam_Init(&p);
    ok = BTParam_Load(&p, reader);
    BTParam_Destruct(&p);
  }
  return ok;
}

bool BTState_DropWords(ChunkReader* reader, uint32_t n) {
  RecordReader in{reader};
  in.Skip(uint64_t(n) * 4);
  return in.ok;
}
