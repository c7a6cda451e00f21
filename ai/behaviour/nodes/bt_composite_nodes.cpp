// The composite runtime nodes and their saved states.
#include "ai/behaviour/nodes/bt_composite_nodes.h"

#include <new>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/core/bt_param.h"
#include "ai/behaviour/nodes/bt_child_rules.h"
#include "ai/behaviour/core/bt_registry.h"
#include "ai/behaviour/nodes/bt_control_defs.h"
#include "app/console.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"
#include "resources/expressions/expr_node.h"

namespace {

// Wraps from the last child to the first, so with a single child the result is that child itself.
BTNode* BTComposite_NextCyclic(BTNode* parent, BTNode* child) {
  return child->nextSibling ? child->nextSibling : parent->firstChild;
}

template <class T>
BTNode* BTCompositeConstruct(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) T(instance, type);
}

}  // namespace

// ---- the category level -------------------------------------------------------------------------

BTCompositeNode::~BTCompositeNode() {
  // Only the array belongs to the set; the child nodes it points to are not freed here.
  Heap_Free(visited.items);
  visited = BTChildSet{};
}

void BTCompositeNode::Bind(BTDefNode* d) {
  BTNode_BindDefinition(this, d);
  // The definition's policy is taken first; a later Load can replace it with the saved one.
  if (d && d->IsA(700)) policy = static_cast<BTCompositeDef*>(d)->policy;
}

// Combines the children's roles in order: 1 is passed over, 2 decides at once and 0 refuses,
// except that under policies 2 and 3 a later sibling may still answer. For roles 0 then 2, policy
// 2 gives 2 while policy 1 gives 0.
uint32_t BTCompositeNode::GetRole() {
  if (!firstChild) return 1;
  // Policy 4 answers 2 without asking the children.
  if (policy == 4) return 2;
  for (BTNode* c = firstChild; c; c = c->nextSibling) {
    const uint32_t role = c->GetRole();
    if (role == 1) continue;
    if (role == 2) return 2;
    if ((policy == 2 || policy == 3) && c->nextSibling) continue;
    return 0;
  }
  return 1;
}

void BTCompositeNode::End(bool failed) {
  // Drops a Failed flag left from earlier before this end's own result is passed on.
  flags &= ~kBTNodeFailed;
  Finish(failed);
}

// Walks the list on each call, so tests for "every child visited" follow the current children and
// not a cached number.
uint32_t BTCompositeNode::ChildCount() const {
  uint32_t n = 0;
  for (BTNode* c = firstChild; c; c = c->nextSibling) ++n;
  return n;
}

// Null when the index lies past the last child, which callers use to ignore outdated saved
// positions.
BTNode* BTCompositeNode::ChildAt(uint32_t index) const {
  BTNode* c = firstChild;
  for (; c && index > 0; --index) c = c->nextSibling;
  return c;
}

// Gives the child count for a node that is not in the list; ChildAt turns that number back into
// null.
uint32_t BTCompositeNode::IndexOf(const BTNode* child) const {
  uint32_t i = 0;
  for (BTNode* c = firstChild; c && c != child; c = c->nextSibling) ++i;
  return i;
}

// Empties the set and makes room for the current children, keeping the array when it is already
// large enough. If the allocation fails the capacity becomes 0, and Visit then stores nothing.
void BTCompositeNode::ResetSet(BTChildSet* set) {
  const uint32_t n = ChildCount();
  set->count = 0;
  if (set->capacity >= n) return;
  Heap_Free(set->items);
  set->items = n ? static_cast<BTNode**>(Heap_AllocArray(sizeof(BTNode*), n)) : nullptr;
  set->capacity = set->items ? n : 0;
}

// Adds a child once. Without the duplicate test a child that ran twice would raise the count, and
// "all visited" would come true too early.
void BTCompositeNode::Visit(BTChildSet* set, BTNode* child) {
  for (uint32_t i = 0; i < set->count; ++i)
    if (set->items[i] == child) return;
  if (set->count < set->capacity) set->items[set->count++] = child;
}

bool BTCompositeNode::LoadSet(ChunkReader* reader, BTChildSet* set) {
  RecordReader in{reader};
  const uint32_t n = in.U32();
  // Multiplied in 64 bits: a count of 0x40000000 would wrap to 0 in 32 bits and pass the test.
  if (!in.ok || uint64_t(n) * 4 > ChunkReader_BytesAvailable(reader)) return false;
  ResetSet(set);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t index = in.U32();
    if (!in.ok) return false;
    // The set is stored as child positions, so the children must be linked before the load.
    // Positions without a child are skipped.
    if (BTNode* c = ChildAt(index)) Visit(set, c);
  }
  return true;
}

void BTCompositeNode::SaveSet(ChunkWriter* w, const BTChildSet* set) const {
  ChunkWriter_WriteU32(w, set->count);
  for (uint32_t i = 0; i < set->count; ++i) ChunkWriter_WriteU32(w, IndexOf(set->items[i]));
}

bool BTCompositeNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // The state of a newer version is left unread and the node keeps its present state; this is not
  // reported as a failure.
  if (version > newest) return true;
  const uint32_t composite = in.U32();
  if (!in.ok) return false;
  // Only word 0 is followed by the bound node state and the policy. With another word the current
  // policy stays, and the class's own state still follows.
  if (composite == 0) {
    if (!BTNode_LoadBound(this, reader)) return false;
    const int32_t p = int32_t(in.U32());
    if (!in.ok) return false;
    policy = p;
  }
  return LoadState(reader, version);
}

void BTCompositeNode::Save(ChunkWriter* w) {
  // The order must match Load: version, word 0, bound state, policy, then the class's own state.
  ChunkWriter_WriteU32(w, newest);
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
  ChunkWriter_WriteU32(w, uint32_t(policy));
  SaveState(w);
}

namespace {

// The saved flags and current child shared by 701 and 702.
bool BTComposite_LoadFlags(BTCompositeNode* node, ChunkReader* reader, bool withSucceeded) {
  RecordReader in{reader};
  const uint8_t failed = in.U8();
  // Records from before the succeeded byte existed have one byte less here, so it must not be read
  // for them.
  const uint8_t succeeded = withSucceeded ? in.U8() : 0;
  const uint8_t hasCurrent = in.U8();
  const uint32_t index = hasCurrent ? in.U32() : 0;
  if (!in.ok) return false;
  node->anyFailed = failed != 0;
  node->anySucceeded = succeeded != 0;
  // A position past the end gives no current child, and the next Tick then chooses one anew.
  node->current = hasCurrent ? node->ChildAt(index) : nullptr;
  return true;
}

void BTComposite_SaveFlags(BTCompositeNode* node, ChunkWriter* w) {
  ChunkWriter_WriteU8(w, node->anyFailed);
  ChunkWriter_WriteU8(w, node->anySucceeded);
  ChunkWriter_WriteU8(w, node->current ? 1 : 0);
  // The index is written only when the byte before it is 1, as the load expects.
  if (node->current) ChunkWriter_WriteU32(w, node->IndexOf(node->current));
}

}  // namespace

// ---- 701 sequential -----------------------------------------------------------------------------

void BTSequentialNode::ChildDone(BTNode* child) {
  // The result is read before BTNode_StopTree, which may change the child's flags.
  const bool failed = BTChild_IsFailed(child);
  anyFailed |= failed ? 1 : 0;
  anySucceeded |= failed ? 0 : 1;
  Visit(&visited, child);
  BTNode_StopTree(child);
  // Tells Tick that no child is running and that it should move on.
  current = nullptr;
  const bool all = visited.count == ChildCount();
  // Policy 1 ends at the first failure, 2 at the first success, and both also end once every child
  // has run. 3 waits for every child, 4 does not end here, and any other value ends with the first
  // child. Under policy 2, the results failed, failed, succeeded end the node as a success after
  // the third child.
  switch (policy) {
    case 1:
      if (anyFailed || all) End(anyFailed != 0);
      break;
    case 2:
      if (anySucceeded || all) End(!anySucceeded);
      break;
    case 3:
      if (all) End(anyFailed != 0);
      break;
    case 4: break;
    default: End(anyFailed != 0); break;
  }
}

bool BTSequentialNode::Start() {
  BeginStart();
  ResetSet(&visited);
  anyFailed = anySucceeded = 0;
  current = nullptr;
  if (!firstChild) {
    // A node without children finishes at once as a success.
    Finish(false);
    return true;
  }
  for (BTNode* c = firstChild; c; c = c->nextSibling) {
    current = c;
    // A child that refuses to start or is done at once goes through ChildDone, so several children
    // can finish in one Start. The loop passes over the list once, so policy 4 cannot spin on
    // children that finish immediately.
    if (c->Start() && !BTChild_IsDone(c)) return true;
    ChildDone(c);
    if (BTChild_IsDone(this)) return true;
  }
  return true;
}

void BTSequentialNode::Tick(float dt) {
  // Remembered because ChildDone clears current, while the search below needs to know which child
  // ran last.
  BTNode* ran = current;
  if (ran) {
    ran->TickTree(dt);
    if (BTChild_IsDone(ran)) ChildDone(ran);
  }
  if (BTChild_IsDone(this) || current || !firstChild) return;
  // Goes on after the child that just ended; with none remembered, as after a Start in which each
  // child finished at once, it begins at the first.
  BTNode* candidate = ran ? BTComposite_NextCyclic(this, ran) : firstChild;
  if (candidate == ran) {
    // A single child is not restarted.
    current = ran;
    return;
  }
  BTNode* first = candidate;
  do {
    current = candidate;
    if (candidate->Start() && !BTChild_IsDone(candidate)) return;
    ChildDone(candidate);
    if (BTChild_IsDone(this)) return;
    candidate = BTComposite_NextCyclic(this, candidate);
  } while (candidate != first && candidate != ran);
  current = nullptr;
}

bool BTSequentialNode::LoadState(ChunkReader* reader, uint32_t version) {
  // The succeeded byte exists from version 1 on.
  return LoadSet(reader, &visited) && BTComposite_LoadFlags(this, reader, version >= 1);
}

void BTSequentialNode::SaveState(ChunkWriter* w) {
  SaveSet(w, &visited);
  BTComposite_SaveFlags(this, w);
}

// ---- 702 random ---------------------------------------------------------------------------------

void BTRandomNode::Bind(BTDefNode* d) {
  BTCompositeNode::Bind(d);
  ResetSet(&visited);
}

void BTRandomNode::ChildDone(BTNode* child) {
  const bool failed = BTChild_IsFailed(child);
  anyFailed |= failed ? 1 : 0;
  anySucceeded |= failed ? 0 : 1;
  Visit(&visited, child);
  BTNode_StopTree(child);
  current = nullptr;
  // Kept so that Pick can try to avoid running the same child twice in a row.
  lastFinished = child;
  // Policies 1 and 2 end only on the first failure or first success, not when every child has had
  // a turn, since draws may go on repeating children.
  switch (policy) {
    case 1:
      if (anyFailed) End(true);
      break;
    case 2:
      if (anySucceeded) End(false);
      break;
    case 3:
      if (visited.count == visited.capacity) End(anyFailed != 0);
      break;
    case 4: break;
    default: End(anyFailed != 0); break;
  }
}

// Draws a child in proportion to its weight and redraws when it hits the previous one. Weights are
// used only if every enabled child definition has one that evaluates to a float; otherwise all
// children weigh the same.
BTNode* BTRandomNode::Pick(BTNode* previous) {
  const uint32_t n = ChildCount();
  if (n == 0) return nullptr;
  if (n == 1) return firstChild;
  float* weights = static_cast<float*>(Heap_AllocArray(sizeof(float), n));
  bool weighted = weights != nullptr;
  float total = 0.0f;
  BTDefNode* d = GetDefinition();
  if (weighted && d->IsA(702)) {
    const BTRandomDef* def = static_cast<const BTRandomDef*>(d);
    uint32_t i = 0;
    for (BTDefNode* c = def->firstChild; c && weighted; c = c->nextSibling) {
      // Disabled definitions take no slot, so that weight i belongs to runtime child i.
      if (!c->enabled) continue;
      const BTParam* w = def->FindWeight(c->id);
      VariantPtr v{nullptr};
      const VariantFloat* f = (w && i < n && BTParam_Evaluate(w, this, &v, nullptr))
                                  ? Variant_Cast<VariantFloat>(v.value)
                                  : nullptr;
      if (f) {
        weights[i++] = f->payload;
        total += f->payload;
      } else {
        // One missing or non-float weight gives up weighting for the whole draw; mixing real
        // weights with defaults would distort the shares.
        weighted = false;
      }
      VariantPtr_Release(&v);
    }
    // The number of weights must equal the number of runtime children, or they would be matched to
    // the wrong ones.
    if (i != n) weighted = false;
  } else {
    weighted = false;
  }
  if (!weighted) {
    // Every child weighs 1.
    if (weights)
      for (uint32_t i = 0; i < n; ++i) weights[i] = 1.0f;
    total = float(n);
  }
  BTNode* last = nullptr;
  // Up to ten redraws to get away from the previous child. If all eleven draws hit it, it is
  // accepted, which keeps the loop bounded when one weight outweighs the rest.
  for (uint32_t draw = 0; draw < 11; ++draw) {
    // Dropping one bit and scaling by 2^-31 maps a 32-bit draw onto 0 to 1; rounding to float can
    // give 1 itself.
    const float u = float(Random_Next() >> 1) * (1.0f / 2147483648.0f);
    float sum = 0.0f;
    BTNode* pick = nullptr;
    uint32_t i = 0;
    for (BTNode* c = firstChild; c; c = c->nextSibling, ++i) {
      sum += weights ? weights[i] : 1.0f;
      // Picks the first child whose running sum reaches the drawn point. With weights 1 and 3 and
      // u = 0.5 the point is 2: the first sum, 1, is too small, the second, 4, reaches it. At u =
      // 1 the last child is still found, because total was added up in the same order.
      if (u * total <= sum) {
        pick = c;
        break;
      }
    }
    if (!pick) continue;
    last = pick;
    if (pick != previous) break;
  }
  Heap_Free(weights);
  if (last) return last;
  // Reached when no draw hit a child, as with a NaN weight, where the comparisons against the
  // total are false; an even choice is made instead.
  return ChildAt((Random_Next() >> 1) % n);
}

// Tries at most as many picks as there are children, so children that finish at once cannot hold
// up the tick. If none keeps running, current stays null and the next Tick tries again.
void BTRandomNode::StartPicks() {
  const uint32_t n = ChildCount();
  for (uint32_t attempt = 0; attempt < n; ++attempt) {
    BTNode* c = Pick(lastFinished);
    if (!c) return;
    current = c;
    if (c->Start() && !BTChild_IsDone(c)) return;
    ChildDone(c);
    if (BTChild_IsDone(this)) return;
  }
}

bool BTRandomNode::Start() {
  BeginStart();
  ResetSet(&visited);
  anyFailed = anySucceeded = 0;
  current = nullptr;
  // Forgotten on a fresh start, so the first pick has no child to avoid.
  lastFinished = nullptr;
  if (!firstChild) {
    Finish(false);
    return true;
  }
  StartPicks();
  return true;
}

void BTRandomNode::Tick(float dt) {
  if (BTNode* c = current) {
    c->TickTree(dt);
    if (BTChild_IsDone(c)) ChildDone(c);
  }
  if (BTChild_IsDone(this) || current) return;
  StartPicks();
}

bool BTRandomNode::LoadState(ChunkReader* reader, uint32_t version) {
  if (version <= 1) {
    RecordReader in{reader};
    const uint32_t n = in.U32();
    if (!in.ok || uint64_t(n) * 4 > ChunkReader_BytesAvailable(reader)) return false;
    // Versions 0 and 1 begin with a counted list and one more word that are no longer used. For a
    // count of 3 this skips 3 * 4 + 4 = 16 bytes.
    in.Skip(uint64_t(n) * 4 + 4);
    if (!in.ok) return false;
  }
  // lastFinished is not part of the state, so a load does not restore which child to avoid.
  return LoadSet(reader, &visited) && BTComposite_LoadFlags(this, reader, version != 0);
}

void BTRandomNode::SaveState(ChunkWriter* w) {
  SaveSet(w, &visited);
  BTComposite_SaveFlags(this, w);
}

// ---- 703 parallel -------------------------------------------------------------------------------

void BTParallelNode::ChildDone(BTNode* child) {
  const bool failed = BTChild_IsFailed(child);
  anyFailed |= failed ? 1 : 0;
  anySucceeded |= failed ? 0 : 1;
  Visit(&visited, child);
  // Stopped before the policy is applied, so policy 4 can start the same child again below.
  BTNode_StopTree(child);
  switch (policy) {
    case 1:
      // Without a failure, policy 1 waits until AllFinished; after that it ends exactly as policy
      // 0 does.
      if (!anyFailed && !AllFinished()) return;
      [[fallthrough]];
    case 0:
      // The node may end now only if its whole subtree can be interrupted. Otherwise the children
      // are asked to finish, and Tick completes the end later.
      if (BTNode_CanInterruptTree(this)) {
        End(anyFailed != 0);
      } else {
        BTNode_RequestInterruptTree(this);
        stopping = 1;
        // Holds the result in the node's own Failed flag while the other children wind down;
        // children that finish later no longer change it.
        BTChild_SetFailed(this, anyFailed != 0);
      }
      return;
    case 2:
      if (!anySucceeded && !AllFinished()) return;
      if (BTNode_CanInterruptTree(this)) {
        End(!anySucceeded);
      } else {
        BTNode_RequestInterruptTree(this);
        stopping = 1;
        BTChild_SetFailed(this, !anySucceeded);
      }
      return;
    case 3:
      if (AllFinished()) End(anyFailed != 0);
      return;
    // Policy 4 restarts each child as soon as it finishes, independently of its siblings.
    case 4: child->Start(); return;
    default: End(anyFailed != 0); return;
  }
}

bool BTParallelNode::Start() {
  BeginStart();
  ResetSet(&visited);
  anyFailed = anySucceeded = stopping = 0;
  if (!firstChild) {
    Finish(false);
    return true;
  }
  for (BTNode* c = firstChild; c; c = c->nextSibling) {
    if (c->Start() && !BTChild_IsDone(c)) continue;
    ChildDone(c);
    // Once the policy has decided, the remaining children are not started at all.
    if (BTChild_IsDone(this) || stopping) break;
  }
  return true;
}

void BTParallelNode::Tick(float dt) {
  for (BTNode* c = firstChild; c; c = c->nextSibling) {
    // Children that were stopped or not started are passed over.
    if (!BTChild_IsActive(c)) continue;
    c->TickTree(dt);
    if (!BTChild_IsDone(c)) continue;
    // While winding down, a finished child is only stopped. Passing it to ChildDone would apply
    // the policy again and could overwrite the held result or restart the child.
    if (stopping) {
      BTNode_StopTree(c);
    } else {
      ChildDone(c);
      if (BTChild_IsDone(this)) break;
    }
  }
  if (!stopping || BTChild_IsDone(this)) return;
  // The delayed end waits for this node and for every child's subtree to be interruptible.
  if (BTChild_IsActive(this) && !CanInterrupt()) return;
  for (BTNode* c = firstChild; c; c = c->nextSibling)
    if (!BTNode_CanInterruptTree(c)) return;
  // Finish is called directly because End would first clear the Failed flag that ChildDone stored
  // as the result.
  Finish(false);
}

bool BTParallelNode::LoadState(ChunkReader* reader, uint32_t version) {
  if (!LoadSet(reader, &visited)) return false;
  RecordReader in{reader};
  const uint8_t failed = in.U8();
  // The succeeded byte came with version 1 and the stopping byte with version 2; older records
  // leave them at 0.
  const uint8_t succeeded = version >= 1 ? in.U8() : 0;
  const uint8_t stop = version >= 2 ? in.U8() : 0;
  if (!in.ok) return false;
  anyFailed = failed != 0;
  anySucceeded = succeeded != 0;
  stopping = stop != 0;
  return true;
}

void BTParallelNode::SaveState(ChunkWriter* w) {
  SaveSet(w, &visited);
  ChunkWriter_WriteU8(w, anyFailed);
  ChunkWriter_WriteU8(w, anySucceeded);
  ChunkWriter_WriteU8(w, stopping);
}

// ---- 704 priority selector ----------------------------------------------------------------------

void BTPrioritySelectorNode::Bind(BTDefNode* d) {
  BTCompositeNode::Bind(d);
  if (d && d->IsA(704)) interval = static_cast<BTPrioritySelectorDef*>(d)->interval;
}

void BTPrioritySelectorNode::ChildDone(BTNode* child) {
  const bool failed = BTChild_IsFailed(child);
  selectorFlags |= failed ? kBTSelectorAnyFailed : kBTSelectorAnySucceeded;
  Visit(&visited, child);
  // The child's result has already been taken into selectorFlags, so stopping it cannot lose that.
  BTNode_StopTree(child);
  current = nullptr;
  const bool anyF = (selectorFlags & kBTSelectorAnyFailed) != 0;
  switch (policy) {
    case 1:
      if (anyF) End(true);
      break;
    case 2:
      if (selectorFlags & kBTSelectorAnySucceeded) End(false);
      break;
    case 3:
      if (visited.count == ChildCount()) End(anyF);
      break;
    case 4: break;
    default: End(anyF); break;
  }
}

void BTPrioritySelectorNode::StartChild(BTNode* child) {
  // Set before Start, because ChildDone clears it again when the child refuses or finishes at
  // once.
  current = child;
  if (!child->Start() || BTChild_IsDone(child)) ChildDone(child);
}

bool BTPrioritySelectorNode::Start() {
  BeginStart();
  elapsed = 0.0f;
  ResetSet(&visited);
  selectorFlags &= ~0xFu;
  current = nullptr;
  if (!firstChild) {
    Finish(false);
    return true;
  }
  // Starts the first child whose role is 2. If there is none the node still counts as started, and
  // Tick looks again each time while no child runs.
  for (BTNode* c = firstChild; c; c = c->nextSibling)
    if (c->GetRole() == 2) {
      StartChild(c);
      break;
    }
  return true;
}

void BTPrioritySelectorNode::Tick(float dt) {
  bool recheck = false;
  elapsed += dt;
  if (elapsed >= interval) {
    // The time past the interval is dropped: with an interval of 0.5 and steps of 0.2 the check
    // falls on the third tick, at 0.6, and counting restarts from 0.
    elapsed = 0.0f;
    recheck = true;
  }
  if (BTNode* c = current) {
    c->TickTree(dt);
    // A requested stop is tested before a pending switch, so it wins when both are set. It waits
    // until the child can be interrupted and then ends the node as a success.
    if ((selectorFlags & kBTSelectorStopRequested) && BTNode_CanInterruptTree(c)) {
      BTNode_StopTree(c);
      current = nullptr;
      selectorFlags &= ~kBTSelectorStopRequested;
      End(false);
    } else if ((selectorFlags & kBTSelectorSwitchPending) && BTNode_CanInterruptTree(c)) {
      BTNode_StopTree(c);
      selectorFlags &= ~kBTSelectorSwitchPending;
      current = nullptr;
      // The child that caused the switch was not remembered, so the search below runs afresh and
      // may choose another, or none if the roles have changed.
      recheck = true;
    } else if (BTChild_IsDone(c)) {
      ChildDone(c);
      // A finished child leaves a gap, so the choice is made at once instead of at the next
      // interval.
      if (!BTChild_IsDone(this)) recheck = true;
    }
  } else {
    recheck = true;
  }
  if (BTChild_IsDone(this) || !recheck) return;
  // Only a child of higher priority replaces the running one.
  BTNode* found = nullptr;
  for (BTNode* c = firstChild; c && c != current; c = c->nextSibling)
    if (c->GetRole() == 2) {
      found = c;
      break;
    }
  if (!found) return;
  if (BTNode* c = current) {
    // A running child that cannot be interrupted is asked to finish and marked for replacement;
    // later ticks stop it as soon as it allows.
    if (BTChild_IsActive(c) && !BTChild_IsDone(c) && !BTChild_CanBeInterrupted(c)) {
      BTChild_AskToFinish(c);
      selectorFlags |= kBTSelectorSwitchPending;
      return;
    }
    // The old child must be stopped before its replacement starts, so that two children do not run
    // side by side.
    BTNode_StopTree(c);
    current = nullptr;
  }
  StartChild(found);
}

bool BTPrioritySelectorNode::LoadState(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  const float every = in.F32(), spent = in.F32();
  if (!in.ok || !LoadSet(reader, &visited)) return false;
  uint32_t f = 0;
  if (version == 3) {
    f = in.U32();
  } else {
    // Before version 3 the flags were single bytes, added one by one: failed, succeeded from
    // version 1, switch pending from version 2. The version test stands before each read so that a
    // missing byte is not consumed.
    if (in.U8()) f |= kBTSelectorAnyFailed;
    if (version >= 1 && in.U8()) f |= kBTSelectorAnySucceeded;
    if (version >= 2 && in.U8()) f |= kBTSelectorSwitchPending;
  }
  const uint8_t hasCurrent = in.U8();
  const uint32_t index = hasCurrent ? in.U32() : 0;
  if (!in.ok) return false;
  // Members change only after the whole record was read, apart from the visited set. The saved
  // interval replaces the one from the definition.
  interval = every;
  elapsed = spent;
  selectorFlags = f;
  current = hasCurrent ? ChildAt(index) : nullptr;
  return true;
}

void BTPrioritySelectorNode::SaveState(ChunkWriter* w) {
  // The order here is fixed by LoadState: both times, the set, the flags, then the current child.
  ChunkWriter_WriteF32(w, interval);
  ChunkWriter_WriteF32(w, elapsed);
  SaveSet(w, &visited);
  ChunkWriter_WriteU32(w, selectorFlags);
  ChunkWriter_WriteU8(w, current ? 1 : 0);
  if (current) ChunkWriter_WriteU32(w, IndexOf(current));
}

// ---- 705 tree switch ----------------------------------------------------------------------------

bool BTTreeSwitchNode::SelectCase() {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(705)) return false;
  const BTTreeSwitchDef* def = static_cast<const BTTreeSwitchDef*>(d);
  const BTTreeCase* chosen = nullptr;
  for (uint32_t i = 0; i < def->caseCount && !chosen; ++i) {
    const BTTreeCase& c = def->cases[i];
    // A case without a condition matches unconditionally, so cases placed after it cannot be
    // reached.
    if (!c.condition.root) {
      chosen = &c;
      break;
    }
    ValueSetScopeResolver resolver(this);
    const ValueSetResolverPtr holder{&resolver};
    const ExprContext context{instance && instance->owner ? instance->owner->GetGuid() : kEntityGuidNone, &holder};
    VariantPtr v{nullptr};
    const bool ok = c.condition.root->Evaluate(&v, &context);
    // A condition that fails to evaluate or gives something other than a bool counts as not met,
    // and the next case is tried.
    const VariantBool* b = ok ? Variant_Cast<VariantBool>(v.value) : nullptr;
    if (b && b->payload) chosen = &c;
    VariantPtr_Release(&v);
  }
  // With no matching case the present child tree is left in place.
  if (!chosen) return false;
  const uint32_t treeId = chosen->treeId;
  // Choosing the tree that is already selected keeps its running state instead of building it
  // again.
  if (treeId == currentTreeId) return true;
  if (treeId != 0) {
    // A tree that runs above this node (this node's own included) would
    // nest itself without end.
    uint32_t depth = 0;
    for (BTNode* p = this; p && depth <= kBTMaxTreeDepth; p = p->parent, ++depth)
      if (p->GetTreeId() == treeId || (p->IsA(705) && static_cast<BTTreeSwitchNode*>(p)->currentTreeId == treeId)) {
        Console_PrintfNarrow("Behaviour tree switch refused: tree %u already runs above it", treeId);
        return false;
      }
  }
  // The old tree goes only after the nesting check, so a refused switch leaves it intact.
  BTNode_Teardown(this);
  currentTreeId = treeId;
  // Tree id 0 is a valid choice that leaves the node without a child.
  if (treeId == 0) return true;
  const BTTreeRecord* record = BTDefinitionRegistry_Find(treeId);
  if (!record || !record->root) {
    // Reset so that the next selection tries again; otherwise the early return for an unchanged id
    // would report success without a tree.
    currentTreeId = 0;
    return false;
  }
  bool ok = true;
  BTNode* root = BTInstance_InstantiateTree(instance, record->root, treeId, &ok);
  if (root) {
    // Instantiation can return a root although part of the tree failed; such a tree is destroyed
    // instead of linked.
    if (ok) BTNode_LinkChild(this, root);
    else BTNode_Destroy(root);
  }
  if (!ok) currentTreeId = 0;
  return ok;
}

uint32_t BTTreeSwitchNode::GetRole() {
  const uint32_t role = BTCompositeNode::GetRole();
  // An answer of 0 or 2 from the present child stands. Only a 1, which a node without a child also
  // gives, makes the switch select, so merely asking for the role can replace the child tree.
  if (role != 1) return role;
  if (!SelectCase()) return 0;
  return firstChild ? firstChild->GetRole() : 1;
}

bool BTTreeSwitchNode::Start() {
  BeginStart();
  const bool selected = SelectCase();
  if (selected && firstChild) {
    const bool started = firstChild->Start();
    // The switch has no result of its own: it mirrors the child's Done and Failed flags.
    flags = (flags & ~(kBTNodeDone | kBTNodeFailed)) | (firstChild->flags & (kBTNodeDone | kBTNodeFailed));
    return started;
  }
  Finish(false);
  // Tells a deliberate choice of no tree, which returns true, from a selection that failed, which
  // returns false.
  return selected;
}

void BTTreeSwitchNode::Update(float) {
  if (!firstChild) {
    Finish(false);
    return;
  }
  // Remembered so that the extra tick is requested only on the change to done, not on each later
  // update.
  const bool wasDone = BTChild_IsDone(this);
  flags = (flags & ~(kBTNodeDone | kBTNodeFailed)) | (firstChild->flags & (kBTNodeDone | kBTNodeFailed));
  if (!wasDone && BTChild_IsDone(this) && (flags & kBTNodeTickOnDone) && instance) BTInstance_RequestTick(instance);
}

bool BTTreeSwitchNode::LoadState(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint32_t id = in.U32();
  if (in.ok) currentTreeId = id;
  return in.ok;
}

void BTTreeSwitchNode::SaveState(ChunkWriter* w) { ChunkWriter_WriteU32(w, currentTreeId); }

// ---- 706 enter, main, exit ----------------------------------------------------------------------

BTNode* BTEnterMainExitNode::Phase(uint32_t which) {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(706)) return nullptr;
  const BTEnterMainExitDef* def = static_cast<const BTEnterMainExitDef*>(d);
  const uint32_t id = which == 0 ? def->enterId : which == 1 ? def->mainId : def->exitId;
  // Looked up again on each call; null for an id of 0 or a child that was not found, and Run then
  // skips the phase.
  return id ? BTNode_FindByDefId(this, id) : nullptr;
}

// Interruption is refused while it would cut off a phase still to come: enter needs main and exit
// to be absent, main needs exit to be absent. From the running exit phase on it is allowed.
bool BTEnterMainExitNode::CanInterrupt() {
  switch (step) {
    case 1: return !Phase(1) && !Phase(2);
    case 4: return !Phase(2);
    case 7: case 8: case 9: case 10: return true;
    default: return false;
  }
}

// Steps come in threes per phase: start, run, stop. Step / 3 is therefore the phase, so step 4 is
// main running; 9 reports the result and 10 is ended. The loop goes on until a child needs more
// time.
void BTEnterMainExitNode::Run(float dt) {
  // The longest chain, with every phase finishing at once, visits steps 0, 2, 3, 5, 6, 8 and 9, so
  // seven rounds suffice and 16 is only a bound.
  for (uint32_t guard = 0; guard < 16; ++guard) {
    switch (step) {
      case 0:
      case 3:
      case 6: {
        // Start a phase: enter (0), main (3) or exit (6).
        const uint32_t which = step / 3;
        BTNode* c = Phase(which);
        if (!c) {
          // A missing phase leads straight to the start of the next one, and a missing exit to the
          // result.
          step = which == 0 ? 3 : which == 1 ? 6 : 9;
          break;
        }
        const bool started = c->Start();
        if (which == 0) enterFailed = !started;
        if (which == 1) mainFailed = !started;
        if (!started || BTChild_IsDone(c)) {
          // Skips the running step: from 3 to 5, for example, where main is stopped.
          step += 2;
          break;
        }
        if (!stopRequested) {
          step += 1;
          return;
        }
        // With a stop requested, a child that can be interrupted is stopped right after its start;
        // another is asked to finish and ticked until it allows it.
        if (!BTChild_CanBeInterrupted(c)) {
          BTChild_AskToFinish(c);
          step += 1;
          return;
        }
        step += 2;
        break;
      }
      case 1:
      case 4:
      case 7: {
        const uint32_t which = step / 3;
        BTNode* c = Phase(which);
        if (c) {
          c->TickTree(dt);
          // Stays in this step until the child is done, or until a requested stop can take effect.
          if (!BTChild_IsDone(c) && !(stopRequested && BTChild_CanBeInterrupted(c))) return;
          if (which == 0) enterFailed = BTChild_IsFailed(c);
          if (which == 1) mainFailed = BTChild_IsFailed(c);
        }
        step += 1;
        break;
      }
      case 2:
        if (BTNode* c = Phase(0)) BTNode_StopTree(c);
        // A failed enter or a requested stop skips main, but the exit phase still runs.
        step = (enterFailed || stopRequested) ? 6 : 3;
        break;
      case 5:
        if (BTNode* c = Phase(1)) BTNode_StopTree(c);
        step = 6;
        break;
      case 8:
        if (BTNode* c = Phase(2)) BTNode_StopTree(c);
        step = 9;
        break;
      case 9:
        // The exit phase's result does not count.
        step = 10;
        End(enterFailed || mainFailed);
        return;
      default: return;
    }
  }
}

bool BTEnterMainExitNode::Start() {
  BeginStart();
  step = 0;
  stopRequested = enterFailed = mainFailed = 0;
  // Runs at once, so the enter phase starts within this call; if no phase needs time the node can
  // even end here.
  Run(0.0f);
  return true;
}

void BTEnterMainExitNode::Tick(float dt) {
  if (step != 10) Run(dt);
}

bool BTEnterMainExitNode::LoadState(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint32_t s = in.U32();
  // The three flag bytes are read in the order SaveState writes them: stop, enter, main.
  const uint8_t stop = in.U8(), enter = in.U8(), main = in.U8();
  if (!in.ok) return false;
  step = s;
  stopRequested = stop != 0;
  enterFailed = enter != 0;
  mainFailed = main != 0;
  return true;
}

void BTEnterMainExitNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, step);
  ChunkWriter_WriteU8(w, stopRequested);
  ChunkWriter_WriteU8(w, enterFailed);
  ChunkWriter_WriteU8(w, mainFailed);
}

// ---- registration -------------------------------------------------------------------------------

void BTCompositeNodes_Register() {
  // Each size must belong to the class its constructor builds, because the node is placed in
  // memory allocated by that size.
  BTNodeFactory_Register(701, sizeof(BTSequentialNode), &BTCompositeConstruct<BTSequentialNode>);
  BTNodeFactory_Register(702, sizeof(BTRandomNode), &BTCompositeConstruct<BTRandomNode>);
  BTNodeFactory_Register(703, sizeof(BTParallelNode), &BTCompositeConstruct<BTParallelNode>);
  BTNodeFactory_Register(704, sizeof(BTPrioritySelectorNode), &BTCompositeConstruct<BTPrioritySelectorNode>);
  BTNodeFactory_Register(705, sizeof(BTTreeSwitchNode), &BTCompositeConstruct<BTTreeSwitchNode>);
  BTNodeFactory_Register(706, sizeof(BTEnterMainExitNode), &BTCompositeConstruct<BTEnterMainExitNode>);
}
