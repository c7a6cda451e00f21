// The fixture of the decorator and composite runtime tests: scripted leaves
// registered, trees of control nodes written through the writer, and the
// runtime trees a test made stopped and destroyed afterwards.
#pragma once
#include <utility>
#include <vector>

#include "ai/behaviour/tests/bt_nodes_fixture.h"
#include "ai/behaviour/tests/bt_scripted_node.h"

// A decorator or composite body of the class's newest version (or the one
// given) with these own fields.
inline std::vector<uint8_t> BTControl_Body(uint32_t code, std::vector<uint8_t> fields, int32_t policy = 1,
                                           int64_t version = -1) {
  BTControlSpec s;
  s.newest = BTTreeWriter_ControlNewest(code);
  s.version = version < 0 ? s.newest : uint32_t(version);
  s.composite = code < 800;
  s.policy = policy;
  s.fields = std::move(fields);
  return BTTreeWriter_ControlBody(s);
}

inline BTNodeSpec BTControl_Node(uint32_t code, std::vector<uint8_t> fields, std::vector<BTNodeSpec> children = {},
                                 int32_t policy = 1) {
  return BTNodes_Node(code, BTControl_Body(code, std::move(fields), policy), std::move(children));
}

inline BTNodeSpec BTControl_Node(uint32_t code, std::vector<BTNodeSpec> children = {}, int32_t policy = 1) {
  return BTControl_Node(code, BTTreeWriter_ControlFields(code), std::move(children), policy);
}

template <class F>
std::vector<uint8_t> BTControl_Fields(F fill) {
  ChunkBuilder b;
  fill(b);
  return b.Take();
}

class BTControlTest : public BTNodesTest {
 protected:
  void SetUp() override {
    BTNodesTest::SetUp();
    BTScripted_Register();
    BTScripted_Reset();
  }
  void TearDown() override {
    for (BTNode* n : made) {
      BTNode_StopTree(n);
      BTNode_Destroy(n);
    }
    BTScripted_Reset();
    BTNodesTest::TearDown();
  }
  BTScript& Script(uint32_t defId) { return BTScripted_Board().scripts[defId]; }
  std::string& Log() { return BTScripted_Board().log; }
  uint32_t Starts(uint32_t defId) { return BTScripted_Board().starts[defId]; }
  // The runtime tree of the definition, not started; destroyed at the end.
  BTNode* Make(uint32_t treeId, const BTNodeSpec& root, BTInstance* in = nullptr) {
    if (!BTDefinitionRegistry_Find(treeId)) AddTree(treeId, root);
    bool ok = true;
    BTNode* r = BTInstance_InstantiateTree(in ? in : &instance, BTDefinitionRegistry_Find(treeId)->root, treeId, &ok);
    EXPECT_TRUE(ok);
    if (r) made.push_back(r);
    return r;
  }
  static bool Done(const BTNode* n) { return (n->flags & kBTNodeDone) != 0; }
  static bool Failed(const BTNode* n) { return (n->flags & kBTNodeFailed) != 0; }
  static bool Active(const BTNode* n) { return (n->flags & kBTNodeActive) != 0; }
  // Saves the runtime subtree and reads it back as a new one (unbound).
  BTNode* SaveAndRestore(BTNode* root) {
    MemReadStream* w = MemReadStream_Create(1024, true);
    BTNode_SaveTree(root, w);
    std::vector<uint8_t> bytes(w->data, w->data + w->position);
    delete w;
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    bool ok = true;
    BTNode* back = BTNode_LoadTree(&instance, &s, &ok);
    EXPECT_TRUE(ok);
    if (back) made.push_back(back);
    return back;
  }
  std::vector<BTNode*> made;
};
