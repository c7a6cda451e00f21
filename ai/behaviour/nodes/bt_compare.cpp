// The compare condition: its definition in every stored version, the saved
// state and the operator table.
#include "ai/behaviour/nodes/bt_compare.h"

#include <cmath>
#include <new>

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"

namespace {

// A null pointer and an empty value both give 0, so two empty operands have equal types and it is
// left to the accepted-type tests to refuse them.
int32_t BTTypeOf(const VariantPtr* v) { return v && v->value ? v->value->TypeId() : 0; }

// Returns false so that callers can mark the node and answer no in one statement.
bool BTCompareFail(BTNode* node) {
  node->flags |= kBTNodeFailed;
  return false;
}

// -1, 0, 1 of an ordered comparison; 2 when unordered (a NaN).
int BTOrder(const Variant* a, const Variant* b, int32_t type) {
  switch (type) {
    case kVariantType_Int: {
      const int32_t x = static_cast<const VariantInt*>(a)->payload, y = static_cast<const VariantInt*>(b)->payload;
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case kVariantType_Float: {
      const float x = static_cast<const VariantFloat*>(a)->payload, y = static_cast<const VariantFloat*>(b)->payload;
      // With a NaN on either side all three tests are false, which leaves 2. Less, equal and
      // greater must not be inferred from each other here.
      return x < y ? -1 : x > y ? 1 : x == y ? 0 : 2;
    }
    case kVariantType_Int16: {
      // Int16 payloads are compared as unsigned numbers: a stored -1 becomes 65535 and ranks above
      // 1.
      const uint16_t x = uint16_t(static_cast<const VariantInt16*>(a)->payload);
      const uint16_t y = uint16_t(static_cast<const VariantInt16*>(b)->payload);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    default: {
      // One-byte payloads are compared as unsigned as well, so the bit pattern 0xFF ranks as 255.
      const uint8_t x = static_cast<const VariantInt8*>(a)->payload, y = static_cast<const VariantInt8*>(b)->payload;
      return x < y ? -1 : x > y ? 1 : 0;
    }
  }
}

// Equality is looser than order for floats. 1.00005 and 1.0 differ by less than 0.0001 and count
// as equal, yet BTOrder puts the first above the second, so "less or equal" answers no for the
// same pair.
bool BTEquals(const Variant* a, const Variant* b, int32_t type) {
  switch (type) {
    case kVariantType_Float:
      // Written as a negated >=, so a NaN difference counts as equal; a plain < would turn that
      // around.
      return !(std::fabs(static_cast<const VariantFloat*>(a)->payload - static_cast<const VariantFloat*>(b)->payload) >=
               0.0001f);
    case kVariantType_Vec3: {
      const VariantVec3 p = static_cast<const VariantVec3Value*>(a)->payload;
      const VariantVec3 q = static_cast<const VariantVec3Value*>(b)->payload;
      const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
      // The squared distance is tested, so the limit of 0.000001 means 0.001 units. A gap of
      // 0.0005 on one axis gives 0.00000025 and is equal.
      return !(dx * dx + dy * dy + dz * dz >= 0.000001f);
    }
    case kVariantType_UInt32:
      return static_cast<const VariantUInt32*>(a)->payload == static_cast<const VariantUInt32*>(b)->payload;
    case kVariantType_EntityRef: {
      const VariantEntityRefData x = static_cast<const VariantEntityRef*>(a)->payload;
      const VariantEntityRefData y = static_cast<const VariantEntityRef*>(b)->payload;
      // Both words must match; the same guid with another second word is a different reference.
      return x.guid == y.guid && x.second == y.second;
    }
    case kVariantType_TaggedInt: {
      const VariantTaggedIntData x = static_cast<const VariantTaggedInt*>(a)->payload;
      const VariantTaggedIntData y = static_cast<const VariantTaggedInt*>(b)->payload;
      return x.value == y.value && x.tag == y.tag;
    }
    default:
      // The remaining accepted types are whole numbers, for which BTOrder is exact.
      return BTOrder(a, b, type) == 0;
  }
}

// Accepted types must be ones BTOrder can cast, because its default branch treats anything else as
// a one-byte integer.
bool BTOrderedType(int32_t t) {
  return t == kVariantType_Int || t == kVariantType_Float || t == kVariantType_Int16 || t == kVariantType_Int8;
}

// A type added here also needs a case in BTEquals, unless BTOrder handles it.
bool BTEqualityType(int32_t t) {
  return BTOrderedType(t) || t == kVariantType_Vec3 || t == kVariantType_UInt32 || t == kVariantType_EntityRef ||
         t == kVariantType_TaggedInt;
}

// The older inline form of versions 1 to 3 (see Load).
bool BTReadOldVariable(RecordReader& in, BTParam* p) {
  // The three words are read before the one test of in.ok, and p stays untouched when the stream
  // ran short.
  const uint32_t scope = in.U32(), name = in.U32(), index = in.U32();
  if (!in.ok) return false;
  BTParam_InitVariableKey(p, scope, name, index);
  return true;
}

}  // namespace

BTCompareDef::BTCompareDef(uint32_t typeCode, uint32_t runtimeType) : BTConditionDef(typeCode, runtimeType) {
  BTParam_Init(&valueA);
  BTParam_Init(&valueB);
}

BTCompareDef::~BTCompareDef() {
  BTParam_Destruct(&valueA);
  BTParam_Destruct(&valueB);
}

bool BTCompareDef::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // A newer version is accepted without reading its fields. The operator stays at its default of
  // 0, for which BTCompare_Apply marks the node Failed.
  if (version > 4) return true;
  if (!BTConditionDef_LoadBlock(this, reader)) return false;
  // Version 0 stored only the condition block, so there are no operands or operator to read.
  if (version == 0) return true;
  if (version == 4) {
    if (!BTParam_Load(&valueA, reader)) return false;
    op = in.U32();
    return in.ok && BTParam_Load(&valueB, reader);
  }
  if (version == 3) {
    // Version 3 stores both bindings first and the operator later, among older fields that are
    // read only to move the stream past them.
    if (!BTParam_Load(&valueA, reader) || !BTParam_Load(&valueB, reader)) return false;
    in.U32();
    in.U32();
    const uint32_t index = in.U32();
    const uint32_t code = in.U32();
    in.U8();
    in.Skip(12);
    VariantPtr dropped{nullptr};
    const bool ok = in.ok && Variant_Read(&dropped, reader);
    VariantPtr_Release(&dropped);
    if (!ok) return false;
    // The separately stored index replaces the path that came with A's binding. This waits until
    // the whole record has been read, so a short stream does not change the path or the operator.
    valueA.path[0] = index;
    valueA.path[1] = valueA.path[2] = 0;
    op = code;
    return true;
  }
  // Versions 1 and 2: A's key and index word, the operator, then B as a
  // variable or as the typed value that follows.
  BTParam a, b;
  // The operands are built in temporaries and copied over only when everything was read, so a
  // failed load leaves valueA, valueB and op as they were.
  BTParam_Init(&a);
  BTParam_Init(&b);
  bool ok = BTReadOldVariable(in, &a);
  const uint32_t code = in.U32();
  const bool bIsVariable = in.U8() != 0;
  // B's key words are in the record even when the flag says constant, so they must be read either
  // way to reach the typed value.
  ok = ok && in.ok && BTReadOldVariable(in, &b);
  VariantPtr constant{nullptr};
  // The typed value is likewise present for a variable B and is then dropped; versions 1 and 2
  // differ only in its encoding.
  ok = ok && (version == 2 ? Variant_Read(&constant, reader) : Variant_ReadLegacy(&constant, reader));
  if (ok) {
    if (!bIsVariable) {
      // Replaces the variable key just read with a constant binding.
      BTParam_Init(&b);
      b.kind = kBTParamConstant;
      Variant_Assign(&b.value, &constant);
    }
    BTParam_Copy(&valueA, &a);
    BTParam_Copy(&valueB, &b);
    op = code;
  }
  VariantPtr_Release(&constant);
  BTParam_Destruct(&a);
  BTParam_Destruct(&b);
  return ok;
}

void BTCompareDef::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 4);
  BTConditionDef_SaveBlock(this, w);
  BTParam_Save(&valueA, w);
  ChunkWriter_WriteU32(w, op);
  BTParam_Save(&valueB, w);
}

bool BTCompareNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version > 4) return true;
  if (!BTConditionNode_LoadState(this, reader)) return false;
  // Older node states carried copies of the operands. The definition supplies them now, so they
  // are read and dropped to leave the stream at the end of this record.
  if (version == 3) {
    BTParam dropped;
    BTParam_Init(&dropped);
    bool ok = BTParam_Load(&dropped, reader);
    in.U32();
    ok = ok && in.ok && BTParam_Load(&dropped, reader);
    BTParam_Destruct(&dropped);
    return ok;
  }
  if (version == 1 || version == 2) {
    // The same layout as the old definition record: 12 bytes of A's key and index plus 4 of the
    // operator make 16, then B's flag byte and its 12 bytes.
    in.Skip(16);
    in.U8();
    in.Skip(12);
    VariantPtr dropped{nullptr};
    const bool ok = in.ok && (version == 2 ? Variant_Read(&dropped, reader) : Variant_ReadLegacy(&dropped, reader));
    VariantPtr_Release(&dropped);
    return ok;
  }
  return true;
}

void BTCompareNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 4);
  BTConditionNode_SaveState(this, w);
}

bool BTCompareNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  // Without a fitting definition the answer is no, but the node is not marked Failed.
  if (!d || !d->IsA(907)) return false;
  const BTCompareDef* def = static_cast<const BTCompareDef*>(d);
  VariantPtr a{nullptr}, b{nullptr};
  bool answer = false;
  if (!BTParam_Evaluate(&def->valueA, this, &a, nullptr)) {
    BTCompareFail(this);
  } else if (def->op >= 5 && def->op <= 10 && !BTParam_Evaluate(&def->valueB, this, &b, nullptr)) {
    BTCompareFail(this);
  } else {
    answer = BTCompare_Apply(this, def->op, &a, &b);
  }
  // Both are released on every path; b is still empty when A failed or the operator needs no B.
  VariantPtr_Release(&a);
  VariantPtr_Release(&b);
  return answer;
}

bool BTCompare_Apply(BTNode* node, uint32_t op, const VariantPtr* a, const VariantPtr* b) {
  const int32_t ta = BTTypeOf(a);
  switch (op) {
    case kBTCompareEntitySet:
    case kBTCompareEntityUnset: {
      if (ta != kVariantType_EntityRef) return BTCompareFail(node);
      // An entity counts as unset when its guid is kEntityGuidNone; the second word plays no part.
      const bool none = static_cast<const VariantEntityRef*>(a->value)->payload.guid == kEntityGuidNone;
      return op == kBTCompareEntitySet ? !none : none;
    }
    case kBTCompareIsTrue:
    case kBTCompareIsFalse: {
      if (ta != kVariantType_Bool) return BTCompareFail(node);
      const bool v = static_cast<const VariantBool*>(a->value)->payload != 0;
      return op == kBTCompareIsTrue ? v : !v;
    }
    case kBTCompareLess:
    case kBTCompareLessOrEqual:
    case kBTCompareGreaterOrEqual:
    case kBTCompareGreater: {
      // The types must match exactly, with no conversion: an Int 1 against a Float 1.0 fails the
      // node.
      if (ta != BTTypeOf(b) || !BTOrderedType(ta)) return BTCompareFail(node);
      const int order = BTOrder(a->value, b->value, ta);
      // A NaN answers no to all four order operators without marking the node Failed.
      if (order == 2) return false;
      if (op == kBTCompareLess) return order < 0;
      if (op == kBTCompareLessOrEqual) return order <= 0;
      if (op == kBTCompareGreaterOrEqual) return order >= 0;
      return order > 0;
    }
    case kBTCompareEqual:
    case kBTCompareNotEqual: {
      // Refused operands answer no for "not equal" too, since the negation below applies only to
      // pairs that were really compared.
      if (ta != BTTypeOf(b) || !BTEqualityType(ta)) return BTCompareFail(node);
      const bool equal = BTEquals(a->value, b->value, ta);
      return op == kBTCompareEqual ? equal : !equal;
    }
    default:
      return BTCompareFail(node);
  }
}

namespace {
BTDefNode* BTCompareDefMake(uint32_t typeCode, uint32_t runtimeType) {
  return new (std::nothrow) BTCompareDef(typeCode, runtimeType);
}
BTNode* BTCompareConstruct(void* memory, BTInstance* instance, uint32_t type) {
  // The node is built in memory supplied by the caller, whose size was given at registration.
  return new (memory) BTCompareNode(instance, type);
}
}  // namespace

void BTCompare_Register() {
  // The definition and the runtime node are registered under the same code, 907, which Test also
  // checks before its cast.
  BTDefFactory_Register(907, &BTCompareDefMake);
  BTNodeFactory_Register(907, sizeof(BTCompareNode), &BTCompareConstruct);
}
