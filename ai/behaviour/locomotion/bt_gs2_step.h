// The steps of a GS2 walk (the wait, spline and approach nodes, runtime
// types 7, 8 and 9) answer IsA(10) and these four operations, through which
// the walker (runtime type 6) asks them how the walk continues. A step finds
// its walker as the nearest ancestor answering IsA(6) and works on the
// walker's current place, its anchorId.
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_node.h"
#include "foundation/ids/entity_ids.h"

struct List;

constexpr uint32_t kBTGS2WalkerType = 6;
constexpr uint32_t kBTGS2StepKind = 10;

class BTGS2Step : public BTBoundNode {
 public:
  BTGS2Step(BTInstance* instance, uint32_t type) : BTBoundNode(instance, type) {}
  // The walk ends after this step.
  virtual bool IsWalkEnd() { return false; }
  virtual bool HasNextSpline() { return false; }
  // The spline the walk goes on with (999 none).
  virtual uint32_t GetNextSpline() { return kEntityGuidNone; }
  // The part of the last update's time this step did not use.
  virtual float GetLeftoverTime() { return 0.0f; }
};

// What a step reads of its walker; the walker node derives from it.
class BTGS2WalkerBase : public BTNode {
 public:
  BTGS2WalkerBase(BTInstance* instance, uint32_t type) : BTNode(instance, type) {}
  // The id of the GS2 place the walker is at (999 none).
  uint32_t anchorId = kEntityGuidNone;
  uint32_t WalkerPlace() override { return anchorId; }

  // ---- what the wait step's choice of an onward spline reads and takes
  // from: the walker's planned route (first to take first) and its
  // preferred splines (null: the walker keeps none).
  virtual List* Route() { return nullptr; }
  virtual List* PreferredSplines() { return nullptr; }
};

// The nearest ancestor of `node` answering IsA(6), or null.
inline BTGS2WalkerBase* BTGS2Step_FindWalker(BTNode* node) {
  for (BTNode* p = node ? node->parent : nullptr; p; p = p->parent)
    if (p->IsA(kBTGS2WalkerType)) return static_cast<BTGS2WalkerBase*>(p);
  return nullptr;
}
