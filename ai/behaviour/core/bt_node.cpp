// Runtime node base: the protocol of tree walks, child management, the
// variable lookup chain and the persisted node state.
#include "ai/behaviour/core/bt_node.h"

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_registry.h"
#include "foundation/memory/block_pool.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"

namespace {
uint32_t g_btNodeSerial = 0;
}  // namespace

// Counts before returning, so the first node gets serial 1 and 0 stays unused until the 32-bit
// counter wraps.
uint32_t BTNode_NextSerial() { return ++g_btNodeSerial; }

BTNode::BTNode(BTInstance* instance, uint32_t type) : serial(BTNode_NextSerial()), instance(instance), type(type) {}

// The derived part is already gone here, so teardown stops and destroys the children only; an
// active node's own Stop has to run before its destruction.
BTNode::~BTNode() { BTNode_Teardown(this); }

bool BTNode::Load(ChunkReader* reader) { return BTNode_LoadBase(this, reader); }
void BTNode::Save(ChunkWriter* writer) { BTNode_SaveBase(this, writer); }

// Suspends children before their parent, the reverse of the resume walk, and skips a subtree whose
// root is inactive or already suspended.
void BTNode::SuspendTree() {
  if (!(flags & kBTNodeActive) || (flags & kBTNodeSuspended)) return;
  for (BTNode* c = firstChild; c; c = c->nextSibling) c->SuspendTree();
  Suspend();
}

void BTNode::TickTree(float dt) {
  if (!(flags & kBTNodeActive)) return;
  for (BTNode* c = firstChild; c; c = c->nextSibling) c->TickTree(dt);
  Tick(dt);
}

BTDefNode* BTNode::GetDefinition() { return BTDefNode_Empty(); }

bool BTNode::Start() {
  // Clears the result of an earlier run so the node can start again, but keeps the other bits,
  // such as TickOnDone, which binding sets.
  flags = (flags & ~(kBTNodeSuspended | kBTNodeDone | kBTNodeFailed)) | kBTNodeActive;
  return true;
}

NamedValueSet* BTNode::FindTreeValueSet(uint32_t setId) { return instance ? instance->FindScope(setId) : nullptr; }

void BTNode::Finish(bool failed) {
  // Done is added beside Active: the node still counts as running until it is stopped.
  flags |= kBTNodeDone | (failed ? kBTNodeFailed : 0);
  if ((flags & kBTNodeTickOnDone) && instance) BTInstance_RequestTick(instance);
}

// ---- bound nodes -------------------------------------------------------------------

void BTBoundNode::Bind(BTDefNode* d) { BTNode_BindDefinition(this, d); }

BTDefNode* BTBoundNode::GetDefinition() {
  const uint32_t stamp = BTDefinitionRegistry_Stamp();
  // The cached pointer holds only while the registry's stamp is unchanged; after that the
  // definition is looked up again by tree and definition id. A miss caches the empty definition,
  // so the search is not repeated until the next stamp.
  if (definition && definitionStamp == stamp) return definition;
  BTDefNode* found = nullptr;
  if (const BTTreeRecord* r = BTDefinitionRegistry_Find(treeId)) found = BTDefNode_FindById(r->root, defId);
  definition = found ? found : BTDefNode_Empty();
  definitionStamp = stamp;
  return definition;
}

bool BTBoundNode::Load(ChunkReader* reader) { return BTNode_LoadBound(this, reader); }
void BTBoundNode::Save(ChunkWriter* writer) { BTNode_SaveBound(this, writer); }

// Leaves treeId alone: it must be set separately, because GetDefinition needs it to find the
// definition again once the stamp changes.
void BTNode_BindDefinition(BTBoundNode* node, BTDefNode* d) {
  if (!d) return;
  node->definition = d;
  node->definitionStamp = BTDefinitionRegistry_Stamp();
  node->defId = d->id;
  node->flags = d->tickOnDone ? (node->flags | kBTNodeTickOnDone) : (node->flags & ~kBTNodeTickOnDone);
}

// ---- state records -----------------------------------------------------------------

bool BTNode_LoadBase(BTNode* node, ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (version == 2 || version == 3) {
    const uint32_t f = in.U32();
    // Takes the whole word, so the saved TickOnDone replaces the one set by binding.
    if (in.ok) node->flags = f;
  } else if (version == 1) {
    const uint32_t old = in.U32();
    if (in.ok) {
      // Version 1 kept Done in 0x8 and Failed in 0x10, so those two are translated: an old word of
      // 0x18 sets both. Bits outside the four state flags keep the node's present values.
      uint32_t f = node->flags & ~(kBTNodeActive | kBTNodeSuspended | kBTNodeDone | kBTNodeFailed);
      f |= old & (kBTNodeActive | kBTNodeSuspended);
      if (old & 0x8u) f |= kBTNodeDone;
      if (old & 0x10u) f |= kBTNodeFailed;
      node->flags = f;
    }
  }
  return in.ok;
}

void BTNode_SaveBase(BTNode* node, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 3);
  ChunkWriter_WriteU32(w, node->flags);
}

bool BTNode_LoadBound(BTBoundNode* node, ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version < 1 || version > 2) return true;
  // The nested record comes from the same stream, so the read order here must match
  // BTNode_SaveBound: version, base record, definition id, tree id.
  if (!BTNode_LoadBase(node, reader)) return false;
  const uint32_t defId = in.U32();
  const uint32_t treeId = in.U32();
  // Version 1 carried two more words; they are read and dropped so the next record starts at the
  // right place.
  if (version == 1) {
    in.U32();
    in.U32();
  }
  if (!in.ok) return false;
  node->defId = defId;
  node->treeId = treeId;
  // Forces GetDefinition to search with the loaded ids; with an unchanged stamp it would otherwise
  // keep answering the old definition.
  node->definition = nullptr;
  return true;
}

void BTNode_SaveBound(BTBoundNode* node, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  BTNode_SaveBase(node, w);
  ChunkWriter_WriteU32(w, node->defId);
  ChunkWriter_WriteU32(w, node->treeId);
}

// ---- walks (every walk stops at the depth bound) ---------------------------------

namespace {

// Starts a parent before its children and does not enter an already active subtree. A refusing
// child does not end the loop: if the first of two children fails, the second still starts and the
// answer is false, leaving the started nodes for the caller to stop.
bool BTStartAt(BTNode* node, uint32_t depth) {
  if (node->flags & kBTNodeActive) return true;
  if (!node->Start()) return false;
  bool all = true;
  // A node at the bound is still handled itself; only its children are left out.
  if (depth < kBTMaxTreeDepth)
    for (BTNode* c = node->firstChild; c; c = c->nextSibling) all &= BTStartAt(c, depth + 1);
  return all;
}

void BTResumeAt(BTNode* node, uint32_t depth) {
  if (!(node->flags & kBTNodeSuspended)) return;
  node->Resume();
  if (depth < kBTMaxTreeDepth)
    for (BTNode* c = node->firstChild; c; c = c->nextSibling) BTResumeAt(c, depth + 1);
}

void BTStopAt(BTNode* node, uint32_t depth) {
  if (!(node->flags & kBTNodeActive)) return;
  // Resumes a suspended subtree first, so that each Stop meets a resumed node; children then stop
  // before their parent.
  if (node->flags & kBTNodeSuspended) BTResumeAt(node, depth);
  if (depth < kBTMaxTreeDepth)
    for (BTNode* c = node->firstChild; c; c = c->nextSibling) BTStopAt(c, depth + 1);
  node->Stop();
}

void BTUpdateAt(BTNode* node, float dt, uint32_t depth) {
  if (!(node->flags & kBTNodeActive)) return;
  if (depth < kBTMaxTreeDepth)
    for (BTNode* c = node->firstChild; c; c = c->nextSibling) BTUpdateAt(c, dt, depth + 1);
  // Runs after the children, so a parent sees what they finished in this same frame.
  node->Update(dt);
}

// Unlike the other walks it does not test Active, so inactive nodes get PostLoad too.
void BTPostLoadAt(BTNode* node, uint32_t depth) {
  if (depth < kBTMaxTreeDepth)
    for (BTNode* c = node->firstChild; c; c = c->nextSibling) BTPostLoadAt(c, depth + 1);
  node->PostLoad();
}

bool BTBroadcastAt(BTNode* node, NetMessage* m, uint32_t depth) {
  if (!(node->flags & kBTNodeActive)) return false;
  // The node hears the message before its children, and an answer of true does not end the walk. A
  // handler must not free its own node, since the flags, child list and sibling link are read
  // afterwards.
  bool answer = node->HandleMessage(m);
  if (depth < kBTMaxTreeDepth)
    for (BTNode* c = node->firstChild; c; c = c->nextSibling) answer |= BTBroadcastAt(c, m, depth + 1);
  return answer;
}

bool BTCanInterruptAt(BTNode* node, uint32_t depth) {
  if (!(node->flags & kBTNodeActive)) return true;
  // A Done node is not asked itself, but its children still are; one active, unfinished node that
  // refuses blocks the whole tree.
  if (!(node->flags & kBTNodeDone) && !node->CanInterrupt()) return false;
  if (depth < kBTMaxTreeDepth)
    for (BTNode* c = node->firstChild; c; c = c->nextSibling)
      if (!BTCanInterruptAt(c, depth + 1)) return false;
  return true;
}

void BTRequestInterruptAt(BTNode* node, uint32_t depth) {
  if (!(node->flags & kBTNodeActive)) return;
  node->RequestInterrupt();
  if (depth < kBTMaxTreeDepth)
    for (BTNode* c = node->firstChild; c; c = c->nextSibling) BTRequestInterruptAt(c, depth + 1);
}

BTNode* BTFindChildAt(BTNode* node, uint32_t type, bool deep, uint32_t depth) {
  // All direct children are tested before any deeper node, and the start node never is. Below that
  // the search goes subtree by subtree, so a deep match under the first child wins over a
  // shallower one under the second.
  for (BTNode* c = node->firstChild; c; c = c->nextSibling)
    if (c->type == type) return c;
  if (!deep || depth >= kBTMaxTreeDepth) return nullptr;
  for (BTNode* c = node->firstChild; c; c = c->nextSibling)
    if (BTNode* f = BTFindChildAt(c, type, true, depth + 1)) return f;
  return nullptr;
}

BTNode* BTFindDefAt(BTNode* node, uint32_t defId, uint32_t depth) {
  for (BTNode* c = node->firstChild; c; c = c->nextSibling)
    if (c->GetDefId() == defId) return c;
  if (depth >= kBTMaxTreeDepth) return nullptr;
  for (BTNode* c = node->firstChild; c; c = c->nextSibling)
    if (BTNode* f = BTFindDefAt(c, defId, depth + 1)) return f;
  return nullptr;
}

// Reads a frame of three words, then the children, then the node's own state, as BTSaveTreeAt
// writes them. On failure ok turns false and a partly built tree may still be returned, which the
// caller has to destroy.
BTNode* BTLoadTreeAt(BTInstance* instance, ChunkReader* reader, bool* ok, uint32_t depth) {
  if (!*ok) return nullptr;
  RecordReader in{reader};
  const uint32_t frameVersion = in.U32();
  const uint32_t runtimeType = in.U32();
  const uint32_t childCount = in.U32();
  if (!in.ok || frameVersion != 0 || depth >= kBTMaxTreeDepth) {
    *ok = false;
    return nullptr;
  }
  BTNode* node = BTInstance_CreateNode(instance, runtimeType);
  if (!node) {
    *ok = false;
    return nullptr;
  }
  // Each child needs at least its 12-byte frame, so a larger count cannot be true: with 30 bytes
  // left, 3 children are refused before any is made.
  if (childCount > ChunkReader_BytesAvailable(reader) / 12) {
    *ok = false;
    return node;
  }
  for (uint32_t i = 0; i < childCount && *ok; ++i) {
    BTNode* child = BTLoadTreeAt(instance, reader, ok, depth + 1);
    if (!child) {
      *ok = false;
      break;
    }
    // Linked even when its own loading failed, so that destroying the root frees it as well.
    BTNode_LinkChild(node, child);
  }
  // Comes after the children, so a node's Load can already find them linked.
  if (*ok && !node->Load(reader)) *ok = false;
  return node;
}

void BTSaveTreeAt(BTNode* node, ChunkWriter* w, uint32_t depth) {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, node->type);
  uint32_t children = 0;
  // The count precedes the children in the stream, so this condition must stay equal to that of
  // the writing loop below.
  if (depth < kBTMaxTreeDepth)
    for (BTNode* c = node->firstChild; c; c = c->nextSibling) ++children;
  ChunkWriter_WriteU32(w, children);
  if (depth < kBTMaxTreeDepth)
    for (BTNode* c = node->firstChild; c; c = c->nextSibling) BTSaveTreeAt(c, w, depth + 1);
  node->Save(w);
}

}  // namespace

bool BTNode_StartTree(BTNode* node) { return BTStartAt(node, 0); }
void BTNode_StopTree(BTNode* node) { BTStopAt(node, 0); }
void BTNode_ResumeTree(BTNode* node) { BTResumeAt(node, 0); }
void BTNode_UpdateTree(BTNode* node, float dt) { BTUpdateAt(node, dt, 0); }
void BTNode_PostLoadTree(BTNode* node) { BTPostLoadAt(node, 0); }
bool BTNode_BroadcastMessage(BTNode* node, NetMessage* message) { return BTBroadcastAt(node, message, 0); }
bool BTNode_CanInterruptTree(BTNode* node) { return BTCanInterruptAt(node, 0); }
void BTNode_RequestInterruptTree(BTNode* node) { BTRequestInterruptAt(node, 0); }

// ---- children ----------------------------------------------------------------------

void BTNode_LinkChild(BTNode* node, BTNode* child) {
  // Adds at the tail, and sibling order is the order of the walks. The child must be out of any
  // former list first, because its sibling link is overwritten.
  child->parent = node;
  child->nextSibling = nullptr;
  if (!node->firstChild) node->firstChild = child;
  else BTNode_AppendSibling(node->firstChild, child);
}

void BTNode_AppendSibling(BTNode* node, BTNode* sibling) {
  while (node->nextSibling) node = node->nextSibling;
  node->nextSibling = sibling;
}

bool BTNode_UnlinkChild(BTNode* node, BTNode* child) {
  // Walks the links rather than the nodes, so removing the first child needs no special case.
  for (BTNode** link = &node->firstChild; *link; link = &(*link)->nextSibling)
    if (*link == child) {
      *link = child->nextSibling;
      child->nextSibling = nullptr;
      child->parent = nullptr;
      return true;
    }
  return false;
}

bool BTNode_UnlinkSibling(BTNode* node, BTNode* sibling) {
  for (BTNode* p = node; p->nextSibling; p = p->nextSibling)
    if (p->nextSibling == sibling) {
      // The sibling's parent pointer stays as it was, unlike in BTNode_UnlinkChild.
      p->nextSibling = sibling->nextSibling;
      sibling->nextSibling = nullptr;
      return true;
    }
  return false;
}

BTNode* BTNode_AddChild(BTNode* node, uint32_t type) {
  BTNode* child = BTInstance_CreateNode(node->instance, type);
  if (!child) return nullptr;
  // Linked before starting, so that Start can already reach the parent and the variables above it.
  BTNode_LinkChild(node, child);
  if (BTNode_StartTree(child)) return child;
  BTNode_UnlinkChild(node, child);
  BTNode_Destroy(child);
  return nullptr;
}

void BTNode_RemoveChild(BTNode* node, uint32_t type) {
  for (BTNode* c = node->firstChild; c; c = c->nextSibling)
    if (c->type == type) {
      // Stopped while still linked, so Stop can use the parent; only the first direct child of the
      // type goes.
      BTNode_StopTree(c);
      BTNode_UnlinkChild(node, c);
      BTNode_Destroy(c);
      return;
    }
}

BTNode* BTNode_FindChild(BTNode* node, uint32_t type, bool deep) { return BTFindChildAt(node, type, deep, 0); }

BTNode* BTNode_FindSibling(BTNode* node, uint32_t type) {
  for (BTNode* s = node->nextSibling; s; s = s->nextSibling)
    if (s->type == type) return s;
  return nullptr;
}

BTNode* BTNode_FindByDefId(BTNode* node, uint32_t defId) { return BTFindDefAt(node, defId, 0); }

// The detached node is neither stopped nor destroyed; it passes to the caller.
BTNode* BTNode_DetachChild(BTNode* node, uint32_t type, bool deep) {
  BTNode* found = BTNode_FindChild(node, type, deep);
  if (found && found->parent) BTNode_UnlinkChild(found->parent, found);
  return found;
}

void BTNode_DestroyChildren(BTNode* node) {
  while (BTNode* c = node->firstChild) {
    // Each child leaves the list before it is destroyed, so the list never holds a freed node.
    node->firstChild = c->nextSibling;
    c->nextSibling = nullptr;
    c->parent = nullptr;
    BTNode_Destroy(c);  // its destructor destroys its own children
  }
}

void BTNode_Teardown(BTNode* node) {
  // Stops every active child before any is destroyed, so a Stop can still look at its siblings.
  // Grandchildren stop before their parent, as in BTNode_StopTree.
  for (BTNode* c = node->firstChild; c; c = c->nextSibling) {
    if (!(c->flags & kBTNodeActive)) continue;
    if (c->flags & kBTNodeSuspended) BTNode_ResumeTree(c);
    for (BTNode* g = c->firstChild; g; g = g->nextSibling) BTNode_StopTree(g);
    c->Stop();
  }
  BTNode_DestroyChildren(node);
}

void BTNode_Destroy(BTNode* node) {
  if (!node) return;
  // Asked before the destructor runs, since it reads the node's fields. The size selects the pool,
  // so it must match the one used at creation, and the instance must still be alive.
  const uint32_t size = node->instance ? node->instance->GetNodeSize(node->type) : 0;
  node->~BTNode();
  if (BlockPool* pool = BTInstance_PoolForSize(size)) BlockPool_Free(pool, node);
}

// ---- variables ---------------------------------------------------------------------

NamedValueSet* BTNode_FindScope(BTNode* node, uint32_t scopeId) {
  // Kept aside because node is null once the walk has passed the root.
  BTInstance* instance = node->instance;
  for (uint32_t depth = 0; node && depth <= kBTMaxTreeDepth; node = node->parent, ++depth)
    if (NamedValueSet* s = node->FindScope(scopeId)) return s;
  return instance ? instance->FindScope(scopeId) : nullptr;
}

// The nearest node that knows the key answers, so an inner variable hides one of the same key
// further up; the instance is asked last.
bool BTNode_GetVariable(BTNode* node, const BTVarKey& key, VariantPtr* out) {
  BTInstance* instance = node->instance;
  for (uint32_t depth = 0; node && depth <= kBTMaxTreeDepth; node = node->parent, ++depth)
    if (node->GetVariable(key, out)) return true;
  return instance && instance->GetVariable(key, out);
}

bool BTNode_SetVariable(BTNode* node, const BTVarKey& key, const VariantPtr* value) {
  BTInstance* instance = node->instance;
  // The first taker ends the search, so the value is stored in one place and not passed on to
  // outer scopes.
  for (uint32_t depth = 0; node && depth <= kBTMaxTreeDepth; node = node->parent, ++depth)
    if (node->SetVariable(key, value)) return true;
  return instance && instance->SetVariable(key, value);
}

// ---- saved subtrees -----------------------------------------------------------------

BTNode* BTNode_LoadTree(BTInstance* instance, ChunkReader* reader, bool* ok) {
  // The caller sets ok to true beforehand; with false nothing is read and null comes back. The
  // nodes are not started or given PostLoad here.
  return BTLoadTreeAt(instance, reader, ok, 0);
}

void BTNode_SaveTree(BTNode* node, ChunkWriter* writer) { BTSaveTreeAt(node, writer, 0); }
