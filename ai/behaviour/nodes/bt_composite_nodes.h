// Category-700 runtime nodes: composites run several children and decide
// their result under a completion policy (0 first done, 1 sequence, 2
// selector, 3 all, 4 forever). Every class answers IsA for its own type
// code, 700 and 99, and saves {class version, composite word, the bound
// record and the policy when that word is 0, own state by version}; saved
// states name children by position.
//
//   701 sequential, 702 weighted random, 703 parallel.
//   704 priority selector: the first ready child, re-checked every interval.
//   705 tree switch: a registry tree chosen by condition, run as its child.
//   706 enter, main and exit phases.
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_node.h"

// The children that finished in a run, at most one entry per child.
struct BTChildSet {
  BTNode** items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
};

class BTCompositeNode : public BTBoundNode {
 public:
  BTCompositeNode(BTInstance* instance, uint32_t type, uint32_t newest) : BTBoundNode(instance, type), newest(newest) {}
  ~BTCompositeNode() override;
  bool IsA(uint32_t kind) override { return kind == type || kind == 700 || kind == 99; }
  void Bind(BTDefNode* definition) override;
  uint32_t GetRole() override;
  // The composites tick their children themselves.
  void TickTree(float dt) override {
    if (flags & kBTNodeActive) Tick(dt);
  }
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  virtual bool LoadState(ChunkReader* /*reader*/, uint32_t /*version*/) { return true; }
  virtual void SaveState(ChunkWriter* /*writer*/) {}
  void BeginStart() { flags = (flags & ~(kBTNodeSuspended | kBTNodeDone | kBTNodeFailed)) | kBTNodeActive; }
  // Sets Done with Failed as given.
  void End(bool failed);
  uint32_t ChildCount() const;
  // The child at a position, null past the last.
  BTNode* ChildAt(uint32_t index) const;
  uint32_t IndexOf(const BTNode* child) const;
  // Records a finished child (once, while there is room).
  void Visit(BTChildSet* set, BTNode* child);
  // Sizes a set for the children and empties it.
  void ResetSet(BTChildSet* set);
  // Saved child-index lists and single indices.
  bool LoadSet(ChunkReader* reader, BTChildSet* set);
  void SaveSet(ChunkWriter* writer, const BTChildSet* set) const;

  uint32_t newest;
  int32_t policy = 1;
  BTChildSet visited;  // 701, 702, 704; the finished children of 703
  uint8_t anyFailed = 0;
  uint8_t anySucceeded = 0;
  BTNode* current = nullptr;
};

class BTSequentialNode final : public BTCompositeNode {
 public:
  BTSequentialNode(BTInstance* instance, uint32_t type) : BTCompositeNode(instance, type, 1) {}
  bool Start() override;
  void Tick(float dt) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  void ChildDone(BTNode* child);
};

class BTRandomNode final : public BTCompositeNode {
 public:
  BTRandomNode(BTInstance* instance, uint32_t type) : BTCompositeNode(instance, type, 2) {}
  void Bind(BTDefNode* definition) override;
  bool Start() override;
  void Tick(float dt) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  void ChildDone(BTNode* child);
  // A weighted draw that avoids previous as far as the weights allow.
  BTNode* Pick(BTNode* previous);
  // Starts picked children until one runs or this node ends.
  void StartPicks();
  BTNode* lastFinished = nullptr;
};

class BTParallelNode final : public BTCompositeNode {
 public:
  BTParallelNode(BTInstance* instance, uint32_t type) : BTCompositeNode(instance, type, 2) {}
  bool Start() override;
  void Tick(float dt) override;
  void RequestInterrupt() override { stopping = 1; }
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  void ChildDone(BTNode* child);
  bool AllFinished() const { return visited.count == ChildCount(); }
  uint8_t stopping = 0;
};

constexpr uint32_t kBTSelectorAnyFailed = 0x1u;
constexpr uint32_t kBTSelectorAnySucceeded = 0x2u;
constexpr uint32_t kBTSelectorSwitchPending = 0x4u;
constexpr uint32_t kBTSelectorStopRequested = 0x8u;

class BTPrioritySelectorNode final : public BTCompositeNode {
 public:
  BTPrioritySelectorNode(BTInstance* instance, uint32_t type) : BTCompositeNode(instance, type, 3) {}
  void Bind(BTDefNode* definition) override;
  bool Start() override;
  void Tick(float dt) override;
  void RequestInterrupt() override { selectorFlags |= kBTSelectorStopRequested; }
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  void ChildDone(BTNode* child);
  void StartChild(BTNode* child);
  float interval = 0.25f;
  float elapsed = 0.0f;
  uint32_t selectorFlags = 0;
};

class BTTreeSwitchNode final : public BTCompositeNode {
 public:
  BTTreeSwitchNode(BTInstance* instance, uint32_t type) : BTCompositeNode(instance, type, 0) {}
  uint32_t GetRole() override;
  bool Start() override;
  void Update(float dt) override;
  // The chosen tree's child is ticked as any node's.
  void TickTree(float dt) override { BTNode::TickTree(dt); }
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  // Chooses the first case that holds and makes its tree this node's child
  // (kept when the tree id is the running one); false when none holds, the
  // tree is absent or refused, or it cannot be made.
  bool SelectCase();
  uint32_t currentTreeId = 0;
};

class BTEnterMainExitNode final : public BTCompositeNode {
 public:
  BTEnterMainExitNode(BTInstance* instance, uint32_t type) : BTCompositeNode(instance, type, 0) {}
  bool Start() override;
  void Tick(float dt) override;
  bool CanInterrupt() override;
  void RequestInterrupt() override { stopRequested = 1; }
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  // The phase child of enter (0), main (1) or exit (2); null when absent.
  BTNode* Phase(uint32_t which);
  void Run(float dt);
  uint32_t step = 0;
  uint8_t stopRequested = 0, enterFailed = 0, mainFailed = 0;
};

void BTCompositeNodes_Register();
