/*
 * Runs one child tree at a time and moves between them by phase number. Bind makes the children,
 * and PhaseChild later finds them by tree id. Tick drives the current child; once it is done,
 * Advance picks the next phase, Enter switches to it and RunPhases starts it. A switch that the
 * running child cannot take yet waits in pendingPhase, which goes before the normal order. A
 * currentPhase of 0 means the cycle is through, and the callers of RunPhases then finish the node.
 */
#include "ai/actors/tasks/phase_cycle.h"

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_registry.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "ai/behaviour/nodes/bt_child_rules.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"

namespace {
// The trees phase cycles are making right now, outermost first: a node
// being bound has no parent yet, so the chain of its makers stands in for
// its ancestors.
uint32_t g_making[kBTMaxTreeDepth];
uint32_t g_makingCount = 0;

// Looks at the trees being made first, then up the parent chain. A tree switch node (705) also
// counts by the tree it currently runs, which may differ from the tree it belongs to. The depth
// limit ends the walk on an overlong chain.
bool TreeRunsAbove(BTNode* node, uint32_t treeId) {
  for (uint32_t i = 0; i < g_makingCount; ++i)
    if (g_making[i] == treeId) return true;
  uint32_t depth = 0;
  for (BTNode* p = node; p && depth <= kBTMaxTreeDepth; p = p->parent, ++depth)
    if (p->GetTreeId() == treeId || (p->IsA(705) && static_cast<BTTreeSwitchNode*>(p)->currentTreeId == treeId))
      return true;
  return false;
}

// Phase -> index of its tree id in w1..w6.
constexpr uint32_t kPhaseTree[7] = {0, 0, 2, 3, 5, 4, 1};
}  // namespace

void BTPhaseCycleNode::Bind(BTDefNode* d) {
  BTCompositeNode::Bind(d);
  if (!d || !d->IsA(2000)) return;
  const BTPhaseCycleDef* def = static_cast<const BTPhaseCycleDef*>(d);
  if (g_makingCount >= kBTMaxTreeDepth) return;
  // Pushed before the loop because the nested instantiation may bind further phase cycles, which
  // must see this tree as running above them. The loop leaves an entry only by continue, so the
  // matching pop is reached.
  g_making[g_makingCount++] = GetTreeId();
  for (uint32_t treeId : def->w) {
    const BTTreeRecord* record = treeId ? BTDefinitionRegistry_Find(treeId) : nullptr;
    if (!record || !record->root) continue;
    if (TreeRunsAbove(this, treeId)) {
      Console_PrintfNarrow("Behaviour phase tree refused: tree %u already runs above it", treeId);
      continue;
    }
    bool ok = true;
    BTNode* root = BTInstance_InstantiateTree(instance, record->root, treeId, &ok);
    if (!root) continue;
    if (ok) BTNode_LinkChild(this, root);
    else BTNode_Destroy(root);
  }
  --g_makingCount;
}

// A base role of 1 is replaced by the role of the opening phase's child, so that tree decides how
// the parent sees this node.
uint32_t BTPhaseCycleNode::GetRole() {
  const uint32_t role = BTCompositeNode::GetRole();
  if (role != 1 || !GetDefinition()->IsA(2000)) return role;
  BTNode* first = PhaseChild(1);
  return first ? first->GetRole() : 1;
}

BTNode* BTPhaseCycleNode::PhaseChild(uint32_t phase) {
  if (phase == 0 || phase > 6) return nullptr;
  BTDefNode* d = GetDefinition();
  if (!d->IsA(2000)) return nullptr;
  const uint32_t treeId = static_cast<const BTPhaseCycleDef*>(d)->w[kPhaseTree[phase]];
  if (treeId == 0) return nullptr;
  // Matched by tree id, not by position: refused or missing trees leave no child, so the order of
  // children does not give the phase.
  for (BTNode* c = firstChild; c; c = c->nextSibling)
    if (c->GetTreeId() == treeId) return c;
  return nullptr;
}

bool BTPhaseCycleNode::Start() {
  BeginStart();
  BTDefNode* d = GetDefinition();
  if (!firstChild || !d->IsA(2000)) return false;
  if (!BTParam_EvalEntity(&static_cast<BTPhaseCycleDef*>(d)->param, this, &subjectId, &subjectClass)) return false;
  currentPhase = 1;
  pendingPhase = kBTPhaseNone;
  BTNode* first = PhaseChild(1);
  return first ? first->Start() : false;
}

void BTPhaseCycleNode::Enter(uint32_t phase) {
  // Entering the current phase is a no-op, except for 6, where a closing child that is still
  // running is stopped or asked to finish.
  if (phase == currentPhase && phase != 6) return;
  BTNode* c = PhaseChild(currentPhase);
  if (c && BTChild_IsActive(c) && !BTChild_IsDone(c)) {
    if (BTChild_CanBeInterrupted(c)) {
      BTNode_StopTree(c);
      currentPhase = phase;
      pendingPhase = kBTPhaseNone;
    } else {
      BTChild_AskToFinish(c);
      pendingPhase = phase;
    }
    return;
  }
  if (c) BTNode_StopTree(c);
  currentPhase = phase;
  pendingPhase = kBTPhaseNone;
}

void BTPhaseCycleNode::Advance(bool failed) {
  // A parked switch wins over the child's result: an interrupt parked in phase 3 leads to 6 even
  // when the child succeeds.
  if (pendingPhase != kBTPhaseNone) {
    Enter(pendingPhase);
    return;
  }
  if (currentPhase == 0) return;
  if (failed) {
    flags |= kBTNodeFailed;
    Enter(currentPhase == 1 || currentPhase == 6 ? 0 : 6);
    return;
  }
  switch (currentPhase) {
    case 1: Enter(2); break;
    // Without a phase 3 the cycle closes after phase 2. Empty phases 4 and 5 are merely passed
    // over, so 2, 3, 2, 3 is a possible loop.
    case 2: Enter(PhaseChild(3) ? 3 : 6); break;
    case 3: Enter(4); break;
    case 4: Enter(5); break;
    case 5: Enter(2); break;
    default: Enter(0); break;
  }
}

void BTPhaseCycleNode::RunPhases() {
  bool looped = false;
  while (currentPhase != 0) {
    if (currentPhase == 2 && pendingPhase == kBTPhaseNone) {
      if (looped) return;
      looped = true;
    }
    BTNode* c = PhaseChild(currentPhase);
    if (!c) {
      Advance(false);
      continue;
    }
    if (!c->Start()) {
      Advance(true);
      continue;
    }
    if (!BTChild_IsDone(c)) return;
    Advance(BTChild_IsFailed(c));
  }
}

void BTPhaseCycleNode::Tick(float dt) {
  if (flags & kBTNodeDone) return;
  // A phase child that is not active has not been started in this phase
  // (the loop stopped before it, or the node was loaded): RunPhases starts it.
  BTNode* c = PhaseChild(currentPhase);
  if (c && BTChild_IsActive(c)) {
    c->TickTree(dt);
    // With a switch parked, the child is left as soon as it can be interrupted, without waiting
    // for it to be done.
    if (!BTChild_IsDone(c) && !(pendingPhase != kBTPhaseNone && BTChild_CanBeInterrupted(c))) return;
    Advance(BTChild_IsFailed(c));
  }
  RunPhases();
  if (currentPhase == 0) Finish(false);
}

void BTPhaseCycleNode::RequestInterrupt() {
  uint32_t target;
  if (static_cast<AIActorBrain*>(instance)->reactingToGrenade) target = 0;
  else if (currentPhase >= 1 && currentPhase <= 5) target = 6;
  else return;
  Enter(target);
  // The child is still finishing; a later Tick makes the switch.
  if (pendingPhase != kBTPhaseNone) return;
  RunPhases();
  if (currentPhase == 0) Finish(false);
}

void BTPhaseCycleNode::SuspendTree() {
  if (!(flags & kBTNodeActive) || (flags & kBTNodeSuspended)) return;
  BTNode* c = PhaseChild(currentPhase);
  // A running phase is stopped and the node finished, not frozen midway. The child is looked up
  // before currentPhase is cleared, as PhaseChild(0) finds nothing.
  if (c && BTChild_IsActive(c) && !(c->flags & kBTNodeSuspended)) {
    BTNode_StopTree(c);
    Finish(false);
    currentPhase = 0;
    pendingPhase = kBTPhaseNone;
  }
  for (BTNode* child = firstChild; child; child = child->nextSibling) child->SuspendTree();
  Suspend();
}

void BTPhaseCycleNode::PostLoad() {
  if (!firstChild) Bind(GetDefinition());
}

bool BTPhaseCycleNode::LoadState(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint32_t phase = in.U32();
  const uint32_t pending = in.U32();
  if (!in.ok) return false;
  // A phase out of range from a damaged record reads as no phase.
  currentPhase = phase <= 6 ? phase : 0;
  pendingPhase = pending <= 6 ? pending : kBTPhaseNone;
  return true;
}

void BTPhaseCycleNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, currentPhase);
  ChunkWriter_WriteU32(w, pendingPhase);
}
