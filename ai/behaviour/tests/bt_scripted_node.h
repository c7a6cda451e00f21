// A runtime node whose answers the test sets per definition id: what its
// Start answers, whether it finishes (and fails) at once, whether it can be
// interrupted and its role. It logs "S<id> " at Start, "X<id> " at Stop and
// "R<id> " when asked to finish; tests finish it with BTScripted_Finish.
#pragma once
#include <map>
#include <new>
#include <string>

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_node.h"
#include "tools/bt_tree_writer.h"

constexpr uint32_t kBTScriptedType = 60010;

struct BTScript {
  bool startAnswer = true;
  bool doneAtStart = false;
  bool failAtStart = false;
  bool interruptible = true;
  uint32_t role = 2;
};

struct BTScriptBoard {
  std::map<uint32_t, BTScript> scripts;
  std::string log;
  uint32_t starts[64] = {};
};

inline BTScriptBoard& BTScripted_Board() {
  static BTScriptBoard board;
  return board;
}

class BTScriptedNode final : public BTBoundNode {
 public:
  BTScriptedNode(BTInstance* instance, uint32_t type) : BTBoundNode(instance, type) {}
  BTScript& Script() { return BTScripted_Board().scripts[defId]; }
  bool Start() override {
    BTNode::Start();
    BTScripted_Board().log += "S" + std::to_string(defId) + " ";
    if (defId < 64) ++BTScripted_Board().starts[defId];
    const BTScript& s = Script();
    if (s.doneAtStart || !s.startAnswer) flags |= kBTNodeDone | (s.failAtStart ? kBTNodeFailed : 0);
    return s.startAnswer;
  }
  void Stop() override {
    BTScripted_Board().log += "X" + std::to_string(defId) + " ";
    flags &= ~kBTNodeActive;
  }
  bool CanInterrupt() override { return Script().interruptible; }
  void RequestInterrupt() override { BTScripted_Board().log += "R" + std::to_string(defId) + " "; }
  uint32_t GetRole() override { return Script().role; }
};

inline BTNode* BTScripted_Construct(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) BTScriptedNode(instance, type);
}

inline void BTScripted_Register() {
  BTNodeFactory_Register(kBTScriptedType, sizeof(BTScriptedNode), &BTScripted_Construct);
}

inline void BTScripted_Reset() { BTScripted_Board() = BTScriptBoard{}; }

// Finishes the scripted node of a definition id under root.
inline void BTScripted_Finish(BTNode* root, uint32_t defId, bool failed) {
  if (BTNode* n = BTNode_FindByDefId(root, defId)) n->flags |= kBTNodeDone | (failed ? kBTNodeFailed : 0);
}

// A scripted leaf's definition frame.
inline BTNodeSpec BTScripted_Leaf() { return BTTreeWriter_Node(1, kBTScriptedType); }
