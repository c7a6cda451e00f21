// Expression node trees: small typed computations of data-driven logic
// (behaviour-tree conditions and assignments, node graphs). Each node is a
// class chosen by a 32-bit type id and evaluates to a Variant. Leaves read
// constants, named values, entity properties (by GUID and a path of up to
// three property hashes) and blueprint attributes; inner nodes do arithmetic
// on numbers and three-float vectors, compare, combine booleans, choose,
// draw random numbers and assign.
//
//   NodeTree tree{};
//   if (!NodeTree_Read(&tree, reader)) ...     // u32 0, u8 has-root, node, u32 0
//   ExprContext ctx{entityGuid, &resolverPtr};
//   VariantPtr v{};
//   if (tree.root && tree.root->Evaluate(&v, &ctx)) use(v);
//   VariantPtr_Release(&v);
//   NodeTree_Clear(&tree);
//
// Node form: u32 type id, the node's own data, u32 child count (the type's
// operand count), the children. The reader refuses unknown type ids, child
// counts other than the operand count, paths longer than three steps and
// trees nested deeper than kExprTreeMaxDepth.
#pragma once
#include <cstdint>
#include "foundation/ids/entity_ids.h"

struct VariantPtr;
struct NamedValueSet;
class ChunkReader;
using ChunkWriter = ChunkReader;

constexpr uint32_t kExprTreeMaxDepth = 64;
constexpr uint32_t kExprPathSteps = 3;
constexpr uint32_t kExprBlueprintAttribProperty = 0x139F0FABu;
constexpr uint32_t kExprNoEntityGuid = kEntityGuidNone;

enum ExprTypeId : uint32_t {
  kExprAssign = 0x0F49C187u,
  kExprAdd = 0x47C9BF09u,
  kExprSubtract = 0xFF1E95ACu,
  kExprMultiply = 0xA0E420BCu,
  kExprDivide = 0x13DCBD11u,
  kExprGreater = 0x29228B03u,
  kExprGreaterOrEqual = 0x9B497C82u,
  kExprLess = 0xF687F552u,
  kExprLessOrEqual = 0xB083AF91u,
  kExprEqual = 0xF7D13A10u,
  kExprNotEqual = 0x5B85F9CBu,
  kExprAnd = 0x47C9C03Fu,
  kExprOr = 0x44615A7Bu,
  kExprNot = 0x47C9F13Bu,
  kExprSelect = 0xAF151543u,
  kExprMakeVec3 = 0x325321DBu,
  kExprRandomRange = 0x2B4C255Bu,
  kExprLength = 0x21477B7Eu,
  kExprNormalize = 0xD19E369Cu,
  kExprAngle = 0x7C5AC53Bu,
  kExprDistance = 0x8B1D068Du,
  kExprToFloat = 0x47C9BEDAu,
  kExprConstant = 0x58135E3Cu,
  kExprNamedValue = 0x1008691Bu,
  kExprEntityProperty = 0x3EB9586Du,
  kExprBlueprintAttrib = 0x09885F67u,
  kExprEmpty = 0x7C67DDBCu,
};

// ---- value-set resolution ----

// The behaviour-tree scope a kind-5 resolver asks (the behaviour trees
// implement it).
class BehaviourScope {
 public:
  virtual ~BehaviourScope();
  virtual NamedValueSet* FindValueSet(uint32_t setId);
  virtual BehaviourScope* Enclosing();
  // The lookup of the tree instance the scope belongs to.
  virtual NamedValueSet* FindTreeValueSet(uint32_t setId);
};

struct ExprContext;

class ValueSetResolver {
 public:
  virtual ~ValueSetResolver();
  virtual NamedValueSet* Find(uint32_t setId, const ExprContext* context) = 0;
  virtual ValueSetResolver* Clone() const = 0;
  uint32_t kind = 0;
};

// Kind 2: a list of sets; the first whose key equals the id.
class ValueSetListResolver final : public ValueSetResolver {
 public:
  ValueSetListResolver() { kind = 2; }
  NamedValueSet* Find(uint32_t setId, const ExprContext* context) override;
  ValueSetResolver* Clone() const override;
  static constexpr uint32_t kMaxSets = 8;
  NamedValueSet* sets[kMaxSets] = {};
  uint32_t count = 0;
};

// Kind 5: the scope, then each enclosing scope, then the tree instance.
class ValueSetScopeResolver final : public ValueSetResolver {
 public:
  explicit ValueSetScopeResolver(BehaviourScope* s = nullptr) : scope(s) { kind = 5; }
  NamedValueSet* Find(uint32_t setId, const ExprContext* context) override;
  ValueSetResolver* Clone() const override;
  BehaviourScope* scope;
};

struct ValueSetResolverPtr {
  ValueSetResolver* resolver;
};
void ValueSetResolverPtr_Release(ValueSetResolverPtr* holder);
void ValueSetResolverPtr_Assign(ValueSetResolverPtr* holder, const ValueSetResolverPtr* source);

struct ExprContext {
  uint32_t entityGuid;
  const ValueSetResolverPtr* resolver;  // may be null
};

// ---- nodes ----

class ExprNode {
 public:
  ExprNode() = default;
  // ExprNode_Destroy: unlinks from the parent and destroys the children.
  virtual ~ExprNode();
  // The value into out; false (out unchanged, except for Select and
  // Normalize) when operands are missing or of the wrong types.
  virtual bool Evaluate(VariantPtr* out, const ExprContext* context) = 0;
  virtual uint32_t TypeId() const = 0;
  virtual bool IsValid(const ExprContext* context) const;
  virtual bool IsFunctionForm() const { return false; }
  virtual int OperandCount() const { return 0; }
  // The node's own data (the base: u32 0).
  virtual bool Write(ChunkWriter* writer) const;
  virtual bool Read(ChunkReader* reader);
  ExprNode(const ExprNode&) = delete;
  ExprNode& operator=(const ExprNode&) = delete;

  ExprNode* parent = nullptr;
  ExprNode* firstChild = nullptr;
  ExprNode* nextSibling = nullptr;
};

// Leaf data, reachable for the tools that build trees.
class ExprConstantNode final : public ExprNode {
 public:
  ExprConstantNode();
  ~ExprConstantNode() override;
  bool Evaluate(VariantPtr* out, const ExprContext* context) override;
  uint32_t TypeId() const override { return kExprConstant; }
  bool IsValid(const ExprContext* context) const override;
  bool Write(ChunkWriter* writer) const override;
  bool Read(ChunkReader* reader) override;
  VariantPtr* value;  // one holder (owned)
};

class ExprNamedValueNode final : public ExprNode {
 public:
  bool Evaluate(VariantPtr* out, const ExprContext* context) override;
  uint32_t TypeId() const override { return kExprNamedValue; }
  bool IsValid(const ExprContext* context) const override;
  bool Write(ChunkWriter* writer) const override;
  bool Read(ChunkReader* reader) override;
  uint32_t setId = 0;
  uint32_t entryKey = 0;
};

class ExprBlueprintAttribNode final : public ExprNode {
 public:
  bool Evaluate(VariantPtr* out, const ExprContext* context) override;
  uint32_t TypeId() const override { return kExprBlueprintAttrib; }
  bool IsValid(const ExprContext* context) const override;
  bool Write(ChunkWriter* writer) const override;
  bool Read(ChunkReader* reader) override;
  uint32_t blueprintKey = 0;
  uint32_t propertyKey = 0;
  uint32_t attribKey = 0;
};

class ExprEntityPropertyNode final : public ExprNode {
 public:
  bool Evaluate(VariantPtr* out, const ExprContext* context) override;
  uint32_t TypeId() const override { return kExprEntityProperty; }
  bool IsValid(const ExprContext* context) const override;
  // Version 2 with three steps.
  bool Write(ChunkWriter* writer) const override;
  // Versions 0 to 2; more than three steps are refused.
  bool Read(ChunkReader* reader) override;
  uint32_t kind = 1;  // 0 named value, 1 GUID, 2 context entity, 3 engine, 4 player
  uint32_t guid = kExprNoEntityGuid;
  uint32_t setId = 0;
  uint32_t entryKey = 0;
  uint32_t path[kExprPathSteps] = {};
  uint32_t typeHints[kExprPathSteps] = {};
};

// Stores value into the target an ExprAssign's first child names.
bool ExprNode_Store(ExprNode* target, const VariantPtr* value, const ExprContext* context);

// A new node of the type (no links), or null for an unknown id.
class ExprNodeFactory {
 public:
  ExprNode* Create(uint32_t typeId) const;
};
const ExprNodeFactory* ExprNodeFactory_Get();

void ExprNode_Destroy(ExprNode* node);
// Appends node at the end of the sibling list that starts at *firstChild.
void ExprNode_AppendChild(ExprNode** firstChild, ExprNode* node);
// Links child as the last child of parent.
void ExprNode_AddChild(ExprNode* parent, ExprNode* child);
bool ExprNode_ChildrenValid(const ExprNode* node, const ExprContext* context);

// ---- trees ----

struct NodeTree {
  ExprNode* root;
};

bool NodeTree_Read(NodeTree* tree, ChunkReader* reader);
bool NodeTree_Write(const NodeTree* tree, ChunkWriter* writer);
// One node and its subtree; null when refused (logged).
ExprNode* NodeTree_ReadNode(ChunkReader* reader);
// False when a node does not hold exactly its operand count of children.
bool NodeTree_WriteNode(const ExprNode* node, ChunkWriter* writer);
// Deep copy through the stream form; false (tree unchanged) when the source
// cannot be written or read back.
bool NodeTree_Assign(NodeTree* tree, const NodeTree* source);
// Deletes the root.
void NodeTree_Clear(NodeTree* tree);
