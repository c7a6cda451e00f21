// BTNode: the base of every runtime behaviour-tree node. Nodes live in
// blocks of the instance's pools, are constructed in place and destroyed in
// place (the block goes back to its pool); a node's children are a singly
// linked list it owns. A node reports its outcome through its flags: Done
// alone is success, Done with Failed failure, a Start answering false an
// immediate failure.
//
//   BTNode* child = BTNode_AddChild(node, 7);    // made, linked, started
//   BTNode_UpdateTree(root, dt);                  // children first
//   BTNode_StopTree(root);
//
// Runtime nodes are the behaviour scope of the expressions their conditions
// evaluate: a value set is looked up through the node, its ancestors, then
// the instance.
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "resources/expressions/expr_node.h"

class BTDefNode;
class BTInstance;
class ChunkReader;
using ChunkWriter = ChunkReader;
struct NetMessage;
struct NamedValueSet;
struct VariantPtr;

constexpr uint32_t kBTNodeActive = 0x1u;
constexpr uint32_t kBTNodeSuspended = 0x2u;
constexpr uint32_t kBTNodeDone = 0x4u;
constexpr uint32_t kBTNodeFailed = 0x8u;
constexpr uint32_t kBTNodeTickOnDone = 0x10u;

// A variable key: scope id and the NameHash of the variable's name.
struct BTVarKey {
  uint32_t scope;
  uint32_t name;
};

class BTNode : public BehaviourScope {
 public:
  BTNode(BTInstance* instance, uint32_t type);
  // Every concrete destructor ends in BTNode_Teardown (the base's does).
  ~BTNode() override;
  BTNode(const BTNode&) = delete;
  BTNode& operator=(const BTNode&) = delete;

  // The state record; false when the stream ran short.
  virtual bool Load(ChunkReader* reader);
  virtual void Save(ChunkWriter* writer);
  virtual void SuspendTree();
  virtual void TickTree(float dt);
  virtual bool IsA(uint32_t /*kind*/) { return false; }
  virtual void Bind(BTDefNode* /*definition*/) {}
  virtual void SetTreeId(uint32_t /*treeId*/) {}
  virtual uint32_t GetTreeId() { return 0; }
  virtual uint32_t GetDefId() { return 0; }
  virtual BTDefNode* GetDefinition();
  virtual uint32_t GetRole() { return 1; }
  // The GS2 place a walker node stands at (999: none, and for every node
  // that is no walker).
  virtual uint32_t WalkerPlace() { return kEntityGuidNone; }
  virtual bool Start();
  virtual void Stop() { flags &= ~kBTNodeActive; }
  virtual bool HandleMessage(NetMessage* /*message*/) { return false; }
  virtual void Suspend() { flags |= kBTNodeSuspended; }
  virtual void Resume() { flags &= ~kBTNodeSuspended; }
  virtual void PostLoad() {}
  virtual void Update(float /*dt*/) {}
  virtual void Tick(float /*dt*/) {}
  virtual NamedValueSet* FindScope(uint32_t /*scopeId*/) { return nullptr; }
  virtual bool GetVariable(const BTVarKey& /*key*/, VariantPtr* /*out*/) { return false; }
  virtual bool SetVariable(const BTVarKey& /*key*/, const VariantPtr* /*value*/) { return false; }
  virtual bool CanInterrupt() { return true; }
  virtual void RequestInterrupt() {}

  // The behaviour scope of expressions.
  NamedValueSet* FindValueSet(uint32_t setId) override { return FindScope(setId); }
  BehaviourScope* Enclosing() override { return parent; }
  NamedValueSet* FindTreeValueSet(uint32_t setId) override;

  // Sets Done (and Failed); a TickOnDone node asks its instance to tick.
  void Finish(bool failed);

  uint32_t serial;
  BTInstance* instance;
  uint32_t flags = 0;
  uint32_t type;
  BTNode* nextSibling = nullptr;
  BTNode* firstChild = nullptr;
  BTNode* nextInStack = nullptr;
  BTNode* parent = nullptr;

  // The float parameter a scope node (kind 812) hands the nodes below it
  // (BTInstance::GetEnclosingFactor); 0 for every other node.
  virtual float GetFactor() { return 0.0f; }
};

// A node made from a definition: it keeps the definition's tree and node
// ids so that it finds it again after a restore or after its tree went.
class BTBoundNode : public BTNode {
 public:
  BTBoundNode(BTInstance* instance, uint32_t type) : BTNode(instance, type) {}
  void Bind(BTDefNode* definition) override;
  void SetTreeId(uint32_t id) override { treeId = id; }
  uint32_t GetTreeId() override { return treeId; }
  uint32_t GetDefId() override { return defId; }
  // The cached definition while the registry has not changed since it was
  // found; else found again by tree id and node id (the static empty
  // definition when the tree or node is gone).
  BTDefNode* GetDefinition() override;
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  uint32_t defId = 0;
  uint32_t treeId = 0;
  BTDefNode* definition = nullptr;
  uint32_t definitionStamp = 0;
};

// The process-wide serial counter's next value.
uint32_t BTNode_NextSerial();

// The base state record: u32 version 3, u32 flags (versions 1 to 3 read).
bool BTNode_LoadBase(BTNode* node, ChunkReader* reader);
void BTNode_SaveBase(BTNode* node, ChunkWriter* writer);
// The bound record: u32 version 2, the base record, defId, treeId.
bool BTNode_LoadBound(BTBoundNode* node, ChunkReader* reader);
void BTNode_SaveBound(BTBoundNode* node, ChunkWriter* writer);

bool BTNode_StartTree(BTNode* node);
void BTNode_StopTree(BTNode* node);
void BTNode_ResumeTree(BTNode* node);
void BTNode_UpdateTree(BTNode* node, float dt);
void BTNode_PostLoadTree(BTNode* node);
bool BTNode_BroadcastMessage(BTNode* node, NetMessage* message);
bool BTNode_CanInterruptTree(BTNode* node);
void BTNode_RequestInterruptTree(BTNode* node);

BTNode* BTNode_AddChild(BTNode* node, uint32_t type);
void BTNode_RemoveChild(BTNode* node, uint32_t type);
BTNode* BTNode_FindChild(BTNode* node, uint32_t type, bool deep);
BTNode* BTNode_FindSibling(BTNode* node, uint32_t type);
BTNode* BTNode_FindByDefId(BTNode* node, uint32_t defId);
bool BTNode_UnlinkChild(BTNode* node, BTNode* child);
bool BTNode_UnlinkSibling(BTNode* node, BTNode* sibling);
BTNode* BTNode_DetachChild(BTNode* node, uint32_t type, bool deep);
void BTNode_AppendSibling(BTNode* node, BTNode* sibling);
// Links child as the last child of node.
void BTNode_LinkChild(BTNode* node, BTNode* child);
void BTNode_DestroyChildren(BTNode* node);
void BTNode_Teardown(BTNode* node);
// Runs the node's destructor and gives its block back to its pool.
void BTNode_Destroy(BTNode* node);

NamedValueSet* BTNode_FindScope(BTNode* node, uint32_t scopeId);
bool BTNode_GetVariable(BTNode* node, const BTVarKey& key, VariantPtr* out);
bool BTNode_SetVariable(BTNode* node, const BTVarKey& key, const VariantPtr* value);
void BTNode_BindDefinition(BTBoundNode* node, BTDefNode* definition);

// Runtime subtree frames of saved games: {0, runtime type, child count,
// children, state}. Restored nodes are not bound. ok is in/out.
BTNode* BTNode_LoadTree(BTInstance* instance, ChunkReader* reader, bool* ok);
void BTNode_SaveTree(BTNode* node, ChunkWriter* writer);
