// The flag tests and interrupt steps that decorators and composites apply
// to the children they run.
#pragma once
#include "ai/behaviour/core/bt_node.h"

inline bool BTChild_IsDone(const BTNode* n) { return (n->flags & kBTNodeDone) != 0; }
inline bool BTChild_IsFailed(const BTNode* n) { return (n->flags & kBTNodeFailed) != 0; }
inline bool BTChild_IsActive(const BTNode* n) { return (n->flags & kBTNodeActive) != 0; }
inline void BTChild_SetFailed(BTNode* n, bool failed) {
  n->flags = failed ? (n->flags | kBTNodeFailed) : (n->flags & ~kBTNodeFailed);
}

// A child that cannot be interrupted now is asked to finish by itself: its
// own request, then its subtree's.
inline void BTChild_AskToFinish(BTNode* child) {
  child->RequestInterrupt();
  for (BTNode* g = child->firstChild; g; g = g->nextSibling) BTNode_RequestInterruptTree(g);
}

// Inactive, or willing now with a whole subtree that can be interrupted.
inline bool BTChild_CanBeInterrupted(BTNode* child) {
  if (!BTChild_IsActive(child)) return true;
  if (!child->CanInterrupt()) return false;
  for (BTNode* g = child->firstChild; g; g = g->nextSibling)
    if (!BTNode_CanInterruptTree(g)) return false;
  return true;
}
