/*
 * Evaluates expression trees over variant values, assigns through them and converts them to and
 * from a binary chunk form. Reading creates a node from its type id through the factory, lets it
 * read its own fields, then recurses into its children. In evaluation, operators combine the
 * values of their children, while leaves fetch constants, named values, blueprint attributes or
 * entity properties with the help of the context. A parent owns its children through the
 * firstChild and nextSibling links, so deleting a root frees the whole tree. A false result means
 * there is no value and travels up to the caller.
 */
#include "resources/expressions/expr_node.h"

#include <cmath>
#include <new>

#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/counting_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/text/log_hook.h"
#include "foundation/time/random.h"
#include "foundation/values/named_value_set.h"
#include "resources/blueprint.h"
#include "resources/properties/object_properties.h"

// ---- resolvers ----

BehaviourScope::~BehaviourScope() = default;
// The base scope holds no sets and has no outer scope, so a derived scope overrides just the
// lookups it supports and a walk outward ends here by default.
NamedValueSet* BehaviourScope::FindValueSet(uint32_t) { return nullptr; }
BehaviourScope* BehaviourScope::Enclosing() { return nullptr; }
NamedValueSet* BehaviourScope::FindTreeValueSet(uint32_t) { return nullptr; }

ValueSetResolver::~ValueSetResolver() = default;

NamedValueSet* ValueSetListResolver::Find(uint32_t setId, const ExprContext*) {
  // The loop is bounded by kMaxSets as well as count, so a larger count cannot run past the array.
  // Empty slots are passed over and the first set with the key wins.
  for (uint32_t i = 0; i < count && i < kMaxSets; ++i)
    if (sets[i] && sets[i]->key == setId) return sets[i];
  return nullptr;
}

ValueSetResolver* ValueSetListResolver::Clone() const {
  ValueSetListResolver* r = new (std::nothrow) ValueSetListResolver();
  if (!r) return nullptr;
  // Only the pointers are copied: the clone refers to the same sets, which therefore have to
  // outlive it too.
  for (uint32_t i = 0; i < kMaxSets; ++i) r->sets[i] = sets[i];
  r->count = count;
  return r;
}

NamedValueSet* ValueSetScopeResolver::Find(uint32_t setId, const ExprContext*) {
  if (!scope) return nullptr;
  // The nearest scope wins, so an inner set hides an outer one with the same id. Only when the
  // whole chain has none is the tree-wide lookup tried, and it goes through the starting scope,
  // not the outermost one.
  for (BehaviourScope* s = scope; s; s = s->Enclosing())
    if (NamedValueSet* set = s->FindValueSet(setId)) return set;
  return scope->FindTreeValueSet(setId);
}

ValueSetResolver* ValueSetScopeResolver::Clone() const { return new (std::nothrow) ValueSetScopeResolver(scope); }

void ValueSetResolverPtr_Release(ValueSetResolverPtr* holder) {
  delete holder->resolver;
  holder->resolver = nullptr;
}

void ValueSetResolverPtr_Assign(ValueSetResolverPtr* holder, const ValueSetResolverPtr* source) {
  // Without this exit, self-assignment would delete the resolver and then have nothing left to
  // clone.
  if (holder == source) return;
  ValueSetResolverPtr_Release(holder);
  // Each holder owns a clone of its own, so releasing one never affects another. A failed clone
  // leaves the holder empty, which later lookups treat as a set that is not found.
  holder->resolver = source->resolver ? source->resolver->Clone() : nullptr;
}

namespace {

NamedValueSet* ExprResolveSet(const ExprContext* ctx, uint32_t setId) {
  if (!ctx || !ctx->resolver || !ctx->resolver->resolver) return nullptr;
  return ctx->resolver->resolver->Find(setId, ctx);
}

// A temporary holder released on scope exit.
struct ExprTemp {
  VariantPtr v{nullptr};
  ~ExprTemp() { VariantPtr_Release(&v); }
};

bool ExprIsNumber(const VariantPtr* v) {
  return v->value && (v->value->TypeId() == kVariantType_Int || v->value->TypeId() == kVariantType_Float);
}

// Callers test ExprIsNumber first, so the initial 0 is only a fallback. An int operand passes
// through float here and is exact only up to 2^24.
float ExprNumber(const VariantPtr* v) {
  float f = 0.0f;
  Variant_ToFloats(v, &f, 1);
  return f;
}

// The word is consumed whatever its value; only a failed read gives false.
bool ExprLeafReadZero(ChunkReader* r) {
  uint32_t w = 0;
  return ChunkReader_ReadChecked(r, &w, 4);
}

}  // namespace

// ---- node base ----

ExprNode::~ExprNode() { ExprNode_Destroy(this); }

bool ExprNode::IsValid(const ExprContext* context) const { return ExprNode_ChildrenValid(this, context); }

// Nodes that inherit this pair, the operators and the empty node, have no fields of their own and
// store a single zero word between type id and child count.
bool ExprNode::Write(ChunkWriter* writer) const {
  ChunkWriter_WriteU32(writer, 0);
  return true;
}

bool ExprNode::Read(ChunkReader* reader) { return ExprLeafReadZero(reader); }

// Unlinks the node from its parent before freeing its children, so a node can be deleted from the
// middle of a tree. With children A, B and C, destroying B leaves A linked to C.
void ExprNode_Destroy(ExprNode* node) {
  if (node->parent) {
    ExprNode** link = &node->parent->firstChild;
    while (*link && *link != node) link = &(*link)->nextSibling;
    if (*link) *link = node->nextSibling;
    node->parent = nullptr;
    node->nextSibling = nullptr;
  }
  while (ExprNode* child = node->firstChild) {
    // The list head moves on and the child's parent is cleared before the delete; the child's
    // destructor then finds no parent and does not walk this list again.
    node->firstChild = child->nextSibling;
    child->parent = nullptr;
    child->nextSibling = nullptr;
    delete child;
  }
}

// Operands are told apart by position alone, so a new child has to go last. The parent pointer is
// not set here; ExprNode_AddChild does that.
void ExprNode_AppendChild(ExprNode** firstChild, ExprNode* node) {
  ExprNode** link = firstChild;
  while (*link) link = &(*link)->nextSibling;
  *link = node;
  node->nextSibling = nullptr;
}

void ExprNode_AddChild(ExprNode* parent, ExprNode* child) {
  // The child must not belong to another parent, since its links are overwritten without unlinking
  // it there. From now on this parent deletes it.
  child->parent = parent;
  ExprNode_AppendChild(&parent->firstChild, child);
}

bool ExprNode_ChildrenValid(const ExprNode* node, const ExprContext* context) {
  for (const ExprNode* c = node->firstChild; c; c = c->nextSibling)
    if (!c->IsValid(context)) return false;
  return true;
}

// ---- leaves ----

ExprConstantNode::ExprConstantNode() : value(static_cast<VariantPtr*>(Heap_Alloc(sizeof(VariantPtr)))) {
  // The holder is raw heap memory, so its pointer must be cleared before any assignment or release
  // looks at it.
  if (value) value->value = nullptr;
}

ExprConstantNode::~ExprConstantNode() {
  if (value) VariantPtr_Release(value);
  Heap_Free(value);
}

bool ExprConstantNode::Evaluate(VariantPtr* out, const ExprContext*) {
  if (!value) return false;
  Variant_Assign(out, value);
  return true;
}

bool ExprConstantNode::IsValid(const ExprContext* context) const {
  // A freshly created constant is not valid: it needs a variant whose type id is not 0.
  return ExprNode_ChildrenValid(this, context) && value && value->value && value->value->TypeId() != 0;
}

bool ExprConstantNode::Write(ChunkWriter* writer) const {
  ChunkWriter_WriteU32(writer, 0);
  Variant_Write(value, writer);
  return true;
}

bool ExprConstantNode::Read(ChunkReader* reader) {
  return value && ExprLeafReadZero(reader) && Variant_Read(value, reader);
}

bool ExprNamedValueNode::Evaluate(VariantPtr* out, const ExprContext* context) {
  NamedValueSet* set = ExprResolveSet(context, setId);
  return set && NamedValueSet_GetValue(set, entryKey, out);
}

bool ExprNamedValueNode::IsValid(const ExprContext* context) const {
  // A set id of 0 is accepted here, unlike in an entity property of kind 0, which requires both
  // ids.
  return ExprNode_ChildrenValid(this, context) && entryKey != 0;
}

bool ExprNamedValueNode::Write(ChunkWriter* writer) const {
  ChunkWriter_WriteU32(writer, 0);
  ChunkWriter_WriteU32(writer, 0);
  ChunkWriter_WriteU32(writer, setId);
  ChunkWriter_WriteU32(writer, entryKey);
  return true;
}

bool ExprNamedValueNode::Read(ChunkReader* reader) {
  // Two words that must be zero come first, then the set id and the entry key, in the order Write
  // puts them. The fields change only after the check, so a refused read leaves them as they were.
  uint32_t w[4] = {};
  if (!ChunkReader_ReadChecked(reader, w, 16)) return false;
  if (w[0] != 0 || w[1] != 0) {
    Log_Printf("expression tree: named value with leading words %u %u\n", w[0], w[1]);
    return false;
  }
  setId = w[2];
  entryKey = w[3];
  return true;
}

bool ExprBlueprintAttribNode::Evaluate(VariantPtr* out, const ExprContext* context) {
  ObjectPropertyServices* services = ObjectPropertyServices_Get();
  // A missing entity falls back to the blueprint table below. An entity that is found but cannot
  // answer ends the evaluation with false; the table is not a second choice for it.
  void* entity = context ? services->FindEntityByGuid(context->entityGuid) : nullptr;
  if (entity) {
    // The entity answers for its own blueprint.
    ExprTemp arg;
    VariantPtr_SetBlueprintAttribRefDefault(&arg.v);
    VariantBlueprintAttribRef* ref = Variant_Cast<VariantBlueprintAttribRef>(arg.v.value);
    if (!ref) return false;
    // The same holder carries the three keys into GetProperty and brings the value back, so the
    // ref is not used after the call.
    ref->payload = VariantWords3{blueprintKey, propertyKey, attribKey};
    if (!services->GetProperty(entity, kExprBlueprintAttribProperty, &arg.v, context)) return false;
    Variant_Assign(out, &arg.v);
    return true;
  }
  const AttribSet* set = Blueprint_FindProperty(blueprintKey, propertyKey);
  AttribValue v{};
  if (!set || !AttribSet_Find(set, attribKey, &v)) return false;
  ExprTemp t;
  if (!AttribValue_ToVariant(&v, &t.v)) return false;
  Variant_Assign(out, &t.v);
  return true;
}

bool ExprBlueprintAttribNode::IsValid(const ExprContext*) const {
  return blueprintKey != 0 && propertyKey != 0 && attribKey != 0;
}

bool ExprBlueprintAttribNode::Write(ChunkWriter* writer) const {
  ChunkWriter_WriteU32(writer, 0);
  ChunkWriter_WriteU32(writer, blueprintKey);
  ChunkWriter_WriteU32(writer, propertyKey);
  ChunkWriter_WriteU32(writer, attribKey);
  // Read takes five words in one go, so this last one has to be written although its value is not
  // looked at.
  ChunkWriter_WriteU32(writer, 0);
  return true;
}

bool ExprBlueprintAttribNode::Read(ChunkReader* reader) {
  uint32_t w[5] = {};
  if (!ChunkReader_ReadChecked(reader, w, 20)) return false;
  if (w[0] != 0) {
    Log_Printf("expression tree: blueprint attribute version %u is not read\n", w[0]);
    return false;
  }
  blueprintKey = w[1];
  propertyKey = w[2];
  attribKey = w[3];
  return true;
}

namespace {

// Where an entity-property path starts: a global id (first step through
// GlobalProperty_*) or an entity GUID.
struct ExprPathStart {
  bool global;
  uint32_t id;
};

// Picks the start by the node's kind: an entity ref held in a named value (0), the stored guid
// (1), the context's own entity (2), global id 0 (3) or the global id kObjectIdFirstPlayer (4). A
// kind outside 0 to 4 has no start and gives false.
bool ExprEntityStart(const ExprEntityPropertyNode* n, const ExprContext* ctx, ExprPathStart* start) {
  switch (n->kind) {
    case 0: {
      NamedValueSet* set = ExprResolveSet(ctx, n->setId);
      ExprTemp t;
      if (!set || !NamedValueSet_GetValue(set, n->entryKey, &t.v)) return false;
      const VariantEntityRef* ref = Variant_Cast<VariantEntityRef>(t.v.value);
      if (!ref) return false;
      *start = {false, ref->payload.guid};
      return true;
    }
    case 1:
      // Guid 0 and the range from kObjectIdFirstGuid to kObjectIdLastGuid, both ends included, go
      // through the global properties; any other guid is looked up as an entity.
      if (n->guid == 0 || (n->guid >= kObjectIdFirstGuid && n->guid <= kObjectIdLastGuid))
        *start = {true, n->guid};
      else
        *start = {false, n->guid};
      return true;
    case 2:
      if (!ctx) return false;
      *start = {false, ctx->entityGuid};
      return true;
    case 3:
      *start = {true, 0};
      return true;
    case 4:
      *start = {true, kObjectIdFirstPlayer};
      return true;
    default:
      return false;
  }
}

// The first step counts even when its hash is 0, so the length runs from 1 to kExprPathSteps. A
// path starting 7, 9, 0 has length 2, and whatever follows the first zero is ignored.
uint32_t ExprPathLength(const ExprEntityPropertyNode* n) {
  uint32_t len = 1;
  while (len < kExprPathSteps && n->path[len] != 0) ++len;
  return len;
}

// Reads step `step` of the path from the entity named by the EntityRef in v.
bool ExprReadFromRef(VariantPtr* v, uint32_t hash, const ExprContext* ctx) {
  const VariantEntityRef* ref = Variant_Cast<VariantEntityRef>(v->value);
  if (!ref) return false;
  ObjectPropertyServices* s = ObjectPropertyServices_Get();
  // The guid is taken before GetProperty writes to v, because ref points into the value that v
  // holds at this moment.
  void* e = s->FindEntityByGuid(ref->payload.guid);
  return e && s->GetProperty(e, hash, v, ctx);
}

// Reads the first `steps` steps of the path into v.
bool ExprReadPath(const ExprEntityPropertyNode* n, const ExprContext* ctx, uint32_t steps, VariantPtr* v) {
  ExprPathStart start{};
  if (!ExprEntityStart(n, ctx, &start)) return false;
  if (start.global) {
    if (!GlobalProperty_Get(start.id, n->path[0], v)) return false;
  } else {
    ObjectPropertyServices* s = ObjectPropertyServices_Get();
    void* e = s->FindEntityByGuid(start.id);
    if (!e || !s->GetProperty(e, n->path[0], v, ctx)) return false;
  }
  // Only the first step can be global; each later one needs an entity ref in v and replaces it
  // with the property read. With three steps, the first yields a ref to A, the second reads a ref
  // to B from A, and the third reads the final value from B.
  for (uint32_t i = 1; i < steps; ++i)
    if (!ExprReadFromRef(v, n->path[i], ctx)) return false;
  return true;
}

}  // namespace

bool ExprEntityPropertyNode::Evaluate(VariantPtr* out, const ExprContext* context) {
  // The walk uses a temporary, so a path that breaks halfway leaves out untouched instead of
  // holding a ref from an earlier step.
  ExprTemp t;
  if (!ExprReadPath(this, context, ExprPathLength(this), &t.v)) return false;
  Variant_Assign(out, &t.v);
  return true;
}

bool ExprEntityPropertyNode::IsValid(const ExprContext*) const {
  if (path[0] == 0) return false;
  // Only kinds 0 and 1 depend on ids stored in the node; for the rest a nonzero first step is
  // enough.
  switch (kind) {
    case 0:
      return setId != 0 && entryKey != 0;
    case 1:
      return guid != kExprNoEntityGuid;
    default:
      return true;
  }
}

bool ExprEntityPropertyNode::Write(ChunkWriter* writer) const {
  // Always written as version 2 with every path step, used or not. The zero after the guid is the
  // flag that tells Read the set id and entry key follow, so the three belong together.
  ChunkWriter_WriteU32(writer, 2);
  ChunkWriter_WriteU32(writer, kExprPathSteps);
  ChunkWriter_WriteU32(writer, kind);
  for (uint32_t h : path) ChunkWriter_WriteU32(writer, h);
  ChunkWriter_WriteU32(writer, guid);
  ChunkWriter_WriteU32(writer, 0);
  ChunkWriter_WriteU32(writer, setId);
  ChunkWriter_WriteU32(writer, entryKey);
  for (uint32_t h : typeHints) ChunkWriter_WriteU32(writer, h);
  for (uint32_t i = 0; i < kExprPathSteps; ++i) ChunkWriter_WriteCString(writer, "");
  ChunkWriter_WriteU16(writer, 0);
  return true;
}

bool ExprEntityPropertyNode::Read(ChunkReader* reader) {
  // Version 0 stores no step count and is read as a single step, which is why n starts at 1.
  // Version 1 adds the count and version 2 the closing u16.
  uint32_t version = 0, n = 1, flag = 0;
  if (!ChunkReader_ReadChecked(reader, &version, 4)) return false;
  if (version > 2) {
    Log_Printf("expression tree: entity property version %u is not read\n", version);
    return false;
  }
  if (version >= 1 && !ChunkReader_ReadChecked(reader, &n, 4)) return false;
  // This check has to precede the reads below, as n sizes the reads into the fixed path and
  // typeHints arrays.
  if (n > kExprPathSteps) {
    Log_Printf("expression tree: entity property path of %u steps (at most %u)\n", n, kExprPathSteps);
    return false;
  }
  // Steps beyond n must be zero, since ExprPathLength finds the end of the path by its first zero
  // hash.
  for (uint32_t i = 0; i < kExprPathSteps; ++i) path[i] = typeHints[i] = 0;
  if (!ChunkReader_ReadChecked(reader, &kind, 4)) return false;
  if (n && !ChunkReader_ReadChecked(reader, path, 4 * n)) return false;
  if (!ChunkReader_ReadChecked(reader, &guid, 4) || !ChunkReader_ReadChecked(reader, &flag, 4)) return false;
  // A nonzero flag means the two ids are absent from the stream, and the node then keeps the ones
  // it had.
  if (flag == 0 && (!ChunkReader_ReadChecked(reader, &setId, 4) || !ChunkReader_ReadChecked(reader, &entryKey, 4)))
    return false;
  if (n && !ChunkReader_ReadChecked(reader, typeHints, 4 * n)) return false;
  char scratch[kChunkMaxStringBytes];
  for (uint32_t i = 0; i < n; ++i) {
    // The strings are dropped, but they have to be consumed for the reader to reach the child
    // count. Failure is taken from the reader's state.
    ChunkReader_ReadString(reader, scratch, sizeof(scratch));
    if (reader->state == kChunkFailed) return false;
  }
  uint16_t pad = 0;
  return version != 2 || ChunkReader_ReadChecked(reader, &pad, 2);
}

// Writes a value to the place a node names instead of evaluating the node. Named values and entity
// properties are the only targets; any other type gives false.
bool ExprNode_Store(ExprNode* target, const VariantPtr* value, const ExprContext* context) {
  if (!target) return false;
  if (target->TypeId() == kExprNamedValue) {
    ExprNamedValueNode* nv = static_cast<ExprNamedValueNode*>(target);
    NamedValueSet* set = ExprResolveSet(context, nv->setId);
    if (!set) return false;
    ExprTemp current;
    const VariantFloat* f = Variant_Cast<VariantFloat>(value->value);
    // An entry that currently holds an int stays an int: storing 2.7 writes 2 and storing -2.7
    // writes -2, as trunc rounds toward zero. When the entry cannot be read or holds another type,
    // the value is passed on unchanged.
    if (f && NamedValueSet_GetValue(set, nv->entryKey, &current.v) && Variant_Cast<VariantInt>(current.v.value)) {
      ExprTemp asInt;
      VariantPtr_SetInt(&asInt.v, int32_t(std::trunc(f->payload)));
      return NamedValueSet_SetValue(set, nv->entryKey, &asInt.v);
    }
    return NamedValueSet_SetValue(set, nv->entryKey, value);
  }
  if (target->TypeId() != kExprEntityProperty) return false;
  ExprEntityPropertyNode* ep = static_cast<ExprEntityPropertyNode*>(target);
  ExprTemp converted;
  const VariantPtr* v = value;
  const VariantFloat* f = Variant_Cast<VariantFloat>(value->value);
  // Here the hint stored with the node decides the conversion to int; the property's current value
  // is not consulted.
  if (ep->typeHints[0] == 2 && f) {
    VariantPtr_SetInt(&converted.v, int32_t(std::trunc(f->payload)));
    v = &converted.v;
  }
  const uint32_t len = ExprPathLength(ep);
  ExprPathStart start{};
  if (!ExprEntityStart(ep, context, &start)) return false;
  ObjectPropertyServices* s = ObjectPropertyServices_Get();
  // A one-step path writes straight to its start, the only case in which a global property is set.
  // Longer paths end on an entity: with three steps, the first two are read and the third is set
  // on the entity they lead to.
  if (len == 1) {
    if (start.global) return GlobalProperty_Set(start.id, ep->path[0], v);
    void* e = s->FindEntityByGuid(start.id);
    return e && s->SetProperty(e, ep->path[0], v, context);
  }
  // Every step but the last must lead to an existing entity.
  ExprTemp step;
  if (!ExprReadPath(ep, context, len - 1, &step.v)) return false;
  const VariantEntityRef* ref = Variant_Cast<VariantEntityRef>(step.v.value);
  if (!ref) return false;
  void* e = s->FindEntityByGuid(ref->payload.guid);
  return e && s->SetProperty(e, ep->path[len - 1], v, context);
}

// ---- operators ----

namespace {

// One class serves every operator. The id selects the computation, and the operand count is what
// reading and writing hold the children to. The function flag is only reported to callers and
// plays no part in evaluation.
class ExprOperatorNode final : public ExprNode {
 public:
  ExprOperatorNode(uint32_t id, int operands, bool function) : id_(id), operands_(operands), function_(function) {}
  bool Evaluate(VariantPtr* out, const ExprContext* context) override;
  uint32_t TypeId() const override { return id_; }
  bool IsFunctionForm() const override { return function_; }
  int OperandCount() const override { return operands_; }

 private:
  uint32_t id_;
  int operands_;
  bool function_;
};

// A placeholder that is read and written like other nodes but never yields a value. An operator
// that evaluates it fails, and an operator holding it as a child is not valid.
class ExprEmptyNode final : public ExprNode {
 public:
  bool Evaluate(VariantPtr*, const ExprContext*) override { return false; }
  uint32_t TypeId() const override { return kExprEmpty; }
  bool IsValid(const ExprContext*) const override { return false; }
};

// The components are copied out so that a caller may change them, as the angle case does when it
// normalizes.
bool ExprVec3(const VariantPtr* v, float* out) {
  const float* p = Variant_AsVec3(v);
  if (!p) return false;
  out[0] = p[0];
  out[1] = p[1];
  out[2] = p[2];
  return true;
}

float ExprLen(const float* a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// Combines operands that are already evaluated. b and c are null when the operator takes fewer; c
// is touched only for kExprMakeVec3, which has three. va and vb hold numbers only when aVec or
// bVec is true. Assign, select and normalize are handled by the caller and would end in the
// default case here.
bool ExprCompute(uint32_t id, VariantPtr* out, const VariantPtr* a, const VariantPtr* b, const VariantPtr* c) {
  float va[3], vb[3];
  const bool aVec = ExprVec3(a, va);
  const bool bVec = b && ExprVec3(b, vb);
  const bool aNum = ExprIsNumber(a);
  const bool bNum = b && ExprIsNumber(b);
  switch (id) {
    case kExprAdd:
    case kExprSubtract: {
      const float sign = id == kExprAdd ? 1.0f : -1.0f;
      if (aVec && bVec) {
        VariantPtr_SetVec3(out, va[0] + sign * vb[0], va[1] + sign * vb[1], va[2] + sign * vb[2]);
        return true;
      }
      // Numbers always add up to a float, so the ints 2 and 3 give 5.0. A vector mixed with a
      // number is refused.
      if (aNum && bNum) {
        VariantPtr_SetFloat(out, ExprNumber(a) + sign * ExprNumber(b));
        return true;
      }
      return false;
    }
    case kExprMultiply:
      // Two vectors give their dot product, not a product per component: (1,2,3) and (4,5,6) give
      // 4 + 10 + 18 = 32. A vector and a number scale in either order.
      if (aVec && bVec) {
        VariantPtr_SetFloat(out, va[0] * vb[0] + va[1] * vb[1] + va[2] * vb[2]);
      } else if (aVec && bNum) {
        const float k = ExprNumber(b);
        VariantPtr_SetVec3(out, va[0] * k, va[1] * k, va[2] * k);
      } else if (aNum && bVec) {
        const float k = ExprNumber(a);
        VariantPtr_SetVec3(out, vb[0] * k, vb[1] * k, vb[2] * k);
      } else if (aNum && bNum) {
        VariantPtr_SetFloat(out, ExprNumber(a) * ExprNumber(b));
      } else {
        return false;
      }
      return true;
    case kExprDivide: {
      if (!bNum) return false;
      const float d = ExprNumber(b);
      // Division by zero yields no value, so neither an infinity nor a NaN from it enters the
      // tree.
      if (d == 0.0f) return false;
      if (aVec) {
        const float k = 1.0f / d;
        VariantPtr_SetVec3(out, va[0] * k, va[1] * k, va[2] * k);
        return true;
      }
      if (!aNum) return false;
      VariantPtr_SetFloat(out, ExprNumber(a) / d);
      return true;
    }
    case kExprGreater:
    case kExprGreaterOrEqual:
    case kExprLess:
    case kExprLessOrEqual: {
      if (!aNum || !bNum) return false;
      // Both sides are compared as floats, so an int and a float can be mixed, but the ints
      // 16777216 and 16777217 count as equal.
      const float x = ExprNumber(a), y = ExprNumber(b);
      const bool r = id == kExprGreater ? x > y : id == kExprGreaterOrEqual ? x >= y : id == kExprLess ? x < y : x <= y;
      VariantPtr_SetBool(out, r);
      return true;
    }
    case kExprEqual:
    case kExprNotEqual: {
      bool eq;
      // Two empty holders are equal and an empty one never equals a filled one; the variants are
      // compared only when both exist, which keeps the dereference valid.
      if (!a->value || !b->value)
        eq = !a->value && !b->value;
      else
        eq = a->value->Equals(*b->value);
      VariantPtr_SetBool(out, id == kExprEqual ? eq : !eq);
      return true;
    }
    case kExprAnd:
    case kExprOr: {
      const uint8_t* x = Variant_AsBool(a);
      const uint8_t* y = Variant_AsBool(b);
      // There is no short circuit: both sides were evaluated before this point, so an assignment
      // on the right runs even when the left is false, and a side that is not a bool fails the
      // whole operator.
      if (!x || !y) return false;
      VariantPtr_SetBool(out, id == kExprAnd ? (*x && *y) : (*x || *y));
      return true;
    }
    case kExprNot: {
      const uint8_t* x = Variant_AsBool(a);
      if (!x) return false;
      VariantPtr_SetBool(out, !*x);
      return true;
    }
    case kExprMakeVec3: {
      if (!aNum || !bNum || !ExprIsNumber(c)) return false;
      VariantPtr_SetVec3(out, ExprNumber(a), ExprNumber(b), ExprNumber(c));
      return true;
    }
    case kExprRandomRange: {
      if (!aNum || !bNum) return false;
      const float x = ExprNumber(a), y = ExprNumber(b);
      // The bounds may come in either order: 5 and 2 draw from the range 2 to 5. Each evaluation
      // draws a new number.
      const float lo = x < y ? x : y, hi = x < y ? y : x;
      VariantPtr_SetFloat(out, lo + Random_Float01() * (hi - lo));
      return true;
    }
    case kExprLength:
      if (!aVec) return false;
      VariantPtr_SetFloat(out, ExprLen(va));
      return true;
    case kExprAngle: {
      if (!aVec || !bVec) return false;
      const float la = ExprLen(va), lb = ExprLen(vb);
      for (int i = 0; i < 3; ++i) {
        // A zero vector is left alone instead of being divided by 0. The dot product is then 0,
        // and the angle comes out as 90 degrees.
        if (la != 0.0f) va[i] /= la;
        if (lb != 0.0f) vb[i] /= lb;
      }
      float dot = va[0] * vb[0] + va[1] * vb[1] + va[2] * vb[2];
      // Rounding can push the dot of two unit vectors past +-1.
      dot = dot > 1.0f ? 1.0f : dot < -1.0f ? -1.0f : dot;
      // The factor is 180 / pi and turns radians into degrees: a dot of 0.5 gives about 1.0472 and
      // so 60 degrees.
      VariantPtr_SetFloat(out, std::acos(dot) * 57.295776f);
      return true;
    }
    case kExprDistance: {
      if (!aVec || !bVec) return false;
      const float d[3] = {va[0] - vb[0], va[1] - vb[1], va[2] - vb[2]};
      VariantPtr_SetFloat(out, ExprLen(d));
      return true;
    }
    case kExprToFloat:
      if (!aNum) return false;
      VariantPtr_SetFloat(out, ExprNumber(a));
      return true;
    default:
      return false;
  }
}

bool ExprOperatorNode::Evaluate(VariantPtr* out, const ExprContext* context) {
  ExprNode* c0 = firstChild;
  ExprNode* c1 = c0 ? c0->nextSibling : nullptr;
  ExprNode* c2 = c1 ? c1->nextSibling : nullptr;
  ExprNode* kids[3] = {c0, c1, c2};
  // Every operand the operator needs must exist, which lets the branches below use c0, c1 and c2
  // without further checks.
  for (int i = 0; i < operands_; ++i)
    if (!kids[i]) return false;
  // The left operand is never evaluated, as it names the place to write. out is not touched; the
  // result only tells whether the store worked.
  if (id_ == kExprAssign) {
    ExprTemp v;
    if (!c1->Evaluate(&v.v, context)) return false;
    return ExprNode_Store(c0, &v.v, context);
  }
  if (id_ == kExprSelect) {
    ExprTemp cond;
    if (!c0->Evaluate(&cond.v, context)) return false;
    const uint8_t* b = Variant_AsBool(&cond.v);
    if (!b) return false;
    // Only the chosen branch runs, so the other one may fail to evaluate or contain an assignment
    // without any effect.
    return (*b ? c1 : c2)->Evaluate(out, context);
  }
  if (id_ == kExprNormalize) {
    // out serves as the working value, so with an operand that is no vector it already holds that
    // operand when false is returned.
    if (!c0->Evaluate(out, context)) return false;
    VariantVec3Value* v = Variant_Cast<VariantVec3Value>(out->value);
    if (!v) return false;
    // ExprLen reads three consecutive floats from this address, so y and z must directly follow x
    // in the payload. A vector of length 0 passes through unchanged.
    const float len = ExprLen(&v->payload.x);
    if (len != 0.0f) {
      v->payload.x /= len;
      v->payload.y /= len;
      v->payload.z /= len;
    }
    return true;
  }
  // Operands are evaluated left to right into temporaries, which are released on every way out.
  // The first failure stops the rest from running.
  ExprTemp args[3];
  for (int i = 0; i < operands_; ++i)
    if (!kids[i]->Evaluate(&args[i].v, context)) return false;
  return ExprCompute(id_, out, &args[0].v, operands_ > 1 ? &args[1].v : nullptr,
                     operands_ > 2 ? &args[2].v : nullptr);
}

struct ExprOperatorInfo {
  uint32_t id;
  uint8_t operands;
  uint8_t function;
};

// Id, operand count and function form. The factory searches this table, so an operator without a
// row cannot be read. A new one also needs a case in ExprCompute or a branch in Evaluate, and at
// most three operands, the size of the kids and args arrays.
const ExprOperatorInfo kExprOperators[] = {
    {kExprAssign, 2, 0},      {kExprAdd, 2, 0},         {kExprSubtract, 2, 0},       {kExprMultiply, 2, 0},
    {kExprDivide, 2, 0},      {kExprGreater, 2, 0},     {kExprGreaterOrEqual, 2, 0}, {kExprLess, 2, 0},
    {kExprLessOrEqual, 2, 0}, {kExprEqual, 2, 0},       {kExprNotEqual, 2, 0},       {kExprAnd, 2, 0},
    {kExprOr, 2, 0},          {kExprNot, 1, 1},         {kExprSelect, 3, 1},         {kExprMakeVec3, 3, 1},
    {kExprRandomRange, 2, 1}, {kExprLength, 1, 1},      {kExprNormalize, 1, 1},      {kExprAngle, 2, 1},
    {kExprDistance, 2, 1},    {kExprToFloat, 1, 1},
};

const ExprNodeFactory g_exprNodeFactory;

// A node is stored as its type id, its own fields, a child count and then the children, depth
// first. The root has depth 0, so exactly kExprTreeMaxDepth levels are accepted, which bounds the
// recursion on any input.
ExprNode* ExprReadNodeAt(ChunkReader* reader, uint32_t depth) {
  if (depth >= kExprTreeMaxDepth) {
    Log_Printf("expression tree: nested deeper than %u nodes\n", kExprTreeMaxDepth);
    return nullptr;
  }
  uint32_t typeId = 0;
  if (!ChunkReader_ReadChecked(reader, &typeId, 4)) return nullptr;
  ExprNode* node = g_exprNodeFactory.Create(typeId);
  if (!node) {
    Log_Printf("expression tree: unknown node type 0x%08x\n", typeId);
    return nullptr;
  }
  uint32_t count = 0;
  if (!node->Read(reader) || !ChunkReader_ReadChecked(reader, &count, 4)) {
    delete node;
    return nullptr;
  }
  // The type already fixes the number of children, so the stored count serves as a check that the
  // node's fields were read to their proper end.
  if (count != uint32_t(node->OperandCount())) {
    Log_Printf("expression tree: node 0x%08x with %u children (takes %d)\n", typeId, count, node->OperandCount());
    delete node;
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    ExprNode* child = ExprReadNodeAt(reader, depth + 1);
    if (!child) {
      // The children read so far are already attached and go with the node. As each level does the
      // same, a failure deep down releases the entire partial tree.
      delete node;
      return nullptr;
    }
    ExprNode_AddChild(node, child);
  }
  return node;
}

bool ExprWriteNodeAt(const ExprNode* node, ChunkWriter* writer, uint32_t depth) {
  if (depth >= kExprTreeMaxDepth) return false;
  const int operands = node->OperandCount();
  // The children are counted before this node writes anything, so a count that reading would
  // refuse never reaches the stream. What parents and earlier siblings wrote stays there when this
  // fails.
  int held = 0;
  for (const ExprNode* c = node->firstChild; c; c = c->nextSibling) ++held;
  if (held != operands) {
    Log_Printf("expression tree: node 0x%08x holds %d children (takes %d), not written\n", node->TypeId(), held,
               operands);
    return false;
  }
  ChunkWriter_WriteU32(writer, node->TypeId());
  if (!node->Write(writer)) return false;
  ChunkWriter_WriteU32(writer, uint32_t(operands));
  for (const ExprNode* c = node->firstChild; c; c = c->nextSibling)
    if (!ExprWriteNodeAt(c, writer, depth + 1)) return false;
  return true;
}

}  // namespace

// Null stands for an unknown type id as well as for memory running out. The caller owns the node
// returned.
ExprNode* ExprNodeFactory::Create(uint32_t typeId) const {
  switch (typeId) {
    case kExprConstant: {
      ExprConstantNode* n = new (std::nothrow) ExprConstantNode();
      // A constant without its holder is given up here, so no such node gets into a tree.
      if (n && !n->value) {
        delete n;
        return nullptr;
      }
      return n;
    }
    case kExprNamedValue:
      return new (std::nothrow) ExprNamedValueNode();
    case kExprEntityProperty:
      return new (std::nothrow) ExprEntityPropertyNode();
    case kExprBlueprintAttrib:
      return new (std::nothrow) ExprBlueprintAttribNode();
    case kExprEmpty:
      return new (std::nothrow) ExprEmptyNode();
    default:
      for (const ExprOperatorInfo& op : kExprOperators)
        if (op.id == typeId) return new (std::nothrow) ExprOperatorNode(op.id, op.operands, op.function != 0);
      return nullptr;
  }
}

const ExprNodeFactory* ExprNodeFactory_Get() { return &g_exprNodeFactory; }

ExprNode* NodeTree_ReadNode(ChunkReader* reader) { return ExprReadNodeAt(reader, 0); }

bool NodeTree_WriteNode(const ExprNode* node, ChunkWriter* writer) { return ExprWriteNodeAt(node, writer, 0); }

void NodeTree_Clear(NodeTree* tree) {
  delete tree->root;
  tree->root = nullptr;
}

bool NodeTree_Read(NodeTree* tree, ChunkReader* reader) {
  // The old tree survives a version or root byte that cannot be accepted. Once it is cleared
  // below, any further failure leaves the tree empty, never half built.
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(reader, &version, 4)) return false;
  if (version != 0) {
    Log_Printf("expression tree: version %u is not read\n", version);
    return false;
  }
  uint8_t hasRoot = 0;
  if (!ChunkReader_ReadChecked(reader, &hasRoot, 1)) return false;
  NodeTree_Clear(tree);
  if (hasRoot) {
    tree->root = NodeTree_ReadNode(reader);
    if (!tree->root) return false;
  }
  // The closing word is needed but its value is not checked; if it is missing, the tree just read
  // is discarded.
  uint32_t tail = 0;
  if (!ChunkReader_ReadChecked(reader, &tail, 4)) {
    NodeTree_Clear(tree);
    return false;
  }
  return true;
}

bool NodeTree_Write(const NodeTree* tree, ChunkWriter* writer) {
  // An empty tree is legitimate and takes 4 + 1 + 4 = 9 bytes. On false the stream is left with
  // the part written so far.
  ChunkWriter_WriteU32(writer, 0);
  ChunkWriter_WriteU8(writer, tree->root ? 1 : 0);
  if (tree->root && !NodeTree_WriteNode(tree->root, writer)) return false;
  ChunkWriter_WriteU32(writer, 0);
  return true;
}

// Copies by writing the source to memory and reading it back, so node types need no copy method,
// but a field that Write leaves out is not copied either. A source that cannot be written, such as
// one with a missing operand, cannot be assigned.
bool NodeTree_Assign(NodeTree* tree, const NodeTree* source) {
  if (tree == source) return true;
  // The first pass only counts bytes to size the buffer, so both passes must write the same
  // amount.
  CountingStream counter;
  if (!NodeTree_Write(source, &counter)) return false;
  MemReadStream* buffer = MemReadStream_Create(counter.count, false);
  if (!buffer) return false;
  bool ok = NodeTree_Write(source, buffer);
  NodeTree copy{nullptr};
  if (ok) {
    // A second stream reads the bytes from their beginning, bounded to the counted size. It works
    // on the buffer's data, so the buffer is deleted only after this block.
    MemReadStream reader(buffer->data, counter.count);
    ChunkReader_EnterBody(&reader, counter.count);
    ok = NodeTree_Read(&copy, &reader);
  }
  delete buffer;
  if (!ok) {
    NodeTree_Clear(&copy);
    return false;
  }
  // The old nodes are dropped only now that the copy is complete, so every failure above leaves
  // the target as it was. Ownership of the new nodes passes to tree.
  NodeTree_Clear(tree);
  tree->root = copy.root;
  return true;
}
