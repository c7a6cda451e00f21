// The fixture of the node-class tests: the classes registered, the node
// pools made, the registry emptied around each test, a fixed-step game
// clock, and trees built through the writer and the "AXBT" record reader.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "ai/behaviour/ai_behaviour.h"
#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/core/bt_registry.h"
#include "ai/behaviour/core/tests/bt_insert_tree.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "tools/bt_tree_writer.h"
#include "tools/chunk_builder.h"

class BTNodesOwner : public BTOwner {
 public:
  uint32_t GetGuid() override { return 7000; }
};

class BTNodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AIBehaviour_RegisterClasses();
    BTInstance_RegisterNodeSizes();
    BTDefinitionRegistry_Clear();
    Time_Init();
    Time_SetFixedStep(0.05f);
    Time_EndFrame();
  }
  void TearDown() override {
    BTDefinitionRegistry_Clear();
    Time_SetFixedStep(0.0f);
  }
  // Advances the game clock by one fixed step.
  void Step() { Time_EndFrame(); }
  // Inserts the tree; its nodes are numbered 1, 2, ... in pre-order.
  BTDefNode* AddTree(uint32_t treeId, const BTNodeSpec& root) {
    BTDefNode* r = BTTest_InsertTree(treeId, root);
    EXPECT_NE(r, nullptr);
    return r;
  }
  // A runtime tree of the definition (not started); destroy with
  // BTNode_Destroy.
  BTNode* Instantiate(uint32_t treeId) {
    bool ok = true;
    BTNode* root = BTInstance_InstantiateTree(&instance, BTDefinitionRegistry_Find(treeId)->root, treeId, &ok);
    EXPECT_TRUE(ok);
    return root;
  }
  // Loads a body into a fresh definition of the type.
  BTDefNode* LoadBody(uint32_t typeCode, const std::vector<uint8_t>& body) {
    BTDefNode* d = BTDefNode_Create(typeCode, typeCode);
    EXPECT_NE(d, nullptr);
    if (!d) return nullptr;
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    EXPECT_TRUE(d->Load(&s)) << "type " << typeCode << " at " << s.position << " of " << body.size();
    return d;
  }
  static std::vector<uint8_t> SaveBody(BTDefNode* d) {
    MemReadStream* w = MemReadStream_Create(256, true);
    d->Save(w);
    std::vector<uint8_t> out(w->data, w->data + w->position);
    delete w;
    return out;
  }
  BTNodesOwner owner;
  BTInstance instance{&owner};
};

// A node frame of the type with the given body.
inline BTNodeSpec BTNodes_Node(uint32_t typeCode, std::vector<uint8_t> body, std::vector<BTNodeSpec> children = {}) {
  BTNodeSpec n = BTTreeWriter_Node(typeCode, typeCode);
  n.body = std::move(body);
  n.children = std::move(children);
  return n;
}
